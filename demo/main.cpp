// The Jaxtor demo: shows the foundation at work on the console.
#include <cstdio>

#include "foundation/Callback.h"
#include "foundation/String.h"

int main() {
    Ref<String> greeting = String::withCString("Jaxtor");
    greeting->appendFormat(" %d.%d.%d", 1, 0, 0);
    std::printf("%s\n", greeting->cString());
    Ref<String> made = String::withCString("String");
    Ref<Object> byName = Object::newInstanceOfClass(made);
    Ref<String> d = byName->className();
    std::printf("made by name: %s\n", jxCStr(d));
    return 0;
}
