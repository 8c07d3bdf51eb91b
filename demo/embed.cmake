# Writes the bytes of IN as a C++ array named NAME into OUT (cmake -P), so the
# demo carries its resource file inside the executable.
file(READ ${IN} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUT} "// Generated from ${IN}; do not edit.\n#pragma once\n#include <cstdint>\n"
                  "inline constexpr uint8_t ${NAME}[] = {${bytes}};\n")
