// Native text views of the macOS driver: the text-view operations forward to
// the bridge's NSTextView per (window, node), and the bridge's reports of the
// user's edits and selection moves reach the view behind it.
//
// Sections: callbacks · realizing · operations.
#include "drivers/appkit/JXAppKitDriver.h"
#include "drivers/appkit/jx_ak.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/text/JXTextView.h"

// ---- callbacks ------------------------------------------------------------------------------------
Ref<JXTextView> jxAKTextViewAt(int32_t win, int32_t node) {
    if (win < 0 || win >= JX_AK_WINDOWS || node < 0 || node >= JX_AK_NODES) return Ref<JXTextView>();
    return Ref<JXTextView>(jxCast<JXTextView>(gAKCtlPeer[JX_AK_TAG(win, node)]));
}

namespace {
void displayAfterTextView() {
    jxAKAfterNative();
}
}  // namespace

extern "C" void jxAKTextViewChanged(int32_t win, int32_t node) {
    if (Ref<JXTextView> tv = jxAKTextViewAt(win, node)) tv->nativeDidChange();
    displayAfterTextView();
}

extern "C" void jxAKTextViewSelected(int32_t win, int32_t node) {
    if (Ref<JXTextView> tv = jxAKTextViewAt(win, node)) tv->nativeDidSelect();
    displayAfterTextView();
}

// ---- realizing ------------------------------------------------------------------------------------
// A text view node gets a native text view once, whatever its peer; a
// JXTextView peer is attached to it and then pushes its look, text,
// selection and typing style. A node with an autoresize mask follows its
// window natively; later passes place the others.
void JXAppKitDriver::realizeTextView(JXNodeStore* s, int32_t win, int32_t i, int32_t x, int32_t y, int32_t w,
                                     int32_t h) {
    Object* peer = s->node(i)->peer;
    const int32_t mask = s->record<JXAutoresizeNode>(i)->autoresize;
    if (jx_ak_has_control(win, i)) {
        if (mask == 0) jx_ak_set_control_frame(win, i, x, y, w, h);
        return;
    }
    jx_ak_make_textview(win, i, x, y, w, h);
    if (!jx_ak_has_control(win, i)) return;
    jx_ak_set_control_autoresize(win, i, mask);
    gAKCtlPeer[JX_AK_TAG(win, i)] = peer;
    if (auto* tv = jxCast<JXTextView>(peer)) {
        Ref<JXTextView> keep(tv);
        tv->nativeAttach(win, i);
    }
}

// ---- operations -----------------------------------------------------------------------------------
// Each forwards to the bridge unchanged: texts, offsets and runs are bytes and
// packed runs on both sides.
void JXAppKitDriver::textViewSetAll(int32_t handle, int32_t node, const char* text, int32_t nbytes,
                                    const int32_t* runs, int32_t nruns) {
    jx_ak_textview_set_all(handle, node, text, nbytes, runs, nruns);
}

void JXAppKitDriver::textViewReplace(int32_t handle, int32_t node, int32_t start, int32_t len, const char* text,
                                     int32_t nbytes, const int32_t* runs, int32_t nruns, int32_t attrsOnly) {
    jx_ak_textview_replace(handle, node, start, len, text, nbytes, runs, nruns, attrsOnly);
}

void JXAppKitDriver::textViewSize(int32_t handle, int32_t node, int32_t* nbytes, int32_t* nruns) {
    jx_ak_textview_size(handle, node, nbytes, nruns);
}

int32_t JXAppKitDriver::textViewRead(int32_t handle, int32_t node, char* buf, int32_t cap, int32_t* runs,
                                     int32_t maxRuns) {
    return jx_ak_textview_read(handle, node, buf, cap, runs, maxRuns);
}

void JXAppKitDriver::textViewSelection(int32_t handle, int32_t node, int32_t* start, int32_t* len) {
    jx_ak_textview_selection(handle, node, start, len);
}

void JXAppKitDriver::textViewSetSelection(int32_t handle, int32_t node, int32_t start, int32_t len) {
    jx_ak_textview_set_selection(handle, node, start, len);
}

int32_t JXAppKitDriver::textViewUndo(int32_t handle, int32_t node, int32_t what) {
    return jx_ak_textview_undo(handle, node, what);
}

void JXAppKitDriver::textViewSetTyping(int32_t handle, int32_t node, int32_t flags, int32_t colour, int32_t size) {
    jx_ak_textview_set_typing(handle, node, flags, colour, size);
}

void JXAppKitDriver::textViewFocus(int32_t handle, int32_t node) { jx_ak_textview_focus(handle, node); }

void JXAppKitDriver::textViewSetLook(int32_t handle, int32_t node, int32_t background, int32_t ink, int32_t caret,
                                     int32_t selection, int32_t size, int32_t monospace) {
    jx_ak_textview_set_look(handle, node, background, ink, caret, selection, size, monospace);
}

// The user's edits since the last read, spliced into the model when the bridge could follow them.
bool JXAppKitDriver::textViewTakeChange(int32_t handle, int32_t node, int32_t* start, int32_t* removed,
                                        int32_t* inserted, int32_t* total) {
    return jx_ak_textview_take_change(handle, node, start, removed, inserted, total) != 0;
}

int32_t JXAppKitDriver::textViewReadRange(int32_t handle, int32_t node, int32_t start, int32_t len, char* buf,
                                          int32_t cap, int32_t* runs, int32_t maxRuns) {
    return jx_ak_textview_read_range(handle, node, start, len, buf, cap, runs, maxRuns);
}
