/*
 * Keeps colours under names in an array that find scans from the front. Lookups and updates share
 * that scan, so set replaces the colour of a known name in place instead of adding a second entry.
 * The default theme is one list, filled through set on first use and then handed to each caller,
 * so a later set on it is seen by all its holders.
 */
#include "toolkit/drawing/JXColorList.h"

JX_DEFINE_CLASS(JXColorEntry, Object)
JX_DEFINE_CLASS(JXColorList, Object)

namespace {
// Null until defaultTheme first runs; after that it owns one reference, taken by hand there.
JXColorList* gJXDefaultTheme = nullptr;
}

void JXColorEntry::dealloc() {
    color = nullptr;
    Object::dealloc();
}

JXColorList::JXColorList() : entries(make<Array>()) {}

void JXColorList::dealloc() {
    entries = nullptr;
    Object::dealloc();
}

bool JXColorList::streq(const char* a, const char* b) {
    if (!a || !b) return a == b;
    while (*a && *a == *b) ++a, ++b;
    // Equal bytes here mean both strings ended together: "text" against "texts" stops at the
    // terminator and 's', so the answer is false.
    return *a == *b;
}

JXColorEntry* JXColorList::find(const char* name) {
    const uint32_t n = entries->count();
    for (uint32_t i = 0; i < n; ++i) {
        Ref<Object> o = entries->get(i);
        // The cast is unchecked, so the public entries array must hold only JXColorEntry objects.
        JXColorEntry* e = static_cast<JXColorEntry*>(o.get());
        // The array keeps the entry alive after o goes.
        if (streq(e->name, name)) return e;
    }
    return nullptr;
}

void JXColorList::set(const char* name, JXColor* color) {
    if (JXColorEntry* e = find(name)) {
        e->color = color;
        return;
    }
    Ref<JXColorEntry> e = make<JXColorEntry>();
    e->name = name;
    e->color = color;
    entries->add(e.get());
}

bool JXColorList::has(const char* name) { return find(name) != nullptr; }

Ref<JXColor> JXColorList::colorOr(const char* name, JXColor* fallback) {
    if (JXColorEntry* e = find(name)) return e->color;
    if (fallback) return Ref<JXColor>(fallback);
    return JXColor::rgba(0, 0, 0, 255);
}

Ref<JXColor> JXColorList::color(const char* name) {
    Ref<JXColor> black = JXColor::rgba(0, 0, 0, 255);
    return colorOr(name, black);
}

int32_t JXColorList::count() { return static_cast<int32_t>(entries->count()); }

Ref<JXColorList> JXColorList::defaultTheme() {
    if (gJXDefaultTheme) return Ref<JXColorList>(gJXDefaultTheme);
    static const struct {
        const char* name;
        int32_t r, g, b;
    } kTheme[] = {
        {"windowBackground", 216, 216, 216}, {"controlFace", 192, 192, 192}, {"controlShadow", 128, 128, 128},
        {"controlHighlight", 255, 255, 255}, {"text", 0, 0, 0},              {"disabledText", 144, 144, 144},
        {"accent", 0, 122, 255},             {"selectionFill", 179, 215, 255}, {"selectedText", 0, 0, 0},
        {"separator", 160, 160, 160},
    };
    Ref<JXColorList> list = make<JXColorList>();
    for (const auto& t : kTheme) list->set(t.name, JXColor::rgb(t.r, t.g, t.b));
    // Kept for the life of the process.
    gJXDefaultTheme = list.get();
    // Without this extra reference the raw pointer would dangle once the last caller dropped the
    // list.
    gJXDefaultTheme->retain();
    return list;
}
