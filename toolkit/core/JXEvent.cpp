#include "toolkit/core/JXEvent.h"

#include "foundation/String.h"

JX_DEFINE_CLASS(JXEvent, Object)
JX_DEFINE_CLASS(JXResponder, Object)

Bound<void(JXEvent*)> gEventTap;
bool gInputReplay = false;

// ---- JXEvent ----------------------------------------------------------------------

void JXEvent::init() {
    kind = JXEventNone;
    x = y = 0;
    buttons = key = modifiers = 0;
    handle = a = b = 0;
    data = nullptr;
}

void JXEvent::dealloc() {
    data = nullptr;
    Object::dealloc();
}

Ref<JXEvent> JXEvent::textChanged(int32_t node, const char* text, bool secure) {
    Ref<JXEvent> e = make<JXEvent>();
    e->kind = JXEventTextChanged;
    e->a = node;
    if (!secure) e->data = Ref<Object>(String::withCString(text ? text : ""));
    return e;
}

Ref<String> JXEvent::description() const {
    const uint16_t f[9] = {kind, uint16_t(x), uint16_t(y), buttons, key, modifiers,
                           uint16_t(handle), uint16_t(a), uint16_t(b)};
    // x, y, handle and a print signed.
    return String::_classDescribe("JXEvent", f, 9, 1 << 1 | 1 << 2 | 1 << 6 | 1 << 7);
}

// ---- event tap ----------------------------------------------------------------------

bool jxEventTapWanted() { return gEventTap.isLive() && !gInputReplay; }

void jxTapTextChanged(int32_t node, const char* text, bool secure) {
    if (!jxEventTapWanted()) return;
    Ref<JXEvent> e = JXEvent::textChanged(node, text, secure);
    gEventTap(e.get());
}

// ---- JXResponder -------------------------------------------------------------------
// Each default handler keeps itself alive for the call and reads the next
// responder once.

#define JX_FORWARD(op)                                  \
    void JXResponder::op(JXEvent* e) {                  \
        Ref<JXResponder> self(this);                    \
        Ref<JXResponder> next(next_.get());             \
        if (next) next->op(e);                          \
    }

JX_FORWARD(keyDown)
JX_FORWARD(mouseDown)
JX_FORWARD(mouseDragged)
JX_FORWARD(mouseMoved)
JX_FORWARD(mouseUp)
JX_FORWARD(rightMouseDown)
JX_FORWARD(scrollWheel)
#undef JX_FORWARD

bool JXResponder::acceptsFirstResponder() { return false; }
bool JXResponder::becomeFirstResponder() { return true; }
bool JXResponder::resignFirstResponder() { return true; }
void JXResponder::setNextResponder(JXResponder* r) { next_ = r; }
