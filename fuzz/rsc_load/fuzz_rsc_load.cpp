// Resource files of arbitrary bytes loaded as forms with the test driver: every
// form of the document, the tree-index identifiers and a few device classes,
// then the main menu and every menu tree. Invariants: a loaded instance lists
// one view per built object, its root first; a menu bar has at most as many
// menus as its tree has titles.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <vector>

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

    Ref<JXRscDoc> doc = JXRscReader::read(data, int32_t(size));

    // Loading depends only on the form id and the variant chosen for it (its
    // tree, class and orientation): a second load with all four equal does
    // the same work again and reaches nothing new, so each is done once.
    std::vector<std::tuple<int32_t, const JXRscTree*, int32_t, int32_t>> done;
    auto firstTime = [&](int32_t id, int32_t klass, int32_t orient) {
        int32_t gotClass = -1, gotOrient = 0;
        const JXRscTree* tree = JXRsc::selectTree(doc, id, klass, orient, &gotClass, &gotOrient);
        if (!tree || !tree->root) return true;  // nothing is built: the early return is cheap
        const auto key = std::make_tuple(id, tree, gotClass, gotOrient);
        if (std::find(done.begin(), done.end(), key) != done.end()) return false;
        done.push_back(key);
        return true;
    };

    // The one-call path (read, then load for the driver's device) on the
    // document already read: reading dominates the cost of an input, and a
    // second read of the same bytes takes the same path. The one-call
    // routine itself still sees every input that does not read.
    if (!doc) {
        check(!JXRsc::load(data, int32_t(size), 0, nullptr, nullptr));
        return 0;
    }
    if (firstTime(0, gDriver->formFactorClass(), gDriver->orientation()))
        checkInstance(JXRsc::loadDoc(doc, 0, nullptr, nullptr).get());

    for (int32_t i = 0; i < doc->formCount() && i < 8; ++i) {
        const int32_t id = doc->formAt(i)->formId;
        for (int32_t klass = 0; klass < 4; klass += 3)
            if (firstTime(id, klass, 2)) checkInstance(JXRsc::loadDocAs(doc, id, klass, 2, nullptr, nullptr).get());
    }
    for (int32_t t = 0; t < doc->treeCount() && t < 8; ++t) {
        if (firstTime(t, 1, 0)) checkInstance(JXRsc::loadDocAs(doc, t, 1, 0, nullptr, nullptr).get());
        if (Ref<JXMenuBar> mb = JXRsc::loadMenuBar(doc, t)) {
            const JXRscObject* bar = doc->treeAt(t)->root->childAt(0);
            check(int32_t(mb->menus()->count()) == bar->childCount());
        }
    }
    (void)JXRsc::loadMainMenu(doc);
    return 0;
}
