// A menu bar set again and again, as a document editor keeps its Window menu
// current, against real GTK 4 under Xvfb with real input: every bar replaced
// is released (the bridge holds only the shown one, whose models and actions
// are all GLib still has alive), the menu shows only the new bar's labels,
// and only the new bar's items and shortcuts run. One process per case.
//
// Sections: fixture · many bars · labels · from the bar's own item · from
// the running loop.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bridge-gtk/jx_gtk.h"
#include "bridge-gtk/jx_gtk_menus.h"
#include "foundation/RunLoop.h"
#include "support/GtkInput.h"
#include "support/EditorMenuBar.h"
#include "support/GtkWindowTest.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXMenu.h"
#include "toolkit/core/JXWindow.h"

using jxgui::pumpUntil;

namespace {

// ---- fixture ------------------------------------------------------------------------------
std::vector<std::string>& gChosen = jxtest::chosenItems();
void chosen(JXMenuItem* it) { jxtest::noteChosenItem(it); }
using jxtest::editorBar;

std::vector<std::string> docsUpTo(int n) {
    std::vector<std::string> d;
    for (int i = 0; i < n; ++i) d.push_back(std::string(1, char('a' + i % 26)) + ".txt");
    return d;
}

// What the bridge holds of its menus: records, and their models and action
// groups GLib has not finalized. The shown bar alone is one record, two objects.
struct Held {
    int records = 0, objects = 0;
    bool operator==(const Held& o) const { return records == o.records && objects == o.objects; }
};
Held held() {
    Held h;
    h.records = jx_gtk_menu_test_records(&h.objects);
    return h;
}
std::string str(Held h) { return std::to_string(h.records) + " records, " + std::to_string(h.objects) + " objects"; }
const Held kOneBar{1, 2};

std::string label(int t, int i) {
    char buf[300];
    return jx_gtk_menu_test_label(t, i, buf, sizeof buf) ? buf : "<none>";
}

class GtkMenuBars : public jxgui::GtkWindowTest<> {
protected:
    GtkMenuBars() : GtkWindowTest("menu bars", 320, 240) {}
    void SetUp() override {
        gChosen.clear();
        GtkWindowTest::SetUp();
        if (HasFatalFailure()) return;
        jx_gtk_test_watchdog(270000, 2);  // a lost key fails the case, just before CTest would stop it
    }
    void TearDown() override {
        jx_gtk_test_end_modals();
        GtkWindowTest::TearDown();
    }
    // Sets the window's first bar and waits until it is on screen: the
    // content has gone down below it.
    void firstBar(const Ref<JXMenuBar>& bar) {
        int x = 0, y0 = 0, y = 0;
        ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_surface_point(win, -1, 0, 0, &x, &y0) != 0; }));
        app->setMenuBar(bar);
        ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_surface_point(win, -1, 0, 0, &x, &y) && y >= y0 + 10; }));
    }
    // Opens the bar's first menu (Window) with a real click on its title,
    // once the title is placed, and answers the labels it shows, "|"-joined;
    // empty when it did not open.
    std::string openWindowMenu(int w) {
        int x = 0, y = 0;
        if (!pumpUntil([&] { return jx_gtk_menu_test_title_point(w, 0, &x, &y) != 0; })) return "";
        // Onto the title from elsewhere, as a user's pointer comes.
        const unsigned long xid = jx_gtk_test_xid(w);
        if (!jxgui::movePointer(xid, x, y + 40) || !jxgui::movePointer(xid, x, y) || !jxgui::press("click 1"))
            return "";
        std::string shown;
        pumpUntil([&] {
            char buf[2000];
            if (!jx_gtk_menu_test_bar_menu(w, buf, sizeof buf)) return false;
            shown = buf;
            return true;
        });
        return shown;
    }
    // Escape closes the open menu; true once none is open.
    bool closeMenu(int w) {
        char buf[8];
        return jxgui::pressKey("Escape") && pumpUntil([&] { return !jx_gtk_menu_test_bar_menu(w, buf, sizeof buf); });
    }
    // A real Control key; true once `want` items have run in all.
    bool key(const char* keys, size_t want) {
        return jxgui::pressKey(keys) && pumpUntil([&] { return gChosen.size() >= want; });
    }
};

// ---- many bars ----------------------------------------------------------------------------------
// 2,000 bars set one after another, with a second window opened and closed
// now and then: after each, the bridge holds the shown bar alone; the last
// bar shows on every open window, its shortcut runs its item, and the first
// bar's shortcut runs nothing.
TEST_F(GtkMenuBars, TwoThousandReplacedBarsLeaveOnlyTheShownOne) {
    firstBar(editorBar(docsUpTo(1), JXMenuItem::Action(&chosen), true));
    ASSERT_EQ(jx_gtk_menu_test_titles(win), 2);
    ASSERT_TRUE(pumpUntil([] { return held() == kOneBar; })) << str(held());
    Ref<JXWindow> other;
    for (int round = 1; round <= 2000; ++round) {
        if (round % 250 == 0) {
            if (!other) {
                other = make<JXWindow>();
                other->open("other", JXRect{340, 0, 200, 120}, jxgui::swatch(0xFFFFFF));
                app->addWindow(other);
            } else {
                other->close();
                other = nullptr;
            }
        }
        // The Window menu alone: GTK makes each menu's widgets as the bar
        // takes its model, the case's main cost.
        Ref<JXMenuBar> bar = make<JXMenuBar>();
        Ref<JXMenu> window = bar->addMenu("Window");
        window->addItem(("doc " + std::to_string(round)).c_str(), JXMenuItem::Action(&chosen));
        window->addItem("Cycle", JXMenuItem::Action(&chosen))->setShortcut('e', false);
        app->setMenuBar(bar);
        ASSERT_EQ(held().records, 1) << "round " << round;
        if (round % 100 == 0) {
            SCOPED_TRACE(round);
            // GTK lets the replaced menus' widgets go as the loop turns.
            ASSERT_TRUE(pumpUntil([] { return held() == kOneBar; })) << str(held());
        }
    }
    ASSERT_FALSE(other);  // opened and closed four times
    EXPECT_EQ(label(0, 0), "doc 2000");
    EXPECT_EQ(jx_gtk_menu_test_titles(win), 1);
    other = make<JXWindow>();
    other->open("other", JXRect{340, 0, 200, 120}, jxgui::swatch(0xFFFFFF));
    app->addWindow(other);
    EXPECT_TRUE(pumpUntil([&] { return jx_gtk_menu_test_titles(other->handle()) == 1; }));
    ASSERT_TRUE(jxgui::focusWindow(win));
    ASSERT_TRUE(jxgui::pressKey("ctrl+n"));  // the first bar's New and Close All: nothing now
    ASSERT_TRUE(jxgui::pressKey("ctrl+w"));
    ASSERT_TRUE(key("ctrl+e", 1));
    ASSERT_TRUE(jxgui::pressKey("ctrl+n"));
    ASSERT_TRUE(key("ctrl+e", 2));  // arrives after every event of the keys before
    EXPECT_EQ(gChosen, (std::vector<std::string>{"Cycle", "Cycle"}));
    EXPECT_EQ(held(), kOneBar) << str(held());
}

// ---- labels -------------------------------------------------------------------------------------
// Each new bar puts another document before Cycle: the item now standing
// where Cycle stood shows its own label and no shortcut, Cycle shows Ctrl+E
// once, and the key runs Cycle alone.
TEST_F(GtkMenuBars, AReplacedBarShowsOnlyItsOwnLabels) {
    firstBar(editorBar({}));
    ASSERT_TRUE(jxgui::focusWindow(win));
    for (int docs = 1; docs <= 4; ++docs) {
        SCOPED_TRACE(std::to_string(docs) + " documents");
        app->setMenuBar(editorBar(docsUpTo(docs)));
        ASSERT_TRUE(pumpUntil([&] { return label(0, docs) == "Cycle"; }));
        const std::string shown = openWindowMenu(win);
        std::string want;
        for (const std::string& d : docsUpTo(docs)) want += d + "|";
        want += "Cycle|Ctrl+E";
        EXPECT_EQ(shown, want);
        ASSERT_TRUE(closeMenu(win));
        gChosen.clear();
        ASSERT_TRUE(key("ctrl+e", 1));
        ASSERT_TRUE(key("ctrl+n", 2));  // arrives after every event of the first key
        EXPECT_EQ(gChosen, (std::vector<std::string>{"Cycle", "New"}));
    }
}

// ---- from the bar's own item --------------------------------------------------------------------
// Cycle replaces the bar it belongs to, as an editor's Window menu does: the
// old bar lives until its item's choice is done, then goes. Chosen by its
// real key, by the open menu with real keys, and as a user's choice 50 times.
struct SelfReplacing {
    static inline JXApplication* app = nullptr;
    static inline int docs = 1;
    static inline Held inside;
};
void cycleAndReplace(JXMenuItem* it) {
    gChosen.push_back(it->title());
    ++SelfReplacing::docs;
    SelfReplacing::app->setMenuBar(editorBar(docsUpTo(SelfReplacing::docs), JXMenuItem::Action(&cycleAndReplace)));
    SelfReplacing::inside = held();
}

TEST_F(GtkMenuBars, ABarReplacedFromItsOwnItemGoesOnceTheChoiceIsDone) {
    SelfReplacing::app = app.get();
    SelfReplacing::docs = 1;
    firstBar(editorBar(docsUpTo(1), JXMenuItem::Action(&cycleAndReplace)));
    ASSERT_TRUE(pumpUntil([] { return held() == kOneBar; })) << str(held());
    ASSERT_TRUE(jxgui::focusWindow(win));
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("by its key, round " + std::to_string(round));
        ASSERT_TRUE(key("ctrl+e", size_t(round)));
        EXPECT_EQ(SelfReplacing::inside.records, 2) << "the old bar stays while its item runs";
        EXPECT_TRUE(pumpUntil([] { return held() == kOneBar; })) << str(held());
    }
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("in the open menu, round " + std::to_string(round));
        const size_t before = gChosen.size();
        const int docs = SelfReplacing::docs;
        const std::string shown = openWindowMenu(win);
        ASSERT_NE(shown.find("Cycle|Ctrl+E"), std::string::npos) << shown;
        // The open menu starts on its first item; Cycle is after the documents.
        for (int i = 0; i < docs; ++i) ASSERT_TRUE(jxgui::pressKey("Down"));
        ASSERT_TRUE(jxgui::pressKey("Return"));
        ASSERT_TRUE(pumpUntil([&] { return gChosen.size() == before + 1; }));
        EXPECT_EQ(gChosen.back(), "Cycle");
        EXPECT_EQ(SelfReplacing::docs, docs + 1);
        EXPECT_TRUE(pumpUntil([] { return held() == kOneBar; })) << str(held());
    }
    for (int round = 1; round <= 50; ++round) {
        const int docs = SelfReplacing::docs;
        jx_gtk_menu_test_activate(0, docs);  // Cycle, as the user's choice
        ASSERT_EQ(SelfReplacing::docs, docs + 1) << round;
        ASSERT_EQ(SelfReplacing::inside.records, 2) << round;
        ASSERT_TRUE(pumpUntil([] { return held().records == 1; })) << round;
    }
    EXPECT_TRUE(pumpUntil([] { return held() == kOneBar; })) << str(held());
    const std::string shown = openWindowMenu(win);
    EXPECT_EQ(shown.substr(shown.size() - 13), "|Cycle|Ctrl+E") << shown;
    ASSERT_TRUE(closeMenu(win));
}

// ---- from the running loop ------------------------------------------------------------------------
// While the old bar's menu is open, a timer replaces the bar 150 times and
// work posted from another thread 150 more, then the run stops: the open
// menu has gone with its bar, the bridge holds the last bar alone, and the
// last bar's menu and keys are the ones that work.
struct Replacer : JXApplicationDelegate {
    int32_t win = 0;
    int byTimer = 0, byPost = 0;
    bool menuWasOpen = false;
    Ref<Timer> timer;
    int32_t applicationDidStart(JXApplication* app) override {
        char buf[8];
        menuWasOpen = jx_gtk_menu_test_bar_menu(win, buf, sizeof buf) != 0;
        Ref<Replacer> self(this);
        timer = RunLoop::main()->every(1, makeBlock<void()>([self] { self->tick(); }).get());
        return 0;
    }
    void tick() {
        if (byTimer < 150) {
            ++byTimer;
            gApp->setMenuBar(editorBar({"timer " + std::to_string(byTimer)}));
            if (byTimer == 150) {
                Ref<Replacer> self(this);
                std::thread([self] {
                    for (int i = 1; i <= 150; ++i)
                        RunLoop::main()->post(makeBlock<void()>([self, i] {
                            self->byPost = i;
                            gApp->setMenuBar(editorBar({"posted " + std::to_string(i)}));
                            if (i == 150) gApp->stop();
                        }));
                }).detach();
            }
        }
    }
};

TEST_F(GtkMenuBars, BarsReplacedFromATimerAndPostedWorkWhileTheMenuIsOpen) {
    setenv("JX_AUTOQUIT", "120000", 1);  // only a safety net: the last posted work stops the run
    firstBar(editorBar(docsUpTo(3), JXMenuItem::Action(&chosen), true));
    ASSERT_TRUE(jxgui::focusWindow(win));
    ASSERT_NE(openWindowMenu(win).find("c.txt"), std::string::npos);
    Ref<Replacer> r = make<Replacer>();
    r->win = win;
    app->setDelegate(r);
    EXPECT_EQ(app->run(), 0);
    r->timer->cancel();
    EXPECT_TRUE(r->menuWasOpen);
    EXPECT_EQ(r->byTimer, 150);
    EXPECT_EQ(r->byPost, 150);
    EXPECT_TRUE(pumpUntil([] { return held() == kOneBar; })) << str(held());
    EXPECT_EQ(label(0, 0), "posted 150");
    char buf[8];
    EXPECT_TRUE(pumpUntil([&] { return !jx_gtk_menu_test_bar_menu(win, buf, sizeof buf); }));
    EXPECT_EQ(openWindowMenu(win), "posted 150|Cycle|Ctrl+E");
    ASSERT_TRUE(closeMenu(win));
    ASSERT_TRUE(jxgui::pressKey("ctrl+w"));  // the first bar's Close All: nothing now
    ASSERT_TRUE(key("ctrl+e", 1));
    ASSERT_TRUE(key("ctrl+n", 2));
    EXPECT_EQ(gChosen, (std::vector<std::string>{"Cycle", "New"}));
    unsetenv("JX_AUTOQUIT");
}

}  // namespace
