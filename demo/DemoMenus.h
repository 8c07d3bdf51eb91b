// The demo's menu bar: File, Edit, View and Help, each item doing something
// the user sees in the gallery window's title, and an About alert. Nothing
// here runs unless the user chooses an item, so an unattended run
// (JX_AUTOQUIT) never meets a modal dialog.
#pragma once

#include <cstdio>
#include <ctime>

#include "toolkit/core/JXAlert.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXMenu.h"
#include "toolkit/core/JXViewDriver.h"
#include "toolkit/core/JXWindow.h"

namespace demomenus {

inline const char kTitle[] = "Jaxtor gallery";

struct State {
    Weak<JXWindow> window;  // the gallery window, whose title shows what the items did
    Weak<JXMenuBar> bar;
    bool clockShown = false;
    char note[400] = "";
};
inline State gState;

inline void showTitle() {
    JXWindow* w = gState.window.get();
    if (!w) return;
    char title[600];
    char clock[32] = "";
    if (gState.clockShown) {
        const std::time_t now = std::time(nullptr);
        std::strftime(clock, sizeof clock, " (%H:%M:%S)", std::localtime(&now));
    }
    std::snprintf(title, sizeof title, "%s%s%s%s", kTitle, gState.note[0] ? " - " : "", gState.note, clock);
    w->setTitle(title);
}

inline void setNote(const char* s) {
    std::snprintf(gState.note, sizeof gState.note, "%s", s ? s : "");
    showTitle();
}

// ---- File ----
inline void openFile(JXMenuItem*) {
    char path[1024] = "";
    if (!gDriver || !gDriver->hasNativeFileOpen()) return setNote("no file dialog here");
    if (gDriver->fileOpen("Open a file", "", path, sizeof path)) setNote(path);
    else setNote("nothing opened");
}
inline void quit(JXMenuItem*) {
    if (Ref<JXApplication> app = gApp) app->stop();
}

// ---- Edit ----
inline void chooseColour(JXMenuItem*) {
    int32_t r = 0, g = 0, b = 0;
    if (!gDriver || !gDriver->hasNativeColorPicker()) return setNote("no colour picker here");
    char s[32];
    if (!gDriver->pickColor(40, 120, 200, &r, &g, &b)) return setNote("no colour chosen");
    std::snprintf(s, sizeof s, "colour #%02X%02X%02X", unsigned(r), unsigned(g), unsigned(b));
    setNote(s);
}
inline void clearNote(JXMenuItem*) { setNote(""); }

// ---- View ----
inline void toggleClock(JXMenuItem*) {
    gState.clockShown = !gState.clockShown;
    if (JXMenuBar* bar = gState.bar.get()) bar->setChecked(2, 0, gState.clockShown);
    showTitle();
}

// ---- Help ----
inline void about(JXMenuItem*) {
    Ref<JXAlert> a = make<JXAlert>();
    a->addLine("Jaxtor 1.0");
    a->addLine("A cross-platform GUI toolkit in C++20.");
    a->addLine("This demo shows its self-drawn views and native controls.");
    a->addButton("OK");
    a->runModal();
}

// Builds the bar and gives it to the application; window is the gallery.
inline void install(JXApplication* app, JXWindow* window) {
    gState.window = window;
    Ref<JXMenuBar> bar = make<JXMenuBar>();
    Ref<JXMenu> file = bar->addMenu("File");
    file->addItem("Open...", JXMenuItem::Action(&openFile))->setShortcut('O', false);
    file->addSeparator();
    file->addItem("Quit", JXMenuItem::Action(&quit))->setShortcut('Q', false);
    Ref<JXMenu> edit = bar->addMenu("Edit");
    edit->addItem("Undo", JXMenuItem::Action(&clearNote))->enabled = false;  // nothing to undo in a demo
    edit->addSeparator();
    edit->addItem("Choose Colour...", JXMenuItem::Action(&chooseColour))->setShortcut('K', true);
    edit->addItem("Clear Title Note", JXMenuItem::Action(&clearNote));
    Ref<JXMenu> view = bar->addMenu("View");
    view->addItem("Clock in Title", JXMenuItem::Action(&toggleClock))->setShortcut('T', true);
    Ref<JXMenu> help = bar->addMenu("Help");
    help->addItem("About Jaxtor", JXMenuItem::Action(&about));
    gState.bar = bar.get();
    app->setMenuBar(bar);
}

}  // namespace demomenus
