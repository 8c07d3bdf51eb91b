#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "foundation/Log.h"
#include "foundation/Platform.h"
#include "foundation/String.h"
#include "foundation/Url.h"

namespace {

std::string s(const Ref<String>& x) { return x ? std::string(x->cString(), x->byteLength()) : "(null)"; }
Ref<String> urlText(const std::string& x) { return String::withBytes(x.data(), uint32_t(x.size())); }

// ---- parts ---------------------------------------------------------------------------------
struct PartsRow {
    const char* text;
    const char* scheme;
    const char* host;
    uint32_t port;
    const char* path;
    const char* query;
    const char* last;
    const char* ext;
};

TEST(Url, SplitsIntoParts) {
    const PartsRow rows[] = {
        {"svc://server:8080/a/b.txt?x=1", "svc", "server", 8080, "/a/b.txt", "x=1", "b.txt", "txt"},
        {"svc://server", "svc", "server", 0, "/", "", "", ""},
        {"svc://server?q", "svc", "server", 0, "/", "q", "", ""},
        {"relative/path", "", "relative", 0, "/path", "", "path", ""},
        // User information belongs to neither the host nor the port.
        {"https://user:pa%40ss@example.com:443/docs/read%20me.md?token=abc#top", "https", "example.com", 443,
         "/docs/read%20me.md", "token=abc", "read me.md", "md"},
        {"http://user@host/p", "http", "host", 0, "/p", "", "p", ""},
        {"ftp://a:b@c:d@host:21", "ftp", "host", 21, "/", "", "", ""},
        // A fragment belongs to neither the path nor the query.
        {"http://host/p.html#frag", "http", "host", 0, "/p.html", "", "p.html", "html"},
        {"http://host/p?q=1#frag?x", "http", "host", 0, "/p", "q=1", "p", ""},
        {"http://host#frag?notquery/x", "http", "host", 0, "/", "", "", ""},
        // Ports: digits up to the first non-digit; above 65535 is no port at all.
        {"svc://h:65535/x", "svc", "h", 65535, "/x", "", "x", ""},
        {"svc://h:65536/x", "svc", "h", 0, "/x", "", "x", ""},
        {"svc://h:99999999999999999999/x", "svc", "h", 0, "/x", "", "x", ""},
        {"svc://h:80a/x", "svc", "h", 80, "/x", "", "x", ""},
        {"svc://h:/x", "svc", "h", 0, "/x", "", "x", ""},
        {"file:///C:/Temp/a%20b.txt", "file", "", 0, "/C:/Temp/a%20b.txt", "", "a b.txt", "txt"},
        {"FILE:///x/y.tar.gz", "FILE", "", 0, "/x/y.tar.gz", "", "y.tar.gz", "gz"},
        {"", "", "", 0, "/", "", "", ""},
        {"://", "", "", 0, "/", "", "", ""},
        // A host in brackets keeps them, its colons and the port after it.
        {"http://[::1]:8080/p", "http", "[::1]", 8080, "/p", "", "p", ""},
        {"http://[::1]/p?q", "http", "[::1]", 0, "/p", "q", "p", ""},
        {"http://u:pw@[fe80::1%25eth0]:99#f", "http", "[fe80::1%25eth0]", 99, "/", "", "", ""},
        {"http://[::1/p", "http", "[::1", 0, "/p", "", "p", ""},
        // "file:" without "//": a file URL with no host.
        {"file:/etc/hosts", "file", "", 0, "/etc/hosts", "", "hosts", ""},
        {"FILE:/a/b.txt?x#y", "FILE", "", 0, "/a/b.txt", "x", "b.txt", "txt"},
        {"file://fileserver/share/report.txt", "file", "fileserver", 0, "/share/report.txt", "", "report.txt", "txt"},
    };
    for (const PartsRow& r : rows) {
        Ref<Url> u = Url::withCString(r.text);
        SCOPED_TRACE(r.text);
        EXPECT_EQ(s(u->toString()), r.text);
        EXPECT_EQ(s(u->scheme()), r.scheme);
        EXPECT_EQ(s(u->host()), r.host);
        EXPECT_EQ(u->port(), r.port);
        EXPECT_EQ(s(u->path()), r.path);
        EXPECT_EQ(s(u->query()), r.query);
        EXPECT_EQ(s(u->lastPathComponent()), r.last);
        EXPECT_EQ(s(u->pathExtension()), r.ext);
    }
}

TEST(Url, FindAndScheme) {
    Ref<Url> u = Url::withCString("a://b://c");
    EXPECT_EQ(u->_afterScheme(), 4u);
    EXPECT_EQ(u->_find(String::withCString("://"), 2), 5u);
    EXPECT_EQ(u->_find(String::withCString(""), 0), 0xFFFFFFFFu);
    EXPECT_EQ(u->_find(String::withCString("a://b://c/longer"), 0), 0xFFFFFFFFu);
    EXPECT_EQ(u->_find(nullptr, 0), 0xFFFFFFFFu);
    EXPECT_EQ(s(Url::withString(nullptr)->toString()), "");
    EXPECT_TRUE(Url::withCString("FILE:///x")->isFileURL());
    EXPECT_FALSE(Url::withCString("files:///x")->isFileURL());
    EXPECT_EQ(Url::withCString("svc://h/x")->filePath().get(), nullptr);
}

// ---- escaping ------------------------------------------------------------------------------
TEST(Url, PercentDecode) {
    const char* rows[][2] = {
        {"%41%42", "AB"}, {"%4", "%4"}, {"%zz", "%zz"}, {"%%41", "%A"}, {"100%", "100%"},
        {"%4a%4A", "JJ"}, {"a%2", "a%2"}, {"%C3%A9", "\xC3\xA9"}, {"", ""},
    };
    for (auto& r : rows) EXPECT_EQ(s(Url::percentDecode(String::withCString(r[0]))), r[1]) << r[0];
    EXPECT_EQ(s(Url::percentDecode(nullptr)), "");
    EXPECT_EQ(Url::_hex('g'), -1);
    EXPECT_EQ(Url::_hex('f'), 15);
    EXPECT_EQ(Url::_hexUpper(11), 'B');
}

TEST(Url, FilePathsEscapeAndComeBack) {
    struct { const char* path; const char* url; const char* back; } rows[] = {
        {"/usr/x:y", "file:///usr/x%3Ay", "/usr/x:y"},
        {"/tmp/h\xC3\xA9llo #1?.txt", "file:///tmp/h%C3%A9llo%20%231%3F.txt", "/tmp/h\xC3\xA9llo #1?.txt"},
        {"/a/100%", "file:///a/100%25", "/a/100%"},
        {"/keep_~-./", "file:///keep_~-./", "/keep_~-./"},
#if defined(_WIN32)
        {"C:\\Temp\\a b.txt", "file:///C:/Temp/a%20b.txt", "C:/Temp/a b.txt"},
        {"z:", "file:///z:", "z:"},
#endif
    };
    for (auto& r : rows) {
        Ref<Url> u = Url::fileURL(String::withCString(r.path));
        EXPECT_EQ(s(u->toString()), r.url) << r.path;
        EXPECT_EQ(s(u->filePath()), r.back) << r.path;
    }
    EXPECT_EQ(s(Url::fileURL(nullptr)->toString()), "file://");
}

// Which file a file URL names: only this machine's files are local paths;
// a file on another machine is none on POSIX and a UNC path on Windows.
TEST(Url, FilePathsOfHostsAndBareFileURLs) {
#if defined(_WIN32)
    const char* remote = "\\\\fileserver\\share\\report.txt";
    const char* remoteSpaced = "\\\\srv\\a b\\c.txt";
#else
    const char* remote = "(null)";
    const char* remoteSpaced = "(null)";
#endif
    const struct { const char* url; const char* path; } rows[] = {
        {"file://fileserver/share/report.txt", remote},
        {"file://srv/a%20b/c.txt", remoteSpaced},
        {"file://fileserver:445/share/x", "(null)"},
        {"file://user@fileserver/share/x", "(null)"},
        {"file://[::1]/share/x", "(null)"},
        {"file://localhost/etc/hosts", "/etc/hosts"},
        {"file://LocalHost/etc/hosts", "/etc/hosts"},
        {"file:///etc/hosts", "/etc/hosts"},
        {"file:/etc/hosts", "/etc/hosts"},
#if defined(_WIN32)
        {"File:/C:/Temp/x.txt", "C:/Temp/x.txt"},
        {"file:///C:/Users/a.txt", "C:/Users/a.txt"},
#else
        {"File:/C:/Temp/x.txt", "/C:/Temp/x.txt"},
        {"file:///C:/Users/a.txt", "/C:/Users/a.txt"},  // a folder "C:" at the root
#endif
        {"file:/tmp/a%20b", "/tmp/a b"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.url);
        Ref<Url> u = Url::withCString(r.url);
        EXPECT_TRUE(u->isFileURL());
        EXPECT_EQ(s(u->filePath()), r.path);
    }
    // A backslash is a separator on Windows only; elsewhere it is part of a
    // name, and the round trip names the same file.
    const struct { const char* path; const char* url; const char* back; } names[] = {
#if defined(_WIN32)
        {"C:\\Temp\\a\\b.txt", "file:///C:/Temp/a/b.txt", "C:/Temp/a/b.txt"},
        {"/tmp/a\\b.txt", "file:///tmp/a/b.txt", "/tmp/a/b.txt"},
#else
        {"/tmp/a\\b.txt", "file:///tmp/a%5Cb.txt", "/tmp/a\\b.txt"},
        {"/tmp/\\\\srv\\x", "file:///tmp/%5C%5Csrv%5Cx", "/tmp/\\\\srv\\x"},
#endif
    };
    for (const auto& r : names) {
        SCOPED_TRACE(r.path);
        Ref<Url> u = Url::fileURL(String::withCString(r.path));
        EXPECT_EQ(s(u->toString()), r.url);
        EXPECT_EQ(s(u->filePath()), r.back);
    }
}

// Every absolute POSIX path comes back, a colon anywhere included; on Windows
// "/X:" reads as a drive and "C:" starts a drive path.
TEST(Url, PathsWithColonsRoundTrip) {
    const struct { const char* path; const char* url; const char* back; } rows[] = {
#if defined(_WIN32)
        {"/c:/x", "file:///c%3A/x", "c:/x"},
        {"C:/a:b", "file:///C:/a%3Ab", "C:/a:b"},
        {"/1:x", "file:///1%3Ax", "/1:x"},  // a digit is no drive
#else
        {"/c:/x", "file:///c%3A/x", "/c:/x"},
        {"/a:b", "file:///a%3Ab", "/a:b"},
        {"/C:/Users/a.txt", "file:///C%3A/Users/a.txt", "/C:/Users/a.txt"},
        {"/C:\\x", "file:///C%3A%5Cx", "/C:\\x"},
        {"/1:x", "file:///1%3Ax", "/1:x"},
#endif
        {"//:", "file:////%3A", "//:"},
        {"/:", "file:///%3A", "/:"},
        {"/::", "file:///%3A%3A", "/::"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.path);
        Ref<Url> u = Url::fileURL(String::withCString(r.path));
        EXPECT_EQ(s(u->toString()), r.url);
        EXPECT_EQ(s(u->host()), "");
        EXPECT_EQ(s(u->filePath()), r.back);
    }
}

// A file URL without a path names no file (not the root folder).
TEST(Url, FileURLsWithoutAPathNameNoFile) {
    for (const char* text : {"file:x", "file:", "file:?q", "file:#f", "file://", "file://localhost", "file:x/y",
                             "file://localhost?q=/x"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(s(Url::withCString(text)->filePath()), "(null)");
    }
    EXPECT_EQ(s(Url::withCString("file:/")->filePath()), "/");
    EXPECT_EQ(s(Url::withCString("file:///")->filePath()), "/");
    EXPECT_EQ(s(Url::fileURL(String::withCString(""))->filePath()), "(null)");
}

// A relative path is taken from the current folder: its first name never
// becomes the URL's host.
TEST(Url, RelativePathsAreTakenFromTheCurrentFolder) {
    std::string cwd = std::filesystem::current_path().string();
#if defined(_WIN32)
    for (char& c : cwd)
        if (c == '\\') c = '/';
    const char* rows[] = {"relative.txt", "sub\\b.txt"};
    const char* backs[] = {"relative.txt", "sub/b.txt"};
#else
    const char* rows[] = {"relative.txt", "a:b", "C:\\Temp\\a.txt"};
    const char* backs[] = {"relative.txt", "a:b", "C:\\Temp\\a.txt"};
#endif
    if (!cwd.empty() && cwd.back() == '/') cwd.pop_back();
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i]);
        Ref<Url> u = Url::fileURL(String::withCString(rows[i]));
        EXPECT_EQ(s(u->host()), "");
        EXPECT_EQ(s(u->filePath()), cwd + "/" + backs[i]);
    }
}

// Any absolute path of bytes comes back unchanged (on Windows, paths whose
// third byte is ":" excepted: those read as drive paths).
TEST(Url, RandomPathsRoundTrip) {
    std::mt19937 rng(11);
    for (int i = 0; i < 2000; ++i) {
        std::string p = "/";
        int n = int(rng() % 24);
        for (int k = 0; k < n; ++k) p += char(1 + rng() % 255);
#if defined(_WIN32)
        if (p.size() > 2 && p[2] == ':') continue;
        for (char& c : p) if (c == '\\') c = '/';  // a separator there
#endif
        Ref<Url> u = Url::fileURL(urlText(p));
        ASSERT_EQ(s(u->filePath()), p);
        EXPECT_EQ(s(u->path()), s(u->toString()->substringBytes(7, u->toString()->byteLength() - 7)));
    }
}

// Regression: "%00" decoded into an embedded NUL, so the path a caller checked
// was not the file it opened.
TEST(Url, FilePathWithEscapedNulIsRefused) {
    EXPECT_EQ(Url::withCString("file:///etc/passwd%00.png")->filePath().get(), nullptr);
    EXPECT_EQ(Url::withCString("file:///%00")->filePath().get(), nullptr);
    EXPECT_EQ(s(Url::withCString("file:///a%2500")->filePath()), "/a%00");
}

// ---- fetching ------------------------------------------------------------------------------
std::vector<std::string> gWarnings;
void collect(const String* subsystem, uint8_t level, const String* message) {
    if (level == Log::levelWarning() && (!subsystem || subsystem->isEmpty())) gWarnings.push_back(jxCStr(message));
}

struct Completion {
    int calls = 0;
    uint32_t status = 99;
    std::string body = "(unset)";
    Ref<FetchCompletion> block() {
        return makeBlock<void(uint32_t, String*)>([this](uint32_t st, String* b) {
            ++calls;
            status = st;
            body = b ? jxCStr(b) : "(null)";
        });
    }
};

class FetchTest : public ::testing::Test {
protected:
    void SetUp() override {
        gWarnings.clear();
        sink_ = Log::logger();
        Log::setLogger(nullptr);  // monitors still see every line
        Log::addMonitor(Log::Monitor(&collect));
    }
    void TearDown() override {
        Log::removeMonitor(Log::Monitor(&collect));
        Log::setLogger(sink_);
        Platform::setDelegate(nullptr);
    }
    Ref<Object> sink_;
};

// Regression: the warning carried the whole URL, user:password and query
// tokens included.
TEST_F(FetchTest, WithoutDelegateCompletesAtOnceAndLogsNoSecrets) {
    Completion c;
    Ref<Url> u = Url::withCString("https://ann:s3cret@example.com:8443/api/v1/items?token=XYZ#frag");
    u->fetch(c.block());
    EXPECT_EQ(c.calls, 1);  // before fetch returned
    EXPECT_EQ(c.status, 0u);
    EXPECT_EQ(c.body, "(null)");
    ASSERT_EQ(gWarnings.size(), 1u);
    EXPECT_EQ(gWarnings[0],
              "Url.fetch(https://example.com:8443/api/v1/items): no transport for this URL - completing with status 0");
    EXPECT_EQ(s(u->noTransportWarning()), gWarnings[0]);
    EXPECT_EQ(s(Url::withCString("relative/x?y")->noTransportWarning()),
              "Url.fetch(relative/x): no transport for this URL - completing with status 0");
    // A "://" inside the query is no scheme: the query still goes.
    EXPECT_EQ(s(Url::withCString("host/login?next=https://u:p@evil/x")->_redacted()), "host/login");
    EXPECT_EQ(s(Url::withCString("https://u:p@h/x?a=1")->_redacted()), "https://h/x");
    EXPECT_EQ(s(Url::withCString("https://u:p@h#x@y")->_redacted()), "https://h");
}

struct HostDelegate : Object, PlatformDelegate {
    std::vector<std::pair<int32_t, std::string>> fetches;
    std::vector<std::string> calls;
    void inject(Object* a, Object* b) override { calls.push_back("inject " + std::string(jxCStr(jxCast<String>(a))) + " " + jxCStr(jxCast<String>(b))); }
    void pushState(Object* a) override { calls.push_back("push " + std::string(jxCStr(jxCast<String>(a)))); }
    void fetch(int32_t token, Url* url) override { fetches.push_back({token, jxCStr(url->toString())}); }
};

TEST_F(FetchTest, DelegateAnswersLaterThroughComplete) {
    Ref<HostDelegate> host = make<HostDelegate>();
    Platform::setDelegate(host);
    EXPECT_EQ(Platform::delegate().get(), host.get());
    Completion a, b;
    Url::withCString("svc://h/a")->fetch(a.block());
    Url::withCString("svc://h/b")->fetch(b.block());
    ASSERT_EQ(host->fetches.size(), 2u);
    int32_t ta = host->fetches[0].first, tb = host->fetches[1].first;
    EXPECT_EQ(tb, ta + 1);
    EXPECT_EQ(host->fetches[1].second, "svc://h/b");
    EXPECT_EQ(a.calls + b.calls, 0);
    Url::complete(ta, 200, String::withCString("body a"));
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(a.status, 200u);
    EXPECT_EQ(a.body, "body a");
    Url::complete(ta, 500, nullptr);  // completed already: nothing
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(Url::take(ta).get(), nullptr);
    Ref<FetchReq> rb = Url::take(tb);
    ASSERT_TRUE(rb);
    EXPECT_EQ(s(rb->description()), s(String::withFormat("<FetchReq>(%d)", int(int16_t(tb)))));
    rb->fire(404, nullptr);
    EXPECT_EQ(b.status, 404u);
    EXPECT_TRUE(gWarnings.empty());
}

TEST_F(FetchTest, InjectAndPushStateGoToTheDelegate) {
    Platform::inject(nullptr, nullptr);
    Platform::pushState(nullptr);
    EXPECT_EQ(gWarnings, (std::vector<std::string>{"Platform.inject: no platform delegate installed",
                                                   "Platform.pushState: no platform delegate installed"}));
    Ref<HostDelegate> host = make<HostDelegate>();
    Platform::setDelegate(host);
    Platform::inject(String::withCString("a"), String::withCString("b"));
    Platform::pushState(String::withCString("s"));
    EXPECT_EQ(host->calls, (std::vector<std::string>{"inject a b", "push s"}));
    Platform::setDelegate(nullptr);
    EXPECT_EQ(host->retainCount(), 1);  // the old delegate was released
}

// ---- environment ---------------------------------------------------------------------------
void setVar(const char* name, const char* value) {
#if defined(_WIN32)
    _putenv_s(name, value ? value : "");
#else
    if (value) setenv(name, value, 1);
    else unsetenv(name);
#endif
}

TEST(Platform, EnvironmentAndHome) {
    setVar("JX_URL_TEST_VAR", "value 1");
    EXPECT_EQ(s(Platform::env(String::withCString("JX_URL_TEST_VAR"))), "value 1");
    EXPECT_EQ(s(Platform::env(String::withCString("JX_URL_TEST_UNSET_VAR"))), "");
    EXPECT_EQ(s(Platform::env(nullptr)), "");
    std::string oldHome = s(Platform::env(String::withCString("HOME")));
    setVar("HOME", nullptr);
    setVar("USERPROFILE", "/profile/dir");
    EXPECT_EQ(s(Platform::home()), "/profile/dir");
    setVar("HOME", "/home/dir");
    EXPECT_EQ(s(Platform::home()), "/home/dir");
    setVar("HOME", oldHome.empty() ? nullptr : oldHome.c_str());
#if defined(_WIN32)
    std::string longValue(5000, 'x');
    setVar("JX_URL_TEST_LONG", longValue.c_str());
    EXPECT_EQ(s(Platform::env(String::withCString("JX_URL_TEST_LONG"))), "");
#endif
}

}  // namespace

namespace {

// Texts made of the bytes that steer the parser, in any order: every accessor
// answers within the text's bounds and keeps its own invariants.
TEST(Url, ArbitraryTextsParseSafely) {
    const char alphabet[] = ":/?#@%%01239aAfFzZ.\\ \xC3\xA9";
    std::mt19937 rng(17);
    for (int i = 0; i < 3000; ++i) {
        std::string t;
        int n = int(rng() % 40);
        for (int k = 0; k < n; ++k) t += alphabet[rng() % (sizeof alphabet - 1)];
        Ref<Url> u = Url::withCString(t.c_str());
        std::string host = s(u->host()), path = s(u->path()), query = s(u->query());
        // Only a host in brackets holds colons.
        ASSERT_EQ(host.find_first_of(host[0] == '[' ? "/?#" : "/?:#"), std::string::npos) << t;
        ASSERT_EQ(path[0], '/') << t;
        ASSERT_EQ(path.find_first_of("?#"), std::string::npos) << t;
        ASSERT_EQ(query.find('#'), std::string::npos) << t;
        ASSERT_LE(u->port(), 65535u) << t;
        ASSERT_LE(host.size() + s(u->scheme()).size(), t.size()) << t;
        u->lastPathComponent();
        u->pathExtension();
        u->filePath();
        // The logged form never carries a query, a fragment or user information.
        std::string r = s(u->_redacted());
        ASSERT_EQ(r.find_first_of("?#"), std::string::npos) << t;
        size_t sep = r.find("://");
        if (sep != std::string::npos) {
            std::string authority = r.substr(sep + 3, r.find('/', sep + 3) - (sep + 3));
            ASSERT_EQ(authority.find('@'), std::string::npos) << t;
        }
    }
}

}  // namespace
