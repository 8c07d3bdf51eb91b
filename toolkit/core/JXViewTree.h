// JXViewTree: the shared-code facade over one node store of the installed
// driver. It forwards node operations by index to gDriver (read at each call),
// keeps the view of every node (element i of `views` is node i's view),
// accumulates the window's damage and remembers the window it is shown in.
#pragma once

#include <cstdint>

#include "foundation/Array.h"
#include "foundation/Object.h"
#include "toolkit/core/JXGeom.h"

class JX_API JXViewTree : public Object {
    JX_CLASS(JXViewTree, Object)
public:
    // Creates the store through the installed driver (none without a driver).
    JXViewTree();

    // The largest node index a tree can address (16-bit links).
    static constexpr int32_t kMaxIndex = 32767;

    // The driver's node store (taken from the driver on first use: a tree may
    // be made before the application installs its driver); null without a driver.
    void* structHandle() const { return store(); }
    Array* views() const { return views_.get(); }
    JXRect dirty() const { return dirty_; }
    int32_t winHandle = 0;  // the window the tree is shown in; 0 until it opens
    int32_t pressX = 0;     // window position of the last dispatched mouse-down
    int32_t pressY = 0;

    Ref<String> description() const override;

    // ---- operations (slot order) ----
    virtual JXRect absoluteFrame(uint16_t i) const;
    virtual void addChild(uint16_t parent, uint16_t child);
    virtual void adopt(void* t, uint16_t n);
    // Appends a node of `kind` with frame f for `view` and returns its index,
    // or -1 when the store refuses it (full, or out of memory): then nothing
    // is added, the refusal is logged, and the view stays unattached.
    virtual int32_t append(int32_t kind, JXRect f, Object* view);
    virtual void bind(uint16_t i, Object* view);
    virtual int32_t editText(uint16_t i, int32_t key, int32_t* caret, int32_t mode);
    virtual bool enabledOf(uint16_t i) const;
    virtual void finalise();
    virtual JXRect frameOf(uint16_t i) const;
    virtual bool hiddenOf(uint16_t i) const;
    virtual int32_t hitTest(int16_t px, int16_t py) const;
    virtual bool isDirty() const;
    virtual uint16_t length() const;
    virtual void markDirty(JXRect abs);
    virtual void* objects() const;
    virtual void realize();
    virtual void removeChild(uint16_t parent, uint16_t child);
    virtual bool selectedOf(uint16_t i) const;
    virtual void setAutoresizeOf(uint16_t i, int32_t mask);
    virtual void setClipShapeOf(uint16_t i, int32_t radius, int32_t inset);
    virtual void setClipsOf(uint16_t i, bool on);
    virtual void setEditableOf(uint16_t i, bool on);
    virtual void setEnabledOf(uint16_t i, bool on);
    virtual void setFrameOf(uint16_t i, JXRect f);
    virtual void setHiddenOf(uint16_t i, bool on);
    virtual void setPeerOf(uint16_t i, Object* peer);
    virtual void setSelectableOf(uint16_t i, bool on);
    virtual void setSelectedOf(uint16_t i, bool on);
    virtual void setSpecOf(uint16_t i, void* spec);
    virtual JXRect takeDirty();
    // Node i's view, or null when i is at or past the node count.
    virtual Ref<Object> viewAt(uint16_t i) const;

protected:
    void dealloc() override;

private:
    void* store() const;

    mutable void* structHandle_ = nullptr;
    Ref<Array> views_;
    JXRect dirty_{};
    bool hasDirty_ = false;
};
