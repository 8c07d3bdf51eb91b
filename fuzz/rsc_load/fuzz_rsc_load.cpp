// Resource files of arbitrary bytes loaded as forms with the test driver: every
// form of the document, the tree-index identifiers and a few device classes,
// then the main menu and every menu tree. Invariants: a loaded instance lists
// one view per built object, its root first; a menu bar has at most as many
// menus as its tree has titles.
#include <cstddef>
#include <cstdint>

#include "support/JXTestDriver.h"
#include "toolkit/core/JXMenu.h"
#include "toolkit/core/JXView.h"
#include "toolkit/resources/JXRsc.h"
#include "toolkit/resources/JXRscInstance.h"
#include "toolkit/resources/JXRscReader.h"

namespace {

void check(bool ok) {
    if (!ok) __builtin_trap();
}

void checkInstance(JXRscInstance* ni) {
    if (!ni) return;
    check(ni->root != nullptr);
    check(ni->objs->count() == ni->views->count());
    check(ni->views->get(0).get() == ni->root.get());
    check(ni->tops->count() == ni->topRecs->count());
    check(ni->bound >= 0 && ni->skipped >= 0 && ni->outOfScope >= 0);
    check(ni->viewFor(ni->tree->root) == ni->root.get());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    // A driver of its own for each input, released with it: one kept across
    // inputs grows its call log on every run, and memory that grows during
    // an input makes the fuzzer run a full leak check after it.
    struct Installed {
        Ref<JXTestDriver> driver = JXTestDriver::install(JXTestMode::Gtk);
        ~Installed() { gDriver = nullptr; }
    } installed;

    // The one-call path: read, load for the driver's device, release the document.
    checkInstance(JXRsc::load(data, int32_t(size), 0, nullptr, nullptr).get());

    Ref<JXRscDoc> doc = JXRscReader::read(data, int32_t(size));
    if (!doc) return 0;
    for (int32_t i = 0; i < doc->formCount() && i < 8; ++i) {
        const int32_t id = doc->formAt(i)->formId;
        for (int32_t klass = 0; klass < 4; klass += 3) checkInstance(JXRsc::loadDocAs(doc, id, klass, 2, nullptr, nullptr).get());
    }
    for (int32_t t = 0; t < doc->treeCount() && t < 8; ++t) {
        checkInstance(JXRsc::loadDocAs(doc, t, 1, 0, nullptr, nullptr).get());
        if (Ref<JXMenuBar> mb = JXRsc::loadMenuBar(doc, t)) {
            const JXRscObject* bar = doc->treeAt(t)->root->childAt(0);
            check(int32_t(mb->menus()->count()) == bar->childCount());
        }
    }
    (void)JXRsc::loadMainMenu(doc);
    return 0;
}
