// Menu items, shortcut keys, menus and the menu bar.
//
// Sections: JXMenuKey · JXMenuItem · JXMenu · JXMenuBar.
#include "toolkit/core/JXMenu.h"

#include <cstring>
#include <vector>

#include "toolkit/core/JXViewDriver.h"

JX_DEFINE_CLASS(JXMenuItem, Object)
JX_DEFINE_CLASS(JXMenu, Object)
JX_DEFINE_CLASS(JXMenuBar, Object)

// ---- JXMenuKey ----------------------------------------------------------------------------
JXMenuKey::Item JXMenuKey::decode(const char* s) {
    Item it;
    if (!s) return it;
    if (s[0] == '-' && s[1] == 0) {
        it.separator = true;
        return it;
    }
    const uint8_t mark = static_cast<uint8_t>(s[0]);
    const uint8_t known = JXMenuItem::kStateChecked | JXMenuItem::kStateDisabled;
    // Only a first byte of 1, 2 or 3 is a state byte; any byte with other bits set is already
    // title text and stays in place. So 0x03 followed by "Cut" gives checked, disabled and text
    // "Cut", while an empty string gives a plain item with empty text.
    if (mark != 0 && (mark & ~known) == 0) {
        it.checked = (mark & JXMenuItem::kStateChecked) != 0;
        it.disabled = (mark & JXMenuItem::kStateDisabled) != 0;
        ++s;
    }
    it.text = s;
    return it;
}

int32_t JXMenuKey::tabAt(const char* s) {
    // The offset counts bytes, not characters, and s must not be null.
    const char* t = std::strchr(s, '\t');
    return t ? int32_t(t - s) : -1;
}

uint8_t JXMenuKey::key(const char* s) {
    const int32_t t = tabAt(s);
    if (t < 0) return 0;
    const uint8_t b = uint8_t(s[t + 1]);
    // A '+' after the TAB is the shift mark, so the key is the byte behind it: "Save\t+S" gives
    // 'S', and "Open\tO" gives 'O'.
    return b == '+' ? uint8_t(s[t + 2]) : b;
}

bool JXMenuKey::shift(const char* s) {
    const int32_t t = tabAt(s);
    return t >= 0 && s[t + 1] == '+';
}

Ref<ByteBuffer> JXMenuKey::title(const char* s) {
    const int32_t t = tabAt(s);
    return t < 0 ? nullptr : ByteBuffer::withBytes(s, uint32_t(t));
}

int32_t JXMenuKey::append(char* b, int32_t at, const char* w) {
    // Stops after 12 bytes or at the NUL and writes no terminator. The caller provides the room
    // and ends the string itself.
    for (int32_t i = 0; i < 12 && w[i]; ++i) b[at++] = w[i];
    return at;
}

Ref<ByteBuffer> JXMenuKey::labelled(const char* s, const char* sep, const char* ctrl, const char* shiftWord) {
    const int32_t t = tabAt(s);
    if (t < 0) return nullptr;
    // Room for the title, three words of at most 12 bytes, the key byte and the NUL: 36 + 1 + 1 =
    // 38. Raising the limit in append means raising this too.
    Ref<ByteBuffer> out = ByteBuffer::withSize(uint32_t(t) + 38);
    char* b = out->mutableCString();
    std::memcpy(b, s, size_t(t));
    int32_t at = append(b, t, sep);
    // The shift word goes before ctrl: "Save\t+S" with sep " ", ctrl "Ctrl+" and shiftWord
    // "Shift+" becomes "Save Shift+Ctrl+S".
    if (shift(s)) at = append(b, at, shiftWord);
    at = append(b, at, ctrl);
    b[at++] = char(key(s));
    b[at] = 0;
    return out;
}

// ---- JXMenuItem ------------------------------------------------------------------------------
Ref<String> JXMenuItem::description() const {
    const uint16_t f[] = {isSeparator, enabled, checked, key, keyShift};
    return String::_classDescribe("JXMenuItem", f, 5, 0);
}

void JXMenuItem::setTitle(const char* t) {
    // The pointer test skips a call that passes the item's own title() back in, so the string is
    // not set from its own buffer. Null becomes an empty title.
    if (t != title_->cString()) title_->setCString(t ? t : "");
}

void JXMenuItem::setName(const char* n) {
    if (n != name_->cString()) name_->setCString(n ? n : "");
}

Ref<JXMenuItem> JXMenuItem::setShortcut(uint8_t k, bool shift) {
    // Letters are stored in upper case ('s', 115, becomes 'S', 83), because performShortcut folds
    // the pressed key the same way before comparing.
    key = (k >= 'a' && k <= 'z') ? uint8_t(k - 32) : k;
    keyShift = shift;
    return Ref<JXMenuItem>(this);
}

const char* JXMenuItem::encoded() {
    if (isSeparator) return "-";
    // A plain item needs no state byte or suffix, so its title is returned directly and encoded_
    // stays untouched.
    if (enabled && !checked && key == 0) return title_->cString();
    encoded_->clear();
    // Both bits when an item is checked and disabled, so it reaches the native
    // menu disabled as well as checked.
    const uint8_t state = uint8_t((checked ? kStateChecked : 0) | (enabled ? 0 : kStateDisabled));
    if (state) encoded_->appendByte(state);
    // The order is the one decode and the JXMenuKey helpers read: a checked "Save" with Shift and
    // S becomes 0x01, "Save", TAB, '+', 'S'.
    encoded_->append(title_);
    if (key) {
        encoded_->appendByte('\t');
        if (keyShift) encoded_->appendByte('+');
        encoded_->appendByte(key);
    }
    return encoded_->cString();
}

void JXMenuItem::fire() {
    if (action_.isLive()) action_(this);
}

void JXMenuItem::dealloc() {
    action_ = nullptr;
    title_ = name_ = encoded_ = nullptr;
}

// ---- JXMenu --------------------------------------------------------------------------------------
bool JXMenu::same(const char* a, const char* b) {
    // A null pointer matches only another null, and strcmp is never handed one.
    if (!a || !b) return a == b;
    return std::strcmp(a, b) == 0;
}

JXMenuItem* JXMenu::itemAt(uint32_t i) const {
    // The pointer is borrowed from the list; callers that fire the item first take a Ref.
    return i < items_->count() ? static_cast<JXMenuItem*>(items_->_readSlot(i)) : nullptr;
}

Ref<JXMenuItem> JXMenu::addItem(const char* t, const JXMenuItem::Action& a) {
    Ref<JXMenuItem> item = make<JXMenuItem>();
    item->setTitle(t);
    item->setAction(a);
    items_->add(item);
    return item;
}

void JXMenu::addSeparator() {
    Ref<JXMenuItem> item = make<JXMenuItem>();
    // A separator takes a place in the list like any other item, so item indices count separators
    // too.
    item->isSeparator = true;
    items_->add(item);
}

Ref<JXMenuItem> JXMenu::itemNamed(const char* n) const {
    if (!n) return nullptr;
    for (uint32_t i = 0, c = items_->count(); i < c; ++i)
        if (same(itemAt(i)->name(), n)) return Ref<JXMenuItem>(itemAt(i));
    return nullptr;
}

bool JXMenu::popUp(int32_t window, int32_t x, int32_t y) {
    const int32_t n = int32_t(items_->count());
    if (!jxDriverProvides(JXOpMenuPopUp) || n == 0) return false;
    std::vector<const char*> titles(static_cast<size_t>(n));
    std::vector<int32_t> flags(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        JXMenuItem* it = itemAt(uint32_t(i));
        titles[size_t(i)] = it->title();
        // Bit 1 marks a separator and bit 2 a disabled item. These flags replace the state byte
        // here, since the pop-up gets bare titles rather than encoded ones.
        flags[size_t(i)] = (it->isSeparator ? 1 : 0) | (it->enabled ? 0 : 2);
    }
    const int32_t r = gDriver->menuPopUp(window, titles.data(), flags.data(), n, x, y);
    if (r < 0 || r >= n) return false;
    // The Ref keeps the item alive while its action runs, even if that action changes the menu.
    Ref<JXMenuItem> chosen(itemAt(uint32_t(r)));
    if (chosen->isSeparator || !chosen->enabled) return false;
    chosen->fire();
    return true;
}

void JXMenu::dealloc() {
    title_ = nullptr;
    items_ = nullptr;
}

// ---- JXMenuBar ----------------------------------------------------------------------------------
JXMenuItem* JXMenuBar::item(uint32_t mi, uint32_t ii) const {
    if (mi >= menus_->count()) return nullptr;
    return static_cast<JXMenu*>(menus_->_readSlot(mi))->itemAt(ii);
}

Ref<JXMenu> JXMenuBar::addMenu(const char* title) {
    Ref<JXMenu> m = make<JXMenu>();
    m->setTitle(title);
    menus_->add(m);
    return m;
}

Ref<JXMenuItem> JXMenuBar::itemNamed(const char* name) const {
    for (uint32_t i = 0, n = menus_->count(); i < n; ++i)
        if (Ref<JXMenuItem> it = static_cast<JXMenu*>(menus_->_readSlot(i))->itemNamed(name)) return it;
    return nullptr;
}

void JXMenuBar::install(int32_t screenW) {
    const uint16_t n = uint16_t(menus_->count());
    if (n == 0 || !gDriver) return;
    std::vector<JXMenuDef> defs(n);
    // One pointer list per menu, all created up front. Each defs entry points into its list, so
    // the lists must stay unchanged until menuBuild returns.
    std::vector<std::vector<const char*>> items(n);
    for (uint16_t i = 0; i < n; ++i) {
        auto* m = static_cast<JXMenu*>(menus_->_readSlot(i));
        const uint16_t count = uint16_t(m->items()->count());
        for (uint16_t j = 0; j < count; ++j) items[i].push_back(m->itemAt(j)->encoded());
        // data() is taken only after the last push_back, because a growing vector may move its
        // storage.
        defs[i] = JXMenuDef{m->title(), items[i].data(), count};
    }
    // The driver copies what it keeps; nothing here is read again.
    tree_ = gDriver->menuBuild(defs.data(), n, screenW);
    // menuBuild received the items' own enabled states, so a bar suspended before installation has
    // to be greyed out again, before it is shown.
    if (suspended_) showEnabledItems(false);
    gDriver->menuShow(tree_, 1);
}

void JXMenuBar::handleSelection(int32_t titleObj, int32_t itemObj) {
    // Title values start at 2: 2 is the first menu, 5 the fourth. Values below 2 fall out as
    // negative.
    const int32_t t = titleObj - 2;
    if (t < 0 || t >= int32_t(menus_->count()) || !gDriver) return;
    // The driver translates its own item value into an index within menu t; a negative answer
    // means no such item.
    const int32_t k = gDriver->menuItemOrd(tree_, t, itemObj);
    if (k < 0) return;
    Ref<JXMenuItem> it(item(uint32_t(t), uint32_t(k)));
    // A separator or disabled item never fires, whatever the native menu sent.
    if (it && !it->isSeparator && it->enabled) it->fire();
}

bool JXMenuBar::performShortcut(JXEvent* ev) {
    if (!ev || !(ev->modifiers & JX_MOD_CTRL)) return false;
    uint8_t c = uint8_t(ev->key & 0xFF);
    // Ctrl with a letter may arrive as a control code or as the letter itself; both fold to upper
    // case. Code 19 (Ctrl+S) and 's' (115) each become 83, 'S'.
    if (c >= 1 && c <= 26) c = uint8_t(c + 64);
    else if (c >= 97 && c <= 122) c = uint8_t(c - 32);
    const bool s = (ev->modifiers & JX_MOD_SHIFT) != 0;
    for (uint32_t i = 0, n = menus_->count(); i < n; ++i) {
        auto* m = static_cast<JXMenu*>(menus_->_readSlot(i));
        for (uint32_t j = 0, k = m->items()->count(); j < k; ++j) {
            JXMenuItem* it = m->itemAt(j);
            // Shift must match exactly, so Ctrl+Shift+S does not fire an item whose shortcut is
            // plain Ctrl+S.
            if (it->key == 0 || it->key != c || it->keyShift != s) continue;
            // A disabled match does not end the search; a later enabled item with the same
            // shortcut can still fire.
            if (!it->enabled || it->isSeparator) continue;
            Ref<JXMenuItem> keep(it);
            keep->fire();
            return true;
        }
    }
    return false;
}

void JXMenuBar::setChecked(uint16_t mi, uint16_t ii, bool on) {
    JXMenuItem* it = item(mi, ii);
    if (!it) return;
    it->checked = on;
    // A bar not shown (never installed, or replaced since) has no native menu:
    // the one shown now belongs to another bar.
    if (gDriver && tree_) gDriver->menuCheck(tree_, mi, ii, on);
}

void JXMenuBar::setEnabled(uint16_t mi, uint16_t ii, bool on) {
    JXMenuItem* it = item(mi, ii);
    if (!it) return;
    // The item's own state changes even when the driver is not told, as showEnabledItems reads it
    // on resuming. Disabling is passed on at once, even while suspended.
    it->enabled = on;
    // A suspended bar shows the item once it resumes.
    if (gDriver && tree_ && !(suspended_ && on)) gDriver->menuEnable(tree_, mi, ii, on);
}

void JXMenuBar::showEnabledItems(bool on) {
    if (!gDriver || !tree_) return;
    for (uint32_t i = 0, n = menus_->count(); i < n; ++i) {
        auto* m = static_cast<JXMenu*>(menus_->_readSlot(i));
        for (uint32_t j = 0, k = m->items()->count(); j < k; ++j) {
            const JXMenuItem* it = m->itemAt(j);
            // Items the program disabled stay as they are, either way.
            if (it->isSeparator || !it->enabled) continue;
            gDriver->menuEnable(tree_, int32_t(i), int32_t(j), on);
        }
    }
}

void JXMenuBar::setSuspended(bool on) {
    // Repeating the current state sends nothing to the driver. Without a native menu only the flag
    // changes, and install applies it later.
    if (on == suspended_) return;
    suspended_ = on;
    showEnabledItems(!on);
}

void JXMenuBar::dealloc() { menus_ = nullptr; }
