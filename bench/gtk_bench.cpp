// Benchmarks of the Linux GTK build, each next to what an application would
// otherwise write in the same binary:
//   - run to first painted frame of a gallery window of self-drawn views,
//     against a plain GTK 4 window with a drawing area painted with Cairo
//     (the same picture); warm cycles in this process, cold ones each in a
//     fresh copy of this program (GTK starts only once per process);
//   - a window of 36 native controls opened in a running program until its
//     first painted frame, against the same GTK widgets at the same places in
//     a plain GTK 4 window, both timed to the window's frame clock;
//   - a full repaint of a window of 1,000 self-drawn views, against Cairo alone
//     drawing the same rectangles and texts into an image surface;
//   - hit tests and absolute frames in trees of 10,000 nodes at different
//     depths, against a recursive walk over a std::vector tree. These need no
//     display: the node store of a driver that never booted serves them.
// Needs a display for the first two: scripts/run-bench.sh gives it one.
//
// Sections: clock and guards · gallery views · plain GTK gallery · run to first
// paint · native controls · cold runs in a child process · full repaint · tree
// queries · main.
#include <benchmark/benchmark.h>

#include <gtk/gtk.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bridge-gtk/jx_gtk.h"
#include "demo/GalleryViews.h"
#include "toolkit/controls/JXButton.h"
#include "toolkit/controls/JXCheckbox.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXGraphics.h"
#include "toolkit/core/JXPlatform.h"
#include "toolkit/core/JXView.h"
#include "toolkit/core/JXViewTree.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/drawing/JXPainter.h"
#include "toolkit/drawing/JXShapePath.h"
#include "toolkit/text/JXTextField.h"

extern char** environ;

namespace {

// ---- clock and guards ---------------------------------------------------------------------
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t0, Clock::time_point t1) {
    return std::chrono::duration<double>(t1 - t0).count();
}

// Set by the last view of a gallery when it has been painted.
bool gWatching = false;
bool gPainted = false;
Clock::time_point gPaintedAt;

void framePainted() {
    if (!gWatching) return;
    gWatching = false;
    gPainted = true;
    gPaintedAt = Clock::now();
    if (gApp) gApp->stop();
}

// A paint that never comes ends the wait instead of hanging the run.
constexpr guint kPaintTimeoutMs = 10000;
gboolean giveUp(gpointer flag) {
    *static_cast<bool*>(flag) = true;
    if (gApp) gApp->stop();
    return G_SOURCE_REMOVE;
}

// Times one cycle per iteration: `cycle` answers its seconds, or below 0 when
// it failed, which ends the benchmark with `failure`.
template <class Cycle>
void timeCycles(benchmark::State& state, Cycle cycle, const char* failure) {
    for (auto _ : state) {
        const double s = cycle();
        if (s < 0) {
            state.SkipWithError(failure);
            break;
        }
        state.SetIterationTime(s);
    }
}

// ---- gallery views ------------------------------------------------------------------------
// The demo's gallery (demo/GalleryViews.h): a backdrop with a title bar and
// three panels of rectangles, strokes and shapes.
constexpr int32_t kGalleryW = 480, kGalleryH = 360;

// The last panel of the window's walk: its end is the end of the frame.
class Shapes : public gallery::Shapes {
public:
    void drawRect(JXGraphics* g, JXRect r) override {
        gallery::Shapes::drawRect(g, r);
        framePainted();
    }
};
using gallery::Backdrop;
using gallery::Strokes;
using gallery::Swatches;

// Opens the gallery window when the application starts: by default the view
// tree is built first and the window opens with it; with `addAfterOpen` the
// window opens with the backdrop and the panels are added to the open window.
class GalleryDelegate : public JXApplicationDelegate {
public:
    explicit GalleryDelegate(bool addAfterOpen = false) : addAfterOpen_(addAfterOpen) {}
    int32_t applicationDidStart(JXApplication* app) override {
        const JXRect frame{0, 0, kGalleryW, kGalleryH};
        window = make<JXWindow>();
        Ref<Backdrop> root = make<Backdrop>();
        Ref<JXViewTree> tree;
        if (addAfterOpen_) {
            window->open("Jaxtor gallery", frame, root.get());
        } else {
            tree = make<JXViewTree>();
            root->attachTo(tree.get(), frame);
        }
        root->addSubview(make<Swatches>().get(), JXRect{20, 64, 220, 100});
        root->addSubview(make<Strokes>().get(), JXRect{250, 64, 210, 130});
        root->addSubview(make<Shapes>().get(), JXRect{20, 220, 300, 90});
        if (!addAfterOpen_) window->openWithTree("Jaxtor gallery", frame, tree.get());
        app->addWindow(window.get());
        return window->isOpen() ? 0 : 3;
    }
    Ref<JXWindow> window;

private:
    bool addAfterOpen_;
};

// ---- plain GTK gallery --------------------------------------------------------------------
// The same picture drawn with Cairo in a GtkDrawingArea.
void cairoText(cairo_t* cr, const char* s, double x, double y, double size, bool bold, double r, double g, double b,
               double a) {
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);
    cairo_set_source_rgba(cr, r, g, b, a);
    cairo_move_to(cr, x, y + fe.ascent);
    cairo_show_text(cr, s);
    cairo_new_path(cr);
}

void fillRgb(cairo_t* cr, double x, double y, double w, double h, int r, int g, int b, int a = 255) {
    cairo_set_source_rgba(cr, r / 255.0, g / 255.0, b / 255.0, a / 255.0);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
}

void drawPlainGallery(GtkDrawingArea*, cairo_t* cr, int width, int height, gpointer paintedAtPtr) {
    fillRgb(cr, 0, 0, width, height, 244, 246, 250);
    fillRgb(cr, 0, 0, width, 44, 38, 70, 140);
    cairoText(cr, "Jaxtor gallery", 16, 11, 20, true, 1, 1, 1, 1);
    // Swatches at (20, 64).
    static const int colours[][3] = {{220, 60, 50}, {240, 170, 30}, {70, 170, 80}, {40, 120, 220}, {140, 70, 190}};
    for (int i = 0; i < 5; ++i) fillRgb(cr, 20 + i * 44, 64, 36, 36, colours[i][0], colours[i][1], colours[i][2]);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 2);
    cairo_rectangle(cr, 21, 111, 210, 22);
    cairo_stroke(cr);
    fillRgb(cr, 40, 104, 80, 36, 255, 255, 255, 150);
    cairoText(cr, "Rectangles, outlines and alpha", 24, 144, 13, false, 0, 0, 0, 1);
    // Strokes at (250, 64).
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 6);
    cairo_set_source_rgb(cr, 230 / 255.0, 90 / 255.0, 40 / 255.0);
    cairo_move_to(cr, 254, 124);
    cairo_curve_to(cr, 300, 54, 360, 194, 450, 94);
    cairo_stroke(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    const double dash[] = {12, 6};
    cairo_set_dash(cr, dash, 2, 0);
    cairo_set_line_width(cr, 3);
    cairo_set_source_rgb(cr, 40 / 255.0, 120 / 255.0, 220 / 255.0);
    cairo_move_to(cr, 254, 164);
    cairo_line_to(cr, 450, 164);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    cairoText(cr, "Curves, caps and dashes", 254, 176, 13, false, 0, 0, 0, 1);
    // Shapes at (20, 220).
    const double r = 14, x = 20, y = 220, w = 90, h = 60;
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -G_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, G_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, G_PI / 2, G_PI);
    cairo_arc(cr, x + r, y + r, r, G_PI, 3 * G_PI / 2);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 70 / 255.0, 170 / 255.0, 80 / 255.0);
    cairo_fill(cr);
    cairo_arc(cr, 160, 250, 28, 0, 2 * G_PI);
    cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
    cairo_fill(cr);
    const int star[] = {200, 2, 208, 24, 232, 24, 212, 38, 220, 60, 200, 46, 180, 60, 188, 38, 168, 24, 192, 24};
    cairo_move_to(cr, 20 + star[0], 220 + star[1]);
    for (int i = 1; i < 10; ++i) cairo_line_to(cr, 20 + star[2 * i], 220 + star[2 * i + 1]);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 240 / 255.0, 170 / 255.0, 30 / 255.0);
    cairo_fill(cr);
    cairoText(cr, "Round rectangles, discs and polygons", 20, 290, 13, false, 30 / 255.0, 30 / 255.0, 30 / 255.0, 1);
    // The end of the frame, as for the toolkit's gallery: not the end of the
    // main-loop iteration that painted it.
    auto* paintedAt = static_cast<Clock::time_point*>(paintedAtPtr);
    if (*paintedAt == Clock::time_point{}) *paintedAt = Clock::now();
}

// Opens a plain GTK window of the gallery, iterates the main loop until its
// first paint has run, closes it, and answers the seconds from t0 to the end
// of that paint; negative when no paint came.
double plainGtkFirstPaint(Clock::time_point t0) {
    Clock::time_point paintedAt{};
    bool gaveUp = false;
    GtkWidget* win = gtk_window_new();
    gtk_window_set_title(GTK_WINDOW(win), "GTK gallery");
    gtk_window_set_default_size(GTK_WINDOW(win), kGalleryW, kGalleryH);
    GtkWidget* area = gtk_drawing_area_new();
    gtk_drawing_area_set_content_width(GTK_DRAWING_AREA(area), kGalleryW);
    gtk_drawing_area_set_content_height(GTK_DRAWING_AREA(area), kGalleryH);
    gtk_drawing_area_set_draw_func(GTK_DRAWING_AREA(area), drawPlainGallery, &paintedAt, nullptr);
    gtk_window_set_child(GTK_WINDOW(win), area);
    gtk_window_present(GTK_WINDOW(win));
    const guint timer = g_timeout_add(kPaintTimeoutMs, giveUp, &gaveUp);
    while (paintedAt == Clock::time_point{} && !gaveUp) g_main_context_iteration(nullptr, TRUE);
    if (!gaveUp) g_source_remove(timer);
    gtk_window_destroy(GTK_WINDOW(win));
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
    return paintedAt != Clock::time_point{} ? secondsSince(t0, paintedAt) : -1.0;
}

// ---- run to first paint -------------------------------------------------------------------
// The process's application, made (and so its driver installed) on first use.
JXApplication* processApp() {
    static Ref<JXApplication> app = make<JXApplication>();
    return app.get();
}

// Runs the application with the gallery delegate until the gallery's first
// frame is painted; answers the seconds from the call of run to the end of
// that paint (negative when run failed or no paint came) and closes the window.
double jaxtorFirstPaint(JXApplication* app, bool addAfterOpen) {
    Ref<GalleryDelegate> delegate = make<GalleryDelegate>(addAfterOpen);
    app->setDelegate(delegate.get());
    bool gaveUp = false;
    const guint timer = g_timeout_add(kPaintTimeoutMs, giveUp, &gaveUp);
    gPainted = false;
    gWatching = true;
    const Clock::time_point t0 = Clock::now();
    const int32_t r = app->run();
    gWatching = false;
    if (!gaveUp) g_source_remove(timer);
    const double s = r == 0 && gPainted ? secondsSince(t0, gPaintedAt) : -1.0;
    if (delegate->window) app->closeWindow(delegate->window.get());
    app->setDelegate(nullptr);
    return s;
}

// The bridge gives out 63 window handles in the life of a process, so these
// cycles have a fixed count (and the process some handles to spare).
constexpr int kWarmCycles = 15;

void jaxtorWarmCycles(benchmark::State& state, bool addAfterOpen) {
    JXApplication* app = processApp();
    if (!app->boot()) {
        state.SkipWithError("no display");
        return;
    }
    // The process's first window pays GTK's one-time set-up (the cold
    // benchmarks measure that): one untimed cycle first.
    if (jaxtorFirstPaint(app, addAfterOpen) < 0) {
        state.SkipWithError("the gallery window was never painted (or no window handle was left)");
        return;
    }
    timeCycles(state, [&] { return jaxtorFirstPaint(app, addAfterOpen); },
               "the gallery window was never painted (or no window handle was left)");
}

void BM_RunToFirstPaint_Jaxtor(benchmark::State& state) { jaxtorWarmCycles(state, false); }
void BM_RunToFirstPaint_JaxtorAddAfterOpen(benchmark::State& state) { jaxtorWarmCycles(state, true); }

void BM_RunToFirstPaint_PlainGtk(benchmark::State& state) {
    if (!processApp()->boot()) {  // GTK starts once; the plain window needs it running
        state.SkipWithError("no display");
        return;
    }
    if (plainGtkFirstPaint(Clock::now()) < 0) {
        state.SkipWithError("the plain GTK window was never painted");
        return;
    }
    timeCycles(state, [&] { return plainGtkFirstPaint(Clock::now()); }, "the plain GTK window was never painted");
}

// ---- native controls -------------------------------------------------------------------------
// Nine rows of a label, a button, a check box and a text field: controls GTK
// draws on both sides. Each side opens its window in the running program and
// is timed from before the window is made to the end of the first frame its
// surface paints while the window is mapped (the frame clock's after-paint).
constexpr int kControlRows = 9;
constexpr int32_t kControlsW = 480, kControlsH = 16 + kControlRows * 32;
struct ControlPlace {
    int x, w;
};
constexpr ControlPlace kLabelAt{16, 100}, kButtonAt{124, 100}, kCheckAt{232, 100}, kFieldAt{340, 124};
int controlY(int row) { return 8 + row * 32; }

// The seconds from t0 to the end of win's first painted frame while mapped;
// negative when none came within the bound.
double untilFirstFrame(GtkWidget* win, Clock::time_point t0) {
    GdkSurface* surface = win ? gtk_native_get_surface(GTK_NATIVE(win)) : nullptr;
    if (!surface) return -1.0;
    struct Wait {
        GtkWidget* win;
        Clock::time_point at{};
    } wait{win};
    GdkFrameClock* clock = gdk_surface_get_frame_clock(surface);
    const gulong id = g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer p) {
                                           auto* w = static_cast<Wait*>(p);
                                           if (w->at == Clock::time_point{} && gtk_widget_get_mapped(w->win))
                                               w->at = Clock::now();
                                       }),
                                       &wait);
    bool gaveUp = false;
    const guint timer = g_timeout_add(
        kPaintTimeoutMs, +[](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &gaveUp);
    while (wait.at == Clock::time_point{} && !gaveUp) g_main_context_iteration(nullptr, TRUE);
    if (!gaveUp) g_source_remove(timer);
    g_signal_handler_disconnect(clock, id);
    return wait.at != Clock::time_point{} ? secondsSince(t0, wait.at) : -1.0;
}

int countWidgets(GtkWidget* w, GType type) {
    if (!w) return 0;
    int n = G_TYPE_CHECK_INSTANCE_TYPE(w, type) ? 1 : 0;
    for (GtkWidget* c = gtk_widget_get_first_child(w); c; c = gtk_widget_get_next_sibling(c)) n += countWidgets(c, type);
    return n;
}

// The toolkit's window of native controls, built before it opens as an
// application builds a window; closed after its first frame.
double jaxtorControlsFirstPaint() {
    const Clock::time_point t0 = Clock::now();
    const JXRect frame{0, 0, kControlsW, kControlsH};
    Ref<JXViewTree> tree = make<JXViewTree>();
    Ref<JXView> root = make<JXView>();
    root->attachTo(tree.get(), frame);
    for (int r = 0; r < kControlRows; ++r) {
        const int16_t y = int16_t(controlY(r));
        Ref<JXLabel> label = make<JXLabel>();
        label->setText("Label");
        root->addSubview(label.get(), JXRect{int16_t(kLabelAt.x), y, int16_t(kLabelAt.w), 24});
        Ref<JXButton> button = make<JXButton>();
        button->setTitle("Button");
        root->addSubview(button.get(), JXRect{int16_t(kButtonAt.x), y, int16_t(kButtonAt.w), 28});
        Ref<JXCheckbox> check = make<JXCheckbox>();
        check->setTitle("Check");
        check->setChecked(r % 2 == 1);
        root->addSubview(check.get(), JXRect{int16_t(kCheckAt.x), y, int16_t(kCheckAt.w), 24});
        Ref<JXTextField> field = make<JXTextField>();
        field->setText("Text");
        root->addSubview(field.get(), JXRect{int16_t(kFieldAt.x), y, int16_t(kFieldAt.w), 26});
    }
    Ref<JXWindow> window = make<JXWindow>();
    window->openWithTree("Jaxtor controls", frame, tree.get());
    GtkWidget* top = nullptr;
    GListModel* tops = gtk_window_get_toplevels();
    for (guint i = 0; i < g_list_model_get_n_items(tops) && !top; ++i) {
        auto* w = static_cast<GtkWidget*>(g_list_model_get_item(tops, i));
        if (GPOINTER_TO_INT(g_object_get_data(G_OBJECT(w), "jx-handle")) == window->handle()) top = w;
        g_object_unref(w);
    }
    double s = window->isOpen() ? untilFirstFrame(top, t0) : -1.0;
    // Native, as on GTK's side: the window holds GTK's buttons and check boxes.
    if (countWidgets(top, GTK_TYPE_BUTTON) < kControlRows || countWidgets(top, GTK_TYPE_CHECK_BUTTON) < kControlRows)
        s = -1.0;
    window->close();
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
    return s;
}

// The same widgets at the same places, as a plain GTK program builds them.
double plainGtkControlsFirstPaint() {
    const Clock::time_point t0 = Clock::now();
    GtkWidget* win = gtk_window_new();
    gtk_window_set_title(GTK_WINDOW(win), "GTK controls");
    gtk_window_set_default_size(GTK_WINDOW(win), kControlsW, kControlsH);
    GtkWidget* fixed = gtk_fixed_new();
    for (int r = 0; r < kControlRows; ++r) {
        const int y = controlY(r);
        GtkWidget* label = gtk_label_new("Label");
        gtk_widget_set_size_request(label, kLabelAt.w, 24);
        gtk_fixed_put(GTK_FIXED(fixed), label, kLabelAt.x, y);
        GtkWidget* button = gtk_button_new_with_label("Button");
        gtk_widget_set_size_request(button, kButtonAt.w, 28);
        gtk_fixed_put(GTK_FIXED(fixed), button, kButtonAt.x, y);
        GtkWidget* check = gtk_check_button_new_with_label("Check");
        gtk_check_button_set_active(GTK_CHECK_BUTTON(check), r % 2 == 1);
        gtk_widget_set_size_request(check, kCheckAt.w, 24);
        gtk_fixed_put(GTK_FIXED(fixed), check, kCheckAt.x, y);
        GtkWidget* field = gtk_entry_new();
        gtk_editable_set_text(GTK_EDITABLE(field), "Text");
        gtk_widget_set_size_request(field, kFieldAt.w, 26);
        gtk_fixed_put(GTK_FIXED(fixed), field, kFieldAt.x, y);
    }
    gtk_window_set_child(GTK_WINDOW(win), fixed);
    gtk_window_present(GTK_WINDOW(win));
    const double s = untilFirstFrame(win, t0);
    gtk_window_destroy(GTK_WINDOW(win));
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
    return s;
}

template <class Cycle>
void controlsCycles(benchmark::State& state, Cycle cycle) {
    if (!processApp()->boot()) {
        state.SkipWithError("no display");
        return;
    }
    // The process's first window of these widgets pays for their styles: one
    // untimed cycle first, on each side.
    if (cycle() < 0) {
        state.SkipWithError("the controls window was never painted");
        return;
    }
    timeCycles(state, cycle, "the controls window was never painted");
}
void BM_ControlsWindowFirstPaint_Jaxtor(benchmark::State& state) { controlsCycles(state, jaxtorControlsFirstPaint); }
void BM_ControlsWindowFirstPaint_PlainGtk(benchmark::State& state) {
    controlsCycles(state, plainGtkControlsFirstPaint);
}

// ---- cold runs in a child process -----------------------------------------------------------
// `--cold-first-paint=jaxtor|gtk`: this program's child mode. It measures one
// cold start (GTK not yet started in the process) and prints the seconds.
int coldChild(const char* which) {
    double s = -1.0;
    if (std::strcmp(which, "jaxtor") == 0) {
        Ref<JXApplication> app = make<JXApplication>();
        s = jaxtorFirstPaint(app.get(), false);
    } else if (std::strcmp(which, "gtk") == 0) {
        const Clock::time_point t0 = Clock::now();
        if (gtk_init_check()) s = plainGtkFirstPaint(t0);
    }
    std::printf("%.9f\n", s);
    std::fflush(stdout);
    // Nothing of the process is needed any more; its teardown is not measured.
    _exit(s < 0 ? 1 : 0);
}

// Runs this program in child mode and answers the seconds it printed, or -1.
// With `noGL` the child runs with GL turned off and GTK's Cairo renderer.
double runColdChild(const char* which, bool noGL) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (!noGL || (std::strncmp(*e, "GDK_DEBUG=", 10) != 0 && std::strncmp(*e, "GSK_RENDERER=", 13) != 0))
            env.emplace_back(*e);
    if (noGL) {
        env.emplace_back("GDK_DEBUG=gl-disable");
        env.emplace_back("GSK_RENDERER=cairo");
    }
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    int fds[2];
    if (pipe(fds) != 0) return -1.0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::string flag = std::string("--cold-first-paint=") + which;
    char exe[] = "/proc/self/exe";
    char* argv[] = {exe, flag.data(), nullptr};
    pid_t pid = 0;
    const int err = posix_spawn(&pid, exe, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string out;
    if (err == 0) {
        char buf[128];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, size_t(n));
    }
    close(fds[0]);
    if (err != 0) return -1.0;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1.0;
    char* end = nullptr;
    const double s = std::strtod(out.c_str(), &end);
    return end != out.c_str() ? s : -1.0;
}

// Argument 0: GTK's default renderer (GL, on llvmpipe under Xvfb); 1: no GL.
void coldFirstPaint(benchmark::State& state, const char* which) {
    const bool noGL = state.range(0) != 0;
    timeCycles(state, [&] { return runColdChild(which, noGL); }, "the cold child run failed (no display?)");
    state.SetLabel(noGL ? "no GL, Cairo renderer" : "default renderer");
}
void BM_ColdRunToFirstPaint_Jaxtor(benchmark::State& state) { coldFirstPaint(state, "jaxtor"); }
void BM_ColdRunToFirstPaint_PlainGtk(benchmark::State& state) { coldFirstPaint(state, "gtk"); }

// ---- full repaint ---------------------------------------------------------------------------
// A 40 x 25 grid of 24 x 20 views, each filling its rectangle and drawing its number.
constexpr int32_t kCols = 40, kRows = 25, kCellW = 24, kCellH = 20;
constexpr int32_t kGridW = kCols * kCellW, kGridH = kRows * kCellH;
int64_t gCellDraws = 0;

void cellColour(int n, int* r, int* g, int* b) {
    *r = 60 + (n * 37) % 180;
    *g = 60 + (n * 71) % 180;
    *b = 60 + (n * 113) % 180;
}

class Cell : public JXView {
public:
    explicit Cell(int n) : n_(n) {
        std::snprintf(label_, sizeof label_, "%d", n);
        cellColour(n, &r_, &g_, &b_);
    }
    void drawRect(JXGraphics* g, JXRect) override {
        ++gCellDraws;
        g->fillRectRGB(bounds(), r_, g_, b_);
        g->drawText(label_, 2, 3, 1, 11);
    }

private:
    int n_;
    int r_ = 0, g_ = 0, b_ = 0;
    char label_[8];
};

class GridBackground : public JXView {
public:
    void drawRect(JXGraphics* g, JXRect) override { g->fillRectRGB(bounds(), 255, 255, 255); }
};

void BM_FullRepaint1000Views_Jaxtor(benchmark::State& state) {
    if (!processApp()->boot()) {
        state.SkipWithError("no display");
        return;
    }
    Ref<JXWindow> win = make<JXWindow>();
    Ref<GridBackground> root = make<GridBackground>();
    win->open("1,000 views", JXRect{0, 0, kGridW, kGridH}, root.get());
    if (!win->isOpen()) {
        state.SkipWithError("no window handle left (the bridge gives out 63 per process)");
        return;
    }
    for (int n = 0; n < kCols * kRows; ++n)
        root->addSubview(make<Cell>(n).get(),
                         JXRect{int16_t(n % kCols * kCellW), int16_t(n / kCols * kCellH), kCellW, kCellH});
    // One checked paint first: every view drawn, and a cell's colour where it belongs.
    gCellDraws = 0;
    win->displayAll();
    jx_gtk_render(win->handle());
    int r, g, b;
    cellColour(517, &r, &g, &b);
    const int want = (r << 16) | (g << 8) | b;
    const int got = jx_gtk_pixel(517 % kCols * kCellW + kCellW - 2, 517 / kCols * kCellH + kCellH - 2) & 0xFFFFFF;
    if (gCellDraws != kCols * kRows || got != want) {
        state.SkipWithError("the repaint did not draw every view where it belongs");
        win->close();
        return;
    }
    for (auto _ : state) {
        win->displayAll();
        jx_gtk_render(win->handle());
    }
    state.counters["views"] = kCols * kRows;
    state.counters["per_view"] =
        benchmark::Counter(double(kCols * kRows), benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
    win->close();
}

void BM_FullRepaint1000Views_Cairo(benchmark::State& state) {
    std::vector<std::string> labels;
    std::vector<int> colours;
    for (int n = 0; n < kCols * kRows; ++n) {
        labels.push_back(std::to_string(n));
        int r, g, b;
        cellColour(n, &r, &g, &b);
        colours.insert(colours.end(), {r, g, b});
    }
    for (auto _ : state) {
        // A fresh white surface each time, as the window capture paints into.
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kGridW, kGridH);
        cairo_t* cr = cairo_create(s);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, 11);
        cairo_font_extents_t fe;
        cairo_font_extents(cr, &fe);
        for (int n = 0; n < kCols * kRows; ++n) {
            const double x = n % kCols * kCellW, y = n / kCols * kCellH;
            cairo_set_source_rgb(cr, colours[3 * n] / 255.0, colours[3 * n + 1] / 255.0, colours[3 * n + 2] / 255.0);
            cairo_rectangle(cr, x, y, kCellW, kCellH);
            cairo_fill(cr);
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_move_to(cr, x + 2, y + 3 + fe.ascent);
            cairo_show_text(cr, labels[size_t(n)].c_str());
        }
        cairo_destroy(cr);
        cairo_surface_flush(s);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(s));
        cairo_surface_destroy(s);
    }
    state.counters["views"] = kCols * kRows;
    state.counters["per_view"] =
        benchmark::Counter(double(kCols * kRows), benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}

// ---- tree queries -----------------------------------------------------------------------------
// Trees of 10,000 nodes over a 1000 x 1000 root, described once and built both
// as views in a node store and as a plain std::vector tree:
//   depth 1     the root and 9,999 children in a grid of 10 x 10 cells;
//   depth 13    a binary tree in heap order, each node halving its parent's
//               rectangle, across then down by turns;
//   depth L     chains of L nodes side by side below the root (L = 100, 1000,
//               4000), each node covering its parent.
constexpr int kTreeNodes = 10000;
constexpr int kBinaryDepth = 13;

struct NodeSpec {
    int parent;
    int16_t x, y, w, h;  // relative to the parent
};

std::vector<NodeSpec> treeSpec(int depth) {
    std::vector<NodeSpec> t;
    t.reserve(kTreeNodes);
    t.push_back({-1, 0, 0, 1000, 1000});
    if (depth == 1) {
        for (int i = 1; i < kTreeNodes; ++i) {
            const int c = i - 1;
            t.push_back({0, int16_t(c % 100 * 10), int16_t(c / 100 * 10), 10, 10});
        }
    } else if (depth == kBinaryDepth) {
        struct Abs { int x, y, w, h, level; };
        std::vector<Abs> abs{{0, 0, 1000, 1000, 0}};
        for (int i = 1; i < kTreeNodes; ++i) {
            const int p = (i - 1) / 2;
            const Abs a = abs[size_t(p)];  // a copy: the push below may move the vector
            const bool second = i % 2 == 0, across = a.level % 2 == 0;
            Abs c = a;
            c.level = a.level + 1;
            if (across) {
                c.w = second ? a.w - a.w / 2 : a.w / 2;
                c.x = second ? a.x + a.w / 2 : a.x;
            } else {
                c.h = second ? a.h - a.h / 2 : a.h / 2;
                c.y = second ? a.y + a.h / 2 : a.y;
            }
            abs.push_back(c);
            t.push_back({p, int16_t(c.x - a.x), int16_t(c.y - a.y), int16_t(c.w), int16_t(c.h)});
        }
    } else {
        const int chains = (kTreeNodes - 1 + depth - 1) / depth;
        const int16_t colW = int16_t(1000 / chains);
        for (int c = 0; c < chains; ++c) {
            int parent = 0;
            for (int k = 0; k < depth && int(t.size()) < kTreeNodes; ++k) {
                const bool head = k == 0;
                t.push_back({parent, int16_t(head ? c * colW : 0), 0, colW, 1000});
                parent = int(t.size()) - 1;
            }
        }
    }
    return t;
}

int depthOf(const std::vector<NodeSpec>& t, int i) {
    int d = 0;
    for (int p = t[size_t(i)].parent; p >= 0; p = t[size_t(p)].parent) ++d;
    return d;
}

// The plain tree a program would keep: records in a vector, children as index vectors.
struct PlainNode {
    int16_t x, y, w, h;
    int parent;
    std::vector<int> children;
};

std::vector<PlainNode> plainTree(const std::vector<NodeSpec>& spec) {
    std::vector<PlainNode> t;
    t.reserve(spec.size());
    for (size_t i = 0; i < spec.size(); ++i) {
        t.push_back({spec[i].x, spec[i].y, spec[i].w, spec[i].h, spec[i].parent, {}});
        if (spec[i].parent >= 0) t[size_t(spec[i].parent)].children.push_back(int(i));
    }
    return t;
}

// The same answer as the node store: the last node in depth-first order that
// holds the point; children are searched even outside their parent.
int plainHitTest(const std::vector<PlainNode>& t, int i, int ox, int oy, int px, int py) {
    const PlainNode& n = t[size_t(i)];
    const int ax = ox + n.x, ay = oy + n.y;
    int result = ax <= px && px < ax + n.w && ay <= py && py < ay + n.h ? i : -1;
    for (int c : n.children) {
        const int k = plainHitTest(t, c, ax, ay, px, py);
        if (k >= 0) result = k;
    }
    return result;
}

// What a program writes when children never stick out of their parents: it
// leaves every subtree whose root misses the point. Same answers for these trees.
int plainHitTestPruned(const std::vector<PlainNode>& t, int i, int ox, int oy, int px, int py) {
    const PlainNode& n = t[size_t(i)];
    const int ax = ox + n.x, ay = oy + n.y;
    if (!(ax <= px && px < ax + n.w && ay <= py && py < ay + n.h)) return -1;
    for (auto c = n.children.rbegin(); c != n.children.rend(); ++c) {
        const int k = plainHitTestPruned(t, *c, ax, ay, px, py);
        if (k >= 0) return k;
    }
    return i;
}

void plainAbsoluteFrame(const std::vector<PlainNode>& t, int i, int* x, int* y) {
    int ax = 0, ay = 0;
    for (int p = i; p >= 0; p = t[size_t(p)].parent) {
        ax += t[size_t(p)].x;
        ay += t[size_t(p)].y;
    }
    *x = ax;
    *y = ay;
}

// 1,024 points spread over the root.
std::vector<std::pair<int16_t, int16_t>> queryPoints() {
    std::vector<std::pair<int16_t, int16_t>> pts;
    uint32_t seed = 2024;
    for (int i = 0; i < 1024; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int16_t x = int16_t((seed >> 8) % 1000);
        seed = seed * 1103515245u + 12345u;
        const int16_t y = int16_t((seed >> 8) % 1000);
        pts.emplace_back(x, y);
    }
    return pts;
}

// The deepest nodes, queried in turn by the absolute-frame benchmarks.
std::vector<int> deepestNodes(const std::vector<NodeSpec>& spec, int* depth) {
    int best = 0;
    std::vector<int> at;
    for (int i = 0; i < int(spec.size()); ++i) {
        const int d = depthOf(spec, i);
        if (d > best) {
            best = d;
            at.clear();
        }
        if (d == best) at.push_back(i);
    }
    *depth = best;
    return at;
}

// The node store of a driver that never booted: no display involved. Its
// views live as long as the tree, and both go before the driver is put back.
class StoreTree {
public:
    explicit StoreTree(const std::vector<NodeSpec>& spec) : saved_(gDriver) {
        gDriver = JXPlatform::driver();
        tree_ = make<JXViewTree>();
        views_.reserve(spec.size());
        for (size_t i = 0; i < spec.size(); ++i) {
            Ref<JXView> v = make<JXView>();
            const JXRect f{spec[i].x, spec[i].y, spec[i].w, spec[i].h};
            if (i == 0) v->attachTo(tree_.get(), f);
            else views_[size_t(spec[i].parent)]->addSubview(v.get(), f);
            views_.push_back(v);
        }
        gNeedsDisplay = false;
    }
    ~StoreTree() {
        views_.clear();
        tree_ = nullptr;
        gDriver = saved_;
    }
    JXViewTree* tree() const { return tree_.get(); }
    bool complete() const { return tree_ && tree_->length() == views_.size(); }

private:
    Ref<JXViewDriver> saved_;
    Ref<JXViewTree> tree_;
    std::vector<Ref<JXView>> views_;
};

void setShapeCounters(benchmark::State& state, int depth, double stepsPerQuery, const char* per) {
    state.counters["depth"] = depth;
    state.counters["nodes"] = kTreeNodes;
    state.counters[per] = benchmark::Counter(stepsPerQuery, benchmark::Counter::kIsIterationInvariantRate |
                                                                benchmark::Counter::kInvert);
}

// Times `hit` over the query points in turn, then sets the counters: steps per
// query are the tree's nodes, or its levels for a walk that prunes.
template <class Points, class Hit>
void timeHitTests(benchmark::State& state, const std::vector<NodeSpec>& spec, const Points& pts, Hit hit,
                  bool perLevel) {
    size_t k = 0;
    for (auto _ : state) {
        const auto& p = pts[k++ & 1023];
        benchmark::DoNotOptimize(hit(p.first, p.second));
    }
    int depth = 0;
    deepestNodes(spec, &depth);
    setShapeCounters(state, depth, perLevel ? depth : kTreeNodes, perLevel ? "per_level" : "per_node");
}

void BM_HitTest_Jaxtor(benchmark::State& state) {
    const std::vector<NodeSpec> spec = treeSpec(int(state.range(0)));
    const std::vector<PlainNode> plain = plainTree(spec);
    StoreTree store(spec);
    if (!store.complete()) {
        state.SkipWithError("the node store refused nodes");
        return;
    }
    const auto pts = queryPoints();
    for (const auto& p : pts) {
        const int got = store.tree()->hitTest(p.first, p.second), want = plainHitTest(plain, 0, 0, 0, p.first, p.second);
        if (got != want) {
            char what[120];
            std::snprintf(what, sizeof what, "the node store's hit test at (%d, %d) answers %d, the plain tree's %d",
                          p.first, p.second, got, want);
            state.SkipWithError(what);
            return;
        }
    }
    timeHitTests(state, spec, pts, [&](int x, int y) { return store.tree()->hitTest(x, y); }, false);
}

void BM_HitTest_PlainTree(benchmark::State& state) {
    const std::vector<NodeSpec> spec = treeSpec(int(state.range(0)));
    const std::vector<PlainNode> plain = plainTree(spec);
    const auto pts = queryPoints();
    timeHitTests(state, spec, pts, [&](int x, int y) { return plainHitTest(plain, 0, 0, 0, x, y); }, false);
}

void BM_HitTest_PlainTreePruned(benchmark::State& state) {
    const std::vector<NodeSpec> spec = treeSpec(int(state.range(0)));
    const std::vector<PlainNode> plain = plainTree(spec);
    const auto pts = queryPoints();
    for (const auto& p : pts)
        if (plainHitTestPruned(plain, 0, 0, 0, p.first, p.second) != plainHitTest(plain, 0, 0, 0, p.first, p.second)) {
            state.SkipWithError("the pruned walk answers differently for this tree");
            return;
        }
    timeHitTests(state, spec, pts, [&](int x, int y) { return plainHitTestPruned(plain, 0, 0, 0, x, y); }, true);
}

void BM_AbsoluteFrame_Jaxtor(benchmark::State& state) {
    const std::vector<NodeSpec> spec = treeSpec(int(state.range(0)));
    const std::vector<PlainNode> plain = plainTree(spec);
    StoreTree store(spec);
    if (!store.complete()) {
        state.SkipWithError("the node store refused nodes");
        return;
    }
    int depth = 0;
    const std::vector<int> nodes = deepestNodes(spec, &depth);
    for (int i : nodes) {
        int x = 0, y = 0;
        plainAbsoluteFrame(plain, i, &x, &y);
        const JXRect f = store.tree()->absoluteFrame(uint16_t(i));
        if (f.x != x || f.y != y || f.w != spec[size_t(i)].w || f.h != spec[size_t(i)].h) {
            char what[160];
            std::snprintf(what, sizeof what,
                          "the node store's absolute frame of node %d is (%d, %d, %d, %d), the plain tree's "
                          "(%d, %d, %d, %d)",
                          i, f.x, f.y, f.w, f.h, x, y, spec[size_t(i)].w, spec[size_t(i)].h);
            state.SkipWithError(what);
            return;
        }
    }
    size_t k = 0;
    for (auto _ : state) benchmark::DoNotOptimize(store.tree()->absoluteFrame(uint16_t(nodes[k++ % nodes.size()])));
    setShapeCounters(state, depth, depth, "per_level");
}

void BM_AbsoluteFrame_PlainTree(benchmark::State& state) {
    const std::vector<NodeSpec> spec = treeSpec(int(state.range(0)));
    const std::vector<PlainNode> plain = plainTree(spec);
    int depth = 0;
    const std::vector<int> nodes = deepestNodes(spec, &depth);
    size_t k = 0;
    for (auto _ : state) {
        int x = 0, y = 0;
        plainAbsoluteFrame(plain, nodes[k++ % nodes.size()], &x, &y);
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(y);
    }
    setShapeCounters(state, depth, depth, "per_level");
}

void treeShapes(benchmark::internal::Benchmark* b) {
    b->ArgName("depth");
    for (int d : {1, kBinaryDepth, 100, 1000, 4000}) b->Arg(d);
}

// Tree queries first: they run before this process starts GTK.
BENCHMARK(BM_HitTest_Jaxtor)->Apply(treeShapes);
BENCHMARK(BM_HitTest_PlainTree)->Apply(treeShapes);
BENCHMARK(BM_HitTest_PlainTreePruned)->Apply(treeShapes);
BENCHMARK(BM_AbsoluteFrame_Jaxtor)->Apply(treeShapes);
BENCHMARK(BM_AbsoluteFrame_PlainTree)->Apply(treeShapes);
// Each iteration a fresh process: the cold start of GTK included.
BENCHMARK(BM_ColdRunToFirstPaint_Jaxtor)
    ->ArgName("noGL")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColdRunToFirstPaint_PlainGtk)
    ->ArgName("noGL")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunToFirstPaint_Jaxtor)->UseManualTime()->Iterations(kWarmCycles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunToFirstPaint_JaxtorAddAfterOpen)
    ->UseManualTime()
    ->Iterations(kWarmCycles)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunToFirstPaint_PlainGtk)->UseManualTime()->Iterations(kWarmCycles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ControlsWindowFirstPaint_Jaxtor)->UseManualTime()->Iterations(kWarmCycles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ControlsWindowFirstPaint_PlainGtk)->UseManualTime()->Iterations(kWarmCycles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullRepaint1000Views_Jaxtor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullRepaint1000Views_Cairo)->Unit(benchmark::kMillisecond);

}  // namespace

// ---- main ---------------------------------------------------------------------------------------
int main(int argc, char** argv) {
    static const char kCold[] = "--cold-first-paint=";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], kCold, sizeof kCold - 1) == 0) return coldChild(argv[i] + sizeof kCold - 1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
