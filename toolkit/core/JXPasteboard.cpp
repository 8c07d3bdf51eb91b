// Sections: JXPasteboardEntry · JXPasteboard · JXDragSession.
#include "toolkit/core/JXPasteboard.h"

#include <cstring>

#include "foundation/String.h"

// Keeps typed strings in an ordered list and lends them to drags. Reads and writes that name a
// type share one search, find, and the change counter advances only in setString and
// clearContents. A drag session holds references to its source and pasteboard. Its enter stores
// what a target agreed to, and deliver acts on that stored answer, so enter has to come first.
JX_DEFINE_CLASS(JXPasteboardEntry, Object)
JX_DEFINE_CLASS(JXPasteboard, Object)
JX_DEFINE_CLASS(JXDragSession, Object)

Ref<JXPasteboard> gJXGeneralPasteboard;

namespace {
// An owned copy of s (null reads as ""); null when it cannot be made.
Ref<ByteBuffer> textBuffer(const char* s) {
    if (!s) s = "";
    const size_t n = std::strlen(s);
    // The buffer takes a 32-bit length. Without this check a string of 0x100000005 bytes would be
    // cut to 5 by the cast below.
    if (n >= 0xFFFFFFFFu) return nullptr;
    return ByteBuffer::withBytes(s, uint32_t(n));
}
}  // namespace

// ---- JXPasteboardEntry ----------------------------------------------------------------------
void JXPasteboardEntry::dealloc() {
    type_ = nullptr;
    data_ = nullptr;
    Object::dealloc();
}

bool JXPasteboardEntry::setType(const char* s) {
    Ref<ByteBuffer> b = textBuffer(s);
    if (!b) return false;
    type_ = b;
    return true;
}

bool JXPasteboardEntry::setData(const char* s) {
    // The new copy exists before the old buffer is let go, so a failure keeps the old text, and s
    // may even be this entry's own data().
    Ref<ByteBuffer> b = textBuffer(s);
    if (!b) return false;
    data_ = b;
    return true;
}

// ---- JXPasteboard ---------------------------------------------------------------------------------
Ref<JXPasteboard> JXPasteboard::general() {
    // The global keeps a reference of its own, so the pasteboard and its contents outlast every
    // caller's Ref.
    if (!gJXGeneralPasteboard) gJXGeneralPasteboard = make<JXPasteboard>();
    return gJXGeneralPasteboard;
}

bool JXPasteboard::streq(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

void JXPasteboard::dealloc() {
    entries_ = nullptr;
    Object::dealloc();
}

Ref<String> JXPasteboard::description() const {
    // Only the low 16 bits of the counter are passed on: 65537 changes show as 1, while
    // changeCount() still returns the full number.
    const uint16_t f[1] = {uint16_t(changeCount_)};
    return String::_classDescribe("JXPasteboard", f, 1, 0x01);
}

JXPasteboardEntry* JXPasteboard::find(const char* type) const {
    if (!type) return nullptr;
    // A linear scan. The cast relies on setString being the only place that adds to the list, and
    // it adds nothing but entries. It appends only after find has failed, so a type matches once
    // at most.
    for (uint32_t i = 0, n = entries_->count(); i < n; ++i) {
        auto* e = static_cast<JXPasteboardEntry*>(entries_->_readSlot(i));
        if (streq(e->type(), type)) return e;
    }
    return nullptr;
}

void JXPasteboard::clearContents() {
    entries_->removeAll();
    // Counts as a change even when the list was already empty.
    ++changeCount_;
}

Ref<JXPasteboardEntry> JXPasteboard::entryForType(const char* type) const { return find(type); }

bool JXPasteboard::hasType(const char* type) const { return find(type) != nullptr; }

// Returns the caller's own pointer, not the entry's copy of the type, so its lifetime is that of
// the argument. A null argument matches nothing and falls through to the next choice.
const char* JXPasteboard::preferredType(const char* a, const char* b) const {
    if (hasType(a)) return a;
    if (hasType(b)) return b;
    return nullptr;
}

void JXPasteboard::setString(const char* s, const char* type) {
    if (!type) return;
    if (JXPasteboardEntry* e = find(type)) {
        if (!e->setData(s)) return;
    } else {
        // The limit applies to new types only; a full pasteboard still accepts new data for a type
        // it holds.
        if (entries_->count() >= kMaxTypes) return;
        Ref<JXPasteboardEntry> n = make<JXPasteboardEntry>();
        // The entry is filled completely before it joins the list, so a failed copy leaves neither
        // a half-made entry nor a counted change.
        if (!n->setType(type) || !n->setData(s)) return;
        entries_->add(n);
    }
    ++changeCount_;
}

const char* JXPasteboard::stringForType(const char* type) const {
    JXPasteboardEntry* e = find(type);
    // Null means the type is absent; an entry holding empty text gives "" instead.
    return e ? e->data() : nullptr;
}

const char* JXPasteboard::text() const { return stringForType(JX_PASTEBOARD_TEXT); }

const char* JXPasteboard::typeAt(int32_t i) const {
    // The cast turns -1 into 65535. As kMaxTypes caps the count at 65535, that ordinal is past the
    // end and gives "".
    const uint32_t at = uint16_t(i);
    if (at >= entries_->count()) return "";
    return static_cast<JXPasteboardEntry*>(entries_->_readSlot(at))->type();
}

int32_t JXPasteboard::typeCount() const { return int32_t(entries_->count()); }

void JXPasteboard::writeText(const char* s) { setString(s, JX_PASTEBOARD_TEXT); }

// ---- JXDragSession ----------------------------------------------------------------------------------
Ref<JXDragSession> JXDragSession::begin(Object* source, JXPasteboard* pb, int32_t allowedOps) {
    Ref<JXDragSession> s = make<JXDragSession>();
    // The session shares the pasteboard rather than copying it, so later writes to pb show up in
    // the drag. operation_ stays JX_DRAG_NONE until enter is called.
    s->source_ = source;
    s->pasteboard_ = pb;
    s->allowedOps_ = allowedOps;
    return s;
}

void JXDragSession::dealloc() {
    source_ = nullptr;
    pasteboard_ = nullptr;
    Object::dealloc();
}

Ref<String> JXDragSession::description() const {
    const uint16_t f[4] = {uint16_t(allowedOps_), uint16_t(operation_), uint16_t(hotX_), uint16_t(hotY_)};
    return String::_classDescribe("JXDragSession", f, 4, 0x0F);
}

bool JXDragSession::canDrop() const { return operation_ != 0; }

int32_t JXDragSession::enter(JXDragDestination* target) {
    Ref<JXDragSession> keep(this);  // the destination may drop the last other reference
    // With copy and move allowed (3) and a target answering move and link (6), the result is 3 & 6
    // = 2, move. Each call overwrites the previous answer, so entering a null target withdraws an
    // earlier agreement.
    operation_ = target ? target->dragEntered(this) & allowedOps_ : JX_DRAG_NONE;
    return operation_;
}

bool JXDragSession::deliver(JXDragDestination* target) {
    if (operation_ == 0 || !target) return false;
    // Keeps the session alive while the target runs, as in enter.
    Ref<JXDragSession> keep(this);
    return target->dragPerform(this);
}

bool JXDragSession::hasType(const char* type) const { return pasteboard_ && pasteboard_->hasType(type); }

const char* JXDragSession::stringForType(const char* type) const {
    return pasteboard_ ? pasteboard_->stringForType(type) : nullptr;
}

void JXDragSession::setHotSpot(int16_t x, int16_t y) {
    hotX_ = x;
    hotY_ = y;
}
