/*
 * Holds a file dialog's state: a directory, the listing for it, the allowed extensions, and a
 * prompt and save name copied from the caller. enter and goUp change the directory and drop the
 * listing, so the application has to call setEntries again before visibleEntries can show
 * anything. visibleEntries passes files through acceptsFile, and resultPath joins the directory
 * with the save name or the chosen one, depending on the mode.
 */
#include "toolkit/panels/JXFileChooser.h"

#include <cstring>

JX_DEFINE_CLASS(JXFileEntry, Object)
JX_DEFINE_CLASS(JXFileChooser, Object)

namespace {
Ref<ByteBuffer> copyText(const char* s) {
    if (!s) s = "";
    return ByteBuffer::withBytes(s, uint32_t(std::strlen(s)));
}
}  // namespace

// ---- JXFileEntry ------------------------------------------------------------------------------------
Ref<JXFileEntry> JXFileEntry::make(const char* name, bool isDir) {
    // The global make is named in full because the static make of this class hides it.
    Ref<JXFileEntry> e = ::make<JXFileEntry>();
    e->setName(name);
    e->isDir = isDir;
    return e;
}

void JXFileEntry::setName(const char* n) { name_ = copyText(n); }

void JXFileEntry::dealloc() {
    name_ = nullptr;
    Object::dealloc();
}

Ref<String> JXFileEntry::description() const {
    const uint16_t f[1] = {uint16_t(isDir ? 1 : 0)};
    return String::_classDescribe("JXFileEntry", f, 1, 0);
}

// ---- JXFileChooser ------------------------------------------------------------------------------------
JXFileChooser::JXFileChooser()
    : dir(String::withCString("/")), entries(make<Array>()), extensions(make<Array>()),
      prompt_(copyText("Open")), saveName_(copyText("")) {}

void JXFileChooser::dealloc() {
    dir = nullptr;
    entries = nullptr;
    extensions = nullptr;
    prompt_ = nullptr;
    saveName_ = nullptr;
    Object::dealloc();
}

Ref<String> JXFileChooser::description() const {
    const uint16_t f[1] = {uint16_t(saveMode ? 1 : 0)};
    return String::_classDescribe("JXFileChooser", f, 1, 0);
}

bool JXFileChooser::streq(const char* a, const char* b) {
    if (!a || !b) return a == b;
    return std::strcmp(a, b) == 0;
}

// Bytes outside A to Z stay as they are, so non-ASCII UTF-8 letters match only in the same case.
uint8_t JXFileChooser::lower(uint8_t c) { return c >= 'A' && c <= 'Z' ? uint8_t(c + 32) : c; }

bool JXFileChooser::ieq(const char* a, const char* b) {
    if (!a || !b) return a == b;
    while (*a && *b && lower(uint8_t(*a)) == lower(uint8_t(*b))) ++a, ++b;
    // The loop stops at the first difference or at either end. Only when both texts ended are they
    // equal: jp against jpg stops with g left over and fails.
    return *a == 0 && *b == 0;
}

bool JXFileChooser::acceptsFile(const char* name) const {
    const uint32_t n = extensions->count();
    if (n == 0) return true;
    // Names may come from either kind of file system: "/" and the backslash both separate.
    Ref<String> ext = String::withCString(name ? name : "")->pathExtension(String::PathRules::Windows);
    // With a filter set, a name without an extension is refused, even if an empty extension was
    // allowed.
    if (ext->isEmpty()) return false;
    for (uint32_t i = 0; i < n; ++i) {
        // The cast is unchecked, so extensions must hold nothing but JXFileEntry objects.
        const JXFileEntry* allowed = static_cast<JXFileEntry*>(extensions->get(i).get());
        if (ieq(ext->cString(), allowed->name())) return true;
    }
    return false;
}

// An entry serves here only to keep a copy of the text; its isDir plays no part in the filter.
void JXFileChooser::allowExtension(const char* ext) { extensions->add(JXFileEntry::make(ext, false).get()); }

Ref<String> JXFileChooser::directory() const { return dir; }

void JXFileChooser::setDirectory(String* path) { dir = path ? Ref<String>(path) : String::withCString("/"); }

void JXFileChooser::setEntries(Array* list) { entries = list ? Ref<Array>(list) : make<Array>(); }

void JXFileChooser::enter(const char* name) {
    dir = dir->appendingPathComponent(String::withCString(name ? name : ""));
    // A new array, not a cleared one: the old listing may be the caller's own array, kept by
    // setEntries.
    entries = make<Array>();
}

void JXFileChooser::goUp() {
    dir = dir->deletingLastPathComponent();
    entries = make<Array>();
}

void JXFileChooser::setSaveMode(bool on) {
    // Only a prompt that still reads Open is replaced, so a custom one survives. Turning the mode
    // off leaves the prompt as it is.
    if (on && streq(promptString(), "Open")) prompt_ = copyText("Save");
    saveMode = on;
}

void JXFileChooser::setPrompt(const char* prompt) { prompt_ = copyText(prompt); }
const char* JXFileChooser::promptString() const { return prompt_ ? prompt_->cString() : ""; }
void JXFileChooser::setSaveName(const char* name) { saveName_ = copyText(name); }

Ref<String> JXFileChooser::resultPath(const char* chosen) const {
    // In save mode chosen is ignored.
    const char* name = saveMode ? saveName() : (chosen ? chosen : "");
    return dir->appendingPathComponent(String::withCString(name));
}

Ref<Array> JXFileChooser::visibleEntries() const {
    Ref<Array> out = make<Array>();
    const uint32_t n = entries->count();
    for (uint32_t i = 0; i < n; ++i) {
        Ref<Object> o = entries->get(i);
        // The cast gives null for an object of another class. Directories skip the extension
        // filter, so the user can still move through them.
        const JXFileEntry* e = jxCast<JXFileEntry>(o.get());
        // Anything else in the listing is not an entry and is not shown.
        if (e && (e->isDir || acceptsFile(e->name()))) out->add(o.get());
    }
    return out;
}

// Filters the whole listing anew on each call, so a loop should keep the result.
int32_t JXFileChooser::visibleCount() const { return int32_t(visibleEntries()->count()); }
