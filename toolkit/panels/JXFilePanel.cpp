#include "toolkit/panels/JXFilePanel.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <filesystem>

#include "drivers/win32/W32Path.h"
#else
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "toolkit/controls/JXButton.h"
#include "toolkit/controls/JXCheckbox.h"
#include "toolkit/controls/JXGroupBox.h"
#include "toolkit/core/JXAlert.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXGraphics.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/text/JXTextField.h"

// Sections: globals · JXFileRow · text helpers · listing · order and masks ·
// navigation and scrolling · selection and recents · actions · window and
// modal loop · the panel's views.

JX_DEFINE_CLASS(JXFileRow, Object)
JX_DEFINE_CLASS(JXFilePanel, Object)
JX_DEFINE_CLASS(JXFilePanelBack, JXView)
JX_DEFINE_CLASS(JXFileListView, JXView)
JX_DEFINE_CLASS(JXFileHeader, JXView)

// ---- globals ------------------------------------------------------------------------------------
Array* gFileRecents = nullptr;
char* gFileLastDir = nullptr;

// ---- JXFileRow ----------------------------------------------------------------------------------
Ref<JXFileRow> JXFileRow::make(const char* n, bool d, uint32_t sz) {
    Ref<JXFileRow> r = ::make<JXFileRow>();
    r->name_ = String::withCString(n ? n : "");
    r->isDir = d;
    r->size = sz;
    return r;
}

Ref<String> JXFileRow::description() const {
    const uint16_t f[] = {uint16_t(isDir ? 1 : 0), uint16_t(size)};
    return String::_classDescribe("JXFileRow", f, 2, 0);
}

// ---- JXFilePanel: text helpers ----------------------------------------------------------------------
JXFilePanel::JXFilePanel() = default;

Ref<String> JXFilePanel::description() const {
    const uint16_t f[] = {uint16_t(selected_), uint16_t(top_), uint16_t(done_), uint16_t(result_),
                          uint16_t(showHidden_), uint16_t(recentsMode_), uint16_t(sortKey_),
                          uint16_t(sortAsc_), uint16_t(saveMode_)};
    return String::_classDescribe("JXFilePanel", f, 9, 0x01);
}

void JXFilePanel::setCurDir(const char* dir) {
    std::string d = dir ? dir : "/";
#if defined(_WIN32)
    // A folder the program gives in Windows form ("C:\\Users\\someone") is
    // kept with '/' separators, as every path the panel makes is: going up
    // and going into a folder then work on one kind of separator.
    for (char& c : d)
        if (c == '\\') c = '/';
#endif
    curDir_ = String::withCString(d.c_str());
}

void JXFilePanel::setSaveMode(bool on, const char* defaultName) {
    saveMode_ = on;
    defName_ = String::withCString(defaultName ? defaultName : "");
}

int32_t JXFilePanel::slen(const char* s) const { return s ? int32_t(std::strlen(s)) : 0; }

bool JXFilePanel::streq(const char* a, const char* b) const {
    if (!a || !b) return a == b;
    return std::strcmp(a, b) == 0;
}

char* JXFilePanel::dup(const char* s) const {
    const size_t n = s ? std::strlen(s) : 0;
    char* out = static_cast<char*>(std::malloc(n + 1));
    if (!out) return nullptr;
    if (n) std::memcpy(out, s, n);
    out[n] = 0;
    return out;
}

int32_t JXFilePanel::utoa(uint32_t n, char* out) const {
    char tmp[10];
    int32_t k = 0;
    do {
        tmp[k++] = char('0' + n % 10);
        n /= 10;
    } while (n);
    for (int32_t i = 0; i < k; ++i) out[i] = tmp[k - 1 - i];
    out[k] = 0;
    return k;
}

void JXFilePanel::formatSize(uint32_t n, char* out) const {
    if (n < 1024) {
        utoa(n, out);
        return;
    }
    uint32_t d = 1073741824u;
    char unit = 'G';
    if (n < 1048576u) d = 1024, unit = 'K';
    else if (n < 1073741824u) d = 1048576u, unit = 'M';
    int32_t k = utoa(n / d, out);
    out[k++] = '.';
    // 64-bit so that (n mod d) x 10 cannot overflow; truncated, never rounded up.
    out[k++] = char('0' + uint64_t(n % d) * 10 / d);
    out[k++] = unit;
    out[k] = 0;
}

char* JXFilePanel::join(const char* dir, const char* leaf) const {
    const size_t dl = dir ? std::strlen(dir) : 0, ll = leaf ? std::strlen(leaf) : 0;
    const bool root = dl == 1 && dir[0] == '/';
    char* out = static_cast<char*>(std::malloc(dl + ll + 2));
    if (!out) return nullptr;
    size_t k = 0;
    if (root) {
        out[k++] = '/';
    } else {
        if (dl) std::memcpy(out, dir, dl);
        k = dl;
        out[k++] = '/';
    }
    if (ll) std::memcpy(out + k, leaf, ll);
    out[k + ll] = 0;
    return out;
}

bool JXFilePanel::hidden(const char* name) const { return name && name[0] == '.'; }
bool JXFilePanel::isDotDot(const char* name) const { return streq(name, ".."); }

namespace {
// Paths typed by the user: '/' separates everywhere, '\\' too on Windows,
// where "C:/..." and "\\\\server\\..." are absolute as well.
#if defined(_WIN32)
constexpr bool kBackslashSeparates = true;
#else
constexpr bool kBackslashSeparates = false;
#endif
bool isSeparator(char c) { return c == '/' || (kBackslashSeparates && c == '\\'); }
bool hasSeparator(const char* s) {
    for (; *s; ++s)
        if (isSeparator(*s)) return true;
    return false;
}
bool isAbsolutePath(const char* s) {
    if (isSeparator(s[0])) return true;
    return kBackslashSeparates && ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z')) && s[1] == ':' &&
           isSeparator(s[2]);
}

// A path typed by the user made whole: from dir unless it is absolute, with
// '/' separators, its "." steps dropped and its ".." steps taken (never above
// the root, as going up from the root stays there). *namesFolder tells
// whether the text can only name a folder: it ends in a separator, "." or "..".
std::string resolvePath(const char* dir, const char* typed, bool* namesFolder) {
    std::string raw;
    if (!isAbsolutePath(typed)) {
        raw = dir ? dir : "/";
        // "/" and "C:/" end in their separator already: a second one would
        // make "//", a share's start on Windows.
        if (raw.empty() || !isSeparator(raw.back())) raw += '/';
    }
    raw += typed;
    for (char& c : raw)
        if (isSeparator(c)) c = '/';
    // The part no ".." goes above: "/", a drive's "C:/", or a share's "//".
    std::string root;
    size_t p = 0;
    if (kBackslashSeparates && raw.size() >= 2 && raw[0] == '/' && raw[1] == '/') {
        root = "//";
    } else if (!raw.empty() && raw[0] == '/') {
        root = "/";
    } else if (kBackslashSeparates && raw.size() >= 3 && raw[1] == ':' && raw[2] == '/') {
        root = raw.substr(0, 3);
    }
    p = root.size();
    std::vector<std::string> steps;
    std::string last;
    while (p <= raw.size()) {
        size_t e = raw.find('/', p);
        if (e == std::string::npos) e = raw.size();
        last = raw.substr(p, e - p);
        if (last == "..") {
            if (!steps.empty()) steps.pop_back();
        } else if (!last.empty() && last != ".") {
            steps.push_back(last);
        }
        p = e + 1;
    }
    if (namesFolder) {
        const size_t n = std::strlen(typed);
        *namesFolder = n == 0 || isSeparator(typed[n - 1]) || last == "." || last == "..";
    }
    std::string out = root;
    for (size_t i = 0; i < steps.size(); ++i) {
        if (i) out += '/';
        out += steps[i];
    }
    return out.empty() ? std::string(".") : out;
}

// The folder one level up from dir: the part before its last separator (a
// separator that ends it is only cut off), "/" when that leaves nothing,
// and never above a drive's "C:/" or a share's "//" on Windows.
std::string parentFolder(const char* dir) {
    const std::string d = dir ? dir : "";
    size_t top = 0;  // the length of the part no step goes above
    if (kBackslashSeparates && d.size() >= 2 && isSeparator(d[0]) && isSeparator(d[1])) top = 2;
    else if (kBackslashSeparates && d.size() >= 3 && d[1] == ':' && isSeparator(d[2])) top = 3;
    if (d.size() < 2) return "/";
    size_t k = d.size() - 1;
    if (!isSeparator(d[k]))
        while (k >= 1 && !isSeparator(d[k])) --k;
    if (k < 1) return "/";
    if (k < top) return d.substr(0, top);
    return d.substr(0, k);
}

// Splits a whole path into its folder and last name ("/a" into "/" and "a";
// a root alone into itself and "").
void splitParentAndLeaf(const std::string& path, std::string* parent, std::string* leaf) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        *parent = ".";
        *leaf = path;
        return;
    }
    size_t keep = slash;
    if (slash == 0 || (slash == 1 && path[0] == '/')) keep = slash + 1;                     // "/a", "//a"
    else if (kBackslashSeparates && slash == 2 && path[1] == ':') keep = slash + 1;        // "C:/a"
    *parent = path.substr(0, keep);
    *leaf = path.substr(slash + 1);
}

// What the file system holds at path, asked of it directly (a listing
// leaves out names it cannot carry, such as those holding a tab or a line
// break). On Windows w32PathKind answers the first four.
enum : int32_t { kEntryNone = 0, kEntryFile = 1, kEntryFolder = 2, kEntryUnknown = 3, kEntryTooLong = 4 };
int32_t fileSystemEntry(const char* path) {
#if defined(_WIN32)
    namespace fs = std::filesystem;
    const std::string text = path ? path : "";
    const fs::path p(std::u8string(text.begin(), text.end()));
    // A name longer than 255 UTF-16 units, or a path past the longest one
    // the system takes, is refused by every Windows file system.
    for (const fs::path& part : p)
        if (part.native().size() > 255) return kEntryTooLong;
    if (p.native().size() >= 32767) return kEntryTooLong;
    // Asked with the exact name, as the driver's file operations act on it:
    // "x." is not "x" (the system's own lookup would cut the dot).
    return w32PathKind(path ? path : "");
#else
    struct stat st;
    if (::stat(path, &st) == 0) return S_ISDIR(st.st_mode) ? kEntryFolder : kEntryFile;
    const int err = errno;
    if (err == ENAMETOOLONG) return kEntryTooLong;
    // A link to nothing is still a name in the folder.
    if (err == ENOENT || err == ENOTDIR) return ::lstat(path, &st) == 0 ? kEntryFile : kEntryNone;
    return kEntryUnknown;
#endif
}

// The user's home folder with '/' separators, or "/" when none is known.
Ref<String> homeFolder() {
#if defined(_WIN32)
    // UTF-16 from the environment (wchar_t is 16 bits there), as UTF-8.
    const wchar_t* w = _wgetenv(L"USERPROFILE");
    if (!w) return String::withCString("/");
    Ref<String> text = String::withEncodedBytes(w, uint32_t(std::wcslen(w) * 2), String::UTF16LE);
    std::string p = text ? text->cString() : "";
    for (char& c : p)
        if (c == '\\') c = '/';
    Ref<String> out = String::withCString(p.c_str());
    if (isAbsolutePath(out->cString())) return out;
#else
    const char* h = std::getenv("HOME");
    if (h && h[0] == '/') return String::withCString(h);
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return String::withCString(pw->pw_dir);
#endif
    return String::withCString("/");
}
}  // namespace

// ---- listing --------------------------------------------------------------------------------------
namespace {
// Reads one line of the listing text at s (up to end, exclusive). Lines have
// the form kind TAB size TAB name, or kind SPACE name, or kind name; the kind
// is 'd' or 'f'. False for anything else, which is taken for the rest of a
// name that held a line break.
bool parseLine(const char* s, const char* end, bool* isDir, uint32_t* size, const char** name) {
    if (end - s < 2) return false;
    const char c = s[0];
    if (c != 'd' && c != 'f') return false;
    const char* p = s + 1;
    uint64_t sz = 0;
    if (*p == '\t') {
        ++p;
        if (p >= end || *p < '0' || *p > '9') return false;
        while (p < end && *p >= '0' && *p <= '9') {
            if (sz < 0xFFFFFFFFull) sz = sz * 10 + uint64_t(*p - '0');
            ++p;
        }
        if (p >= end || *p != '\t') return false;
        ++p;
    } else if (*p == ' ') {
        ++p;
    }
    if (p >= end) return false;
    *isDir = c == 'd';
    // A size past 32 bits shows as the largest one the column holds.
    *size = sz > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(sz);
    *name = p;
    return true;
}
}  // namespace

void JXFilePanel::parseListing(const char* text, bool full, Array* dirs, Array* files) {
    if (!text) return;
    const char* p = text;
    Array* lastAdded = nullptr;  // where the row of the line just before went
    while (*p) {
        const char* nl = std::strchr(p, '\n');
        // A last line without its line break is whole only when the buffer
        // did not run full; a cut one would name another file.
        if (!nl && full) break;
        const char* end = nl ? nl : p + std::strlen(p);
        bool isDir = false;
        uint32_t size = 0;
        const char* name = nullptr;
        const bool entry = parseLine(p, end, &isDir, &size, &name);
        if (entry && (std::memchr(name, '\t', size_t(end - name)) || std::memchr(name, '\r', size_t(end - name)))) {
            // The listing format has no escape for these: every driver leaves
            // such names out, and one passed raw is no row either.
            lastAdded = nullptr;
        } else if (entry) {
            Ref<String> n = String::withBytes(name, uint32_t(end - name));
            lastAdded = isDir ? dirs : files;
            lastAdded->add(JXFileRow::make(n->cString(), isDir, size));
        } else {
            // The previous entry's name went on past a line break: its first
            // part names another file or none, so neither part becomes a row.
            if (lastAdded && lastAdded->count()) lastAdded->removeAt(lastAdded->count() - 1);
            lastAdded = nullptr;
        }
        if (!nl) break;
        p = nl + 1;
    }
}

bool JXFilePanel::readListing(const char* dir, Array* dirs, Array* files, int32_t maxCap, bool* whole) const {
    if (whole) *whole = true;
    if (!gDriver) return false;
    int32_t cap = kListFirst;
    char* buf = nullptr;
    int32_t got = -1;
    bool full = false;
    for (;;) {
        buf = static_cast<char*>(std::malloc(size_t(cap)));
        if (!buf) return false;
        buf[0] = 0;
        got = gDriver->listDir(dir, buf, cap);
        buf[cap - 1] = 0;  // whatever the driver wrote, the text ends inside the buffer
        // A listing this close to full may have lost entries or cut its last
        // line: read it again into a larger buffer.
        full = int32_t(std::strlen(buf)) >= cap - kLineRoom;
        if (!full || cap >= maxCap) break;
        std::free(buf);
        cap = cap > maxCap / 4 ? maxCap : cap * 4;
    }
    parseListing(buf, full, dirs, files);
    std::free(buf);
    if (whole) *whole = !full;
    return got >= 0;
}

int32_t JXFilePanel::entryIn(const char* dir, const char* leaf) const {
    // The file system answers first; the listing too (a driver may list
    // what the process cannot see), so a name either knows of is there.
    char* path = join(dir, leaf);
    const int32_t onDisk = path ? fileSystemEntry(path) : kEntryUnknown;
    std::free(path);
    if (onDisk == kEntryFile || onDisk == kEntryFolder || onDisk == kEntryTooLong) return onDisk;
    Ref<Array> dirs = make<Array>(), files = make<Array>();
    bool whole = true;
    readListing(dir, dirs, files, kProbeMax, &whole);
    for (uint32_t i = 0, n = dirs->count(); i < n; ++i)
        if (streq(jxCast<JXFileRow>(dirs->_readSlot(i))->name(), leaf)) return kEntryFolder;
    for (uint32_t i = 0, n = files->count(); i < n; ++i)
        if (streq(jxCast<JXFileRow>(files->_readSlot(i))->name(), leaf)) return kEntryFile;
    return whole ? kEntryNone : kEntryUnknown;
}

bool JXFilePanel::existsIn(const char* dir, const char* leaf) const { return entryIn(dir, leaf) != 0; }

void JXFilePanel::freeRows() {
    // Rows own their names; dropping the listing arrays frees them.
    allRows_ = make<Array>();
}

void JXFilePanel::reload() {
    freeRows();
    allDirs_ = make<Array>();
    allFiles_ = make<Array>();
    selName_ = String::withCString("");
    if (selField_ && !saveMode_) setFieldText("");
    bool whole = true;
    readListing(curDir(), allDirs_, allFiles_, kListMax, &whole);
    listedInPart_ = !whole;
    dotRow_ = parentFolder(curDir()) != curDir() ? JXFileRow::make("..", true, 0) : nullptr;
    if (pathLabel_) {
        // A folder too long to list whole says so beside its path.
        Ref<String> shown = String::withCString(curDir());
        if (listedInPart_) shown->appendCString(" (listed in part)");
        pathLabel_->setText(shown->cString());
    }
    rebuild();
}

// ---- order and masks ----------------------------------------------------------------------------------
namespace {
uint8_t foldUpper(uint8_t c) { return (c >= 'A' && c <= 'Z') ? uint8_t(c + 32) : c; }
}  // namespace

bool JXFilePanel::before(const char* a, const char* b) const {
    const auto* x = reinterpret_cast<const uint8_t*>(a ? a : "");
    const auto* y = reinterpret_cast<const uint8_t*>(b ? b : "");
    for (;; ++x, ++y) {
        const uint8_t cx = foldUpper(*x), cy = foldUpper(*y);
        if (cx != cy) return cx < cy;  // also: the shorter name first (0 sorts lowest)
        if (!cx) return false;
    }
}

bool JXFilePanel::less(const JXFileRow* a, const JXFileRow* b) const {
    if (sortKey_ == FP_SORT_SIZE) {
        if (a->size != b->size) return sortAsc_ ? a->size < b->size : a->size > b->size;
        return before(a->name(), b->name());  // ties by ascending name, either way
    }
    return sortAsc_ ? before(a->name(), b->name()) : before(b->name(), a->name());
}

Ref<Array> JXFilePanel::sortedCopy(const Array* src) const {
    // A stable merge sort: rows that compare equal keep their listing order,
    // and a big folder (the listing grows past its first buffer) sorts quickly.
    std::vector<JXFileRow*> rows;
    rows.reserve(src ? src->count() : 0);
    for (uint32_t i = 0, n = src ? src->count() : 0; i < n; ++i) rows.push_back(jxCast<JXFileRow>(src->_readSlot(i)));
    std::stable_sort(rows.begin(), rows.end(), [this](const JXFileRow* a, const JXFileRow* b) { return less(a, b); });
    Ref<Array> out = Array::withCapacity(uint32_t(rows.size()));
    for (JXFileRow* r : rows) out->add(r);
    return out;
}

void JXFilePanel::rebuild() {
    allRows_ = make<Array>();
    if (dotRow_) allRows_->add(dotRow_);
    if (sortKey_ == FP_SORT_SIZE) {
        Ref<Array> mixed = Array::withArray(allDirs_);
        mixed->addAll(allFiles_);
        allRows_->addAll(sortedCopy(mixed));
    } else {
        allRows_->addAll(sortedCopy(allDirs_));
        allRows_->addAll(sortedCopy(allFiles_));
    }
    applyMask();
}

void JXFilePanel::sortBy(int32_t key) {
    if (recentsMode_) return;
    if (key == sortKey_) {
        sortAsc_ = !sortAsc_;
    } else {
        sortKey_ = key;
        sortAsc_ = true;
    }
    rebuild();
    if (header_) header_->setNeedsDisplay();
}

bool JXFilePanel::matchMask(const char* mask, const char* name) const {
    if (!mask || !mask[0] || streq(mask, "*")) return true;
    if (!name) return false;
    const size_t nl = std::strlen(name);
    if (mask[0] == '*') {
        const char* suffix = mask + 1;
        const size_t sl = std::strlen(suffix);
        return nl >= sl && std::memcmp(name + nl - sl, suffix, sl) == 0;
    }
    const size_t ml = std::strlen(mask);
    return nl >= ml && std::memcmp(name, mask, ml) == 0;
}

void JXFilePanel::markList() {
    if (list_) list_->setNeedsDisplay();
}

void JXFilePanel::applyMask() {
    rows_ = make<Array>();
    selected_ = -1;
    top_ = 0;
    // The selected name goes with the selected row: no action may work on a
    // row that is no longer shown.
    selName_ = String::withCString("");
    if (selField_ && !saveMode_) setFieldText("");
    const char* mask = maskField_ ? maskField_->text() : "*";
    for (uint32_t i = 0, n = allRows_->count(); i < n; ++i) {
        auto* row = jxCast<JXFileRow>(allRows_->_readSlot(i));
        if (!showHidden_ && hidden(row->name()) && !isDotDot(row->name())) continue;
        if (row->isDir || matchMask(mask, row->name())) rows_->add(row);
    }
    markList();
}

void JXFilePanel::syncMask() {
    if (recentsMode_ || !maskField_) return;
    if (streq(maskField_->text(), curMask())) return;
    curMask_ = String::withCString(maskField_->text());
    applyMask();
}

void JXFilePanel::onToggleHidden(JXControl*) {
    showHidden_ = hiddenBox_ && hiddenBox_->isChecked();
    applyMask();
}

// ---- navigation and scrolling -------------------------------------------------------------------------
void JXFilePanel::enter(const char* name) {
    ++moves_;
    recentsMode_ = false;
    char* p = join(curDir(), name);
    curDir_ = String::withCString(p ? p : curDir());
    std::free(p);
    reload();
}

void JXFilePanel::goUp() {
    ++moves_;
    setCurDir(parentFolder(curDir()).c_str());
    reload();
}

int32_t JXFilePanel::count() const { return int32_t(rows_->count()); }

JXFileRow* JXFilePanel::rowAt(int32_t i) const {
    if (i < 0 || i >= count()) return nullptr;
    return jxCast<JXFileRow>(rows_->_readSlot(uint32_t(i)));
}

void JXFilePanel::scrollBy(int32_t d) {
    const int32_t maxTop = count() > FP_ROWS ? count() - FP_ROWS : 0;
    int32_t t = top_ + d;
    if (t > maxTop) t = maxTop;
    if (t < 0) t = 0;
    top_ = t;
    markList();
}

void JXFilePanel::setTopFromY(int32_t y, int32_t trkH) {
    if (trkH < 1) return;
    const int32_t maxTop = count() > FP_ROWS ? count() - FP_ROWS : 0;
    int32_t t = int32_t(int64_t(y) * maxTop / trkH);
    if (t < 0) t = 0;
    if (t > maxTop) t = maxTop;
    if (t != top_) {
        top_ = t;
        markList();
    }
}

// ---- selection and recents ------------------------------------------------------------------------------
void JXFilePanel::setFieldText(const char* s) {
    fieldWhole_ = String::withCString(s ? s : "");
    if (!selField_) return;
    selField_->setText(s);
    fieldShown_ = String::withCString(selField_->text());
}

void JXFilePanel::select(int32_t i) {
    JXFileRow* row = rowAt(i);
    if (!row) return;
    selected_ = i;
    selName_ = String::withCString(row->name());
    if (selField_) setFieldText(selName());
    markList();
}

void JXFilePanel::rowClicked(int32_t i) {
    JXFileRow* row = rowAt(i);
    if (!row) {
        // A press below the rows (the second press of a double-click on a
        // folder just entered, among others) does nothing to the list, but
        // on some builds it took the keyboard from the name field, which
        // keeps the typing.
        selectNameField();
        return;
    }
    if (recentsMode_) {
        std::free(chosenPath_);
        chosenPath_ = dup(row->name());
        result_ = 1;
        done_ = true;
        return;
    }
    Ref<JXFileRow> keep(row);  // navigating replaces the rows
    if (row->isDir && isDotDot(row->name())) goUp();
    else if (row->isDir) enter(keep->name());
    else select(i);
    // The name field keeps the typing, with its new text (the folder's
    // proposed name, the file clicked) selected so the next keys replace it.
    if (!done_) selectNameField();
}

void JXFilePanel::rowPressed(int32_t i, int32_t clicks) {
    // The second press of a double click lands on the listing the first
    // brought up: it is no click on the row now under it.
    if (clicks >= 2 && pressMoved_) {
        selectNameField();
        return;
    }
    const int32_t before = moves_;
    rowClicked(i);
    pressMoved_ = moves_ != before;
}

void JXFilePanel::selectNameField() {
    // In a folder just entered the next typing is a new name: the field
    // takes the focus afresh, which shows its whole text selected on every
    // build (a field keeping the focus keeps its caret, at the start of the
    // text on one build and at its end on another). Its new text is shown
    // first, since showing a text moves the caret.
    if (!selField_ || !win_ || !win_->isOpen()) return;
    win_->display();
    win_->makeFirstResponder(nullptr);
    win_->makeFirstResponder(selField_.get());
}

const char* JXFilePanel::target() const {
    if (!selField_) return selName();
    const char* t = selField_->text();
    // The field still shows what was put there: act on the whole text, which
    // a long name may not fit into.
    if (!fieldWhole_->isEmpty() && streq(t, fieldShown_->cString())) return fieldWhole_->cString();
    // Text the user typed into a field this close to full may have been cut.
    if (slen(t) > JXTextField::kCapacity - 1 - 4) return nullptr;
    return t;
}

void JXFilePanel::addRecent(const char* path) {
    if (!path) return;
    static Ref<Array> store;  // process-wide, kept for the life of the process
    if (!gFileRecents) {
        store = make<Array>();
        gFileRecents = store.get();
    }
    Ref<Array> old = Array::withArray(gFileRecents);
    for (uint32_t i = 0, n = old->count(); i < n; ++i) {
        if (streq(jxCast<JXFileRow>(old->_readSlot(i))->name(), path)) {
            old->removeAt(i);
            break;
        }
    }
    gFileRecents->removeAll();
    gFileRecents->add(JXFileRow::make(path, false, 0));
    for (uint32_t i = 0, n = old->count(); i < n && int32_t(gFileRecents->count()) < FP_RECMAX; ++i)
        gFileRecents->add(old->_readSlot(i));
}

void JXFilePanel::showRecents() {
    recentsMode_ = true;
    rows_ = gFileRecents ? Array::withArray(gFileRecents) : make<Array>();
    selected_ = -1;
    top_ = 0;
    selName_ = String::withCString("");
    if (pathLabel_) pathLabel_->setText("Recent files");
    if (recentBtn_) {
        recentBtn_->setTitle("Folder");
        recentBtn_->setNeedsDisplay();
    }
    markList();
}

void JXFilePanel::onRecent(JXControl*) {
    if (!recentsMode_) {
        showRecents();
        return;
    }
    recentsMode_ = false;
    if (recentBtn_) {
        recentBtn_->setTitle("Recent");
        recentBtn_->setNeedsDisplay();
    }
    reload();
}

// ---- actions ---------------------------------------------------------------------------------------------
void JXFilePanel::onOpen(JXControl*) {
    // What Open or Save asks is about the name typed, whether Return in the
    // field, a click on the button or a key on it started it: the field takes
    // the typing back afterwards (a clicked button holds the focus by then).
    const bool outer = actingOnName_;
    actingOnName_ = true;
    struct Restore {
        bool& flag;
        bool was;
        ~Restore() { flag = was; }
    } restore{actingOnName_, outer};
    if (saveMode_) {
        onSave();
        return;
    }
    char* path = nullptr;
    if (recentsMode_) {
        if (selected_ < 0) return;
        path = dup(rowAt(selected_)->name());
    } else {
        // The name field's text: the selected row's name (which the user may
        // have edited), a name in this folder or a path, whole or from this
        // folder, taken the way a save takes it.
        const char* t = target();
        if (!t || !t[0]) return;
        bool namesFolder = false;
        const std::string typed = typedPath(t, &namesFolder);
        std::string parent, leaf;
        splitParentAndLeaf(typed, &parent, &leaf);
        const int32_t there = leaf.empty() ? kEntryFolder : entryIn(parent.c_str(), leaf.c_str());
        if (there == kEntryTooLong) {
            tellTooLong(t);
            return;
        }
        if (there == kEntryFolder) {
            // A folder is gone into, never opened as a file.
            Ref<Array> dirs = make<Array>(), files = make<Array>();
            if (!readListing(typed.c_str(), dirs, files, kListFirst)) {
                tell("This folder cannot be opened.", typed.c_str(), nullptr);
                return;
            }
            setCurDir(typed.c_str());
            reload();
            selectNameField();
            return;
        }
        if (namesFolder) {
            tell("This folder cannot be opened.", typed.c_str(), nullptr);
            return;
        }
        // Without a selected row only a name of something there opens.
        if (selected_ < 0 && there == kEntryNone) return;
        path = dup(typed.c_str());
    }
    if (!path) return;
    std::free(chosenPath_);
    chosenPath_ = path;
    result_ = 1;
    done_ = true;
}

std::string JXFilePanel::typedPath(const char* typed, bool* namesFolder) const {
    return resolvePath(curDir(), typed ? typed : "", namesFolder);
}

void JXFilePanel::tellTooLong(const char* name) {
    // The name alone may be thousands of bytes: the alert shows its start.
    std::string shown = name ? name : "";
    if (shown.size() > 60) {
        size_t cut = 60;
        while (cut > 0 && (uint8_t(shown[cut]) & 0xC0) == 0x80) --cut;  // whole characters only
        shown = shown.substr(0, cut) + "\xE2\x80\xA6";
    }
    tell("This name is too long for the file system.", shown.c_str(), "Choose a shorter name.");
}

void JXFilePanel::onSave() {
    const char* t = target();
    Ref<String> name;
    if (!t) {
        // The field is full, or nearly: a longer text pasted into it was cut
        // short there. The user sees what it holds and decides.
        const char* held = selField_ ? selField_->text() : "";
        if (!held || !held[0]) return;
        name = String::withCString(held);
        if (!ask("The name fills the field and may have been cut short.", name->cString(), "Save under this name?",
                 "Save"))
            return;
    } else {
        if (!t[0]) return;
        name = String::withCString(t);  // the field changes below
    }
    if (isDotDot(name->cString())) {
        goUp();
        setFieldText(defName());
        selectNameField();
        return;
    }
    // A name in this folder, or a path whole or from this folder; whatever
    // it names is asked of the file system, never of the shown list.
    bool namesFolder = false;
    const std::string path = typedPath(name->cString(), &namesFolder);
    std::string parent, leaf;
    splitParentAndLeaf(path, &parent, &leaf);
    const int32_t there = leaf.empty() ? kEntryFolder : entryIn(parent.c_str(), leaf.c_str());
    if (there == kEntryTooLong) {
        tellTooLong(name->cString());
        return;
    }
    if (there == kEntryFolder) {
        // A folder is never handed over as the file to write: the panel goes there.
        Ref<Array> dirs = make<Array>(), files = make<Array>();
        if (readListing(path.c_str(), dirs, files, kListFirst)) {
            recentsMode_ = false;
            setCurDir(path.c_str());
            reload();
            setFieldText(defName());
            selectNameField();
        } else {
            tell("This folder cannot be opened.", path.c_str(), nullptr);
        }
        return;
    }
    if (namesFolder) {
        tell("This folder cannot be opened.", path.c_str(), nullptr);
        return;
    }
    if (hasSeparator(name->cString())) {
        Ref<Array> dirs = make<Array>(), files = make<Array>();
        if (!readListing(parent.c_str(), dirs, files, kListFirst)) {
            tell("The folder to save in cannot be opened.", parent.c_str(), "Check the path typed.");
            return;
        }
    }
    if (there != kEntryNone && !confirmReplace(leaf.c_str())) return;
    char* chosen = dup(path.c_str());
    if (!chosen) return;
    std::free(chosenPath_);
    chosenPath_ = chosen;
    result_ = 1;
    done_ = true;
}

void JXFilePanel::onSubmit(JXTextField*) {
    // Return in the name field does what the Open or Save button does.
    if (!done_) onOpen(nullptr);
}

void JXFilePanel::wheel(JXEvent* e) {
    // The wheel turned towards the user (a negative a, as JXScrollView reads
    // it) moves the list towards its end, three rows a step.
    if (e && e->a != 0) scrollBy(e->a < 0 ? 3 : -3);
}

bool JXFilePanel::nameFieldHasFocus() const {
    return selField_ && win_ && win_->isOpen() && win_->firstResponder() == selField_.get();
}

void JXFilePanel::tell(const char* what, const char* name, const char* why) {
    const bool fromField = actingOnName_ || nameFieldHasFocus();
    Ref<JXAlert> a = make<JXAlert>();
    a->icon = 2;
    a->defaultButton = 1;
    a->addLine(what);
    if (name && name[0]) a->addLine(name);
    if (why && why[0]) a->addLine(why);
    a->addButton("OK");
    a->runModal();
    afterAlert(fromField);
}

void JXFilePanel::afterAlert(bool fromField) {
    // The field the user typed in takes the focus back with its whole text
    // selected, so what is typed next replaces the name rather than being
    // added after it (the window's own return of the focus keeps the caret
    // where it was, at the text's end).
    if (fromField && !done_) selectNameField();
}

bool JXFilePanel::ask(const char* what, const char* name, const char* question, const char* yes) {
    const bool fromField = actingOnName_ || nameFieldHasFocus();
    Ref<JXAlert> a = make<JXAlert>();
    a->icon = 2;
    a->defaultButton = 1;
    a->addLine(what);
    a->addLine(name);
    if (question) a->addLine(question);
    a->addButton(yes);
    a->addButton("Cancel");
    const bool agreed = a->runModal() == 1;
    afterAlert(fromField);
    return agreed;
}

bool JXFilePanel::confirmReplace(const char* name) {
    return ask("A file with this name already exists.", name, "Replace it?", "Replace");
}

void JXFilePanel::onCancel(JXControl*) {
    result_ = 0;
    done_ = true;
}

void JXFilePanel::cancelByKey() { onCancel(nullptr); }

void JXFilePanel::onFind(JXControl*) {
    const char* t = target();
    if (!t || !t[0]) return;
    const size_t tl = std::strlen(t);
    for (int32_t i = 0, n = count(); i < n; ++i) {
        const char* name = rowAt(i)->name();
        if (std::strncmp(name, t, tl) != 0) continue;
        selected_ = i;
        selName_ = String::withCString(name);
        top_ = i;
        scrollBy(0);
        markList();
        return;
    }
}

void JXFilePanel::transfer(int32_t (JXViewDriver::*op)(const char*, const char*), bool allowSlash,
                           const char* failed) {
    if (selName_->isEmpty() || !gDriver) return;
    const char* t = target();
    if (!t || !t[0]) return;
    Ref<String> name = String::withCString(t);
    if (!allowSlash && hasSeparator(name->cString())) {
        tell("A new name cannot hold \"/\".", name->cString(), "Move puts a file into another folder.");
        return;
    }
    // One rule for every typed target, as for saving: a whole path is used as
    // it is, any other from the current folder.
    bool namesFolder = false;
    const std::string src = typedPath(selName());
    std::string dst = typedPath(name->cString(), &namesFolder);
    if (namesFolder && allowSlash) {  // a new name ("." or "..") never moves the file
        // A target that can only name a folder (it ends in a separator, "."
        // or ".."), as for saving: the file goes into that folder under its
        // own name; a folder that is not there is said so, never taken for
        // a new name.
        std::string parent, leaf, srcParent, srcLeaf;
        splitParentAndLeaf(dst, &parent, &leaf);
        const int32_t kind = leaf.empty() ? kEntryFolder : entryIn(parent.c_str(), leaf.c_str());
        if (kind == kEntryTooLong) {
            tellTooLong(name->cString());
            return;
        }
        if (kind != kEntryFolder) {
            tell("This folder cannot be opened.", name->cString(), nullptr);
            return;
        }
        splitParentAndLeaf(src, &srcParent, &srcLeaf);
        if (dst.empty() || dst.back() != '/') dst += '/';
        dst += srcLeaf;
        // The messages name the file as it would be.
        const size_t n = name->byteLength();
        const bool endsInSeparator = n && isSeparator(name->cString()[n - 1]);
        Ref<String> shown = String::withCString(name->cString());
        if (!endsInSeparator) shown->appendCString("/");
        shown->appendCString(srcLeaf.c_str());
        name = shown;
    }
    bool go = src != dst;  // onto itself: nothing to do, and a copy would truncate it
    if (go) {
        // Whatever already has the target's name is asked about first; a
        // folder is never replaced by a file.
        std::string parent, leaf;
        splitParentAndLeaf(dst, &parent, &leaf);
        const int32_t there = leaf.empty() ? kEntryFolder : entryIn(parent.c_str(), leaf.c_str());
        if (there == kEntryTooLong) {
            tellTooLong(name->cString());
            go = false;
        } else if (there == kEntryFolder) {
            tell("A folder with this name already exists.", name->cString(), "Choose another name.");
            go = false;
        } else if (there != kEntryNone) {
            go = confirmReplace(name->cString());
        }
    }
    if (go) {
        errno = 0;
        if (!(gDriver.get()->*op)(src.c_str(), dst.c_str())) {
            const int err = errno;
            Ref<String> what = String::withCString(selName());
            what->appendCString(" -> ");
            what->appendCString(name->cString());
            tell(failed, what->cString(), err ? std::strerror(err) : nullptr);
        }
        reload();
    }
}

void JXFilePanel::onRename(JXControl*) { transfer(&JXViewDriver::fileRename, false, "The file could not be renamed."); }
void JXFilePanel::onMove(JXControl*) { transfer(&JXViewDriver::fileRename, true, "The file could not be moved."); }
void JXFilePanel::onCopy(JXControl*) { transfer(&JXViewDriver::fileCopy, true, "The file could not be copied."); }

void JXFilePanel::onDelete(JXControl*) {
    if (selName_->isEmpty()) return;
    Ref<String> name = selName_;
    if (!ask("Delete this file?", name->cString(), nullptr, "Delete") || !gDriver) return;
    char* path = join(curDir(), name->cString());
    errno = 0;
    if (path && !gDriver->fileDelete(path)) {
        const int err = errno;
        tell("The file could not be deleted.", name->cString(), err ? std::strerror(err) : nullptr);
    }
    std::free(path);
    reload();
}

// ---- window and modal loop --------------------------------------------------------------------------------
char* JXFilePanel::runSave(const char* prompt, const char* startDir, const char* defaultName) {
    setSaveMode(true, defaultName);
    return run(prompt, startDir);
}

char* JXFilePanel::run(const char* prompt, const char* startDir) {
    if (!gDriver) return nullptr;
    // Without a start folder the panel opens in the user's home folder.
    setCurDir(gFileLastDir ? gFileLastDir : (startDir && startDir[0] ? startDir : homeFolder()->cString()));
    Ref<JXFilePanelBack> canvas = make<JXFilePanelBack>();
    win_ = make<JXWindow>();
    buildPanel(canvas, prompt);
    // Typing goes to the name field from the start.
    if (selField_ && win_->isOpen()) win_->makeFirstResponder(selField_.get());
    // Drivers that hand input straight to the application find the panel's
    // window through it; it is taken out again when the panel ends.
    Ref<JXApplication> app = gApp;
    const bool listed = app && win_->isOpen() && !app->windowWithHandle(win_->handle());
    if (listed) app->addWindow(win_);
    if (!win_->isOpen()) {
        result_ = 0;  // no window to run in
        done_ = true;
    }
    // The panel is modal: the application's menus and the windows beneath
    // take no input until it ends, and Escape cancels it.
    JXModalSession modal(win_, Bound<void()>(this, &JXFilePanel::cancelByKey));
    // However the loop ends, by an exception out of a callback too, the
    // window is taken out of the application's list and closed, then the
    // modal session ends.
    struct WindowCloser {
        JXApplication* app;
        JXWindow* win;
        bool listed;
        bool pending = true;
        void now() {
            if (!pending) return;
            pending = false;
            if (listed && app) {
                Array* ws = app->windows();
                for (uint32_t i = 0, n = ws->count(); i < n; ++i) {
                    if (ws->_readSlot(i) == win) {
                        ws->removeAt(i);
                        break;
                    }
                }
            }
            if (win->isOpen()) win->close();
        }
        ~WindowCloser() { now(); }
    };
    Ref<JXWindow> win = win_;  // alive for the closer whatever the loop does to win_
    WindowCloser closer{app.get(), win.get(), listed};
    // A stop the program asks meanwhile (from a timer, posted work, a close
    // handed to the application) waits for the user's answer, as every other
    // box's does: the run it blocks ends once the panel has returned. Only the
    // run's deadline, or the end of the whole loop reaching the panel itself,
    // ends the panel unanswered.
    Ref<JXEvent> ev = make<JXEvent>();
    while (!done_) {
        // The run's deadline ends the panel, cancelled, and the run with it.
        const int32_t left = app ? app->deadlineLeftMs() : -1;
        if (left == 0) {
            result_ = 0;
            done_ = true;
            app->stop();
            break;
        }
        ev->init();
        gDriver->nextEvent(left > 0 ? left : 0, ev);
        handleEvent(ev);
        // The application closed the window (its close request came through
        // the application): that cancels like the panel's own close.
        if (!win_->isOpen()) {
            result_ = 0;
            done_ = true;
        }
        syncMask();
        if (gNeedsDisplay) {
            if (app && listed) {
                app->displayIfNeeded();
            } else if (win_->isOpen()) {
                win_->display();
                gNeedsDisplay = false;
            }
        }
    }
    closer.now();
    std::free(gFileLastDir);
    gFileLastDir = dup(curDir());
    if (result_ == 1 && chosenPath_) addRecent(chosenPath_);
    if (result_ != 1) return nullptr;
    char* out = chosenPath_;
    chosenPath_ = nullptr;  // the caller's now
    return out;
}

void JXFilePanel::handleEvent(JXEvent* e) {
    // A close naming no window ends the whole run (Quit, the run's deadline):
    // the panel ends cancelled and the run it blocks stops.
    if (e && e->kind == JXEventClose && e->handle == 0) {
        result_ = 0;
        done_ = true;
        if (Ref<JXApplication> app = gApp; app && app->isRunning()) app->stop();
        return;
    }
    // Only the panel's own window: a click on another window must not press
    // the panel's buttons at the same coordinates, nor its close cancel.
    if (!e || !win_ || !win_->isOpen() || e->handle != win_->handle()) return;
    switch (e->kind) {
    case JXEventMouseDown:
        win_->dispatchMouse(e);
        break;
    case JXEventKeyDown:
        if (JXApplication::isCancelKey(e)) onCancel(nullptr);
        else win_->dispatchKey(e);
        break;
    case JXEventRedraw:
        win_->displayAll();
        break;
    case JXEventClose:
        result_ = 0;
        done_ = true;
        break;
    case JXEventWheel:
        wheel(e);
        break;
    default:
        break;
    }
}

Ref<JXButton> JXFilePanel::mkBtn(JXView* cv, const char* title, const Action& act, int16_t x, int16_t y, int16_t w,
                                 int16_t h) {
    Ref<JXButton> b = make<JXButton>();
    b->setTitle(title);
    b->setAction(act);
    if (cv) cv->addSubview(b, JXRect{x, y, w, h});
    return b;
}

void JXFilePanel::buildPanel(JXFilePanelBack* canvas, const char* prompt) {
    if (!win_) win_ = make<JXWindow>();
    win_->open(prompt ? prompt : "", JXRect{140, 80, 444, 330}, canvas);
    auto label = [&](const char* text, JXRect f) {
        Ref<JXLabel> l = make<JXLabel>();
        l->setText(text);
        canvas->addSubview(l, f);
        return l;
    };
    label("Directory:", {10, 8, 66, 16});
    pathLabel_ = label(curDir(), {80, 8, 354, 16});
    label("Mask:", {10, 32, 44, 16});
    maskField_ = make<JXTextField>();
    maskField_->setText("*");
    canvas->addSubview(maskField_, JXRect{54, 30, 120, 20});
    mkBtn(canvas, "Find", Action(this, &JXFilePanel::onFind), 186, 30, 76, 22);
    label(saveMode_ ? "Save as:" : "Selection:", {10, 56, 66, 16});
    selField_ = make<JXTextField>();
    setFieldText(saveMode_ ? defName() : "");
    selField_->setOnSubmit(JXTextField::Callback(this, &JXFilePanel::onSubmit));
    canvas->addSubview(selField_, JXRect{80, 54, 246, 20});
    header_ = make<JXFileHeader>();
    header_->setPanel(this);
    canvas->addSubview(header_, JXRect{10, 80, 316, 18});
    list_ = make<JXFileListView>();
    list_->setPanel(this);
    canvas->addSubview(list_, JXRect{10, 98, 316, 180});
    recentBtn_ = mkBtn(canvas, "Recent", Action(this, &JXFilePanel::onRecent), 334, 80, 100, 26);
    if (saveMode_) recentBtn_->setHidden(true);
    Ref<JXGroupBox> box = make<JXGroupBox>();
    box->setTitle("Manage");
    canvas->addSubview(box, JXRect{334, 118, 100, 160});
    mkBtn(canvas, "Rename", Action(this, &JXFilePanel::onRename), 342, 144, 84, 24);
    mkBtn(canvas, "Copy", Action(this, &JXFilePanel::onCopy), 342, 174, 84, 24);
    mkBtn(canvas, "Move", Action(this, &JXFilePanel::onMove), 342, 204, 84, 24);
    mkBtn(canvas, "Delete", Action(this, &JXFilePanel::onDelete), 342, 234, 84, 24);
    hiddenBox_ = make<JXCheckbox>();
    hiddenBox_->setTitle("Show hidden");
    hiddenBox_->setAction(Action(this, &JXFilePanel::onToggleHidden));
    canvas->addSubview(hiddenBox_, JXRect{10, 294, 130, 18});
    mkBtn(canvas, "Cancel", Action(this, &JXFilePanel::onCancel), 248, 292, 84, 28);
    mkBtn(canvas, saveMode_ ? "Save" : "Open", Action(this, &JXFilePanel::onOpen), 344, 290, 90, 30);
    reload();
    if (win_->tree()) win_->tree()->finalise();
    win_->displayAll();
}

void JXFilePanel::repaintNow() {
    if (win_ && win_->isOpen()) win_->display();
    gNeedsDisplay = false;
}

void JXFilePanel::dealloc() {
    std::free(chosenPath_);
    chosenPath_ = nullptr;
    if (win_ && win_->isOpen()) win_->close();
    allRows_ = rows_ = allDirs_ = allFiles_ = nullptr;
    dotRow_ = nullptr;
    win_ = nullptr;
    list_ = nullptr;
    header_ = nullptr;
    pathLabel_ = nullptr;
    maskField_ = selField_ = nullptr;
    hiddenBox_ = nullptr;
    recentBtn_ = nullptr;
    Object::dealloc();
}

// ---- the panel's views ----------------------------------------------------------------------------------
void JXFilePanelBack::drawRect(JXGraphics* g, JXRect) {
    const JXRect b = bounds();
    g->fillRect(JXRect{0, 0, b.w, b.h}, 8);
}

void JXFileListView::thumbGeometry(int32_t n, int32_t top, int16_t h, int16_t* ty, int16_t* th) {
    const int32_t t = h - 28;  // the track between the two arrow zones
    int32_t height = t * (n < FP_ROWS ? n : FP_ROWS) / (n > 1 ? n : 1);
    if (height < 12) height = 12;
    const int32_t span = n - FP_ROWS > 1 ? n - FP_ROWS : 1;
    *th = int16_t(height);
    *ty = int16_t(14 + (t - height) * top / span);
}

void JXFileListView::drawRect(JXGraphics* g, JXRect) {
    const JXRect b = bounds();
    const int16_t lw = int16_t(b.w - FP_SBW);
    g->fillRect(JXRect{0, 0, lw, b.h}, 0);
    Ref<JXFilePanel> p = panel_.get();
    if (!p) return;
    const int32_t top = p->scrollTop(), n = p->count();
    for (int32_t i = 0; i < FP_ROWS && top + i < n; ++i) {
        JXFileRow* row = p->rowAt(top + i);
        const int16_t y = int16_t(i * FP_ROWH);
        if (top + i == p->selectedRow()) g->fillRect(JXRect{0, y, lw, int16_t(FP_ROWH)}, JX_PEN_SELECT);
        Ref<String> text = String::withCString(row->isDir ? "> " : "  ");
        text->appendCString(row->name());
        g->drawText(text->cString(), 6, int16_t(y + 4), 1, 0);
        if (!row->isDir && !p->isDotDot(row->name()) && !p->inRecents()) {
            char s[16];
            p->formatSize(row->size, s);
            g->drawText(s, int16_t((lw - 6) - p->slen(s) * FP_CHARW), int16_t(y + 4), 1, 0);
        }
    }
    g->fillRect(JXRect{lw, 0, int16_t(FP_SBW), b.h}, 9);
    g->fillTriangle(int16_t(lw + 7), 3, int16_t(lw + 3), 11, int16_t(lw + 11), 11, 0);
    g->fillTriangle(int16_t(lw + 3), int16_t(b.h - 11), int16_t(lw + 11), int16_t(b.h - 11), int16_t(lw + 7),
                    int16_t(b.h - 3), 0);
    int16_t ty = 0, th = 0;
    thumbGeometry(n, top, b.h, &ty, &th);
    g->fillRect(JXRect{int16_t(lw + 2), ty, 10, th}, 0);
}

void JXFileListView::mouseDown(JXEvent* e) {
    Ref<JXFilePanel> p = panel_.get();
    if (!p || !e) return;
    const JXRect f = absoluteFrame();
    const int16_t lx = int16_t(e->x - f.x), ly = int16_t(e->y - f.y);
    if (lx < f.w - FP_SBW) {
        if (ly >= 0) p->rowPressed(p->scrollTop() + ly / FP_ROWH, e->a);
        return;
    }
    if (ly < 14) {
        p->scrollBy(-1);
    } else if (ly > f.h - 14) {
        p->scrollBy(1);
    } else {
        // The track: jump to the matching position, then follow the drag.
        const int32_t trk = f.h - 28;
        p->setTopFromY(ly - 14, trk);
        p->repaintNow();
        int32_t x = 0, y = 0;
        while (gDriver && gDriver->trackDragStep(&x, &y)) {
            p->setTopFromY(int16_t(y - f.y) - 14, trk);
            p->repaintNow();
        }
    }
}

void JXFileListView::scrollWheel(JXEvent* e) {
    // Drivers that hand input to the application reach the list here.
    if (Ref<JXFilePanel> p = panel_.get()) p->wheel(e);
}

int32_t JXFileListView::kind() const { return JXKindView; }

void JXFileListView::dealloc() {
    panel_ = nullptr;
    JXView::dealloc();
}

int16_t JXFileHeader::splitX() const { return int16_t(bounds().w - FP_SBW - FP_SIZEW); }

void JXFileHeader::drawRect(JXGraphics* g, JXRect) {
    const JXRect b = bounds();
    const int16_t sx = splitX();
    Ref<JXFilePanel> p = panel_.get();
    const int32_t key = p ? p->sortColumn() : FP_SORT_NAME;
    const bool asc = p ? p->sortAscending() : true;
    g->drawTheme(key == FP_SORT_NAME ? "header.pressed" : "header", JXRect{0, 0, sx, b.h});
    g->drawTheme(key == FP_SORT_SIZE ? "header.pressed" : "header", JXRect{sx, 0, int16_t(b.w - 14 - sx), b.h});
    g->drawText("Name", 6, 3, 1, 0);
    g->drawText("Size", int16_t(sx + 6), 3, 1, 0);
    const int16_t ax = int16_t(key == FP_SORT_SIZE ? b.w - 28 : sx - 14);
    if (asc) g->fillTriangle(ax, 13, int16_t(ax + 8), 13, int16_t(ax + 4), 5, 1);
    else g->fillTriangle(ax, 5, int16_t(ax + 8), 5, int16_t(ax + 4), 13, 1);
    g->drawLine(0, int16_t(b.h - 1), b.w, int16_t(b.h - 1), 1);
}

void JXFileHeader::mouseDown(JXEvent* e) {
    Ref<JXFilePanel> p = panel_.get();
    if (!p || !e) return;
    p->sortBy(e->x - absoluteFrame().x < splitX() ? FP_SORT_NAME : FP_SORT_SIZE);
}

int32_t JXFileHeader::kind() const { return JXKindView; }

void JXFileHeader::dealloc() {
    panel_ = nullptr;
    JXView::dealloc();
}
