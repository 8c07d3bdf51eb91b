// Menus of the Windows driver under Wine: the bar built from menu
// definitions (labels, shortcuts, check marks, greyed items, separators and
// identifiers), showing and removing it, the bar outliving the windows that
// close, a real Ctrl+key running its item once, and pop-up menus through real
// keys and through the test hook.
//
// Sections: fixture · the bar · identifiers · shortcuts · pop-up menus.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/ScriptedPanel.h"
#include "support/win32/W32Fixture.h"
#include "toolkit/controls/JXButton.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXEvent.h"
#include "toolkit/core/JXMenu.h"
#include "toolkit/core/JXViewTree.h"
#include "toolkit/text/JXTextField.h"
#include "toolkit/text/JXTextView.h"
#include "toolkit/views/JXTableView.h"

namespace {

class W32MenuTest : public W32Fixture {
protected:
    void SetUp() override {
        W32Fixture::SetUp();
        win = openWindow(300, 200, 30, 30);
        GetKeyboardState(savedKeys);
    }
    void TearDown() override {
        d->menuShow(nullptr, 0);
        gW32MenuTestPick = -2;
        SetKeyboardState(savedKeys);
        W32Fixture::TearDown();
    }
    static std::wstring label(HMENU m, UINT pos) {
        wchar_t buf[128] = {};
        GetMenuStringW(m, pos, buf, 128, MF_BYPOSITION);
        return buf;
    }
    void setCtrl(bool ctrl, bool shift) {
        BYTE keys[256];
        GetKeyboardState(keys);
        keys[VK_CONTROL] = keys[VK_LCONTROL] = ctrl ? 0x80 : 0;
        keys[VK_SHIFT] = keys[VK_LSHIFT] = shift ? 0x80 : 0;
        SetKeyboardState(keys);
    }
    int32_t win = 0;
    BYTE savedKeys[256] = {};
};

// What items fired, by name.
class ShortcutChoicesForStates : public Object {
public:
    std::vector<std::string> fired;
    void onItem(JXMenuItem* it) { fired.push_back(it->name()); }
};

// ---- the bar -------------------------------------------------------------------------------------
TEST_F(W32MenuTest, BarShowsLabelsShortcutsAndStates) {
    const char* file[] = {"Open\tO", "Save As\t+S", "-", "--", "-x", "\x01" "Bold\tB", "\x02" "Greyed", "Quit\tq"};
    const char* edit[] = {"Édition spéciale", "Ω"};
    const JXMenuDef defs[] = {{"File", file, 8}, {"Ändern", edit, 2}};
    auto bar = static_cast<HMENU>(d->menuBuild(defs, 2, 1024));
    ASSERT_TRUE(bar);
    ASSERT_EQ(GetMenuItemCount(bar), 2);
    EXPECT_EQ(label(bar, 0), L"File");
    EXPECT_EQ(label(bar, 1), L"\u00C4ndern");
    HMENU m = GetSubMenu(bar, 0);
    ASSERT_EQ(GetMenuItemCount(m), 8);
    const struct {
        const wchar_t* text;  // null for a separator
        UINT state;           // MF_CHECKED / MF_GRAYED bits
        UINT id;
    } rows[] = {
        {L"Open\tCtrl+O", 0, 1},
        {L"Save As\tShift+Ctrl+S", 0, 2},
        {nullptr, 0, 0},
        {L"--", 0, 4},  // two hyphens are an item
        {L"-x", 0, 5},
        {L"Bold\tCtrl+B", MF_CHECKED, 6},
        {L"Greyed", MF_GRAYED, 7},
        {L"Quit\tCtrl+q", 0, 8},  // no upper-casing
    };
    for (UINT i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const UINT state = GetMenuState(m, i, MF_BYPOSITION);
        if (!rows[i].text) {
            EXPECT_TRUE(state & MF_SEPARATOR);
            continue;
        }
        EXPECT_FALSE(state & MF_SEPARATOR);
        EXPECT_EQ(label(m, i), rows[i].text);
        EXPECT_EQ(state & (MF_CHECKED | MF_GRAYED), rows[i].state);
        EXPECT_EQ(GetMenuItemID(m, int(i)), rows[i].id);
    }
    HMENU e = GetSubMenu(bar, 1);
    EXPECT_EQ(label(e, 0), L"\u00C9dition sp\u00E9ciale");
    EXPECT_EQ(GetMenuItemID(e, 0), 257u);
    EXPECT_EQ(GetMenuItemID(e, 1), 258u);
    // Checking and greying by title and item.
    d->menuCheck(bar, 0, 0, 1);
    d->menuEnable(bar, 0, 1, 0);
    d->menuCheck(bar, 0, 5, 0);
    d->menuEnable(bar, 0, 6, 1);
    EXPECT_TRUE(GetMenuState(m, 0, MF_BYPOSITION) & MF_CHECKED);
    EXPECT_TRUE(GetMenuState(m, 1, MF_BYPOSITION) & MF_GRAYED);
    EXPECT_FALSE(GetMenuState(m, 5, MF_BYPOSITION) & MF_CHECKED);
    EXPECT_FALSE(GetMenuState(m, 6, MF_BYPOSITION) & MF_GRAYED);
    EXPECT_EQ(d->menuItemOrd(bar, 0, 5), 5);
    // Shown in every window, and in a window opened later; removed from all.
    d->menuShow(bar, 1);
    EXPECT_EQ(GetMenu(hwnd(win)), bar);
    const int32_t second = openWindow(200, 100, 60, 60);
    EXPECT_EQ(GetMenu(hwnd(second)), bar);
    d->menuShow(bar, 0);
    EXPECT_EQ(GetMenu(hwnd(win)), nullptr);
    EXPECT_EQ(GetMenu(hwnd(second)), nullptr);
    const int32_t third = openWindow(200, 100, 90, 90);
    EXPECT_EQ(GetMenu(hwnd(third)), nullptr);
}

// The menu row takes room from the window, never its content.
TEST_F(W32MenuTest, WindowsWithTheBarStillPaintTheirContent) {
    const char* items[] = {"Open\tO"};
    const JXMenuDef defs[] = {{"File", items, 1}};
    void* bar = d->menuBuild(defs, 1, 1024);
    RECT before{}, after{};
    GetClientRect(hwnd(win), &before);
    d->menuShow(bar, 1);
    drain();
    GetClientRect(hwnd(win), &after);
    EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    const int32_t later = openWindow(200, 100, 80, 80);
    for (int32_t w : {win, later}) {
        SCOPED_TRACE(w);
        std::vector<uint32_t> px = render(w, [] {
            HBRUSH b = CreateSolidBrush(RGB(10, 120, 200));
            RECT r{0, 0, 50, 40};
            FillRect(gW32CurHdc, &r, b);
            DeleteObject(b);
        });
        EXPECT_EQ(at(px, 5, 5), 0xFF0A78C8u);
        EXPECT_EQ(at(px, 45, 35), 0xFF0A78C8u);
        EXPECT_EQ(at(px, 60, 50), face());
    }
    d->menuShow(bar, 0);
    drain();
    GetClientRect(hwnd(win), &after);
    EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
}

// Whether `raw`, drawn as a menu draws its entries (an "&" marks the next
// character as the access key, "&&" is one "&"), shows the same pixels as
// `given` drawn as plain text.
bool showsAsGiven(const std::wstring& raw, const std::wstring& given) {
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = 300;
    bi.bmiHeader.biHeight = -24;  // top-down
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    auto draw = [&](const std::wstring& text, UINT flags) {
        void* bits = nullptr;
        HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = SelectObject(dc, bmp);
        HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        RECT r{0, 0, 300, 24};
        FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        DrawTextW(dc, text.c_str(), int(text.size()), &r, DT_SINGLELINE | DT_LEFT | DT_TOP | flags);
        GdiFlush();
        std::vector<uint32_t> px(static_cast<uint32_t*>(bits), static_cast<uint32_t*>(bits) + 300 * 24);
        SelectObject(dc, oldFont);
        SelectObject(dc, old);
        DeleteObject(bmp);
        return px;
    };
    const bool same = draw(raw, 0) == draw(given, DT_NOPREFIX);
    DeleteDC(dc);
    return same;
}

// The entries of the first pop-up menu the thread shows, read by a helper
// while it is up; Escape then dismisses it.
std::vector<std::wstring> popUpEntries(JXWin32Driver* d, int32_t win, const char* const* titles, int32_t n) {
    std::vector<std::wstring> seen;
    std::thread helper([&] {
        HWND popup = nullptr;
        for (int k = 0; k < 6000 && !popup; ++k) {
            popup = FindWindowW(L"#32768", nullptr);
            if (!popup || !IsWindowVisible(popup)) {
                popup = nullptr;
                Sleep(5);
            }
        }
        if (popup) {
            auto m = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
            for (int i = 0; m && i < GetMenuItemCount(m); ++i) {
                wchar_t buf[128] = {};
                GetMenuStringW(m, UINT(i), buf, 128, MF_BYPOSITION);
                seen.push_back(buf);
            }
        }
        PostMessageW(gW32Hwnds[win], WM_KEYDOWN, VK_ESCAPE, 1);
    });
    EXPECT_EQ(d->menuPopUp(win, titles, nullptr, n, 20, 20), -1);
    helper.join();
    return seen;
}

// "&" is no access-key mark: titles, items and pop-up entries show as given.
TEST_F(W32MenuTest, AmpersandsShowAsGiven) {
    const struct {
        const char* text;
        const wchar_t* given;
    } rows[] = {{"Save & Close", L"Save & Close"}, {"R&D", L"R&D"}, {"&&", L"&&"}, {"Tom & Jerry & Co", L"Tom & Jerry & Co"}};
    std::vector<const char*> items;
    for (const auto& r : rows) items.push_back(r.text);
    std::vector<JXMenuDef> defs;
    for (const auto& r : rows) defs.push_back({r.text, items.data(), int32_t(items.size())});
    auto bar = static_cast<HMENU>(d->menuBuild(defs.data(), int32_t(defs.size()), 1024));
    ASSERT_TRUE(bar);
    const std::vector<std::wstring> popped = popUpEntries(d.get(), win, items.data(), int32_t(items.size()));
    ASSERT_EQ(popped.size(), items.size());
    for (UINT i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(rows[i].text);
        EXPECT_TRUE(showsAsGiven(label(bar, i), rows[i].given)) << "bar title";
        EXPECT_TRUE(showsAsGiven(label(GetSubMenu(bar, 0), i), rows[i].given)) << "item";
        EXPECT_TRUE(showsAsGiven(popped[i], rows[i].given)) << "pop-up entry";
    }
    // An item with a shortcut: the label's first part shows as given.
    const char* keyed[] = {"Save & Close\tW"};
    const JXMenuDef one[] = {{"File", keyed, 1}};
    auto withKey = static_cast<HMENU>(d->menuBuild(one, 1, 1024));
    const std::wstring l = label(GetSubMenu(withKey, 0), 0);
    EXPECT_TRUE(showsAsGiven(l.substr(0, l.find(L'\t')), L"Save & Close"));
    EXPECT_EQ(l.substr(l.find(L'\t')), L"\tCtrl+W");
}

// Each state an item can have reaches the bar: checked, greyed, both, or
// neither; no state byte shows in the label; a greyed item's key runs nothing.
TEST_F(W32MenuTest, ItemStatesReachTheBarAndItsKeys) {
    auto app = make<JXApplication>();
    auto chosen = make<ShortcutChoicesForStates>();
    auto bar = make<JXMenuBar>();
    Ref<JXMenu> file = bar->addMenu("File");
    const struct {
        const char* title;
        uint8_t key;
        bool checked, enabled;
        UINT state;
        int fires;
    } rows[] = {
        {"Plain", 'P', false, true, 0, 1},
        {"Checked", 'K', true, true, MF_CHECKED, 1},
        {"Disabled", 'D', false, false, MF_GRAYED, 0},
        {"Checked and disabled", 'B', true, false, MF_CHECKED | MF_GRAYED, 0},
    };
    for (const auto& r : rows) {
        Ref<JXMenuItem> it = file->addItem(r.title, JXMenuItem::Action(chosen.get(), &ShortcutChoicesForStates::onItem));
        it->setName(r.title);
        it->setShortcut(r.key, false);
        it->checked = r.checked;
        it->enabled = r.enabled;
    }
    app->setMenuBar(bar);
    auto hbar = static_cast<HMENU>(bar->tree());
    ASSERT_EQ(GetMenu(hwnd(win)), hbar);
    HMENU m = GetSubMenu(hbar, 0);
    for (UINT i = 0; i < 4; ++i) {
        SCOPED_TRACE(rows[i].title);
        EXPECT_EQ(GetMenuState(m, i, MF_BYPOSITION) & (MF_CHECKED | MF_GRAYED), rows[i].state);
        const std::wstring l = label(m, i);
        EXPECT_EQ(l.substr(0, l.find(L'\t')), std::wstring(rows[i].title, rows[i].title + std::strlen(rows[i].title)));
        for (wchar_t c : l) EXPECT_TRUE(c >= 0x20 || c == L'\t') << "control character " << int(c);
        // The key, where the keyboard sends it.
        chosen->fired.clear();
        bool selected = false;
        setCtrl(true, false);
        PostMessageW(hwnd(win), WM_KEYDOWN, rows[i].key, 1);
        PostMessageW(hwnd(win), WM_KEYUP, rows[i].key, 0xC0000001);
        auto ev = make<JXEvent>();
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            d->nextEvent(1000, ev.get());
            selected = selected || ev->kind == JXEventMenuSelect;
            app->dispatchEvent(ev.get());
        }
        setCtrl(false, false);
        EXPECT_EQ(int(chosen->fired.size()), rows[i].fires);
        EXPECT_EQ(selected, rows[i].fires == 1) << "the pump's menu choice for the key";
    }
    app->setMenuBar(nullptr);
}

// ---- identifiers -----------------------------------------------------------------------------------
// A chosen item comes back through the pump as its title and item ordinals.
TEST_F(W32MenuTest, IdentifiersDecodeToTitleAndItem) {
    const struct {
        int32_t title, item, id;
    } rows[] = {{0, 0, 1}, {2, 5, 518}, {1, 255, 512}, {255, 254, 65535}};
    for (const auto& r : rows) {
        EXPECT_EQ(JXWin32Driver::menuId(r.title, r.item), r.id);
        PostMessageW(hwnd(win), WM_COMMAND, WPARAM(r.id), 0);
        auto ev = make<JXEvent>();
        d->nextEvent(1000, ev.get());
        EXPECT_EQ(ev->kind, JXEventMenuSelect);
        EXPECT_EQ(ev->a, r.title + 2);
        EXPECT_EQ(ev->b, r.item);
    }
}

// Items past 255 in a title would take the identifiers of the next title:
// they are left out, and the items before them keep theirs.
TEST_F(W32MenuTest, ItemsThatWouldCollideAreRefused) {
    std::vector<std::string> names;
    for (int i = 0; i < 260; ++i) names.push_back("Item " + std::to_string(i));
    std::vector<const char*> items;
    for (auto& n : names) items.push_back(n.c_str());
    const char* next[] = {"First of the next"};
    const JXMenuDef defs[] = {{"Long", items.data(), 260}, {"Next", next, 1}};
    auto bar = static_cast<HMENU>(d->menuBuild(defs, 2, 1024));
    ASSERT_TRUE(bar);
    HMENU m = GetSubMenu(bar, 0);
    EXPECT_EQ(GetMenuItemCount(m), 256);
    EXPECT_EQ(GetMenuItemID(m, 255), 256u);
    // The identifier 257 names only the next title's first item.
    HMENU n = GetSubMenu(bar, 1);
    EXPECT_EQ(GetMenuItemID(n, 0), 257u);
    EXPECT_EQ(GetMenuState(m, 257, MF_BYCOMMAND), UINT(-1));
    // Checking a refused item touches no other.
    d->menuCheck(bar, 0, 256, 1);
    EXPECT_FALSE(GetMenuState(n, 0, MF_BYPOSITION) & MF_CHECKED);
}

// ---- shortcuts -----------------------------------------------------------------------------------------
class Fired : public Object {
public:
    int quit = 0, save = 0;
    void onQuit(JXMenuItem*) { ++quit; }
    void onSave(JXMenuItem*) { ++save; }
};

TEST_F(W32MenuTest, RealCtrlKeyRunsItsItemOnce) {
    auto fired = make<Fired>();
    auto bar = make<JXMenuBar>();
    Ref<JXMenu> file = bar->addMenu("File");
    file->addItem("Save", JXMenuItem::Action(fired.get(), &Fired::onSave))->setShortcut('S', true);
    file->addItem("Quit", JXMenuItem::Action(fired.get(), &Fired::onQuit))->setShortcut('Q', false);
    bar->install(1024);
    ASSERT_EQ(GetMenu(hwnd(win)), bar->tree());
    const struct {
        UINT vk;
        bool shift;
        int quit, save;
    } rows[] = {{'Q', false, 1, 0}, {'S', true, 1, 1}, {'S', false, 1, 1}};
    for (const auto& r : rows) {
        setCtrl(true, r.shift);
        PostMessageW(hwnd(win), WM_KEYDOWN, r.vk, 1);
        PostMessageW(hwnd(win), WM_KEYUP, r.vk, 0xC0000001);
        auto ev = make<JXEvent>();
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE)) {
            d->nextEvent(1000, ev.get());
            // What the application does with key events and menu choices.
            if (ev->kind == JXEventKeyDown) bar->performShortcut(ev.get());
            if (ev->kind == JXEventMenuSelect) bar->handleSelection(ev->a, ev->b);
        }
        setCtrl(false, false);
        EXPECT_EQ(fired->quit, r.quit) << r.vk;
        EXPECT_EQ(fired->save, r.save) << r.vk;
    }
}

// The items a notes application binds to keys.
class ShortcutChoices : public Object {
public:
    int newNote = 0, save = 0, bold = 0, copy = 0, all = 0, print = 0;
    void onNew(JXMenuItem*) { ++newNote; }
    void onSave(JXMenuItem*) { ++save; }
    void onBold(JXMenuItem*) { ++bold; }
    void onCopy(JXMenuItem*) { ++copy; }
    void onAll(JXMenuItem*) { ++all; }
    void onPrint(JXMenuItem*) { ++print; }
    void reset() { newNote = save = bold = copy = all = print = 0; }
};

struct ShortcutNotes : Object, JXTableDataSource {
    std::string names[3] = {"Groceries", "Ideas", "Todo"};
    int32_t numberOfRows(JXTableView*) override { return 3; }
    const char* valueForCell(JXTableView*, int32_t row, int32_t) override { return names[row].c_str(); }
};

std::wstring menuClipboardText() {
    std::wstring text;
    if (!OpenClipboard(nullptr)) return text;
    if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
        if (auto* p = static_cast<const wchar_t*>(GlobalLock(h))) {
            text = p;
            GlobalUnlock(h);
        }
    }
    CloseClipboard();
    return text;
}

// Real Ctrl keys with the focus in each kind of native child and in the
// window itself, dispatched by the application: a menu shortcut runs its item
// once before the child sees the key, while an edit keeps the Control keys it
// uses itself (copy, select all), and a disabled item's key runs nothing.
TEST_F(W32MenuTest, ShortcutsRunOnceWhateverChildHasTheFocus) {
    auto app = make<JXApplication>();
    auto chosen = make<ShortcutChoices>();
    auto bar = make<JXMenuBar>();
    Ref<JXMenu> file = bar->addMenu("File");
    file->addItem("New", JXMenuItem::Action(chosen.get(), &ShortcutChoices::onNew))->setShortcut('N', false);
    file->addItem("Save", JXMenuItem::Action(chosen.get(), &ShortcutChoices::onSave))->setShortcut('S', true);
    file->addItem("Print", JXMenuItem::Action(chosen.get(), &ShortcutChoices::onPrint))->setShortcut('P', false);
    Ref<JXMenu> edit = bar->addMenu("Edit");
    edit->addItem("Copy", JXMenuItem::Action(chosen.get(), &ShortcutChoices::onCopy))->setShortcut('C', false);
    edit->addItem("Select All", JXMenuItem::Action(chosen.get(), &ShortcutChoices::onAll))->setShortcut('A', false);
    edit->addItem("Bold", JXMenuItem::Action(chosen.get(), &ShortcutChoices::onBold))->setShortcut('B', false);
    app->setMenuBar(bar);
    bar->setEnabled(0, 2, false);

    auto tree = make<JXViewTree>();
    auto root = make<JXView>();
    root->attachTo(tree, JXRect{0, 0, 300, 200});
    auto field = make<JXTextField>();
    root->addSubview(field.get(), JXRect{10, 10, 130, 24});
    auto text = make<JXTextView>();
    root->addSubview(text.get(), JXRect{150, 10, 140, 80});
    auto notes = make<ShortcutNotes>();
    auto list = make<JXTableView>();
    list->addColumn("Note", 120);
    list->setDataSource(notes.get());
    root->addSubview(list.get(), JXRect{10, 100, 130, 90});
    list->reloadData();
    d->realizeTree(win, tree->objects());
    HWND fieldEdit = controlOf(tree->objects(), field->index());
    HWND rich = controlOf(tree->objects(), text->index());
    HWND listView = controlOf(tree->objects(), list->index());
    ASSERT_TRUE(fieldEdit && rich && listView);

    // Text selected in both edits, so a copy they keep shows on the clipboard.
    PostMessageW(fieldEdit, WM_CHAR, L'f', 1);
    PostMessageW(rich, WM_CHAR, L'r', 1);
    auto ev = make<JXEvent>();
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE)) d->nextEvent(1000, ev.get());
    ASSERT_STREQ(field->text(), "f");

    const struct {
        const char* what;
        HWND focus;
        bool edits;
    } targets[] = {
        {"field", fieldEdit, true}, {"rich text", rich, true}, {"list", listView, false}, {"window", hwnd(win), false}};
    for (const auto& t : targets) {
        SCOPED_TRACE(t.what);
        SetFocus(t.focus);
        ASSERT_EQ(GetFocus(), t.focus);
        if (t.edits) SendMessageW(t.focus, EM_SETSEL, 0, -1);
        if (OpenClipboard(nullptr)) {
            EmptyClipboard();
            CloseClipboard();
        }
        chosen->reset();
        const struct {
            UINT vk;
            bool shift;
        } keys[] = {{'N', false}, {'S', true}, {'B', false}, {'P', false}, {'C', false}, {'A', false}};
        for (const auto& k : keys) {
            setCtrl(true, k.shift);
            // Sent where the keyboard sends it: to the window with the focus.
            PostMessageW(GetFocus(), WM_KEYDOWN, k.vk, 1);
            PostMessageW(GetFocus(), WM_KEYUP, k.vk, 0xC0000001);
            while (PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE)) {
                d->nextEvent(1000, ev.get());
                app->dispatchEvent(ev.get());
            }
            setCtrl(false, false);
        }
        EXPECT_EQ(chosen->newNote, 1);
        EXPECT_EQ(chosen->save, 1);
        EXPECT_EQ(chosen->bold, 1);
        EXPECT_EQ(chosen->print, 0);  // disabled
        EXPECT_EQ(chosen->copy, t.edits ? 0 : 1);
        EXPECT_EQ(chosen->all, t.edits ? 0 : 1);
        EXPECT_EQ(menuClipboardText(), t.focus == fieldEdit ? L"f" : t.focus == rich ? L"r" : L"");
    }
    EXPECT_STREQ(field->text(), "f");
    app->setMenuBar(nullptr);
}

// The toolkit's save panel, run and cancelled by a click on its Cancel button.
void runAndCancelSavePanel(JXWin32Driver* d) {
    Ref<jxtest::ScriptedPanel> panel = make<jxtest::ScriptedPanel>();
    panel->onTurn = [&] {
        JXButton* cancel = nullptr;
        Array* subs = panel->window()->contentView()->subviews();
        for (uint32_t i = 0; i < subs->count() && !cancel; ++i) {
            auto* v = jxCast<JXButton>(subs->_readSlot(i));
            if (v && std::strcmp(v->title(), "Cancel") == 0) cancel = v;
        }
        ASSERT_NE(cancel, nullptr);
        HWND h = W32Fixture::controlOf(panel->window()->tree()->structHandle(), cancel->index());
        ASSERT_NE(h, nullptr);
        PostMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        PostMessageW(h, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    };
    // The loop takes a message before its first step: one is there.
    PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);
    char* got = panel->runSave("Save as", nullptr, "note.txt");
    EXPECT_EQ(got, nullptr);
    std::free(got);
}

// Every window shows the one bar, and a window takes the menu it shows with
// it when it is destroyed: after a second window or the toolkit's save panel
// closed, the bar still opens and its items run, by the menu and by their
// keys with the focus in a rich text view.
TEST_F(W32MenuTest, BarOutlivesTheWindowsThatClose) {
    auto app = make<JXApplication>();
    auto tree = make<JXViewTree>();
    auto root = make<JXView>();
    root->attachTo(tree, JXRect{0, 0, 300, 200});
    auto text = make<JXTextView>();
    root->addSubview(text.get(), JXRect{10, 10, 200, 100});
    d->realizeTree(win, tree->objects());
    HWND rich = controlOf(tree->objects(), text->index());
    ASSERT_TRUE(rich);
    const struct {
        const char* what;
        std::function<void()> close;
    } cases[] = {
        {"a second window", [&] { d->windowDestroy(openWindow(200, 100, 400, 60)); }},
        {"the toolkit's save panel", [&] { runAndCancelSavePanel(d.get()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto chosen = make<ShortcutChoices>();
        auto bar = make<JXMenuBar>();
        Ref<JXMenu> file = bar->addMenu("File");
        file->addItem("New", JXMenuItem::Action(chosen.get(), &ShortcutChoices::onNew))->setShortcut('N', false);
        file->addItem("Save", JXMenuItem::Action(chosen.get(), &ShortcutChoices::onSave))->setShortcut('S', false);
        app->setMenuBar(bar);
        auto hbar = static_cast<HMENU>(bar->tree());
        c.close();
        drain();
        EXPECT_EQ(GetMenu(hwnd(win)), hbar);
        const bool whole = IsMenu(hbar) && GetMenuItemCount(GetSubMenu(hbar, 0)) == 2;
        EXPECT_TRUE(whole) << "the bar with its items";
        if (!whole) continue;
        auto ev = make<JXEvent>();
        MSG m;
        auto pumpApp = [&] {
            while (PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE)) {
                d->nextEvent(1000, ev.get());
                app->dispatchEvent(ev.get());
            }
        };
        // The menu opened from the keyboard (F10's command): the first title,
        // down into it, Return on its first item. The keys wait in the queue
        // for the menu's own loop.
        for (UINT k : {VK_DOWN, VK_RETURN}) {
            PostMessageW(hwnd(win), WM_KEYDOWN, k, 1);
            PostMessageW(hwnd(win), WM_KEYUP, k, 0xC0000001);
        }
        SendMessageW(hwnd(win), WM_SYSCOMMAND, SC_KEYMENU, 0);
        pumpApp();
        EXPECT_EQ(chosen->newNote, 1) << "chosen in the open menu";
        // Its key, with the focus in the rich text view.
        SetFocus(rich);
        ASSERT_EQ(GetFocus(), rich);
        setCtrl(true, false);
        PostMessageW(rich, WM_KEYDOWN, 'S', 1);
        PostMessageW(rich, WM_KEYUP, 'S', 0xC0000001);
        pumpApp();
        setCtrl(false, false);
        EXPECT_EQ(chosen->save, 1) << "run by its key";
        app->setMenuBar(nullptr);
    }
}

// ---- pop-up menus -----------------------------------------------------------------------------------------
TEST_F(W32MenuTest, PopUpsAnswerThroughTheHook) {
    const char* titles[] = {"Cut", "", "Copy"};
    const int32_t flags[] = {0, 1, 2};
    gW32MenuTestPick = 2;
    EXPECT_EQ(d->menuPopUp(win, titles, flags, 3, 10, 10), 2);
    EXPECT_STREQ(gW32MenuTestTitles, "Cut|-|Copy");
    EXPECT_EQ(gW32MenuTestPick, -2);  // one pick answers one pop-up
    // The hook answers whatever the window, even without entries.
    gW32MenuTestPick = -1;
    EXPECT_EQ(d->menuPopUp(0, nullptr, nullptr, 0, 0, 0), -1);
    EXPECT_STREQ(gW32MenuTestTitles, "");
    // Long titles are cut at 500 bytes.
    const std::string big(300, 'm');
    const char* many[] = {big.c_str(), big.c_str()};
    gW32MenuTestPick = 0;
    EXPECT_EQ(d->menuPopUp(win, many, nullptr, 2, 0, 0), 0);
    EXPECT_EQ(std::strlen(gW32MenuTestTitles), 500u);
    // The hook off: no entries or no window answer no choice at once.
    EXPECT_EQ(d->menuPopUp(win, titles, flags, 0, 0, 0), -1);
    EXPECT_EQ(d->menuPopUp(62, titles, flags, 3, 0, 0), -1);
    EXPECT_EQ(d->menuPopUp(0, titles, flags, 3, 0, 0), -1);
    EXPECT_EQ(d->runPopupMenu(nullptr, 0, 0), -1);
    EXPECT_TRUE(d->provides(JXOpMenuPopUp));
}

// A shown pop-up menu driven by real keys queued before it opens: the menu's
// own loop reads them.
TEST_F(W32MenuTest, ShownPopUpTakesRealKeys) {
    const char* titles[] = {"Cut", "", "Paste \u00E9"};
    const int32_t flags[] = {0, 1, 0};
    const struct {
        std::vector<UINT> keys;
        int32_t want;
    } rows[] = {
        {{VK_ESCAPE}, -1},
        {{VK_DOWN, VK_RETURN}, 0},
        {{VK_DOWN, VK_DOWN, VK_RETURN}, 2},  // the separator is skipped
    };
    for (const auto& r : rows) {
        for (UINT k : r.keys) {
            PostMessageW(hwnd(win), WM_KEYDOWN, k, 1);
            PostMessageW(hwnd(win), WM_KEYUP, k, 0xC0000001);
        }
        EXPECT_EQ(d->menuPopUp(win, titles, flags, 3, 20, 20), r.want);
        drain();
    }
}

}  // namespace
