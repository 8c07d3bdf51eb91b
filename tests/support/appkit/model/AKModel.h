/* A thin model of the AppKit subset the bridge uses, for running the bridge
 * on Linux: windows and views, events and the event queue, a deterministic
 * main queue with timers and display links on a virtual clock, a recording
 * graphics context, and fonts with fixed metrics. Each behaviour follows one
 * sentence of what the bridge relies on; nothing more is modelled.
 *
 * This is the C side for tests: inspection and scripting. */
#ifndef AK_MODEL_H
#define AK_MODEL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- virtual clock and main queue ---- */
double ak_model_now(void);                  /* seconds; starts at 0 */
/* Serves the main queue, timers and display links up to now + secs, as the
 * run loop would while waiting (no events are taken). */
void ak_model_advance(double secs);
int32_t ak_model_pending_blocks(void);      /* blocks queued on the main queue */
/* Queues fn(arg) on the main queue to run `delay` seconds from now. */
void ak_model_at(double delay, void (*fn)(void* arg), void* arg);
/* Upper bound of virtual time one native loop may run before it gives up. */
void ak_model_set_run_limit(double secs);

/* ---- recording context: one line per drawing call ---- */
void ak_model_log_clear(void);
int32_t ak_model_log_count(void);
const char* ak_model_log_line(int32_t i);
/* Calls fn with a recording context current, as a display pass does. */
void ak_model_with_context(void (*fn)(void* arg), void* arg);

/* ---- windows and events ---- */
int32_t ak_model_last_window_number(void);
int32_t ak_model_window_visible(int32_t windowNumber);
int32_t ak_model_window_delegate_set(int32_t windowNumber);
const char* ak_model_window_title(int32_t windowNumber);
/* Top-left corner of the window frame in top-down screen coordinates. */
void ak_model_window_topleft(int32_t windowNumber, double* x, double* y);
/* Appends a native event for a window (window coordinates, y up). */
void ak_model_post_event(int32_t windowNumber, int32_t type, double x, double y, uint64_t flags, double deltaY,
                         int32_t precise, const char* chars);
/* The user clicks the window's close button. */
void ak_model_user_close(int32_t windowNumber);
/* The user drags the window's corner to a new content size. */
void ak_model_user_resize(int32_t windowNumber, double w, double h);
int32_t ak_model_queued_events(void);
/* Tracking areas of the window's draw view: their number, and the options
 * of the first. AppKit asks views to update them when shown or resized. */
int32_t ak_model_tracking_areas(int32_t windowNumber, uint64_t* options);
/* Pixels per point of new cached-display bitmaps (2 on a Retina screen). */
void ak_model_set_backing_scale(double s);
/* Size in pixels of the last bitmap a view drew itself into. */
void ak_model_last_bitmap(int32_t* w, int32_t* h);

/* ---- pacing ---- */
void ak_model_set_display_links(int32_t available);
int32_t ak_model_live_timers(void);
double ak_model_timer_interval(int32_t i);      /* of the i-th live timer */
int32_t ak_model_live_links(void);
double ak_model_link_fps(int32_t i);            /* preferred rate, 0 = the display's */
const char* ak_model_link_source(int32_t i);    /* "view" or "screen" */

/* ---- process ---- */
int32_t ak_model_activities(void);
const char* ak_model_last_activity_reason(void);
uint64_t ak_model_last_activity_options(void);
int32_t ak_model_activation_policy(void);
int32_t ak_model_app_delegate_set(void);

#ifdef __cplusplus
}
#endif

#endif
