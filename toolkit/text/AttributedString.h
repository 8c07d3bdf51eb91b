// AttributedString: a String plus attribute runs that tile it. Each run covers
// a stretch of bytes and holds a Map of attributes, which runs share and which
// is never changed in place once a run holds it; after every public
// operation the runs start at 0, follow one another without gaps, end at the
// text's length, are never empty, and no two neighbours hold equal maps. An
// empty text has no runs. Offsets and lengths are UTF-8 byte offsets.
//
// Sections: run record · creation · reading · editing · deriving · internals.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/Array.h"
#include "foundation/Map.h"
#include "foundation/Object.h"
#include "foundation/Range.h"
#include "foundation/String.h"

// ---- run record -------------------------------------------------------------------
class JX_API AttrRun : public Object {
    JX_CLASS(AttrRun, Object)
public:
    AttrRun() = default;
    Ref<String> description() const override;

    int32_t location = 0;
    int32_t length = 0;
    Ref<Map> attributes;  // never null inside an AttributedString

protected:
    void dealloc() override;
};

class JX_API AttributedString : public Object {
    JX_CLASS(AttributedString, Object)
public:
    // ---- creation ----
    AttributedString();  // empty text, no runs
    static Ref<AttributedString> withString(const String* s);
    static Ref<AttributedString> withAttributes(const String* s, const Map* attrs);
    static Ref<AttrRun> _run(int32_t location, int32_t length, Map* attrs);

    Ref<String> description() const override;  // the plain text
    bool equals(const Object* o) const override;
    uint32_t hash() const override;  // the text's hash: attributes do not enter it

    // ---- internals (virtual, in slot order with the operations below) ----
    virtual void _apply(const Map* attrs, const String* removeKey, const Range* range);
    // Clips a range to the text; false for null, empty, inverted or outside.
    virtual bool _clip(const Range* range, int32_t* start, int32_t* end) const;
    virtual void _merge();
    virtual void _resetRuns();
    virtual uint32_t _runIndexAt(int32_t i) const;
    virtual void _splice(int32_t a, int32_t b, const AttributedString* other);
    virtual void _splitAt(int32_t i);

    // ---- operations ----
    virtual void addAttributes(const Map* attrs, const Range* range);
    virtual void append(const AttributedString* other);
    virtual void appendString(const String* s);
    virtual Ref<Object> attribute(const String* key, int32_t i) const;
    virtual Ref<Map> attributesAt(int32_t i) const;
    virtual Ref<AttributedString> copy() const;
    virtual int32_t length() const;
    virtual void removeAttribute(const String* key, const Range* range);
    virtual void replace(const Range* range, const String* s);
    virtual void replaceWithAttributed(const Range* range, const AttributedString* other);
    // A copy of run k's map; an empty map when k is not below runCount.
    virtual Ref<Map> runAttributes(uint32_t k) const;
    virtual uint32_t runCount() const;
    // Run k's range; (length, 0) when k is not below runCount.
    virtual Ref<Range> runRange(uint32_t k) const;
    virtual Ref<Range> runRangeAt(int32_t i) const;
    virtual void setAttribute(const String* key, Object* value, const Range* range);
    virtual void setAttributes(const Map* attrs, const Range* range);
    virtual Ref<AttributedString> substring(const Range* range) const;
    virtual Ref<String> text() const;

    // Whether two attribute maps hold the same keys with equal values.
    static bool _same(const Map* m1, const Map* m2);

    // Borrowed views for readers inside the library: no copies.
    const String* _text() const { return text_.get(); }
    AttrRun* _runAt(uint32_t k) const {
        if (pendTail_) _settle();
        return _raw(k);
    }
    // Run k's map alone: its place may still owe a pending move.
    Map* _runAttributesRef(uint32_t k) const { return _raw(k)->attributes; }
    // Takes runs (of _run) that tile the text in order, merging equal
    // neighbours, in one pass; false, leaving the runs alone, when they do not.
    bool _adoptTiledRuns(Array* runs);
    // Counts the changes of text or attributes: every edit, styling included,
    // moves it on, so a reader that keeps something made from this text
    // (wrapped lines) knows it still holds while the count is the same.
    uint64_t _changes() const { return changes_; }
    // Room for a text of n bytes without moving it again (an editor's text
    // grows a byte at a time: its first keystroke need not copy it whole).
    void _reserveBytes(int32_t n) {
        if (n > 0) text_->reserve(uint32_t(n));
    }

protected:
    void dealloc() override;

private:
    // The runs in order, in a gap buffer: the free slots sit where the last
    // insertion or removal was, so a series of edits that walks through the
    // text (styling found words from the last to the first, or from the first
    // to the last) moves only the runs between two edits, not every run after
    // each one.
    class RunList {
    public:
        uint32_t count() const { return uint32_t(buf_.size()) - gap_; }
        AttrRun* at(uint32_t k) const { return buf_[k < start_ ? k : k + gap_].get(); }
        void set(uint32_t k, AttrRun* r) { buf_[k < start_ ? k : k + gap_] = r; }
        void insert(uint32_t k, Ref<AttrRun> r);
        void add(Ref<AttrRun> r) { insert(count(), std::move(r)); }
        void removeRange(uint32_t k, uint32_t n);
        void removeAt(uint32_t k) { removeRange(k, 1); }
        void clear();
        void reserve(uint32_t n);

    private:
        void moveGapTo(uint32_t k);
        std::vector<Ref<AttrRun>> buf_;  // the gap's slots hold null
        uint32_t start_ = 0;              // where the gap starts
        uint32_t gap_ = 0;                // how many free slots
    };

    void _mergeAround(uint32_t lo, uint32_t hi);
    Ref<Map> _changedMap(Map* from, const Map* attrs, const String* removeKey);
    AttrRun* _raw(uint32_t k) const { return runs_.at(k); }
    int32_t _locOf(uint32_t k) const;
    void _settle() const;
    void _settleBefore(uint32_t k) const;
    void _moveFrom(uint32_t k, int32_t delta);

    Ref<String> text_;
    RunList runs_;
    uint64_t changes_ = 0;
    // A splice moves the runs after it lazily: the last pendTail_ runs hold
    // locations pendShift_ short of their real ones. Typing in one place thus
    // costs what it touches, not the runs after it; readers that take runs'
    // locations settle the debt first.
    mutable uint32_t pendTail_ = 0;
    mutable int32_t pendShift_ = 0;
    // The last change of attributes and the maps it made from the maps it
    // found (see _apply); a few entries, so a lookup stays cheap.
    static constexpr size_t kMemoMaps = 8;
    Ref<Map> memoAttrs_;
    Ref<String> memoRemove_;
    std::vector<std::pair<Ref<Map>, Ref<Map>>> memo_;
};
