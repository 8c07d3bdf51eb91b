/* Pointer and key input of a window, modal mouse tracking, files and rows
 * dropped on a window, and the test entries that inject input.
 *
 * Sections: pointer state · pointer events · the widget under a pointer at
 * rest · keys · an entry's text selected to be typed over · a key for the
 * native view with the focus · a key typed in a window · keys typed while a
 * window opens · tracking · drops · attaching to a window · test entries. */
#include <math.h>
#include <string.h>

#include <gdk/x11/gdkx.h>

#include "jx_gtk_private.h"
#include "jx_gtk_text.h"

/* ---- pointer state ---------------------------------------------------------------- */
/* Process-wide: a press in one window and motion in another continue one drag. */
static int gBtnDown, gPtrMoved;
static double gPtrX, gPtrY;
/* The window of a press the user made (0 for one a test posted): its button
 * can be asked of the pointer itself. */
static int gBtnWin;
/* The modifiers (1 Shift, 4 Control) held at the pointer event being handed
 * on, and at the last one handed on: a press, a wheel turn, a drag's step or
 * its release each carries what the user held then. 0 for input a test
 * injected. */
static int gEventMods, gPtrMods;

/* The buttons the toolkit has a press for: the left (1) and the right (3).
 * Any other (the middle, the side buttons) is no press of the toolkit's. */
static int toolkit_button(int button) { return button == 1 || button == 3; }

static int mods_of(GdkEvent* ev) {
    const GdkModifierType s = gdk_event_get_modifier_state(ev);
    return ((s & GDK_SHIFT_MASK) ? 1 : 0) | ((s & GDK_CONTROL_MASK) ? 4 : 0);
}

static void dispatch(int kind, int x, int y, int win, int extra) {
    if (g_dispatch) g_dispatch(kind, x, y, win, extra);
}

/* The place of the last press in its multi-click, as GTK counts one: each
 * press of the same button in the same window within the double-click time
 * and distance of the one before, by the events' own times (a press handled
 * late on a busy machine still counts). The toolkit's press event carries
 * it; 1 for a press injected by a test. */
static int gPressCount = 1, gNextPressCount = 1;
static guint32 gLastPressTime;
static int gLastPressWin, gLastPressButton;
static double gLastPressX, gLastPressY;

static void count_press(int win, int button, double x, double y, guint32 time) {
    int ms = 400, distance = 5;
    GtkSettings* st = gtk_settings_get_default();
    if (st) g_object_get(st, "gtk-double-click-time", &ms, "gtk-double-click-distance", &distance, NULL);
    const int again = win == gLastPressWin && button == gLastPressButton &&
                      time - gLastPressTime <= (guint32)ms && fabs(x - gLastPressX) <= distance &&
                      fabs(y - gLastPressY) <= distance;
    gPressCount = again ? gPressCount + 1 : 1;
    gLastPressWin = win;
    gLastPressButton = button;
    gLastPressTime = time;
    gLastPressX = x;
    gLastPressY = y;
}

void jx_gtk_input(int win, int type, int button, int wheel, double x, double y) {
    if (!jxg_handle_ok(win)) return;
    gPtrMods = gEventMods;
    switch (type) {
    case 4:
        if (wheel != 0) dispatch(JX_GTK_EV_WHEEL, jxg_px(x), jxg_px(y), win, wheel);
        break;
    case 1:
        if (!toolkit_button(button)) break;
        if (button == 3) {
            dispatch(JX_GTK_EV_RIGHT_MOUSE_DOWN, jxg_px(x), jxg_px(y), win, 0);
            break;
        }
        gBtnDown = 1;
        gBtnWin = win;
        gPtrMoved = 0;
        gPtrX = x;
        gPtrY = y;
        dispatch(JX_GTK_EV_MOUSE_DOWN, jxg_px(x), jxg_px(y), win, gNextPressCount);
        gNextPressCount = 1;  /* a press injected without an event is a single one */
        break;
    case 3:
        /* Only whole-pixel moves count, so sub-pixel jitter makes no events. */
        if (jxg_px(x) == jxg_px(gPtrX) && jxg_px(y) == jxg_px(gPtrY)) break;
        gPtrX = x;
        gPtrY = y;
        gPtrMoved = 1;
        if (!gBtnDown) dispatch(JX_GTK_EV_MOUSE_MOVED, jxg_px(x), jxg_px(y), win, 0);
        break;
    default:
        if (button == 1) gBtnDown = 0;
        break;
    }
}

int jx_gtk_pointer_modifiers(void) { return gPtrMods; }

/* Hands a pointer event of the user's on with the modifiers it carries. */
static void user_input(GdkEvent* ev, int win, int type, int button, int wheel, double x, double y) {
    gEventMods = mods_of(ev);
    jx_gtk_input(win, type, button, wheel, x, y);
    gEventMods = 0;
}

/* ---- pointer events ------------------------------------------------------------------ */
/* Whether a press at window point (wx, wy) belongs to the toolkit: only the
 * content drawing area and the shield are drawn by it. A press on a native
 * control is the control's own (GTK hands it to the window as well). */
static int toolkit_owns_point(int win, double wx, double wy) {
    GtkWidget* hit = gtk_widget_pick(gWin[win], wx, wy, GTK_PICK_DEFAULT);
    if (hit && hit == gShieldW[win]) return 1;
    /* A scroll view's document is drawn by the toolkit too; its bar is not. */
    const int doc = jxg_scroll_doc_point(win, wx, wy);
    if (doc != 0) return doc > 0;
    return hit && hit == gArea[win];
}

/* Vertical scrolling: 100 per wheel step, negative upward; pixels for a
 * touchpad; 0 for sideways steps. */
static int scroll_amount(GdkEvent* ev) {
    double dy = 0, dx = 0;
    switch (gdk_scroll_event_get_direction(ev)) {
    case GDK_SCROLL_UP: dy = -1; break;
    case GDK_SCROLL_DOWN: dy = 1; break;
    case GDK_SCROLL_SMOOTH: gdk_scroll_event_get_deltas(ev, &dx, &dy); break;
    default: break;
    }
    if (gdk_scroll_event_get_unit(ev) != GDK_SCROLL_UNIT_SURFACE) dy *= 100;
    return (int)dy;
}

/* Whether the event happened in another of these windows: a modal window
 * holds GTK's grab, which hands it the pointer events of the windows beneath
 * in their own coordinates. */
static int from_other_window(int win, GdkEvent* ev) {
    GdkSurface* s = gdk_event_get_surface(ev);
    if (!s || s == gtk_native_get_surface(GTK_NATIVE(gWin[win]))) return 0;
    for (int h = 1; h < JXG_MAX_WIN; ++h)
        if (h != win && gWin[h] && gtk_native_get_surface(GTK_NATIVE(gWin[h])) == s) return 1;
    return 0;
}

static gboolean event_cb(GtkEventControllerLegacy* ctl, GdkEvent* ev, gpointer data) {
    const int win = GPOINTER_TO_INT(data);
    GtkWidget* top = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(ctl));
    if (!jxg_handle_ok(win) || !gWin[win] || gWin[win] != top) return FALSE;
    if (from_other_window(win, ev)) return FALSE;
    const GdkEventType t = gdk_event_get_event_type(ev);
    /* Another grab took the pointer while the toolkit held a press: its
     * release will go there, so the press ends here, as a release would. */
    if (t == GDK_GRAB_BROKEN) {
        /* With the modifiers of the drag's last event: this one has none. */
        if (gBtnDown) {
            gEventMods = gPtrMods;
            jx_gtk_input(win, 2, 1, 0, gPtrX, gPtrY);
            gEventMods = 0;
        }
        return FALSE;
    }
    if (t != GDK_MOTION_NOTIFY && t != GDK_BUTTON_PRESS && t != GDK_BUTTON_RELEASE && t != GDK_SCROLL) return FALSE;
    double sx = 0, sy = 0;
    if (!gdk_event_get_position(ev, &sx, &sy)) {
        /* Wheel clicks on X11 carry no position: they happen where the
         * pointer last moved. */
        if (t != GDK_SCROLL) return FALSE;
        user_input(ev, win, 4, 0, scroll_amount(ev), gPtrX, gPtrY);
        return FALSE;
    }
    /* Event positions are surface coordinates; the window widget starts at
     * the surface transform (client-side shadows and borders). */
    double tx = 0, ty = 0;
    gtk_native_get_surface_transform(GTK_NATIVE(top), &tx, &ty);
    const double wx = sx - tx, wy = sy - ty;
    double x = wx, y = wy;
    if (gFix[win] && !gtk_widget_translate_coordinates(top, gFix[win], wx, wy, &x, &y)) {
        x = wx;
        y = wy;
    }
    if (t == GDK_SCROLL) {
        if (jxg_px(y) >= 0) user_input(ev, win, 4, 0, scroll_amount(ev), x, y);
        return FALSE;
    }
    if (t == GDK_MOTION_NOTIFY) {
        user_input(ev, win, 3, 0, 0, x, y);
        return FALSE;
    }
    const int button = (int)gdk_button_event_get_button(ev);
    if (t == GDK_BUTTON_PRESS) {
        count_press(win, button, wx, wy, gdk_event_get_time(ev));
        /* A middle press is not a left one: it is no press of the toolkit's
         * (a view would take it for a click), nor does it take the keys. */
        if (!toolkit_button(button)) return FALSE;
        /* The user places the caret or the focus himself (a press the
         * toolkit takes may give an entry the focus afresh again). */
        jxg_type_over_forget();
        if (jxg_px(y) < 0 || !toolkit_owns_point(win, wx, wy)) return FALSE;
        /* Typing goes to the toolkit's views again, not to an entry clicked before. */
        if (gArea[win]) gtk_widget_grab_focus(gArea[win]);
        gNextPressCount = gPressCount;
        user_input(ev, win, 1, button, 0, x, y);
        return FALSE;
    }
    /* A release ends a press the toolkit took wherever it happens (the
     * pointer may leave the drawing area while dragging); any other release
     * belongs to the native control under the pointer. */
    if (button == 1 && gBtnDown) user_input(ev, win, 2, button, 0, x, y);
    return FALSE;
}

static void note_motion(int win, GdkEvent* ev);

/* A press anywhere in the window, heard before the widget under it (a native
 * entry, list or button takes it for itself): the user works in this window.
 * Every motion is heard here too, whoever takes it. */
static gboolean press_cb(GtkEventControllerLegacy* ctl, GdkEvent* ev, gpointer data) {
    const int win = GPOINTER_TO_INT(data);
    GtkWidget* top = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(ctl));
    if (!jxg_handle_ok(win) || gWin[win] != top || from_other_window(win, ev)) return FALSE;
    const GdkEventType t = gdk_event_get_event_type(ev);
    if (t == GDK_MOTION_NOTIFY) note_motion(win, ev);
    if (t != GDK_BUTTON_PRESS) return FALSE;
    /* A click gives the window the keyboard, as a window manager does: with
     * none (or one that leaves the focus where it was) the display would go
     * on sending the keys to the window used before, whose view would take
     * what the user types here. */
    if (!gtk_window_is_active(GTK_WINDOW(top)) && gdk_event_get_surface(ev) == gtk_native_get_surface(GTK_NATIVE(top)))
        gtk_window_present_with_time(GTK_WINDOW(top), gdk_event_get_time(ev));
    if (g_win_input && gWin[win] == top) g_win_input(win);
    return FALSE;
}

static void hold_ends_for_other(int win);

/* The pointer entered one of these windows: a window opened under a pointer
 * at rest hears no motion, only this crossing, which picks the widget under
 * the pointer afresh just as well once the window's controls are made.
 * The display gave one of them the keyboard: heard in order with the keys,
 * before and after it (the window's active state follows later), so that
 * every key typed after it is that window's. GTK hands crossings and focus
 * changes to no controller as events, so they are heard as the surface gets
 * them, before GTK. */
static gboolean surface_event_hook(GSignalInvocationHint* hint, guint n, const GValue* params, gpointer unused) {
    (void)hint;
    (void)unused;
    if (n < 2 || !G_VALUE_HOLDS_POINTER(&params[1])) return TRUE;
    GdkEvent* ev = g_value_get_pointer(&params[1]);
    const GdkEventType t = ev ? gdk_event_get_event_type(ev) : GDK_EVENT_LAST;
    if (t != GDK_ENTER_NOTIFY && !(t == GDK_FOCUS_CHANGE && gdk_focus_event_get_in(ev))) return TRUE;
    GdkSurface* s = gdk_event_get_surface(ev);
    for (int win = 1; s && win < JXG_MAX_WIN; ++win) {
        if (!gWin[win] || gtk_native_get_surface(GTK_NATIVE(gWin[win])) != s) continue;
        if (t == GDK_ENTER_NOTIFY) note_motion(win, ev);
        else hold_ends_for_other(win);
        break;
    }
    return TRUE;
}

/* The window system made the window the active one (its frame clicked, the
 * focus given to it). */
static void active_cb(GObject* top, GParamSpec* ps, gpointer data) {
    (void)ps;
    const int win = GPOINTER_TO_INT(data);
    if (!jxg_handle_ok(win) || gWin[win] != (GtkWidget*)top || !g_win_input) return;
    if (gtk_window_is_active(GTK_WINDOW(top))) g_win_input(win);
}

/* ---- the widget under a pointer at rest -------------------------------------------- */
/* GTK picks the widget a press goes to when the pointer moves, and again only
 * when that widget goes: a control made, shown or moved under a pointer at
 * rest is not picked, and the user's click into it goes to what lay there
 * before (the content area, whose press gives the keys to the toolkit). So
 * once the window is laid out after such a change, its last motion (or the
 * crossing that brought the pointer in) is handed to GTK again, which picks
 * the widget now under the pointer. */
static GdkEvent* gLastMotion[JXG_MAX_WIN];
static int gRepickDue[JXG_MAX_WIN];

static void note_motion(int win, GdkEvent* ev) {
    if (gLastMotion[win] == ev) return;
    if (gLastMotion[win]) gdk_event_unref(gLastMotion[win]);
    gLastMotion[win] = gdk_event_ref(ev);
}

/* Whether the pointer is still where the window's last motion left it, with
 * no button held (a press holds GTK's pick until its release, which picks
 * again anyway). */
static int pointer_rests_at_last_motion(int win) {
    GdkEvent* ev = gLastMotion[win];
    double ex = 0, ey = 0, px = 0, py = 0;
    if (!ev || gBtnDown || !gdk_event_get_position(ev, &ex, &ey)) return 0;
    GdkSurface* s = gtk_native_get_surface(GTK_NATIVE(gWin[win]));
    GdkDevice* pointer = gdk_event_get_device(ev);
    GdkModifierType mask = 0;
    if (!s || s != gdk_event_get_surface(ev) || !pointer) return 0;
    if (!gdk_surface_get_device_position(s, pointer, &px, &py, &mask)) return 0;
    const GdkModifierType buttons = GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK;
    return (mask & buttons) == 0 && (gdk_event_get_modifier_state(ev) & buttons) == 0 && jxg_px(px) == jxg_px(ex) &&
           jxg_px(py) == jxg_px(ey);
}

static void repick_cb(GdkFrameClock* clock, gpointer top) {
    (void)clock;
    const int win = jxg_handle_of_window(GTK_WINDOW(top));
    if (!win || !gRepickDue[win]) return;
    gRepickDue[win] = 0;
    if (!pointer_rests_at_last_motion(win)) return;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gdk_display_put_event(gtk_widget_get_display(gWin[win]), gLastMotion[win]);
    G_GNUC_END_IGNORE_DEPRECATIONS
}

void jxg_repick_later(int win) {
    if (!jxg_handle_ok(win) || !gWin[win] || !gLastMotion[win]) return;
    GdkFrameClock* clock = gtk_widget_get_frame_clock(gWin[win]);
    if (!clock) return;
    /* After the paint: by then the frame's layout has placed the widgets. */
    if (!g_object_get_data(G_OBJECT(clock), "jx-repick")) {
        g_signal_connect_object(clock, "after-paint", G_CALLBACK(repick_cb), gWin[win], 0);
        g_object_set_data(G_OBJECT(clock), "jx-repick", GINT_TO_POINTER(1));
    }
    gRepickDue[win] = 1;
    gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_AFTER_PAINT);
}

static void im_forget(int win);

void jxg_input_forget(int win) {
    if (!jxg_handle_ok(win)) return;
    im_forget(win);
    if (gLastMotion[win]) gdk_event_unref(gLastMotion[win]);
    gLastMotion[win] = NULL;
    gRepickDue[win] = 0;
}

/* ---- keys -------------------------------------------------------------------------- */
/* The toolkit's key code: the character in the low byte, a PC scan code in
 * the high byte for keys without one; 0 for keys the toolkit has no code for. */
static int key_code(guint keyval, GdkModifierType state) {
    const int ctrl = (state & GDK_CONTROL_MASK) != 0;
    switch (keyval) {
    case GDK_KEY_Return: case GDK_KEY_KP_Enter: case GDK_KEY_ISO_Enter: return 13;
    case GDK_KEY_Tab: case GDK_KEY_ISO_Left_Tab: case GDK_KEY_KP_Tab: return 9;
    case GDK_KEY_BackSpace: return 8;
    case GDK_KEY_Escape: return 27;
    case GDK_KEY_Delete: case GDK_KEY_KP_Delete: return 0x53 << 8;
    case GDK_KEY_Home: case GDK_KEY_KP_Home: return 0x47 << 8;
    case GDK_KEY_End: case GDK_KEY_KP_End: return 0x4F << 8;
    case GDK_KEY_Up: case GDK_KEY_KP_Up: return 0x48 << 8;
    case GDK_KEY_Down: case GDK_KEY_KP_Down: return 0x50 << 8;
    case GDK_KEY_Left: case GDK_KEY_KP_Left: return (ctrl ? 0x73 : 0x4B) << 8;
    case GDK_KEY_Right: case GDK_KEY_KP_Right: return (ctrl ? 0x74 : 0x4D) << 8;
    case GDK_KEY_Page_Up: case GDK_KEY_KP_Page_Up: return 0x49 << 8;
    case GDK_KEY_Page_Down: case GDK_KEY_KP_Page_Down: return 0x51 << 8;
    default: break;
    }
    const gunichar u = gdk_keyval_to_unicode(keyval);
    return u >= 32 && u <= 126 ? (int)u : 0;
}

/* The key of a Control chord for the toolkit: a letter's control character
 * (Ctrl+C is 3, Shift or not), 27, 28 and 29 for the keys of [, \ and ],
 * and any other key's character as typed, as every build gives them. */
static int chord_code(int key) {
    if (key >= 'a' && key <= 'z') return key - 'a' + 1;
    if (key >= 'A' && key <= 'Z') return key - 'A' + 1;
    switch (key) {
    case '[': case '{': return 27;
    case '\\': case '|': return 28;
    case ']': case '}': return 29;
    default: return key;
    }
}

/* The text a key types, a code point; 0 for none (a control character, or
 * a chord: Control, Alt or Super with the key types nothing). */
static gunichar typed_char(guint keyval, GdkModifierType state) {
    if (state & JXG_CHORD_MASK) return 0;
    const gunichar u = gdk_keyval_to_unicode(keyval);
    return u >= 32 && !g_unichar_iscntrl(u) ? u : 0;
}

/* The toolkit's key event for a key or a character: its code, the
 * modifiers it names, and the text it types in the bits above them. */
static void dispatch_key(int win, int key, GdkModifierType state, gunichar typed, int native) {
    int mods = 0;
    if (state & GDK_SHIFT_MASK) mods |= 1;
    if (state & GDK_CONTROL_MASK) mods |= 4;
    g_dispatch(JX_GTK_EV_KEY_DOWN, key, mods | (int)(typed << 8), win, native + 1);
}

/* ---- an input method for what the toolkit draws ----------------------------------------- */
/* Keys for a view the toolkit draws itself (a self-drawn field or text view
 * past the native ones among them) go through an input method of the
 * window's own, as a native entry's do: a dead key and the letter after it,
 * or a compose sequence, type one character, and what the method commits
 * reaches the view as characters. */
static GtkIMContext* gIM[JXG_MAX_WIN];
static GdkModifierType gIMState[JXG_MAX_WIN]; /* the key being filtered: its Shift names the text's */

static void im_commit_cb(GtkIMContext* im, const char* text, gpointer data) {
    const int win = GPOINTER_TO_INT(data);
    if (!jxg_handle_ok(win) || gIM[win] != im || !g_dispatch || !text) return;
    for (const char* p = text; *p; p = g_utf8_next_char(p)) {
        const gunichar u = g_utf8_get_char_validated(p, -1);
        if (u == (gunichar)-1 || u == (gunichar)-2) break;
        if (u < 32 || g_unichar_iscntrl(u)) continue;
        dispatch_key(win, u <= 126 ? (int)u : 0, gIMState[win] & GDK_SHIFT_MASK, u, -1);
        if (!gIM[win]) break; /* the key closed its window */
    }
}

static void im_attach(int win) {
    if (!gArea[win]) return;
    gIM[win] = gtk_im_multicontext_new();
    gtk_im_context_set_client_widget(gIM[win], gArea[win]);
    g_signal_connect(gIM[win], "commit", G_CALLBACK(im_commit_cb), GINT_TO_POINTER(win));
    gtk_im_context_focus_in(gIM[win]);
}

static void im_forget(int win) {
    GtkIMContext* im = gIM[win];
    gIM[win] = NULL;
    if (!im) return;
    gtk_im_context_set_client_widget(im, NULL);
    g_object_unref(im);
}

/* Whether the window's input method took a key meant for a view the toolkit
 * draws (chords never go to it: they type nothing). */
static int im_takes(int win, GdkEvent* ev, GdkModifierType state) {
    if (!ev || !gIM[win] || (state & JXG_CHORD_MASK)) return 0;
    GtkIMContext* im = g_object_ref(gIM[win]);
    gIMState[win] = state;
    const int taken = gtk_im_context_filter_keypress(im, ev) != 0;
    g_object_unref(im);
    return taken;
}

/* The node of the native control holding the keyboard focus, or -1. */
static int focused_control(int win) {
    for (GtkWidget* f = gtk_root_get_focus(GTK_ROOT(gWin[win])); f; f = gtk_widget_get_parent(f)) {
        if (f == gFix[win] || f == gWin[win]) return -1;
        const int node = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(f), "jx-node"));
        if (g_object_get_data(G_OBJECT(f), "jx-handle") && jxg_pair_ok(win, node) &&
            gCtl[jxg_index(win, node)] == f)
            return node;
    }
    return -1;
}

/* The window's focus moved (a click, GTK's own arrow-key moves): a move
 * into a native control is the toolkit's to hear at once, so its first
 * responder is what the user sees focused. */
static void focus_widget_cb(GObject* top, GParamSpec* ps, gpointer data) {
    (void)ps;
    const int win = GPOINTER_TO_INT(data);
    if (!jxg_handle_ok(win) || gWin[win] != (GtkWidget*)top) return;
    /* The view that took the keyboard is shown, unless a press gave it the
     * focus: the view stays where the user pointed. */
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(gWin[win]));
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : NULL;
    const GdkModifierType buttons = GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK;
    if (!pointer || !(gdk_device_get_modifier_state(pointer) & buttons))
        jxg_scroll_focus_shown(gWin[win]);
    if (gFocusMute || !g_focused) return;
    const int node = focused_control(win);
    if (node >= 0) g_focused(win, node);
}

/* ---- an entry's text selected to be typed over ---------------------------------------- */
/* The toolkit gives an entry the focus afresh (a row clicked, a folder
 * entered, a question answered) with its whole text selected, so that the
 * keys typed next replace it. GTK may drop that selection before those keys
 * are handled, the user having done nothing: an entry with a selection owns
 * the X PRIMARY selection, the program's new text gives it up (its selection
 * goes with the old text) and the focus selecting the new text claims it
 * again; when the server stamps both in the same millisecond, GDK takes its
 * own release for another program's claim and the entry lets its selection
 * go, the caret at the start. The keys X queued behind the click would then
 * go in before the name. So the first key for that entry finds its text
 * selected again when the selection went without a key or press of the
 * user's in between. */
static GtkWidget* gTypeOver; /* weak: the entry's text part, which keeps the focus */

void jxg_type_over_forget(void) {
    if (gTypeOver) g_object_remove_weak_pointer(G_OBJECT(gTypeOver), (gpointer*)&gTypeOver);
    gTypeOver = NULL;
}

void jxg_type_over(GtkWidget* entry) {
    jxg_type_over_forget();
    GtkRoot* root = entry ? gtk_widget_get_root(entry) : NULL;
    GtkWidget* focus = root ? gtk_root_get_focus(root) : NULL;
    if (!focus || !GTK_IS_EDITABLE(focus) || (focus != entry && !gtk_widget_is_ancestor(focus, entry))) return;
    GtkEditable* e = GTK_EDITABLE(focus);
    int from = 0, to = 0;
    const char* text = gtk_editable_get_text(e);
    if (!text || !text[0] || !gtk_editable_get_selection_bounds(e, &from, &to) || from != 0 ||
        to != (int)g_utf8_strlen(text, -1))
        return;
    gTypeOver = focus;
    g_object_add_weak_pointer(G_OBJECT(gTypeOver), (gpointer*)&gTypeOver);
}

/* A key for `focus`: the text selected for it is selected again if it was
 * lost. A modifier alone is no typing yet. */
static void type_over_key(GtkWidget* focus, guint keyval) {
    if (!gTypeOver) return;
    if ((keyval >= GDK_KEY_Shift_L && keyval <= GDK_KEY_Hyper_R) ||
        (keyval >= GDK_KEY_ISO_Lock && keyval <= GDK_KEY_ISO_Level5_Lock))
        return;
    GtkWidget* t = gTypeOver;
    jxg_type_over_forget();
    if (focus != t || !gtk_editable_get_editable(GTK_EDITABLE(t))) return;
    if (!gtk_editable_get_selection_bounds(GTK_EDITABLE(t), NULL, NULL)) gtk_editable_select_region(GTK_EDITABLE(t), 0, -1);
}

/* ---- a key for the native view with the focus ------------------------------------------ */
/* A key GTK would hand to the focused native view, run through that view's
 * own key handling as GTK runs a key typed into it: the bridge's own
 * handlers on the way down (a text view's editing chords), the view's input
 * method (text), its own key handler (a text view's Return and Tab), then the
 * key bindings of the view and of its containers (moves, deletes, the
 * clipboard, undo, activation). For keys that reach the view other than as
 * its own key events (held while its window opened, or sent to the window
 * beneath a modal one). */

/* The key handlers of w in the capture phase (the bridge's own), as GTK runs
 * them on the way to the focus. */
static int capture_keys(GtkWidget* w, guint keyval, guint keycode, GdkModifierType state) {
    GListModel* ctls = gtk_widget_observe_controllers(w);
    int taken = 0;
    for (guint i = 0; !taken && i < g_list_model_get_n_items(ctls); ++i) {
        GtkEventController* c = g_list_model_get_item(ctls, i);
        if (GTK_IS_EVENT_CONTROLLER_KEY(c) && gtk_event_controller_get_propagation_phase(c) == GTK_PHASE_CAPTURE) {
            gboolean handled = FALSE;
            g_signal_emit_by_name(c, "key-pressed", keyval, keycode, state, &handled);
            taken = handled != 0;
        }
        g_object_unref(c);
    }
    g_object_unref(ctls);
    return taken;
}

/* Whether the input method of w's own key handler takes the key (text it
 * commits goes in as typed). */
static int input_method_keys(GtkWidget* w, GdkEvent* ev) {
    GListModel* ctls = gtk_widget_observe_controllers(w);
    int taken = 0;
    for (guint i = 0; !taken && i < g_list_model_get_n_items(ctls); ++i) {
        GtkEventController* c = g_list_model_get_item(ctls, i);
        GtkIMContext* im = GTK_IS_EVENT_CONTROLLER_KEY(c) ? gtk_event_controller_key_get_im_context(GTK_EVENT_CONTROLLER_KEY(c)) : NULL;
        if (im && gtk_event_controller_get_propagation_phase(c) != GTK_PHASE_NONE)
            taken = gtk_im_context_filter_keypress(im, ev) != 0;
        g_object_unref(c);
    }
    g_object_unref(ctls);
    return taken;
}

/* Whether trigger names exactly the Shift, Control and Alt of state: GTK
 * lets a binding of Ctrl+Y take Ctrl+Shift+Y, which a program's own
 * shortcut on Ctrl+Shift+Y must not lose to. */
static int names_modifiers(GtkShortcutTrigger* t, GdkModifierType state) {
    const GdkModifierType m = GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_ALT_MASK;
    return !GTK_IS_KEYVAL_TRIGGER(t) || (gtk_keyval_trigger_get_modifiers(GTK_KEYVAL_TRIGGER(t)) & m) == (state & m);
}

/* The first of w's key bindings the key triggers and whose action runs
 * (a disabled action, such as undo with nothing to undo, lets the key go
 * on, as it does from the keyboard); with `exact`, only a binding that
 * names the key's own modifiers. */
static int binding_keys(GtkWidget* w, GdkEvent* ev, int exact) {
    GListModel* ctls = gtk_widget_observe_controllers(w);
    int taken = 0;
    for (guint i = 0; !taken && i < g_list_model_get_n_items(ctls); ++i) {
        GtkEventController* c = g_list_model_get_item(ctls, i);
        if (GTK_IS_SHORTCUT_CONTROLLER(c) && gtk_event_controller_get_propagation_phase(c) != GTK_PHASE_NONE &&
            gtk_shortcut_controller_get_scope(GTK_SHORTCUT_CONTROLLER(c)) == GTK_SHORTCUT_SCOPE_LOCAL) {
            GListModel* list = G_LIST_MODEL(c);
            for (guint j = 0; !taken && j < g_list_model_get_n_items(list); ++j) {
                GtkShortcut* s = g_list_model_get_item(list, j);
                GtkShortcutTrigger* t = gtk_shortcut_get_trigger(s);
                if (gtk_shortcut_trigger_trigger(t, ev, FALSE) == GDK_KEY_MATCH_EXACT &&
                    (!exact || names_modifiers(t, gdk_event_get_modifier_state(ev))))
                    taken = gtk_shortcut_action_activate(gtk_shortcut_get_action(s), GTK_SHORTCUT_ACTION_EXCLUSIVE, w,
                                                         gtk_shortcut_get_arguments(s)) != 0;
                g_object_unref(s);
            }
        }
        g_object_unref(c);
    }
    g_object_unref(ctls);
    return taken;
}

static void note_paste(GtkWidget* w, gpointer pasted) {
    (void)w;
    *(int*)pasted = 1;
}

/* Whether the view `focus` of window top takes the key; *pasted is set when
 * it started a paste (which reads the clipboard later). */
static int view_key(GtkWidget* top, GtkWidget* focus, GdkEvent* ev, guint keyval, GdkModifierType state, int* pasted,
                    int exact) {
    if (!focus || !ev || gdk_event_get_event_type(ev) != GDK_KEY_PRESS) return 0;
    enum { DEPTH = 64 };
    GtkWidget* path[DEPTH]; /* the focus first, then its containers below the window */
    int n = 0;
    for (GtkWidget* w = focus; w && w != top && n < DEPTH; w = gtk_widget_get_parent(w)) path[n++] = g_object_ref(w);
    const gulong paste = g_signal_lookup("paste-clipboard", G_OBJECT_TYPE(focus))
                             ? g_signal_connect(focus, "paste-clipboard", G_CALLBACK(note_paste), pasted)
                             : 0;
    const guint keycode = gdk_key_event_get_keycode(ev);
    int taken = 0;
    for (int i = n - 1; !taken && i >= 0; --i) taken = capture_keys(path[i], keyval, keycode, state);
    if (!taken) taken = input_method_keys(focus, ev);
    if (!taken && GTK_IS_TEXT_VIEW(focus)) taken = jxg_textview_type_key(focus, ev, keyval, state);
    for (int i = 0; !taken && i < n; ++i) taken = binding_keys(path[i], ev, exact);
    if (paste) g_signal_handler_disconnect(focus, paste);
    for (int i = 0; i < n; ++i) g_object_unref(path[i]);
    return taken;
}

/* ---- a key typed in a window ------------------------------------------------------------ */
/* What window win does with a key typed in it before any widget sees it:
 * 1 when the toolkit or a menu shortcut took it, 0 when it goes on to the
 * focused native view. A native control with the focus keeps its keys
 * (typing into an entry never passes through the toolkit, so a password is
 * never seen by an event recorder), except Tab, which moves the toolkit's
 * focus (but for a plain Tab in a text view); every other key goes to the
 * toolkit's first responder. */
static int window_key(int win, GdkEvent* ev, guint keyval, GdkModifierType state) {
    GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(gWin[win]));
    type_over_key(focus, keyval);
    /* Typed in this window: it is the one a shortcut acts on. */
    if (g_win_input) g_win_input(win);
    /* Super or Hyper with a key is the desktop's: never a shortcut of the
     * program's (Ctrl+Super+N is not Ctrl+N), and with a character key never
     * typing, in a native view either. */
    if (state & (GDK_SUPER_MASK | GDK_HYPER_MASK)) {
        const gunichar u = gdk_keyval_to_unicode(keyval);
        return u >= 32 && !g_unichar_iscntrl(u);
    }
    /* A menu shortcut runs its item whatever holds the focus, once: here,
     * before any widget or the toolkit's first responder can take the key.
     * Only a native text widget keeps its own Control keys, those its
     * bindings name with the very modifiers pressed (Ctrl+A, Ctrl+Z); the
     * rest run the item here, before the window's own bindings (GTK's
     * inspector on Ctrl+Shift+D and Ctrl+Shift+I) could take them. */
    if (state & GDK_CONTROL_MASK) {
        const int editing = focus && (GTK_IS_EDITABLE(focus) || GTK_IS_TEXT_VIEW(focus));
        if (!editing && jxg_menu_key(win, ev)) return 1;
        if (editing && jxg_menu_has_key(win, ev)) {
            int pasted = 0;
            if (!view_key(gWin[win], focus, ev, keyval, state, &pasted, 1) && gWin[win]) jxg_menu_key(win, ev);
            return 1;
        }
    }
    /* Alt with a key is the window system's (a mnemonic, the menu bar), never
     * typing: the toolkit's key event could not tell Alt+F from F. */
    if (state & (GDK_ALT_MASK | GDK_META_MASK)) return 0;
    const int key = key_code(keyval, state);
    const int native = focused_control(win);
    if (native < 0 && !(state & GDK_CONTROL_MASK) && im_takes(win, ev, state)) return 1;
    const gunichar typed = typed_char(keyval, state);
    if (key == 0 && typed == 0) return 0;
    /* A native control keeps its keys, except Tab (the toolkit moves the
     * focus), Escape, which cancels a modal panel, and Return on a check box
     * or radio button (GTK would toggle it), which presses the window's
     * default button as it does from every control but a push button. */
    const int returnToToolkit = key == 13 && native >= 0 && GTK_IS_CHECK_BUTTON(jxg_control_at(win, native));
    if (native >= 0 && key != 9 && key != 27 && !returnToToolkit) return 0;
    /* A text view takes a plain Tab as text, like any GTK text view; Shift+Tab
     * and Ctrl+Tab still move the focus. */
    if (native >= 0 && jx_gtk_has_textview(win, native) && !(state & (GDK_SHIFT_MASK | GDK_CONTROL_MASK)))
        return 0;
    if (!g_dispatch) return 1;
    dispatch_key(win, (state & GDK_CONTROL_MASK) ? chord_code(key) : key, state, typed, native);
    return 1;
}

/* One key typed into window win as if typed there, for a key that did not
 * come to it as its own key event: what the window does with it, else what
 * the focused native view does, else a menu shortcut's item (as GTK runs it
 * when no widget has a use for the key). Answers 1 when the view started a
 * paste. */
static int type_held(int win, GdkEvent* ev, guint keyval, GdkModifierType state) {
    if (window_key(win, ev, keyval, state) || !gWin[win]) return 0;
    int pasted = 0;
    if (!view_key(gWin[win], gtk_root_get_focus(GTK_ROOT(gWin[win])), ev, keyval, state, &pasted, 0) && gWin[win])
        jxg_menu_key(win, ev);
    return pasted;
}

/* ---- keys typed while a window opens ------------------------------------------------- */
/* A key that opens a window (a menu shortcut whose item runs a panel) is
 * often followed by more keys at once, which the display sends to the window
 * that had the focus: the new one cannot take it before it is shown, and
 * showing it turns the main loop, which hands those keys on. They were typed
 * for the new window: they are held from the moment it opens, and once it is
 * shown typed into it at the program's waits for input (it has set the new
 * window's focus by then), each doing what it does there when typed. Keys
 * the display sends to the new window itself while it opens are held with
 * them, in the order typed: its controls, and the field that takes its keys,
 * are made only after it is shown. Every key that comes while some are held
 * is held behind them, however many.
 * One held key is typed per wait, as the keyboard hands over one key per
 * event: a key that ends a modal loop (Return in a panel) lets the loop end
 * before the next key, which then goes to the window that has the keys
 * after it. A held key that opens another window hands the keys after it on
 * to that one (a modal panel too, whose loop runs inside the key); when the
 * window they are held for closes, they go on to the window that opened it,
 * else to the modal or active one. The hold lasts until the display sends
 * the keys to the window itself: a program slow to wait again finds keys
 * the display sent the window beneath after the held ones. One that pastes holds the keys after it
 * until the paste has read the clipboard, as the keyboard's next key comes
 * after it. */
typedef struct {
    guint keyval;
    GdkModifierType state;
    GdkEvent* ev; /* a reference: the view's input method and bindings read the key */
} JxgHeldKey;

static int gHoldFor;      /* the window the keys are held for, 0 when none */
static unsigned gHoldGen; /* its generation, so a closed one's handle is not typed into */
static int gHoldOpener;   /* the window whose held key opened it (its keys go back there), or 0 */
static unsigned gHoldOpenerGen;
static JxgHeldKey* gHeld; /* the keys held, oldest first from gHeldFirst */
static int gHeldFirst, gHeldN, gHeldCap;
static int gHoldShown;    /* the window is shown: its keys go to it at the next waits */
static gint64 gHoldDue;   /* when a window the display never gave the keys to stops holding them; 0: not typing yet */
static int gTypingHeld;   /* a held key is being typed: a window it opens takes the keys after it */
static int gHeldPasting;  /* a held key's paste still reads the clipboard: the keys after it wait */
static unsigned gPasteGen; /* the paste waited for, so a late answer to an earlier one is ignored */
static guint gPasteDeadline;

static int live_win(int win, unsigned gen) { return jxg_handle_ok(win) && gWin[win] && gWinGen[win] == gen; }

static void hold_key(guint keyval, GdkModifierType state, GdkEvent* ev) {
    if (gHeldFirst > 0 && gHeldFirst == gHeldN) gHeldFirst = gHeldN = 0;
    if (gHeldN == gHeldCap) {
        if (gHeldFirst > 0) { /* room at the front first */
            memmove(gHeld, gHeld + gHeldFirst, (size_t)(gHeldN - gHeldFirst) * sizeof *gHeld);
            gHeldN -= gHeldFirst;
            gHeldFirst = 0;
        }
        if (gHeldN == gHeldCap) {
            gHeldCap = gHeldCap ? gHeldCap * 2 : 64;
            gHeld = g_renew(JxgHeldKey, gHeld, gHeldCap);
        }
    }
    gHeld[gHeldN++] = (JxgHeldKey){keyval, state, ev ? gdk_event_ref(ev) : NULL};
}

static void hold_end(void) {
    gHoldFor = gHoldOpener = 0;
    gHoldShown = 0;
    gHoldDue = 0;
    gHeldFirst = gHeldN = 0;
}

static gboolean wake_cb(gpointer unused) {
    (void)unused;
    return G_SOURCE_REMOVE;
}

/* Whether the hold may end once its keys are typed: the display sends the
 * keys to the window now (its focus-in comes after every key it sent the
 * window beneath, which are held), or it never did and every event it sent
 * has been handled, a while after typing began (a window manager that kept
 * the focus where it was); a program whose loop is never idle holds them
 * a few seconds at most. */
static int hold_may_end(void) {
    if (!live_win(gHoldFor, gHoldGen) || gtk_window_is_active(GTK_WINDOW(gWin[gHoldFor]))) return 1;
    const gint64 now = g_get_monotonic_time();
    if (!gHoldDue) {
        gHoldDue = now + 500 * 1000;
        g_timeout_add(501, wake_cb, NULL);
        g_timeout_add(5001, wake_cb, NULL);
    }
    return now >= gHoldDue + 4500 * 1000 || (now >= gHoldDue && !g_main_context_pending(NULL));
}

/* The window to type the held keys into: the one they are held for, or,
 * once that closed, the one that opened it, the modal one, the active one,
 * the newest one left. 0 when no window is left (the keys are dropped). */
static int held_target(void) {
    if (live_win(gHoldFor, gHoldGen)) return gHoldFor;
    int to = live_win(gHoldOpener, gHoldOpenerGen) ? gHoldOpener : 0;
    if (!to) to = jxg_modal_window();
    if (!to) to = jxg_active_window();
    for (int w = JXG_MAX_WIN - 1; !to && w >= 1; --w)
        if (gWin[w]) to = w;
    gHoldFor = to;
    gHoldGen = to ? gWinGen[to] : 0;
    gHoldOpener = 0;
    gHoldShown = to != 0;
    gHoldDue = 0;
    return to;
}

static void paste_read(unsigned gen) {
    if (gen != gPasteGen || !gHeldPasting) return;
    gHeldPasting = 0;
    if (gPasteDeadline) g_source_remove(gPasteDeadline);
    gPasteDeadline = 0;
}

static void paste_read_cb(GObject* cb, GAsyncResult* r, gpointer gen) {
    g_free(gdk_clipboard_read_text_finish(GDK_CLIPBOARD(cb), r, NULL));
    paste_read(GPOINTER_TO_UINT(gen));
}

/* A clipboard that never answers (another program hung) holds no key for long. */
static gboolean paste_deadline_cb(gpointer gen) {
    gPasteDeadline = 0;
    paste_read(GPOINTER_TO_UINT(gen));
    return G_SOURCE_REMOVE;
}

/* The keys after a paste wait for it: a read of the same clipboard asked
 * after the view's own is answered after it. */
static void wait_for_paste(int win) {
    GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(gWin[win]));
    gHeldPasting = 1;
    ++gPasteGen;
    gdk_clipboard_read_text_async(gtk_widget_get_clipboard(focus ? focus : gWin[win]), NULL, paste_read_cb,
                                  GUINT_TO_POINTER(gPasteGen));
    if (gPasteDeadline) g_source_remove(gPasteDeadline);
    gPasteDeadline = g_timeout_add(2000, paste_deadline_cb, GUINT_TO_POINTER(gPasteGen));
}

/* Types the oldest held key into the window it is for; answers whether one was typed. */
static int type_one_held(void) {
    if (gHeldFirst >= gHeldN) {
        if (hold_may_end()) hold_end();
        return 0;
    }
    const int win = held_target();
    if (!win) {
        for (int i = gHeldFirst; i < gHeldN; ++i)
            if (gHeld[i].ev) gdk_event_unref(gHeld[i].ev);
        hold_end();
        return 0;
    }
    const JxgHeldKey k = gHeld[gHeldFirst++];
    /* The key may run the program (Return ends a panel, a shortcut opens
     * another window, whose hold takes the keys after it). */
    ++gTypingHeld;
    const int pasted = type_held(win, k.ev, k.keyval, k.state);
    --gTypingHeld;
    if (k.ev) gdk_event_unref(k.ev);
    if (gHeldFirst >= gHeldN) {
        if (gHoldFor == win && gHoldShown && hold_may_end()) hold_end();
    } else if (pasted && gHoldFor == win && live_win(win, gWinGen[win])) {
        wait_for_paste(win);
    }
    return 1;
}

/* The display gave the keys to window win, not the one they are held for:
 * the user went back to the window beneath (or to another), and what he
 * types from now on is typed there. The keys held so far were typed before
 * he went: they reach their window first, then the hold ends. A window not
 * shown yet cannot take them: its hold stays. */
static void hold_ends_for_other(int win) {
    if (!gHoldFor || gHoldFor == win || !gHoldShown || gTypingHeld || !live_win(gHoldFor, gHoldGen)) return;
    const int holdFor = gHoldFor;
    const unsigned holdGen = gHoldGen;
    while (gHoldFor == holdFor && gHoldGen == holdGen && gHoldShown && !gHeldPasting && gHeldFirst < gHeldN &&
           type_one_held()) {}
    /* A held key that opened a window gave it the keys after it: that hold is its own. */
    if (gHoldFor == holdFor && gHoldGen == holdGen && gHeldFirst >= gHeldN) hold_end();
}

void jxg_hold_keys_for(int win) {
    if (!jxg_handle_ok(win) || !gWin[win]) return;
    if (gTypingHeld && gHoldFor) {
        /* A held key opened it: the keys after that key are its own. */
        gHoldOpener = gHoldFor;
        gHoldOpenerGen = gHoldGen;
    } else {
        /* An earlier window's keys first; any it cannot take yet (it is
         * not shown) go on to this one rather than nowhere. */
        while (gHoldFor && gHoldShown && gHeldFirst < gHeldN && type_one_held()) {}
        gHoldOpener = 0;
    }
    gHoldFor = win;
    gHoldGen = gWinGen[win];
    gHoldShown = 0;
    gHoldDue = 0;
}

void jxg_hold_done(void) { gHoldShown = gHoldFor != 0; }

/* Keys an alert or dialog (GTK's own window) is sent while a hold is under
 * way are held with the others: it is closing. */
static gboolean box_key_cb(GtkEventControllerKey* k, guint keyval, guint keycode, GdkModifierType state,
                           gpointer unused) {
    (void)keycode;
    (void)unused;
    if (!gHoldFor) return FALSE;
    hold_key(keyval, state, gtk_event_controller_get_current_event(GTK_EVENT_CONTROLLER(k)));
    return TRUE;
}

/* A box that had the keyboard (a modal window, an alert, a dialog) ends, and
 * the window `next` takes the keyboard back: the keys the user typed at once
 * after the one that ended it, which the display sent the box until then,
 * reach `next`, in order with those it is sent itself, rather than the box
 * that goes or no window. A hold under way goes on where it goes. */
void jxg_box_ends(GtkWidget* box, int next) {
    if (!jxg_handle_ok(next) || !gWin[next] || !gtk_widget_get_visible(gWin[next]) || !jxg_has_keyboard(box)) return;
    gtk_window_present(GTK_WINDOW(gWin[next]));
    if (!gHoldFor) {
        gHoldFor = next;
        gHoldGen = gWinGen[next];
        gHoldOpener = 0;
        gHoldShown = 1;
        gHoldDue = 0;
    }
    GtkEventController* c = gtk_event_controller_key_new();
    gtk_event_controller_set_propagation_phase(c, GTK_PHASE_CAPTURE);
    g_signal_connect(c, "key-pressed", G_CALLBACK(box_key_cb), NULL);
    gtk_widget_add_controller(box, c);
    /* Every key the display sent the box before it moved the keyboard. */
    gdk_display_sync(gtk_widget_get_display(box));
    jx_gtk_pump();
}

int jxg_holding_keys(void) { return gHoldFor != 0; }

int jxg_held_window_after(int closing) {
    if (!gHoldFor) return 0;
    if (gHoldFor != closing && live_win(gHoldFor, gHoldGen)) return gHoldFor;
    return gHoldOpener != closing && live_win(gHoldOpener, gHoldOpenerGen) ? gHoldOpener : 0;
}

void jxg_type_held(void) {
    if (!gHoldFor || !gHoldShown || gHeldPasting) return;
    type_one_held();
    /* The next wait types the next key at once. */
    if (gHoldFor && gHoldShown && gHeldFirst < gHeldN) g_idle_add(wake_cb, NULL);
}

static gboolean key_cb(GtkEventControllerKey* k, guint keyval, guint keycode, GdkModifierType state, gpointer data) {
    (void)keycode;
    const int win = GPOINTER_TO_INT(data);
    GtkWidget* top = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(k));
    GdkEvent* ev = gtk_event_controller_get_current_event(GTK_EVENT_CONTROLLER(k));
    /* A key the display sent a window as it closes (jx_gtk_window_close
     * takes them in first) is held with the others, for the window after it. */
    if (gHoldFor && jxg_handle_ok(win) && gWin[win] != top) {
        hold_key(keyval, state, ev);
        return TRUE;
    }
    if (!jxg_handle_ok(win) || gWin[win] != top || !g_dispatch) return FALSE;
    if (gHoldFor) {
        hold_key(keyval, state, ev);
        return TRUE;
    }
    /* Later keys the display still sends to a window beneath a modal
     * window (which had no time to take the focus) go to the modal window:
     * the one beneath takes no key meanwhile. */
    const int modal = jxg_modal_window();
    if (modal && modal != win) {
        if (!gtk_window_is_active(GTK_WINDOW(gWin[modal]))) gtk_window_present(GTK_WINDOW(gWin[modal]));
        type_held(modal, ev, keyval, state);
        return TRUE;
    }
    return window_key(win, ev, keyval, state) ? TRUE : FALSE;
}

/* ---- tracking ------------------------------------------------------------------------ */
/* Whether the user's press still holds its button: a release may go to
 * another grab (a pop-up taking the pointer mid-drag) and never reach the
 * window, so the pointer itself is asked. */
static int user_button_held(void) {
    if (!gBtnWin) return 1;
    if (!jxg_handle_ok(gBtnWin) || !gWin[gBtnWin]) return 0;
    GdkSurface* s = gtk_native_get_surface(GTK_NATIVE(gWin[gBtnWin]));
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(gWin[gBtnWin]));
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : NULL;
    if (!s || !pointer) return 1;
    GdkModifierType mask = 0;
    double px = 0, py = 0;
    gdk_surface_get_device_position(s, pointer, &px, &py, &mask);
    return (mask & GDK_BUTTON1_MASK) != 0;
}

static gboolean drag_deadline(gpointer data) {
    *(int*)data = 1;
    return G_SOURCE_REMOVE;
}

int jx_gtk_drag_next(int* x, int* y) {
    const int deadlineMs = jxg_take_deadline();
    if (!gBtnDown) return 0;
    if (deadlineMs == 0) {
        gBtnDown = 0;
        gPtrMoved = 0;
        return 0;
    }
    /* The run's deadline ends the drag as a release would. */
    int expired = 0;
    guint deadlineId = deadlineMs > 0 ? g_timeout_add((guint)deadlineMs, drag_deadline, &expired) : 0;
    while (!gPtrMoved) {
        g_main_context_iteration(NULL, TRUE);
        /* Ended as a release would end it, at the last position, once no
         * queued event (the release itself, or motion before it) is left:
         * asking the pointer reads what the server sent so far. */
        if (gBtnDown && !user_button_held() && !g_main_context_pending(NULL)) gBtnDown = 0;
        if (expired) gBtnDown = 0;
        if (!gBtnDown) {
            if (deadlineId && !expired) g_source_remove(deadlineId);
            gPtrMoved = 0;
            return 0;
        }
    }
    if (deadlineId && !expired) g_source_remove(deadlineId);
    gPtrMoved = 0;
    if (x) *x = jxg_px(gPtrX);
    if (y) *y = jxg_px(gPtrY);
    return 1;
}

/* ---- drops --------------------------------------------------------------------------------- */
static GdkDragAction win_drop_motion(GtkDropTarget* t, double x, double y, gpointer data) {
    const int win = GPOINTER_TO_INT(data);
    const GValue* v = gtk_drop_target_get_value(t);
    if (!v || !G_VALUE_HOLDS(v, JXG_TYPE_ROW)) return GDK_ACTION_COPY;
    const char* row = jxg_row_payload(v);
    if (!row) return 0;
    if (g_item_hover) g_item_hover(row, win, jxg_px(x), jxg_px(y));
    return GDK_ACTION_COPY;
}

static void win_drop_leave(GtkDropTarget* t, gpointer data) {
    const char* row = jxg_row_payload(gtk_drop_target_get_value(t));
    if (row && g_item_hover) g_item_hover(row, GPOINTER_TO_INT(data), -1, -1);
}

static gboolean win_drop(GtkDropTarget* t, const GValue* v, double x, double y, gpointer data) {
    (void)t;
    const int win = GPOINTER_TO_INT(data);
    if (G_VALUE_HOLDS(v, JXG_TYPE_ROW)) {
        const char* row = jxg_row_payload(v);
        if (!row || !g_item_drop) return FALSE;
        char* copy = g_strdup(row);
        if (g_item_hover) g_item_hover(copy, win, -1, -1);
        g_item_drop(copy, win, jxg_px(x), jxg_px(y));
        g_free(copy);
        return TRUE;
    }
    if (G_VALUE_HOLDS(v, GDK_TYPE_FILE_LIST)) {
        if (!g_file_drop) return FALSE;
        for (GSList* l = gdk_file_list_get_files(g_value_get_boxed(v)); l; l = l->next) {
            char* path = g_file_get_path(G_FILE(l->data));
            if (!path) continue;
            g_file_drop(path, win, jxg_px(x), jxg_px(y));
            g_free(path);
        }
        return TRUE;
    }
    return FALSE;
}

/* ---- attaching to a window ----------------------------------------------------------------- */
void jxg_input_attach(int win, GtkWidget* top) {
    GtkEventController* legacy = gtk_event_controller_legacy_new();
    g_signal_connect(legacy, "event", G_CALLBACK(event_cb), GINT_TO_POINTER(win));
    gtk_widget_add_controller(top, legacy);

    GtkEventController* keys = gtk_event_controller_key_new();
    gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
    g_signal_connect(keys, "key-pressed", G_CALLBACK(key_cb), GINT_TO_POINTER(win));
    gtk_widget_add_controller(top, keys);
    g_signal_connect(top, "notify::focus-widget", G_CALLBACK(focus_widget_cb), GINT_TO_POINTER(win));
    GtkEventController* presses = gtk_event_controller_legacy_new();
    gtk_event_controller_set_propagation_phase(presses, GTK_PHASE_CAPTURE);
    g_signal_connect(presses, "event", G_CALLBACK(press_cb), GINT_TO_POINTER(win));
    gtk_widget_add_controller(top, presses);
    g_signal_connect(top, "notify::is-active", G_CALLBACK(active_cb), GINT_TO_POINTER(win));
    static int hooked;
    if (!hooked) {
        hooked = 1;
        g_signal_add_emission_hook(g_signal_lookup("event", GDK_TYPE_SURFACE), 0, surface_event_hook, NULL, NULL);
    }

    /* The content area takes the focus back from native controls on a press. */
    if (gArea[win]) gtk_widget_set_focusable(gArea[win], TRUE);
    im_attach(win);

    /* The drop loads the first of these the offer can give: a row of ours,
     * or files (from another application as a URI list, beside plain text
     * the window does not take). */
    GType types[2] = {JXG_TYPE_ROW, GDK_TYPE_FILE_LIST};
    GtkDropTarget* drop = gtk_drop_target_new(G_TYPE_INVALID, GDK_ACTION_COPY);
    gtk_drop_target_set_gtypes(drop, types, 2);
    gtk_drop_target_set_preload(drop, TRUE);
    g_signal_connect(drop, "enter", G_CALLBACK(win_drop_motion), GINT_TO_POINTER(win));
    g_signal_connect(drop, "motion", G_CALLBACK(win_drop_motion), GINT_TO_POINTER(win));
    g_signal_connect(drop, "leave", G_CALLBACK(win_drop_leave), GINT_TO_POINTER(win));
    g_signal_connect(drop, "drop", G_CALLBACK(win_drop), GINT_TO_POINTER(win));
    if (gFix[win]) gtk_widget_add_controller(gFix[win], GTK_EVENT_CONTROLLER(drop));
    else g_object_unref(drop);
}

/* ---- test entries --------------------------------------------------------------------------- */
void jx_gtk_post_press(int win, int x, int y) {
    if (!jxg_handle_ok(win)) return;
    gBtnDown = 1;
    gBtnWin = 0;
    gPtrMoved = 0;
    gPtrX = x;
    gPtrY = y;
    gPtrMods = 0;
    dispatch(JX_GTK_EV_MOUSE_DOWN, x, y, win, 1);
}

void jx_gtk_post_motion(int x, int y) {
    gPtrX = x;
    gPtrY = y;
    gPtrMoved = 1;
}

void jx_gtk_post_release(void) { gBtnDown = 0; }

void jx_gtk_test_click(int win, int node) {
    GtkWidget* c = jxg_control_at(win, node);
    if (c && GTK_IS_BUTTON(c)) g_signal_emit_by_name(c, "clicked");
}

/* A click queued for later names its window by handle and generation, so it
 * never reaches a newer window that took over the handle. */
typedef struct {
    int win, node;
    unsigned gen;
} JxgLaterClick;

static gboolean click_cb(gpointer data) {
    const JxgLaterClick* c = data;
    if (jxg_handle_ok(c->win) && gWinGen[c->win] == c->gen) jx_gtk_test_click(c->win, c->node);
    return G_SOURCE_REMOVE;
}

int jx_gtk_test_click_later(int win, int node, int ms) {
    if (!jxg_pair_ok(win, node) || !gWin[win]) return 0;
    JxgLaterClick* c = g_new(JxgLaterClick, 1);
    c->win = win;
    c->node = node;
    c->gen = gWinGen[win];
    return (int)g_timeout_add_full(G_PRIORITY_DEFAULT, (guint)(ms > 0 ? ms : 0), click_cb, c, g_free);
}

int jx_gtk_test_pointer_down(void) { return gBtnDown; }

/* The X11 window of a window, for input sent by an outside tool (0 when it
 * has none yet, or on another backend). */
unsigned long jx_gtk_test_xid(int win) {
    if (!jxg_handle_ok(win) || !gWin[win]) return 0;
    GdkSurface* s = gtk_native_get_surface(GTK_NATIVE(gWin[win]));
#ifdef GDK_WINDOWING_X11
    if (s && GDK_IS_X11_SURFACE(s)) return (unsigned long)gdk_x11_surface_get_xid(s);
#endif
    (void)s;
    return 0;
}

void jx_gtk_test_multi_click(int* ms, int* distance) {
    int t = 0, d = 0;
    GtkSettings* s = gtk_settings_get_default();
    if (s) g_object_get(s, "gtk-double-click-time", &t, "gtk-double-click-distance", &d, NULL);
    if (ms) *ms = t;
    if (distance) *distance = d;
}

void jx_gtk_test_take_input(void) {
    GdkDisplay* d = gdk_display_get_default();
    if (d) gdk_display_sync(d);
    jx_gtk_pump();
}

int jx_gtk_test_keys_held(void) { return gHoldFor && gHeldFirst < gHeldN ? gHeldN - gHeldFirst : 0; }

/* Where point (px, py) of node's control (node -1: the content area) lies on
 * the window's surface; 0 when there is no such widget or it has no place yet. */
int jx_gtk_test_surface_point(int win, int node, int px, int py, int* sx, int* sy) {
    if (!jxg_handle_ok(win) || !gWin[win]) return 0;
    GtkWidget* w = node < 0 ? gFix[win] : jxg_control_at(win, node);
    double x = 0, y = 0, tx = 0, ty = 0;
    if (!w || !gtk_widget_translate_coordinates(w, gWin[win], px, py, &x, &y)) return 0;
    /* A widget keeps its place while a container above it moves (the
     * content going under a menu bar): each must have been placed anew. */
    for (GtkWidget* a = w; a && a != gWin[win]; a = gtk_widget_get_parent(a))
        if (gtk_widget_get_width(a) < 1) return 0;
    gtk_native_get_surface_transform(GTK_NATIVE(gWin[win]), &tx, &ty);
    if (sx) *sx = jxg_px(x + tx);
    if (sy) *sy = jxg_px(y + ty);
    return 1;
}

/* The first widget at or below w, depth first, that carries the style class. */
static GtkWidget* with_css_class(GtkWidget* w, const char* cls) {
    if (gtk_widget_has_css_class(w, cls)) return w;
    for (GtkWidget* c = gtk_widget_get_first_child(w); c; c = gtk_widget_get_next_sibling(c)) {
        GtkWidget* found = with_css_class(c, cls);
        if (found) return found;
    }
    return NULL;
}

int jx_gtk_test_titlebar_point(int win, int* sx, int* sy) {
    if (!jxg_handle_ok(win) || !gWin[win]) return 0;
    GtkWidget* bar = with_css_class(gWin[win], "titlebar");
    double x = 0, y = 0, tx = 0, ty = 0;
    if (!bar || !gtk_widget_get_mapped(bar) || gtk_widget_get_width(bar) < 1 ||
        !gtk_widget_translate_coordinates(bar, gWin[win], gtk_widget_get_width(bar) / 2.0,
                                          gtk_widget_get_height(bar) / 2.0, &x, &y))
        return 0;
    gtk_native_get_surface_transform(GTK_NATIVE(gWin[win]), &tx, &ty);
    if (sx) *sx = jxg_px(x + tx);
    if (sy) *sy = jxg_px(y + ty);
    return 1;
}

/* An autohide popover over the window's content takes the pointer the way a
 * menu opened in the middle of a press does. Answers 1 once it is shown (the
 * wait is bounded by turns of the loop only). */
static GtkWidget* gGrabPop;

int jx_gtk_test_popover_grab(int win) {
    if (!jxg_handle_ok(win) || !gFix[win] || gGrabPop) return 0;
    gGrabPop = gtk_popover_new();
    g_object_ref_sink(gGrabPop);
    gtk_popover_set_child(GTK_POPOVER(gGrabPop), gtk_label_new("grab"));
    gtk_popover_set_autohide(GTK_POPOVER(gGrabPop), TRUE);
    gtk_widget_set_parent(gGrabPop, gFix[win]);
    gtk_popover_popup(GTK_POPOVER(gGrabPop));
    const guint hb = jxg_heartbeat_add();
    for (int i = 0; i < 2000 && !gtk_widget_get_mapped(gGrabPop); ++i) g_main_context_iteration(NULL, TRUE);
    g_source_remove(hb);
    return gtk_widget_get_mapped(gGrabPop) ? 1 : 0;
}

void jx_gtk_test_popover_drop(void) {
    if (!gGrabPop) return;
    gtk_popover_popdown(GTK_POPOVER(gGrabPop));
    if (gtk_widget_get_parent(gGrabPop)) gtk_widget_unparent(gGrabPop);
    g_object_unref(gGrabPop);
    gGrabPop = NULL;
}
