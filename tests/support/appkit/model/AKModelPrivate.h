/* What the model's source files share: the state record behind every model
 * object, the log, and the drawing state bitmap contexts rasterise with. */
#ifndef AK_MODEL_PRIVATE_H
#define AK_MODEL_PRIVATE_H

#include "drivers/appkit/JXAppKitSDK.h"

/* One state record for every model object, whatever its class. */
typedef struct AKState {
    int32_t refs;
    NSRect frame;
    id a, b, c, d;          /* class-specific object references (see each class) */
    char* text;             /* strings, titles, names */
    double dv[8];
    int64_t iv[12];
    SEL sel;
    id* items;              /* arrays; dictionaries keep keys then values */
    int32_t count;
    void* blk;              /* a copied block */
    id e, f;                /* more class-specific object references */
    int64_t* ints;          /* integer lists (index sets) */
    int32_t nints;
    void* ext;              /* a class's own record, freed by its dealloc */
} AKState;

static inline AKState* S(id o) { return (AKState*)((NSObject*)o)->jxModel; }

void ak_log(const char* fmt, ...);
/* An application-modal loop for window (an alert's or a dialog's runModal):
 * serves timers and the main queue until stop: breaks it (1) or abortModal
 * does (2); 0 at the run limit. Meanwhile the user's input reaches only that window. */
int32_t ak_model_modal_loop(NSWindow* window);
/* Ends the innermost modal loop as abortModal does (2). */
void ak_model_abort_modal(void);
/* stopModal during a pass of runModalSession: ends the pass; 0 when no pass runs. */
int32_t ak_model_stop_session_pass(void);
void ak_set(id* slot, id v);
const char* ak_str(id s);

/* The one Core Graphics context; the translation of each saved state is
 * kept for bitmap contexts. */
struct CGContext {
    int depth;
    double tx, ty;
    double savedX[64], savedY[64];
};

@interface NSObject (AKModelShared)
- (void)jxDealloc;
@end

extern double g_backingScale;          /* pixels per point of cached-display bitmaps */
extern NSGraphicsContext* g_currentContext;
extern double g_fill[4];               /* the fill colour, r g b a in 0..1 */
CGContextRef ak_model_cg(void);
NSWindow* ak_window_numbered(NSInteger n);
/* w becomes the key window (its delegate hears windowDidBecomeKey:), unless
 * a modal session of another window runs. */
void ak_make_key(NSWindow* w);
/* A window comes on screen, key or not (its key view loop, its views' tracking areas). */
void ak_window_shown(NSWindow* w);
/* Where an action without a target goes: up the key window's responder chain, then the application. */
id ak_target_for_action(SEL action);

/* Bitmap contexts (AKModelServices.m): a view drawn into a bitmap, and rect
 * fills that land in the current one. */
void ak_model_draw_into_bitmap(NSView* view, NSRect rect, NSBitmapImageRep* rep);
void ak_model_raster_fill(NSRect r, const double* rgba, int clear);
/* A path's fill (its element text) in the current bitmap, non-zero winding. */
void ak_model_raster_path(const char* elements, const double* rgba);
/* Draws a view at once (what -display does after clearing its mark). */
void ak_model_display_now(NSView* view);

/* A field's editing (AKModelText.m): the user's typing recorded with the
 * window's undo manager, a field going, and how an undone step reaches the
 * field (AKModel.m: its text, and its delegate told). */
void ak_field_editor_typed(id field, const char* before, const char* after);
void ak_field_editor_forget(id field);
void ak_model_field_set_edited(id field, const char* text);
/* The window's field editor (AKModelText.m): a field starts editing with
 * it, and a window going takes its editor along. */
void ak_field_editor_begin(id field);
int ak_field_editor_edits(id r, id field);
void ak_field_editor_window_gone(NSWindow* w);
/* The text a key event types, null for a key that types none
 * (AKModelText.m), and whether a field's whole text is selected (AKModel.m). */
const char* ak_model_typed_text(NSEvent* e);
BOOL ak_model_field_all_selected(id field);
/* The window's Tab (AKModel.m), which the bridge itself never sends. */
@interface NSWindow (AKModelKeyViews)
- (void)selectNextKeyView:(id)sender;
@end

#endif
