// The Jaxtor demo: the foundation at work on the console.
#include <cstdio>

#include "foundation/Array.h"
#include "foundation/Callback.h"
#include "foundation/Map.h"
#include "foundation/Number.h"
#include "foundation/String.h"

namespace {
int8_t byLength(Object* a, Object* b) {
    const uint32_t la = jxCast<String>(a)->charCount(), lb = jxCast<String>(b)->charCount();
    return la < lb ? -1 : la > lb ? 1 : 0;
}
void show(const char* label, const Object* o) {
    Ref<String> d = o ? o->description() : nullptr;
    std::printf("%-12s %s\n", label, jxCStr(d));
}
}  // namespace

int main() {
    Ref<String> title = String::withFormat("Jaxtor %d.%d.%d", 1, 0, 0);
    std::printf("%s\n\n", title->cString());

    // Formatting: exact floats, widths, object descriptions.
    Ref<String> line = String::withFormat("%-8s|%8.3f|%+.2e|%#x|%@", "pi", 3.14159265358979, 6.02214076e23, 255,
                                          title.get());
    show("format", line);

    // An array of words, sorted by their bytes and by their length in characters.
    Ref<Array> words = make<Array>();
    for (const char* w : {"pear", "fig", "apple", "kiwi", "banana", "plum", "\xc3\xa9" "clair"})
        words->add(String::withCString(w));
    show("words", words);
    words->sort();
    Ref<String> joined = String::join(words, String::withCString(", "));
    show("sorted", joined);
    words->sortUsing(Array::Comparator(&byLength));
    joined = String::join(words, String::withCString(", "));
    show("by length", joined);

    // An insertion-ordered map of word lengths.
    Ref<Map> lengths = make<Map>();
    for (uint32_t i = 0; i < words->count(); ++i) {
        Ref<Object> w = words->get(i);
        lengths->set(w, Number::with(int32_t(jxCast<String>(w.get())->charCount())));
    }
    show("lengths", lengths);

    // Creation by class name.
    Ref<Object> made = Object::newInstanceOfClass(String::withCString("Array"));
    Ref<String> cls = made ? made->className() : nullptr;
    std::printf("%-12s %s\n", "by name", jxCStr(cls));
    return 0;
}
