// A file panel or an alert run to its end, for the tests of a run that ends
// while one of them waits.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "toolkit/core/JXAlert.h"
#include "toolkit/panels/JXFilePanel.h"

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

}  // namespace jxtest
