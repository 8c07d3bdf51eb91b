// Url: a small URL value over its text, with accessors for the parts,
// percent-decoding, conversion from and to file paths, and fetch through the
// platform delegate. Positions are byte positions in the UTF-8 text.
//
// Sections: FetchReq · Url.
#pragma once

#include <cstdint>

#include "foundation/Callback.h"

class String;

// The completion of a fetch: status and body (null when there is none).
using FetchCompletion = Block<void(uint32_t, String*)>;

// ---- FetchReq: a pending fetch -------------------------------------------------------
class JX_API FetchReq : public Object {
    JX_CLASS(FetchReq, Object)
public:
    FetchReq() = default;
    Ref<String> description() const override;
    void fire(uint32_t status, String* body);

    int32_t token = 0;
    Ref<FetchCompletion> completion;
    Ref<FetchReq> next;

protected:
    void dealloc() override;
};

// ---- Url -------------------------------------------------------------------------------
class JX_API Url : public Object {
    JX_CLASS(Url, Object)
public:
    Url();

    static Ref<Url> withString(const String* s);
    static Ref<Url> withCString(const char* text);
    Ref<String> toString() const;

    // ---- parts ----
    // User information ("user:password@") is never part of the host or the
    // port, and a fragment ("#...") never part of the path or the query. A
    // host in brackets keeps them and its colons ("http://[::1]:8080/" has
    // host "[::1]" and port 8080). "file:/etc/hosts" (no "//") is a file URL
    // with no host and the path "/etc/hosts".
    Ref<String> scheme() const;
    Ref<String> host() const;
    uint32_t port() const;  // 0 when absent or above 65535
    Ref<String> path() const;  // "/" when there is none
    Ref<String> query() const;
    bool isFileURL() const;
    // Null unless a file URL with a clean path ("file:", "file:x" and
    // "file://" have none). A host other than "" or "localhost" names another
    // machine: null on POSIX, a UNC path (\\host\share\file) on Windows.
    // On Windows "/C:/x" is the drive path "C:/x"; on POSIX it stays "/C:/x".
    Ref<String> filePath() const;
    Ref<String> lastPathComponent() const;
    Ref<String> pathExtension() const;

    // ---- escaping ----
    static Ref<String> percentDecode(const String* s);
    // filePath gives the same file back. A relative path is taken from the
    // current folder. On Windows a backslash is a separator and "C:..." a
    // drive; on POSIX both are bytes of names (a backslash escaped as %5C).
    static Ref<Url> fileURL(const String* path);
    static int32_t _hex(uint8_t ch);
    static uint8_t _hexUpper(uint32_t n) { return uint8_t(n < 10 ? '0' + n : 'A' + n - 10); }

    // ---- fetching ----
    void fetch(FetchCompletion* completion);
    Ref<String> noTransportWarning() const;
    static void complete(int32_t token, uint32_t status, String* body);
    static Ref<FetchReq> take(int32_t token);

    // ---- internals ----
    uint32_t _find(const String* needle, uint32_t start) const;
    uint32_t _afterScheme() const;
    // Where the host begins: behind any user information of the authority.
    uint32_t _hostStart() const;
    // The text without user information, query and fragment, for logs.
    Ref<String> _redacted() const;

protected:
    void dealloc() override;

private:
    uint32_t findByte(uint8_t b, uint32_t start, uint32_t stop) const;
    bool isBareFileForm() const;
    uint32_t hostEnd(uint32_t start) const;
    uint32_t scanTo(uint32_t start, const char* stops) const;
    void setText(Ref<String> t);

    String* text_ = nullptr;  // strong, never null once made
};
