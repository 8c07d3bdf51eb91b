/*
 * Keeps a tree of views as nodes in a store obtained from the installed driver, beside an array
 * that holds the view object for each node index. Frames, flags and parent links are written to
 * and read from the driver on every call; with no driver the setters do nothing and the getters
 * answer zero, false, null or -1. Nodes come in through append, which adds node and view together,
 * or through adopt followed by one bind per node. The dirty area is kept here instead, gathered by
 * markDirty and handed over by takeDirty.
 */
#include "toolkit/core/JXViewTree.h"

#include "foundation/String.h"
#include "foundation/Log.h"
#include "toolkit/core/JXViewDriver.h"

JX_DEFINE_CLASS(JXViewTree, Object)

namespace {
// Narrows the driver's 32-bit values to the 16-bit fields of JXRect. Only the low 16 bits survive,
// so 40000 would come back as -25536; coordinates have to stay within -32768 to 32767.
inline JXRect rect16(int32_t x, int32_t y, int32_t w, int32_t h) {
    return JXRect{int16_t(x), int16_t(y), int16_t(w), int16_t(h)};
}
}  // namespace

JXViewTree::JXViewTree() : views_(make<Array>()) {
    if (gDriver) structHandle_ = gDriver->structNew();
}

// A tree made before any driver was installed (a window built before the
// application) takes its store from the driver on first use.
void* JXViewTree::store() const {
    // Runs even from const getters, so a mere read can create the store. While there is still no
    // driver the handle stays null and the next call tries again.
    if (!structHandle_ && gDriver) structHandle_ = gDriver->structNew();
    return structHandle_;
}

void JXViewTree::dealloc() {
    // The store goes back through the driver, so the driver has to outlive the tree for structFree
    // to run.
    if (gDriver && structHandle_) gDriver->structFree(structHandle_);
    structHandle_ = nullptr;
    views_ = nullptr;
    Object::dealloc();
}

Ref<String> JXViewTree::description() const {
    const uint16_t f[4] = {uint16_t(hasDirty_ ? 1 : 0), uint16_t(winHandle), uint16_t(pressX), uint16_t(pressY)};
    return String::_classDescribe("JXViewTree", f, 4, 0x0E);
}

JXRect JXViewTree::absoluteFrame(uint16_t i) const {
    int32_t x = 0, y = 0, w = 0, h = 0;
    if (gDriver) gDriver->structAbsFrame(store(), i, &x, &y, &w, &h);
    return rect16(x, y, w, h);
}

void JXViewTree::addChild(uint16_t parent, uint16_t child) {
    if (gDriver) gDriver->structAddChild(store(), parent, child);
}

void JXViewTree::adopt(void* t, uint16_t n) {
    if (gDriver) gDriver->structAdopt(store(), t, n);
    // The old views no longer match the adopted nodes, so the array starts empty. Until bind has
    // refilled it, viewAt answers null for the new indices.
    views_ = make<Array>();
}

int32_t JXViewTree::append(int32_t kind, JXRect f, Object* view) {
    // A missing driver or store gives -1, which takes the same refusal path as a full store.
    int32_t i = gDriver && store() ? gDriver->structAppend(store(), kind, f.x, f.y, f.w, f.h) : -1;
    if (i < 0 || i > kMaxIndex) {
        // A full store (16-bit links, or a driver's per-window native tables)
        // refuses the node rather than letting an index wrap onto another.
        Ref<String> name = String::withCString("view");
        if (!gDriver)
            Log::forSubsystem(name)->warning("no driver is installed, so the view was not attached: make the "
                                             "JXApplication before building views");
        else
            Log::forSubsystem(name)->warning("the window's view tree has no room for another node (%d in use); "
                                             "the view was not attached",
                                             int32_t(length()));
        return -1;
    }
    // Reached only for an accepted node, since a refused one must not add a view that would shift
    // the later indices.
    views_->add(view);
    return i;
}

// The index is not consulted: the view lands at the next free position. After adopt, call this for
// node 0, 1, 2 and so on without gaps, or viewAt returns the wrong view.
void JXViewTree::bind(uint16_t i, Object* view) { views_->add(view); }

int32_t JXViewTree::editText(uint16_t i, int32_t key, int32_t* caret, int32_t mode) {
    return gDriver ? gDriver->editText(objects(), i, key, caret, mode) : 0;
}

bool JXViewTree::enabledOf(uint16_t i) const { return gDriver && gDriver->structIsEnabled(store(), i) != 0; }

void JXViewTree::finalise() {
    if (gDriver) gDriver->structFinalise(store());
}

JXRect JXViewTree::frameOf(uint16_t i) const {
    int32_t x = 0, y = 0, w = 0, h = 0;
    if (gDriver) gDriver->structFrame(store(), i, &x, &y, &w, &h);
    return rect16(x, y, w, h);
}

bool JXViewTree::hiddenOf(uint16_t i) const { return gDriver && gDriver->structIsHidden(store(), i) != 0; }

// The search starts at node 0, and -1 stands for no hit when there is no driver.
int32_t JXViewTree::hitTest(int16_t px, int16_t py) const {
    return gDriver ? gDriver->treeHitTest(objects(), 0, px, py) : -1;
}

bool JXViewTree::isDirty() const { return hasDirty_; }

uint16_t JXViewTree::length() const {
    return gDriver ? static_cast<uint16_t>(gDriver->structLength(store())) : 0;
}

void JXViewTree::markDirty(JXRect abs) {
    if (JXGeom::isEmpty(abs)) return;
    // The first rectangle is taken as it is; uniting it with the cleared one could stretch the
    // area to the origin.
    dirty_ = hasDirty_ ? JXGeom::unite(dirty_, abs) : abs;
    hasDirty_ = true;
}

void* JXViewTree::objects() const { return gDriver ? gDriver->structObjects(store()) : nullptr; }

void JXViewTree::realize() {
    // Handle 0 names no window, so nothing is realized until winHandle has been set.
    if (winHandle != 0 && gDriver) gDriver->realizeTree(winHandle, objects());
}

void JXViewTree::removeChild(uint16_t parent, uint16_t child) {
    if (gDriver) gDriver->structRemoveChild(store(), parent, child);
}

bool JXViewTree::selectedOf(uint16_t i) const { return gDriver && gDriver->structIsSelected(store(), i) != 0; }

void JXViewTree::setAutoresizeOf(uint16_t i, int32_t mask) {
    if (gDriver) gDriver->structSetAutoresize(store(), i, mask);
}

void JXViewTree::setClipShapeOf(uint16_t i, int32_t radius, int32_t inset) {
    if (gDriver) gDriver->structSetClipShape(store(), i, radius, inset);
}

void JXViewTree::setClipsOf(uint16_t i, bool on) {
    if (gDriver) gDriver->structSetClips(store(), i, on ? 1 : 0);
}

void JXViewTree::setEditableOf(uint16_t i, bool on) {
    if (gDriver) gDriver->structSetEditable(store(), i, on ? 1 : 0);
}

void JXViewTree::setEnabledOf(uint16_t i, bool on) {
    if (gDriver) gDriver->structSetEnabled(store(), i, on ? 1 : 0);
}

void JXViewTree::setFrameOf(uint16_t i, JXRect f) {
    if (gDriver) gDriver->structSetFrame(store(), i, f.x, f.y, f.w, f.h);
}

void JXViewTree::setHiddenOf(uint16_t i, bool on) {
    if (gDriver) gDriver->structSetHidden(store(), i, on ? 1 : 0);
}

void JXViewTree::setPeerOf(uint16_t i, Object* peer) {
    if (gDriver) gDriver->structSetPeer(store(), i, peer);
}

void JXViewTree::setSelectableOf(uint16_t i, bool on) {
    if (gDriver) gDriver->structSetSelectable(store(), i, on ? 1 : 0);
}

void JXViewTree::setSelectedOf(uint16_t i, bool on) {
    if (gDriver) gDriver->structSetSelected(store(), i, on ? 1 : 0);
}

void JXViewTree::setSpecOf(uint16_t i, void* spec) {
    if (gDriver) gDriver->structSetSpec(store(), i, spec);
}

JXRect JXViewTree::takeDirty() {
    // Copied before the reset, so a second call with no markDirty between returns the zero
    // rectangle.
    JXRect r = dirty_;
    dirty_ = JXRect{};
    hasDirty_ = false;
    return r;
}

Ref<Object> JXViewTree::viewAt(uint16_t i) const {
    // Both bounds are needed because the store and the array can differ in length, as between
    // adopt and the last bind.
    if (i >= length() || i >= views_->count()) return nullptr;
    return views_->get(i);
}
