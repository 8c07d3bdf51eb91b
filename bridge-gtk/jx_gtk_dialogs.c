/* Modal alerts and the file, colour and font dialogs. GTK shows them
 * without blocking; each call here runs the main context until its own
 * dialog answered, with that state on the call's stack, so a dialog opened
 * while another is up ends with its own answer. GTK 4.8 has only the
 * GtkDialog family; later versions deprecate it but keep the same answers.
 *
 * Sections: state · shared · alerts · file, colour and font dialogs ·
 * automatic answers · test entries. */
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <gdk/x11/gdkx.h>

#include "jx_gtk_menus.h"
#include "jx_gtk_private.h"

G_GNUC_BEGIN_IGNORE_DEPRECATIONS

/* ---- state ------------------------------------------------------------------------------ */
/* Test arming only: each is taken by the next alert or dialog that starts. */
static int gAlertAutoMs, gAlertAutoShot;
static int gAlertDeadlineMs = -1;
static int gDlgAutoMs, gDlgAutoCancel, gDlgAutoSeen, gDlgAutoParent;
static char gDlgAutoPath[1024];
static GdkRGBA gDlgAutoRGBA;
static char gDlgAutoFont[256];
/* The alerts open now, innermost last, for the test entries. */
#define JXG_ALERT_DEPTH 16
static GtkWidget* gOpenAlerts[JXG_ALERT_DEPTH];
static int gAlertsOpen;

/* One running alert or dialog. */
typedef struct {
    GtkWidget* dialog;
    int done;
    int response;
    guint autoId;   /* the armed answer's timeout while it is pending */
    guint deadlineId; /* a dialog's end at the run's deadline, while pending */
    int autoShot;
    int autoTries;
} JxgModal;
/* Every alert and dialog running now, innermost last, for the test entry
 * that ends them. */
static JxgModal* gRunning[JXG_ALERT_DEPTH];
static int gRunningN;

/* ---- shared ------------------------------------------------------------------------------ */
static void modal_response(GtkDialog* d, int response, gpointer data) {
    (void)d;
    JxgModal* m = data;
    m->response = response;
    m->done = 1;
}

/* Escape or the close button answers as cancelled, but the dialog stays on
 * screen until its run takes it down: the keys typed at once after it are
 * still sent to it, and are handed on from there (jxg_box_ends). */
static gboolean modal_close_request(GtkWindow* w, gpointer data) {
    JxgModal* m = data;
    if (!m->done) gtk_dialog_response(GTK_DIALOG(w), GTK_RESPONSE_DELETE_EVENT);
    return TRUE;
}

/* The dialog went away without answering (its window was destroyed). */
static void modal_destroyed(GtkWidget* w, gpointer data) {
    (void)w;
    JxgModal* m = data;
    if (!m->done) m->response = GTK_RESPONSE_DELETE_EVENT;
    m->done = 1;
}

/* Shows the dialog and runs the main context until it answers; then nothing
 * of the dialog can reach this call's state any more, and the dialog is gone. */
static void modal_run(JxgModal* m) {
    /* The keys typed at once after the answer go back to the window the user worked in. */
    const int back = jxg_active_window();
    g_object_ref(m->dialog);
    g_signal_connect(m->dialog, "response", G_CALLBACK(modal_response), m);
    g_signal_connect(m->dialog, "destroy", G_CALLBACK(modal_destroyed), m);
    g_signal_connect(m->dialog, "close-request", G_CALLBACK(modal_close_request), m);
    gtk_window_present(GTK_WINDOW(m->dialog));
    const int slot = gRunningN++;
    if (slot < JXG_ALERT_DEPTH) gRunning[slot] = m;
    while (!m->done) g_main_context_iteration(NULL, TRUE);
    if (slot < JXG_ALERT_DEPTH) gRunning[slot] = NULL;
    --gRunningN;
    if (m->autoId) g_source_remove(m->autoId);
    m->autoId = 0;
    g_signal_handlers_disconnect_by_data(m->dialog, m);
    jxg_box_ends(m->dialog, back ? back : jxg_handle_of_window(gtk_window_get_transient_for(GTK_WINDOW(m->dialog))));
    gtk_window_destroy(GTK_WINDOW(m->dialog));
    g_object_unref(m->dialog);
    m->dialog = NULL;
}

static GtkWindow* window_parent(int win) {
    return jxg_handle_ok(win) && gWin[win] ? GTK_WINDOW(gWin[win]) : NULL;
}

/* The file, colour and font dialogs sit over the window the user works in,
 * so the window manager keeps them above that one: the innermost modal
 * session's window, else the active window, else the lowest open one. */
static GtkWindow* dialog_parent(void) {
    int over = jxg_modal_alert_parent();
    if (!over) over = jxg_active_window();
    for (int w = 1; w < JXG_MAX_WIN && !over; ++w)
        if (gWin[w]) over = w;
    return window_parent(over);
}

/* Button labels read "_" as a mnemonic: doubled, each shows as written. */
static char* plain_label(const char* s) {
    char* valid = jxg_utf8_dup(s, -1);
    GString* out = g_string_new(NULL);
    for (const char* p = valid; *p; ++p) {
        if (*p == '_') g_string_append_c(out, '_');
        g_string_append_c(out, *p);
    }
    g_free(valid);
    return g_string_free(out, FALSE);
}

/* ---- alerts ------------------------------------------------------------------------------ */
/* Captures the alert into the test shot once it has a size. */
static void alert_capture(GtkWidget* dlg) {
    guint hb = jxg_heartbeat_add();
    for (int i = 0; i < 120 && gtk_widget_get_width(dlg) < 1; ++i) g_main_context_iteration(NULL, TRUE);
    const int w = gtk_widget_get_width(dlg), h = gtk_widget_get_height(dlg);
    if (w < 1 || h < 1) {
        g_source_remove(hb);
        return;
    }
    g_source_remove(hb);
    jxg_shoot_widget(dlg, w, h);
}

static gboolean alert_auto_cb(gpointer data) {
    JxgModal* m = data;
    m->autoId = 0;
    /* The capture runs the loop: the alert may answer meanwhile. */
    if (m->autoShot && !m->done) alert_capture(m->dialog);
    if (!m->done) gtk_dialog_response(GTK_DIALOG(m->dialog), GTK_RESPONSE_CANCEL);
    return G_SOURCE_REMOVE;
}

int jx_gtk_alert(int win, const char* lines, const char* buttons, int defaultBtn) {
    const int autoMs = gAlertAutoMs, autoShot = gAlertAutoShot;
    gAlertAutoMs = gAlertAutoShot = 0;  /* the arming serves this alert, not one nested in it */
    const int deadlineMs = gAlertDeadlineMs;
    gAlertDeadlineMs = -1;
    char** labels = g_strsplit(buttons ? buttons : "", "|", -1);
    const int n = (buttons && *buttons) ? (int)g_strv_length(labels) : 0;
    if (n == 0) {
        g_strfreev(labels);
        return 1;
    }
    char** parts = g_strsplit(lines ? lines : "", "|", -1);
    char* message = jxg_utf8_dup(parts[0], -1);
    char* detail = NULL;
    if (parts[0] && parts[1]) {
        char* joined = g_strjoinv("\n", parts + 1);
        detail = jxg_utf8_dup(joined, -1);
        g_free(joined);
    }
    g_strfreev(parts);

    JxgModal m = {0};
    /* Over the window of the session the alert runs in (a panel asking),
     * else over the window asked for. */
    const int over = jxg_modal_alert_parent();
    m.dialog = gtk_message_dialog_new(window_parent(over ? over : win), GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER,
                                      GTK_BUTTONS_NONE, "%s", message);
    if (detail) gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(m.dialog), "%s", detail);
    for (int i = 0; i < n; ++i) {
        char* label = plain_label(labels[i]);
        gtk_dialog_add_button(GTK_DIALOG(m.dialog), label, i);
        g_free(label);
    }
    if (defaultBtn >= 1 && defaultBtn <= n) gtk_dialog_set_default_response(GTK_DIALOG(m.dialog), defaultBtn - 1);
    gtk_window_set_modal(GTK_WINDOW(m.dialog), TRUE);
    g_free(message);
    g_free(detail);
    g_strfreev(labels);

    if (deadlineMs >= 0 && (autoMs <= 0 || deadlineMs < autoMs)) {
        m.autoId = g_timeout_add((guint)(deadlineMs > 0 ? deadlineMs : 1), alert_auto_cb, &m);
    } else if (autoMs > 0) {
        m.autoShot = autoShot;
        m.autoId = g_timeout_add((guint)autoMs, alert_auto_cb, &m);
    }
    const int slot = gAlertsOpen++;
    if (slot < JXG_ALERT_DEPTH) gOpenAlerts[slot] = m.dialog;
    modal_run(&m);
    if (slot < JXG_ALERT_DEPTH) gOpenAlerts[slot] = NULL;
    --gAlertsOpen;
    /* Escape, the close button and a cancel all answer the last button. */
    const int chosen = m.response >= 0 && m.response < n ? m.response : n - 1;
    return chosen + 1;
}

/* ---- file, colour and font dialogs ----------------------------------------------------------- */
static gboolean dlg_auto_cb(gpointer data);

static gboolean dlg_deadline_cb(gpointer data) {
    JxgModal* m = data;
    m->deadlineId = 0;
    if (!m->done) gtk_dialog_response(GTK_DIALOG(m->dialog), GTK_RESPONSE_CANCEL);
    return G_SOURCE_REMOVE;
}

/* Takes the armed answer, if any, and the run's deadline for the dialog
 * about to run: at the deadline it ends as cancelled. */
static void arm_dialog(JxgModal* m) {
    const int ms = gDlgAutoMs;
    gDlgAutoMs = 0;
    if (ms > 0) m->autoId = g_timeout_add((guint)ms, dlg_auto_cb, m);
    const int deadlineMs = gAlertDeadlineMs;
    gAlertDeadlineMs = -1;
    if (deadlineMs >= 0) m->deadlineId = g_timeout_add((guint)(deadlineMs > 0 ? deadlineMs : 1), dlg_deadline_cb, m);
}

static void disarm_dialog(JxgModal* m) {
    if (m->autoId) g_source_remove(m->autoId);
    if (m->deadlineId) g_source_remove(m->deadlineId);
    m->autoId = m->deadlineId = 0;
}

/* A file chooser ended before its folder query came back hears that query's
 * cancellation as a failure and, the chooser gone, shows GTK's own error box
 * ("The folder contents could not be displayed") with no parent: a modal box
 * that takes every window's keys. Such a query keeps the chooser's widget
 * alive until it comes back, so from the chooser's end until that widget
 * goes, an error box GTK opens without a parent is the ended chooser's and is
 * closed before the user can meet it. Errors of a chooser still up have it as
 * their parent and stay. */
static int gEndedChoosers;   /* ended choosers whose widget still lives */
static int gLeftoversPending; /* their boxes queued for closing */

static gboolean close_leftover(gpointer data) {
    GtkWindow* box = data;
    --gLeftoversPending;
    GtkMessageType type = GTK_MESSAGE_OTHER;
    g_object_get(box, "message-type", &type, NULL);
    if (type == GTK_MESSAGE_ERROR && !gtk_window_get_transient_for(box)) gtk_window_destroy(box);
    g_object_unref(box);
    return G_SOURCE_REMOVE;
}

/* A window just made is still being built: it is judged on the next turn,
 * before GTK paints it. */
static void toplevels_changed(GListModel* list, guint at, guint removed, guint added, gpointer data) {
    (void)removed;
    (void)data;
    if (gEndedChoosers <= 0) return;
    for (guint i = at; i < at + added; ++i) {
        GObject* w = g_list_model_get_item(list, i);
        if (GTK_IS_MESSAGE_DIALOG(w)) {
            ++gLeftoversPending;
            g_idle_add_full(G_PRIORITY_HIGH, close_leftover, g_object_ref(w), NULL);
        }
        g_object_unref(w);
    }
}

static void chooser_widget_gone(gpointer data, GObject* was) {
    (void)data;
    (void)was;
    --gEndedChoosers;
}

static GtkWidget* chooser_widget(GtkWidget* w) {
    if (GTK_IS_FILE_CHOOSER_WIDGET(w)) return w;
    for (GtkWidget* c = gtk_widget_get_first_child(w); c; c = gtk_widget_get_next_sibling(c)) {
        GtkWidget* found = chooser_widget(c);
        if (found) return found;
    }
    return NULL;
}

/* Called as the chooser ends, before it is destroyed. */
static void watch_ended_chooser(GtkWidget* dialog) {
    static int watching;
    if (!watching) {
        watching = 1;
        g_signal_connect(gtk_window_get_toplevels(), "items-changed", G_CALLBACK(toplevels_changed), NULL);
    }
    GtkWidget* w = chooser_widget(dialog);
    if (!w) return;
    ++gEndedChoosers;
    g_object_weak_ref(G_OBJECT(w), chooser_widget_gone, NULL);
}

int jx_gtk_test_choosers_ending(void) { return gEndedChoosers + gLeftoversPending; }

static int file_dialog(const char* title, const char* startDir, const char* name, char* out, int cap, int save) {
    const GtkFileChooserAction action = save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN;
    JxgModal m = {0};
    m.dialog = gtk_file_chooser_dialog_new(title && *title ? title : NULL, dialog_parent(), action, "_Cancel",
                                           GTK_RESPONSE_CANCEL, save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT,
                                           NULL);
    gtk_window_set_modal(GTK_WINDOW(m.dialog), TRUE);
    GtkFileChooser* fc = GTK_FILE_CHOOSER(m.dialog);
    if (startDir && *startDir) {
        GFile* dir = g_file_new_for_path(startDir);
        gtk_file_chooser_set_current_folder(fc, dir, NULL);
        g_object_unref(dir);
    }
    if (save && name && *name) gtk_file_chooser_set_current_name(fc, name);
    arm_dialog(&m);
    /* The answer is read before the dialog goes: modal_run destroys it. */
    char* path = NULL;
    g_object_ref(m.dialog);
    GtkWidget* keep = m.dialog;
    const int back = jxg_active_window();
    gtk_window_present(GTK_WINDOW(keep));
    g_signal_connect(keep, "response", G_CALLBACK(modal_response), &m);
    g_signal_connect(keep, "destroy", G_CALLBACK(modal_destroyed), &m);
    g_signal_connect(keep, "close-request", G_CALLBACK(modal_close_request), &m);
    const int slot = gRunningN++;
    if (slot < JXG_ALERT_DEPTH) gRunning[slot] = &m;
    while (!m.done) g_main_context_iteration(NULL, TRUE);
    if (slot < JXG_ALERT_DEPTH) gRunning[slot] = NULL;
    --gRunningN;
    if (m.response == GTK_RESPONSE_ACCEPT) {
        GFile* f = gtk_file_chooser_get_file(fc);
        if (f) {
            path = g_file_get_path(f);  /* null for a file without a local path */
            g_object_unref(f);
        }
    }
    disarm_dialog(&m);
    g_signal_handlers_disconnect_by_data(keep, &m);
    jxg_box_ends(keep, back ? back : jxg_handle_of_window(gtk_window_get_transient_for(GTK_WINDOW(keep))));
    watch_ended_chooser(keep);
    gtk_window_destroy(GTK_WINDOW(keep));
    g_object_unref(keep);

    int ok = 0;
    if (path && out && cap > 0 && strlen(path) < (size_t)cap) {
        memcpy(out, path, strlen(path) + 1);
        ok = 1;
    }
    g_free(path);
    return ok;
}

int jx_gtk_file_open(const char* prompt, const char* startDir, char* out, int cap) {
    return file_dialog(prompt, startDir, NULL, out, cap, 0);
}

int jx_gtk_file_save(const char* prompt, const char* startDir, const char* defaultName, char* out, int cap) {
    return file_dialog(prompt, startDir, defaultName, out, cap, 1);
}

/* Runs a colour or font chooser; its answer is read before it goes. */
typedef void (*jxg_read_fn)(GtkWidget* dialog, void* into);

static int chooser_run(GtkWidget* dialog, jxg_read_fn read, void* into) {
    JxgModal m = {0};
    m.dialog = dialog;
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    arm_dialog(&m);
    g_object_ref(dialog);
    g_signal_connect(dialog, "response", G_CALLBACK(modal_response), &m);
    g_signal_connect(dialog, "destroy", G_CALLBACK(modal_destroyed), &m);
    gtk_window_present(GTK_WINDOW(dialog));
    const int slot = gRunningN++;
    if (slot < JXG_ALERT_DEPTH) gRunning[slot] = &m;
    while (!m.done) g_main_context_iteration(NULL, TRUE);
    if (slot < JXG_ALERT_DEPTH) gRunning[slot] = NULL;
    --gRunningN;
    const int ok = m.response == GTK_RESPONSE_OK;
    if (ok) read(dialog, into);
    disarm_dialog(&m);
    g_signal_handlers_disconnect_by_data(dialog, &m);
    gtk_window_destroy(GTK_WINDOW(dialog));
    g_object_unref(dialog);
    return ok;
}

static void read_rgba(GtkWidget* d, void* into) { gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(d), into); }

static int channel(float v) {
    const int c = (int)(255.0f * v + 0.5f);
    return c < 0 ? 0 : c > 255 ? 255 : c;
}

int jx_gtk_pick_color(int r, int g, int b, int* outR, int* outG, int* outB) {
    GtkWidget* d = gtk_color_chooser_dialog_new(NULL, dialog_parent());
    gtk_color_chooser_set_use_alpha(GTK_COLOR_CHOOSER(d), FALSE);
    const GdkRGBA start = {r / 255.0f, g / 255.0f, b / 255.0f, 1.0f};
    gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(d), &start);
    GdkRGBA got = start;
    if (!chooser_run(d, read_rgba, &got)) return 0;
    if (outR) *outR = channel(got.red);
    if (outG) *outG = channel(got.green);
    if (outB) *outB = channel(got.blue);
    return 1;
}

static void read_font(GtkWidget* d, void* into) {
    *(PangoFontDescription**)into = gtk_font_chooser_get_font_desc(GTK_FONT_CHOOSER(d));
}

int jx_gtk_pick_font(const char* family, int size, int bold, int italic, char* outFamily, int cap, int* outSize,
                     int* outBold, int* outItalic) {
    GtkWidget* d = gtk_font_chooser_dialog_new(NULL, dialog_parent());
    PangoFontDescription* start = pango_font_description_new();
    pango_font_description_set_family(start, family && *family ? family : "Sans");
    pango_font_description_set_size(start, (size < 1 ? 13 : size) * PANGO_SCALE);
    pango_font_description_set_weight(start, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(start, italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    gtk_font_chooser_set_font_desc(GTK_FONT_CHOOSER(d), start);
    pango_font_description_free(start);
    PangoFontDescription* got = NULL;
    const int ok = chooser_run(d, read_font, &got);
    if (!ok || !got) {
        if (got) pango_font_description_free(got);
        return 0;
    }
    const char* fam = pango_font_description_get_family(got);
    if (outFamily && cap > 0) jx_gtk_copy_text(outFamily, cap, fam ? fam : "");
    const int psize = pango_font_description_get_size(got);
    if (outSize) *outSize = psize > 0 ? (psize + PANGO_SCALE / 2) / PANGO_SCALE : size;
    if (outBold) *outBold = pango_font_description_get_weight(got) > 699;
    if (outItalic) *outItalic = pango_font_description_get_style(got) != PANGO_STYLE_NORMAL;
    pango_font_description_free(got);
    return 1;
}

/* ---- automatic answers ------------------------------------------------------------------------- */
/* The armed answer for the call's own dialog. An open dialog's file is
 * selected once its folder has loaded: the answer waits, polling, until the
 * chooser shows the file, so it never accepts an empty selection. */
static gboolean dlg_auto_cb(gpointer data) {
    JxgModal* m = data;
    GtkWidget* d = m->dialog;
    if (m->done || !d) {
        m->autoId = 0;
        return G_SOURCE_REMOVE;
    }
    gDlgAutoSeen = 1;
    gDlgAutoParent = jxg_handle_of_window(gtk_window_get_transient_for(GTK_WINDOW(d)));
    int response = GTK_RESPONSE_CANCEL;
    if (!gDlgAutoCancel) {
        if (GTK_IS_FILE_CHOOSER(d)) {
            GtkFileChooser* fc = GTK_FILE_CHOOSER(d);
            GFile* want = g_file_new_for_path(gDlgAutoPath);
            if (gtk_file_chooser_get_action(fc) == GTK_FILE_CHOOSER_ACTION_SAVE) {
                /* The chooser checks a save target asynchronously and drops the
                 * answer when that check is overtaken (its folder still
                 * loading): answer again, now and then, until the call ends. */
                if (m->autoTries++ % 20 == 0) {
                    GFile* dir = g_file_get_parent(want);
                    char* base = g_file_get_basename(want);
                    if (dir) gtk_file_chooser_set_current_folder(fc, dir, NULL);
                    gtk_file_chooser_set_current_name(fc, base ? base : "");
                    if (dir) g_object_unref(dir);
                    g_free(base);
                    gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_ACCEPT);
                }
                g_object_unref(want);
                return G_SOURCE_CONTINUE;
            } else {
                GFile* now = gtk_file_chooser_get_file(fc);
                const int shown = now && g_file_equal(now, want);
                if (now) g_object_unref(now);
                if (!shown) {
                    if (m->autoTries++ % 20 == 0) gtk_file_chooser_set_file(fc, want, NULL);
                    g_object_unref(want);
                    return G_SOURCE_CONTINUE;
                }
            }
            g_object_unref(want);
            response = GTK_RESPONSE_ACCEPT;
        } else if (GTK_IS_COLOR_CHOOSER(d)) {
            gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(d), &gDlgAutoRGBA);
            response = GTK_RESPONSE_OK;
        } else if (GTK_IS_FONT_CHOOSER(d)) {
            /* The chooser fills its font list after it shows: the choice
             * holds only once that list has the font. */
            gtk_font_chooser_set_font(GTK_FONT_CHOOSER(d), gDlgAutoFont);
            PangoFontDescription* now = gtk_font_chooser_get_font_desc(GTK_FONT_CHOOSER(d));
            if (!now) return G_SOURCE_CONTINUE;
            pango_font_description_free(now);
            response = GTK_RESPONSE_OK;
        }
    }
    m->autoId = 0;
    gtk_dialog_response(GTK_DIALOG(d), response);
    return G_SOURCE_REMOVE;
}

void jx_gtk_alert_deadline(int ms) { gAlertDeadlineMs = ms; }

int jxg_take_deadline(void) {
    const int ms = gAlertDeadlineMs;
    gAlertDeadlineMs = -1;
    return ms;
}

/* ---- test entries --------------------------------------------------------------------------------- */
void jx_gtk_alert_auto(int ms, int shot) {
    gAlertAutoMs = ms;
    gAlertAutoShot = shot;
}

void jx_gtk_dialog_auto(int ms, const char* path, int r, int g, int b, const char* font, int cancel) {
    gDlgAutoMs = ms;
    g_strlcpy(gDlgAutoPath, path ? path : "", sizeof gDlgAutoPath);
    gDlgAutoRGBA = (GdkRGBA){r / 255.0f, g / 255.0f, b / 255.0f, 1.0f};
    g_strlcpy(gDlgAutoFont, font ? font : "", sizeof gDlgAutoFont);
    gDlgAutoSeen = 0;
    gDlgAutoParent = 0;
    gDlgAutoCancel = cancel;
}

int jx_gtk_dialog_auto_seen(void) { return gDlgAutoSeen; }
int jx_gtk_dialog_auto_parent(void) { return gDlgAutoParent; }
int jx_gtk_test_active_window(void) { return jxg_active_window(); }

int jx_gtk_test_alerts_open(void) { return gAlertsOpen; }

int jx_gtk_test_end_modals(void) {
    int n = jxg_menu_end_popups();
    for (int i = 0; i < gRunningN && i < JXG_ALERT_DEPTH; ++i)
        if (gRunning[i] && !gRunning[i]->done) {
            gtk_dialog_response(GTK_DIALOG(gRunning[i]->dialog), GTK_RESPONSE_CANCEL);
            ++n;
        }
    return n;
}

int jx_gtk_test_alert_text(char* message, int mcap, char* detail, int dcap) {
    const int i = gAlertsOpen - 1;
    GtkWidget* d = i >= 0 && i < JXG_ALERT_DEPTH ? gOpenAlerts[i] : NULL;
    if (!d) return 0;
    char* text = NULL;
    char* secondary = NULL;
    g_object_get(d, "text", &text, "secondary-text", &secondary, NULL);
    if (message && mcap > 0) g_strlcpy(message, text ? text : "", (gsize)mcap);
    if (detail && dcap > 0) g_strlcpy(detail, secondary ? secondary : "", (gsize)dcap);
    g_free(text);
    g_free(secondary);
    return 1;
}

unsigned long jx_gtk_test_alert_xid(void) {
    const int i = gAlertsOpen - 1;
    GtkWidget* d = i >= 0 && i < JXG_ALERT_DEPTH ? gOpenAlerts[i] : NULL;
    if (!d || !gtk_widget_get_mapped(d)) return 0;
    GdkSurface* s = gtk_native_get_surface(GTK_NATIVE(d));
#ifdef GDK_WINDOWING_X11
    if (s && GDK_IS_X11_SURFACE(s)) return (unsigned long)gdk_x11_surface_get_xid(s);
#endif
    (void)s;
    return 0;
}

int jx_gtk_test_alert_button(int i, char* title, int cap, int* x, int* y) {
    const int k = gAlertsOpen - 1;
    GtkWidget* d = k >= 0 && k < JXG_ALERT_DEPTH ? gOpenAlerts[k] : NULL;
    GtkWidget* b = d && i >= 0 ? gtk_dialog_get_widget_for_response(GTK_DIALOG(d), i) : NULL;
    if (!b || !gtk_widget_get_mapped(b) || gtk_widget_get_width(b) < 1) return 0;
    if (title && cap > 0) {
        /* The label as the user reads it: a doubled "_" shows as one. */
        const char* l = GTK_IS_BUTTON(b) ? gtk_button_get_label(GTK_BUTTON(b)) : NULL;
        GString* shown = g_string_new(NULL);
        for (const char* p = l ? l : ""; *p; ++p) {
            if (p[0] == '_' && p[1] == '_') ++p;
            g_string_append_c(shown, *p);
        }
        g_strlcpy(title, shown->str, (gsize)cap);
        g_string_free(shown, TRUE);
    }
    double wx = 0, wy = 0, tx = 0, ty = 0;
    if (!gtk_widget_translate_coordinates(b, d, gtk_widget_get_width(b) / 2.0, gtk_widget_get_height(b) / 2.0, &wx,
                                          &wy))
        return 0;
    gtk_native_get_surface_transform(GTK_NATIVE(d), &tx, &ty);
    if (x) *x = (int)(wx + tx);
    if (y) *y = (int)(wy + ty);
    return 1;
}

int jx_gtk_test_alert_parent(int* modal) {
    const int i = gAlertsOpen - 1;
    GtkWidget* d = i >= 0 && i < JXG_ALERT_DEPTH ? gOpenAlerts[i] : NULL;
    if (!d) return -1;
    if (modal) *modal = gtk_window_get_modal(GTK_WINDOW(d)) ? 1 : 0;
    GtkWindow* t = gtk_window_get_transient_for(GTK_WINDOW(d));
    for (int w = 1; t && w < JXG_MAX_WIN; ++w)
        if (gWin[w] == GTK_WIDGET(t)) return w;
    return 0;
}

static gboolean watchdog_cb(gpointer data) {
    fputs("jx_gtk: watchdog fired\n", stderr);
    fflush(stderr);
    _exit(GPOINTER_TO_INT(data));
    return G_SOURCE_REMOVE;
}

int jx_gtk_test_watchdog(int ms, int status) {
    return (int)g_timeout_add((guint)(ms > 0 ? ms : 0), watchdog_cb, GINT_TO_POINTER(status));
}

G_GNUC_END_IGNORE_DEPRECATIONS
