// Icons: name tables and line-art drawing.
//
// Sections: tables · lookups · primitives · icon strokes.
#include "toolkit/drawing/JXIcon.h"

// ---- tables -------------------------------------------------------------------------
namespace {

struct IconRow {
    const char* name;
    const char* sf;
    const char* android;
    int32_t win32;
};

// Row order matters: indexOf returns a row's position and the case labels in draw are those
// positions, so moving or inserting a row means renumbering the cases. Fewer rows than
// JX_ICON_COUNT would still compile and leave null names at the end.
const IconRow kIcons[JX_ICON_COUNT] = {
    {"new", "doc.badge.plus", "ic_menu_add", 6},
    {"open", "folder", "ic_menu_upload", 7},
    {"save", "square.and.arrow.down", "ic_menu_save", 8},
    {"delete", "trash", "ic_menu_delete", 5},
    {"cut", "scissors", "", 0},
    {"copy", "doc.on.doc", "", 1},
    {"paste", "doc.on.clipboard", "", 2},
    {"undo", "arrow.uturn.backward", "ic_menu_revert", 3},
    {"redo", "arrow.uturn.forward", "", 4},
    {"add", "plus", "ic_input_add", -1},
    {"remove", "minus", "ic_input_delete", -1},
    {"play", "play.fill", "ic_media_play", -1},
    {"pause", "pause.fill", "ic_media_pause", -1},
    {"stop", "stop.fill", "", -1},
    {"back", "chevron.backward", "ic_media_previous", -1},
    {"forward", "chevron.forward", "ic_media_next", -1},
    {"search", "magnifyingglass", "ic_menu_search", 12},
    {"settings", "gearshape", "ic_menu_preferences", 10},
    {"info", "info.circle", "ic_menu_info_details", 11},
    {"share", "square.and.arrow.up", "ic_menu_share", -1},
    {"print", "printer", "", 14},
    {"refresh", "arrow.clockwise", "ic_menu_rotate", -1},
    {"edit", "pencil", "ic_menu_edit", -1},
    {"close", "xmark", "ic_menu_close_clear_cancel", -1},
    {"folder", "folder", "ic_menu_upload", 7},
};

// Keeps the low 16 bits, so a coordinate out of range wraps instead of clamping: 40000 becomes
// -25536.
inline int16_t n16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }
inline int32_t iabs(int32_t v) { return v < 0 ? -v : v; }

}  // namespace

// ---- lookups --------------------------------------------------------------------------
bool JXIcon::same(const char* a, const char* b) {
    if (!a || !b) return a == b;
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

int32_t JXIcon::indexOf(const char* name) {
    // Past this check the scan compares exact bytes, so "Open" does not find "open".
    if (!name || !*name) return -1;
    for (int32_t i = 0; i < JX_ICON_COUNT; ++i)
        if (same(name, kIcons[i].name)) return i;
    return -1;
}

bool JXIcon::isKnown(const char* name) { return indexOf(name) >= 0; }

const char* JXIcon::nameAt(int32_t k) { return k >= 0 && k < JX_ICON_COUNT ? kIcons[k].name : ""; }

const char* JXIcon::sfSymbol(const char* name) {
    const int32_t i = indexOf(name);
    return i < 0 ? "" : kIcons[i].sf;
}

const char* JXIcon::androidDrawable(const char* name) {
    const int32_t i = indexOf(name);
    return i < 0 ? "" : kIcons[i].android;
}

int32_t JXIcon::win32Std(const char* name) {
    const int32_t i = indexOf(name);
    // A result of -1 has two meanings: the name is unknown, or its row holds -1, as "add" does.
    // Only isKnown tells them apart. 0 is an ordinary value, held by "cut".
    return i < 0 ? -1 : kIcons[i].win32;
}

// ---- primitives ------------------------------------------------------------------------
void JXIcon::ln(JXGraphics* g, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t pen) {
    if (!g) return;
    // Straight lines go out as one rectangle instead of a call per pixel. Both ends are included,
    // hence the + 1: y from 3 to 7 is 5 pixels high. A single point also lands here, with height
    // 1.
    if (x0 == x1) {
        g->fillRect(JXRect{n16(x0), n16(y0 < y1 ? y0 : y1), 1, n16(iabs(y1 - y0) + 1)}, pen);
        return;
    }
    if (y0 == y1) {
        g->fillRect(JXRect{n16(x0 < x1 ? x0 : x1), n16(y0), n16(iabs(x1 - x0) + 1), 1}, pen);
        return;
    }
    // Bresenham's line algorithm for the slanted case. dy is held negative so that err can start
    // as the plain sum dx + dy and each step just adds one of the two.
    const int32_t dx = iabs(x1 - x0), dy = -iabs(y1 - y0);
    const int32_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int32_t err = dx + dy, x = x0, y = y0;
    for (;;) {
        g->fillRect(JXRect{n16(x), n16(y), 1, 1}, pen);
        if (x == x1 && y == y1) break;
        // Both tests use this one value, taken before either changes err, so a round can step in x
        // and y together. From (0, 0) to (3, 1) err starts at 2, and the pixels are (0, 0), (1,
        // 0), (2, 1) and (3, 1).
        const int32_t e2 = 2 * err;
        if (e2 >= dy) err += dy, x += sx;
        if (e2 <= dx) err += dx, y += sy;
    }
}

// w and h count pixels, so the far edges sit at x + w - 1 and y + h - 1: a box at (1, 4) of 14 by
// 10 covers columns 1 to 14 and rows 4 to 13. The null check on g is left to ln, as in ring and
// page.
void JXIcon::box(JXGraphics* g, int32_t x, int32_t y, int32_t w, int32_t h, int32_t pen) {
    ln(g, x, y, x + w - 1, y, pen);
    ln(g, x, y + h - 1, x + w - 1, y + h - 1, pen);
    ln(g, x, y, x, y + h - 1, pen);
    ln(g, x + w - 1, y, x + w - 1, y + h - 1, pen);
}

void JXIcon::bar(JXGraphics* g, int32_t x, int32_t y, int32_t w, int32_t h, int32_t pen) {
    if (!g) return;
    g->fillRect(JXRect{n16(x), n16(y), n16(w), n16(h)}, pen);
}

void JXIcon::ring(JXGraphics* g, int32_t cx, int32_t cy, int32_t r, int32_t pen) {
    // The ring is an octagon and e is half of each flat side; 5/12 is close to the tangent of 22.5
    // degrees, which a regular one needs. For r = 5, e is 2. For r = 2 it truncates to 0, the flat
    // sides shrink to points and the shape is a diamond.
    const int32_t e = 5 * r / 12;
    ln(g, cx - e, cy - r, cx + e, cy - r, pen);
    ln(g, cx + e, cy - r, cx + r, cy - e, pen);
    ln(g, cx + r, cy - e, cx + r, cy + e, pen);
    ln(g, cx + r, cy + e, cx + e, cy + r, pen);
    ln(g, cx + e, cy + r, cx - e, cy + r, pen);
    ln(g, cx - e, cy + r, cx - r, cy + e, pen);
    ln(g, cx - r, cy + e, cx - r, cy - e, pen);
    ln(g, cx - r, cy - e, cx - e, cy - r, pen);
}

// A rectangle outline with its top right corner cut: the top edge stops at R - 4 and a slant runs
// down three rows to the right edge.
void JXIcon::page(JXGraphics* g, int32_t x, int32_t y, int32_t w, int32_t h, int32_t pen) {
    const int32_t R = x + w;
    ln(g, x, y, R - 4, y, pen);
    ln(g, R - 4, y, R - 1, y + 3, pen);
    ln(g, R - 1, y + 3, R - 1, y + h - 1, pen);
    ln(g, x, y + h - 1, R - 1, y + h - 1, pen);
    ln(g, x, y, x, y + h - 1, pen);
}

// ---- icon strokes -----------------------------------------------------------------------
bool JXIcon::draw(JXGraphics* g, const char* name, int32_t x, int32_t y, int32_t pen) {
    const int32_t k = indexOf(name);
    if (k < 0) return false;
    // True means the name is known, not that anything was drawn. This return also protects T
    // below, which calls g directly, while the other helpers reach it through ln and bar.
    if (!g) return true;
    // The helpers take cell coordinates and add the icon's origin. Within a case the calls are
    // joined by comma operators, so they run from left to right.
    auto L = [&](int32_t a, int32_t b, int32_t c, int32_t d) { ln(g, x + a, y + b, x + c, y + d, pen); };
    auto B = [&](int32_t a, int32_t b, int32_t w, int32_t h) { box(g, x + a, y + b, w, h, pen); };
    auto F = [&](int32_t a, int32_t b, int32_t w, int32_t h) { bar(g, x + a, y + b, w, h, pen); };
    auto O = [&](int32_t a, int32_t b, int32_t r) { ring(g, x + a, y + b, r, pen); };
    auto T = [&](int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f) {
        g->fillTriangle(n16(x + a), n16(y + b), n16(x + c), n16(y + d), n16(x + e), n16(y + f), pen);
    };
    // No default is needed: indexOf has limited k to 0..24 and each of those has a case.
    switch (k) {
        case 0:  // new
            page(g, x + 2, y + 1, 10, 14, pen);
            // The plus reaches column 15, the last of the cell, and crosses the page's right edge
            // at column 11.
            F(10, 8, 6, 2), F(12, 6, 2, 6);
            break;
        case 1:   // open
        case 24:  // folder
            B(1, 4, 14, 10);
            L(1, 4, 3, 2), L(3, 2, 7, 2), L(7, 2, 8, 4);
            break;
        case 2:  // save
            B(1, 1, 14, 14), F(4, 1, 7, 5), B(4, 9, 8, 6);
            break;
        case 3:  // delete
            L(1, 3, 14, 3), L(6, 1, 9, 1), L(3, 4, 4, 14), L(12, 4, 11, 14), L(4, 14, 11, 14);
            L(6, 6, 6, 12), L(9, 6, 9, 12);
            break;
        case 4:  // cut
            O(4, 12, 2), O(11, 12, 2), L(5, 10, 11, 1), L(10, 10, 4, 1);
            break;
        case 5:  // copy
            // Nothing is erased between the two outlines, so the lines of both sheets show where
            // they overlap.
            B(1, 1, 9, 11), B(6, 4, 9, 11);
            break;
        case 6:  // paste
            B(2, 2, 12, 13), F(5, 1, 6, 3), L(5, 8, 10, 8), L(5, 11, 10, 11);
            break;
        case 7:  // undo
            L(2, 6, 12, 6), L(12, 6, 14, 9), L(14, 9, 12, 13), L(2, 6, 6, 2), L(2, 6, 6, 10);
            break;
        case 8:  // redo
            // The mirror image of undo, each x replaced by 15 - x (2 becomes 13, 14 becomes 1);
            // change the two together.
            L(13, 6, 3, 6), L(3, 6, 1, 9), L(1, 9, 3, 13), L(13, 6, 9, 2), L(13, 6, 9, 10);
            break;
        case 9:  // add
            F(2, 7, 12, 2), F(7, 2, 2, 12);
            break;
        case 10:  // remove
            F(2, 7, 12, 2);
            break;
        case 11:  // play
            T(4, 2, 4, 14, 14, 8);
            break;
        case 12:  // pause
            F(4, 2, 3, 12), F(9, 2, 3, 12);
            break;
        case 13:  // stop
            F(3, 3, 10, 10);
            break;
        case 14:  // back
            L(10, 2, 4, 8), L(4, 8, 10, 14);
            break;
        case 15:  // forward
            // Mirrors back in the same way: 10 becomes 5 and 4 becomes 11.
            L(5, 2, 11, 8), L(11, 8, 5, 14);
            break;
        case 16:  // search
            // The handle is drawn twice, one column apart, to look thicker than a one-pixel line.
            O(6, 6, 5), L(10, 10, 14, 14), L(11, 10, 15, 14);
            break;
        case 17:  // settings
            O(8, 8, 5), O(8, 8, 2), F(7, 1, 2, 2), F(7, 13, 2, 2), F(1, 7, 2, 2), F(13, 7, 2, 2);
            break;
        case 18:  // info
            O(8, 8, 7), F(7, 4, 2, 2), F(7, 7, 2, 5);
            break;
        case 19:  // share
            L(3, 7, 3, 14), L(3, 14, 12, 14), L(12, 14, 12, 7), L(8, 1, 8, 10), L(8, 1, 5, 4), L(8, 1, 11, 4);
            break;
        case 20:  // print
            B(1, 6, 14, 6), B(4, 1, 8, 5), B(4, 10, 8, 5);
            break;
        case 21:  // refresh
            L(13, 8, 11, 12), L(11, 12, 8, 14), L(8, 14, 4, 12), L(4, 12, 2, 8), L(2, 8, 4, 4), L(4, 4, 8, 2);
            L(8, 2, 11, 3);
            T(10, 0, 14, 4, 9, 6);
            break;
        case 22:  // edit
            L(2, 14, 12, 4), L(4, 14, 14, 4), L(12, 4, 14, 2), L(2, 14, 4, 14);
            break;
        case 23:  // close
            // Each diagonal has a second line beside it, shifted by one column, for the same
            // thicker look.
            L(3, 3, 13, 13), L(4, 3, 13, 12), L(13, 3, 3, 13), L(12, 3, 3, 12);
            break;
    }
    return true;
}
