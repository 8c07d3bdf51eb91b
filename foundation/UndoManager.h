// UndoManager: records, for each user action, the calls that reverse it, in
// groups (one undo step each), and replays them on undo and redo. What the
// replayed calls register in turn becomes the matching redo (or undo) step.
#pragma once

#include <cstdint>

#include "foundation/Array.h"
#include "foundation/Callback.h"
#include "foundation/Object.h"
#include "foundation/String.h"

class JX_API UndoManager : public Object {
    JX_CLASS(UndoManager, Object)
public:
    using UndoMethod = Bound<void(Object*)>;
    enum State : uint8_t { Normal = 0, Undoing = 1, Redoing = 2 };

    UndoManager() = default;

    virtual void _run(Array* stack, uint8_t runState);
    virtual void beginUndoGrouping();
    virtual bool canRedo() const { return redoStack_->count() > 0; }
    virtual bool canUndo() const { return undoStack_->count() > 0; }
    virtual void disableUndoRegistration() { ++disableCount_; }
    virtual void enableUndoRegistration() { if (disableCount_ > 0) --disableCount_; }
    virtual void endUndoGrouping();
    virtual uint32_t groupingLevel() const { return groupingLevel_; }
    virtual bool isRedoing() const { return state_ == Redoing; }
    virtual bool isUndoRegistrationEnabled() const { return disableCount_ == 0; }
    virtual bool isUndoing() const { return state_ == Undoing; }
    virtual void redo() { _run(redoStack_, Redoing); }
    virtual Ref<String> redoActionName() const;
    virtual void registerUndo(const UndoMethod& method, Object* argument);
    virtual void removeAllActions();
    virtual void setActionName(String* name);
    virtual void undo() { _run(undoStack_, Undoing); }
    virtual Ref<String> undoActionName() const;

    Ref<String> description() const override;

    // The most groups a stack keeps; 0 (the default) keeps every group.
    uint32_t limit = 0;

protected:
    void dealloc() override;

private:
    Ref<Array> undoStack_ = make<Array>();  // of UndoGroup, oldest first
    Ref<Array> redoStack_ = make<Array>();
    Ref<Object> openGroup_;                  // UndoGroup being filled
    uint32_t groupingLevel_ = 0;
    uint8_t state_ = Normal;
    Ref<String> pendingActionName_;
    uint32_t disableCount_ = 0;
};
