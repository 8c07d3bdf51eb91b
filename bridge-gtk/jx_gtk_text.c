/* Native rich text views: a GtkTextView in a scrolled window per (window,
 * node), styled with tags whose names carry the packed run's fields ("jx-b",
 * "jx-c1a2b3c", "jx-s18", "jx-a2", ...), so a walk over the tag toggles reads
 * the runs back. The buffer keeps no undo of its own: the undo keys go to the
 * toolkit, which owns the history.
 *
 * Sections: records · offsets · tags and styles · walking the buffer · signal
 * handlers · making · operations · look · test entries · forgetting a window. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "jx_gtk_private.h"
#include "jx_gtk_text.h"

/* ---- records ------------------------------------------------------------------------ */
typedef struct {
    GtkWidget* view;
    GtkWidget* scroll;
    int lastStart, lastLen; /* the selection last reported or pushed */
    int typingSet, typingFlags, typingColour, typingSize;
    /* The last walk of the buffer (text, runs, segment ends), kept until the
     * text or its tags change, so a size query and the read after it walk once. */
    int walked;
    GString* walkText;
    GArray* walkRuns;   /* int32 x 5 per run */
    GArray* walkEnds;   /* int, the byte end of every segment */
    /* A place whose byte offset is known (character, byte), kept valid
     * through every edit, and the text's length in bytes: offsets near the
     * last one converted are found without a walk from the start. */
    int ancChar, ancByte, totalBytes;
    /* The user's edits the toolkit has not taken yet, as one replacement:
     * bytes [chgStart, chgStart + chgRemoved) of the text it last took became
     * [chgStart, chgStart + chgInserted). chg: 0 none, 1 known, 2 unknown. */
    int chg, chgStart, chgRemoved, chgInserted;
    /* A user's tag change came after the last report (a paste of styled text
     * lays its tags after inserting): reported when the user action ends. */
    int tagsUnreported;
    /* Inside a user action (a key, a paste, a cut): its edits, a paste's
     * removal of the selection and its insertion alike, are reported once,
     * as one change, when it ends. */
    int inAction, changeUnreported;
    /* Typed text over a selection of several characters: GtkTextView removes
     * the selection in a user action of its own and inserts the text in the
     * next, within one input method commit. The removal's report waits for
     * the insertion, so the two are one change; a removal no insertion
     * follows is reported when the main loop next turns. */
    int heldRemoval;
    /* The user started a paste or a cut, or dropped text on the view: the
     * change it makes is an undo step of its own, which the toolkit asks for
     * as it takes the change. */
    int ownStep, dropStep;
    /* Buffer changes so far, and their count when the last paste began: an
     * empty text pasted with the count unchanged makes no step. */
    unsigned edits, pasteEdits;
    /* Text dragged within the view: its drop and the removal of the moved
     * text, which comes when the drag ends, are reported then as one change. */
    int moveHeld;
    /* A scroll to the caret waiting for GTK to give the view its size
     * (caretWaits: watching its scroll ranges), then for the next frame. */
    int caretWaits;
    guint caretTick;
    /* The program showed the caret and the user has not acted since: the
     * view shows it again each time GTK's layout of the text leaves it out
     * of sight (caretIdle: that look is due). */
    int caretFollow;
    guint caretIdle;
    int caretQueued; /* GTK's scroll to the caret asked for, not yet run */
    GtkTextTag* caretTag; /* of no effect: marks the caret's line changed */
    /* The caret's blink: the timer of its next turn, when it started (a
     * blink stops after the user's timeout), and whether it is hidden. */
    guint blinkId;
    gint64 blinkSince;
    int blinkHidden;
} JxgTv;

static JxgTv* gTv[JXG_MAX_WIN * JXG_MAX_NODE];
static char* gTvCss[JXG_MAX_WIN * JXG_MAX_NODE];
static GtkCssProvider* gTvCssProvider;
/* Runs of the tick that scrolls a sized view to its caret (for tests). */
static int gTvCaretTicks;
/* Raised while the toolkit's own pushes edit a buffer: nothing is reported. */
static int gTvQuiet;
/* The insertion announced by "insert-text", styled at the next "changed". */
static int gTvPendAt = -1, gTvPendN;
/* Raised by an input method's commit of typed text until the main loop
 * turns again (its idle source). */
static int gTvCommitting;
static guint gTvCommitIdle;

static JxgTv* tv_at(int win, int node) {
    if ((unsigned)win >= JXG_MAX_WIN || (unsigned)node >= JXG_MAX_NODE || !gWin[win]) return NULL;
    return gTv[jxg_index(win, node)];
}

/* The record behind a text view widget, when the widget is still the one its
 * pair names (a closed window's widgets report nothing). */
static JxgTv* tv_of_widget(GtkWidget* view, int* win, int* node) {
    *win = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(view), "jx-handle"));
    *node = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(view), "jx-node"));
    JxgTv* t = tv_at(*win, *node);
    return t && t->view == view ? t : NULL;
}

static GtkTextBuffer* buffer_of(JxgTv* t) { return gtk_text_view_get_buffer(GTK_TEXT_VIEW(t->view)); }

/* Text put where the user types, over the selection, as one step of undo. */
static void type_over_selection(GtkTextBuffer* b, const char* text) {
    gtk_text_buffer_begin_user_action(b);
    gtk_text_buffer_delete_selection(b, TRUE, TRUE);
    gtk_text_buffer_insert_interactive_at_cursor(b, text, -1, TRUE);
    gtk_text_buffer_end_user_action(b);
}

/* ---- offsets ------------------------------------------------------------------------ */
/* Bytes of characters [from, to). */
static int tv_span_bytes(GtkTextBuffer* b, int from, int to) {
    if (to <= from) return 0;
    GtkTextIter s, e;
    gtk_text_buffer_get_iter_at_offset(b, &s, from);
    gtk_text_buffer_get_iter_at_offset(b, &e, to);
    char* text = gtk_text_buffer_get_text(b, &s, &e, TRUE);
    const int n = (int)strlen(text);
    g_free(text);
    return n;
}

/* The byte offset of character c, measured from the nearest of the anchor,
 * the start and the end; the anchor moves there. */
static int tv_byte_at(JxgTv* t, int c) {
    GtkTextBuffer* b = buffer_of(t);
    const int n = gtk_text_buffer_get_char_count(b);
    if (c < 0) c = 0;
    if (c > n) c = n;
    const int fromAnchor = c >= t->ancChar ? c - t->ancChar : t->ancChar - c;
    int byte;
    if (c <= fromAnchor && c <= n - c) byte = tv_span_bytes(b, 0, c);
    else if (n - c < fromAnchor) byte = t->totalBytes - tv_span_bytes(b, c, n);
    else if (c >= t->ancChar) byte = t->ancByte + tv_span_bytes(b, t->ancChar, c);
    else byte = t->ancByte - tv_span_bytes(b, c, t->ancChar);
    t->ancChar = c;
    t->ancByte = byte;
    return byte;
}

/* The character at or before byte `at` (a byte inside a character moves back
 * to its start; beyond the end is the end); the anchor moves there. */
static int tv_char_at(JxgTv* t, long long at) {
    GtkTextBuffer* b = buffer_of(t);
    const int n = gtk_text_buffer_get_char_count(b);
    if (at <= 0) {
        t->ancChar = t->ancByte = 0;
        return 0;
    }
    if (at >= t->totalBytes) {
        t->ancChar = n;
        t->ancByte = t->totalBytes;
        return n;
    }
    const long long fromAnchor = at >= t->ancByte ? at - t->ancByte : t->ancByte - at;
    if (at <= fromAnchor) t->ancChar = t->ancByte = 0;
    else if (t->totalBytes - at < fromAnchor) {
        t->ancChar = n;
        t->ancByte = t->totalBytes;
    }
    if (at >= t->ancByte) {
        /* A character is at least one byte: that many characters cover it. */
        const int want = (int)(at - t->ancByte);
        const int to = t->ancChar + want < n ? t->ancChar + want : n;
        GtkTextIter s, e;
        gtk_text_buffer_get_iter_at_offset(b, &s, t->ancChar);
        gtk_text_buffer_get_iter_at_offset(b, &e, to);
        char* text = gtk_text_buffer_get_text(b, &s, &e, TRUE);
        int w = want;
        const int len = (int)strlen(text);
        if (w > len) w = len;
        while (w > 0 && ((unsigned char)text[w] & 0xC0) == 0x80) --w;
        t->ancChar += (int)g_utf8_pointer_to_offset(text, text + w);
        t->ancByte += w;
        g_free(text);
    } else {
        const int want = (int)(t->ancByte - at);
        const int from = t->ancChar - want > 0 ? t->ancChar - want : 0;
        GtkTextIter s, e;
        gtk_text_buffer_get_iter_at_offset(b, &s, from);
        gtk_text_buffer_get_iter_at_offset(b, &e, t->ancChar);
        char* text = gtk_text_buffer_get_text(b, &s, &e, TRUE);
        const int len = (int)strlen(text);
        int p = len - want > 0 ? len - want : 0;
        while (p > 0 && ((unsigned char)text[p] & 0xC0) == 0x80) --p;
        t->ancChar = from + (int)g_utf8_pointer_to_offset(text, text + p);
        t->ancByte -= len - p;
        g_free(text);
    }
    return t->ancChar;
}

static void tv_selection_now(JxgTv* t, int* start, int* len) {
    GtkTextIter s, e;
    gtk_text_buffer_get_selection_bounds(buffer_of(t), &s, &e);
    int a = gtk_text_iter_get_offset(&s), z = gtk_text_iter_get_offset(&e);
    if (z < a) {
        const int k = a;
        a = z;
        z = k;
    }
    const int from = tv_byte_at(t, a);
    *start = from;
    *len = tv_byte_at(t, z) - from;
}

/* Notes a user's edit (bytes [p, p + gone) of the text now become `added`
 * bytes) in the record's pending change, which grows to cover both. */
static void tv_note(JxgTv* t, int p, int gone, int added) {
    if (t->chg == 2) return;
    if (t->chg == 0) {
        t->chg = 1;
        t->chgStart = p;
        t->chgRemoved = gone;
        t->chgInserted = added;
        return;
    }
    const int s = t->chgStart, ins = t->chgInserted;
    const int lo = p < s ? p : s;
    const int hi = p + gone > s + ins ? p + gone : s + ins;
    t->chgRemoved = hi - ins + t->chgRemoved - lo;
    t->chgInserted = hi - gone + added - lo;
    t->chgStart = lo;
}

/* ---- tags and styles -------------------------------------------------------------- */
/* Every tag made here carries its meaning as a small code (kind in the low
 * four bits: 1 b, 2 i, 3 u, 4 m, 5 colour, 6 size, 7 alignment; the value
 * above them), so reading styles back never parses names. */
static GQuark tv_code_quark(void) {
    static GQuark q;
    if (!q) q = g_quark_from_static_string("jx-code");
    return q;
}

/* The tag of that name, made on first use from what its name says. */
static GtkTextTag* tv_tag(GtkTextBuffer* b, const char* name) {
    GtkTextTagTable* table = gtk_text_buffer_get_tag_table(b);
    GtkTextTag* tag = gtk_text_tag_table_lookup(table, name);
    if (tag) return tag;
    tag = gtk_text_buffer_create_tag(b, name, NULL);
    int code = 0;
    switch (name[3]) {
    case 'b': code = 1; break;
    case 'i': code = 2; break;
    case 'u': code = 3; break;
    case 'm': code = 4; break;
    case 'c': code = 5 | (int)((strtoul(name + 4, NULL, 16) & 0xFFFFFFu) << 4); break;
    case 's': code = 6 | (atoi(name + 4) << 4); break;
    case 'a': code = 7 | ((atoi(name + 4) & 3) << 4); break;
    default: break;
    }
    g_object_set_qdata(G_OBJECT(tag), tv_code_quark(), GINT_TO_POINTER(code));
    switch (name[3]) {
    case 'b': g_object_set(tag, "weight", PANGO_WEIGHT_BOLD, NULL); break;
    case 'i': g_object_set(tag, "style", PANGO_STYLE_ITALIC, NULL); break;
    case 'u': g_object_set(tag, "underline", PANGO_UNDERLINE_SINGLE, NULL); break;
    case 'm': g_object_set(tag, "family", "monospace", NULL); break;
    case 'c': {
        const unsigned rgb = (unsigned)strtoul(name + 4, NULL, 16);
        GdkRGBA c = {((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, 1.0f};
        g_object_set(tag, "foreground-rgba", &c, NULL);
        break;
    }
    case 's': {
        /* Sizes are pixels: an absolute size, leaving the family alone. */
        PangoFontDescription* d = pango_font_description_new();
        pango_font_description_set_absolute_size(d, atoi(name + 4) * (double)PANGO_SCALE);
        g_object_set(tag, "font-desc", d, NULL);
        pango_font_description_free(d);
        break;
    }
    case 'a': {
        static const GtkJustification just[4] = {GTK_JUSTIFY_LEFT, GTK_JUSTIFY_RIGHT, GTK_JUSTIFY_CENTER,
                                                 GTK_JUSTIFY_FILL};
        g_object_set(tag, "justification", just[atoi(name + 4) & 3], NULL);
        break;
    }
    default: break;
    }
    return tag;
}

typedef struct {
    GtkTextBuffer* b;
    int from, to;
} StripArgs;

static void tv_strip_one(GtkTextTag* tag, gpointer data) {
    StripArgs* a = data;
    char* name = NULL;
    g_object_get(tag, "name", &name, NULL);
    if (name && strncmp(name, "jx-", 3) == 0) {
        GtkTextIter s, e;
        gtk_text_buffer_get_iter_at_offset(a->b, &s, a->from);
        gtk_text_buffer_get_iter_at_offset(a->b, &e, a->to);
        gtk_text_buffer_remove_tag(a->b, tag, &s, &e);
    }
    g_free(name);
}

static void tv_apply(GtkTextBuffer* b, const char* name, int from, int to) {
    GtkTextTag* tag = tv_tag(b, name);
    GtkTextIter s, e;
    gtk_text_buffer_get_iter_at_offset(b, &s, from);
    gtk_text_buffer_get_iter_at_offset(b, &e, to);
    gtk_text_buffer_apply_tag(b, tag, &s, &e);
}

/* Characters [from, to) take exactly the style (flags, colour, size). */
static void tv_style(GtkTextBuffer* b, int from, int to, int flags, int colour, int size) {
    if (to <= from) return;
    StripArgs a = {b, from, to};
    gtk_text_tag_table_foreach(gtk_text_buffer_get_tag_table(b), tv_strip_one, &a);
    char name[24];
    if (flags & 1) tv_apply(b, "jx-b", from, to);
    if (flags & 2) tv_apply(b, "jx-i", from, to);
    if (flags & 4) tv_apply(b, "jx-u", from, to);
    if (flags & 8) tv_apply(b, "jx-m", from, to);
    if (colour & 0x1000000) {
        snprintf(name, sizeof name, "jx-c%06x", (unsigned)colour & 0xFFFFFFu);
        tv_apply(b, name, from, to);
    }
    if (size > 0) {
        snprintf(name, sizeof name, "jx-s%d", size);
        tv_apply(b, name, from, to);
    }
    if (flags & 0x30) {
        snprintf(name, sizeof name, "jx-a%d", (flags >> 4) & 3);
        tv_apply(b, name, from, to);
    }
}

static void tv_apply_runs(JxgTv* t, int base, const int32_t* runs, int n) {
    if (!runs) return;
    for (int k = 0; k < n; ++k) {
        const int32_t* r = runs + 5 * k;
        const long long s = (long long)base + r[0];
        const int from = tv_char_at(t, s);
        tv_style(buffer_of(t), from, tv_char_at(t, s + r[1]), r[2], r[3], r[4]);
    }
}

static void tv_style_at(const GtkTextIter* it, int* flags, int* colour, int* size) {
    *flags = *colour = *size = 0;
    GSList* tags = gtk_text_iter_get_tags(it);
    for (GSList* l = tags; l; l = l->next) {
        const int code = GPOINTER_TO_INT(g_object_get_qdata(G_OBJECT(l->data), tv_code_quark()));
        const int v = (int)((unsigned)code >> 4);
        switch (code & 15) {
        case 1: *flags |= 1; break;
        case 2: *flags |= 2; break;
        case 3: *flags |= 4; break;
        case 4: *flags |= 8; break;
        case 5: *colour = 0x1000000 | v; break;
        case 6: *size = v; break;
        case 7: *flags |= (v & 3) << 4; break;
        default: break;  /* not a tag of ours */
        }
    }
    g_slist_free(tags);
}

/* Whether characters [from, to) carry exactly that style already. */
static int tv_has_style(GtkTextBuffer* b, int from, int to, int flags, int colour, int size) {
    GtkTextIter it, stop;
    gtk_text_buffer_get_iter_at_offset(b, &it, from);
    gtk_text_buffer_get_iter_at_offset(b, &stop, to);
    while (gtk_text_iter_compare(&it, &stop) < 0) {
        int f, c, sz;
        tv_style_at(&it, &f, &c, &sz);
        if (f != flags || c != colour || sz != size) return 0;
        gtk_text_iter_forward_to_tag_toggle(&it, NULL);
    }
    return 1;
}

/* ---- walking the buffer ------------------------------------------------------------ */
/* Cuts the text at every tag toggle; equal neighbours merge into one run.
 * The result stays with the record until the text or a tag changes. */
static void tv_walk(JxgTv* t) {
    if (t->walked) return;
    if (!t->walkText) {
        t->walkText = g_string_new(NULL);
        t->walkRuns = g_array_new(FALSE, FALSE, sizeof(int32_t) * 5);
        t->walkEnds = g_array_new(FALSE, FALSE, sizeof(int));
    }
    g_string_truncate(t->walkText, 0);
    g_array_set_size(t->walkRuns, 0);
    g_array_set_size(t->walkEnds, 0);
    GtkTextBuffer* b = buffer_of(t);
    GtkTextIter it, next;
    gtk_text_buffer_get_start_iter(b, &it);
    int32_t prev[5] = {0, 0, 0, 0, 0};
    int count = 0;
    while (!gtk_text_iter_is_end(&it)) {
        next = it;
        gtk_text_iter_forward_to_tag_toggle(&next, NULL);
        int f, c, sz;
        tv_style_at(&it, &f, &c, &sz);
        char* seg = gtk_text_iter_get_text(&it, &next);
        const int pos = (int)t->walkText->len;
        const int len = (int)strlen(seg);
        g_string_append_len(t->walkText, seg, len);
        g_free(seg);
        const int end = pos + len;
        g_array_append_val(t->walkEnds, end);
        if (count == 0 || f != prev[2] || c != prev[3] || sz != prev[4]) {
            const int32_t run[5] = {pos, len, f, c, sz};
            g_array_append_val(t->walkRuns, run);
            memcpy(prev, run, sizeof prev);
            ++count;
        } else {
            g_array_index(t->walkRuns, int32_t, 5 * (count - 1) + 1) += len;
        }
        it = next;
    }
    t->walked = 1;
}

static void tv_dirty(GtkTextBuffer* b, gpointer view) {
    (void)b;
    int win, node;
    JxgTv* t = tv_of_widget(view, &win, &node);
    if (t) t->walked = 0;
}

/* The character offsets of the stretch between two iterators, in order. */
static void tv_char_span(const GtkTextIter* s, const GtkTextIter* e, int* from, int* to) {
    const int a = gtk_text_iter_get_offset(s), b = gtk_text_iter_get_offset(e);
    *from = a < b ? a : b;
    *to = a < b ? b : a;
}

/* A tag laid or lifted by anyone but the toolkit (a paste of styled text)
 * changes the runs there: the toolkit reads that stretch again. */
static void tv_tag_dirty(GtkTextBuffer* b, GtkTextTag* tag, GtkTextIter* s, GtkTextIter* e, gpointer view) {
    (void)tag;
    tv_dirty(b, view);
    if (gTvQuiet) return;
    int win, node;
    JxgTv* t = tv_of_widget(view, &win, &node);
    if (!t) return;
    int from, to;
    tv_char_span(s, e, &from, &to);
    const int at = tv_byte_at(t, from);
    const int n = tv_byte_at(t, to) - at;
    tv_note(t, at, n, n);
    t->tagsUnreported = 1;
}

/* ---- signal handlers ------------------------------------------------------------------ */
/* Before any insertion or deletion, the toolkit's pushes too: the anchor
 * and the length follow the text, and a user's edit is noted. */
static void tv_insert_before(GtkTextBuffer* b, GtkTextIter* at, char* text, int len, gpointer view) {
    (void)b;
    if (len < 0) len = (int)strlen(text);
    const int c = gtk_text_iter_get_offset(at);
    const int chars = (int)g_utf8_strlen(text, len);
    int win, node;
    JxgTv* t = tv_of_widget(view, &win, &node);
    if (t) {
        if (!gTvQuiet) tv_note(t, tv_byte_at(t, c), 0, len);
        if (c < t->ancChar) {
            t->ancChar += chars;
            t->ancByte += len;
        }
        t->totalBytes += len;
    }
    if (gTvQuiet) return;
    gTvPendAt = c;
    gTvPendN = chars;
}

static void tv_delete_before(GtkTextBuffer* b, GtkTextIter* s, GtkTextIter* e, gpointer view) {
    int win, node;
    JxgTv* t = tv_of_widget(view, &win, &node);
    if (!t) return;
    int from, to;
    tv_char_span(s, e, &from, &to);
    if (to == from) return;
    /* The anchor goes to the start of the deletion, where it stays valid. */
    const int at = tv_byte_at(t, from);
    const int gone = tv_span_bytes(b, from, to);
    if (!gTvQuiet) tv_note(t, at, gone, 0);
    t->totalBytes -= gone;
}

static void tv_changed(GtkTextBuffer* b, gpointer view) {
    if (gTvQuiet) return;
    int win, node;
    JxgTv* t = tv_of_widget(view, &win, &node);
    if (t) ++t->edits;
    if (gTvPendAt >= 0) {
        const int at = gTvPendAt, n = gTvPendN;
        gTvPendAt = -1;
        int f = 0, c = 0, s = 0;
        GtkTextIter it;
        if (t && t->typingSet) {
            f = t->typingFlags;
            c = t->typingColour;
            s = t->typingSize;
            t->typingSet = 0;
        } else if (at > 0) {
            gtk_text_buffer_get_iter_at_offset(b, &it, at - 1);
            tv_style_at(&it, &f, &c, &s);
        } else if (at + n < gtk_text_buffer_get_char_count(b)) {
            gtk_text_buffer_get_iter_at_offset(b, &it, at + n);
            tv_style_at(&it, &f, &c, &s);
        }
        /* Text typed inside a styled stretch mostly carries its tags already:
         * restyling it would only make GTK lay the line out again. */
        if (!tv_has_style(b, at, at + n, f, c, s)) {
            ++gTvQuiet;
            tv_style(b, at, at + n, f, c, s);
            --gTvQuiet;
        }
    }
    if (!t) return;
    /* The caret moved with the edit: that move is part of the change, and the
     * user's next move is measured from here. */
    tv_selection_now(t, &t->lastStart, &t->lastLen);
    t->tagsUnreported = 0;
    if (t->inAction || t->moveHeld) {
        t->changeUnreported = 1;
        return;
    }
    if (g_tv_changed) g_tv_changed(win, node);
}

static void tv_move_end(JxgTv* t, int win, int node);

/* GTK signals only the outermost action's begin and end. */
static void tv_action_begin(GtkTextBuffer* b, gpointer view) {
    (void)b;
    int win, node;
    JxgTv* t = tv_of_widget(view, &win, &node);
    if (!t) return;
    /* A move whose drag never told its end is over by the user's next edit. */
    if (!t->inAction && !t->dropStep) tv_move_end(t, win, node);
    t->inAction = 1;
}

/* A held removal no insertion followed goes on its own. */
static gboolean tv_held_flush(gpointer view) {
    int win, node;
    JxgTv* t = tv_of_widget(view, &win, &node);
    if (!t || !t->heldRemoval) return G_SOURCE_REMOVE;
    t->heldRemoval = 0;
    if (t->inAction || t->moveHeld || !t->changeUnreported) return G_SOURCE_REMOVE;
    t->changeUnreported = 0;
    if (g_tv_changed) g_tv_changed(win, node);
    return G_SOURCE_REMOVE;
}

static void tv_action_end(GtkTextBuffer* b, gpointer view) {
    (void)b;
    int win, node;
    JxgTv* t = tv_of_widget(view, &win, &node);
    if (!t) return;
    t->inAction = 0;
    if (gTvCommitting && !gTvQuiet && !t->heldRemoval && !t->moveHeld && t->changeUnreported && t->chg == 1 &&
        t->chgInserted == 0 && t->chgRemoved > 0) {
        t->heldRemoval = 1;
        g_idle_add_full(G_PRIORITY_HIGH, tv_held_flush, g_object_ref(t->view), g_object_unref);
        return;
    }
    t->heldRemoval = 0;
    const int report = t->changeUnreported || t->tagsUnreported;
    t->changeUnreported = t->tagsUnreported = 0;
    if (gTvQuiet || !report) return;
    if (t->moveHeld) {
        t->changeUnreported = 1;
        return;
    }
    if (g_tv_changed) g_tv_changed(win, node);
}

/* A cut of a selection is a step of its own; a cut of nothing changes
 * nothing, and the typing after it is typing as before. */
static void tv_cut_edit(GtkTextView* view, gpointer unused) {
    (void)unused;
    int win, node;
    JxgTv* t = tv_of_widget(GTK_WIDGET(view), &win, &node);
    GtkTextIter s, e;
    if (t && gtk_text_buffer_get_selection_bounds(buffer_of(t), &s, &e)) t->ownStep = 1;
}

/* The clipboard's text was empty: the paste changes nothing, and the typing
 * after it goes on as before. GTK reads the clipboard on its own and tells
 * nothing of a paste that inserted nothing, so the text is read here too. */
static void tv_paste_text_read(GObject* cb, GAsyncResult* res, gpointer view) {
    char* text = gdk_clipboard_read_text_finish(GDK_CLIPBOARD(cb), res, NULL);
    int win, node;
    JxgTv* t = text && !*text ? tv_of_widget(view, &win, &node) : NULL;
    if (t && t->ownStep && t->edits == t->pasteEdits) t->ownStep = 0;
    g_free(text);
    g_object_unref(view);
}

/* A paste is a step of its own too, when the clipboard holds what a text
 * view pastes. */
static void tv_paste_edit(GtkTextView* view, gpointer unused) {
    (void)unused;
    int win, node;
    JxgTv* t = tv_of_widget(GTK_WIDGET(view), &win, &node);
    if (!t) return;
    GdkClipboard* cb = gtk_widget_get_clipboard(GTK_WIDGET(view));
    GdkContentFormats* f = gdk_content_formats_union_deserialize_gtypes(gdk_content_formats_ref(gdk_clipboard_get_formats(cb)));
    if (gdk_content_formats_contain_gtype(f, GTK_TYPE_TEXT_BUFFER) || gdk_content_formats_contain_gtype(f, G_TYPE_STRING)) {
        t->ownStep = 1;
        t->pasteEdits = t->edits;
        gdk_clipboard_read_text_async(cb, NULL, tv_paste_text_read, g_object_ref(view));
    }
    gdk_content_formats_unref(f);
}

static gboolean tv_commit_over(gpointer unused) {
    (void)unused;
    gTvCommitting = 0;
    gTvCommitIdle = 0;
    return G_SOURCE_REMOVE;
}

/* Runs before the text view's own handler of the commit. */
static gboolean tv_commit_hook(GSignalInvocationHint* hint, guint n, const GValue* params, gpointer unused) {
    (void)hint;
    (void)n;
    (void)params;
    (void)unused;
    gTvCommitting = 1;
    if (!gTvCommitIdle) gTvCommitIdle = g_idle_add_full(G_PRIORITY_HIGH, tv_commit_over, NULL, NULL);
    return TRUE;
}

/* Once per process; the class is kept for the hook's sake. */
static void tv_watch_commits(void) {
    static gulong hook;
    if (hook) return;
    g_type_class_ref(GTK_TYPE_IM_CONTEXT);
    hook = g_signal_add_emission_hook(g_signal_lookup("commit", GTK_TYPE_IM_CONTEXT), 0, tv_commit_hook, NULL, NULL);
}

/* A drop the view refused changed nothing: its flag goes before the next
 * event. */
static gboolean tv_drop_unflag(gpointer view) {
    int win, node;
    JxgTv* t = tv_of_widget(view, &win, &node);
    if (t) t->dropStep = 0;
    return G_SOURCE_REMOVE;
}

/* Whether the drag carries the selection of this buffer (a drag this
 * process started from the view). */
static int tv_drag_is_from(GdkDrag* drag, GtkTextBuffer* b) {
    GdkContentProvider* content = gdk_drag_get_content(drag);
    if (!content) return 0;
    GValue v = G_VALUE_INIT;
    g_value_init(&v, GTK_TYPE_TEXT_BUFFER);
    const int same = gdk_content_provider_get_value(content, &v, NULL) && g_value_get_object(&v) == (gpointer)b;
    g_value_unset(&v);
    return same;
}

/* The selection as it now is goes to the toolkit, when it moved. */
static void tv_report_selection(JxgTv* t, int win, int node) {
    int s, l;
    tv_selection_now(t, &s, &l);
    if (s == t->lastStart && l == t->lastLen) return;
    t->lastStart = s;
    t->lastLen = l;
    t->typingSet = 0;
    if (g_tv_selected) g_tv_selected(win, node);
}

/* The drag of a move within the view ended (its source has removed the
 * moved text, after the drop): the held change goes as one undo step, then
 * the selection it left, where that moved. */
static void tv_move_end(JxgTv* t, int win, int node) {
    if (!t->moveHeld) return;
    t->moveHeld = 0;
    const int report = t->changeUnreported && !t->inAction;
    if (report) {
        t->changeUnreported = 0;
        t->dropStep = 1;
        if (g_tv_changed) g_tv_changed(win, node);
    }
    tv_report_selection(t, win, node);
}

static void tv_move_finished(GdkDrag* drag, gpointer view) {
    (void)drag;
    int win, node;
    JxgTv* t = tv_of_widget(view, &win, &node);
    if (t) tv_move_end(t, win, node);
}

static void tv_move_cancelled(GdkDrag* drag, GdkDragCancelReason reason, gpointer view) {
    (void)reason;
    tv_move_finished(drag, view);
}

/* A drop is inserted by the view's own drop target from its "drop" handler,
 * which ends the emission: this hook runs before any handler, so the flag is
 * up when the insertion is reported, however short the text. A move within
 * the view holds its report until the drag ends. */
static gboolean tv_drop_hook(GSignalInvocationHint* hint, guint n, const GValue* params, gpointer unused) {
    (void)hint;
    (void)unused;
    if (n < 1 || !GTK_IS_EVENT_CONTROLLER(g_value_get_object(&params[0]))) return TRUE;
    GtkWidget* w = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(g_value_get_object(&params[0])));
    int win, node;
    JxgTv* t = w && GTK_IS_TEXT_VIEW(w) ? tv_of_widget(w, &win, &node) : NULL;
    if (!t) return TRUE;
    t->dropStep = 1;
    g_idle_add_full(G_PRIORITY_HIGH, tv_drop_unflag, g_object_ref(t->view), g_object_unref);
    GtkDropTarget* target = GTK_DROP_TARGET(g_value_get_object(&params[0]));
    GdkDrop* drop = gtk_drop_target_get_current_drop(target);
    GdkDrag* drag = drop ? gdk_drop_get_drag(drop) : NULL;
    if (drag && !t->moveHeld && tv_drag_is_from(drag, buffer_of(t))) {
        t->moveHeld = 1;
        g_signal_connect_object(drag, "dnd-finished", G_CALLBACK(tv_move_finished), t->view, G_CONNECT_AFTER);
        g_signal_connect_object(drag, "cancel", G_CALLBACK(tv_move_cancelled), t->view, G_CONNECT_AFTER);
    }
    return TRUE;
}

/* Once per process; the class is kept for the hook's sake. */
static void tv_watch_drops(void) {
    static gulong hook;
    if (hook) return;
    g_type_class_ref(GTK_TYPE_DROP_TARGET);
    hook = g_signal_add_emission_hook(g_signal_lookup("drop", GTK_TYPE_DROP_TARGET), 0, tv_drop_hook, NULL, NULL);
}

int jx_gtk_textview_take_own_step(int win, int node) {
    JxgTv* t = tv_at(win, node);
    if (!t) return 0;
    const int own = t->ownStep || t->dropStep;
    t->ownStep = t->dropStep = 0;
    return own;
}

static void tv_mark_set(GtkTextBuffer* b, GtkTextIter* loc, GtkTextMark* mark, gpointer view) {
    (void)loc;
    if (gTvQuiet) return;
    if (mark != gtk_text_buffer_get_insert(b) && mark != gtk_text_buffer_get_selection_bound(b)) return;
    int win, node;
    JxgTv* t = tv_of_widget(view, &win, &node);
    if (!t || t->moveHeld) return;
    tv_report_selection(t, win, node);
}

/* Undo and redo keys go to the toolkit; the clipboard keys and select-all are
 * run here (in the capture phase, before the view's own bindings). */
static gboolean tv_key(GtkEventControllerKey* k, guint keyval, guint keycode, GdkModifierType state, gpointer view) {
    (void)k;
    (void)keycode;
    const int command = (state & (GDK_CONTROL_MASK | GDK_META_MASK)) != 0;
    if (!command || (state & GDK_ALT_MASK)) return FALSE;
    const int shift = (state & GDK_SHIFT_MASK) != 0;
    int win, node;
    JxgTv* t = tv_of_widget(view, &win, &node);
    switch (gdk_keyval_to_lower(keyval)) {
    case GDK_KEY_z:
        if (t && g_tv_undo) g_tv_undo(win, node, shift);
        return TRUE;
    case GDK_KEY_y:
        /* Ctrl+Shift+Y is no editing chord: a menu item may have it. */
        if (shift) return FALSE;
        if (t && g_tv_undo) g_tv_undo(win, node, 1);
        return TRUE;
    case GDK_KEY_x:
        if (shift) return FALSE;
        g_signal_emit_by_name(view, "cut-clipboard");
        return TRUE;
    case GDK_KEY_c:
        if (shift) return FALSE;
        g_signal_emit_by_name(view, "copy-clipboard");
        return TRUE;
    case GDK_KEY_v:
        if (shift) return FALSE;
        g_signal_emit_by_name(view, "paste-clipboard");
        return TRUE;
    case GDK_KEY_a:
        if (shift) return FALSE;
        g_signal_emit_by_name(view, "select-all", TRUE);
        return TRUE;
    default: return FALSE;
    }
}

/* What the view's own key handler does with a key that reaches it other than
 * as its own key event (jx_gtk_input.c runs the bridge's handlers, the input
 * method and the view's bindings around it): Return and Tab go in as text,
 * over the selection. */
int jxg_textview_type_key(GtkWidget* view, GdkEvent* ev, guint keyval, GdkModifierType state) {
    (void)ev;
    GtkTextView* tv = GTK_TEXT_VIEW(view);
    if (!gtk_text_view_get_editable(tv) || (state & JXG_CHORD_MASK)) return 0;
    const char* text = NULL;
    switch (keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_ISO_Enter:
    case GDK_KEY_KP_Enter: text = "\n"; break;
    case GDK_KEY_Tab:
    case GDK_KEY_KP_Tab:
        /* Shift+Tab moves the focus, as the window gives it. */
        if (!(state & GDK_SHIFT_MASK) && gtk_text_view_get_accepts_tab(tv)) text = "\t";
        break;
    default: break;
    }
    if (!text) return 0;
    GtkTextBuffer* b = gtk_text_view_get_buffer(tv);
    gtk_text_view_reset_im_context(tv);
    type_over_selection(b, text);
    gtk_text_view_scroll_mark_onscreen(tv, gtk_text_buffer_get_insert(b));
    return 1;
}

/* GtkTextView offers its selection as the X primary selection through the
 * buffer, whose claim collapses the selection to the caret when it is dropped
 * (a later claim, or a stale notice of an earlier one arriving from the
 * server): a selection the program has just set would be gone by the user's
 * next key. So the buffer's own claim is taken off and the view claims with
 * this provider instead: it hands out the selection as it is when another
 * client asks, and a dropped claim leaves the selection as it is. */
typedef struct {
    GdkContentProvider parent;
    GtkTextBuffer* buffer; /* weak: the clipboard may keep the provider longer */
} JxgPrimary;
typedef struct {
    GdkContentProviderClass parent;
} JxgPrimaryClass;
GType jxg_primary_get_type(void);
G_DEFINE_TYPE(JxgPrimary, jxg_primary, GDK_TYPE_CONTENT_PROVIDER)

/* The selected text now, or null when nothing is selected. */
static char* primary_text(GdkContentProvider* cp) {
    JxgPrimary* p = (JxgPrimary*)cp;
    GtkTextIter s, e;
    if (!p->buffer || !gtk_text_buffer_get_selection_bounds(p->buffer, &s, &e)) return NULL;
    return gtk_text_buffer_get_text(p->buffer, &s, &e, FALSE);
}

static GdkContentFormats* primary_formats(GdkContentProvider* cp) {
    (void)cp;
    return gdk_content_formats_union_serialize_mime_types(gdk_content_formats_new_for_gtype(G_TYPE_STRING));
}

static gboolean primary_value(GdkContentProvider* cp, GValue* value, GError** error) {
    if (G_VALUE_HOLDS(value, G_TYPE_STRING)) {
        char* text = primary_text(cp);
        if (text) {
            g_value_take_string(value, text);
            return TRUE;
        }
    }
    return GDK_CONTENT_PROVIDER_CLASS(jxg_primary_parent_class)->get_value(cp, value, error);
}

/* Text served to another program is serialized into memory first and then
 * written with an asynchronous write the main loop drives. GDK's string
 * serializer writes through a converter stream it drops unclosed; dropping it
 * closes the display's selection stream synchronously, which waits for the
 * reader to take every chunk, and only the main loop it holds could pass the
 * reader's requests on: a selection larger than one X request stopped the
 * program for good. */
typedef struct {
    GOutputStream* out; /* the reader's */
    GOutputStream* mem; /* the serialized text, until it is written */
    GBytes* bytes;
} JxgServe;

static void serve_free(gpointer p) {
    JxgServe* s = p;
    g_object_unref(s->out);
    g_object_unref(s->mem);
    if (s->bytes) g_bytes_unref(s->bytes);
    g_free(s);
}

static void serve_written(GObject* out, GAsyncResult* res, gpointer task) {
    GError* err = NULL;
    if (g_output_stream_write_all_finish(G_OUTPUT_STREAM(out), res, NULL, &err)) g_task_return_boolean(task, TRUE);
    else g_task_return_error(task, err);
    g_object_unref(task);
}

static void serve_serialized(GObject* mem, GAsyncResult* res, gpointer task) {
    (void)mem;
    GError* err = NULL;
    JxgServe* s = g_task_get_task_data(task);
    if (!gdk_content_serialize_finish(res, &err) || !g_output_stream_close(s->mem, NULL, &err)) {
        g_task_return_error(task, err);
        g_object_unref(task);
        return;
    }
    s->bytes = g_memory_output_stream_steal_as_bytes(G_MEMORY_OUTPUT_STREAM(s->mem));
    gsize n = 0;
    const void* data = g_bytes_get_data(s->bytes, &n);
    g_output_stream_write_all_async(s->out, data, n, g_task_get_priority(task), g_task_get_cancellable(task),
                                    serve_written, task);
}

void jxg_serve_value_async(gpointer source, const GValue* value, const char* mime, GOutputStream* stream,
                           int priority, GCancellable* cancel, GAsyncReadyCallback done, gpointer data) {
    GTask* task = g_task_new(source, cancel, done, data);
    g_task_set_priority(task, priority);
    JxgServe* s = g_new0(JxgServe, 1);
    s->out = g_object_ref(stream);
    s->mem = g_memory_output_stream_new_resizable();
    g_task_set_task_data(task, s, serve_free);
    gdk_content_serialize_async(s->mem, mime, value, priority, cancel, serve_serialized, task);
}

void jxg_serve_text_async(gpointer source, char* text, const char* mime, GOutputStream* stream, int priority,
                          GCancellable* cancel, GAsyncReadyCallback done, gpointer data) {
    GValue v = G_VALUE_INIT;
    g_value_init(&v, G_TYPE_STRING);
    g_value_take_string(&v, text);
    jxg_serve_value_async(source, &v, mime, stream, priority, cancel, done, data);
    g_value_unset(&v);
}

static void primary_write(GdkContentProvider* cp, const char* mime, GOutputStream* stream, int priority,
                          GCancellable* cancel, GAsyncReadyCallback done, gpointer data) {
    char* text = primary_text(cp);
    if (!text) {
        GTask* task = g_task_new(cp, cancel, done, data);
        g_task_return_new_error(task, G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "nothing is selected");
        g_object_unref(task);
        return;
    }
    jxg_serve_text_async(cp, text, mime, stream, priority, cancel, done, data);
}

static gboolean primary_write_finish(GdkContentProvider* cp, GAsyncResult* res, GError** error) {
    (void)cp;
    return g_task_propagate_boolean(G_TASK(res), error);
}

static void primary_finalize(GObject* o) {
    JxgPrimary* p = (JxgPrimary*)o;
    if (p->buffer) g_object_remove_weak_pointer(G_OBJECT(p->buffer), (gpointer*)&p->buffer);
    G_OBJECT_CLASS(jxg_primary_parent_class)->finalize(o);
}

static void jxg_primary_class_init(JxgPrimaryClass* c) {
    G_OBJECT_CLASS(c)->finalize = primary_finalize;
    GdkContentProviderClass* cp = GDK_CONTENT_PROVIDER_CLASS(c);
    cp->ref_formats = primary_formats;
    cp->get_value = primary_value;
    cp->write_mime_type_async = primary_write;
    cp->write_mime_type_finish = primary_write_finish;
    /* No detach_clipboard: losing the claim leaves the selection alone. */
}

static void jxg_primary_init(JxgPrimary* p) { (void)p; }

/* The view's claim follows its selection, the program's as well as the
 * user's: taken when text is selected, let go when nothing is. */
static void tv_primary_follow(GtkTextBuffer* b, GtkTextIter* loc, GtkTextMark* mark, gpointer view) {
    (void)loc;
    if (mark != gtk_text_buffer_get_insert(b) && mark != gtk_text_buffer_get_selection_bound(b)) return;
    GdkContentProvider* mine = g_object_get_data(G_OBJECT(view), "jx-primary");
    if (!mine || !gtk_widget_get_realized(view)) return;
    GdkClipboard* primary = gtk_widget_get_primary_clipboard(view);
    if (gtk_text_buffer_get_selection_bounds(b, NULL, NULL)) {
        if (gdk_clipboard_get_content(primary) != mine) gdk_clipboard_set_content(primary, mine);
    } else if (gdk_clipboard_get_content(primary) == mine) {
        gdk_clipboard_set_content(primary, NULL);
    }
}

static void tv_realized(GtkWidget* view, gpointer unused) {
    (void)unused;
    GtkTextBuffer* b = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    gtk_text_buffer_remove_selection_clipboard(b, gtk_widget_get_primary_clipboard(view));
    GtkTextMark* insert = gtk_text_buffer_get_insert(b);
    GtkTextIter at;
    gtk_text_buffer_get_iter_at_mark(b, &at, insert);
    tv_primary_follow(b, &at, insert, view);
}

/* GTK's own unrealize takes the primary clipboard off the buffer again: it
 * must find it there. A claim of a view that is going away is let go. */
static void tv_unrealizing(GtkWidget* view, gpointer unused) {
    (void)unused;
    GdkClipboard* primary = gtk_widget_get_primary_clipboard(view);
    if (gdk_clipboard_get_content(primary) == g_object_get_data(G_OBJECT(view), "jx-primary"))
        gdk_clipboard_set_content(primary, NULL);
    gtk_text_buffer_add_selection_clipboard(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)), primary);
}

/* Runs counted in text's bytes, moved to count in the bytes of its repaired
 * copy: a new array (freed by the caller), or null when nothing was repaired
 * and the runs hold as they are. */
static int32_t* tv_runs_in(const char* text, int nbytes, const char* repaired, const int32_t* runs, int n) {
    if (!text || !repaired || !runs || n <= 0) return NULL;
    int* map = malloc(sizeof(int) * ((size_t)nbytes + 1));
    int32_t* moved = malloc(sizeof(int32_t) * 5 * (size_t)n);
    if (!map || !moved) {
        free(map);
        free(moved);
        return NULL;
    }
    char* again;
    jx_gtk_utf8(text, nbytes, &again, NULL, map);
    free(again);
    for (int k = 0; k < n; ++k) {
        const int32_t* r = runs + 5 * k;
        long long a = r[0], z = (long long)r[0] + r[1];
        a = a < 0 ? 0 : a > nbytes ? nbytes : a;
        z = z < a ? a : z > nbytes ? nbytes : z;
        memcpy(moved + 5 * k, r, sizeof(int32_t) * 5);
        moved[5 * k] = map[a];
        moved[5 * k + 1] = map[z] - map[a];
    }
    free(map);
    return moved;
}

/* ---- the caret's blink ---------------------------------------------------------------- */
/* GTK 4 fades its text caret in and out, a frame at every turn of the frame
 * clock (some 70 a blink), and each frame paints the window again: a focused
 * idle window kept the CPU busy for a caret. Text views blink their caret on
 * and off here instead, one repaint of the caret's line per change, at the
 * user's blink time and for the user's timeout; GTK's own blink is turned off
 * for the display (its fields and entries then show a steady caret). */
static struct {
    int read;
    gboolean blinks;
    int timeMs, timeoutS;
} gBlink;

static void tv_blink_settings(void) {
    GtkSettings* s = gtk_settings_get_default();
    if (!s) return;
    if (gBlink.read) {
        g_object_set(s, "gtk-cursor-blink", FALSE, NULL);
        return;
    }
    gBlink.read = 1;
    gBlink.blinks = TRUE;
    gBlink.timeMs = 1200;
    gBlink.timeoutS = 10;
    g_object_get(s, "gtk-cursor-blink", &gBlink.blinks, "gtk-cursor-blink-time", &gBlink.timeMs,
                 "gtk-cursor-blink-timeout", &gBlink.timeoutS, NULL);
    if (gBlink.timeMs < 100) gBlink.timeMs = 100;
    g_object_set(s, "gtk-cursor-blink", FALSE, NULL);
}

static void tv_caret_shown(JxgTv* t, int shown) {
    if (t->blinkHidden == !shown) return;
    t->blinkHidden = !shown;
    gtk_text_view_set_cursor_visible(GTK_TEXT_VIEW(t->view), shown ? TRUE : FALSE);
}

static void tv_blink_stop(JxgTv* t) {
    if (t->blinkId) g_source_remove(t->blinkId);
    t->blinkId = 0;
    tv_caret_shown(t, 1);
}

/* Shown two thirds of a blink, hidden one third, as GTK times it. */
static gboolean tv_blink_turn(gpointer view) {
    int win, node;
    JxgTv* t = tv_of_widget(view, &win, &node);
    if (!t) return G_SOURCE_REMOVE;
    t->blinkId = 0;
    if (!gtk_widget_has_focus(t->view) ||
        g_get_monotonic_time() - t->blinkSince >= (gint64)gBlink.timeoutS * G_USEC_PER_SEC) {
        tv_caret_shown(t, 1);
        return G_SOURCE_REMOVE;
    }
    tv_caret_shown(t, t->blinkHidden);
    const guint next = (guint)(t->blinkHidden ? gBlink.timeMs / 3 : gBlink.timeMs * 2 / 3);
    t->blinkId = g_timeout_add_full(G_PRIORITY_DEFAULT, next, tv_blink_turn, g_object_ref(t->view), g_object_unref);
    return G_SOURCE_REMOVE;
}

/* The caret shows at once and blinks anew: after focus comes, the caret
 * moves or the text changes. */
static void tv_blink_restart(JxgTv* t) {
    tv_blink_stop(t);
    if (!gBlink.blinks || gBlink.timeoutS <= 0 || !gtk_widget_has_focus(t->view)) return;
    t->blinkSince = g_get_monotonic_time();
    /* The timer holds the view: a view taken out of its window stays
     * valid until the timer sees it is no longer its pair's. */
    t->blinkId = g_timeout_add_full(G_PRIORITY_DEFAULT, (guint)(gBlink.timeMs * 2 / 3), tv_blink_turn,
                                    g_object_ref(t->view), g_object_unref);
}

static void tv_blink_focus(GObject* view, GParamSpec* ps, gpointer unused) {
    (void)ps;
    (void)unused;
    int win, node;
    JxgTv* t = tv_of_widget(GTK_WIDGET(view), &win, &node);
    if (t) tv_blink_restart(t);
}

static void tv_blink_mark(GtkTextBuffer* b, GtkTextIter* loc, GtkTextMark* mark, gpointer view) {
    (void)loc;
    if (mark != gtk_text_buffer_get_insert(b)) return;
    int win, node;
    JxgTv* t = tv_of_widget(view, &win, &node);
    if (t && gtk_widget_has_focus(t->view)) tv_blink_restart(t);
}

static void tv_blink_edit(GtkTextBuffer* b, gpointer view) {
    tv_blink_mark(b, NULL, gtk_text_buffer_get_insert(b), view);
}

/* ---- making ---------------------------------------------------------------------------- */
static void tv_caret_follow_ranges(GtkAdjustment* adj, gpointer view);
static gboolean tv_caret_user_acts(GtkEventControllerLegacy* c, GdkEvent* ev, gpointer view);

void jx_gtk_make_textview(int win, int node, int x, int y, int w, int h) {
    if (!jxg_pair_ok(win, node) || !gWin[win] || !gFix[win]) return;
    const int i = jxg_index(win, node);
    if (gCtl[i] || gTv[i]) return;
    GtkWidget* sw = gtk_scrolled_window_new();
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(sw), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_has_frame(GTK_SCROLLED_WINDOW(sw), TRUE);
    GtkWidget* tv = gtk_text_view_new();
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(tv), GTK_WRAP_WORD_CHAR);
    gtk_text_view_set_left_margin(GTK_TEXT_VIEW(tv), 4);
    gtk_text_view_set_right_margin(GTK_TEXT_VIEW(tv), 4);
    gtk_text_view_set_top_margin(GTK_TEXT_VIEW(tv), 3);
    GtkTextBuffer* b = gtk_text_view_get_buffer(GTK_TEXT_VIEW(tv));
    gtk_text_buffer_set_enable_undo(b, FALSE);
    g_object_set_data(G_OBJECT(tv), "jx-handle", GINT_TO_POINTER(win));
    g_object_set_data(G_OBJECT(tv), "jx-node", GINT_TO_POINTER(node));
    /* Tied to the view: the buffer never calls back into a destroyed view.
     * The stale-walk marks come first (before the reports) and run even while
     * quiet: any edit or restyle makes the last walk stale. */
    g_signal_connect_object(b, "changed", G_CALLBACK(tv_dirty), tv, 0);
    g_signal_connect_object(b, "apply-tag", G_CALLBACK(tv_tag_dirty), tv, 0);
    g_signal_connect_object(b, "remove-tag", G_CALLBACK(tv_tag_dirty), tv, 0);
    g_signal_connect_object(b, "insert-text", G_CALLBACK(tv_insert_before), tv, 0);
    g_signal_connect_object(b, "delete-range", G_CALLBACK(tv_delete_before), tv, 0);
    g_signal_connect_object(b, "changed", G_CALLBACK(tv_changed), tv, 0);
    g_signal_connect_object(b, "mark-set", G_CALLBACK(tv_mark_set), tv, 0);
    g_signal_connect_object(b, "begin-user-action", G_CALLBACK(tv_action_begin), tv, 0);
    g_signal_connect_object(b, "end-user-action", G_CALLBACK(tv_action_end), tv, 0);
    g_signal_connect_object(b, "mark-set", G_CALLBACK(tv_primary_follow), tv, G_CONNECT_AFTER);
    JxgPrimary* primary = g_object_new(jxg_primary_get_type(), NULL);
    primary->buffer = b;
    g_object_add_weak_pointer(G_OBJECT(b), (gpointer*)&primary->buffer);
    g_object_set_data_full(G_OBJECT(tv), "jx-primary", primary, g_object_unref);
    GtkEventController* keys = gtk_event_controller_key_new();
    gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
    g_signal_connect(keys, "key-pressed", G_CALLBACK(tv_key), tv);
    /* Keys and the context menu alike. */
    g_signal_connect(tv, "paste-clipboard", G_CALLBACK(tv_paste_edit), NULL);
    g_signal_connect(tv, "cut-clipboard", G_CALLBACK(tv_cut_edit), NULL);
    tv_watch_drops();
    tv_watch_commits();
    g_signal_connect_after(tv, "realize", G_CALLBACK(tv_realized), NULL);
    g_signal_connect(tv, "unrealize", G_CALLBACK(tv_unrealizing), NULL);
    gtk_widget_add_controller(tv, keys);
    tv_blink_settings();
    g_signal_connect(tv, "notify::has-focus", G_CALLBACK(tv_blink_focus), NULL);
    g_signal_connect_object(b, "mark-set", G_CALLBACK(tv_blink_mark), tv, 0);
    g_signal_connect_object(b, "changed", G_CALLBACK(tv_blink_edit), tv, 0);
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(sw), tv);
    gtk_widget_set_size_request(sw, w > 0 ? w : 0, h > 0 ? h : 0);
    g_object_set_data(G_OBJECT(sw), "jx-handle", GINT_TO_POINTER(win));
    g_object_set_data(G_OBJECT(sw), "jx-node", GINT_TO_POINTER(node));
    gtk_fixed_put(GTK_FIXED(gFix[win]), sw, x, y);
    gCtl[i] = sw;
    jxg_repick_later(win);
    JxgTv* t = g_new0(JxgTv, 1);
    t->view = tv;
    t->scroll = sw;
    gTv[i] = t;
    GtkAdjustment* vadj = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(tv));
    if (vadj) {
        g_signal_connect_object(vadj, "changed", G_CALLBACK(tv_caret_follow_ranges), tv, 0);
        g_signal_connect_object(vadj, "value-changed", G_CALLBACK(tv_caret_follow_ranges), tv, 0);
    }
    /* The scroll bar's presses too: they pass the scrolled window first. */
    GtkEventController* acts = gtk_event_controller_legacy_new();
    gtk_event_controller_set_propagation_phase(acts, GTK_PHASE_CAPTURE);
    g_signal_connect(acts, "event", G_CALLBACK(tv_caret_user_acts), tv);
    gtk_widget_add_controller(sw, acts);
}

/* ---- operations ------------------------------------------------------------------------ */
void jx_gtk_textview_set_all(int win, int node, const char* text, int nbytes, const int32_t* runs, int nruns) {
    JxgTv* t = tv_at(win, node);
    if (!t) return;
    GtkTextBuffer* b = buffer_of(t);
    if (!text || nbytes < 0) nbytes = 0;
    char* owned;
    int n = 0;
    const char* valid = jx_gtk_utf8(text ? text : "", nbytes, &owned, &n, NULL);
    int32_t* moved = tv_runs_in(text, nbytes, owned, runs, nruns);
    ++gTvQuiet;
    gtk_text_buffer_set_text(b, valid, n);
    tv_apply_runs(t, 0, moved ? moved : runs, nruns);
    --gTvQuiet;
    free(moved);
    free(owned);
    t->chg = 0;
    /* A typing style was meant for the old text: new typing takes the style
     * around the caret, as the toolkit expects after it sets a text. */
    t->typingSet = 0;
}

void jx_gtk_textview_replace(int win, int node, int start, int len, const char* text, int nbytes,
                             const int32_t* runs, int nruns, int attrsOnly) {
    JxgTv* t = tv_at(win, node);
    if (!t) return;
    if (nbytes < 0) nbytes = 0;
    GtkTextBuffer* b = buffer_of(t);
    ++gTvQuiet;
    const int from = tv_char_at(t, start), to = tv_char_at(t, (long long)start + len);
    char* owned = NULL;
    int32_t* moved = NULL;
    if (!attrsOnly) {
        int n = 0;
        const char* valid = jx_gtk_utf8(text ? text : "", text ? nbytes : 0, &owned, &n, NULL);
        GtkTextIter s, e;
        gtk_text_buffer_get_iter_at_offset(b, &s, from);
        gtk_text_buffer_get_iter_at_offset(b, &e, to);
        gtk_text_buffer_delete(b, &s, &e);
        gtk_text_buffer_get_iter_at_offset(b, &s, from);
        gtk_text_buffer_insert(b, &s, valid, n);
        moved = tv_runs_in(text, nbytes, owned, runs, nruns);
        nbytes = n;
    }
    const int end = tv_char_at(t, (long long)start + nbytes);
    tv_style(b, from, end, 0, 0, 0);
    tv_apply_runs(t, start, moved ? moved : runs, nruns);
    --gTvQuiet;
    free(moved);
    free(owned);
    t->chg = 0;
}

void jx_gtk_textview_size(int win, int node, int* nbytes, int* nruns) {
    if (nbytes) *nbytes = 0;
    if (nruns) *nruns = 0;
    JxgTv* t = tv_at(win, node);
    if (!t) return;
    tv_walk(t);
    if (nbytes) *nbytes = (int)t->walkText->len;
    if (nruns) *nruns = (int)t->walkRuns->len;
}

/* Whole segments that fit before the terminator, then the terminator right
 * after the last byte copied; at most maxRuns runs. */
int jx_gtk_textview_read(int win, int node, char* buf, int cap, int32_t* runs, int maxRuns) {
    JxgTv* t = tv_at(win, node);
    if (!t || !buf || cap <= 0) return 0;
    if (maxRuns < 0) maxRuns = 0;
    tv_walk(t);
    int copied = 0;
    for (guint k = 0; k < t->walkEnds->len; ++k) {
        const int end = g_array_index(t->walkEnds, int, k);
        if (end >= cap) break;
        copied = end;
    }
    memcpy(buf, t->walkText->str, (size_t)copied);
    buf[copied] = 0;
    const int n = (int)t->walkRuns->len < maxRuns ? (int)t->walkRuns->len : maxRuns;
    if (runs && n > 0) memcpy(runs, t->walkRuns->data, sizeof(int32_t) * 5 * (size_t)n);
    /* The reader now holds the whole text: no earlier edit is left to take. */
    t->chg = 0;
    return n;
}

int jx_gtk_textview_take_change(int win, int node, int* start, int* removed, int* inserted, int* total) {
    int* outs[4] = {start, removed, inserted, total};
    for (int k = 0; k < 4; ++k)
        if (outs[k]) *outs[k] = 0;
    JxgTv* t = tv_at(win, node);
    if (!t) return 0;
    const int known = t->chg == 1;
    if (known) {
        if (start) *start = t->chgStart;
        if (removed) *removed = t->chgRemoved;
        if (inserted) *inserted = t->chgInserted;
        if (total) *total = t->totalBytes;
    }
    t->chg = 0;
    return known;
}

int jx_gtk_textview_read_range(int win, int node, int start, int len, char* buf, int cap, int32_t* runs,
                               int maxRuns) {
    JxgTv* t = tv_at(win, node);
    if (!t || !buf || start < 0 || len < 0 || cap <= len || (long long)start + len > t->totalBytes) return -1;
    if (maxRuns < 0 || !runs) maxRuns = 0;
    GtkTextBuffer* b = buffer_of(t);
    const int from = tv_char_at(t, start);
    if (t->ancByte != start) return -1;
    const int to = tv_char_at(t, (long long)start + len);
    if (t->ancByte != start + len) return -1;
    GtkTextIter it, stop, next;
    gtk_text_buffer_get_iter_at_offset(b, &it, from);
    gtk_text_buffer_get_iter_at_offset(b, &stop, to);
    int pos = 0, count = 0;
    int32_t cur[5] = {0, 0, 0, 0, 0};
    while (gtk_text_iter_compare(&it, &stop) < 0) {
        next = it;
        gtk_text_iter_forward_to_tag_toggle(&next, NULL);
        if (gtk_text_iter_compare(&next, &stop) > 0) next = stop;
        int f, c, sz;
        tv_style_at(&it, &f, &c, &sz);
        char* seg = gtk_text_iter_get_text(&it, &next);
        const int n = (int)strlen(seg);
        if (pos + n > len) {
            g_free(seg);
            return -1;
        }
        memcpy(buf + pos, seg, (size_t)n);
        g_free(seg);
        if (count > 0 && f == cur[2] && c == cur[3] && sz == cur[4]) {
            cur[1] += n;
        } else {
            if (count > 0 && count - 1 < maxRuns) memcpy(runs + 5 * (count - 1), cur, sizeof cur);
            const int32_t run[5] = {pos, n, f, c, sz};
            memcpy(cur, run, sizeof cur);
            ++count;
        }
        pos += n;
        it = next;
    }
    if (pos != len) return -1;
    if (count > 0 && count - 1 < maxRuns) memcpy(runs + 5 * (count - 1), cur, sizeof cur);
    buf[pos] = 0;
    return count;
}

void jx_gtk_textview_selection(int win, int node, int* start, int* len) {
    if (start) *start = 0;
    if (len) *len = 0;
    JxgTv* t = tv_at(win, node);
    if (!t) return;
    int s, l;
    tv_selection_now(t, &s, &l);
    if (start) *start = s;
    if (len) *len = l;
}

/* GTK lays a text view out at the size it last allocated: before the first
 * allocation that is 0 x 0, where every character is a line of its own. A
 * scroll to the caret then picks a top line from that layout, and the view
 * keeps it once allocated while its scroll bar says the top (only the last
 * lines show, and neither Ctrl+Home nor the wheel brings the others back).
 * So the caret is scrolled to only once the view has its size. The wait
 * costs nothing: a view in a tab not shown can wait for ever, and a tick
 * callback would keep the window's frame clock running all that time. The
 * size GTK gives the view sets its scroll ranges; the first change of them
 * that finds the view sized arms one tick, which scrolls from the next frame
 * (not from inside the allocation). */
static gboolean tv_caret_when_sized(GtkWidget* view, GdkFrameClock* clock, gpointer unused);

static void tv_caret_ranges_changed(GtkAdjustment* adj, gpointer view);

static int tv_sized(GtkWidget* view) { return gtk_widget_get_width(view) > 0 && gtk_widget_get_height(view) > 0; }

static void tv_caret_stop_waiting(JxgTv* t) {
    if (!t->caretWaits) return;
    t->caretWaits = 0;
    GtkScrollable* s = GTK_SCROLLABLE(t->view);
    GtkAdjustment* adj[2] = {gtk_scrollable_get_hadjustment(s), gtk_scrollable_get_vadjustment(s)};
    for (int k = 0; k < 2; ++k)
        if (adj[k]) g_signal_handlers_disconnect_by_func(adj[k], G_CALLBACK(tv_caret_ranges_changed), t->view);
}

static void tv_caret_ranges_changed(GtkAdjustment* adj, gpointer view) {
    (void)adj;
    int win, node;
    JxgTv* t = tv_of_widget(view, &win, &node);
    if (!t || !tv_sized(view)) return;
    tv_caret_stop_waiting(t);
    if (!t->caretTick) t->caretTick = gtk_widget_add_tick_callback(t->view, tv_caret_when_sized, NULL, NULL);
}

/* GTK lays a large text out bit by bit after a change, from idle callbacks,
 * and keeps the paragraph at the top of the view where it is while the lines
 * above it take their real heights: a scroll to the caret made before that
 * lands on a line the layout then pushes far below the view (a megabyte's
 * caret ended up thousands of lines out of sight). So while the program's
 * caret is followed, each change of the laid-out height or of the view's
 * place looks, once GTK's validation has run, whether the caret's line is
 * in sight, and scrolls it there when it is not; until the user scrolls,
 * clicks or types in the view. */
static gboolean tv_caret_follow_idle(gpointer view) {
    int win, node;
    JxgTv* t = tv_of_widget(view, &win, &node);
    if (!t) return G_SOURCE_REMOVE;
    t->caretIdle = 0;
    if (!t->caretFollow || !tv_sized(view)) return G_SOURCE_REMOVE;
    GtkTextView* tv = GTK_TEXT_VIEW(view);
    GtkTextBuffer* b = gtk_text_view_get_buffer(tv);
    GtkAdjustment* adj = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(view));
    GdkRectangle r, caret;
    GtkTextIter at;
    gtk_text_view_get_visible_rect(tv, &r);
    gtk_text_buffer_get_iter_at_mark(b, &at, gtk_text_buffer_get_insert(b));
    /* The caret's own display line, not its paragraph: a wrapped paragraph
     * taller than the view can never be wholly in sight, and aiming at its
     * top and then its bottom in turn would scroll for ever. */
    gtk_text_view_get_iter_location(tv, &at, &caret);
    const int y = caret.y, h = caret.height > r.height ? r.height : caret.height;
    if (!adj || (y >= r.y && y + h <= r.y + r.height)) return G_SOURCE_REMOVE;
    /* Lines GTK has not laid out yet have no height. Once the line above the
     * caret has one, the view goes to the caret at once (GTK's own scroll
     * glides over several frames, and each piece GTK lays out meanwhile
     * stops the glide where it is: the view stayed near the top). Before
     * that, a scroll by the present heights would put the first line not
     * laid out at the top, not the caret; GTK's scroll to a mark lays out
     * the lines around it first, but while a layout is under way it runs
     * only once some line changes. So the caret's line is changed and
     * changed back, by a tag of no effect (no change of the text's styles
     * to report), and the next look finds the caret's lines laid out. */
    GtkTextIter above = at;
    int ay = 0, ah = 0;
    if (gtk_text_iter_backward_line(&above)) gtk_text_view_get_line_yrange(tv, &above, &ay, &ah);
    if (ah > 0 || gtk_text_iter_get_line(&at) == 0) {
        const double now = gtk_adjustment_get_value(adj), off = now - r.y;
        const double want = y < r.y ? y + off : y + h - r.height + off;
        if (want != now) gtk_adjustment_set_value(adj, want);
        if (gtk_adjustment_get_value(adj) != want) gtk_widget_queue_resize(view); /* ranges not yet grown */
        return G_SOURCE_REMOVE;
    }
    if (t->caretQueued) return G_SOURCE_REMOVE; /* a scroll is on its way: a new one would cancel it */
    t->caretQueued = 1;
    gtk_text_view_scroll_to_mark(tv, gtk_text_buffer_get_insert(b), 0.0, TRUE, 0.0, y < r.y ? 0.0 : 1.0);
    gtk_widget_queue_resize(view); /* the scroll ranges take in the lines laid out for it */
    GtkTextIter from = at, to = at;
    gtk_text_iter_set_line_offset(&from, 0);
    if (gtk_text_iter_equal(&from, &to)) gtk_text_iter_backward_line(&from);
    if (!gtk_text_iter_ends_line(&to)) gtk_text_iter_forward_to_line_end(&to);
    /* A tag that could change heights: GTK lays its lines out again. It is
     * gone before any of them is. */
    if (!t->caretTag) t->caretTag = gtk_text_buffer_create_tag(b, NULL, "pixels-above-lines", 0, NULL);
    g_signal_handlers_block_by_func(b, G_CALLBACK(tv_tag_dirty), view);
    gtk_text_buffer_apply_tag(b, t->caretTag, &from, &to);
    gtk_text_buffer_remove_tag(b, t->caretTag, &from, &to);
    g_signal_handlers_unblock_by_func(b, G_CALLBACK(tv_tag_dirty), view);
    return G_SOURCE_REMOVE;
}

/* Its priority is just above that of GTK's layout of the text, so that the
 * view follows the caret while GTK lays a large text out. */
static void tv_caret_follow_ranges(GtkAdjustment* adj, gpointer view) {
    (void)adj;
    int win, node;
    JxgTv* t = tv_of_widget(view, &win, &node);
    if (t && adj) t->caretQueued = 0;
    if (!t || !t->caretFollow || t->caretIdle) return;
    t->caretIdle = g_idle_add_full(GDK_PRIORITY_REDRAW + 4, tv_caret_follow_idle, g_object_ref(view), g_object_unref);
}

static gboolean tv_caret_user_acts(GtkEventControllerLegacy* c, GdkEvent* ev, gpointer view) {
    (void)c;
    const GdkEventType k = gdk_event_get_event_type(ev);
    if (k == GDK_BUTTON_PRESS || k == GDK_SCROLL || k == GDK_KEY_PRESS || k == GDK_TOUCH_BEGIN) {
        int win, node;
        JxgTv* t = tv_of_widget(view, &win, &node);
        if (t) t->caretFollow = 0;
    }
    return FALSE;
}

static void tv_show_caret(JxgTv* t) {
    t->caretFollow = 1;
    tv_caret_follow_ranges(NULL, t->view);
    if (tv_sized(t->view)) {
        gtk_text_view_scroll_mark_onscreen(GTK_TEXT_VIEW(t->view), gtk_text_buffer_get_insert(buffer_of(t)));
    } else if (!t->caretWaits && !t->caretTick) {
        GtkScrollable* s = GTK_SCROLLABLE(t->view);
        GtkAdjustment* adj[2] = {gtk_scrollable_get_hadjustment(s), gtk_scrollable_get_vadjustment(s)};
        for (int k = 0; k < 2; ++k)
            if (adj[k]) g_signal_connect_object(adj[k], "changed", G_CALLBACK(tv_caret_ranges_changed), t->view, 0);
        t->caretWaits = 1;
    }
}

static gboolean tv_caret_when_sized(GtkWidget* view, GdkFrameClock* clock, gpointer unused) {
    (void)clock;
    (void)unused;
    int win, node;
    JxgTv* t = tv_of_widget(view, &win, &node);
    if (!t) return G_SOURCE_REMOVE;
    ++gTvCaretTicks;
    t->caretTick = 0;
    tv_show_caret(t); /* sized by now, or waiting again for a size */
    return G_SOURCE_REMOVE;
}

void jx_gtk_textview_set_selection(int win, int node, int start, int len) {
    JxgTv* t = tv_at(win, node);
    if (!t) return;
    GtkTextBuffer* b = buffer_of(t);
    const int from = tv_char_at(t, start), to = tv_char_at(t, (long long)start + len);
    GtkTextIter ins, bound;
    gtk_text_buffer_get_iter_at_offset(b, &ins, to);
    gtk_text_buffer_get_iter_at_offset(b, &bound, from);
    ++gTvQuiet;
    gtk_text_buffer_select_range(b, &ins, &bound);
    tv_show_caret(t);
    --gTvQuiet;
    t->lastStart = start;
    t->lastLen = len;
    /* The caret moved: like a user's move, it drops the typing style (the
     * toolkit pushes a new one after the selection when it wants one). */
    t->typingSet = 0;
}

void jx_gtk_textview_set_typing(int win, int node, int flags, int colour, int size) {
    JxgTv* t = tv_at(win, node);
    if (!t) return;
    t->typingSet = 1;
    t->typingFlags = flags;
    t->typingColour = colour;
    t->typingSize = size;
}

void jx_gtk_textview_focus(int win, int node) {
    JxgTv* t = tv_at(win, node);
    if (t) gtk_widget_grab_focus(t->view);
}

/* ---- look ------------------------------------------------------------------------------ */
/* One style sheet serves every text view: each node's rules are scoped by a
 * class of its own, and the sheet is rebuilt from all of them. */
static void tv_reload_css(void) {
    GString* all = g_string_new(NULL);
    for (int i = 0; i < JXG_MAX_WIN * JXG_MAX_NODE; ++i)
        if (gTvCss[i]) g_string_append(all, gTvCss[i]);
    if (!gTvCssProvider) {
        GdkDisplay* d = gdk_display_get_default();
        if (!d) {
            g_string_free(all, TRUE);
            return;
        }
        gTvCssProvider = gtk_css_provider_new();
        gtk_style_context_add_provider_for_display(d, GTK_STYLE_PROVIDER(gTvCssProvider), 600);
    }
    gtk_css_provider_load_from_data(gTvCssProvider, all->str, -1);
    g_string_free(all, TRUE);
}

void jx_gtk_textview_set_look(int win, int node, int background, int ink, int caret, int selection, int size,
                              int monospace) {
    JxgTv* t = tv_at(win, node);
    if (!t) return;
    char cls[32];
    snprintf(cls, sizeof cls, "jx-tv-%d-%d", win, node);
    gtk_widget_add_css_class(t->view, cls);
    char css[1024];
    size_t n = 0;
#define PUT(...)                                                                      \
    do {                                                                              \
        if (n < sizeof css) {                                                         \
            const int k = snprintf(css + n, sizeof css - n, __VA_ARGS__);             \
            n = k < 0 ? sizeof css : (n + (size_t)k < sizeof css ? n + (size_t)k : sizeof css); \
        }                                                                             \
    } while (0)
    PUT("textview.%s text {", cls);
    if (background) PUT(" background-color: #%06x;", background & 0xFFFFFF);
    if (ink) PUT(" color: #%06x;", ink & 0xFFFFFF);
    if (caret) PUT(" caret-color: #%06x;", caret & 0xFFFFFF);
    else if (ink) PUT(" caret-color: #%06x;", ink & 0xFFFFFF);
    PUT(" }\n");
    /* The font goes on the view's own node: GtkTextView lays its text out in
     * the font of its widget, and the text node's font is never read. */
    if (size > 0 || monospace) {
        PUT("textview.%s {", cls);
        if (size > 0) PUT(" font-size: %dpx;", size);
        if (monospace) PUT(" font-family: monospace;");
        PUT(" }\n");
    }
    if (background) PUT("textview.%s { background-color: #%06x; }\n", cls, background & 0xFFFFFF);
    if (selection) PUT("textview.%s text selection { background-color: #%06x; }\n", cls, selection & 0xFFFFFF);
#undef PUT
    const int i = jxg_index(win, node);
    g_free(gTvCss[i]);
    gTvCss[i] = g_strdup(css);
    tv_reload_css();
}

/* ---- test entries ---------------------------------------------------------------------- */
int jx_gtk_has_textview(int win, int node) { return tv_at(win, node) != NULL; }

void jx_gtk_test_textview_type(int win, int node, const char* text) {
    JxgTv* t = tv_at(win, node);
    if (!t || !text) return;
    type_over_selection(buffer_of(t), text);
}

int jx_gtk_test_textview_key(int win, int node, unsigned keyval, int shift) {
    JxgTv* t = tv_at(win, node);
    if (!t) return 0;
    GdkModifierType state = GDK_CONTROL_MASK | (shift ? GDK_SHIFT_MASK : 0);
    return tv_key(NULL, keyval, 0, state, t->view) ? 1 : 0;
}

int jx_gtk_test_textview_css(char* buf, int cap) {
    if (!buf || cap <= 0) return 0;
    GString* all = g_string_new(NULL);
    for (int i = 0; i < JXG_MAX_WIN * JXG_MAX_NODE; ++i)
        if (gTvCss[i]) g_string_append(all, gTvCss[i]);
    const int n = jx_gtk_copy_text(buf, cap, all->str);
    g_string_free(all, TRUE);
    return n;
}

int jx_gtk_test_textview_focused(int win, int node) {
    JxgTv* t = tv_at(win, node);
    return t && gtk_widget_has_focus(t->view) ? 1 : 0;
}

int jx_gtk_test_textview_sized(int win, int node) {
    JxgTv* t = tv_at(win, node);
    return t && gtk_widget_get_width(t->view) > 0 && gtk_widget_get_height(t->view) > 0 ? 1 : 0;
}

int jx_gtk_test_textview_caret_ticks(void) { return gTvCaretTicks; }

long long jx_gtk_test_textview_frames(int win, int node) {
    JxgTv* t = tv_at(win, node);
    GdkFrameClock* clock = t ? gtk_widget_get_frame_clock(t->view) : NULL;
    return clock ? (long long)gdk_frame_clock_get_frame_counter(clock) : -1;
}

int jx_gtk_test_textview_lines_shown(int win, int node, int* first, int* last, int* caret) {
    JxgTv* t = tv_at(win, node);
    if (!t || !tv_sized(t->view)) return 0;
    GtkTextView* tv = GTK_TEXT_VIEW(t->view);
    GdkRectangle r;
    gtk_text_view_get_visible_rect(tv, &r);
    GtkTextIter top, bottom, at;
    gtk_text_view_get_line_at_y(tv, &top, r.y, NULL);
    gtk_text_view_get_line_at_y(tv, &bottom, r.y + r.height - 1, NULL);
    gtk_text_buffer_get_iter_at_mark(buffer_of(t), &at, gtk_text_buffer_get_insert(buffer_of(t)));
    if (first) *first = gtk_text_iter_get_line(&top);
    if (last) *last = gtk_text_iter_get_line(&bottom);
    if (caret) *caret = gtk_text_iter_get_line(&at);
    return 1;
}

int jx_gtk_test_textview_height(int win, int node) {
    JxgTv* t = tv_at(win, node);
    GtkAdjustment* adj = t ? gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(t->view)) : NULL;
    return adj ? (int)gtk_adjustment_get_upper(adj) : -1;
}

int jx_gtk_test_textview_caret_shown(int win, int node) {
    JxgTv* t = tv_at(win, node);
    return t && gtk_text_view_get_cursor_visible(GTK_TEXT_VIEW(t->view)) ? 1 : 0;
}

int jx_gtk_test_textview_owns_primary(int win, int node) {
    JxgTv* t = tv_at(win, node);
    if (!t) return 0;
    GdkContentProvider* mine = g_object_get_data(G_OBJECT(t->view), "jx-primary");
    return mine && gdk_clipboard_get_content(gtk_widget_get_primary_clipboard(t->view)) == mine ? 1 : 0;
}

/* The text view's own drop target (GtkTextView makes one for text). */
static GtkDropTarget* tv_drop_target(GtkWidget* view) {
    GListModel* list = gtk_widget_observe_controllers(view);
    GtkDropTarget* found = NULL;
    for (guint k = 0; !found && k < g_list_model_get_n_items(list); ++k) {
        GObject* c = g_list_model_get_item(list, k);
        if (GTK_IS_DROP_TARGET(c)) found = GTK_DROP_TARGET(c);
        g_object_unref(c);
    }
    g_object_unref(list);
    return found;
}

int jx_gtk_test_textview_drag_over(int win, int node) {
    JxgTv* t = tv_at(win, node);
    GtkDropTarget* d = t ? tv_drop_target(t->view) : NULL;
    return d && gtk_drop_target_get_current_drop(d) ? 1 : 0;
}

int jx_gtk_test_textview_char_point(int win, int node, int at, int* px, int* py) {
    JxgTv* t = tv_at(win, node);
    if (!t || gtk_widget_get_width(t->view) < 1) return 0;
    GtkTextIter it;
    gtk_text_buffer_get_iter_at_offset(buffer_of(t), &it, at);
    GdkRectangle r;
    gtk_text_view_get_iter_location(GTK_TEXT_VIEW(t->view), &it, &r);
    int wx = 0, wy = 0;
    gtk_text_view_buffer_to_window_coords(GTK_TEXT_VIEW(t->view), GTK_TEXT_WINDOW_WIDGET, r.x + r.width / 4,
                                          r.y + r.height / 2, &wx, &wy);
    double x = 0, y = 0;
    if (!gtk_widget_translate_coordinates(t->view, t->scroll, wx, wy, &x, &y)) return 0;
    if (px) *px = jxg_px(x);
    if (py) *py = jxg_px(y);
    return 1;
}

int jx_gtk_test_clipboard_text(char* buf, int cap) {
    if (buf && cap > 0) buf[0] = 0;
    GdkDisplay* d = gdk_display_get_default();
    GdkContentProvider* p = d ? gdk_clipboard_get_content(gdk_display_get_clipboard(d)) : NULL;
    if (!p) return 0;
    char* text = NULL;
    GValue v = G_VALUE_INIT;
    g_value_init(&v, G_TYPE_STRING);
    if (gdk_content_provider_get_value(p, &v, NULL)) text = g_value_dup_string(&v);
    g_value_unset(&v);
    /* A text view's copy offers a buffer of the copied text. */
    g_value_init(&v, GTK_TYPE_TEXT_BUFFER);
    if (!text && gdk_content_provider_get_value(p, &v, NULL) && g_value_get_object(&v)) {
        GtkTextBuffer* b = g_value_get_object(&v);
        GtkTextIter s, e;
        gtk_text_buffer_get_bounds(b, &s, &e);
        text = gtk_text_buffer_get_text(b, &s, &e, FALSE);
    }
    g_value_unset(&v);
    if (!text) return 0;
    if (buf && cap > 0) snprintf(buf, (size_t)cap, "%s", text);
    g_free(text);
    return 1;
}

void jx_gtk_test_set_clipboard_text(const char* text) {
    GdkDisplay* d = gdk_display_get_default();
    if (d) gdk_clipboard_set_text(gdk_display_get_clipboard(d), text ? text : "");
}

/* ---- forgetting a window --------------------------------------------------------------- */
/* Every record of the closing window goes, with its style rules: the widgets
 * die with the window, and a later window may get the same handle. */
void jxg_textviews_forget(int win) {
    if (!jxg_handle_ok(win)) return;
    int hadCss = 0;
    for (int node = 0; node < JXG_MAX_NODE; ++node) {
        const int i = jxg_index(win, node);
        if (gTv[i] && gTv[i]->blinkId) g_source_remove(gTv[i]->blinkId);
        if (gTv[i] && gTv[i]->walkText) {
            g_string_free(gTv[i]->walkText, TRUE);
            g_array_free(gTv[i]->walkRuns, TRUE);
            g_array_free(gTv[i]->walkEnds, TRUE);
        }
        g_free(gTv[i]);
        gTv[i] = NULL;
        if (gTvCss[i]) {
            g_free(gTvCss[i]);
            gTvCss[i] = NULL;
            hadCss = 1;
        }
    }
    if (hadCss) tv_reload_css();
}

