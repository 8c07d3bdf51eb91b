// JXPasteboard: the toolkit's in-process clipboard, a list of typed string
// entries (at most one per type, in the order the types were first written).
// It exchanges nothing with the platform's clipboard. JXDragSession models one
// application-level drag: a source, a pasteboard with the dragged data, the
// operations the source allows and the one agreed with the last destination.
//
// Texts handed in are copied: the caller keeps ownership of its own strings.
// Texts handed out are borrowed from the entry that holds them and stay valid
// until that entry's data is replaced or the pasteboard is cleared.
//
// Sections: JXPasteboardEntry · JXPasteboard · drag operations and the
// destination protocol · JXDragSession.
#pragma once

#include <cstdint>

#include "foundation/Array.h"
#include "foundation/Data.h"
#include "foundation/Object.h"

// The plain-text type.
inline constexpr char JX_PASTEBOARD_TEXT[] = "public.utf8-plain-text";

// ---- JXPasteboardEntry ----------------------------------------------------------------------
class JX_API JXPasteboardEntry : public Object {
    JX_CLASS(JXPasteboardEntry, Object)
public:
    JXPasteboardEntry() = default;

    const char* type() const { return type_ ? type_->cString() : ""; }
    const char* data() const { return data_ ? data_->cString() : ""; }
    // Both copy the text; null reads as "". False when no copy could be made.
    bool setType(const char* s);
    bool setData(const char* s);

protected:
    void dealloc() override;

private:
    Ref<ByteBuffer> type_;
    Ref<ByteBuffer> data_;
};

// ---- JXPasteboard -------------------------------------------------------------------------------
class JX_API JXPasteboard : public Object {
    JX_CLASS(JXPasteboard, Object)
public:
    JXPasteboard() = default;

    // Entries are addressed by 16-bit ordinals.
    static constexpr uint32_t kMaxTypes = 65535;

    // The process-wide general pasteboard, made on first use; like every
    // pasteboard, it reaches no other process.
    static Ref<JXPasteboard> general();
    // Byte-for-byte equality; both non-null.
    static bool streq(const char* a, const char* b);

    int32_t changeCount() const { return changeCount_; }

    Ref<String> description() const override;

    // ---- operations (slot order) ----
    virtual void clearContents();
    virtual Ref<JXPasteboardEntry> entryForType(const char* type) const;
    virtual bool hasType(const char* type) const;
    // a when present, else b when present, else null.
    virtual const char* preferredType(const char* a, const char* b) const;
    // Replaces the data of the entry of that type (it keeps its position) or
    // appends a new entry; counts a change. Nothing happens for a null type,
    // a new type beyond kMaxTypes, or when no copy can be made.
    virtual void setString(const char* s, const char* type);
    virtual const char* stringForType(const char* type) const;
    virtual const char* text() const;
    // The type of entry i (a 16-bit ordinal); "" when there is none.
    virtual const char* typeAt(int32_t i) const;
    virtual int32_t typeCount() const;
    virtual void writeText(const char* s);

protected:
    void dealloc() override;

private:
    JXPasteboardEntry* find(const char* type) const;

    Ref<Array> entries_ = make<Array>();
    int32_t changeCount_ = 0;
};

// The general pasteboard once it exists, else null.
extern JX_API Ref<JXPasteboard> gJXGeneralPasteboard;

// ---- drag operations and the destination protocol ---------------------------------------------
enum : int32_t { JX_DRAG_NONE = 0, JX_DRAG_COPY = 1, JX_DRAG_MOVE = 2, JX_DRAG_LINK = 4 };

class JXDragSession;

namespace Protocol {
constexpr uint32_t JXDragDestination = jxFnv1a("JXDragDestination");
}

// Implemented by the application's drop targets.
class JX_API JXDragDestination {
public:
    // The operation bits the destination would accept for this session.
    virtual int32_t dragEntered(JXDragSession* s) = 0;
    // Performs the drop; true on success.
    virtual bool dragPerform(JXDragSession* s) = 0;

protected:
    ~JXDragDestination() = default;
};

// ---- JXDragSession ---------------------------------------------------------------------------------
class JX_API JXDragSession : public Object {
    JX_CLASS(JXDragSession, Object)
public:
    JXDragSession() = default;
    static Ref<JXDragSession> begin(Object* source, JXPasteboard* pb, int32_t allowedOps);

    Object* source() const { return source_.get(); }
    JXPasteboard* pasteboard() const { return pasteboard_.get(); }
    int32_t allowedOps() const { return allowedOps_; }
    int32_t operation() const { return operation_; }
    int16_t hotX() const { return hotX_; }
    int16_t hotY() const { return hotY_; }

    Ref<String> description() const override;

    // ---- operations (slot order) ----
    virtual bool canDrop() const;
    // Performs the drop on target when an operation was agreed; false otherwise
    // (target not called).
    virtual bool deliver(JXDragDestination* target);
    // Asks target what it accepts; the answer masked by allowedOps becomes
    // `operation` and is returned. A null target agrees on nothing.
    virtual int32_t enter(JXDragDestination* target);
    virtual bool hasType(const char* type) const;
    virtual void setHotSpot(int16_t x, int16_t y);
    virtual const char* stringForType(const char* type) const;

protected:
    void dealloc() override;

private:
    Ref<Object> source_;
    Ref<JXPasteboard> pasteboard_;
    int32_t allowedOps_ = JX_DRAG_COPY;
    int32_t operation_ = JX_DRAG_NONE;
    int16_t hotX_ = 0;
    int16_t hotY_ = 0;
};
