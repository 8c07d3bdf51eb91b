// Sections: modes · construction · call log · windows · painting and tree
// walk · fake native controls · panels, time, settings, text, files · OpenGL
// and hooks · menus and alert · events and loop.
#include "JXTestDriver.h"

#include <cstring>
#include <filesystem>
#include <fstream>

#include "toolkit/controls/JXCheckbox.h"
#include "toolkit/controls/JXPopUpButton.h"
#include "toolkit/controls/JXProgressBar.h"
#include "toolkit/controls/JXSlider.h"
#include "toolkit/controls/JXStepper.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXView.h"
#include "toolkit/text/JXTextField.h"
#include "toolkit/views/JXTableView.h"

JX_DEFINE_CLASS(JXTestDriver, JXNodeStoreDriver)

namespace {
void copyOut(const std::string& s, char* out, int32_t cap) {
    if (!out || cap <= 0) return;
    size_t n = std::min(s.size(), size_t(cap - 1));
    std::memcpy(out, s.data(), n);
    out[n] = 0;
}
std::string settingKey(const char* domain, const char* key) {
    return std::string(domain ? domain : "") + '\x1F' + (key ? key : "");
}
}  // namespace

// ---- modes -------------------------------------------------------------------------------------

const char* jxTestModeName(JXTestMode m) {
    switch (m) {
        case JXTestMode::Win32: return "Win32";
        case JXTestMode::Gtk: return "Gtk";
        default: return "AppKit";
    }
}

JXNodeStorePolicy jxTestPolicy(JXTestMode m) {
    JXNodeStorePolicy p = m == JXTestMode::Win32 ? jxNodeStorePolicyWin32()
                          : m == JXTestMode::Gtk ? jxNodeStorePolicyGtk()
                                                 : jxNodeStorePolicyAppKit();
    p.useRecord<JXTestNode>();
    return p;
}

// ---- construction ----------------------------------------------------------------------------------

JXTestDriver::JXTestDriver(JXTestMode mode)
    // No native text view here to report its changes (143-144).
    : JXNodeStoreDriver(jxTestPolicy(mode),
                        (mode == JXTestMode::AppKit
                             ? JX_ALL_OPTIONAL_OPS
                             : JX_ALL_OPTIONAL_OPS & ~jxOptionalBit(JXOpToolbarInChrome) &
                                   ~jxOptionalBit(JXOpTextViewUndo)) &
                            ~jxOptionalBit(JXOpTextViewTakeChange) & ~jxOptionalBit(JXOpTextViewReadRange)),
      mode_(mode) {
    graphics = make<JXTestGraphics>();
    graphics->blends = mode != JXTestMode::Win32;
    graphics->dashes = mode != JXTestMode::Win32;
}

JXTestDriver::~JXTestDriver() {
    for (JXEvent* e : events) e->release();
    for (Menu* m : menus) delete m;
}

Ref<JXTestDriver> JXTestDriver::install(JXTestMode mode) {
    Ref<JXTestDriver> d = make<JXTestDriver>(mode);
    gDriver = d.get();
    return d;
}

// ---- call log -----------------------------------------------------------------------------------------

void JXTestDriver::record(int32_t op, std::vector<int64_t> args, const char* text) {
    log.push_back(Call{op, std::move(args), text ? text : ""});
}

int JXTestDriver::callCount(int32_t op) const {
    int n = 0;
    for (const Call& c : log) n += c.op == op;
    return n;
}

std::vector<int32_t> JXTestDriver::opSequence() const {
    std::vector<int32_t> v;
    for (const Call& c : log) v.push_back(c.op);
    return v;
}

// ---- windows ------------------------------------------------------------------------------------------

JXTestDriver::Window* JXTestDriver::window(int32_t handle) {
    if (handle < 1 || handle > JX_MAX_WINDOWS || !windows_[handle].exists) return nullptr;
    return &windows_[handle];
}

int32_t JXTestDriver::openWindowCount() const {
    int32_t n = 0;
    for (int32_t i = 1; i <= JX_MAX_WINDOWS; ++i) n += windows_[i].exists;
    return n;
}

int32_t JXTestDriver::windowCreate(int32_t x, int32_t y, int32_t w, int32_t h) {
    record(JXOpWindowCreate, {x, y, w, h});
    for (int32_t i = 1; i <= JX_MAX_WINDOWS; ++i) {
        if (windows_[i].exists) continue;
        windows_[i] = Window{};
        Window& win = windows_[i];
        win.exists = true;
        win.x = x, win.y = y, win.w = w, win.h = h;
        win.canvas = JXImage::make(w, h);
        return i;
    }
    return 0;  // every handle in use
}

void JXTestDriver::windowSetContent(int32_t handle, JXContentFn fn, void* ud) {
    record(JXOpWindowSetContent, {handle});
    if (Window* w = window(handle)) w->content = fn, w->ud = ud;
}

void JXTestDriver::windowOpen(int32_t handle, int32_t x, int32_t y, int32_t w, int32_t h) {
    record(JXOpWindowOpen, {handle, x, y, w, h});
    if (Window* win = window(handle)) {
        win->open = true;
        win->paintPending = true;
        win->pendingRect = JXRect{0, 0, int16_t(win->w), int16_t(win->h)};
    }
}

void JXTestDriver::windowDestroy(int32_t handle) {
    record(JXOpWindowDestroy, {handle});
    Window* w = window(handle);
    if (!w) return;
    *w = Window{};
    for (Control& c : controls)
        if (c.window == handle) c.window = 0, c.visible = false;
}

#define JX_TEXT_SETTER(name, op, field)                           \
    void JXTestDriver::name(int32_t handle, const char* s) {      \
        record(op, {handle}, s);                                  \
        if (Window* w = window(handle)) w->field = s ? s : "";    \
    }
JX_TEXT_SETTER(windowSetTitle, JXOpWindowSetTitle, title)
JX_TEXT_SETTER(windowSetSubtitle, JXOpWindowSetSubtitle, subtitle)
JX_TEXT_SETTER(windowSetInfo, JXOpWindowSetInfo, info)
JX_TEXT_SETTER(windowSetIcon, JXOpWindowSetIcon, icon)
#undef JX_TEXT_SETTER

bool JXTestDriver::appSetIcon(const uint8_t* data, int32_t w, int32_t h, int32_t format) {
    record(JXOpAppSetIcon, {w, h, format});
    return data && w > 0 && h > 0;
}

bool JXTestDriver::audioPlay(const int16_t* pcm, int32_t frames, int32_t rate) {
    record(JXOpAudioPlay, {frames, rate});
    return false;  // no sound device
}

void JXTestDriver::windowSetModified(int32_t handle, bool m) {
    record(JXOpWindowSetModified, {handle, m});
    if (Window* w = window(handle)) w->modified = m;
}

void JXTestDriver::windowContentSize(int32_t handle, int32_t w, int32_t h) { record(JXOpWindowContentSize, {handle, w, h}); }
int32_t JXTestDriver::windowScrollX(int32_t handle) { record(JXOpWindowScrollX, {handle}); return 0; }
int32_t JXTestDriver::windowScrollY(int32_t handle) { record(JXOpWindowScrollY, {handle}); return 0; }
void JXTestDriver::windowSetScroll(int32_t handle, int32_t x, int32_t y) { record(JXOpWindowSetScroll, {handle, x, y}); }

void JXTestDriver::windowContentGeometry(int32_t handle, int32_t* w, int32_t* h) {
    record(JXOpWindowContentGeometry, {handle});
    if (Window* win = window(handle)) {
        if (w) *w = win->w;
        if (h) *h = win->h;
    }
}

int32_t JXTestDriver::windowSnapshot(int32_t handle, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t* out) {
    record(JXOpWindowSnapshot, {handle, x, y, w, h});
    Window* win = window(handle);
    if (!win || !out || w < 1 || h < 1 || !win->canvas) return 0;
    for (int32_t j = 0; j < h; ++j)
        for (int32_t i = 0; i < w; ++i) out[i + j * w] = win->canvas->pixelRaw(x + i, y + j) | 0xFF000000u;
    return 1;
}

void JXTestDriver::windowInvalidate(int32_t handle) {
    record(JXOpWindowInvalidate, {handle});
    if (Window* w = window(handle)) windowInvalidateRect(handle, 0, 0, w->w, w->h), log.pop_back();
}

void JXTestDriver::windowInvalidateRect(int32_t handle, int32_t x, int32_t y, int32_t w, int32_t h) {
    record(JXOpWindowInvalidateRect, {handle, x, y, w, h});
    Window* win = window(handle);
    if (!win) return;
    JXRect r{int16_t(x), int16_t(y), int16_t(w), int16_t(h)};
    if (mode_ == JXTestMode::Win32) {
        paint(handle, r);  // synchronous, clipped to the damage
    } else {
        win->pendingRect = win->paintPending ? JXGeom::unite(win->pendingRect, r) : r;
        win->paintPending = true;
    }
}

void JXTestDriver::windowOrderFront(int32_t handle) { record(JXOpWindowOrderFront, {handle}); }

void JXTestDriver::windowSetMinSize(int32_t handle, int32_t w, int32_t h) {
    record(JXOpWindowSetMinSize, {handle, w, h});
    if (Window* win = window(handle)) win->minW = w, win->minH = h;
}

bool JXTestDriver::toolbarInChrome() {
    record(JXOpToolbarInChrome);
    return false;
}

void JXTestDriver::windowLine(int32_t handle, int32_t on, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                              int32_t hx, int32_t hy, int32_t hw, int32_t hh) {
    record(JXOpWindowLine, {handle, on, x0, y0, x1, y1, hx, hy, hw, hh});
}

// ---- painting and tree walk ------------------------------------------------------------------------------

void JXTestDriver::flushPaints() {
    for (int32_t i = 1; i <= JX_MAX_WINDOWS; ++i) {
        Window& w = windows_[i];
        if (!w.exists || !w.paintPending) continue;
        // Deferred paints cover the whole window.
        paint(i, JXRect{0, 0, int16_t(w.w), int16_t(w.h)});
    }
}

void JXTestDriver::paint(int32_t handle, JXRect r) {
    Window* w = window(handle);
    if (!w) return;
    w->paintPending = false;
    ++w->paints;
    JXRect area = JXGeom::intersection(r, JXRect{0, 0, int16_t(w->w), int16_t(w->h)});
    if (w->canvas)
        for (int32_t y = area.y; y < area.y + area.h; ++y)
            for (int32_t x = area.x; x < area.x + area.w; ++x) w->canvas->setPixelRaw(x, y, 0xFFFFFFFFu);
    graphics->setCanvas(w->canvas);
    // The Windows driver passes handle 0 to the content function.
    if (w->content) w->content(mode_ == JXTestMode::Win32 ? 0 : handle, 0, 0, w->w, w->h, w->ud);
    graphics->setCanvas(nullptr);
}

void JXTestDriver::treeSetUserDraw(JXUserDrawFn fn, void* ud) {
    record(JXOpTreeSetUserDraw);
    userDraw_ = fn;
    userDrawUd_ = ud;
}

void JXTestDriver::treeDraw(void* tree, int32_t start, int32_t clx, int32_t cly, int32_t clw, int32_t clh) {
    record(JXOpTreeDraw, {start, clx, cly, clw, clh});
    drawnNodes.clear();
    JXNodeStore* s = storeOf(tree);
    if (!s || !s->valid(start)) return;
    drawSubtree(s, start, JXRect{int16_t(clx), int16_t(cly), int16_t(clw), int16_t(clh)});
}

void JXTestDriver::drawSubtree(JXNodeStore* s, int32_t start, JXRect clip) {
    // Depth first, a node before its children; a hidden node is skipped with
    // its subtree; a native control draws itself, and a native scroll container
    // or table also its contents.
    std::vector<int32_t> pending{start};
    int32_t budget = s->count();
    while (!pending.empty() && budget-- > 0) {
        int32_t i = pending.back();
        pending.pop_back();
        const JXNode* n = s->node(i);
        if (n->hidden) continue;
        const bool native = s->record<JXTestNode>(i)->ctrl != 0;
        bool drawsNode = !native;
        if (mode_ == JXTestMode::Win32)
            drawsNode = drawsNode && (n->kind == JXKindView || n->kind == JXKindShield ||
                                      n->kind == JXKindGLView || n->kind == JXKindSurface ||
                                      selfDrawnKinds.count(n->kind) != 0);
        if (drawsNode && userDraw_) {
            drawnNodes.push_back(i);
            userDraw_(s, i, userDrawUd_);
        }
        if (native && (n->kind == JXKindScroll || n->kind == JXKindTable)) continue;
        std::vector<int32_t> kids;
        for (int32_t c = n->head; s->valid(c) && int32_t(kids.size()) < s->count(); c = s->node(c)->next)
            kids.push_back(c);
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) pending.push_back(*it);
    }
    (void)clip;
}

Ref<JXGraphics> JXTestDriver::beginViewDraw(int32_t ax, int32_t ay, int32_t aw, int32_t ah) {
    record(JXOpBeginViewDraw, {ax, ay, aw, ah});
    graphics->bind(JXRect{int16_t(ax - offsetX_), int16_t(ay - offsetY_), int16_t(aw), int16_t(ah)});
    return Ref<JXGraphics>(graphics.get());
}

void JXTestDriver::endViewDraw() { record(JXOpEndViewDraw); }

void JXTestDriver::setDrawOffset(int32_t x, int32_t y) {
    record(JXOpSetDrawOffset, {x, y});
    offsetX_ = x, offsetY_ = y;
}

bool JXTestDriver::scrollsNatively() { record(JXOpScrollsNatively); return nativeScrolling; }

void JXTestDriver::nativeScrollTo(void* h, int32_t node, int32_t px) {
    record(JXOpNativeScrollTo, {node, px});
    scrollPx_[{h, node}] = px;
}

int32_t JXTestDriver::nativeScrollPx(void* h, int32_t node) {
    record(JXOpNativeScrollPx, {node});
    auto it = scrollPx_.find({h, node});
    return it == scrollPx_.end() ? 0 : it->second;
}

// ---- fake native controls ----------------------------------------------------------------------------------

bool JXTestDriver::hasNativeKind(int32_t kind, bool hasSpec) const {
    // Without native scrolling a scroll view manages its document itself.
    if (kind == JXKindScroll && !nativeScrolling) return false;
    if (kind == JXKindTable && !nativeTables) return false;
    switch (mode_) {
        case JXTestMode::Win32:
            return kind == JXKindButton || kind == JXKindField || (kind >= JXKindTable && kind <= JXKindGLView) ||
                   kind == JXKindTextView;
        case JXTestMode::Gtk:
            if (kind == JXKindLabel || kind == JXKindField) return hasSpec;
            return kind != JXKindBox && kind != JXKindView && kind != JXKindToolbar && kind != JXKindSurface;
        default:
            return kind != JXKindBox && kind != JXKindView && kind != JXKindSurface;
    }
}

JXTestDriver::Control* JXTestDriver::controlFor(JXNodeStore* s, int32_t i) {
    if (!s || !s->valid(i)) return nullptr;
    int32_t c = s->record<JXTestNode>(i)->ctrl;
    return c > 0 && c <= int32_t(controls.size()) ? &controls[size_t(c - 1)] : nullptr;
}

const JXTestDriver::Control* JXTestDriver::controlOf(void* h, int32_t i) { return controlFor(storeOf(h), i); }

void JXTestDriver::nativeFrameChanged(JXNodeStore* s, int32_t i) {
    Control* c = controlFor(s, i);
    if (!c) return;
    structAbsFrame(s, i, &c->x, &c->y, &c->w, &c->h);
    ++c->placements;
}

void JXTestDriver::nativeShow(JXNodeStore* s, int32_t i, bool visible) {
    if (Control* c = controlFor(s, i)) c->visible = visible;
}

void JXTestDriver::nativeEnable(JXNodeStore* s, int32_t i, bool on) {
    if (Control* c = controlFor(s, i)) c->enabled = on;
}

bool JXTestDriver::realizeNode(JXNodeStore* s, int32_t handle, int32_t i, int32_t ax, int32_t ay, int32_t aw,
                               int32_t ah, bool belowTable) {
    JXNode* n = s->node(i);
    Control* c = controlFor(s, i);
    if (!c) {
        if (belowTable && (mode_ != JXTestMode::Win32 || n->kind == JXKindScroll)) return false;
        if (!hasNativeKind(n->kind, n->spec != nullptr) || selfDrawnKinds.count(n->kind)) return false;
        controls.push_back(Control{});
        s->record<JXTestNode>(i)->ctrl = int32_t(controls.size());
        c = &controls.back();
        c->node = i;
        c->kind = n->kind;
        c->window = handle;
    }
    c->x = ax, c->y = ay, c->w = aw, c->h = ah;
    ++c->placements;
    c->peer = n->peer;
    if (n->kind == JXKindField) {
        auto* ed = static_cast<JXFieldEditor*>(n->spec);
        c->title = ed && ed->buf ? std::string(ed->buf, strnlen(ed->buf, size_t(ed->cap))) : "";
        c->placeholder = ed && ed->placeholder ? ed->placeholder : "";
        c->secure = ed && ed->secure;
        c->validation = ed && ed->valid ? ed->valid : "";
    } else if (jxKindHasTitle(n->kind)) {
        c->title = n->spec ? static_cast<const char*>(n->spec) : "";
    }
    // Refreshing a widget from the program's values is not a user change:
    // nothing here reaches an apply operation or fires.
    if (auto* cb = jxCast<JXCheckbox>(n->peer)) c->checked = cb->isChecked();
    if (auto* rb = jxCast<JXRadioButton>(n->peer)) c->checked = rb->isSelected();
    if (auto* sl = jxCast<JXSlider>(n->peer)) {
        c->minValue = sl->nativeMin(), c->maxValue = sl->nativeMax(), c->value = sl->nativeValue();
    }
    if (auto* st = jxCast<JXStepper>(n->peer)) {
        c->minValue = st->nativeMin(), c->maxValue = st->nativeMax(), c->value = st->nativeValue();
        c->step = st->nativeStep(), c->wraps = st->nativeWraps();
    }
    if (auto* pb = jxCast<JXProgressBar>(n->peer)) {
        c->fractionMille = pb->nativeFractionMille();
        c->indeterminate = pb->nativeIndeterminate() != 0;
    }
    if (auto* pu = jxCast<JXPopUpButton>(n->peer)) {
        c->items.clear();
        for (int32_t k = 0; k < pu->nativeItemCount(); ++k) {
            const char* t = pu->nativeItemTitle(k);
            c->items.push_back(t ? t : "");
        }
        // -1 shows no item; only an index of the list selects one.
        const int32_t sel = pu->nativeSelected();
        c->selected = sel >= 0 && sel < int32_t(c->items.size()) ? sel : -1;
    }
    // As the GTK driver: a native table's rows are the widget's own.
    if (auto* tv = jxCast<JXTableView>(n->peer); tv && mode_ != JXTestMode::Win32) tv->setShownNatively(true);
    return true;
}

// ---- the user working a fake native control ------------------------------------------------------

namespace {
// After a stored user change: the GTK and macOS drivers redraw at once, the
// Windows driver leaves it to the loop's next pass.
void afterUserChange(JXTestMode mode) {
    if (mode != JXTestMode::Win32 && gApp) gApp->displayIfNeeded();
}
}  // namespace

bool JXTestDriver::userSetValue(void* h, int32_t i, int32_t v) {
    Control* c = controlFor(storeOf(h), i);
    if (!c) return false;
    Ref<Object> peer(c->peer);
    if (auto* sl = jxCast<JXSlider>(peer.get())) {
        sl->applyNativeValue(v);
        c->value = sl->nativeValue();
        sl->fire();
    } else if (auto* st = jxCast<JXStepper>(peer.get())) {
        st->applyNativeValue(v);
        c->value = st->nativeValue();
        st->fire();
    } else {
        return false;
    }
    afterUserChange(mode_);
    return true;
}

bool JXTestDriver::userSelectItem(void* h, int32_t i, int32_t item) {
    Control* c = controlFor(storeOf(h), i);
    if (!c) return false;
    Ref<Object> peer(c->peer);
    auto* pu = jxCast<JXPopUpButton>(peer.get());
    if (!pu) return false;
    // A list that reports no row (-1) or a stale one has chosen nothing.
    if (item < 0 || item >= pu->nativeItemCount()) return true;
    pu->applyNativeSelection(item);
    c->selected = pu->nativeSelected();
    pu->fire();
    afterUserChange(mode_);
    return true;
}

bool JXTestDriver::userToggle(void* h, int32_t i, bool on) {
    Control* c = controlFor(storeOf(h), i);
    if (!c) return false;
    Ref<Object> peer(c->peer);
    if (auto* cb = jxCast<JXCheckbox>(peer.get())) {
        cb->setChecked(on);
        c->checked = on;
        cb->fire();
    } else if (auto* rb = jxCast<JXRadioButton>(peer.get())) {
        if (!on) return true;  // a radio button turned off by its group: not reported
        if (Ref<JXRadioGroup> g = rb->group()) g->select(rb);
        else rb->setSelected(true);
        c->checked = true;
        rb->fire();
    } else {
        return false;
    }
    afterUserChange(mode_);
    return true;
}

bool JXTestDriver::userClick(void* h, int32_t i) {
    JXNodeStore* s = storeOf(h);
    Control* c = controlFor(s, i);
    if (!c) return false;
    Ref<Object> peer(c->peer);
    auto* v = jxCast<JXView>(peer.get());
    if (!v) return false;
    // The click skips the hit test: a press at the centre of the control.
    int32_t ax = 0, ay = 0, aw = 0, ah = 0;
    structAbsFrame(s, i, &ax, &ay, &aw, &ah);
    Ref<JXEvent> e = make<JXEvent>();
    e->kind = JXEventMouseDown;
    e->x = int16_t(ax + aw / 2);
    e->y = int16_t(ay + ah / 2);
    e->handle = c->window;
    if (gEventTap.isLive()) gEventTap(e.get());
    v->mouseDown(e);
    afterUserChange(mode_);
    return true;
}

bool JXTestDriver::userEditField(void* h, int32_t i, const char* text) {
    JXNodeStore* s = storeOf(h);
    Control* c = controlFor(s, i);
    if (!c || !s->valid(i)) return false;
    auto* ed = static_cast<JXFieldEditor*>(s->node(i)->spec);
    Ref<Object> peer(c->peer);
    auto* f = jxCast<JXTextField>(peer.get());
    if (!ed || !ed->buf || ed->cap < 1 || !f) return false;
    const size_t n = strnlen(text ? text : "", size_t(ed->cap - 1));
    std::memcpy(ed->buf, text ? text : "", n);
    ed->buf[n] = 0;
    c->title.assign(ed->buf, n);
    f->fieldDidChange();
    afterUserChange(mode_);
    return true;
}

void JXTestDriver::realizeTree(int32_t handle, void* tree) {
    record(JXOpRealizeTree, {handle});
    JXNodeStoreDriver::realizeTree(handle, tree);
}

int32_t JXTestDriver::editText(void* tree, int32_t obj, int32_t key, int32_t* caret, int32_t mode) {
    record(JXOpEditText, {obj, key, caret ? *caret : -1, mode});
    return JXNodeStoreDriver::editText(tree, obj, key, caret, mode);
}

// ---- optional text view: a plain in-memory text per (window, node) -----------------------------------------

void JXTestDriver::textViewSetAll(int32_t handle, int32_t node, const char* text, int32_t nbytes, const int32_t* runs,
                                  int32_t nruns) {
    record(JXOpTextViewSetAll, {handle, node, nbytes, nruns}, text ? std::string(text, size_t(nbytes)).c_str() : "");
}
void JXTestDriver::textViewReplace(int32_t handle, int32_t node, int32_t start, int32_t len, const char* text,
                                   int32_t nbytes, const int32_t* runs, int32_t nruns, int32_t attrsOnly) {
    record(JXOpTextViewReplace, {handle, node, start, len, nbytes, nruns, attrsOnly});
}
void JXTestDriver::textViewSize(int32_t handle, int32_t node, int32_t* nbytes, int32_t* nruns) {
    record(JXOpTextViewSize, {handle, node});
    if (nbytes) *nbytes = 0;
    if (nruns) *nruns = 0;
}
int32_t JXTestDriver::textViewRead(int32_t handle, int32_t node, char* buf, int32_t cap, int32_t* runs,
                                   int32_t maxRuns) {
    record(JXOpTextViewRead, {handle, node, cap, maxRuns});
    if (buf && cap > 0) buf[0] = 0;
    return 0;
}
void JXTestDriver::textViewSelection(int32_t handle, int32_t node, int32_t* start, int32_t* len) {
    record(JXOpTextViewSelection, {handle, node});
    if (start) *start = 0;
    if (len) *len = 0;
}
void JXTestDriver::textViewSetSelection(int32_t handle, int32_t node, int32_t start, int32_t len) {
    record(JXOpTextViewSetSelection, {handle, node, start, len});
}
int32_t JXTestDriver::textViewUndo(int32_t handle, int32_t node, int32_t what) {
    record(JXOpTextViewUndo, {handle, node, what});
    return 0;
}
void JXTestDriver::textViewSetTyping(int32_t handle, int32_t node, int32_t flags, int32_t colour, int32_t size) {
    record(JXOpTextViewSetTyping, {handle, node, flags, colour, size});
}
void JXTestDriver::textViewFocus(int32_t handle, int32_t node) { record(JXOpTextViewFocus, {handle, node}); }
void JXTestDriver::textViewSetLook(int32_t handle, int32_t node, int32_t background, int32_t ink, int32_t caret,
                                   int32_t selection, int32_t size, int32_t monospace) {
    record(JXOpTextViewSetLook, {handle, node, background, ink, caret, selection, size, monospace});
}
Object* JXTestDriver::outlineItemAt(int32_t handle, int32_t node, int32_t x, int32_t y) {
    record(JXOpOutlineItemAt, {handle, node, x, y});
    return outlineItemAnswer.get();
}

// ---- panels, time, settings, text, files ---------------------------------------------------------------------

bool JXTestDriver::hasNativeFileOpen() { record(JXOpHasNativeFileOpen); return true; }
int32_t JXTestDriver::fileOpen(const char* prompt, const char* startDir, char* out, int32_t outCap) {
    record(JXOpFileOpen, {outCap}, prompt);
    if (fileAnswers.empty()) return 0;
    copyOut(fileAnswers.front(), out, outCap);
    fileAnswers.pop_front();
    return 1;
}
bool JXTestDriver::hasNativeNavigation() { record(JXOpHasNativeNavigation); return false; }
void* JXTestDriver::navAttach(int32_t win, int32_t navId, int32_t x, int32_t y, int32_t w, int32_t h) {
    record(JXOpNavAttach, {win, navId, x, y, w, h});
    return nullptr;
}
void JXTestDriver::navPush(void* nav, const char* title, int32_t animated) { record(JXOpNavPush, {animated}, title); }
void JXTestDriver::navPop(void* nav, int32_t animated) { record(JXOpNavPop, {animated}); }
bool JXTestDriver::hasNativeFileSave() { record(JXOpHasNativeFileSave); return true; }
int32_t JXTestDriver::fileSave(const char* prompt, const char* startDir, const char* defaultName, char* out,
                               int32_t outCap) {
    record(JXOpFileSave, {outCap}, prompt);
    if (fileAnswers.empty()) return 0;
    copyOut(fileAnswers.front(), out, outCap);
    fileAnswers.pop_front();
    return 1;
}
bool JXTestDriver::hasNativeColorPicker() { record(JXOpHasNativeColorPicker); return true; }
int32_t JXTestDriver::pickColor(int32_t r, int32_t g, int32_t b, int32_t* outR, int32_t* outG, int32_t* outB) {
    record(JXOpPickColor, {r, g, b});
    return 0;  // cancelled
}
bool JXTestDriver::hasNativeFontPicker() { record(JXOpHasNativeFontPicker); return true; }
int32_t JXTestDriver::pickFont(const char* inFamily, int32_t inSize, int32_t inBold, int32_t inItalic, char* outFamily,
                               int32_t outCap, int32_t* outSize, int32_t* outBold, int32_t* outItalic) {
    record(JXOpPickFont, {inSize, inBold, inItalic}, inFamily);
    return 0;
}

int32_t JXTestDriver::nowMs() { record(JXOpNowMs); return clockMs; }
int32_t JXTestDriver::nowUs() {
    record(JXOpNowUs);
    return int32_t(uint32_t(clockMs) * 1000u);
}
void JXTestDriver::nowUTC(int32_t* out7) {
    record(JXOpNowUTC);
    // 2026-01-01 00:00:00 plus the fake clock.
    if (!out7) return;
    const int32_t s = clockMs / 1000;
    const int32_t v[7] = {2026, 1, 1, s / 3600 % 24, s / 60 % 60, s % 60, clockMs % 1000 * 1000};
    std::memcpy(out7, v, sizeof v);
}
int32_t JXTestDriver::localOffsetMinutes() { record(JXOpLocalOffsetMinutes); return 0; }

bool JXTestDriver::settingGet(const char* domain, const char* key, char* out, int32_t cap) {
    record(JXOpSettingGet, {cap}, key);
    if (!out || cap <= 0) return false;
    auto it = settings.find(settingKey(domain, key));
    if (it == settings.end()) {
        out[0] = 0;
        return false;
    }
    copyOut(it->second, out, cap);
    return true;
}
bool JXTestDriver::settingSet(const char* domain, const char* key, const char* value) {
    record(JXOpSettingSet, {}, key);
    if (!key || settingSetFails) return false;
    settings[settingKey(domain, key)] = value ? value : "";
    return true;
}
bool JXTestDriver::settingRemove(const char* domain, const char* key) {
    record(JXOpSettingRemove, {}, key);
    if (!key || settingSetFails) return false;
    settings.erase(settingKey(domain, key));
    return true;  // a key that was not there is not there afterwards either
}

// Deterministic metrics: each byte is half the size wide (7 px at the default
// size), weights from 600 up add one pixel per byte.
int32_t JXTestDriver::textWidthWeight(const char* s, const char* family, int32_t size, int32_t weight, bool italic) {
    record(JXOpTextWidthWeight, {size, weight, italic}, s);
    const int32_t per = (size > 0 ? (size + 1) / 2 : 7) + (weight >= 600 ? 1 : 0);
    return s ? int32_t(std::strlen(s)) * per : 0;
}
int32_t JXTestDriver::textWidth(const char* s, int32_t size) {
    record(JXOpTextWidth, {size}, s);
    const int32_t w = textWidthWeight(s, nullptr, size, 400, false);
    log.pop_back();
    return w;
}
int32_t JXTestDriver::textWidthStyled(const char* s, const char* family, int32_t size, bool bold, bool italic) {
    record(JXOpTextWidthStyled, {size, bold, italic}, s);
    const int32_t w = textWidthWeight(s, family, size, bold ? 600 : 400, italic);
    log.pop_back();
    return w;
}
int32_t JXTestDriver::textAscent(const char* family, int32_t size, int32_t weight, bool italic) {
    record(JXOpTextAscent, {size, weight, italic}, family);
    return (size > 0 ? size : 13) * 4 / 5;
}
int32_t JXTestDriver::runPopupMenu(Object* peer, int32_t x, int32_t y) {
    record(JXOpRunPopupMenu, {x, y});
    if (popUpButtonAnswers.empty()) return -1;
    const int32_t a = popUpButtonAnswers.front();
    popUpButtonAnswers.pop_front();
    return a;
}
int32_t JXTestDriver::fontFamilyCount() { record(JXOpFontFamilyCount); return 2; }
int32_t JXTestDriver::fontFamilyName(int32_t idx, char* out, int32_t cap) {
    record(JXOpFontFamilyName, {idx, cap});
    static const char* const names[] = {"Sans", "Mono"};
    if (idx < 0 || idx >= 2) return -1;
    copyOut(names[idx], out, cap);
    return int32_t(std::strlen(names[idx]));
}

int32_t JXTestDriver::listDir(const char* path, char* out, int32_t outCap) {
    record(JXOpListDir, {outCap}, path);
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::directory_iterator it(path ? path : "", ec);
    if (ec) return -1;
    std::string text;
    int32_t n = 0;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const bool dir = it->is_directory(ec);
        const uint64_t size = dir ? 0 : it->file_size(ec);
        std::string line = std::string(dir ? "d" : "f") + "\t" + std::to_string(size) + "\t" +
                           it->path().filename().string() + "\n";
        if (out && text.size() + line.size() + 1 > size_t(outCap)) break;
        text += line;
        ++n;
    }
    copyOut(text, out, outCap);
    return n;
}
int32_t JXTestDriver::fileDelete(const char* path) {
    record(JXOpFileDelete, {}, path);
    std::error_code ec;
    return path && std::filesystem::remove(path, ec) ? 1 : 0;
}
int32_t JXTestDriver::fileRename(const char* src, const char* dst) {
    record(JXOpFileRename, {}, src);
    std::error_code ec;
    if (!src || !dst) return 0;
    // The contract every driver keeps: a file is replaced, a folder never.
    if (std::filesystem::is_directory(dst, ec) && !std::filesystem::equivalent(src, dst, ec)) return 0;
    std::filesystem::rename(src, dst, ec);
    if (ec == std::errc::cross_device_link && std::filesystem::is_regular_file(src)) {
        ec.clear();
        std::filesystem::copy_file(src, dst, std::filesystem::copy_options::overwrite_existing, ec);
        if (!ec && !std::filesystem::remove(src, ec)) {
            std::error_code ignored;
            std::filesystem::remove(dst, ignored);  // the move happened whole or not at all
            if (!ec) ec = std::make_error_code(std::errc::io_error);
        }
    }
    return ec ? 0 : 1;
}
int32_t JXTestDriver::fileCopy(const char* src, const char* dst) {
    record(JXOpFileCopy, {}, src);
    std::error_code ec;
    if (!src || !dst) return 0;
    std::filesystem::copy_file(src, dst, std::filesystem::copy_options::overwrite_existing, ec);
    return ec ? 0 : 1;
}

// ---- OpenGL and hooks ------------------------------------------------------------------------------------------

int32_t JXTestDriver::glKind() { record(JXOpGlKind); return JX_GL_GL33; }
void* JXTestDriver::glProc(const char* name) { record(JXOpGlProc, {}, name); return nullptr; }
void* JXTestDriver::makeGLContext(JXGLView* view) { record(JXOpMakeGLContext); return nullptr; }
void JXTestDriver::destroyGLContext(JXGLView* view) { record(JXOpDestroyGLContext); }
void JXTestDriver::resizeGL(JXGLView* view, int32_t w, int32_t h) { record(JXOpResizeGL, {w, h}); }
void JXTestDriver::presentGL(JXGLView* view) { record(JXOpPresentGL); }
void JXTestDriver::glSetSwapInterval(int32_t interval) { record(JXOpGlSetSwapInterval, {interval}); }
int32_t JXTestDriver::glDrawableSize(JXGLView* view, int32_t* pw, int32_t* ph) { record(JXOpGlDrawableSize); return 0; }
int32_t JXTestDriver::glReadFrame(JXGLView* view, uint32_t* out, int32_t pw, int32_t ph) {
    record(JXOpGlReadFrame, {pw, ph});
    return 0;
}
bool JXTestDriver::compositesWithGL() { record(JXOpCompositesWithGL); return mode_ == JXTestMode::Gtk; }

bool JXTestDriver::setTurnHook(JXHookFn fn, int32_t ms) {
    record(JXOpSetTurnHook, {ms});
    turnHook_ = nullptr;  // the main loop calls the hook itself (headless in every mode)
    return false;
}
void JXTestDriver::setPostedHook(JXHookFn fn) {
    record(JXOpSetPostedHook);
    postedHook_ = fn;
}
void JXTestDriver::wakeForPosted() {
    // Any thread: only the pending mark is touched here; the loop runs the hook.
    if (!booted) return;
    wakePending_.store(true, std::memory_order_release);
}
void JXTestDriver::runPostedIfPending() {
    if (!wakePending_.exchange(false, std::memory_order_acq_rel)) return;
    if (!postedHook_) return;
    ++postedRuns;
    postedHook_();
}
void JXTestDriver::setBusy(bool busy, const char* reason) { record(JXOpSetBusy, {busy}, reason); }

// ---- menus and alert --------------------------------------------------------------------------------------------

void* JXTestDriver::menuBuild(const JXMenuDef* defs, int32_t n, int32_t screenW) {
    record(JXOpMenuBuild, {n, screenW});
    auto* m = new Menu;
    for (int32_t i = 0; defs && i < n; ++i) {
        m->titles.push_back(defs[i].title ? defs[i].title : "");
        std::vector<std::string> items;
        for (int32_t k = 0; defs[i].items && k < defs[i].nitems; ++k)
            items.push_back(defs[i].items[k] ? defs[i].items[k] : "");
        m->items.push_back(std::move(items));
    }
    menus.push_back(m);
    return m;
}
void JXTestDriver::menuShow(void* menu, int32_t show) {
    record(JXOpMenuShow, {show});
    if (menu) static_cast<Menu*>(menu)->shown = show != 0;
}
int32_t JXTestDriver::menuItemOrd(void* menu, int32_t titleOrd, int32_t itemObj) {
    record(JXOpMenuItemOrd, {titleOrd, itemObj});
    return itemObj;
}
void JXTestDriver::menuCheck(void* menu, int32_t titleOrd, int32_t itemOrd, int32_t on) {
    record(JXOpMenuCheck, {titleOrd, itemOrd, on});
    if (menu) static_cast<Menu*>(menu)->checked[{titleOrd, itemOrd}] = on != 0;
}
void JXTestDriver::menuEnable(void* menu, int32_t titleOrd, int32_t itemOrd, int32_t on) {
    record(JXOpMenuEnable, {titleOrd, itemOrd, on});
    if (menu) static_cast<Menu*>(menu)->enabled[{titleOrd, itemOrd}] = on != 0;
}
int32_t JXTestDriver::menuPopUp(int32_t handle, const char* const* titles, const int32_t* flags, int32_t n,
                                int32_t x, int32_t y) {
    record(JXOpMenuPopUp, {handle, n, x, y});
    if (popUpAnswers.empty()) return -1;
    int32_t a = popUpAnswers.front();
    popUpAnswers.pop_front();
    return a;
}
int32_t JXTestDriver::alertRun(int32_t icon, const char* lines, const char* buttons, int32_t defaultBtn) {
    record(JXOpAlertRun, {icon, defaultBtn}, lines);
    if (alertAnswers.empty()) return defaultBtn;
    int32_t a = alertAnswers.front();
    alertAnswers.pop_front();
    return a;
}

void JXTestDriver::modalBegin(int32_t handle, int32_t owner) {
    record(JXOpModalBegin, {handle, owner});
    modalStack.emplace_back(handle, owner);
}
void JXTestDriver::modalEnd(int32_t handle, int32_t owner) {
    record(JXOpModalEnd, {handle, owner});
    if (!modalStack.empty() && modalStack.back() == std::make_pair(handle, owner)) modalStack.pop_back();
    else modalStack.emplace_back(-1, -1);  // an end that matches no begin stays visible
}

bool JXTestDriver::controlTakesFocus(void* tree, int32_t obj) {
    record(JXOpControlTakesFocus, {obj});
    JXNodeStore* s = storeOf(tree);
    return buttonsTakeFocus && s && s->valid(obj) && s->node(obj)->kind == JXKindButton;
}

// ---- events and loop ---------------------------------------------------------------------------------------------

void JXTestDriver::queueEvent(uint8_t kind, int16_t x, int16_t y, int32_t handle, int32_t a, int32_t b,
                              uint16_t key, uint16_t modifiers) {
    auto* e = new JXEvent();
    e->kind = kind, e->x = x, e->y = y, e->handle = handle, e->a = a, e->b = b;
    e->key = key, e->modifiers = modifiers;
    events.push_back(e);
}

void JXTestDriver::nextEvent(int32_t timeoutMs, JXEvent* ev) {
    record(JXOpNextEvent, {timeoutMs});
    runPostedIfPending();
    flushPaints();
    if (ev) {
        if (mode_ == JXTestMode::Win32) ev->kind = JXEventNone, ev->handle = 0;
        else if (mode_ == JXTestMode::Gtk) ev->init();
        else ev->kind = JXEventNone;
    }
    if (events.empty()) {
        // Nothing to handle: the wait runs out on the fake clock.
        if (timeoutMs > 0) clockMs += timeoutMs;
        if (mode_ == JXTestMode::Win32 && openWindowCount() == 0 && ev) ev->kind = JXEventClose, ev->handle = 0;
        return;
    }
    JXEvent* q = events.front();
    events.pop_front();
    if (mode_ == JXTestMode::Gtk) {
        // Input goes straight to the application from inside the wait.
        if (dispatchHook) dispatchHook(q, dispatchUd);
    } else if (ev) {
        ev->kind = q->kind, ev->x = q->x, ev->y = q->y, ev->handle = q->handle;
        ev->a = q->a, ev->b = q->b, ev->key = q->key, ev->modifiers = q->modifiers;
    }
    q->release();
}

void JXTestDriver::pumpMessages(int32_t timeoutMs, JXEvent* ev) {
    record(JXOpPumpMessages, {timeoutMs});
    runPostedIfPending();
    if (ev) ev->kind = JXEventNone;
}

int32_t JXTestDriver::windowAtPoint(int32_t x, int32_t y) {
    record(JXOpWindowAtPoint, {x, y});
    if (mode_ == JXTestMode::Win32) {
        for (int32_t i = JX_MAX_WINDOWS; i >= 1; --i) {
            const Window& w = windows_[i];
            if (w.exists && x >= w.x && x < w.x + w.w && y >= w.y && y < w.y + w.h) return i;
        }
        return 0;
    }
    if (lastPointerWindow) return lastPointerWindow;
    return mode_ == JXTestMode::AppKit ? 1 : 0;
}

int32_t JXTestDriver::trackDragStep(int32_t* x, int32_t* y) {
    record(JXOpTrackDragStep);
    if (gInputReplay || dragSteps.empty()) return 0;  // replaying, or the button is up
    auto [px, py] = dragSteps.front();
    dragSteps.pop_front();
    if (x) *x = px + gJXDragDX;
    if (y) *y = py + gJXDragDY;
    if (mode_ == JXTestMode::Win32) clockMs += 8;  // polls every 8 ms
    return 1;
}

bool JXTestDriver::dragTrackingIsModal() { record(JXOpDragTrackingIsModal); return modalDragTracking; }

bool JXTestDriver::boot(int32_t* screenW, int32_t* screenH) {
    record(JXOpBoot);
    booted = true;
    const int32_t w = mode_ == JXTestMode::Win32 ? 1024 : mode_ == JXTestMode::Gtk ? 1280 : 1440;
    const int32_t h = mode_ == JXTestMode::Win32 ? 768 : mode_ == JXTestMode::Gtk ? 800 : 900;
    if (screenW) *screenW = w;
    if (screenH) *screenH = h;
    return true;
}

int32_t JXTestDriver::liveNativeCount() { record(JXOpLiveNativeCount); return openWindowCount(); }
bool JXTestDriver::driverOwnsRunLoop() { record(JXOpDriverOwnsRunLoop); return false; }
void JXTestDriver::appAttached(JXApplication* app) { record(JXOpAppAttached); attachedApp = app; }
void JXTestDriver::requestStop() { record(JXOpRequestStop); }
void JXTestDriver::setHeadless(bool on) { record(JXOpSetHeadless, {on}); headless = on; }
bool JXTestDriver::stopAfterMs(int32_t ms) { record(JXOpStopAfterMs, {ms}); return false; }
void JXTestDriver::runLoop() { record(JXOpRunLoop); }
int32_t JXTestDriver::formFactorClass() { record(JXOpFormFactorClass); return JX_FORM_DESKTOP; }
int32_t JXTestDriver::orientation() { record(JXOpOrientation); return JX_ORIENT_NONE; }
