#include "support/appkit/AKRecordingBridge.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

AKRecordingBridge gAKRec;

std::vector<std::string> AKRecordingBridge::calls(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& l : log)
        if (l.compare(0, prefix.size(), prefix) == 0) out.push_back(l);
    return out;
}

namespace {
// The fake's text metrics: 0.55 of the size per byte, wider when heavier.
double fakeWidth(const char* s, int32_t size, int32_t weight) {
    const double sz = size < 1 ? 12 : size;
    return (s ? std::strlen(s) : 0) * sz * (0.55 + (weight - 400) / 10000.0);
}
}  // namespace

extern "C" {
void jx_ak_boot(void) { akRecord("boot"); }
void jx_ak_set_dispatch(jx_ak_dispatch_fn fn) {
    gAKRec.dispatch = fn;
    akRecord("set_dispatch", fn ? "fn" : "null");
}
int32_t jx_ak_interactive(void) { return gAKRec.interactive; }
void jx_ak_set_interactive(int32_t v) {
    gAKRec.interactive = v;
    akRecord("set_interactive", v);
}
int32_t jx_ak_capture(void) { return gAKRec.capture; }
void jx_ak_set_capture(int32_t v) {
    gAKRec.capture = v;
    akRecord("set_capture", v);
}
void jx_ak_run(void) {
    akRecord("run");
    if (gAKRec.onRun) gAKRec.onRun();
}
void jx_ak_stop(void) { akRecord("stop"); }
uint8_t jx_ak_quit(void) { return gAKRec.quit; }
void jx_ak_close_after_ms(int32_t ms) { akRecord("close_after_ms", ms); }
void jx_ak_quit_after_ms(int32_t ms) { akRecord("quit_after_ms", ms); }
void jx_ak_set_turn_hook(jx_ak_hook_fn fn, int32_t ms) {
    gAKRec.turn = fn;
    akRecord("set_turn_hook", fn ? "fn" : "null", ms);
}
void jx_ak_set_posted_hook(jx_ak_hook_fn fn) {
    gAKRec.posted = fn;
    akRecord("set_posted_hook", fn ? "fn" : "null");
}
void jx_ak_wake_posted(void) { akRecord("wake_posted"); }
void jx_ak_pump(void) { akRecord("pump"); }
void jx_ak_modal_begin(int32_t handle, int32_t owner) { akRecord("modal_begin", handle, owner); }
void jx_ak_modal_end(int32_t handle) { akRecord("modal_end", handle); }
int32_t jx_ak_modal_active(void) { return 0; }
void jx_ak_modal_step(int32_t timeoutMs) { akRecord("modal_step", timeoutMs); }
void jx_ak_modal_wake(void) {}
void jx_ak_loop_fail(void) { akRecord("loop_fail"); }
void jx_ak_loop_failure_taken(void) { akRecord("loop_failure_taken"); }
void jx_ak_call_soon(jx_ak_hook_fn fn) { akRecord("call_soon", fn ? "fn" : "null"); }
void jx_ak_set_busy(int32_t busy, const char* reason) { akRecord("set_busy", busy, akStr(reason)); }
int32_t jx_ak_next_event(int32_t timeoutMs, int32_t* kind, int32_t* x, int32_t* y, int32_t* key) {
    akRecord("next_event", timeoutMs);
    *kind = gAKRec.nextKind;
    *x = gAKRec.nextX;
    *y = gAKRec.nextY;
    *key = gAKRec.nextKey;
    return gAKRec.nextKind;
}
int32_t jx_ak_native_count(void) { return gAKRec.native; }
void jx_ak_set_file_drop(jx_ak_drop_fn fn) { akRecord("set_file_drop", fn ? "fn" : "null"); }
void jx_ak_set_item_drop(jx_ak_drop_fn fn) { akRecord("set_item_drop", fn ? "fn" : "null"); }
void jx_ak_set_item_hover(jx_ak_drop_fn fn) { akRecord("set_item_hover", fn ? "fn" : "null"); }

int32_t jx_ak_window_create(int32_t x, int32_t y, int32_t w, int32_t h) {
    akRecord("window_create", x, y, w, h);
    for (int32_t i = 1; i < JX_AK_WINDOWS; ++i)
        if (!gAKRec.win[i]) {
            gAKRec.win[i] = true;
            ++gAKRec.native;
            return i;
        }
    return 0;
}
void jx_ak_window_set_content(int32_t handle, jx_ak_content_fn fn, void* ud) { akRecord("window_set_content", handle); }
void jx_ak_window_open(int32_t handle) { akRecord("window_open", handle); }
void jx_ak_window_front(int32_t handle) { akRecord("window_front", handle); }
void jx_ak_window_close(int32_t handle) {
    akRecord("window_close", handle);
    if (handle > 0 && handle < JX_AK_WINDOWS && gAKRec.win[handle]) {
        gAKRec.win[handle] = false;
        --gAKRec.native;
    }
}
void jx_ak_window_set_title(int32_t handle, const char* s) { akRecord("window_set_title", handle, akStr(s)); }
void jx_ak_window_set_subtitle(int32_t handle, const char* s) { akRecord("window_set_subtitle", handle, akStr(s)); }
void jx_ak_window_set_modified(int32_t handle, int32_t on) { akRecord("window_set_modified", handle, on); }
void jx_ak_window_set_min_size(int32_t handle, int32_t w, int32_t h) { akRecord("window_set_min_size", handle, w, h); }
void jx_ak_content_size(int32_t handle, int32_t w, int32_t h) { akRecord("content_size", handle, w, h); }
void jx_ak_set_scroll(int32_t handle, int32_t x, int32_t y) { akRecord("set_scroll", handle, x, y); }
void jx_ak_content_geometry(int32_t handle, int32_t* w, int32_t* h) {
    if (w) *w = 0;
    if (h) *h = 0;
}
void jx_ak_window_invalidate(int32_t handle) { akRecord("window_invalidate", handle); }

int32_t jx_ak_has_control(int32_t win, int32_t node) {
    return std::find(gAKRec.controls.begin(), gAKRec.controls.end(), JX_AK_TAG(win, node)) != gAKRec.controls.end();
}
void jx_ak_set_control_frame(int32_t win, int32_t node, int32_t x, int32_t y, int32_t w, int32_t h) {
    akRecord("control_frame", win, node, x, y, w, h);
}
void jx_ak_set_control_hidden(int32_t win, int32_t node, int32_t hidden) { akRecord("control_hidden", win, node, hidden); }
void jx_ak_set_control_enabled(int32_t win, int32_t node, int32_t on) { akRecord("control_enabled", win, node, on); }

void jx_ak_fill(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b, int32_t a) {
    akRecord("fill", x, y, w, h, r, g, b, a);
}
void jx_ak_clear(int32_t x, int32_t y, int32_t w, int32_t h) { akRecord("clear", x, y, w, h); }
void jx_ak_draw_pixels(const uint8_t* data, int32_t w, int32_t h, int32_t format, int32_t sx, int32_t sy, int32_t sw,
                       int32_t sh, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t alpha) {
    akRecord("draw_pixels", w, h, format, sx, sy, sw, sh, dx, dy, dw, dh, alpha);
}
void jx_ak_text(const char* s, int32_t x, int32_t y, int32_t r, int32_t g, int32_t b, int32_t a, int32_t size) {
    akRecord("text", akStr(s), x, y, r, g, b, a, size);
}
void jx_ak_poly(const int16_t* points, int32_t n, int32_t r, int32_t g, int32_t b, int32_t a) {
    std::ostringstream o;
    o << "poly " << n;
    for (int32_t i = 0; i < n && i < 8; ++i) o << ' ' << points[2 * i] << ',' << points[2 * i + 1];
    if (n > 8) o << " ... " << points[2 * (n - 1)] << ',' << points[2 * (n - 1) + 1];
    o << ' ' << r << ' ' << g << ' ' << b << ' ' << a;
    gAKRec.log.push_back(o.str());
}
void jx_ak_tri(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t r, int32_t g,
               int32_t b) {
    akRecord("tri", x0, y0, x1, y1, x2, y2, r, g, b);
}
void jx_ak_stroke_path(const int32_t* ops, int32_t n, int32_t startCap, int32_t endCap, int32_t join,
                       const int32_t* dash, int32_t ndash, int32_t phase, double width, int32_t r, int32_t g,
                       int32_t b, int32_t a) {
    std::ostringstream o;
    o << "stroke_path";
    for (int32_t i = 0; i < n; ++i) o << ' ' << ops[i];
    o << " | " << startCap << ' ' << endCap << ' ' << join << ' ' << ndash << ' ' << phase << ' ' << width << ' '
      << r << ' ' << g << ' ' << b << ' ' << a;
    gAKRec.log.push_back(o.str());
}
void jx_ak_clip_push(int32_t x, int32_t y, int32_t w, int32_t h) { akRecord("clip_push", x, y, w, h); }
void jx_ak_clip_round(int32_t x, int32_t y, int32_t w, int32_t h, int32_t radius) {
    akRecord("clip_round", x, y, w, h, radius);
}
void jx_ak_clip_pop(void) { akRecord("clip_pop"); }
void jx_ak_layer_begin(int32_t x, int32_t y, int32_t w, int32_t h) { akRecord("layer_begin", x, y, w, h); }
void jx_ak_layer_end(void) { akRecord("layer_end"); }

int32_t jx_ak_text_width(const char* s, int32_t size) {
    return static_cast<int32_t>(std::ceil(fakeWidth(s, size, 400)));
}
int32_t jx_ak_text_width_font(const char* s, const char* family, int32_t size, int32_t bold, int32_t italic) {
    return static_cast<int32_t>(std::ceil(fakeWidth(s, size, bold ? 700 : 400)));
}
void jx_ak_text_font(const char* s, int32_t x, int32_t y, int32_t r, int32_t g, int32_t b, const char* family,
                     int32_t size, int32_t bold, int32_t italic) {
    akRecord("text_font", akStr(s), x, y, r, g, b, akStr(family), size, bold, italic);
}
int32_t jx_ak_text_width_weight(const char* s, const char* family, int32_t size, int32_t weight, int32_t italic) {
    akRecord("text_width_weight", akStr(s), akStr(family), size, weight, italic);
    return static_cast<int32_t>(std::ceil(fakeWidth(s, size, weight)));
}
int32_t jx_ak_text_ascent(const char* family, int32_t size, int32_t weight, int32_t italic) {
    akRecord("text_ascent", akStr(family), size, weight, italic);
    return size < 1 ? 10 : size * 8 / 10;
}
void jx_ak_text_weight(const char* s, int32_t x, int32_t y, const char* family, int32_t size, int32_t weight,
                       int32_t italic, int32_t r, int32_t g, int32_t b, int32_t a) {
    akRecord("text_weight", akStr(s), x, y, akStr(family), size, weight, italic, r, g, b, a);
}

int32_t jx_ak_now_ms(void) { return 0; }
int32_t jx_ak_now_us(void) { return 0; }
int32_t jx_ak_last_mouse_win(void) { return gAKRec.lastMouseWin; }

// ---- realized controls, fields, menus and the toolbar: a make call gives the node a control ----
namespace {
void made(int32_t win, int32_t node) {
    if (win >= 1 && win < JX_AK_WINDOWS && node >= 0 && node < JX_AK_NODES && !jx_ak_has_control(win, node))
        gAKRec.controls.push_back(JX_AK_TAG(win, node));
}
}  // namespace
void jx_ak_make_button(int32_t win, int32_t node, int32_t x, int32_t y, int32_t w, int32_t h, const char* title) {
    akRecord("make_button", win, node, x, y, w, h, akStr(title));
    made(win, node);
}
void jx_ak_make_check(int32_t win, int32_t node, int32_t x, int32_t y, int32_t w, int32_t h, const char* title,
                      int32_t flags) {
    akRecord("make_check", win, node, x, y, w, h, akStr(title), flags);
    made(win, node);
}
void jx_ak_make_label(int32_t win, int32_t node, int32_t x, int32_t y, int32_t w, int32_t h, const char* text) {
    akRecord("make_label", win, node, x, y, w, h, akStr(text));
    made(win, node);
}
void jx_ak_make_field(int32_t win, int32_t node, int32_t x, int32_t y, int32_t w, int32_t h, char* buf, int32_t cap,
                      int32_t secure) {
    akRecord("make_field", win, node, x, y, w, h, buf ? "buf" : "null", cap, secure);
    made(win, node);
}
void jx_ak_make_slider(int32_t win, int32_t node, int32_t x, int32_t y, int32_t w, int32_t h, int32_t min,
                       int32_t max, int32_t value) {
    akRecord("make_slider", win, node, x, y, w, h, min, max, value);
    made(win, node);
}
void jx_ak_make_popup(int32_t win, int32_t node, int32_t x, int32_t y, int32_t w, int32_t h) {
    akRecord("make_popup", win, node, x, y, w, h);
    made(win, node);
}
void jx_ak_make_stepper(int32_t win, int32_t node, int32_t x, int32_t y, int32_t w, int32_t h, int32_t min,
                        int32_t max, int32_t step, int32_t wraps, int32_t value) {
    akRecord("make_stepper", win, node, x, y, w, h, min, max, step, wraps, value);
    made(win, node);
}
void jx_ak_make_progress(int32_t win, int32_t node, int32_t x, int32_t y, int32_t w, int32_t h) {
    akRecord("make_progress", win, node, x, y, w, h);
    made(win, node);
}
void jx_ak_make_segmented(int32_t win, int32_t node, int32_t x, int32_t y, int32_t w, int32_t h, int32_t count) {
    akRecord("make_segmented", win, node, x, y, w, h, count);
    made(win, node);
}
void jx_ak_make_shield(int32_t win, int32_t x, int32_t y, int32_t w, int32_t h, int32_t hidden) {
    akRecord("make_shield", win, x, y, w, h, hidden);
    if (win >= 0 && win < JX_AK_WINDOWS) gAKRec.shield[win] = 1;
}
void jx_ak_set_control_autoresize(int32_t win, int32_t node, int32_t mask) { akRecord("control_autoresize", win, node, mask); }
void jx_ak_set_control_align(int32_t win, int32_t node, int32_t align) { akRecord("control_align", win, node, align); }
void jx_ak_set_control_check(int32_t win, int32_t node, int32_t on) { akRecord("control_check", win, node, on); }
void jx_ak_set_label_text(int32_t win, int32_t node, const char* text) { akRecord("label_text", win, node, akStr(text)); }
void jx_ak_set_slider_value(int32_t win, int32_t node, int32_t value) { akRecord("slider_value", win, node, value); }
void jx_ak_set_stepper_value(int32_t win, int32_t node, int32_t value) { akRecord("stepper_value", win, node, value); }
void jx_ak_set_progress(int32_t win, int32_t node, int32_t mille, int32_t ind) { akRecord("progress", win, node, mille, ind); }
void jx_ak_popup_add_item(int32_t win, int32_t node, const char* title) { akRecord("popup_add_item", win, node, akStr(title)); }
void jx_ak_popup_select(int32_t win, int32_t node, int32_t index) { akRecord("popup_select", win, node, index); }
void jx_ak_seg_set_label(int32_t win, int32_t node, int32_t segment, const char* label) {
    akRecord("seg_set_label", win, node, segment, akStr(label));
}
void jx_ak_seg_select(int32_t win, int32_t node, int32_t segment) { akRecord("seg_select", win, node, segment); }
void jx_ak_raise_shield(int32_t win) { akRecord("raise_shield", win); }
int32_t jx_ak_has_shield(int32_t win) { return win >= 0 && win < JX_AK_WINDOWS ? gAKRec.shield[win] : 0; }
int32_t jx_ak_control_count(int32_t win) { return 0; }
int32_t jx_ak_control_enabled(int32_t win, int32_t node) { return -1; }
int32_t jx_ak_control_check(int32_t win, int32_t node) { return -1; }
int32_t jx_ak_control_frame(int32_t win, int32_t node, int32_t* x, int32_t* y, int32_t* w, int32_t* h) { return 0; }
int32_t jx_ak_control_align(int32_t win, int32_t node) { return -1; }
void jx_ak_set_control_fire(jx_ak_node_fn fn) {
    gAKRec.controlFire = fn;
    akRecord("set_control_fire", fn ? "fn" : "null");
}
void jx_ak_set_value_changed(jx_ak_value_fn fn) {
    gAKRec.valueChanged = fn;
    akRecord("set_value_changed", fn ? "fn" : "null");
}
void jx_ak_update_field(int32_t win, int32_t node) { akRecord("update_field", win, node); }
void jx_ak_set_field_placeholder(int32_t win, int32_t node, const char* text) {
    akRecord("field_placeholder", win, node, akStr(text));
}
void jx_ak_set_field_hooks(jx_ak_node_fn changed) {
    gAKRec.fieldChanged = changed;
    akRecord("set_field_hooks", changed ? "fn" : "null");
}
void jx_ak_set_field_submit_hooks(jx_ak_node_fn submit) {
    gAKRec.fieldSubmit = submit;
    akRecord("set_field_submit_hooks", submit ? "fn" : "null");
}
void jx_ak_test_end_editing(int32_t win, int32_t node, int32_t movement) { akRecord("test_end_editing", win, node, movement); }
void* jx_ak_menu_new(void) {
    akRecord("menu_new");
    return reinterpret_cast<void*>(++gAKRec.menuSerial);
}
void* jx_ak_menu_add_title(void* menu, const char* title) {
    akRecord("menu_add_title", reinterpret_cast<intptr_t>(menu), akStr(title));
    return reinterpret_cast<void*>(++gAKRec.menuSerial);
}
void jx_ak_menu_add_item(void* submenu, const char* title, int32_t tag, int32_t checked, int32_t disabled,
                         int32_t separator) {
    akRecord("menu_add_item", reinterpret_cast<intptr_t>(submenu), akStr(title), tag, checked, disabled, separator);
}
void jx_ak_menu_item_key(void* submenu, int32_t tag, int32_t key, int32_t shift) {
    akRecord("menu_item_key", reinterpret_cast<intptr_t>(submenu), tag, key, shift);
}
void jx_ak_menu_set_main(void* menu) { akRecord("menu_set_main", reinterpret_cast<intptr_t>(menu)); }
void jx_ak_menu_remove(void* menu) { akRecord("menu_remove", reinterpret_cast<intptr_t>(menu)); }
void jx_ak_menu_check(void* menu, int32_t tag, int32_t on) { akRecord("menu_check", reinterpret_cast<intptr_t>(menu), tag, on); }
void jx_ak_menu_enable(void* menu, int32_t tag, int32_t on) { akRecord("menu_enable", reinterpret_cast<intptr_t>(menu), tag, on); }
int32_t jx_ak_menu_popup(int32_t handle, const char* const* titles, const int32_t* flags, int32_t n, int32_t x,
                         int32_t y) {
    akRecord("menu_popup", handle, n, x, y);
    return gAKRec.popupAnswer;
}
int32_t jx_ak_test_menu_press(int32_t key, int32_t command, int32_t shift) { return 0; }
void jx_ak_test_menu_pick(int32_t pick) {}
const char* jx_ak_test_menu_titles(void) { return ""; }
void jx_ak_toolbar_begin(int32_t handle, int32_t node) { akRecord("toolbar_begin", handle, node); }
void jx_ak_toolbar_add(int32_t handle, int32_t node, int32_t tag, const char* label, int32_t type) {
    akRecord("toolbar_add", handle, node, tag, akStr(label), type);
}
void jx_ak_toolbar_symbol(int32_t tag, const char* name) { akRecord("toolbar_symbol", tag, akStr(name)); }
void jx_ak_toolbar_pixels(int32_t tag, const uint32_t* px, int32_t w, int32_t h) {
    std::ostringstream o;
    o << std::hex << (px && w > 0 && h > 0 ? px[0] : 0u);
    akRecord("toolbar_pixels", tag, w, h, o.str());
}
void jx_ak_toolbar_install(int32_t handle, int32_t node) { akRecord("toolbar_install", handle, node); }
// ---- native tables, outlines and scroll views ----
void jx_ak_make_table(int32_t win, int32_t node, int32_t x, int32_t y, int32_t w, int32_t h, void* peer) {
    akRecord("make_table", win, node, x, y, w, h);
    made(win, node);
}
void jx_ak_make_outline(int32_t win, int32_t node, int32_t x, int32_t y, int32_t w, int32_t h, void* peer) {
    akRecord("make_outline", win, node, x, y, w, h);
    made(win, node);
}
void jx_ak_table_reload(int32_t win, int32_t node) { akRecord("table_reload", win, node); }
void jx_ak_outline_reload(int32_t win, int32_t node) { akRecord("outline_reload", win, node); }
void jx_ak_table_select(int32_t win, int32_t node, const int32_t* rows, int32_t count) {
    std::ostringstream o;
    for (int32_t i = 0; rows && i < count; ++i) o << (i ? "," : "") << rows[i];
    akRecord("table_select", win, node, count, o.str().empty() ? "-" : o.str());
}
void jx_ak_table_forget(int32_t win, int32_t node) {}
// No native rows here: the table keeps its own heights.
void jx_ak_table_metrics(int32_t, int32_t, int32_t* rowH, int32_t* stripH) {
    if (rowH) *rowH = -1;
    if (stripH) *stripH = -1;
}
void jx_ak_table_scroll_set(int32_t, int32_t, int32_t) {}
void jx_ak_set_table_hooks(jx_ak_tbl_rows_fn, jx_ak_tbl_cell_fn, jx_ak_tbl_cols_fn, jx_ak_tbl_title_fn,
                           jx_ak_tbl_width_fn, jx_ak_tbl_flag_fn, jx_ak_tbl_selset_fn) {}
void jx_ak_set_table_drag_hook(jx_ak_tbl_dragtext_fn) {}
void jx_ak_set_outline_hooks(jx_ak_ol_children_fn, jx_ak_ol_child_fn, jx_ak_ol_expandable_fn, jx_ak_ol_value_fn,
                             jx_ak_ol_didexpand_fn) {}
void jx_ak_set_outline_drag_hook(jx_ak_ol_dragtext_fn) {}
void jx_ak_set_outline_expanded_hook(jx_ak_ol_isexpanded_fn) {}
int32_t jx_ak_dbg_expand_row0(int32_t win) { return -1; }
void jx_ak_set_scroll_content(jx_ak_scroll_content_fn) {}
void jx_ak_set_scroll_changed(jx_ak_value_fn) {}
void jx_ak_make_scroll(int32_t win, int32_t node, int32_t x, int32_t y, int32_t w, int32_t h, int32_t docH, void* sp) {
    akRecord("make_scroll", win, node, x, y, w, h, docH);
    made(win, node);
}
void jx_ak_scroll_reload(int32_t win, int32_t node, int32_t docH) { akRecord("scroll_reload", win, node, docH); }
void jx_ak_scroll_style(int32_t win, int32_t node, int32_t radius, int32_t borderRGB) {
    akRecord("scroll_style", win, node, radius, borderRGB);
}
void jx_ak_scroll_set(int32_t win, int32_t node, int32_t px) { akRecord("scroll_set", win, node, px); }
int32_t jx_ak_scroll_get(int32_t win, int32_t node) { return 0; }
void jx_ak_reparent_to_scroll(int32_t win, int32_t node, int32_t scrollNode, int32_t x, int32_t y, int32_t w,
                              int32_t h, int32_t setFrame) {
    akRecord("reparent", win, node, scrollNode, x, y, w, h, setFrame);
}
void jx_ak_scroll_forget(void* sp) {}
int32_t jx_ak_reparent_count(void) { return 0; }
// Not recorded: each pass sets it for every node, and the recorded passes are read call by call.
void jx_ak_set_control_clip(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}
int32_t jx_ak_scroll_corner(int32_t win, int32_t node) { return -1; }
// ---- the native text view ----
void jx_ak_make_textview(int32_t win, int32_t node, int32_t x, int32_t y, int32_t w, int32_t h) {
    akRecord("make_textview", win, node, x, y, w, h);
    made(win, node);
}
void jx_ak_textview_set_hooks(jx_ak_node_fn, jx_ak_node_fn) {}
void jx_ak_textview_set_all(int32_t win, int32_t node, const char* text, int32_t nbytes, const int32_t*, int32_t nruns) {
    akRecord("textview_set_all", win, node, nbytes, nruns);
}
void jx_ak_textview_replace(int32_t win, int32_t node, int32_t start, int32_t len, const char*, int32_t nbytes,
                            const int32_t*, int32_t nruns, int32_t attrsOnly) {
    akRecord("textview_replace", win, node, start, len, nbytes, nruns, attrsOnly);
}
void jx_ak_textview_size(int32_t, int32_t, int32_t* nbytes, int32_t* nruns) {
    if (nbytes) *nbytes = 0;
    if (nruns) *nruns = 0;
}
int32_t jx_ak_textview_read(int32_t, int32_t, char* buf, int32_t cap, int32_t*, int32_t) {
    if (buf && cap > 0) buf[0] = 0;
    return 0;
}
void jx_ak_textview_selection(int32_t, int32_t, int32_t* start, int32_t* len) {
    if (start) *start = 0;
    if (len) *len = 0;
}
void jx_ak_textview_set_selection(int32_t win, int32_t node, int32_t start, int32_t len) {
    akRecord("textview_set_selection", win, node, start, len);
}
int32_t jx_ak_textview_undo(int32_t win, int32_t node, int32_t what) { return 0; }
void jx_ak_textview_set_typing(int32_t win, int32_t node, int32_t flags, int32_t colour, int32_t size) {
    akRecord("textview_set_typing", win, node, flags, colour, size);
}
void jx_ak_textview_focus(int32_t win, int32_t node) { akRecord("textview_focus", win, node); }
void jx_ak_focus_control(int32_t win, int32_t node, int32_t on) { akRecord("focus_control", win, node, on); }
void jx_ak_set_focus_hook(jx_ak_focus_fn fn) { gAKRec.focusHook = fn; }
int32_t jx_ak_full_keyboard_access(void) { return gAKRec.fullKeyboardAccess; }
void jx_ak_textview_set_look(int32_t win, int32_t node, int32_t background, int32_t ink, int32_t caret,
                             int32_t selection, int32_t size, int32_t monospace) {
    akRecord("textview_set_look", win, node, background, ink, caret, selection, size, monospace);
}
int32_t jx_ak_drag_next(int32_t* x, int32_t* y) {
    akRecord("drag_next");
    return 0;
}
// Asked with every pointer event; not a call the recording compares.
int32_t jx_ak_pointer_modifiers() { return 0; }
void* jx_ak_outline_item_at(int32_t handle, int32_t node, int32_t x, int32_t y) {
    akRecord("outline_item_at", handle, node, x, y);
    return nullptr;
}
int32_t jx_ak_textview_take_change(int32_t, int32_t, int32_t*, int32_t*, int32_t*, int32_t*) { return 0; }
int32_t jx_ak_textview_read_range(int32_t, int32_t, int32_t, int32_t, char*, int32_t, int32_t*, int32_t) {
    return -1;
}
}
