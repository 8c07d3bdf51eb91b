// The toolkit's file panel on real GTK 4 under Xvfb, over a real temporary
// folder: it lists the folder's files, and real clicks (xdotool) on a row and
// on Open answer that file's path. The test's steps run inside the panel's
// own modal loop, each once the state it needs is there.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bridge-gtk/jx_gtk.h"
#include "bridge-gtk/jx_gtk_menus.h"
#include "support/GtkInput.h"
#include "support/GtkPanelTest.h"
#include "support/GtkWatchdog.h"
#include "support/ScriptedPanel.h"
#include "support/gui/Screen.h"
#include "toolkit/controls/JXButton.h"
#include "toolkit/core/JXAlert.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXGraphics.h"
#include "toolkit/core/JXImage.h"
#include "toolkit/core/JXMenu.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/media/JXPng.h"
#include "toolkit/panels/JXFilePanel.h"
#include "toolkit/text/JXTextField.h"

using jxgui::pumpUntil;
using jxtest::ScriptedPanel;

namespace {

void writeFile(const std::string& path, size_t bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::string data(bytes, 'x');
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
}

uint32_t pixelAt(JXWindow* w, int x, int y) {
    Ref<JXImage> img = w->snapshot(nullptr);
    if (!img || x >= img->width() || y >= img->height()) return 0xFF000000u;
    return img->pixels()[size_t(y) * size_t(img->width()) + size_t(x)] & 0xFFFFFFu;
}
uint32_t pen(int32_t p) { return jxPenColor(p) & 0xFFFFFFu; }

class GtkFilePanel : public jxgui::GtkPanelTest {
protected:
    GtkFilePanel() : GtkPanelTest("file-panel") {}
    void SetUp() override {
        GtkPanelTest::SetUp();
        if (HasFatalFailure()) return;
        writeFile(dir + "/alpha.txt", 1536);
        writeFile(dir + "/beta.dat", 10);
        writeFile(dir + "/notes.md", 0);
        writeFile(dir + "/.hidden", 3);
        ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0755), 0);
    }
    void TearDown() override {
        panel = nullptr;
        GtkPanelTest::TearDown();
    }
    std::vector<std::string> shown() const {
        std::vector<std::string> out;
        for (int32_t i = 0; i < panel->count(); ++i) out.push_back(panel->rowAt(i)->name());
        return out;
    }
    // The content point of row i's text area.
    static int rowY(int32_t i) { return 98 + i * FP_ROWH + FP_ROWH / 2; }
    JXButton* button(const char* title) const {
        Array* subs = panel->window()->contentView()->subviews();
        for (uint32_t i = 0; i < subs->count(); ++i) {
            auto* b = jxCast<JXButton>(subs->_readSlot(i));
            if (b && std::strcmp(b->title(), title) == 0) return b;
        }
        return nullptr;
    }

    Ref<ScriptedPanel> panel;
};

TEST_F(GtkFilePanel, ListsTheRealFolderAndAClickOnARowThenOpenAnswersIt) {
    panel = make<ScriptedPanel>();
    bool stepRan = false;
    panel->onTurn = [&] {
        stepRan = true;
        const int32_t win = panel->window()->handle();
        ASSERT_GT(win, 0);
        unsigned long xid = 0;
        int sx = 0, sy = 0;
        ASSERT_TRUE(jxgui::windowPoint(win, -1, 0, 0, &xid, &sx, &sy));
        // The real files, directories first, the hidden one left out.
        EXPECT_EQ(shown(), (std::vector<std::string>{"..", "sub", "alpha.txt", "beta.dat", "notes.md"}));
        EXPECT_STREQ(panel->pathLabel()->text(), dir.c_str());
        EXPECT_EQ(panel->rowAt(2)->size, 1536u);

        // What the user sees: the grey canvas, the white rows, the grey
        // scroll track with its full-height thumb (five rows fit).
        JXWindow* w = panel->window();
        ASSERT_TRUE(pumpUntil([&] { return pixelAt(w, 5, 285) == pen(8); }));
        EXPECT_EQ(pixelAt(w, 10 + 200, rowY(8)), pen(0));
        EXPECT_EQ(pixelAt(w, 10 + 316 - 14 + 1, 98 + 90), pen(9));
        EXPECT_EQ(pixelAt(w, 10 + 316 - 7, 98 + 90), pen(0));
        EXPECT_EQ(pixelAt(w, 334 + 80, 118 + 8), pen(9));  // the Manage box's top edge, past its title

        // A real click on the row of beta.dat selects it.
        ASSERT_TRUE(jxgui::clickAt(win, -1, 10 + 150, rowY(3)));
        ASSERT_TRUE(pumpUntil([&] { return std::strcmp(panel->selName(), "beta.dat") == 0; }));
        EXPECT_STREQ(panel->selField()->text(), "beta.dat");
        ASSERT_TRUE(pumpUntil([&] { return pixelAt(w, 10 + 150, rowY(3)) == pen(JX_PEN_SELECT); }));
        EXPECT_EQ(pixelAt(w, 10 + 150, rowY(2)), pen(0));

        // The picture for the README, with the row selected.
        Ref<JXImage> shot = w->snapshot(nullptr);
        ASSERT_TRUE(shot);
        Ref<Data> png = JXPng::encode(shot);
        ASSERT_TRUE(png);
        mkdir(JX_TEST_OUTPUT_DIR, 0755);
        if (FILE* f = std::fopen(JX_TEST_OUTPUT_DIR "/file-panel.png", "wb")) {
            std::fwrite(png->bytes(), 1, png->length(), f);
            std::fclose(f);
        }

        // A real click on Open ends the panel.
        JXButton* open = button("Open");
        ASSERT_NE(open, nullptr);
        ASSERT_TRUE(jxgui::clickAt(win, open->index(), 20, 12));
        ASSERT_TRUE(pumpUntil([&] { return panel->isDone(); }));
    };
    char* chosen = panel->run("Open a file", dir.c_str());
    EXPECT_TRUE(stepRan);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(std::string(chosen), dir + "/beta.dat");
    std::free(chosen);
    EXPECT_FALSE(panel->window()->isOpen());
    EXPECT_EQ(app->windows()->count(), 0u);  // the panel's window is gone from the application
    EXPECT_EQ(std::string(gFileLastDir), dir);
}

// A file whose name is not UTF-8 is listed with replacement marks, and the
// list, its scroll bar and every view painted after it still show.
TEST_F(GtkFilePanel, ANameThatIsNotUtf8LeavesTheRestOfTheWindowPainted) {
    writeFile(dir + "/b\xff\xfe" "d.txt", 7);
    panel = make<ScriptedPanel>();
    bool stepRan = false;
    panel->onTurn = [&] {
        stepRan = true;
        EXPECT_EQ(shown(), (std::vector<std::string>{"..", "sub", "alpha.txt", "beta.dat", "b\xff\xfe" "d.txt",
                                                     "notes.md"}));
        JXWindow* w = panel->window();
        ASSERT_TRUE(pumpUntil([&] { return pixelAt(w, 5, 285) == pen(8); }));
        struct Spot {
            const char* what;
            int x, y;
            int32_t pen;
        } spots[] = {
            {"an empty row below the names", 10 + 200, rowY(8), 0},
            {"the scroll track", 10 + 316 - 14 + 1, 98 + 90, 9},
            {"the scroll thumb", 10 + 316 - 7, 98 + 90, 0},
            {"the Manage box's edge", 334 + 80, 118 + 8, 9},
        };
        for (const Spot& s : spots) EXPECT_EQ(pixelAt(w, s.x, s.y), pen(s.pen)) << s.what;
        // The bad name's own row shows its text: dark pixels in it.
        Ref<JXImage> img = w->snapshot(nullptr);
        ASSERT_TRUE(img);
        int dark = 0;
        for (int y = rowY(4) - FP_ROWH / 2; y < rowY(4) + FP_ROWH / 2; ++y)
            for (int x = 14; x < 120; ++x)
                dark += (img->pixels()[size_t(y) * size_t(img->width()) + size_t(x)] & 0xFFFFFFu) < 0x808080u;
        EXPECT_GT(dark, 5);
        panel->onCancel(nullptr);
    };
    EXPECT_EQ(panel->run("Open a file", dir.c_str()), nullptr);
    EXPECT_TRUE(stepRan);
}

TEST_F(GtkFilePanel, ClickOnAFolderRowEntersItAndCancelAnswersNull) {
    writeFile(dir + "/sub/inner.txt", 5);
    panel = make<ScriptedPanel>();
    panel->onTurn = [&] {
        const int32_t win = panel->window()->handle();
        unsigned long xid = 0;
        int sx = 0, sy = 0;
        ASSERT_TRUE(jxgui::windowPoint(win, -1, 0, 0, &xid, &sx, &sy));
        ASSERT_TRUE(jxgui::clickAt(win, -1, 10 + 150, rowY(1)));  // "sub"
        ASSERT_TRUE(pumpUntil([&] { return std::string(panel->curDir()) == dir + "/sub"; }));
        EXPECT_EQ(shown(), (std::vector<std::string>{"..", "inner.txt"}));
        JXButton* cancel = button("Cancel");
        ASSERT_NE(cancel, nullptr);
        ASSERT_TRUE(jxgui::clickAt(win, cancel->index(), 20, 12));
        ASSERT_TRUE(pumpUntil([&] { return panel->isDone(); }));
    };
    EXPECT_EQ(panel->run("Open a file", dir.c_str()), nullptr);
    EXPECT_EQ(std::string(gFileLastDir), dir + "/sub");
}

}  // namespace

namespace {

// The save panel with real input: without a start folder it opens in the
// user's home folder; the wheel over the list scrolls it (the thumb moves on
// screen); a full path typed into the name field and Return save there.
TEST_F(GtkFilePanel, SavePanelStartsAtHomeScrollsByWheelAndSavesATypedPathOnReturn) {
    for (int i = 0; i < 25; ++i) writeFile(dir + "/file" + std::to_string(10 + i) + ".txt", 1);
    const char* home = std::getenv("HOME");
    const std::string savedHome = home ? home : "";
    setenv("HOME", dir.c_str(), 1);
    panel = make<ScriptedPanel>();
    bool stepRan = false;
    const std::string typed = dir + "/sub/typed.txt";
    panel->onTurn = [&] {
        stepRan = true;
        EXPECT_EQ(std::string(panel->curDir()), dir);
        JXWindow* w = panel->window();
        const int32_t win = w->handle();
        unsigned long xid = 0;
        int sx = 0, sy = 0;
        ASSERT_TRUE(jxgui::windowPoint(win, -1, 0, 0, &xid, &sx, &sy));
        const int thumbX = 10 + 316 - 7;
        int16_t ty0 = 0, th = 0, ty3 = 0;
        JXFileListView::thumbGeometry(panel->count(), 0, 180, &ty0, &th);
        JXFileListView::thumbGeometry(panel->count(), 3, 180, &ty3, &th);
        ASSERT_GT(ty3, ty0 + 1);
        ASSERT_TRUE(pumpUntil([&] { return pixelAt(w, thumbX, 98 + ty0 + 1) == pen(0); }));

        // One wheel step down over the list: three rows on, the thumb with them.
        ASSERT_TRUE(jxgui::moveTo(win, -1, 10 + 150, rowY(4)));
        ASSERT_TRUE(jxgui::xdo("click 5"));
        ASSERT_TRUE(pumpUntil([&] { return panel->scrollTop() == 3; }));
        ASSERT_TRUE(pumpUntil([&] { return pixelAt(w, thumbX, 98 + ty0 + 1) == pen(9); }));
        EXPECT_EQ(pixelAt(w, thumbX, 98 + ty3 + 1), pen(0));
        ASSERT_TRUE(jxgui::xdo("click 4"));
        ASSERT_TRUE(pumpUntil([&] { return panel->scrollTop() == 0; }));

        // A whole path typed into the name field, then Return.
        ASSERT_TRUE(jxgui::focusWindow(win));
        ASSERT_TRUE(jxgui::clickAt(win, panel->selField()->index(), 20, 10));
        ASSERT_TRUE(jxgui::pressKey("ctrl+a"));
        ASSERT_TRUE(jxgui::typeText(typed));
        ASSERT_TRUE(pumpUntil([&] { return std::string(panel->selField()->text()) == typed; }));
        ASSERT_TRUE(jxgui::pressKey("Return"));
        ASSERT_TRUE(pumpUntil([&] { return panel->isDone(); }));
    };
    char* chosen = panel->runSave("Save as", nullptr, "untitled.txt");
    if (home) setenv("HOME", savedHome.c_str(), 1);
    else unsetenv("HOME");
    EXPECT_TRUE(stepRan);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(std::string(chosen), typed);
    std::free(chosen);
}

}  // namespace

namespace {

// While the save panel runs over a document window, the application's menu
// shortcuts typed in it (real keys) reach neither the menu nor the document:
// Control+S opens no second panel, Control+W leaves the document open; Escape
// cancels the panel. Once it is over, Control+S runs the menu's item again.
TEST_F(GtkFilePanel, MenuShortcutsStayOutOfTheModalPanelAndEscapeCancelsIt) {
    using jxtest::DocumentMenus;
    DocumentMenus::install(app, JXRect{600, 80, 200, 120});
    const std::vector<std::string>& menuRan = DocumentMenus::ran;
    Ref<JXWindow> document = DocumentMenus::document;
    panel = make<ScriptedPanel>();
    bool stepRan = false;
    panel->onTurn = [&] {
        stepRan = true;
        const int32_t win = panel->window()->handle();
        const int32_t field = panel->selField()->index();
        ASSERT_TRUE(jxgui::focusWindow(win));
        ASSERT_TRUE(jxgui::clickAt(win, field, 20, 10));
        ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_has_focus(win, field); }));
        ASSERT_TRUE(jxgui::pressKey("ctrl+s"));
        ASSERT_TRUE(jxgui::pressKey("ctrl+w"));
        // The keys arrive in order: once the letter typed after them shows,
        // both shortcuts have been handled.
        ASSERT_TRUE(jxgui::typeText("z"));
        ASSERT_TRUE(pumpUntil([&] { return std::strchr(panel->selField()->text(), 'z') != nullptr; }));
        EXPECT_EQ(menuRan, std::vector<std::string>{});
        EXPECT_TRUE(document->isOpen());
        EXPECT_FALSE(panel->isDone());
        ASSERT_TRUE(jxgui::pressKey("Escape"));
        ASSERT_TRUE(pumpUntil([&] { return panel->isDone(); }));
    };
    EXPECT_EQ(panel->runSave("Save as", dir.c_str(), "untitled.txt"), nullptr);
    EXPECT_TRUE(stepRan);
    EXPECT_TRUE(document->isOpen());
    EXPECT_FALSE(app->inModal());

    // The shortcut is live again in the document.
    ASSERT_TRUE(jxgui::focusWindow(document->handle()));
    ASSERT_TRUE(jxgui::pressKey("ctrl+s"));
    EXPECT_TRUE(pumpUntil([&] { return !menuRan.empty(); }));
    EXPECT_EQ(menuRan, std::vector<std::string>{"save"});
    DocumentMenus::remove();
}

}  // namespace

namespace {

// Typing right as the save panel opens, with no click first: the proposed
// name opens selected, so the typed name takes its place.
TEST_F(GtkFilePanel, ANameTypedAsTheSavePanelOpensReplacesTheProposedName) {
    panel = make<ScriptedPanel>();
    bool stepRan = false;
    panel->onTurn = [&] {
        stepRan = true;
        ASSERT_TRUE(jxgui::focusWindow(panel->window()->handle()));
        ASSERT_TRUE(jxgui::typeText("new"));
        ASSERT_TRUE(jxgui::pressKey("Return"));
        ASSERT_TRUE(pumpUntil([&] { return panel->isDone(); }));
    };
    char* chosen = panel->runSave("Save as", dir.c_str(), "A.txt");
    EXPECT_TRUE(stepRan);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(std::string(chosen), dir + "/new");
    std::free(chosen);
}

// The open panel's name field with real typing and Return: a name of a file
// in the folder shown, a whole path typed over a selected row's name, and a
// name of nothing, which leaves the panel open (Escape then cancels it).
TEST_F(GtkFilePanel, ReturnInTheOpenPanelsNameFieldOpensATypedNameOrWholePath) {
    writeFile(dir + "/sub/inner.txt", 5);
    const struct Case {
        const char* what;
        int32_t clickRow;  // -1: none
        std::string typed;
        std::string chosen;  // "": the panel stays open
    } cases[] = {
        {"a name, no row selected", -1, "beta.dat", dir + "/beta.dat"},
        {"a whole path over the selected row's name", 2, dir + "/sub/inner.txt", dir + "/sub/inner.txt"},
        {"a name of nothing", -1, "missing.txt", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        panel = make<ScriptedPanel>();
        bool stayed = false;
        panel->onTurn = [&] {
            const int32_t win = panel->window()->handle();
            ASSERT_TRUE(jxgui::focusWindow(win));
            if (c.clickRow >= 0) {
                ASSERT_TRUE(jxgui::clickAt(win, -1, 10 + 150, rowY(c.clickRow)));
                ASSERT_TRUE(pumpUntil([&] { return panel->selectedRow() == c.clickRow; }));
            }
            ASSERT_TRUE(jxgui::clickAt(win, panel->selField()->index(), 20, 10));
            ASSERT_TRUE(jxgui::pressKey("ctrl+a"));
            ASSERT_TRUE(jxgui::typeText(c.typed));
            ASSERT_TRUE(pumpUntil([&] { return std::string(panel->selField()->text()) == c.typed; }));
            ASSERT_TRUE(jxgui::pressKey("Return"));
            if (c.chosen.empty()) {
                // Return was taken once a key typed after it shows.
                ASSERT_TRUE(jxgui::typeText("z"));
                ASSERT_TRUE(pumpUntil([&] { return std::strchr(panel->selField()->text(), 'z') != nullptr; }));
                stayed = !panel->isDone();
                ASSERT_TRUE(jxgui::pressKey("Escape"));
            }
            ASSERT_TRUE(pumpUntil([&] { return panel->isDone(); }));
        };
        char* chosen = panel->run("Open a file", dir.c_str());
        EXPECT_EQ(std::string(chosen ? chosen : ""), c.chosen);
        std::free(chosen);
        if (c.chosen.empty()) EXPECT_TRUE(stayed);
        std::free(gFileLastDir);
        gFileLastDir = nullptr;
    }
}

// An exception out of the panel's loop (here from an override the loop
// calls) leaves through run with the window closed, no longer the
// application's, and the modal session over.
TEST_F(GtkFilePanel, AnExceptionOutOfTheLoopClosesThePanelsWindow) {
    struct Thrown {};
    panel = make<ScriptedPanel>();
    int32_t win = 0;
    panel->onTurn = [&] {
        win = panel->window()->handle();
        EXPECT_TRUE(app->inModal());
        throw Thrown();
    };
    EXPECT_THROW(panel->run("Open a file", dir.c_str()), Thrown);
    EXPECT_FALSE(panel->window()->isOpen());
    EXPECT_EQ(app->windows()->count(), 0u);
    EXPECT_FALSE(app->inModal());
    char title[64];
    EXPECT_EQ(jx_gtk_test_title(win, title, sizeof title), 0) << "GTK still has the panel's window";
}

}  // namespace

namespace {

// The save panel as an application opens it: Control+S typed in a document
// window runs the File menu's Save, which asks for a name ("proposed.txt"
// proposed) in the panel. Each case types its keys the moment the shortcut
// is typed (one xdotool run: no wait for the panel), then checks the file
// the panel answered. Many panels run in one process, as in a session of
// real use; a panel whose keys went astray is ended by the watchdog, and its
// case fails in seconds.
// Text as xdotool keysyms, so that one `key` command types the shortcut and
// everything after it (letters, digits, '.', '/', '_').
std::string keysOf(const std::string& text) {
    std::string out;
    for (char c : text) {
        out += ' ';
        if (c == '.') out += "period";
        else if (c == '/') out += "slash";
        else if (c == '_') out += "underscore";
        else out += c;
    }
    return out;
}

struct SaveFromMenu {
    static inline std::function<void()> run, runOpen;
    static void save(JXMenuItem*) {
        if (run) run();
    }
    static void open(JXMenuItem*) {
        if (runOpen) runOpen();
    }
};

class GtkSaveFromMenu : public GtkFilePanel {
protected:
    void SetUp() override {
        GtkFilePanel::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(mkdir((dir + "/sub/deeper").c_str(), 0755), 0);
        Ref<JXMenuBar> bar = make<JXMenuBar>();
        Ref<JXMenu> file = bar->addMenu("File");
        file->addItem("Save", JXMenuItem::Action(&SaveFromMenu::save))->setShortcut('s', false);
        file->addItem("Open", JXMenuItem::Action(&SaveFromMenu::open))->setShortcut('o', false);
        app->setMenuBar(bar);
        document = make<JXWindow>();
        document->open("Document", JXRect{600, 80, 200, 120}, make<JXView>());
        app->addWindow(document);
    }
    void TearDown() override {
        SaveFromMenu::run = nullptr;
        SaveFromMenu::runOpen = nullptr;
        if (document) document->close();
        document = nullptr;
        GtkFilePanel::TearDown();
    }

    // One save: focuses the document, types Control+S and then `keys`
    // (keysyms) in one xdotool command; `during` runs inside the panel's loop
    // first when set, once the panel's window has settled (the keys then
    // wait for it). Answers the path saved, "" for none.
    std::string saveWith(const std::string& startDir, const std::string& keys, std::function<void()> during = {}) {
        std::string saved;
        bool ended = false;
        SaveFromMenu::run = [&] {
            // Each panel starts where its case says, not where the last one ended.
            std::free(gFileLastDir);
            gFileLastDir = nullptr;
            panel = make<ScriptedPanel>();
            if (during)
                panel->onTurn = [&] {
                    ASSERT_TRUE(jxgui::panelSettled(panel->window())) << "the panel's window never showed the panel alone";
                    during();
                };
            std::string seenAtEnd;
            // Ends a panel whose keys went astray. A panel takes a few
            // seconds on a loaded machine, the process's first one more.
            jxgui::GtkWatchdog dog(30000, [&] {
                if (seenAtEnd.empty() && panel->selField()) {
                    char shown[256] = "";
                    jx_gtk_test_entry_text(panel->window()->handle(), panel->selField()->index(), shown, sizeof shown);
                    seenAtEnd = std::string("the name field held \"") + shown + "\" in " + panel->curDir();
                }
                jxgui::endModals();
            });
            char* got = panel->runSave("Save as", startDir.c_str(), "proposed.txt");
            dog.stop();
            if (!seenAtEnd.empty()) ADD_FAILURE() << seenAtEnd;
            saved = got ? got : "";
            std::free(got);
            ended = true;
        };
        EXPECT_TRUE(jxgui::focusWindow(document->handle()));
        EXPECT_TRUE(pumpUntil([&] { return jx_gtk_test_has_focus(document->handle(), -1) != 0; }));
        if (during) {
            EXPECT_TRUE(jxgui::pressKey("ctrl+s"));
        } else {
            EXPECT_TRUE(jxgui::xdo("key --delay 5 ctrl+s" + keys));
        }
        EXPECT_TRUE(pumpUntil([&] { return ended; })) << "the shortcut opened no panel";
        return saved;
    }

    Ref<JXWindow> document;
};

// Keys typed right after the shortcut all reach the panel's name field, the
// first panels of the process included: the name saved is the name typed.
TEST_F(GtkSaveFromMenu, KeysTypedRightAfterTheShortcutAllReachTheNameField) {
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE("panel " + std::to_string(i + 1));
        const std::string name = "typed" + std::to_string(i) + ".txt";
        EXPECT_EQ(saveWith(dir, keysOf(name) + " Return"), dir + "/" + name);
    }
}

// A real double click on a row acts once: the second press lands on the
// listing the first brought up, and is no click on the row now under it. On
// a folder the panel enters it once (its own first folder sits under the
// pointer then), on ".." it goes up one level (".." again under the
// pointer), on a file it does what a click does; two clicks further apart
// are two clicks. The save panel then saves
// in the folder the user chose; the open panel opens the file double-clicked
// or, cancelled, remembers the folder it ended in.
TEST_F(GtkSaveFromMenu, ADoubleClickOnARowActsOnce) {
    const std::string sub = dir + "/sub", deeper = sub + "/deeper";
    const struct {
        const char* what;
        std::string start;
        int32_t row;
        std::string folder;  // where the panel is once the double click was taken
        std::string chosen;  // the row's name in the name field, "" for a folder
        bool apart = false;  // two clicks further apart than the double-click time instead
    } cases[] = {
        {"a folder holding a folder", dir, 1, sub, ""},
        {"\"..\" under \"..\"", deeper, 0, sub, ""},
        {"a file", dir, 2, dir, "alpha.txt"},
        {"two clicks on a folder holding a folder", dir, 1, deeper, "", true},
    };
    for (const auto& c : cases) {
        for (const bool save : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (save ? ", save panel" : ", open panel"));
            std::string folder, chosen;
            auto doubleClick = [&] {
                const int32_t win = panel->window()->handle();
                ASSERT_TRUE(jxgui::focusWindow(win));
                ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_has_focus(win, panel->selField()->index()) != 0; }));
                if (c.apart) {
                    // Each click a sequence of its own (see jxgui::press).
                    ASSERT_TRUE(jxgui::clickAt(win, -1, 10 + 150, rowY(c.row)));
                    ASSERT_TRUE(jxgui::clickAt(win, -1, 10 + 150, rowY(c.row)));
                } else {
                    ASSERT_TRUE(jxgui::doubleClickAt(win, -1, 10 + 150, rowY(c.row)));
                }
                jx_gtk_test_take_input();  // both presses handled
                folder = panel->curDir();
                chosen = panel->selName();
            };
            if (save) {
                const std::string saved = saveWith(c.start, "", [&] {
                    doubleClick();
                    ASSERT_TRUE(jxgui::xdo("key --delay 5" + keysOf("new.txt") + " Return"));
                    ASSERT_TRUE(pumpUntil([&] { return panel->isDone(); }));
                });
                EXPECT_EQ(saved, c.folder + "/new.txt");
            } else {
                std::free(gFileLastDir);
                gFileLastDir = nullptr;
                panel = make<ScriptedPanel>();
                panel->onTurn = [&] {
                    ASSERT_TRUE(jxgui::panelSettled(panel->window()));
                    doubleClick();
                    JXButton* end = button(c.chosen.empty() ? "Cancel" : "Open");
                    ASSERT_NE(end, nullptr);
                    ASSERT_TRUE(jxgui::clickAt(panel->window()->handle(), end->index(), 20, 12));
                    ASSERT_TRUE(pumpUntil([&] { return panel->isDone(); }));
                };
                jxgui::GtkWatchdog dog(30000);
                char* got = panel->run("Open a file", c.start.c_str());
                dog.stop();
                EXPECT_EQ(std::string(got ? got : ""), c.chosen.empty() ? "" : c.folder + "/" + c.chosen);
                std::free(got);
                EXPECT_EQ(std::string(gFileLastDir ? gFileLastDir : ""), c.folder);
            }
            EXPECT_EQ(folder, c.folder);
            EXPECT_EQ(chosen, c.chosen);
        }
    }
}

// After the panel goes into a folder, whichever way, the name field holds a
// name the next typing replaces: typing a name and Return saves that name
// in the folder. Every way into a folder: its name (selected first or not)
// or a path typed with Return, one folder after another, ".." typed, a
// click or a double click on a folder's row (the second press lands below
// the new folder's rows) or a click on "..". A click or double click on a
// file's row puts its name in the field the same way. The keys are typed
// once the panel is up and has the focus.
TEST_F(GtkSaveFromMenu, ANameTypedAfterEnteringAFolderIsTheNameSaved) {
    const std::string sub = dir + "/sub";
    struct Case {
        const char* what;
        std::string start;
        int32_t clickRow;  // the row clicked first, -1 for none
        std::string keys;  // keysyms typed then
        std::string saved;
        int clicks = 1;  // presses on the row: 2 for a double click
    };
    const std::string name = keysOf("new.txt") + " Return";
    const Case cases[] = {
        {"name selected first, Return", dir, -1, " ctrl+a" + keysOf("sub") + " Return" + name, sub + "/new.txt"},
        {"name, Return", dir, -1, keysOf("sub") + " Return" + name, sub + "/new.txt"},
        {"path, Return", dir, -1, keysOf("sub/deeper") + " Return" + name, sub + "/deeper/new.txt"},
        {"one folder after another", dir, -1, keysOf("sub") + " Return" + keysOf("deeper") + " Return" + name,
         sub + "/deeper/new.txt"},
        {"dot dot, Return", sub, -1, keysOf("..") + " Return" + name, dir + "/new.txt"},
        {"a click on a folder's row", dir, 1, name, sub + "/new.txt"},
        {"a click on the dot dot row", sub, 0, name, dir + "/new.txt"},
        {"a double click on a folder's row", sub, 1, name, sub + "/deeper/new.txt", 2},
        {"a click on a file's row", dir, 2, name, dir + "/new.txt"},
        {"a double click on a file's row", dir, 3, name, dir + "/new.txt", 2},
    };
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", round " + std::to_string(round + 1));
            const std::string saved = saveWith(c.start, "", [&] {
                const int32_t win = panel->window()->handle();
                ASSERT_TRUE(jxgui::focusWindow(win));
                ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_has_focus(win, panel->selField()->index()) != 0; }));
                if (c.clickRow >= 0) {
                    const std::string start = panel->curDir();
                    ASSERT_TRUE(c.clicks == 2 ? jxgui::doubleClickAt(win, -1, 10 + 150, rowY(c.clickRow))
                                              : jxgui::clickAt(win, -1, 10 + 150, rowY(c.clickRow)));
                    ASSERT_TRUE(pumpUntil([&] { return panel->curDir() != start || panel->selName()[0]; }));
                }
                ASSERT_TRUE(jxgui::xdo("key --delay 5" + c.keys));
                ASSERT_TRUE(pumpUntil([&] { return panel->isDone(); }));
            });
            EXPECT_EQ(saved, c.saved);
        }
    }
}

}  // namespace

namespace {

// Pumps until cond() holds or `ms` have passed: a wait that fails in seconds.
bool pumpWithin(int ms, const std::function<bool()>& cond) {
    const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    return pumpUntil([&] { return cond() || std::chrono::steady_clock::now() > due; }) && cond();
}

// ---- the panel's window and the menu bar -------------------------------------------------------
// Why the screen shows more than the panel in its window ("" when it shows
// the panel alone): once GTK has given the window the panel's size (a bar
// above the content makes it taller) and drawn it again, the window's first
// rows, above the panel's first label, are the panel's grey canvas across
// the whole width; a menu bar would show its own background and titles there.
std::string moreThanThePanel(JXWindow* w) {
    const int32_t win = w->handle();
    unsigned long xid = 0;
    int width = 0, height = 0;
    const JXRect want = w->contentView()->frame();
    const bool sized = pumpWithin(2000, [&] {
        xid = jx_gtk_test_xid(win);
        return xid && jxgui::windowSize(xid, &width, &height) && width == want.w && height == want.h;
    });
    std::string more;
    if (!sized)
        more = "the window is " + std::to_string(width) + " x " + std::to_string(height) + ", the panel " +
               std::to_string(want.w) + " x " + std::to_string(want.h) + "; ";
    if (!xid) return more;
    w->snapshot(nullptr);      // two frames drawn: the screen is current
    jx_gtk_test_take_input();  // and the X server has done GTK's drawing
    const int rows = 8;
    std::vector<uint32_t> px;
    if (!jxgui::windowPixels(xid, 0, 0, want.w, rows, &px)) return more + "the window's pixels cannot be read";
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < want.w; ++x)
            if (const uint32_t p = px[size_t(y) * size_t(want.w) + size_t(x)]; p != pen(8)) {
                char at[96];
                std::snprintf(at, sizeof at, "the window's (%d, %d) shows %06x, not the canvas", x, y, unsigned(p));
                return more + at;
            }
    return more;
}

// Chooses File > Save in the window's menu bar as a user does: a real click
// on the title above the content opens the menu, which starts on its first
// item, Save; Return runs it. "" when Save ran, else what went wrong; no menu
// is left open.
std::string chooseSaveFromBar(int32_t win) {
    bool saveRan = false;
    SaveFromMenu::run = [&] { saveRan = true; };
    std::string menu;
    const bool opened = jxgui::focusWindow(win) && jxgui::clickAt(win, -1, 20, -8) && pumpWithin(5000, [&] {
        char buf[200];
        if (!jx_gtk_menu_test_bar_menu(win, buf, sizeof buf)) return false;
        menu = buf;
        return true;
    });
    bool ran = false;
    if (opened && menu.find("Save") != std::string::npos && jxgui::pressKey("Return"))
        ran = pumpWithin(5000, [&] { return saveRan; });
    if (opened && !ran) jxgui::pressKey("Escape");
    SaveFromMenu::run = nullptr;
    if (!opened) return "no menu opened from the bar";
    if (!ran) return "Save did not run from the menu \"" + menu + "\"";
    return "";
}

// Answers the alert on screen with Escape, from a timer its loop runs, once
// the panel's window beneath it was looked at.
struct AlertAnswer {
    JXWindow* panel = nullptr;
    bool seen = false;
    std::string during;
    static int tick(void* p) {
        auto* a = static_cast<AlertAnswer*>(p);
        const unsigned long xid = jx_gtk_test_alert_xid();
        if (!xid) return 1;
        a->seen = true;
        a->during = moreThanThePanel(a->panel);
        jxgui::xdo("windowfocus --sync " + std::to_string(xid));
        jxgui::pressKey("Escape");
        return 0;
    }
};

// The toolkit's panels, opened as a user opens them by a menu shortcut typed
// in the document window (real keys), show the panel alone in their window:
// no menu bar, nor in a panel opened from a panel, nor under and after an
// alert the panel asks. Once the panel ends, the document's menu bar is there
// and works: a real click on its title opens the menu, Return runs its item.
TEST_F(GtkSaveFromMenu, APanelsWindowShowsNoMenuBarAndTheDocumentsBarWorksAfter) {
    enum class Inner { none, panel, alert };
    const struct Case {
        const char* what;
        const char* key;
        Inner inner;
    } cases[] = {
        {"the save panel", "ctrl+s", Inner::none},
        {"the open panel", "ctrl+o", Inner::none},
        {"an open panel from the save panel", "ctrl+s", Inner::panel},
        {"an alert in the save panel", "ctrl+s", Inner::alert},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool ended = false;
        std::vector<std::pair<std::string, std::string>> seen;  // where looked, what was more
        auto look = [&](const char* where, JXWindow* w) { seen.emplace_back(where, moreThanThePanel(w)); };
        auto runPanel = [&](bool save) {
            std::free(gFileLastDir);
            gFileLastDir = nullptr;
            panel = make<ScriptedPanel>();
            panel->onTurn = [&] {
                JXWindow* outer = panel->window();
                look("the panel", outer);
                if (c.inner == Inner::panel) {
                    Ref<ScriptedPanel> inner = make<ScriptedPanel>();
                    inner->onTurn = [&] {
                        look("the inner panel", inner->window());
                        look("the outer panel under it", outer);
                        inner->onCancel(nullptr);
                    };
                    EXPECT_EQ(inner->run("Open", dir.c_str()), nullptr);
                    look("the outer panel after it", outer);
                } else if (c.inner == Inner::alert) {
                    AlertAnswer answer;
                    answer.panel = outer;
                    const unsigned id = jx_gtk_test_every(5, &AlertAnswer::tick, &answer);
                    Ref<JXAlert> a = make<JXAlert>();
                    a->addLine("Replace it?");
                    a->addButton("Replace");
                    a->addButton("Cancel");
                    a->runModal();
                    if (!answer.seen) jx_gtk_test_every_stop(id);
                    EXPECT_TRUE(answer.seen) << "the alert did not show";
                    if (answer.seen) seen.emplace_back("the panel under the alert", answer.during);
                    look("the panel after the alert", outer);
                }
                panel->onCancel(nullptr);
            };
            // Input gone astray ends the alert, then the panels, in seconds.
            jxgui::GtkWatchdog dog(20000);
            char* got = save ? panel->runSave("Save as", dir.c_str(), "proposed.txt") : panel->run("Open", dir.c_str());
            dog.stop();
            std::free(got);
            ended = true;
        };
        SaveFromMenu::run = [&] { runPanel(true); };
        SaveFromMenu::runOpen = [&] { runPanel(false); };
        // The document's window has the keys: its menu's shortcuts work
        // wherever its focus is (the last case's menu left it in the bar).
        ASSERT_TRUE(jxgui::focusWindow(document->handle()));
        ASSERT_TRUE(jxgui::pressKey(c.key));
        ASSERT_TRUE(pumpWithin(5000, [&] { return ended; })) << "the shortcut opened no panel";
        SaveFromMenu::runOpen = nullptr;
        ASSERT_FALSE(seen.empty());
        for (const auto& [where, more] : seen) EXPECT_EQ(more, "") << where;

        // The document's bar works.
        EXPECT_EQ(chooseSaveFromBar(document->handle()), "");
    }
}

// A window of the application's own run as a modal session's window shows
// no menu bar while the session runs; when it stays open after the session,
// its bar is back and works: a real click on its title opens the menu,
// Return runs its item.
TEST_F(GtkSaveFromMenu, AWindowThatOutlivesItsSessionTakesTheMenuBarBack) {
    struct Grey : JXView {
        void drawRect(JXGraphics* g, JXRect) override { g->fillRect(bounds(), 8); }
    };
    Ref<JXWindow> tool = make<JXWindow>();
    bool ended = false;
    std::string during;
    SaveFromMenu::run = [&] {
        tool->open("Tool", JXRect{0, 0, 300, 200}, make<Grey>());
        app->addWindow(tool);
        {
            JXModalSession session(tool);
            during = moreThanThePanel(tool);
        }
        ended = true;
    };
    ASSERT_TRUE(jxgui::focusWindow(document->handle()));
    ASSERT_TRUE(jxgui::pressKey("ctrl+s"));
    ASSERT_TRUE(pumpWithin(5000, [&] { return ended; })) << "the shortcut did not run";
    EXPECT_EQ(during, "") << "during the session";
    ASSERT_TRUE(tool->isOpen());

    const int32_t win = tool->handle();
    // The bar is laid out above the content again, and works.
    int x = 0, y = 0;
    ASSERT_TRUE(pumpWithin(5000, [&] { return jx_gtk_test_surface_point(win, -1, 0, 0, &x, &y) && y > 0; }))
        << "no bar above the window's content after the session";
    // The content kept its size: the window grew by the bar.
    int w = 0, h = 0;
    EXPECT_TRUE(pumpWithin(5000, [&] {
        return jxgui::windowSize(jx_gtk_test_xid(win), &w, &h) && w == 300 && h == 200 + y;
    })) << "the window is " << w << " x " << h << " with a bar of " << y;
    EXPECT_EQ(chooseSaveFromBar(win), "");
    tool->close();
}

// ---- the name field taking the keys back ----------------------------------------------------
// Answers the alert on screen with a key, from a timer its loop runs.
struct AlertKey {
    std::string key;
    bool answered = false;
    static int tick(void* p) {
        auto* a = static_cast<AlertKey*>(p);
        const unsigned long xid = jx_gtk_test_alert_xid();
        if (!xid) return 1;
        jxgui::xdo("windowfocus --sync " + std::to_string(xid));
        jxgui::pressKey(a->key);
        a->answered = true;
        return 0;
    }
};

// Back in the name field after the panel asked something about the name
// (whether to replace a file, answered Cancel by Escape; that the folder
// typed is not there, answered OK by Return), however it was asked (Return
// in the field, a click on Save, Space on Save), the field's text is
// selected: the name typed next and Return save that name alone.
TEST_F(GtkSaveFromMenu, ANameTypedAfterTheFieldsQuestionIsAnsweredIsTheNameSaved) {
    writeFile(dir + "/exists.txt", 4);
    enum class By { returnInField, clickOnSave, spaceOnSave };
    const struct Case {
        const char* what;
        std::string first;  // keysyms typed, then the way of asking
        const char* answer;
        By by = By::returnInField;
    } cases[] = {
        {"Replace it? answered Cancel", keysOf("exists.txt"), "Escape"},
        {"no such folder, answered OK", keysOf("nowhere/x.txt"), "Return"},
        {"Replace it? asked by a click on Save, answered Cancel", keysOf("exists.txt"), "Escape", By::clickOnSave},
        {"Replace it? asked by Space on Save, answered Cancel", keysOf("exists.txt"), "Escape", By::spaceOnSave},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string saved = saveWith(dir, "", [&] {
            const int32_t win = panel->window()->handle();
            const int32_t field = panel->selField()->index();
            ASSERT_TRUE(jxgui::focusWindow(win));
            ASSERT_TRUE(pumpWithin(5000, [&] { return jx_gtk_test_has_focus(win, field) != 0; }));
            JXButton* save = button("Save");
            ASSERT_NE(save, nullptr);
            AlertKey answer{c.answer};
            if (c.by == By::returnInField) {
                const unsigned id = jx_gtk_test_every(5, &AlertKey::tick, &answer);
                ASSERT_TRUE(jxgui::xdo("key --delay 5" + c.first + " Return"));
                const bool asked = pumpWithin(5000, [&] { return answer.answered; });
                if (!asked) jx_gtk_test_every_stop(id);
            } else {
                ASSERT_TRUE(jxgui::xdo("key --delay 5" + c.first));
                ASSERT_TRUE(pumpWithin(5000, [&] { return std::strcmp(panel->selField()->text(), "exists.txt") == 0; }));
                if (c.by == By::spaceOnSave) {
                    ASSERT_TRUE(panel->window()->makeFirstResponder(save));
                    ASSERT_TRUE(pumpWithin(5000, [&] { return jx_gtk_test_has_focus(win, save->index()) != 0; }));
                }
                const unsigned id = jx_gtk_test_every(5, &AlertKey::tick, &answer);
                ASSERT_TRUE(c.by == By::clickOnSave ? jxgui::clickAt(win, save->index(), 45, 15)
                                                    : jxgui::pressKey("space"));
                const bool asked = pumpWithin(5000, [&] { return answer.answered; });
                if (!asked) jx_gtk_test_every_stop(id);
            }
            const bool back = pumpWithin(5000, [&] {
                return answer.answered && !jx_gtk_test_alert_xid() && jx_gtk_test_has_focus(win, field) != 0;
            });
            ASSERT_TRUE(back) << "the question was not answered, or the name field did not take the keys back";
            ASSERT_TRUE(jxgui::xdo("key --delay 5" + keysOf("new7.txt") + " Return"));
            ASSERT_TRUE(pumpWithin(5000, [&] { return panel->isDone(); }));
        });
        EXPECT_EQ(saved, dir + "/new7.txt");
    }
}

// Keys typed in one burst with the shortcut, while the program runs (another
// process types them as it likes, at several speeds: the panel opens while
// they come), all reach the name field: Return afterwards saves the name.
TEST_F(GtkSaveFromMenu, KeysOfOneBurstWithTheShortcutAllReachTheNameField) {
    int n = 0;
    for (int delay : {0, 12, 30, 60}) {
        for (int round = 0; round < 3; ++round) {
            const std::string name = "same" + std::to_string(++n) + ".txt";
            SCOPED_TRACE("--delay " + std::to_string(delay) + ", " + name);
            std::atomic<bool> typed{false};
            std::thread burst;
            std::string saved;
            bool ended = false;
            SaveFromMenu::run = [&] {
                std::free(gFileLastDir);
                gFileLastDir = nullptr;
                panel = make<ScriptedPanel>();
                panel->onTurn = [&] {
                    // Return once the burst is typed: after its keys.
                    ASSERT_TRUE(pumpWithin(5000, [&] { return typed.load(); }));
                    ASSERT_TRUE(jxgui::pressKey("Return"));
                    ASSERT_TRUE(pumpWithin(5000, [&] { return panel->isDone(); }));
                };
                jxgui::GtkWatchdog dog(10000);
                char* got = panel->runSave("Save as", dir.c_str(), "proposed.txt");
                dog.stop();
                saved = got ? got : "";
                std::free(got);
                ended = true;
            };
            ASSERT_TRUE(jxgui::focusWindow(document->handle()));
            ASSERT_TRUE(pumpWithin(5000, [&] { return jx_gtk_test_has_focus(document->handle(), -1) != 0; }));
            burst = std::thread([&] {
                jxgui::xdo("key ctrl+s type --delay " + std::to_string(delay) + " " + name);
                typed = true;
            });
            const bool opened = pumpWithin(15000, [&] { return ended; });
            burst.join();
            SaveFromMenu::run = nullptr;
            ASSERT_TRUE(opened) << "the shortcut opened no panel";
            EXPECT_EQ(saved, dir + "/" + name);
        }
    }
}

}  // namespace
