// Menu items, shortcut keys, menus and the menu bar against the test driver.
#include <gtest/gtest.h>

#include <string>

#include "support/JXTestDriver.h"
#include "toolkit/core/JXMenu.h"

namespace {

struct KeyCase {
    const char* s;
    // Index of the first tab, or -1 when the title has none: 4 for "Open\tO", and 1 for "A\tB\tC",
    // where a second tab follows.
    int32_t tab;
    // Zero both for a title without a tab and for a suffix that names no key, as in "Open\t" and
    // "Open\t+". The tab field tells the two apart.
    uint8_t key;
    bool shift;
    const char* title;     // null: the argument itself
    const char* labelled;  // with "\t", "Ctrl+", "Shift+"; null: the argument itself
};

// The suffix after the first tab is an optional '+' for Shift and then one key character.
// "Open\t+O" gives tab 4, shift, key 'O' and title "Open", and its label becomes
// "Open\tShift+Ctrl+O": the Shift word comes before the Ctrl word although it is passed last. In
// "A\tB\tC" whatever follows the key is dropped.
TEST(MenuKey, ParsesShortcutSuffixes) {
    const KeyCase cases[] = {
        {"Open", -1, 0, false, nullptr, nullptr},
        {"Open\tO", 4, 'O', false, "Open", "Open\tCtrl+O"},
        {"Open\t+O", 4, 'O', true, "Open", "Open\tShift+Ctrl+O"},
        {"Open\t+", 4, 0, true, "Open", "Open\tShift+Ctrl+"},
        {"Open\t", 4, 0, false, "Open", "Open\tCtrl+"},
        {"A\tB\tC", 1, 'B', false, "A", "A\tCtrl+B"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JXMenuKey::tabAt(c.s), c.tab) << c.s;
        EXPECT_EQ(JXMenuKey::key(c.s), c.key) << c.s;
        EXPECT_EQ(JXMenuKey::shift(c.s), c.shift) << c.s;
        Ref<ByteBuffer> t = JXMenuKey::title(c.s);
        Ref<ByteBuffer> l = JXMenuKey::labelled(c.s, "\t", "Ctrl+", "Shift+");
        // A null result means there was no tab to cut at, so the caller goes on using its own
        // string. A tab with nothing after it still yields a new buffer.
        if (c.title) EXPECT_STREQ(t->cString(), c.title) << c.s;
        else EXPECT_EQ(t.get(), nullptr);
        if (c.labelled) EXPECT_STREQ(l->cString(), c.labelled) << c.s;
        else EXPECT_EQ(l.get(), nullptr);
    }
    // Each word contributes at most 12 bytes.
    EXPECT_STREQ(JXMenuKey::labelled("X\tK", "", "ControlKeyName+", "")->cString(), "XControlKeyNaK");
}

struct EncodeCase {
    bool separator, enabled, checked;
    uint8_t key;
    bool shift;
    const char* expected;
};

// The encoded form is an optional state byte, the title, and an optional shortcut suffix. The byte
// is 1 for checked, 2 for disabled and 3 for both, and is left out for a plain enabled item. A
// separator overrides everything: the first row is checked and has a shortcut, yet encodes as "-".
TEST(MenuItem, EncodedTitles) {
    const EncodeCase cases[] = {
        {true, false, true, 'S', true, "-"},
        {false, true, false, 0, false, "Save"},
        {false, true, true, 0, false, "\x01Save"},
        {false, false, false, 0, false, "\x02Save"},
        // Checked and disabled reaches the native menu as both.
        {false, false, true, 0, false, "\x03Save"},
        {false, true, false, 'S', true, "Save\t+S"},
        {false, false, false, 'S', false, "\x02Save\tS"},
    };
    for (const auto& c : cases) {
        Ref<JXMenuItem> it = make<JXMenuItem>();
        it->setTitle("Save");
        it->isSeparator = c.separator;
        it->enabled = c.enabled;
        it->checked = c.checked;
        // Key 0 means no shortcut, so no tab is added to the title.
        it->setShortcut(c.key, c.shift);
        EXPECT_EQ(std::string(it->encoded()), std::string(c.expected));
    }
}

// Every encoded form the core makes decodes back to the item's state, the
// way each driver reads it.
TEST(MenuKey, DecodesEveryEncodedState) {
    struct Case {
        bool enabled, checked;
    };
    // The four combinations of the two flags, which covers the missing state byte as well as the
    // values 1, 2 and 3.
    const Case cases[] = {{true, false}, {true, true}, {false, false}, {false, true}};
    for (const auto& c : cases) {
        Ref<JXMenuItem> it = make<JXMenuItem>();
        it->setTitle("Save");
        it->enabled = c.enabled;
        it->checked = c.checked;
        it->setShortcut('S', false);
        const JXMenuKey::Item d = JXMenuKey::decode(it->encoded());
        EXPECT_FALSE(d.separator);
        EXPECT_EQ(d.checked, c.checked) << c.enabled << c.checked;
        EXPECT_EQ(d.disabled, !c.enabled) << c.enabled << c.checked;
        // Decoding strips the state byte but leaves the shortcut suffix in the text, for
        // JXMenuKey's other functions to take apart.
        EXPECT_STREQ(d.text, "Save\tS");
    }
    // Just the one-character string is a separator; a title that merely begins with a dash stays a
    // title.
    EXPECT_TRUE(JXMenuKey::decode("-").separator);
    EXPECT_FALSE(JXMenuKey::decode("-x").separator);
    EXPECT_STREQ(JXMenuKey::decode(nullptr).text, "");
    // A first byte that is no state is part of the title.
    EXPECT_STREQ(JXMenuKey::decode("\x04Odd").text, "\x04Odd");
}

TEST(MenuItem, ShortcutsDescriptionAndDeadActions) {
    Ref<JXMenuItem> it = make<JXMenuItem>();
    // setShortcut hands back the item, so calls can be chained, and stores letters in upper case.
    // Digits are kept as they are.
    EXPECT_EQ(it->setShortcut('q', false)->key, 'Q');
    it->setShortcut('1', true);
    EXPECT_EQ(it->key, '1');
    EXPECT_TRUE(it->keyShift);
    it->setShortcut('o', false);
    // 79 is the code of 'O': the lower-case letter passed in the line above was stored in upper
    // case and replaced the earlier '1'.
    EXPECT_STREQ(it->description()->cString(), "<JXMenuItem>(0, 1, 0, 79, 0)");
    it->fire();  // no action: nothing
    struct Target : Object {
        int n = 0;
        void go(JXMenuItem*) { ++n; }
    };
    Ref<Target> t = make<Target>();
    // The action does not keep its target alive, which is what the last step of this test relies
    // on.
    it->setAction(JXMenuItem::Action(t.get(), &Target::go));
    it->fire();
    EXPECT_EQ(t->n, 1);
    t = nullptr;
    // The counter went away with the target, so there is nothing left to compare. The check is
    // that firing returns without reaching the destroyed object.
    it->fire();  // the target is gone: nothing
}

class MenuBarTest : public ::testing::TestWithParam<JXTestMode> {
protected:
    struct Hits : Object {
        std::string log;
        void hit(JXMenuItem* it) { log += std::string(it->title()) + ";"; }
    };

    // The tests below address items by the order built here. File holds 0 Open, 1 the separator, 2
    // Save (disabled), 3 Save Copy and 4 Save As; Edit holds 0 Undo. Adding or moving an item
    // shifts those numbers.
    void SetUp() override {
        driver = JXTestDriver::install(GetParam());
        bar = make<JXMenuBar>();
        hits = make<Hits>();
        auto act = JXMenuItem::Action(hits.get(), &Hits::hit);
        Ref<JXMenu> file = bar->addMenu("File");
        file->addItem("Open", act)->setShortcut('o', false);
        file->addSeparator();
        Ref<JXMenuItem> save = file->addItem("Save", act);
        save->setShortcut('s', false);
        // Save comes before Save Copy and has the same shortcut, so a search that stopped at the
        // first matching key would find a disabled item and fire nothing.
        save->enabled = false;
        file->addItem("Save Copy", act)->setShortcut('s', false);  // same shortcut, enabled
        file->addItem("Save As", act)->setShortcut('s', true);
        Ref<JXMenu> edit = bar->addMenu("Edit");
        edit->addItem("Undo", act)->setName("undo");
    }
    // gDriver is global. Left set, it would carry this test's driver over into tests that expect
    // none.
    void TearDown() override { gDriver = nullptr; }

    Ref<JXEvent> key(uint16_t k, uint16_t mods) {
        Ref<JXEvent> e = make<JXEvent>();
        e->kind = JXEventKeyDown;
        e->key = k;
        e->modifiers = mods;
        return e;
    }

    Ref<JXTestDriver> driver;
    Ref<JXMenuBar> bar;
    Ref<Hits> hits;
};

TEST_P(MenuBarTest, InstallHandsTheDriverEncodedTitles) {
    Ref<JXMenuBar> empty = make<JXMenuBar>();
    // A bar without menus asks the driver for nothing and has no tree afterwards.
    empty->install(800);
    EXPECT_EQ(driver->callCount(JXOpMenuBuild), 0);
    EXPECT_EQ(empty->tree(), nullptr);
    bar->install(800);
    EXPECT_EQ(driver->callCount(JXOpMenuBuild), 1);
    EXPECT_EQ(driver->callCount(JXOpMenuShow), 1);
    EXPECT_NE(bar->tree(), nullptr);
}

// Each row sends one key-down event. Key 19 is the control character for S, since 'S' is 83 and 83
// - 64 = 19; it must find the same item as 's' and 'S' do. Shift has to match exactly, so Ctrl+S
// reaches Save Copy and Ctrl+Shift+S reaches Save As.
TEST_P(MenuBarTest, ShortcutsMatchKeyAndShiftAndSkipDisabledItems) {
    struct Row {
        uint16_t key, mods;
        bool fired;
        const char* log;
    };
    const Row rows[] = {
        {19, JX_MOD_CTRL, true, "Save Copy;"},   // control character for S
        {'s', JX_MOD_CTRL, true, "Save Copy;"},  // lower case
        {'S', JX_MOD_CTRL, true, "Save Copy;"},
        {'S', JX_MOD_CTRL | 1, true, "Save As;"},  // either shift bit
        {'S', 0, false, ""},                        // no control bit: never
        {'o', JX_MOD_CTRL, true, "Open;"},
        {'z', JX_MOD_CTRL, false, ""},
    };
    for (const auto& r : rows) {
        hits->log.clear();
        EXPECT_EQ(bar->performShortcut(key(r.key, r.mods)), r.fired) << r.key << "/" << r.mods;
        EXPECT_EQ(hits->log, r.log) << r.key << "/" << r.mods;
    }
}

TEST_P(MenuBarTest, SelectionsFireOnlyEnabledItems) {
    bar->install(0);
    // The first argument counts menus from 2: 2 is File, 3 is Edit, 1 gives ordinal -1 and 4 gives
    // ordinal 2, one past the last. The second argument is the item's ordinal within its menu,
    // counted from 0.
    bar->handleSelection(1, 0);  // title ordinal -1
    bar->handleSelection(4, 0);  // past the last menu
    bar->handleSelection(2, 99);
    EXPECT_EQ(hits->log, "");
    bar->handleSelection(2, 0);
    EXPECT_EQ(hits->log, "Open;");
    bar->handleSelection(2, 1);  // separator
    bar->handleSelection(2, 2);  // disabled
    EXPECT_EQ(hits->log, "Open;");
    bar->handleSelection(3, 0);
    EXPECT_EQ(hits->log, "Open;Undo;");
}

TEST_P(MenuBarTest, CheckedAndEnabledReachTheDriver) {
    bar->install(0);
    // Here the menu ordinal starts at 0, unlike in handleSelection: (0, 0) is Open and (0, 2) is
    // the disabled Save.
    bar->setChecked(0, 0, true);
    bar->setEnabled(0, 2, true);
    EXPECT_TRUE(static_cast<JXMenu*>(bar->menus()->_readSlot(0))->itemAt(0)->checked);
    EXPECT_EQ(driver->callCount(JXOpMenuCheck), 1);
    EXPECT_EQ(driver->callCount(JXOpMenuEnable), 1);
    EXPECT_STREQ(bar->itemNamed("undo")->title(), "Undo");
    EXPECT_EQ(bar->itemNamed("nothing").get(), nullptr);
    // Looking up a null name finds nothing, although most items in the bar were never given a
    // name. Two nulls do count as the same in JXMenu::same, so the lookup cannot rest on that
    // function alone.
    EXPECT_EQ(bar->itemNamed(nullptr).get(), nullptr);
    EXPECT_TRUE(JXMenu::same(nullptr, nullptr));
    EXPECT_FALSE(JXMenu::same("a", nullptr));
}

TEST_P(MenuBarTest, PopUpFiresTheChosenEnabledItem) {
    Ref<JXMenu> file(static_cast<JXMenu*>(bar->menus()->_readSlot(0)));
    // Not every mode has to offer a native pop-up. Where it is not provided, popUp must answer
    // false whatever is queued.
    const bool has = driver->provides(JXOpMenuPopUp);
    Ref<JXMenu> empty = make<JXMenu>();
    EXPECT_FALSE(empty->popUp(1, 0, 0));
    EXPECT_EQ(driver->callCount(JXOpMenuPopUp), 0);
    struct Row {
        int32_t answer;
        bool fired;
    };
    // The answer is the ordinal of the chosen item: -1 for no choice, 1 the separator, 2 the
    // disabled Save, 3 Save Copy, and 9 past the end of a five-item menu. Of these just 3 may
    // fire.
    for (const Row& r : {Row{-1, false}, Row{1, false}, Row{2, false}, Row{3, true}, Row{9, false}}) {
        hits->log.clear();
        driver->popUpAnswers.push_back(r.answer);
        EXPECT_EQ(file->popUp(1, 5, 5), has && r.fired) << r.answer;
        EXPECT_EQ(hits->log, has && r.fired ? "Save Copy;" : "") << r.answer;
        // A mode that never asks the driver leaves its answer in the queue, where the next row
        // would otherwise find it.
        driver->popUpAnswers.clear();
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, MenuBarTest,
                         ::testing::Values(JXTestMode::Win32, JXTestMode::Gtk, JXTestMode::AppKit),
                         [](const auto& info) { return std::string(jxTestModeName(info.param)); });

}  // namespace
