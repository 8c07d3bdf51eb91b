// Small resource files shared by the reader and accessor tests (and the seed
// corpora of the fuzz targets): a dialog with three device variants, a menu,
// and an extension block of the chosen version.
#pragma once

#include "rsc_writer.h"

namespace rsc_test {

// Trees: 0 dialog (IBOX root; BUTTON "OK", STRING "Hi", FTEXT with a TEDINFO),
// 1 phone portrait and 2 phone landscape variants (BOX root with one BUTTON),
// 3 a menu (BOX root, IBOX bar, TITLE "File"; a second BOX under the root).
inline Classic formsClassic(bool be) {
    Classic c;
    c.be = be;
    const uint32_t ok = c.addString("OK"), hi = c.addString("Hi"), btn = c.addString("Go");
    const uint32_t file = c.addString("File");
    const uint32_t ted = c.addTed("Name", "____", "X", 3, 1, 2, 0x1181, 10, -1);
    // Tree 0: objects 0..3.
    c.add({-1, 1, 3, 25, 0, 0, 0x00FF1100, 0, 0, 40, 12});
    c.add({2, -1, -1, 26, 0x0007, 0, ok, 0x0201, 0x0001, 10, 1});
    c.add({3, -1, -1, 28, 0, 0, hi, 0x0002, 0x0002, 5, 1});
    c.add({0, -1, -1, 29, 0x0008, 0x0001, ted, 0x0002, 0x0003, 0x8001, 1});
    // Tree 1: objects 4..5; tree 2: objects 6..7.
    c.add({-1, 1, 1, 20, 0, 0, 0x01021100, 0, 0, 20, 20});
    c.add({0, -1, -1, 26, 0, 0, btn, 1, 1, 8, 1});
    c.add({-1, 1, 1, 20, 0, 0, 0, 0, 0, 30, 10});
    c.add({0, -1, -1, 26, 0, 0, btn, 1, 1, 8, 1});
    // Tree 3: objects 8..11.
    c.add({-1, 1, 3, 20, 0, 0, 0, 0, 0, 80, 1});
    c.add({3, 2, 2, 25, 0, 0, 0, 0, 0, 80, 1});
    c.add({1, -1, -1, 32, 0, 0, file, 0, 0, 4, 1});
    c.add({0, -1, -1, 20, 0, 0, 0, 0, 1, 20, 5});
    c.tree(0);
    c.tree(4);
    c.tree(6);
    c.tree(8);
    c.freeStrings = {c.addString("free one"), c.addString("")};
    return c;
}

inline V2 formsV2(int version) {
    V2 v;
    v.version = version;
    if (version >= 2) {
        v.forms.push_back({0, v.str("MAIN"), {{1, 0, 0}, {3, 1, 1}, {3, 2, 2}}});
        v.maps.push_back({0, {{1, 1}, {3, 2}}});
        v.maps.push_back({1, {{1, 1}}});
        v.maps.push_back({2, {{1, 1}}});
        v.presCounts = {2};
    }
    v.classOverrides.push_back({{0, 0, 1}, v.str("MyButton")});
    v.classOverrides.push_back({{4, 0, 2}, v.str("MyField")});
    v.tops.push_back({1, v.str("Controller"), v.str("Ctl")});
    v.tops.push_back({2, v.str("Helper"), 0});
    const uint32_t okName = v.str("okButton"), pressed = v.str("pressed:"), field = v.str("field");
    v.conns.push_back({0, {1, 1, 0}, {4, 0, 1}, okName, 0});
    v.conns.push_back({1, {4, 0, 1}, {1, 1, 0}, pressed, 8});
    v.conns.push_back({0, {1, 1, 0}, {4, 0, 2}, field, 0x800});
    v.conns.push_back({0, {2, 0, 0}, {0, 0, 7}, v.str("broken"), 0});
    if (version == 3) {
        v.sections.push_back({"NAME", nameBody({{0, 2, "greeting"}, {3, 0xFFFF, "MENUBAR"}})});
        v.sections.push_back(
            {"ATTR", attrBody({{0, 1, 0xFFFF, "autoresize", "LR"}, {0, 1, 8, "autoresize", "W"}})});
        v.sections.push_back({"OWNR", Bytes{'A', 'p', 'p'}});
        v.sections.push_back({"MENU", Bytes{0, 3}});
        v.sections.push_back({"XTRA", Bytes{1, 2, 3}});
    }
    return v;
}

inline Bytes formsFile(int version, bool be = true) {
    Classic c = formsClassic(be);
    return file(c, formsV2(version));
}

}  // namespace rsc_test
