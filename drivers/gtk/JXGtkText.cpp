// Native text views of the GTK driver: the text-view operations forward to
// the bridge's GtkTextView per (window, node), and the bridge's reports of
// the user's edits, selection moves and undo keys reach the view behind it.
//
// Sections: callbacks · realizing · operations.
#include "bridge-gtk/jx_gtk_text.h"
#include "drivers/gtk/JXGtkDriver.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/text/JXTextView.h"

// ---- callbacks ----------------------------------------------------------------------------------
Ref<JXTextView> jxGtkTextViewAt(int win, int node) {
    if (win < 0 || win >= JX_GTK_WINDOWS || node < 0 || node >= JX_GTK_NODES) return Ref<JXTextView>();
    return Ref<JXTextView>(jxCast<JXTextView>(gGtkCtlPeer[win * JX_GTK_NODES + node]));
}

namespace {
void displayAfterTextView() {
    if (Ref<JXApplication> app = gApp) app->displayIfNeeded();
}
}  // namespace

extern "C" void jxGtkTextViewChanged(int win, int node) {
    if (Ref<JXTextView> tv = jxGtkTextViewAt(win, node)) {
        if (jx_gtk_textview_take_own_step(win, node)) tv->nativeEditOfItsOwn();
        tv->nativeDidChange();
    }
    displayAfterTextView();
}

extern "C" void jxGtkTextViewSelected(int win, int node) {
    if (Ref<JXTextView> tv = jxGtkTextViewAt(win, node)) tv->nativeDidSelect();
    displayAfterTextView();
}

extern "C" void jxGtkTextViewUndo(int win, int node, int redo) {
    if (Ref<JXTextView> tv = jxGtkTextViewAt(win, node)) {
        if (redo) tv->redo();
        else tv->undo();
    }
    displayAfterTextView();
}

// ---- realizing ----------------------------------------------------------------------------------
// A text view node whose peer is a JXTextView gets a native text view once;
// the view then pushes its look, text, selection and typing style to it.
// Later passes only place it; the peer slot follows the view while attached.
bool JXGtkDriver::realizeTextView(JXNodeStore* s, int32_t handle, int32_t i, int32_t ax, int32_t ay, int32_t aw,
                                  int32_t ah) {
    JXNode* n = s->node(i);
    Object* peer = n->peer;
    Object*& slot = gGtkCtlPeer[handle * JX_GTK_NODES + i];
    if (jx_gtk_has_control(handle, i)) {
        jx_gtk_set_control_frame(handle, i, ax, ay, aw, ah);
        if (jx_gtk_has_textview(handle, i)) slot = isDetached(s, i) ? nullptr : peer;
        return true;
    }
    auto* tv = jxCast<JXTextView>(peer);
    if (!tv) return false;
    jx_gtk_make_textview(handle, i, ax, ay, aw, ah);
    if (!jx_gtk_has_textview(handle, i)) return false;
    slot = peer;
    Ref<JXTextView> keep(tv);
    tv->nativeAttach(handle, i);
    return true;
}

// ---- operations ---------------------------------------------------------------------------------
// Each forwards to the bridge unchanged: texts, offsets and runs are bytes and
// packed runs on both sides.
void JXGtkDriver::textViewSetAll(int32_t handle, int32_t node, const char* text, int32_t nbytes,
                                 const int32_t* runs, int32_t nruns) {
    jx_gtk_textview_set_all(handle, node, text, nbytes, runs, nruns);
}

void JXGtkDriver::textViewReplace(int32_t handle, int32_t node, int32_t start, int32_t len, const char* text,
                                  int32_t nbytes, const int32_t* runs, int32_t nruns, int32_t attrsOnly) {
    jx_gtk_textview_replace(handle, node, start, len, text, nbytes, runs, nruns, attrsOnly);
}

void JXGtkDriver::textViewSize(int32_t handle, int32_t node, int32_t* nbytes, int32_t* nruns) {
    jx_gtk_textview_size(handle, node, nbytes, nruns);
}

int32_t JXGtkDriver::textViewRead(int32_t handle, int32_t node, char* buf, int32_t cap, int32_t* runs,
                                  int32_t maxRuns) {
    return jx_gtk_textview_read(handle, node, buf, cap, runs, maxRuns);
}

void JXGtkDriver::textViewSelection(int32_t handle, int32_t node, int32_t* start, int32_t* len) {
    jx_gtk_textview_selection(handle, node, start, len);
}

void JXGtkDriver::textViewSetSelection(int32_t handle, int32_t node, int32_t start, int32_t len) {
    jx_gtk_textview_set_selection(handle, node, start, len);
}

void JXGtkDriver::textViewSetTyping(int32_t handle, int32_t node, int32_t flags, int32_t colour, int32_t size) {
    jx_gtk_textview_set_typing(handle, node, flags, colour, size);
}

void JXGtkDriver::textViewFocus(int32_t handle, int32_t node) { jx_gtk_textview_focus(handle, node); }

void JXGtkDriver::textViewSetLook(int32_t handle, int32_t node, int32_t background, int32_t ink, int32_t caret,
                                  int32_t selection, int32_t size, int32_t monospace) {
    jx_gtk_textview_set_look(handle, node, background, ink, caret, selection, size, monospace);
}

bool JXGtkDriver::textViewTakeChange(int32_t handle, int32_t node, int32_t* start, int32_t* removed,
                                     int32_t* inserted, int32_t* total) {
    return jx_gtk_textview_take_change(handle, node, start, removed, inserted, total) != 0;
}

int32_t JXGtkDriver::textViewReadRange(int32_t handle, int32_t node, int32_t start, int32_t len, char* buf,
                                       int32_t cap, int32_t* runs, int32_t maxRuns) {
    return jx_gtk_textview_read_range(handle, node, start, len, buf, cap, runs, maxRuns);
}
