// JXEvent, the one event record of the system, and JXResponder, the base of
// views, windows and the application, with the responder chain.
//
// Sections: kinds and key constants · JXEvent · the event tap · JXResponder.
#pragma once

#include <cstdint>

#include "foundation/Callback.h"
#include "foundation/Object.h"

class String;

// ---- kinds and key constants ------------------------------------------------------
enum JXEventKind : uint8_t {
    JXEventNone = 0,
    JXEventMouseDown = 1,
    JXEventMouseUp = 2,
    JXEventMouseDragged = 3,
    JXEventKeyDown = 4,
    JXEventRedraw = 5,
    JXEventQuit = 6,
    JXEventMenuSelect = 7,
    JXEventClose = 8,
    JXEventResize = 9,
    JXEventMove = 10,
    JXEventWheel = 11,
    JXEventScrolled = 12,
    JXEventSelected = 13,
    JXEventTextChanged = 14,
    JXEventMouseMoved = 15,
    JXEventRightMouseDown = 16,
};

// Low byte of `key`: an ASCII character; high byte: a PC scan code for keys
// without one (the low byte is then 0). A character beyond ASCII leaves
// `key` 0: the text a key types, whatever it is, is its event's `a` (below).
enum : uint16_t {
    JX_KEY_ASCII = 0xFF,
    JX_KEY_BACKSPACE = 8,
    JX_KEY_TAB = 9,
    JX_KEY_RETURN = 13,
    JX_KEY_HOME = 0x4700,
    JX_KEY_UP = 0x4800,
    JX_KEY_PAGE_UP = 0x4900,
    JX_KEY_LEFT = 0x4B00,
    JX_KEY_RIGHT = 0x4D00,
    JX_KEY_END = 0x4F00,
    JX_KEY_DOWN = 0x5000,
    JX_KEY_PAGE_DOWN = 0x5100,
    JX_KEY_DELETE = 0x5300,
    JX_KEY_CTRL_LEFT = 0x7300,
    JX_KEY_CTRL_RIGHT = 0x7400,
};

enum : uint16_t {
    JX_MOD_SHIFT = 3,  // either bit means shift
    JX_MOD_CTRL = 4,
};

// ---- JXEvent --------------------------------------------------------------------
// Consumers read only the fields their kind defines: producers reset different
// subsets before filling an event they reuse.
class JX_API JXEvent : public Object {
    JX_CLASS(JXEvent, Object)
public:
    JXEvent() = default;

    // Back to the state of a new event; releases `data`.
    void init();

    // The text-changed event of a field (for the event tap), holding a copy of
    // the new text; a secure field's event carries no text, so passwords never
    // reach the tap or a recording.
    static Ref<JXEvent> textChanged(int32_t node, const char* text, bool secure);

    Ref<String> description() const override;

    uint8_t kind = JXEventNone;
    // Pointer position in the window's content coordinates ((0, 0) the top
    // left of the content, below any menu bar); a view's own point is
    // (x - absoluteFrame().x, y - absoluteFrame().y).
    int16_t x = 0;
    int16_t y = 0;
    uint16_t buttons = 0;  // no producer sets it; copies carry it along
    uint16_t key = 0;
    uint16_t modifiers = 0;
    int32_t handle = 0;    // window handle 1..63, 0 when unknown
    // A key-down's `a` is the character it types as text, a Unicode code
    // point (U+0020 and up, never a control character), the same on every
    // build; 0 for a key that types none: moves, deletes, Return, Tab,
    // Escape, and every chord with Control, Alt or Super.
    // A MouseDown's a: its place in a multi-click as the platform counts it
    // (1 a single press, 2 the second press of a double click), 0 when the
    // driver does not say.
    int32_t a = 0;
    int32_t b = 0;
    Ref<Object> data;

protected:
    void dealloc() override;
};

// ---- the event tap ----------------------------------------------------------------
// Sees every dispatched event once (its target held weakly), and the synthetic
// scrolled / selected / text-changed events built for recording.
extern JX_API Bound<void(JXEvent*)> gEventTap;
// True while recorded input is being replayed.
extern JX_API bool gInputReplay;

// Hands a synthetic event to the tap when one is installed and input is not
// being replayed; the builders below do nothing otherwise.
JX_API bool jxEventTapWanted();
JX_API void jxTapTextChanged(int32_t node, const char* text, bool secure);

// ---- JXResponder ------------------------------------------------------------------
// The default handlers pass the unchanged event to the next responder. Pointer
// events carry window content coordinates (see JXEvent::x).
class JX_API JXResponder : public Object {
    JX_CLASS(JXResponder, Object)
public:
    JXResponder() = default;

    JXResponder* nextResponder() const { return next_.get(); }

    virtual bool acceptsFirstResponder();
    virtual bool becomeFirstResponder();
    virtual void keyDown(JXEvent* e);
    virtual void mouseDown(JXEvent* e);
    // A view gets these two only while it tracks a drag: its mouseDown calls
    // JXView::trackMouse with the press.
    virtual void mouseDragged(JXEvent* e);
    virtual void mouseMoved(JXEvent* e);
    virtual void mouseUp(JXEvent* e);
    virtual bool resignFirstResponder();
    virtual void rightMouseDown(JXEvent* e);
    virtual void scrollWheel(JXEvent* e);
    // Held weakly; null ends the chain.
    virtual void setNextResponder(JXResponder* r);

private:
    Weak<JXResponder> next_;
};
