// Modal sessions on real GTK 4 under Xvfb, with real input (xdotool): while
// the toolkit's save panel runs over a document window, nothing of that
// window takes input, its native table, button, check box and text view
// included; the panel stays modal above the window it serves; the menu bar's
// items show disabled; the panel's close box cancels it. One process per case.
//
// Sections: the document · the panel over it · close boxes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "bridge-gtk/jx_gtk.h"
#include "bridge-gtk/jx_gtk_menus.h"
#include "bridge-gtk/jx_gtk_text.h"
#include "foundation/String.h"
#include "support/GtkInput.h"
#include "support/GtkPanelTest.h"
#include "support/GtkWatchdog.h"
#include "support/KeyWindowScene.h"
#include "support/PanelOrAlert.h"
#include "support/ScriptedPanel.h"
#include "toolkit/controls/JXButton.h"
#include "toolkit/controls/JXCheckbox.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXMenu.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/panels/JXFilePanel.h"
#include "toolkit/text/JXTextField.h"
#include "toolkit/text/JXTextView.h"
#include "toolkit/views/JXTableView.h"

using jxgui::pumpUntil;
using jxtest::ScriptedPanel;

namespace {

// ---- the document ----------------------------------------------------------------------------
// A document window beside where the panel opens (windows open at the
// screen's corner without a window manager): a three-row native table whose
// selected row is the document, a button, a check box and a text view, and
// File > Save (Control+S), which proposes "<row>.txt" in the toolkit's save
// panel and writes the row selected when the panel returns.
const char* const kRows[] = {"A", "B", "C"};

struct Document : Object, JXTableDataSource {
    Ref<JXWindow> window;
    Ref<JXTableView> table;
    Ref<JXButton> button;
    Ref<JXCheckbox> box;
    Ref<JXTextView> text;
    Ref<JXMenuBar> bar;
    std::string dir;
    int pressed = 0, toggled = 0;
    std::string proposed, written, writtenTo;
    Ref<ScriptedPanel> panel;
    std::function<void()> duringPanel;

    int32_t numberOfRows(JXTableView*) override { return 3; }
    const char* valueForCell(JXTableView*, int32_t row, int32_t) override { return kRows[row]; }

    int32_t selected() const {
        int32_t r = -1;
        return table->selectedRowList(&r, 1) == 1 ? r : -1;
    }
    void press(JXControl*) { ++pressed; }
    void toggle(JXControl*) { ++toggled; }
    void save(JXMenuItem*) {
        const int32_t r = selected();
        proposed = std::string(r >= 0 ? kRows[r] : "untitled") + ".txt";
        panel = make<ScriptedPanel>();
        // The steps aim at the panel as the user sees it once it has opened.
        if (duringPanel)
            panel->onTurn = [this] {
                ASSERT_TRUE(jxgui::panelSettled(panel->window())) << "the panel's window never showed the panel alone";
                duringPanel();
            };
        char* path = panel->runSave("Save", dir.c_str(), proposed.c_str());
        if (!path) return;
        const int32_t now = selected();
        written = now >= 0 ? kRows[now] : "";
        writtenTo = path;
        std::free(path);
    }

    void open(JXApplication* app) {
        Ref<JXView> root = make<JXView>();
        window = make<JXWindow>();
        window->open("Notes", JXRect{0, 0, 800, 400}, root);
        app->addWindow(window);
        table = make<JXTableView>();
        root->addSubview(table, JXRect{480, 10, 300, 150});
        table->addColumn("Name", 200);
        table->setDataSource(this);
        table->reloadData();
        button = make<JXButton>();
        button->setTitle("New note");
        button->setAction(JXControl::Action(this, &Document::press));
        root->addSubview(button, JXRect{480, 170, 120, 30});
        box = make<JXCheckbox>();
        box->setTitle("Pinned");
        box->setAction(JXControl::Action(this, &Document::toggle));
        root->addSubview(box, JXRect{620, 170, 140, 30});
        text = make<JXTextView>();
        root->addSubview(text, JXRect{480, 210, 300, 150});
        bar = make<JXMenuBar>();
        bar->addMenu("File")->addItem("Save", JXMenuItem::Action(this, &Document::save))->setShortcut('s', false);
        app->setMenuBar(bar);
        window->displayAll();
    }
    void close() {
        if (window) window->close();
        table = nullptr;
        button = nullptr;
        box = nullptr;
        text = nullptr;
        panel = nullptr;
        window = nullptr;
    }
};

class GtkModal : public jxgui::GtkPanelTest {
protected:
    GtkModal() : GtkPanelTest("modal") {}
    void TearDown() override {
        if (doc) doc->close();
        doc = nullptr;
        GtkPanelTest::TearDown();
    }
    void openDocument() {
        doc = make<Document>();
        doc->dir = dir;
        doc->open(app);
        ASSERT_TRUE(doc->table->isShownNatively());
        ASSERT_TRUE(doc->text->isNative());
        ASSERT_TRUE(jx_gtk_has_control(win(), doc->button->index()));
        ASSERT_TRUE(jx_gtk_has_control(win(), doc->box->index()));
    }
    // Without a window manager every window opens at the screen's corner:
    // the document moves aside, so the panel covers none of it.
    bool moveDocumentAside() {
        unsigned long xid = 0;
        if (!pumpUntil([&] { return (xid = jx_gtk_test_xid(win())) != 0; })) return false;
        if (!jxgui::xdo("windowmove --sync " + std::to_string(xid) + " 460 0")) return false;
        jx_gtk_test_take_input();
        return true;
    }
    int32_t win() const { return doc->window->handle(); }
    // Clicks the middle of row r of the document's table.
    bool clickRow(int32_t r) {
        int x = 0, y = 0;
        if (!pumpUntil([&] { return jx_gtk_test_row_point(win(), doc->table->index(), r, &x, &y) != 0; }))
            return false;
        return jxgui::clickAt(win(), -1, x, y);
    }
    std::string viewText() {
        char buf[256] = {};
        jx_gtk_textview_read(win(), doc->text->index(), buf, sizeof buf, nullptr, 0);
        return buf;
    }

    Ref<Document> doc;
};

// ---- the panel over it -----------------------------------------------------------------------------
// Row A selected, Control+S: the save panel proposes A.txt. Beneath it, a
// click on row C, on the button and on the check box, and typing into the text
// view change nothing; the panel is modal and kept above the document, the
// menu's item shows disabled. Save writes document A, and afterwards the
// document takes input again.
TEST_F(GtkModal, NativeControlsBeneathTheSavePanelTakeNoInput) {
    openDocument();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(moveDocumentAside());
    const int32_t table = doc->table->index();
    ASSERT_TRUE(clickRow(0));
    ASSERT_TRUE(pumpUntil([&] { return doc->selected() == 0; }));
    bool stepRan = false;
    std::string fieldAtSave;
    doc->duringPanel = [&] {
        stepRan = true;
        JXFilePanel* panel = doc->panel.get();
        const int32_t pw = panel->window()->handle();
        EXPECT_EQ(std::string(panel->selField()->text()), "A.txt");
        // The panel: modal, over the document, which takes no input.
        EXPECT_EQ(jx_gtk_test_transient_for(pw), win());
        EXPECT_TRUE(jx_gtk_test_modal(pw));
        EXPECT_EQ(jx_gtk_menu_test_state(0, 0) & 1, 0);  // Save shows disabled

        // A click on the document where the panel's Cancel button is in the
        // panel: it presses nothing of the panel's.
        ASSERT_TRUE(jxgui::clickAt(win(), -1, 290, 306));
        ASSERT_TRUE(clickRow(2));
        ASSERT_TRUE(jxgui::clickAt(win(), doc->button->index(), 20, 10));
        ASSERT_TRUE(jxgui::clickAt(win(), doc->box->index(), 10, 10));
        ASSERT_TRUE(jxgui::focusWindow(win()));
        ASSERT_TRUE(jxgui::clickAt(win(), doc->text->index(), 30, 20));
        ASSERT_TRUE(jxgui::typeText("qq"));
        // Keys reach the display in order: once a letter typed into the
        // panel's field after them shows, the ones before were handled.
        ASSERT_TRUE(jxgui::focusWindow(pw));
        ASSERT_TRUE(jxgui::clickAt(pw, panel->selField()->index(), 20, 10));
        ASSERT_TRUE(jxgui::typeText("z"));
        ASSERT_TRUE(pumpUntil([&] { return std::strchr(panel->selField()->text(), 'z') != nullptr; }));
        jx_gtk_test_take_input();

        EXPECT_EQ(doc->selected(), 0);
        EXPECT_EQ(jx_gtk_test_table_selected(win(), table, 0), 1);
        EXPECT_EQ(jx_gtk_test_table_selected(win(), table, 2), 0);
        EXPECT_EQ(doc->pressed, 0);
        EXPECT_EQ(doc->toggled, 0);
        EXPECT_FALSE(doc->box->isChecked());
        EXPECT_EQ(jx_gtk_test_toggle(win(), doc->box->index()), 4);  // a check box, not ticked
        EXPECT_EQ(viewText(), "");
        EXPECT_FALSE(panel->isDone());
        fieldAtSave = panel->selField()->text();
        ASSERT_TRUE(jxgui::clickAt(pw, -1, 389, 305));  // Save
        ASSERT_TRUE(pumpUntil([&] { return panel->isDone(); }));
    };
    ASSERT_TRUE(jxgui::focusWindow(win()));
    ASSERT_TRUE(jxgui::pressKey("ctrl+s"));
    ASSERT_TRUE(pumpUntil([&] { return stepRan && !app->inModal(); }));
    EXPECT_EQ(doc->proposed, "A.txt");
    EXPECT_EQ(doc->written, "A");
    EXPECT_EQ(doc->writtenTo, dir + "/" + fieldAtSave);

    // Over: the menu and the document's controls take input again.
    EXPECT_EQ(jx_gtk_menu_test_state(0, 0) & 1, 1);
    ASSERT_TRUE(jxgui::clickAt(win(), doc->button->index(), 20, 10));
    EXPECT_TRUE(pumpUntil([&] { return doc->pressed == 1; }));
    ASSERT_TRUE(clickRow(2));
    EXPECT_TRUE(pumpUntil([&] { return doc->selected() == 2; }));
}

// An alert the panel asks (replace an existing file?) sits modal over the
// panel, not over the document; the panel stays modal over the document once
// the alert is answered.
TEST_F(GtkModal, AnAlertThePanelAsksSitsModalOverThePanel) {
    openDocument();
    if (HasFatalFailure()) return;
    {
        FILE* f = std::fopen((dir + "/A.txt").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    ASSERT_TRUE(clickRow(0));
    ASSERT_TRUE(pumpUntil([&] { return doc->selected() == 0; }));
    bool alertSeen = false;
    int alertModal = -1, alertOver = -1, panelHandle = 0;
    doc->duringPanel = [&] {
        JXFilePanel* panel = doc->panel.get();
        const int32_t pw = panel->window()->handle();
        // Save: the name exists, so the panel asks. A timer the test arms
        // reads the state once the alert is on screen, then answers it with
        // Escape (Cancel: the panel stays).
        struct Watch {
            static int tick(void* p) {
                auto* w = static_cast<std::function<bool()>*>(p);
                return (*w)() ? 0 : 1;  // removed once it answered
            }
        };
        std::function<bool()> watch = [&] {
            const unsigned long xid = jx_gtk_test_alert_xid();
            if (!xid) return false;
            alertSeen = true;
            alertOver = jx_gtk_test_alert_parent(&alertModal);
            jxgui::xdo("windowfocus --sync " + std::to_string(xid));
            jxgui::pressKey("Escape");
            return true;
        };
        // The alert waits for an Escape the timer types: if it goes astray,
        // the watchdog cancels the alert, then the panel, and the case fails.
        jxgui::GtkWatchdog dog(20000);
        const unsigned id = jx_gtk_test_every(5, &Watch::tick, &watch);
        const bool clicked = jxgui::clickAt(pw, -1, 389, 305);
        const bool seen = clicked && pumpUntil([&] { return alertSeen; });
        if (!seen) jx_gtk_test_every_stop(id);
        ASSERT_TRUE(seen);
        ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_alerts_open() == 0; }));
        dog.stop();
        EXPECT_FALSE(panel->isDone());
        EXPECT_TRUE(jx_gtk_test_modal(pw));  // the panel's session goes on
        EXPECT_EQ(jx_gtk_test_transient_for(pw), win());
        panelHandle = pw;
        panel->onCancel(nullptr);
    };
    ASSERT_TRUE(jxgui::focusWindow(win()));
    ASSERT_TRUE(jxgui::pressKey("ctrl+s"));
    ASSERT_TRUE(pumpUntil([&] { return alertSeen && !app->inModal(); }));
    EXPECT_EQ(alertModal, 1);
    EXPECT_EQ(alertOver, panelHandle);  // over the panel, not the document
    EXPECT_EQ(doc->written, "");
}

// ---- close boxes -------------------------------------------------------------------------------------
// The panel's close box (the window system's close request) cancels the
// panel, even as the application's only window, and the run goes on.
TEST_F(GtkModal, ThePanelsCloseBoxCancelsItAndTheRunGoesOn) {
    struct Starter : JXApplicationDelegate {
        std::string dir;
        bool runningAfter = false;
        char* answer = reinterpret_cast<char*>(1);
        Ref<JXWindow> main;
        Ref<ScriptedPanel> panel;
        int32_t applicationDidStart(JXApplication* a) override {
            panel = make<ScriptedPanel>();
            panel->onTurn = [this] {
                const int32_t pw = panel->window()->handle();
                jx_gtk_test_close_request(pw);
                ASSERT_TRUE(pumpUntil([&] { return panel->isDone(); }));
            };
            answer = panel->run("Open", dir.c_str());
            runningAfter = a->isRunning();
            main = make<JXWindow>();
            main->open("Main", JXRect{0, 0, 200, 100}, make<JXView>());
            a->addWindow(main);
            // The user closes the main window: now the run ends.
            jx_gtk_test_close_request(main->handle());
            return 0;
        }
    };
    Ref<Starter> d = make<Starter>();
    d->dir = dir;
    app->setDelegate(d);
    jx_gtk_test_watchdog(60000, 3);
    EXPECT_EQ(app->run(), 0);
    EXPECT_EQ(d->answer, nullptr);
    EXPECT_TRUE(d->runningAfter);
    EXPECT_FALSE(d->panel->window()->isOpen());
    EXPECT_FALSE(d->main->isOpen());
    d->main = nullptr;
    d->panel = nullptr;
}

// A window the program opened without adding it to the application: its
// close box closes it alone, and the application's window and run stay.
TEST_F(GtkModal, AnUnlistedWindowsCloseBoxClosesItAlone) {
    Ref<JXWindow> main = make<JXWindow>();
    main->open("Main", JXRect{0, 0, 200, 100}, make<JXView>());
    app->addWindow(main);
    Ref<JXWindow> tool = make<JXWindow>();
    tool->open("Tool", JXRect{0, 0, 120, 80}, make<JXView>());
    jx_gtk_test_close_request(tool->handle());
    ASSERT_TRUE(pumpUntil([&] { return !tool->isOpen(); }));
    EXPECT_TRUE(main->isOpen());
    EXPECT_EQ(app->windows()->count(), 1u);
    EXPECT_EQ(app->keyWindow(), main.get());
    main->close();
}

// ---- a window opened while a box is up -----------------------------------------------------------
// Opened while an alert alone, the native open or save dialog or the colour
// dialog is up (from inside the box's loop), a window takes no input: a real
// click on its button runs nothing, typing into its field lands nowhere; once
// the box ends it takes input. A watchdog ends a box that stays up.
class GtkBoxLate : public jxgui::GtkPanelTest {
protected:
    GtkBoxLate() : GtkPanelTest("boxlate") {}
};

struct LateTry {
    Ref<jxtest::LateWindow> late;
    JXApplication* app = nullptr;
    bool ran = false, tried = false;
    int pressed = -1;
    std::string typed = "?";
};

int tryLate(void* p) {
    auto* t = static_cast<LateTry*>(p);
    t->ran = true;  // once: its answer 0 ends the timer
    t->late->open(t->app, 0);
    // Clear of the box, which opens at the screen's corner without a window manager.
    unsigned long xid = 0;
    const int32_t w = t->late->window->handle();
    if (pumpUntil([&] { return (xid = jx_gtk_test_xid(w)) != 0; }) &&
        jxgui::xdo("windowmove --sync " + std::to_string(xid) + " 800 600") &&
        pumpUntil([&] { return jx_gtk_has_control(w, t->late->field->index()) != 0; }) &&
        jxgui::clickAt(w, t->late->button->index(), 20, 10) && jxgui::clickAt(w, t->late->field->index(), 12, 12) &&
        jxgui::typeText("zz")) {
        jx_gtk_test_take_input();
        t->pressed = t->late->pressed;
        t->typed = t->late->field->text();
        t->tried = true;
    }
    jx_gtk_test_end_modals();
    return 0;
}

TEST_F(GtkBoxLate, AWindowOpenedWhileABoxIsUpTakesNoInput) {
    for (const jxtest::Box kind : {jxtest::Box::alert, jxtest::Box::open, jxtest::Box::save, jxtest::Box::colour}) {
        SCOPED_TRACE(jxtest::boxName(kind));
        LateTry t;
        t.late = make<jxtest::LateWindow>();
        t.app = app.get();
        const unsigned id = jx_gtk_test_every(50, &tryLate, &t);
        jxgui::GtkWatchdog dog(20000);
        jxtest::runBox(kind, "Late test");
        dog.stop();
        if (!t.ran) jx_gtk_test_every_stop(id);
        ASSERT_TRUE(t.tried);
        EXPECT_EQ(t.pressed, 0) << "its button ran while the box was up";
        EXPECT_EQ(t.typed, "") << "typing landed in its field while the box was up";
        ASSERT_TRUE(t.late->window && t.late->window->isOpen());
        ASSERT_TRUE(jxgui::clickAt(t.late->window->handle(), t.late->button->index(), 20, 10));
        EXPECT_TRUE(pumpUntil([&] { return t.late->pressed == 1; })) << "after the box";
        t.late->window->close();
    }
}

}  // namespace
