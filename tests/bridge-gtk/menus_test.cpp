// The bridge's menu bar and pop-up menus against real GTK 4 under Xvfb: the
// menu model, actions, check marks and shortcuts through the test entries,
// pop-ups answered by an armed pick, by a click on an item, and by a real
// Escape key. One process per test case.
//
// Sections: fixture · building · checks and enabling · choosing · showing ·
// pop-ups · nested pop-ups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge-gtk/jx_gtk.h"
#include "bridge-gtk/jx_gtk_menus.h"
#include "support/GtkInput.h"

using jxgui::pumpUntil;

namespace {

// ---- fixture ----------------------------------------------------------------------------
struct Menu {
    int kind, title, item, win;
};
std::vector<Menu> gMenus;
void onDispatch(int kind, int x, int y, int w, int) {
    if (kind == JX_GTK_EV_MENU) gMenus.push_back({kind, x, y, w});
}
std::vector<int> gFired;
void (*gOnFire)(int win, int node) = nullptr;
void onFire(int w, int n) {
    gFired.push_back(n);
    if (gOnFire) gOnFire(w, n);
}

void content(int32_t, int32_t, int32_t, int32_t w, int32_t h, void*) { jx_gtk_fill(0, 0, w, h, 240, 240, 240, 255); }

std::string label(int t, int i) {
    char buf[600];
    return jx_gtk_menu_test_label(t, i, buf, sizeof buf) ? buf : "<none>";
}
std::string accel(int t, int i) {
    char buf[64];
    return jx_gtk_menu_test_accel(t, i, buf, sizeof buf) ? buf : "";
}

class BridgeMenus : public ::testing::Test {
protected:
    void SetUp() override {
        gMenus.clear();
        gFired.clear();
        gOnFire = nullptr;
        int sw = 0, sh = 0;
        ASSERT_TRUE(jx_gtk_boot(&sw, &sh)) << "no display";
        jx_gtk_test_watchdog(270000, 2);  // a lost key or click fails the case, just before CTest would stop it
        jx_gtk_set_mouse(onDispatch);
        jx_gtk_set_control_fire(onFire);
        win = jx_gtk_window_create(0, 0, 320, 240);
        ASSERT_GT(win, 0);
        jx_gtk_window_set_content(win, content, nullptr);
        jx_gtk_window_open(win, 0, 0, 320, 240);
    }
    // File: Open ^O, -, Save As ^+S, Checked, Both (checked, disabled), Off (disabled), Comma ^,
    // Edit: my_file
    void buildStandard() {
        menu = jx_gtk_menu_new();
        ASSERT_EQ(jx_gtk_menu_add_title(menu, "File"), 0);
        jx_gtk_menu_add_item(menu, 0, 0, "Open\tO", 0, 0, 0);
        jx_gtk_menu_add_item(menu, 0, 1, "", 0, 0, 1);
        jx_gtk_menu_add_item(menu, 0, 2, "Save As\t+S", 0, 0, 0);
        jx_gtk_menu_add_item(menu, 0, 3, "Checked", 1, 0, 0);
        jx_gtk_menu_add_item(menu, 0, 4, "Both", 1, 1, 0);
        jx_gtk_menu_add_item(menu, 0, 5, "Off", 0, 1, 0);
        jx_gtk_menu_add_item(menu, 0, 6, "Comma\t,", 0, 0, 0);
        ASSERT_EQ(jx_gtk_menu_add_title(menu, "Edit"), 1);
        jx_gtk_menu_add_item(menu, 1, 0, "my_file", 0, 0, 0);
    }
    int win = 0;
    void* menu = nullptr;
};

// ---- building ----------------------------------------------------------------------------------

TEST_F(BridgeMenus, ItemsGetTheirLabelsAcceleratorsAndStates) {
    buildStandard();
    EXPECT_EQ(accel(0, 0), "");  // the model is read from the shown menu
    jx_gtk_menu_show(menu, 1);
    struct Row {
        int t, i;
        const char* label;
        const char* accel;
        int state;
    } rows[] = {
        {0, 0, "Open", "<Control>o", 1},
        {0, 2, "Save As", "<Control><Shift>s", 1},
        {0, 3, "Checked", "", 3},
        {0, 4, "Both", "", 2},
        {0, 5, "Off", "", 0},
        {0, 6, "Comma", "<Control>comma", 1},
        {1, 0, "my__file", "", 1},  // a lone "_" would be read as a mnemonic
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.label);
        EXPECT_EQ(label(r.t, r.i), r.label);
        EXPECT_EQ(accel(r.t, r.i), r.accel);
        EXPECT_EQ(jx_gtk_menu_test_state(r.t, r.i), r.state);
    }
    // The separator is no item and has no action.
    EXPECT_EQ(label(0, 1), "<none>");
    EXPECT_EQ(jx_gtk_menu_test_state(0, 1), -1);
}

TEST_F(BridgeMenus, LongLabelsAreCutBetweenCharactersAndBadBytesReplaced) {
    menu = jx_gtk_menu_new();
    ASSERT_EQ(jx_gtk_menu_add_title(menu, "T"), 0);
    // 254 ASCII bytes and a 2-byte character: the limit of 255 falls inside it.
    const std::string cut(254, 'a');
    jx_gtk_menu_add_item(menu, 0, 0, (cut + "\xC3\xA9" + "tail\tO").c_str(), 0, 0, 0);
    jx_gtk_menu_add_item(menu, 0, 1, "bad\xFF" "byte", 0, 0, 0);
    jx_gtk_menu_show(menu, 1);
    EXPECT_EQ(label(0, 0), cut);
    EXPECT_EQ(accel(0, 0), "<Control>o");
    const std::string bad = label(0, 1);
    EXPECT_EQ(bad.rfind("bad", 0), 0u);
    EXPECT_NE(bad.find("byte"), std::string::npos);
    EXPECT_EQ(bad.find('\xFF'), std::string::npos);
    // One U+FFFD for a cut-short sequence, as the toolkit draws it (not one per byte).
    jx_gtk_menu_add_item(menu, 0, 2, "Caf\xE6\x97 menu", 0, 0, 0);
    jx_gtk_menu_show(menu, 1);
    EXPECT_EQ(label(0, 2), "Caf\xEF\xBF\xBD menu");
}

TEST_F(BridgeMenus, ThirtyThirdTitleAndItsItemsAreRefused) {
    menu = jx_gtk_menu_new();
    for (int i = 0; i < 32; ++i) ASSERT_EQ(jx_gtk_menu_add_title(menu, "T"), i);
    EXPECT_EQ(jx_gtk_menu_add_title(menu, "T"), -1);
    EXPECT_EQ(jx_gtk_menu_add_title(nullptr, "T"), -1);
    jx_gtk_menu_add_item(menu, -1, 0, "Lost", 0, 0, 0);
    jx_gtk_menu_add_item(menu, 31, 256, "Too far", 0, 0, 0);  // no room in the activation code
    EXPECT_EQ(jx_gtk_menu_test_state(31, 256), -1);
    jx_gtk_menu_show(menu, 1);
    EXPECT_EQ(jx_gtk_menu_test_titles(win), 32);
}

// ---- checks and enabling --------------------------------------------------------------------------

TEST_F(BridgeMenus, CheckAndEnableChangeTheStateGtkShows) {
    buildStandard();
    jx_gtk_menu_check(0, 0, 0);  // a plain item stays plain
    EXPECT_EQ(jx_gtk_menu_test_state(0, 0), 1);
    jx_gtk_menu_check(0, 0, 1);
    EXPECT_EQ(jx_gtk_menu_test_state(0, 0), 3);
    jx_gtk_menu_check(0, 0, 0);
    EXPECT_EQ(jx_gtk_menu_test_state(0, 0), 1);
    jx_gtk_menu_check(0, 5, 1);  // a disabled item keeps its state when it gains a mark
    EXPECT_EQ(jx_gtk_menu_test_state(0, 5), 2);
    jx_gtk_menu_enable(0, 5, 1);
    EXPECT_EQ(jx_gtk_menu_test_state(0, 5), 3);
    jx_gtk_menu_enable(0, 3, 0);
    EXPECT_EQ(jx_gtk_menu_test_state(0, 3), 2);
    jx_gtk_menu_check(9, 9, 1);  // no such item: nothing
    EXPECT_EQ(jx_gtk_menu_test_state(9, 9), -1);
}

// ---- choosing ------------------------------------------------------------------------------------

TEST_F(BridgeMenus, ChoosingAnItemDispatchesItsTitleAndItemOnce) {
    buildStandard();
    jx_gtk_menu_show(menu, 1);
    jx_gtk_menu_test_activate(1, 0);
    ASSERT_EQ(gMenus.size(), 1u);
    EXPECT_EQ(gMenus[0].title, 1);
    EXPECT_EQ(gMenus[0].item, 0);
    // A checked item keeps its mark: only the program changes it.
    jx_gtk_menu_test_activate(0, 3);
    ASSERT_EQ(gMenus.size(), 2u);
    EXPECT_EQ(gMenus[1].item, 3);
    EXPECT_EQ(jx_gtk_menu_test_state(0, 3), 3);
}

TEST_F(BridgeMenus, DisabledMenuItemNeverFires) {
    buildStandard();
    jx_gtk_menu_show(menu, 1);
    jx_gtk_menu_test_activate(0, 5);
    jx_gtk_menu_test_activate(0, 4);
    jx_gtk_menu_enable(0, 0, 0);
    jx_gtk_menu_test_activate(0, 0);
    EXPECT_TRUE(gMenus.empty());
}

TEST_F(BridgeMenus, ShortcutsOfTheWindowActivateTheirItems) {
    buildStandard();
    jx_gtk_menu_show(menu, 1);
    ASSERT_EQ(jx_gtk_menu_test_shortcuts(win, -1), 3);  // Open, Save As, Comma
    jx_gtk_menu_test_shortcuts(win, 1);
    ASSERT_EQ(gMenus.size(), 1u);
    EXPECT_EQ(gMenus[0].title, 0);
    EXPECT_EQ(gMenus[0].item, 2);
    EXPECT_EQ(jx_gtk_menu_test_shortcuts(0, 0), 0);
    EXPECT_EQ(jx_gtk_menu_test_shortcuts(64, 0), 0);
}

TEST_F(BridgeMenus, ActiveWindowIsTheOneNamedInTheChoice) {
    buildStandard();
    jx_gtk_menu_show(menu, 1);
    ASSERT_TRUE(jxgui::focusWindow(win));
    ASSERT_TRUE(pumpUntil([&] {
        gMenus.clear();
        jx_gtk_menu_test_activate(1, 0);
        return !gMenus.empty() && gMenus[0].win == win;
    }));
}

// ---- showing ---------------------------------------------------------------------------------------

TEST_F(BridgeMenus, WindowsBeforeAndAfterShowingGetTheBarAndKeepTheirContentSize) {
    buildStandard();
    EXPECT_EQ(jx_gtk_menu_test_titles(win), 0);
    jx_gtk_menu_show(menu, 0);  // show = 0 does nothing
    EXPECT_EQ(jx_gtk_menu_test_titles(win), 0);
    jx_gtk_menu_show(menu, 1);
    EXPECT_EQ(jx_gtk_menu_test_titles(win), 2);
    const int later = jx_gtk_window_create(0, 0, 200, 150);
    ASSERT_GT(later, 0);
    EXPECT_EQ(jx_gtk_menu_test_titles(later), 2);
    int w = 0, h = 0;
    jx_gtk_content_geometry(later, &w, &h);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 150);
    // A second record shown later replaces the bar of every open window (its
    // items' actions are the new record's), keeping the content size.
    void* other = jx_gtk_menu_new();
    jx_gtk_menu_add_title(other, "Only");
    jx_gtk_menu_show(other, 1);
    EXPECT_EQ(jx_gtk_menu_test_titles(later), 1);
    EXPECT_EQ(jx_gtk_menu_test_titles(win), 1);
    jx_gtk_content_geometry(later, &w, &h);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 150);
    jx_gtk_window_close(later);
    EXPECT_EQ(jx_gtk_menu_test_titles(later), 0);
    EXPECT_EQ(jx_gtk_menu_test_titles(64), 0);
}

TEST_F(BridgeMenus, ContentPointsStayContentPointsBelowTheBar) {
    buildStandard();
    jx_gtk_menu_show(menu, 1);
    static std::vector<std::pair<int, int>> presses;
    presses.clear();
    jx_gtk_set_mouse([](int kind, int x, int y, int, int) {
        if (kind == JX_GTK_EV_MOUSE_DOWN) presses.push_back({x, y});
    });
    ASSERT_TRUE(jxgui::clickAt(win, -1, 40, 30));
    ASSERT_TRUE(pumpUntil([] { return !presses.empty(); }));
    EXPECT_EQ(presses[0].first, 40);
    EXPECT_EQ(presses[0].second, 30);
}

// ---- pop-ups ----------------------------------------------------------------------------------------
const char* kItems[] = {"Cut", "", "Paste", "Gone"};
const int kFlags[] = {0, 1, 0, 2};

TEST_F(BridgeMenus, ArmedPickAnswersWithoutShowingAndRecordsTheTitles) {
    jx_gtk_test_menu_pick(4);
    EXPECT_EQ(jx_gtk_menu_popup(win, kItems, kFlags, 3, 10, 10), 4);
    EXPECT_STREQ(jx_gtk_test_menu_titles(), "Cut|-|Paste");
    EXPECT_EQ(jx_gtk_test_menu_open(), 0);
    // The next pop-up shows: a click on its item answers it.
    jx_gtk_make_button(win, 1, 0, 0, 10, 10, "t");
    gOnFire = [](int, int) {
        ASSERT_TRUE(pumpUntil([] { return jx_gtk_test_menu_shown() == 1; }));
        EXPECT_EQ(jx_gtk_test_menu_choose(3), 0);  // disabled
        EXPECT_EQ(jx_gtk_test_menu_choose(1), 0);  // a separator
        EXPECT_EQ(jx_gtk_test_menu_choose(2), 1);
    };
    jx_gtk_test_click_later(win, 1, 1);
    EXPECT_EQ(jx_gtk_menu_popup(win, kItems, kFlags, 4, 10, 10), 2);
    EXPECT_EQ(gFired.size(), 1u);
    EXPECT_EQ(jx_gtk_test_menu_open(), 0);
}

TEST_F(BridgeMenus, ArmedTitlesNeverOverrunTheirBuffer) {
    static std::string big(300, 'x');
    const char* items[] = {big.c_str(), big.c_str(), big.c_str()};
    jx_gtk_test_menu_pick(0);
    EXPECT_EQ(jx_gtk_menu_popup(win, items, nullptr, 3, 0, 0), 0);
    const std::string got = jx_gtk_test_menu_titles();
    EXPECT_LE(got.size(), 511u);
    EXPECT_EQ(got.rfind(big + "|", 0), 0u);
}

TEST_F(BridgeMenus, PopUpWithoutItemsOrWindowAnswersMinusOne) {
    EXPECT_EQ(jx_gtk_menu_popup(win, kItems, kFlags, 0, 0, 0), -1);
    EXPECT_EQ(jx_gtk_menu_popup(0, kItems, kFlags, 3, 0, 0), -1);
    EXPECT_EQ(jx_gtk_menu_popup(64, kItems, kFlags, 3, 0, 0), -1);
    EXPECT_EQ(jx_gtk_menu_popup(-1, kItems, kFlags, 3, 0, 0), -1);
}

TEST_F(BridgeMenus, EscapeClosesThePopUpWithMinusOne) {
    ASSERT_TRUE(jxgui::focusWindow(win));
    jx_gtk_make_button(win, 1, 0, 0, 10, 10, "t");
    gOnFire = [](int, int) {
        ASSERT_TRUE(pumpUntil([] { return jx_gtk_test_menu_shown() == 1; }));
        ASSERT_TRUE(jxgui::pressKey("Escape"));
    };
    jx_gtk_test_click_later(win, 1, 1);
    EXPECT_EQ(jx_gtk_menu_popup(win, kItems, kFlags, 4, 20, 20), -1);
    EXPECT_EQ(gFired.size(), 1u);
}

// ---- nested pop-ups -----------------------------------------------------------------------------------
// A pop-up opened while another is up (from a timer) ends with its own
// answer; the outer one then ends with its own, and nothing is freed twice.
int gInner = -100;
TEST_F(BridgeMenus, PopUpOpenedInsideAPopUpEndsWithItsOwnAnswer) {
    jx_gtk_make_button(win, 1, 0, 0, 10, 10, "outer");
    jx_gtk_make_button(win, 2, 0, 20, 10, 10, "inner");
    static int sWin;
    sWin = win;
    gOnFire = [](int, int node) {
        if (node == 1) {
            ASSERT_TRUE(pumpUntil([] { return jx_gtk_test_menu_shown() == 1; }));
            jx_gtk_test_click_later(sWin, 2, 1);
            const char* inner[] = {"A", "B"};
            gInner = jx_gtk_menu_popup(sWin, inner, nullptr, 2, 40, 40);
            EXPECT_EQ(jx_gtk_test_menu_open(), 1);
            EXPECT_EQ(jx_gtk_test_menu_choose(2), 1);  // the outer pop-up is still up
        } else {
            ASSERT_TRUE(pumpUntil([] { return jx_gtk_test_menu_open() == 2 && jx_gtk_test_menu_shown() == 1; }));
            EXPECT_EQ(jx_gtk_test_menu_choose(1), 1);
        }
    };
    jx_gtk_test_click_later(win, 1, 1);
    EXPECT_EQ(jx_gtk_menu_popup(win, kItems, kFlags, 4, 10, 10), 2);
    EXPECT_EQ(gInner, 1);
    EXPECT_EQ(gFired, (std::vector<int>{1, 2}));
    EXPECT_EQ(jx_gtk_test_menu_open(), 0);
}

}  // namespace
