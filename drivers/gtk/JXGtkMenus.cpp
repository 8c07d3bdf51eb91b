// The GTK driver's menus, alerts, native dialogs and modal pointer tracking:
// each forwards to the bridge, decoding the view core's menu item encoding
// on the way.
//
// Sections: menu bar · pop-up menus and alerts · dialogs · pointer tracking.
#include "bridge-gtk/jx_gtk_menus.h"
#include "drivers/gtk/JXGtkDriver.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXEvent.h"
#include "toolkit/core/JXMenu.h"
#include "toolkit/core/JXView.h"

// ---- menu bar ----------------------------------------------------------------------------------
// Item texts are decoded by JXMenuKey::decode; the text after the state
// byte, shortcut suffix included, goes to the bridge as it is.
void* JXGtkDriver::menuBuild(const JXMenuDef* defs, int32_t n, int32_t screenW) {
    (void)screenW;
    void* menu = jx_gtk_menu_new();
    for (int32_t i = 0; defs && i < n; ++i) {
        const int t = jx_gtk_menu_add_title(menu, defs[i].title ? defs[i].title : "");
        for (int32_t j = 0; defs[i].items && j < defs[i].nitems; ++j) {
            const JXMenuKey::Item item = JXMenuKey::decode(defs[i].items[j]);
            if (item.separator)
                jx_gtk_menu_add_item(menu, t, j, "", 0, 0, 1);
            else
                jx_gtk_menu_add_item(menu, t, j, item.text, item.checked, item.disabled, 0);
        }
    }
    return menu;
}

void JXGtkDriver::menuShow(void* menu, int32_t show) { jx_gtk_menu_show(menu, show); }
// A menu event's item value already is the item's ordinal.
int32_t JXGtkDriver::menuItemOrd(void* menu, int32_t titleOrd, int32_t itemObj) { return itemObj; }
// The bridge acts on the menu built last; a null menu is none built.
void JXGtkDriver::menuCheck(void* menu, int32_t titleOrd, int32_t itemOrd, int32_t on) {
    if (menu) jx_gtk_menu_check(titleOrd, itemOrd, on);
}
void JXGtkDriver::menuEnable(void* menu, int32_t titleOrd, int32_t itemOrd, int32_t on) {
    if (menu) jx_gtk_menu_enable(titleOrd, itemOrd, on);
}

// ---- pop-up menus and alerts --------------------------------------------------------------------
int32_t JXGtkDriver::menuPopUp(int32_t handle, const char* const* titles, const int32_t* flags, int32_t n,
                               int32_t x, int32_t y) {
    // Before boot GTK has no display to show it on.
    if (!jxDriverStarted(jx_gtk_booted(), "JXMenu.popUp", "no menu shows and nothing is chosen")) return -1;
    // The application's loop waits beneath the menu: its deadline ends it.
    jx_gtk_alert_deadline(gApp ? gApp->deadlineLeftMs() : -1);
    return jx_gtk_menu_popup(handle, titles, flags, n, x, y);
}

// Alerts sit over window 1 whichever window asked; GTK's alert has no icon choice.
int32_t JXGtkDriver::alertRun(int32_t icon, const char* lines, const char* buttons, int32_t defaultBtn) {
    (void)icon;
    // Before boot GTK has no display to show it on.
    if (!jxDriverStarted(jx_gtk_booted(), "JXAlert.runModal", "it answers its cancel"))
        return jxAlertCancelAnswer(buttons);
    // The application's loop waits beneath the alert: its deadline ends it.
    jx_gtk_alert_deadline(gApp ? gApp->deadlineLeftMs() : -1);
    return jx_gtk_alert(1, lines, buttons, defaultBtn);
}

// ---- dialogs ----------------------------------------------------------------------------------------
// A dialog needs the started application (GTK has no display before); the
// run's deadline ends it, cancelled, as it ends an alert.
static bool dialogMayRun(const char* call) {
    if (!jxDriverStarted(jx_gtk_booted(), call, "no dialog opens and nothing is chosen")) return false;
    jx_gtk_alert_deadline(gApp ? gApp->deadlineLeftMs() : -1);
    return true;
}
bool JXGtkDriver::hasNativeFileOpen() { return true; }
int32_t JXGtkDriver::fileOpen(const char* prompt, const char* startDir, char* out, int32_t outCap) {
    if (!dialogMayRun("JXOpenPanel.run")) return 0;
    return jx_gtk_file_open(prompt, startDir, out, outCap);
}
bool JXGtkDriver::hasNativeFileSave() { return true; }
int32_t JXGtkDriver::fileSave(const char* prompt, const char* startDir, const char* defaultName, char* out,
                              int32_t outCap) {
    if (!dialogMayRun("JXSavePanel.run")) return 0;
    return jx_gtk_file_save(prompt, startDir, defaultName, out, outCap);
}
bool JXGtkDriver::hasNativeColorPicker() { return true; }
int32_t JXGtkDriver::pickColor(int32_t r, int32_t g, int32_t b, int32_t* outR, int32_t* outG, int32_t* outB) {
    if (!dialogMayRun("pickColor")) return 0;
    return jx_gtk_pick_color(r, g, b, outR, outG, outB);
}
bool JXGtkDriver::hasNativeFontPicker() { return true; }
int32_t JXGtkDriver::pickFont(const char* inFamily, int32_t inSize, int32_t inBold, int32_t inItalic,
                              char* outFamily, int32_t outCap, int32_t* outSize, int32_t* outBold,
                              int32_t* outItalic) {
    if (!dialogMayRun("pickFont")) return 0;
    return jx_gtk_pick_font(inFamily, inSize, inBold, inItalic, outFamily, outCap, outSize, outBold, outItalic);
}

// ---- pointer tracking --------------------------------------------------------------------------------
// The window of the last pointer or menu event, wherever the point is.
int32_t JXGtkDriver::windowAtPoint(int32_t x, int32_t y) { return gGtkMouseWin; }
bool JXGtkDriver::dragTrackingIsModal() { return true; }

// Waits inside the bridge's loop for the next pointer move of the press; 0
// at the release. A replay drives the view with its recorded events alone,
// so tracking ends at once and leaves the position as it was.
int32_t JXGtkDriver::trackDragStep(int32_t* x, int32_t* y) {
    if (gInputReplay) return 0;
    // The application's loop waits beneath the drag: its deadline ends it.
    jx_gtk_alert_deadline(gApp ? gApp->deadlineLeftMs() : -1);
    const int32_t r = jx_gtk_drag_next(x, y);
    gJXDragModifiers = static_cast<uint16_t>(jx_gtk_pointer_modifiers());
    if (r) {
        if (x) *x += gJXDragDX;
        if (y) *y += gJXDragDY;
    }
    return r;
}
