/* The application's menu bar (a GIO menu model with one action per item,
 * shown by a popover menu bar on every window, with its Control shortcuts)
 * and the modal pop-up menus.
 *
 * Sections: state · labels · building · showing · checks and enabling ·
 * pop-up menus · test entries. */
#include <string.h>

#include "jx_gtk_menus.h"
#include "jx_gtk_private.h"

/* ---- state ------------------------------------------------------------------------------ */
#define JXG_MENU_TITLES 32
#define JXG_MENU_KEYS 128
#define JXG_LABEL_MAX 255

typedef struct JxgMenu {
    GMenu* bar;             /* holds the titles and sections below through its links */
    GMenu* titles[JXG_MENU_TITLES];
    GMenu* sections[JXG_MENU_TITLES];
    int count;
    /* The record's items, one action each: a window shows the shown record's
     * group, so an item of another record is never reached under its name. */
    GSimpleActionGroup* actions;
    /* The record's Control shortcuts: trigger and action name. */
    char keyAction[JXG_MENU_KEYS][32];
    char keyTrigger[JXG_MENU_KEYS][32];
    int keyN;
    unsigned gen;                 /* names the record on the windows showing it */
    struct JxgMenu* nextRetired;
} JxgMenu;

static JxgMenu* gMenu;      /* the record shown last */
static JxgMenu* gMenuBuilt; /* the record built last: checks and enabling go to it */
static unsigned gMenuGen;

/* Records replaced by another shown one go once no item's action is running
 * (one of their own may be replacing them) and the event is done. */
static JxgMenu* gMenuRetired;
static int gMenuFiring;
static guint gMenuFreeId;
static int gMenuRecords;     /* records not freed yet */
static int gMenuObjectsLive; /* their models and action groups GLib has not finalized yet */

/* Test arming of the next pop-up; -2 is "not armed". */
static int gMenuTestPick = -2;
static char gMenuTestTitles[512];

/* ---- labels ------------------------------------------------------------------------------ */
/* A label GTK can show as given: valid UTF-8 (GVariant strings must be), at
 * most 255 bytes cut between characters, and "_" doubled, since menu labels
 * read a single one as a mnemonic. n < 0: up to the terminating zero. */
static char* menu_label(const char* text, gssize n) {
    if (!text) text = "";
    char* valid = jxg_utf8_dup(text, n);
    const char* end = valid + strlen(valid);
    if (end - valid > JXG_LABEL_MAX) {
        end = valid + JXG_LABEL_MAX;
        /* Back to the start of the character the limit falls in, unless it starts there. */
        while (end > valid && ((unsigned char)*end & 0xC0) == 0x80) --end;
    }
    GString* out = g_string_sized_new((gsize)(end - valid) + 8);
    for (const char* p = valid; p < end; ++p) {
        if (*p == '_') g_string_append_c(out, '_');
        g_string_append_c(out, *p);
    }
    g_free(valid);
    return g_string_free(out, FALSE);
}

/* The accelerator of a shortcut suffix (the text after the tab): "<Control>"
 * [ "<Shift>" ] and the key's name; 0 when the suffix names no usable key. */
static int menu_accel(const char* suffix, char* out, size_t cap) {
    const int shift = suffix[0] == '+';
    unsigned char key = (unsigned char)suffix[shift ? 1 : 0];
    if (key <= ' ' || key >= 127) return 0;
    if (key >= 'A' && key <= 'Z') key = (unsigned char)(key - 'A' + 'a');
    /* Keys are named by keysym ("comma", not ","), which the trigger parser needs. */
    const char* name = gdk_keyval_name(gdk_unicode_to_keyval(key));
    if (!name) return 0;
    const int w = g_snprintf(out, cap, "<Control>%s%s", shift ? "<Shift>" : "", name);
    return w > 0 && (size_t)w < cap;
}

/* ---- building ------------------------------------------------------------------------------ */

static void menu_free_retired(void);

static gboolean menu_free_later(gpointer data) {
    (void)data;
    gMenuFreeId = 0;
    menu_free_retired();
    return G_SOURCE_REMOVE;
}

/* Frees the retired records from the main loop, after the event that
 * retired them; none while an item's action runs. */
static void menu_schedule_free(void) {
    if (gMenuRetired && !gMenuFiring && !gMenuFreeId) gMenuFreeId = g_idle_add(menu_free_later, NULL);
}

static void menu_activate_cb(GSimpleAction* action, GVariant* param, gpointer data) {
    (void)param;
    if (!g_action_get_enabled(G_ACTION(action))) return;
    const int code = GPOINTER_TO_INT(data);
    ++gMenuFiring;
    if (g_dispatch) g_dispatch(JX_GTK_EV_MENU, code / 256, code % 256, jxg_active_window(), 0);
    --gMenuFiring;
    menu_schedule_free();
}

static GSimpleAction* new_item_action(const char* name, int code, int checked, int enabled) {
    GSimpleAction* a = checked ? g_simple_action_new_stateful(name, NULL, g_variant_new_boolean(TRUE))
                               : g_simple_action_new(name, NULL);
    /* With a handler connected GTK never toggles the state itself: the check
     * mark changes only when the program says so. */
    g_signal_connect(a, "activate", G_CALLBACK(menu_activate_cb), GINT_TO_POINTER(code));
    g_simple_action_set_enabled(a, enabled != 0);
    return a;
}

static void menu_object_gone(gpointer data, GObject* gone) {
    (void)data;
    (void)gone;
    --gMenuObjectsLive;
}

static void menu_watch(gpointer object) {
    ++gMenuObjectsLive;
    g_object_weak_ref(G_OBJECT(object), menu_object_gone, NULL);
}

void* jx_gtk_menu_new(void) {
    JxgMenu* m = g_new0(JxgMenu, 1);
    m->bar = g_menu_new();
    m->actions = g_simple_action_group_new();
    menu_watch(m->bar);
    menu_watch(m->actions);
    m->gen = ++gMenuGen;
    gMenuBuilt = m;
    ++gMenuRecords;
    return m;
}

int jx_gtk_menu_add_title(void* menu, const char* title) {
    JxgMenu* m = menu;
    if (!m || m->count >= JXG_MENU_TITLES) return -1;
    const int i = m->count++;
    /* Each model is held by the one it is linked into, the bar by the record. */
    m->titles[i] = g_menu_new();
    m->sections[i] = g_menu_new();
    g_menu_append_section(m->titles[i], NULL, G_MENU_MODEL(m->sections[i]));
    g_object_unref(m->sections[i]);
    char* label = menu_label(title, -1);
    g_menu_append_submenu(m->bar, label, G_MENU_MODEL(m->titles[i]));
    g_object_unref(m->titles[i]);
    g_free(label);
    return i;
}

void jx_gtk_menu_add_item(void* menu, int t, int item, const char* text, int checked, int disabled, int separator) {
    JxgMenu* m = menu;
    /* The item number shares one int with the title in the activation code. */
    if (!m || t < 0 || t >= m->count || item < 0 || item > 255) return;
    if (separator) {
        m->sections[t] = g_menu_new();
        g_menu_append_section(m->titles[t], NULL, G_MENU_MODEL(m->sections[t]));
        g_object_unref(m->sections[t]);
        return;
    }
    if (!text) text = "";
    char name[32], detailed[40];
    g_snprintf(name, sizeof name, "m%d_%d", t, item);
    g_snprintf(detailed, sizeof detailed, "jx.%s", name);
    GSimpleAction* a = new_item_action(name, t * 256 + item, checked, !disabled);
    g_action_map_add_action(G_ACTION_MAP(m->actions), G_ACTION(a));  /* replaces one of that name */
    g_object_unref(a);

    const char* tab = strchr(text, '\t');
    char* label = menu_label(text, tab ? tab - text : -1);
    GMenuItem* mi = g_menu_item_new(label, detailed);
    g_free(label);
    char accel[32];
    if (tab && menu_accel(tab + 1, accel, sizeof accel)) {
        g_menu_item_set_attribute(mi, "accel", "s", accel);
        if (m->keyN < JXG_MENU_KEYS) {
            g_strlcpy(m->keyTrigger[m->keyN], accel, sizeof m->keyTrigger[m->keyN]);
            g_strlcpy(m->keyAction[m->keyN], name, sizeof m->keyAction[m->keyN]);
            ++m->keyN;
        }
    }
    g_menu_append_item(m->sections[t], mi);
    g_object_unref(mi);
}

/* ---- showing ------------------------------------------------------------------------------- */
/* A shortcut runs its item by name in the group it was made for, as a choice
 * in the menu does; false for a disabled item, whose key goes on. Not a named
 * action: GTK would take its key as the label of whatever item later stands
 * under that name in another bar. */
typedef struct {
    GSimpleActionGroup* actions;
    char name[32];
} JxgMenuKey;

static gboolean menu_key_cb(GtkWidget* widget, GVariant* args, gpointer data) {
    (void)widget;
    (void)args;
    JxgMenuKey* k = data;
    GAction* a = g_action_map_lookup_action(G_ACTION_MAP(k->actions), k->name);
    if (!a || !g_action_get_enabled(a)) return FALSE;
    g_object_ref(a);
    g_action_activate(a, NULL);
    g_object_unref(a);
    return TRUE;
}

static void menu_key_free(gpointer data) {
    JxgMenuKey* k = data;
    g_object_unref(k->actions);
    g_free(k);
}

/* The window's shortcut controller for the shown record's keys, replacing
 * the one of an earlier record. */
static void attach_keys(GtkWidget* top) {
    GtkEventController* old = g_object_get_data(G_OBJECT(top), "jx-menukeys");
    if (old) {
        g_object_set_data(G_OBJECT(top), "jx-menukeys", NULL);
        gtk_widget_remove_controller(top, old);
    }
    if (gMenu->keyN == 0) return;
    GtkEventController* keys = gtk_shortcut_controller_new();
    gtk_shortcut_controller_set_scope(GTK_SHORTCUT_CONTROLLER(keys), GTK_SHORTCUT_SCOPE_GLOBAL);
    for (int i = 0; i < gMenu->keyN; ++i) {
        GtkShortcutTrigger* trigger = gtk_shortcut_trigger_parse_string(gMenu->keyTrigger[i]);
        if (!trigger) continue;
        JxgMenuKey* k = g_new0(JxgMenuKey, 1);
        k->actions = g_object_ref(gMenu->actions);
        g_strlcpy(k->name, gMenu->keyAction[i], sizeof k->name);
        gtk_shortcut_controller_add_shortcut(GTK_SHORTCUT_CONTROLLER(keys),
                                             gtk_shortcut_new(trigger, gtk_callback_action_new(menu_key_cb, k,
                                                                                               menu_key_free)));
    }
    gtk_widget_add_controller(top, keys);
    g_object_set_data(G_OBJECT(top), "jx-menukeys", keys);
}

static GtkWidget* open_popover(GtkWidget* w);

/* Puts the shown menu's bar above the window's content, once per window; a
 * window that shows an earlier record's bar takes the shown one, with its
 * items and keys, so no window offers another record's items. */
void jxg_menu_attach(int win) {
    if (!gMenu || !jxg_handle_ok(win) || !gWin[win]) return;
    GtkWidget* top = gWin[win];
    GtkWidget* shown = g_object_get_data(G_OBJECT(top), "jx-menubar");
    if (shown) {
        if (GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(top), "jx-menurec")) == gMenu->gen) return;
        /* A new bar widget in the old one's place: GTK 4.8's bar, given a new
         * model, keeps pointing at the entry last opened, which has gone, and
         * then opens no menu at all. */
        /* A menu of the old bar open now closes first, as a click outside
         * closes it, giving back the keyboard and pointer it holds. */
        for (GtkWidget* pop; (pop = open_popover(shown));) gtk_popover_popdown(GTK_POPOVER(pop));
        GtkWidget* box = gtk_widget_get_parent(shown);
        GtkWidget* bar = gtk_popover_menu_bar_new_from_model(G_MENU_MODEL(gMenu->bar));
        gtk_widget_set_visible(bar, gtk_widget_get_visible(shown));
        gtk_box_insert_child_after(GTK_BOX(box), bar, NULL);
        gtk_box_remove(GTK_BOX(box), shown);
        g_object_set_data(G_OBJECT(top), "jx-menubar", bar);
        gtk_widget_insert_action_group(top, "jx", G_ACTION_GROUP(gMenu->actions));
        attach_keys(top);
        g_object_set_data(G_OBJECT(top), "jx-menurec", GUINT_TO_POINTER(gMenu->gen));
        return;
    }
    GtkWidget* bar = gtk_popover_menu_bar_new_from_model(G_MENU_MODEL(gMenu->bar));
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    GtkWidget* content = gtk_window_get_child(GTK_WINDOW(top));
    if (content) {
        g_object_ref(content);  /* alive while it moves into the box */
        gtk_window_set_child(GTK_WINDOW(top), NULL);
    }
    gtk_box_append(GTK_BOX(box), bar);
    if (content) {
        gtk_widget_set_vexpand(content, TRUE);
        gtk_box_append(GTK_BOX(box), content);
        g_object_unref(content);
    }
    gtk_window_set_child(GTK_WINDOW(top), box);
    gtk_widget_insert_action_group(top, "jx", G_ACTION_GROUP(gMenu->actions));
    attach_keys(top);
    g_object_set_data(G_OBJECT(top), "jx-menurec", GUINT_TO_POINTER(gMenu->gen));

    /* Starts hidden: the update shows it and gives it room, unless the
     * window is a panel's. */
    gtk_widget_set_visible(bar, FALSE);
    g_object_set_data(G_OBJECT(top), "jx-menubar", bar);
    jxg_menu_bar_update(win);
}

/* A modal session's own window is a panel: it shows no menu bar, whose items
 * take no input while it runs and belong to the windows beneath. The window
 * grows or shrinks by the bar, so its content keeps its size. */
void jxg_menu_bar_update(int win) {
    if (!jxg_handle_ok(win) || !gWin[win]) return;
    GtkWidget* top = gWin[win];
    GtkWidget* bar = g_object_get_data(G_OBJECT(top), "jx-menubar");
    if (!bar) return;
    const int want = !jxg_is_session_window(win);
    if (want == (gtk_widget_get_visible(bar) ? 1 : 0)) return;
    int h = gMenuBarH[win];
    if (want) {
        gtk_widget_set_visible(bar, TRUE);
        h = 0;
        gtk_widget_measure(bar, GTK_ORIENTATION_VERTICAL, -1, NULL, &h, NULL, NULL);
    } else {
        gtk_widget_set_visible(bar, FALSE);
    }
    int dw = 0, dh = 0;
    gtk_window_get_default_size(GTK_WINDOW(top), &dw, &dh);
    gMenuBarH[win] = want ? h : 0; /* first: the window's size watch reads it */
    gtk_window_set_default_size(GTK_WINDOW(top), dw, want ? dh + h : dh - h);
}

/* The key the press was typed on, as it types without Shift or another
 * level in the press's layout ('=' for the key of '+'); 0 when unknown. */
static guint unshifted_keyval(GdkEvent* ev) {
    GdkDisplay* display = gdk_event_get_display(ev);
    const int layout = (int)gdk_key_event_get_layout(ev);
    GdkKeymapKey* keys = NULL;
    guint* vals = NULL;
    int n = 0;
    guint v = 0;
    if (display && gdk_display_map_keycode(display, gdk_key_event_get_keycode(ev), &keys, &vals, &n))
        for (int i = 0; i < n && !v; ++i)
            if (keys[i].group == layout && keys[i].level == 0) v = vals[i];
    g_free(keys);
    g_free(vals);
    return v;
}

/* How a key press matches one shortcut: 2 for the key and modifiers it
 * names; 1 for the key whose character without Shift is the shortcut's,
 * pressed with exactly the shortcut's modifiers, Shift among them (an item
 * on Shift+Ctrl+= runs for that chord although the key then types '+');
 * 0 otherwise. */
static int shortcut_match(GtkShortcut* s, GdkEvent* ev) {
    GtkShortcutTrigger* t = gtk_shortcut_get_trigger(s);
    if (gtk_shortcut_trigger_trigger(t, ev, FALSE) == GDK_KEY_MATCH_EXACT) return 2;
    if (!GTK_IS_KEYVAL_TRIGGER(t) || gdk_event_get_event_type(ev) != GDK_KEY_PRESS) return 0;
    const GdkModifierType names = GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_ALT_MASK | GDK_SUPER_MASK |
                                  GDK_HYPER_MASK | GDK_META_MASK;
    const GdkModifierType want = gtk_keyval_trigger_get_modifiers(GTK_KEYVAL_TRIGGER(t)) & names;
    if (!(want & GDK_SHIFT_MASK) || want != (gdk_event_get_modifier_state(ev) & names)) return 0;
    const guint plain = unshifted_keyval(ev);
    return plain && gdk_keyval_to_lower(plain) == gdk_keyval_to_lower(gtk_keyval_trigger_get_keyval(GTK_KEYVAL_TRIGGER(t)))
               ? 1
               : 0;
}

/* Runs the first of the window's menu shortcuts that matches the key press
 * as `level` says (when `run`; else only finds it): 1 when one ran (found).
 * A disabled item's key goes on, as a key no item takes. */
static int menu_shortcut_at(int win, GdkEvent* ev, int level, int run) {
    if (!ev || !jxg_handle_ok(win) || !gWin[win]) return 0;
    GListModel* keys = g_object_get_data(G_OBJECT(gWin[win]), "jx-menukeys");
    for (guint i = 0; keys && i < g_list_model_get_n_items(keys); ++i) {
        GtkShortcut* s = g_list_model_get_item(keys, i);
        int hit = shortcut_match(s, ev) == level;
        if (hit && run) hit = gtk_shortcut_action_activate(gtk_shortcut_get_action(s), 0, gWin[win], NULL) != 0;
        g_object_unref(s);
        if (hit) return 1;
    }
    return 0;
}

static void menu_free(JxgMenu* m) {
    g_object_unref(m->bar);
    g_object_unref(m->actions);
    g_free(m);
    --gMenuRecords;
}

static void menu_free_retired(void) {
    if (gMenuFiring) return;
    while (gMenuRetired) {
        JxgMenu* m = gMenuRetired;
        gMenuRetired = m->nextRetired;
        menu_free(m);
    }
}

/* Whether the key press is one of the window's menu shortcuts, enabled or not. */
int jxg_menu_has_key(int win, GdkEvent* ev) {
    return menu_shortcut_at(win, ev, 2, 0) || menu_shortcut_at(win, ev, 1, 0);
}

/* A key press that is one of the window's menu shortcuts runs its item and
 * answers 1; 0 for any other key (or a disabled item's). An item naming the
 * key itself comes before one naming the key's character without Shift. */
int jxg_menu_key(int win, GdkEvent* ev) {
    return menu_shortcut_at(win, ev, 2, 1) || menu_shortcut_at(win, ev, 1, 1);
}

void jx_gtk_menu_show(void* menu, int show) {
    if (!show || !menu) return;
    JxgMenu* old = gMenu;
    gMenu = menu;
    for (int w = 1; w < JXG_MAX_WIN; ++w) jxg_menu_attach(w);
    if (old && old != gMenu) {
        /* No window shows it now and the toolkit never names it again. */
        if (gMenuBuilt == old) gMenuBuilt = gMenu;
        old->nextRetired = gMenuRetired;
        gMenuRetired = old;
        /* At once unless an item's action runs: GLib keeps what GTK still uses. */
        if (gMenuFiring) menu_schedule_free();
        else menu_free_retired();
    }
}

/* ---- checks and enabling -------------------------------------------------------------------- */
/* The item's action in the record built last: the one being installed or shown. */
static GAction* item_action(int title, int item, char* name, size_t cap) {
    g_snprintf(name, cap, "m%d_%d", title, item);
    return gMenuBuilt ? g_action_map_lookup_action(G_ACTION_MAP(gMenuBuilt->actions), name) : NULL;
}

void jx_gtk_menu_check(int title, int item, int on) {
    char name[32];
    GAction* a = item_action(title, item, name, sizeof name);
    if (!a) return;
    if (g_action_get_state_type(a)) {
        g_simple_action_set_state(G_SIMPLE_ACTION(a), g_variant_new_boolean(on != 0));
        return;
    }
    if (!on) return;
    /* A plain action cannot take a state: a stateful one of the same name
     * replaces it, and the item naming it shows the mark from then on. */
    GSimpleAction* s = new_item_action(name, title * 256 + item, 1, g_action_get_enabled(a));
    g_action_map_remove_action(G_ACTION_MAP(gMenuBuilt->actions), name);
    g_action_map_add_action(G_ACTION_MAP(gMenuBuilt->actions), G_ACTION(s));
    g_object_unref(s);
}

void jx_gtk_menu_enable(int title, int item, int on) {
    char name[32];
    GAction* a = item_action(title, item, name, sizeof name);
    if (a) g_simple_action_set_enabled(G_SIMPLE_ACTION(a), on != 0);
}

/* ---- pop-up menus ------------------------------------------------------------------------------ */
/* One open pop-up: its answer and whether it has closed, on the stack of the
 * call that runs it. The list of open ones serves the test entries only. */
typedef struct {
    GtkWidget* popover;
    GtkWidget* items;
    int pick;
    int closed;
    guint deadlineId;
} JxgPopup;

#define JXG_POPUP_DEPTH 16
static JxgPopup* gOpenPopups[JXG_POPUP_DEPTH];
static int gOpenPopupN;

static void menu_item_clicked(GtkButton* b, gpointer data) {
    JxgPopup* p = data;
    p->pick = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(b), "jx-index"));
    gtk_popover_popdown(GTK_POPOVER(p->popover));
}

static void menu_closed(GtkPopover* pop, gpointer data) {
    (void)pop;
    ((JxgPopup*)data)->closed = 1;
}

/* The run's deadline: the pop-up closes as a click outside closes it. */
static gboolean menu_deadline(gpointer data) {
    JxgPopup* p = data;
    p->deadlineId = 0;
    gtk_popover_popdown(GTK_POPOVER(p->popover));
    return G_SOURCE_REMOVE;
}

/* The armed answer: records what the pop-up would have shown. */
static int popup_answer_armed(const char* const* titles, const int* flags, int n) {
    size_t used = 0;
    gMenuTestTitles[0] = 0;
    for (int i = 0; i < n && used < sizeof gMenuTestTitles - 2; ++i) {
        const char* t = (flags && (flags[i] & 1)) ? "-" : (titles && titles[i] ? titles[i] : "");
        if (i > 0) gMenuTestTitles[used++] = '|';
        used += g_strlcpy(gMenuTestTitles + used, t, sizeof gMenuTestTitles - used);
        if (used >= sizeof gMenuTestTitles) used = sizeof gMenuTestTitles - 1;
    }
    gMenuTestTitles[used] = 0;
    const int pick = gMenuTestPick;
    gMenuTestPick = -2;
    return pick;
}

int jx_gtk_menu_popup(int win, const char* const* titles, const int* flags, int n, int x, int y) {
    const int deadlineMs = jxg_take_deadline();
    if (win < 0 || win >= JXG_MAX_WIN || !gFix[win] || n < 1) return -1;
    if (gMenuTestPick != -2) return popup_answer_armed(titles, flags, n);

    JxgPopup p = {0};
    p.pick = -1;
    p.popover = gtk_popover_new();
    g_object_ref_sink(p.popover);  /* ours until the call ends, whatever happens to the window */
    p.items = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    for (int i = 0; i < n; ++i) {
        const int f = flags ? flags[i] : 0;
        if (f & 1) {
            gtk_box_append(GTK_BOX(p.items), gtk_separator_new(GTK_ORIENTATION_HORIZONTAL));
            continue;
        }
        char* label = jxg_utf8_dup(titles ? titles[i] : NULL, -1);
        GtkWidget* b = gtk_button_new_with_label(label);
        g_free(label);
        gtk_button_set_has_frame(GTK_BUTTON(b), FALSE);
        GtkWidget* l = gtk_button_get_child(GTK_BUTTON(b));
        if (GTK_IS_LABEL(l)) gtk_label_set_xalign(GTK_LABEL(l), 0.0f);
        gtk_widget_set_sensitive(b, (f & 2) == 0);
        g_object_set_data(G_OBJECT(b), "jx-index", GINT_TO_POINTER(i));
        g_signal_connect(b, "clicked", G_CALLBACK(menu_item_clicked), &p);
        gtk_box_append(GTK_BOX(p.items), b);
    }
    gtk_popover_set_child(GTK_POPOVER(p.popover), p.items);
    gtk_popover_set_has_arrow(GTK_POPOVER(p.popover), FALSE);
    gtk_widget_set_parent(p.popover, gFix[win]);
    const GdkRectangle at = {x, y, 1, 1};
    gtk_popover_set_pointing_to(GTK_POPOVER(p.popover), &at);
    gtk_popover_set_position(GTK_POPOVER(p.popover), GTK_POS_BOTTOM);
    g_signal_connect(p.popover, "closed", G_CALLBACK(menu_closed), &p);

    const int slot = gOpenPopupN;
    if (slot < JXG_POPUP_DEPTH) gOpenPopups[slot] = &p;
    ++gOpenPopupN;
    gtk_popover_popup(GTK_POPOVER(p.popover));
    if (deadlineMs >= 0) p.deadlineId = g_timeout_add((guint)(deadlineMs > 0 ? deadlineMs : 1), menu_deadline, &p);
    /* Ends when the pop-up closes, or when its window goes away under it. */
    while (!p.closed && gtk_widget_get_parent(p.popover)) g_main_context_iteration(NULL, TRUE);
    if (p.deadlineId) g_source_remove(p.deadlineId);
    --gOpenPopupN;
    if (slot < JXG_POPUP_DEPTH) gOpenPopups[slot] = NULL;

    /* Nothing may reach this frame once it is gone. */
    g_signal_handlers_disconnect_by_data(p.popover, &p);
    for (GtkWidget* c = gtk_widget_get_first_child(p.items); c; c = gtk_widget_get_next_sibling(c))
        g_signal_handlers_disconnect_by_data(c, &p);
    if (gtk_widget_get_parent(p.popover)) gtk_widget_unparent(p.popover);
    g_object_unref(p.popover);
    return p.pick;
}

/* ---- test entries ------------------------------------------------------------------------------- */
void jx_gtk_menu_test_activate(int title, int item) {
    char name[32];
    GAction* a = item_action(title, item, name, sizeof name);
    if (a && g_action_get_enabled(a)) g_action_activate(a, NULL);
}

int jx_gtk_menu_test_state(int title, int item) {
    char name[32];
    GAction* a = item_action(title, item, name, sizeof name);
    if (!a) return -1;
    int s = g_action_get_enabled(a) ? 1 : 0;
    GVariant* v = g_action_get_state(a);
    if (v) {
        if (g_variant_is_of_type(v, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(v)) s |= 2;
        g_variant_unref(v);
    }
    return s;
}

int jx_gtk_menu_test_titles(int win) {
    if (!jxg_handle_ok(win) || !gWin[win]) return 0;
    GtkWidget* bar = g_object_get_data(G_OBJECT(gWin[win]), "jx-menubar");
    if (!bar) return 0;
    GMenuModel* model = gtk_popover_menu_bar_get_menu_model(GTK_POPOVER_MENU_BAR(bar));
    return model ? g_menu_model_get_n_items(model) : 0;
}

/* The menu model's entry of an item: its section and position; 0 when none. */
static int find_item(int title, int item, GMenuModel** section, int* index) {
    if (!gMenu || title < 0 || title >= gMenu->count) return 0;
    char want[40];
    g_snprintf(want, sizeof want, "jx.m%d_%d", title, item);
    GMenuModel* sub = G_MENU_MODEL(gMenu->titles[title]);
    for (int s = 0; s < g_menu_model_get_n_items(sub); ++s) {
        GMenuModel* sec = g_menu_model_get_item_link(sub, s, G_MENU_LINK_SECTION);
        if (!sec) continue;
        for (int i = 0; i < g_menu_model_get_n_items(sec); ++i) {
            char* action = NULL;
            if (!g_menu_model_get_item_attribute(sec, i, G_MENU_ATTRIBUTE_ACTION, "s", &action)) continue;
            const int match = strcmp(action, want) == 0;
            g_free(action);
            if (match) {
                *section = sec;
                *index = i;
                return 1;
            }
        }
        g_object_unref(sec);
    }
    return 0;
}

/* A string attribute of an item into out; 0 when the item or attribute is missing. */
static int item_attribute(int title, int item, const char* attr, char* out, int cap) {
    if (out && cap > 0) out[0] = 0;
    GMenuModel* sec = NULL;
    int i = 0;
    if (!find_item(title, item, &sec, &i)) return 0;
    char* v = NULL;
    const int found = g_menu_model_get_item_attribute(sec, i, attr, "s", &v);
    if (found && out && cap > 0) g_strlcpy(out, v, (gsize)cap);
    g_free(v);
    g_object_unref(sec);
    return found ? 1 : 0;
}

int jx_gtk_menu_test_accel(int title, int item, char* out, int cap) {
    return item_attribute(title, item, "accel", out, cap);
}

int jx_gtk_menu_test_label(int title, int item, char* out, int cap) {
    return item_attribute(title, item, G_MENU_ATTRIBUTE_LABEL, out, cap);
}

int jx_gtk_menu_test_shortcuts(int win, int i) {
    if (!jxg_handle_ok(win) || !gWin[win]) return 0;
    GListModel* keys = g_object_get_data(G_OBJECT(gWin[win]), "jx-menukeys");
    if (!keys) return 0;
    const int n = (int)g_list_model_get_n_items(keys);
    if (i >= 0 && i < n) {
        GtkShortcut* s = g_list_model_get_item(keys, (guint)i);
        gtk_shortcut_action_activate(gtk_shortcut_get_action(s), 0, gWin[win], NULL);
        g_object_unref(s);
    }
    return n;
}

int jx_gtk_menu_test_title_point(int win, int title, int* sx, int* sy) {
    if (!jxg_handle_ok(win) || !gWin[win]) return 0;
    GtkWidget* bar = g_object_get_data(G_OBJECT(gWin[win]), "jx-menubar");
    GtkWidget* item = bar ? gtk_widget_get_first_child(bar) : NULL;
    for (int i = 0; item && i < title; ++i) item = gtk_widget_get_next_sibling(item);
    double x = 0, y = 0, tx = 0, ty = 0;
    /* Placed since the bar took its model: a new item has no size until then. */
    if (!item || !gtk_widget_get_mapped(item) || gtk_widget_get_width(item) < 1 ||
        !gtk_widget_translate_coordinates(item, gWin[win], gtk_widget_get_width(item) / 2.0,
                                          gtk_widget_get_height(item) / 2.0, &x, &y))
        return 0;
    gtk_native_get_surface_transform(GTK_NATIVE(gWin[win]), &tx, &ty);
    if (sx) *sx = jxg_px(x + tx);
    if (sy) *sy = jxg_px(y + ty);
    return 1;
}

int jx_gtk_menu_test_records(int* objects) {
    if (objects) *objects = gMenuObjectsLive;
    return gMenuRecords;
}

void jx_gtk_test_menu_pick(int pick) { gMenuTestPick = pick; }

const char* jx_gtk_test_menu_titles(void) { return gMenuTestTitles; }

int jx_gtk_test_menu_open(void) { return gOpenPopupN; }

static JxgPopup* innermost_popup(void) {
    const int i = gOpenPopupN - 1;
    return i >= 0 && i < JXG_POPUP_DEPTH ? gOpenPopups[i] : NULL;
}

int jxg_menu_end_popups(void) {
    int n = 0;
    for (int i = 0; i < gOpenPopupN && i < JXG_POPUP_DEPTH; ++i)
        if (gOpenPopups[i] && !gOpenPopups[i]->closed) {
            gtk_popover_popdown(GTK_POPOVER(gOpenPopups[i]->popover));
            ++n;
        }
    return n;
}

int jx_gtk_test_menu_shown(void) {
    JxgPopup* p = innermost_popup();
    return p && gtk_widget_get_mapped(p->popover) ? 1 : 0;
}

int jx_gtk_test_menu_choose(int i) {
    JxgPopup* p = innermost_popup();
    if (!p) return 0;
    for (GtkWidget* c = gtk_widget_get_first_child(p->items); c; c = gtk_widget_get_next_sibling(c)) {
        if (!GTK_IS_BUTTON(c) || GPOINTER_TO_INT(g_object_get_data(G_OBJECT(c), "jx-index")) != i) continue;
        if (!gtk_widget_get_sensitive(c)) return 0;
        g_signal_emit_by_name(c, "clicked");
        return 1;
    }
    return 0;
}

/* The labels of the menu bar's open menu, joined by "|", into out; 0 when
 * none of the window's bar menus is open. */
static void collect_labels(GtkWidget* w, GString* into) {
    for (GtkWidget* c = gtk_widget_get_first_child(w); c; c = gtk_widget_get_next_sibling(c)) {
        if (GTK_IS_LABEL(c) && gtk_widget_get_visible(c)) {
            const char* t = gtk_label_get_text(GTK_LABEL(c));
            if (t && t[0]) {
                if (into->len) g_string_append_c(into, '|');
                g_string_append(into, t);
            }
        }
        collect_labels(c, into);
    }
}

static GtkWidget* open_popover(GtkWidget* w) {
    for (GtkWidget* c = gtk_widget_get_first_child(w); c; c = gtk_widget_get_next_sibling(c)) {
        if (GTK_IS_POPOVER(c) && gtk_widget_get_mapped(c)) return c;
        GtkWidget* in = open_popover(c);
        if (in) return in;
    }
    return NULL;
}

int jx_gtk_menu_test_bar_menu(int win, char* out, int cap) {
    if (out && cap > 0) out[0] = 0;
    if (!jxg_handle_ok(win) || !gWin[win]) return 0;
    GtkWidget* bar = g_object_get_data(G_OBJECT(gWin[win]), "jx-menubar");
    GtkWidget* pop = bar ? open_popover(bar) : NULL;
    if (!pop) return 0;
    GString* all = g_string_new(NULL);
    collect_labels(pop, all);
    if (out && cap > 0) g_strlcpy(out, all->str, (gsize)cap);
    g_string_free(all, TRUE);
    return 1;
}
