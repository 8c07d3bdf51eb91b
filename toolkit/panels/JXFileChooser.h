// JXFileChooser: the model of a file-picking dialog, without windows or file
// access. The application lists the current directory and hands the listing
// in; the model filters it by extension, moves into and out of directories,
// keeps the open or save mode with its prompt, and builds the result path.
//
// Sections: JXFileEntry · JXFileChooser.
#pragma once

#include <cstdint>

#include "foundation/Array.h"
#include "foundation/Data.h"
#include "foundation/Object.h"
#include "foundation/String.h"

// ---- JXFileEntry ------------------------------------------------------------------------------------
// One listing entry; the name is the entry's own copy.
class JX_API JXFileEntry : public Object {
    JX_CLASS(JXFileEntry, Object)
public:
    JXFileEntry() = default;
    static Ref<JXFileEntry> make(const char* name, bool isDir);

    Ref<String> description() const override;

    const char* name() const { return name_ ? name_->cString() : ""; }
    void setName(const char* n);  // copies; null becomes ""

    bool isDir = false;

protected:
    void dealloc() override;

private:
    Ref<ByteBuffer> name_;
};

// ---- JXFileChooser ------------------------------------------------------------------------------------
class JX_API JXFileChooser : public Object {
    JX_CLASS(JXFileChooser, Object)
public:
    // Directory "/", empty listing, no filter, open mode, prompt "Open".
    JXFileChooser();

    static bool streq(const char* a, const char* b);  // two nulls are equal
    static bool ieq(const char* a, const char* b);    // ASCII case folded
    static uint8_t lower(uint8_t c);

    Ref<String> description() const override;

    // ---- operations (slot order) ----
    // Accepts every name without a filter; otherwise names whose extension
    // equals an allowed one, ASCII case ignored.
    virtual bool acceptsFile(const char* name) const;
    // The extension without its dot ("png").
    virtual void allowExtension(const char* ext);
    virtual Ref<String> directory() const;
    // Into the named subdirectory; the listing empties until the next setEntries.
    virtual void enter(const char* name);
    virtual void goUp();
    virtual const char* promptString() const;
    // The directory joined with the save name (save mode) or chosen.
    virtual Ref<String> resultPath(const char* chosen) const;
    virtual void setDirectory(String* path);  // null becomes "/"
    // The listing (kept, not copied); null empties it.
    virtual void setEntries(Array* list);
    virtual void setPrompt(const char* prompt);
    // Turning it on makes the prompt "Open" into "Save".
    virtual void setSaveMode(bool on);
    virtual void setSaveName(const char* name);
    virtual int32_t visibleCount() const;
    // Every directory and every accepted file, in listing order (shared entries).
    virtual Ref<Array> visibleEntries() const;

    Ref<String> dir;
    Ref<Array> entries;
    Ref<Array> extensions;  // JXFileEntry names, in the order allowed
    bool saveMode = false;

    const char* saveName() const { return saveName_ ? saveName_->cString() : ""; }

protected:
    void dealloc() override;

private:
    Ref<ByteBuffer> prompt_;
    Ref<ByteBuffer> saveName_;
};
