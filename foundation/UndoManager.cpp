/*
 * Records calls that reverse changes and replays them as undo or redo steps. Registered calls
 * collect in the open group, and closing the outermost level files that group on a stack chosen by
 * state_. _run pops a step and replays it inside a fresh group, so whatever the replayed calls
 * register becomes the opposite step.
 */
#include "foundation/UndoManager.h"

// One recorded call: the method's target is held weakly, its argument strongly.
class UndoCall : public Object {
    JX_CLASS(UndoCall, Object)
public:
    UndoManager::UndoMethod method;
    Ref<Object> argument;
protected:
    void dealloc() override {
        method = nullptr;
        argument = nullptr;
    }
};

// One undo step: calls in registration order and an optional action name.
class UndoGroup : public Object {
    JX_CLASS(UndoGroup, Object)
public:
    Ref<Array> calls = make<Array>();
    Ref<String> name;
protected:
    void dealloc() override {
        calls = nullptr;
        name = nullptr;
    }
};

JX_DEFINE_CLASS_NAMED(UndoCall, "_UndoCall", Object)
JX_DEFINE_CLASS_NAMED(UndoGroup, "_UndoGroup", Object)
JX_DEFINE_CLASS(UndoManager, Object)

namespace {
UndoGroup* topGroup(const Array* stack) {
    uint32_t n = stack->count();
    return n ? static_cast<UndoGroup*>(stack->_readSlot(n - 1)) : nullptr;
}
}  // namespace

// With no group open, the call gets a step of its own; otherwise it joins the open one.
void UndoManager::registerUndo(const UndoMethod& method, Object* argument) {
    if (disableCount_ > 0) return;
    const bool automatic = groupingLevel_ == 0;
    if (automatic) beginUndoGrouping();
    Ref<UndoCall> call = make<UndoCall>();
    call->method = method;
    call->argument = argument;
    static_cast<UndoGroup*>(openGroup_.get())->calls->add(call);
    if (automatic) endUndoGrouping();
}

// Nested levels share the outermost group, so only the last matching end files it.
void UndoManager::beginUndoGrouping() {
    if (groupingLevel_ == 0) openGroup_ = make<UndoGroup>();
    ++groupingLevel_;
}

void UndoManager::endUndoGrouping() {
    if (groupingLevel_ == 0) return;
    if (--groupingLevel_ > 0) return;
    if (!openGroup_) return;
    Ref<UndoGroup> group(static_cast<UndoGroup*>(openGroup_.get()));
    openGroup_ = nullptr;
    if (pendingActionName_) group->name = pendingActionName_;
    pendingActionName_ = nullptr;
    // An empty group changes neither stack, so it does not clear redo either.
    if (group->calls->count() == 0) return;
    Array* stack = state_ == Undoing ? redoStack_.get() : undoStack_.get();
    stack->add(group);
    // A limit of 0 means unlimited; otherwise the oldest steps go first, from slot 0.
    if (limit > 0)
        while (stack->count() > limit) stack->removeAt(0);
    // A fresh change makes the redo steps stale. While undoing or redoing they must survive.
    if (state_ == Normal) redoStack_->removeAll();
}

void UndoManager::_run(Array* stack, uint8_t runState) {
    while (groupingLevel_ > 0) endUndoGrouping();
    if (!stack || stack->count() == 0) return;
    // This reference keeps the group alive once removeLast drops it from the stack.
    Ref<UndoGroup> group(topGroup(stack));
    stack->removeLast();
    state_ = runState;
    beginUndoGrouping();
    // Carries the name over, so the opposite step shows the same one unless a call sets another.
    pendingActionName_ = group->name;
    // Newest first, since later changes may build on earlier ones; three calls run as 2, 1, 0.
    for (uint32_t i = group->calls->count(); i-- > 0;) {
        auto* call = static_cast<UndoCall*>(group->calls->_readSlot(i));
        call->method(call->argument);  // a call whose target is gone does nothing
    }
    endUndoGrouping();
    // Reset only after the group is closed, because endUndoGrouping picks the stack from state_.
    state_ = Normal;
}

void UndoManager::setActionName(String* name) {
    if (groupingLevel_ > 0) {
        pendingActionName_ = name;
        return;
    }
    if (UndoGroup* g = topGroup(state_ == Undoing ? redoStack_ : undoStack_)) g->name = name;
}

Ref<String> UndoManager::undoActionName() const {
    UndoGroup* g = topGroup(undoStack_);
    return g ? g->name : nullptr;
}

Ref<String> UndoManager::redoActionName() const {
    UndoGroup* g = topGroup(redoStack_);
    return g ? g->name : nullptr;
}

void UndoManager::removeAllActions() {
    undoStack_->removeAll();
    redoStack_->removeAll();
    openGroup_ = nullptr;
    pendingActionName_ = nullptr;
    // With the level at zero, an endUndoGrouping still to come returns without effect.
    groupingLevel_ = 0;
}

Ref<String> UndoManager::description() const {
    const uint16_t f[] = {uint16_t(groupingLevel_), state_, uint16_t(disableCount_), uint16_t(limit)};
    return String::_classDescribe("UndoManager", f, 4, 0);
}

void UndoManager::dealloc() {
    undoStack_ = nullptr;
    redoStack_ = nullptr;
    openGroup_ = nullptr;
    pendingActionName_ = nullptr;
}
