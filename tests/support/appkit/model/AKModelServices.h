/* The model's services, panels, GL and bitmaps, C side for tests: what the
 * bridge stored, played, showed and drew, and the user's answers to its
 * modal dialogs. */
#ifndef AK_MODEL_SERVICES_H
#define AK_MODEL_SERVICES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- user defaults: the domain "" is the standard defaults ---- */
/* The stored value, or null. */
const char* ak_model_default(const char* domain, const char* key);
int32_t ak_model_default_count(void);
int32_t ak_model_default_syncs(void);
void ak_model_defaults_clear(void);
/* Whether the defaults database can be written (a full disk, a locked
 * preferences folder): when not, synchronize answers NO. */
void ak_model_set_defaults_writable(int32_t writable);
/* The suite name the platform refuses (the application's own identifier). */
#define AK_MODEL_APP_ID "com.jaxtor.model"

/* ---- sounds ---- */
int32_t ak_model_sounds_made(void);
/* Bytes of the last sound's data (copied), and their number. */
const uint8_t* ak_model_last_sound(int32_t* size);
/* Every sound made so far stops playing. */
void ak_model_sounds_finish(void);

/* ---- the user's answers to modal dialogs ---- */
/* The alert button the user presses (0 = first); the response is 1000 + it. */
void ak_model_alert_press(int32_t button);
/* The next alert is answered by a key instead ("\033" Escape, "\r"
 * Return): the button whose key equivalent it is; 1 from
 * ak_model_alert_key_pressed when one was, 0 when the key did nothing. */
void ak_model_alert_key(const char* key);
int32_t ak_model_alert_key_pressed(void);
/* On: an alert, the open or save panel and runModalForWindow: wait,
 * unanswered, until stop: (or stopModal) ends their modal loop. */
void ak_model_alert_waits(int32_t on);
/* The last alert: style, message, informative text, button titles joined by '|'. */
int32_t ak_model_alert_style(void);
const char* ak_model_alert_text(int32_t which); /* 0 message, 1 informative, 2 buttons */
/* The open or save panel's response and the chosen path (null: no URL). */
void ak_model_panel_answer(int32_t response, const char* path);
/* What the last panel was given: "open" or "save", then prompt, message,
 * directory and name, each "" when not set. */
const char* ak_model_panel_setting(int32_t which);
/* The accessory button the user presses in a chooser ("Select", "Cancel";
 * null: the modal run ends with code -1000); for the font chooser the font
 * the user picks first (null family: none). */
void ak_model_chooser_answer(const char* button, double r, double g, double b);
void ak_model_font_pick(const char* family, double size, int32_t bold, int32_t italic);
/* The modal runs so far and whether the last left its panel on screen. */
int32_t ak_model_modal_runs(void);
int32_t ak_model_panel_visible(void);
int32_t ak_model_font_target_set(void);

/* ---- GL ---- */
/* Samples of the multisample renderbuffers (0: none offered), and the size
 * limit of textures, renderbuffers and viewports. */
void ak_model_gl_limits(int32_t maxSamples, int32_t maxSize);
/* Live GL objects (textures, framebuffers, renderbuffers) and contexts. */
int32_t ak_model_gl_live(void);
int32_t ak_model_gl_contexts(void);

/* ---- drag and drop ---- */
/* A drag over the window's draw view at (x, y) in window coordinates (y up):
 * phase 0 entered, 1 updated, 2 exited, 3 dropped. The pasteboard holds the
 * row string (null: none) and the files, one a line ("http:..." lines are
 * not file URLs). The target's answer; -1 without a draw view. */
int64_t ak_model_drag(int32_t windowNumber, int32_t phase, double x, double y, const char* row, const char* files);
/* The same for a drag from another program: its pasteboard holds the file
 * URLs of `files` (lines) and, when `plain` is set, that plain string. */
int64_t ak_model_drag_offer(int32_t windowNumber, int32_t phase, double x, double y, const char* plain,
                            const char* files);

/* ---- bitmaps ---- */
/* The word 0xAARRGGBB (straight alpha) at (x, y) of the last bitmap a view
 * drew itself into; -1 outside it or without one. */
int64_t ak_model_bitmap_pixel(int32_t x, int32_t y);

#ifdef __cplusplus
}
#endif

#endif
