// The demo's resource file demo/form.rsc, written with the test-side writer:
// one form (id 1, desktop) with labels, a field, a check box, two radio
// buttons, a slider and a progress bar configured from attributes, a swatch
// made by the application's factory ("DemoSwatch") and a "Close" button whose
// action goes to the owner. Regenerate the file with
//   JX_WRITE_DEMO_FORM=1 build/asan/bin/test_toolkit_resources --gtest_filter='RscDemoForm.*'
// after changing this writer; the test fails while the file and the writer differ.
#pragma once

#include "rsc_writer.h"

namespace rsc_test {

namespace demo_form {
constexpr int kFormId = 1;
// Logical ids of the objects the demo and the tests look for.
constexpr int kName = 2, kSlider = 3, kProgress = 4, kClose = 5, kSwatch = 6;
// Where the swatch lies in the form, and its colour.
constexpr int kSwatchX = 288, kSwatchY = 144, kSwatchW = 96, kSwatchH = 52;
constexpr int kSwatchRGB = 0x3070C0;
constexpr int kWidth = 400, kHeight = 232;
}  // namespace demo_form

// A pixel position as a packed coordinate: cells of `cell` pixels plus a byte of extra pixels.
inline uint16_t packed(int px, int cell) { return uint16_t((px / cell) | ((px % cell) << 8)); }

inline Bytes demoFormFile() {
    using namespace demo_form;
    Classic c;
    struct Item {
        uint16_t type, flags, state;
        uint32_t spec;
        int x, y, w, h;
    };
    const uint32_t title = c.addString("This window was loaded from demo/form.rsc");
    const uint32_t name = c.addString("Name:");
    const uint32_t hidden = c.addString("Show hidden files");
    const uint32_t small = c.addString("Small icons"), large = c.addString("Large icons");
    const uint32_t close = c.addString("Close");
    const uint32_t field = c.addTed("Ada Lovelace", "", "", 3, 0, 0, 0x1180, 10, 0);
    const Item items[] = {
        {28, 0, 0, title, 16, 12, 368, 20},                   // 1
        {28, 0, 0, name, 16, 44, 64, 24},                     // 2
        {29, 0x0008, 0, field, 88, 44, 200, 24},              // 3 (logical 2)
        {40, 0, 0x04, hidden, 16, 80, 200, 24},               // 4 checked
        {41, 0, 0x01, small, 16, 112, 150, 24},               // 5 selected
        {41, 0, 0, large, 176, 112, 150, 24},                 // 6
        {25, 0, 0, 0, 16, 144, 240, 24},                      // 7 (logical 3) slider
        {25, 0, 0, 0, 16, 180, 240, 16},                      // 8 (logical 4) progress bar
        {25, 0, 0, 0, kSwatchX, kSwatchY, kSwatchW, kSwatchH},  // 9 (logical 6) swatch
        {26, 0x0007, 0, close, 304, 200, 80, 24},             // 10 (logical 5)
    };
    const int n = int(sizeof items / sizeof items[0]);
    c.add({-1, 1, int16_t(n), 25, 0, 0, 0, 0, 0, packed(kWidth, 8), packed(kHeight, 16)});
    for (int i = 0; i < n; ++i) {
        const Item& it = items[i];
        c.add({int16_t(i + 1 < n ? i + 2 : 0), -1, -1, it.type, it.flags, it.state, it.spec, packed(it.x, 8),
               packed(it.y, 16), packed(it.w, 8), packed(it.h, 16)});
    }
    c.tree(0);

    V2 v;
    v.version = 3;
    v.forms.push_back({uint16_t(kFormId), v.str("DEMO"), {{1, 0, 0}}});
    v.maps.push_back({0, {{3, kName}, {7, kSlider}, {8, kProgress}, {9, kSwatch}, {10, kClose}}});
    v.classOverrides.push_back({{4, uint16_t(kFormId), uint16_t(kSlider)}, v.str("JXSlider")});
    v.classOverrides.push_back({{4, uint16_t(kFormId), uint16_t(kProgress)}, v.str("JXProgressBar")});
    v.classOverrides.push_back({{4, uint16_t(kFormId), uint16_t(kSwatch)}, v.str("DemoSwatch")});
    v.conns.push_back({1, {4, uint16_t(kFormId), uint16_t(kClose)}, {2, 0, 0}, v.str("close:"), 0});
    v.conns.push_back({0, {2, 0, 0}, {4, uint16_t(kFormId), uint16_t(kName)}, v.str("nameField"), 0});
    v.sections.push_back({"ATTR", attrBody({{kFormId, kSlider, 0xFFFF, "min", "0"},
                                            {kFormId, kSlider, 0xFFFF, "max", "10"},
                                            {kFormId, kSlider, 0xFFFF, "value", "7"},
                                            {kFormId, kProgress, 0xFFFF, "total", "100"},
                                            {kFormId, kProgress, 0xFFFF, "completed", "60"},
                                            {kFormId, kClose, 0xFFFF, "autoresize", "RB"}})});
    return file(c, v);
}

}  // namespace rsc_test
