// A file panel or an alert run to its end, for the tests of a run that ends
// while one of them waits.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "toolkit/core/JXAlert.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXMenu.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/core/JXViewDriver.h"
#include "toolkit/panels/JXFilePanel.h"
#include "toolkit/panels/JXOpenPanel.h"
#include "toolkit/panels/JXSavePanel.h"

namespace jxtest {

// Runs the toolkit's file panel with the prompt `text` (1 when it gives a
// file, 0 when not), or an alert reading `text` with the buttons Delete and
// Keep, Keep the default (the button it answers).
inline int32_t runPanelOrAlert(bool panel, const char* text) {
    if (panel) {
        Ref<JXFilePanel> p = make<JXFilePanel>();
        char* got = p->run(text, nullptr);
        const int32_t answer = got ? 1 : 0;
        std::free(got);
        return answer;
    }
    Ref<JXAlert> a = make<JXAlert>();
    a->addLine(text);
    a->addButton("Delete");
    a->addButton("Keep");
    a->defaultButton = 1;
    return a->runModal();
}

// Every kind of box a program can run: the alert and the toolkit's panel
// above, the native open and save dialogs and the colour dialog; and a
// pop-up menu (of two items, over the application's first window), the
// other loop that waits for the user's answer.
enum class Box { alert, panel, open, save, colour, popUp };
constexpr Box kEveryBox[] = {Box::alert, Box::panel, Box::open, Box::save, Box::colour};
constexpr Box kEveryBoxAndPopUp[] = {Box::alert, Box::panel, Box::open, Box::save, Box::colour, Box::popUp};
inline const char* boxName(Box b) {
    switch (b) {
    case Box::alert: return "an alert";
    case Box::panel: return "the toolkit's file panel";
    case Box::open: return "the native open dialog";
    case Box::save: return "the native save dialog";
    case Box::colour: return "the colour dialog";
    case Box::popUp: return "a pop-up menu";
    }
    return "?";
}

// Runs the box titled or reading `text`: the alert's answer as above; 1
// when a file, colour or menu item was chosen, 0 when not.
inline int32_t runBox(Box b, const char* text) {
    char* got = nullptr;
    switch (b) {
    case Box::alert:
    case Box::panel:
        return runPanelOrAlert(b == Box::panel, text);
    case Box::open:
        got = JXOpenPanel::run(text, nullptr);
        break;
    case Box::save:
        got = JXSavePanel::run(text, nullptr, "notes.txt");
        break;
    case Box::colour: {
        int32_t r = 0, g = 0, bl = 0;
        return gDriver ? gDriver->pickColor(10, 20, 30, &r, &g, &bl) : 0;
    }
    case Box::popUp: {
        Ref<JXMenu> m = make<JXMenu>();
        m->setTitle(text);
        m->addItem("First", JXMenuItem::Action());
        m->addItem("Second", JXMenuItem::Action());
        Ref<JXWindow> w = gApp && gApp->windows()->count() ? jxCast<JXWindow>(gApp->windows()->get(0).get()) : nullptr;
        return m->popUp(w ? w->handle() : 1, 20, 20) ? 1 : 0;
    }
    }
    const int32_t answer = got ? 1 : 0;
    std::free(got);
    return answer;
}

}  // namespace jxtest
