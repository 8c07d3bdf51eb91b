// The Jaxtor demo: the foundation at work on the console, then a gallery
// window (a toolbar, and an icon shelf beside tabbed pages of self-drawn
// views, rich text, a table and an outline) and a window with every control,
// a spinning OpenGL triangle and a note to play. It runs until its windows are
// closed or JX_AUTOQUIT milliseconds have passed; with --screenshot PATH it
// also writes the gallery's pixels to PATH as a PNG, and the controls window's
// beside it (PATH with "-controls" before its extension), and with --record
// PATH it records the gallery window for four seconds as a WebM movie at PATH
// and then quits.
//
// Sections: console tour · the application · main. The views are in
// GalleryShell.h, GalleryViews.h and ControlsPage.h.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "demo/CollectionPage.h"
#include "demo/ControlsPage.h"
#include "demo/DemoMenus.h"
#include "demo/FormWindow.h"
#include "demo/GalleryShell.h"
#include "demo/GalleryTables.h"
#include "demo/GalleryViews.h"
#include "demo/RichTextPage.h"
#include "foundation/Array.h"
#include "foundation/Callback.h"
#include "foundation/Data.h"
#include "foundation/Map.h"
#include "foundation/Number.h"
#include "foundation/String.h"
#include "foundation/RunLoop.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXGraphics.h"
#include "toolkit/core/JXView.h"
#include "toolkit/core/JXViewTree.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/media/JXMovie.h"
#include "toolkit/media/JXPngEncode.h"
#include "toolkit/panels/JXDateFormatter.h"
#include "toolkit/text/JXMarkdown.h"
#include "toolkit/text/JXTextView.h"
#ifdef _WIN32
#include "demo/WindowsTour.h"
#endif

namespace {

using namespace gallery;

// ---- console tour ------------------------------------------------------------------------
int8_t byLength(Object* a, Object* b) {
    const uint32_t la = jxCast<String>(a)->charCount(), lb = jxCast<String>(b)->charCount();
    return la < lb ? -1 : la > lb ? 1 : 0;
}
void show(const char* label, const Object* o) {
    Ref<String> d = o ? o->description() : nullptr;
    std::printf("%-12s %s\n", label, jxCStr(d));
}

void consoleTour() {
    Ref<String> title = String::withFormat("Jaxtor %d.%d.%d", 1, 0, 0);
    std::printf("%s\n\n", title->cString());

    // Formatting: exact floats, widths, object descriptions.
    Ref<String> line = String::withFormat("%-8s|%8.3f|%+.2e|%#x|%@", "pi", 3.14159265358979, 6.02214076e23, 255,
                                          title.get());
    show("format", line);

    // An array of words, sorted by their bytes and by their length in characters.
    Ref<Array> words = make<Array>();
    for (const char* w : {"pear", "fig", "apple", "kiwi", "banana", "plum", "\xc3\xa9" "clair"})
        words->add(String::withCString(w));
    show("words", words);
    words->sort();
    Ref<String> joined = String::join(words, String::withCString(", "));
    show("sorted", joined);
    words->sortUsing(Array::Comparator(&byLength));
    joined = String::join(words, String::withCString(", "));
    show("by length", joined);

    // An insertion-ordered map of word lengths.
    Ref<Map> lengths = make<Map>();
    for (uint32_t i = 0; i < words->count(); ++i) {
        Ref<Object> w = words->get(i);
        lengths->set(w, Number::with(int32_t(jxCast<String>(w.get())->charCount())));
    }
    show("lengths", lengths);

    // Creation by class name.
    Ref<Object> made = Object::newInstanceOfClass(String::withCString("Array"));
    Ref<String> cls = made ? made->className() : nullptr;
    std::printf("%-12s %s\n\n", "by name", jxCStr(cls));
}

// Today on the local wall clock, which the driver reports once the
// application has installed it.
void dateTour() {
    Ref<JXDate> now = JXDate::currentDateLocal();
    show("today", JXDateFormatter::withPattern("EEEE, d MMMM yyyy")->format(now));
    show("now", JXDateFormatter::withPattern("yyyy-MM-dd HH:mm:ss")->format(now));
    std::printf("\n");
}

// ---- the application --------------------------------------------------------------------
bool writePng(JXWindow* w, const char* path) {
    Ref<JXImage> img = w->snapshot(nullptr);
    if (!img) return false;
    JXByteBuf png;
    if (!JXPngEncode::encodePixels(img->pixels(), img->width(), img->height(), png)) return false;
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    bool ok = std::fwrite(png.bytes, 1, size_t(png.length), f) == size_t(png.length);
    return std::fclose(f) == 0 && ok;
}

// Records a window: a snapshot every turn, each held for the frame periods
// that have passed, so that the movie keeps real time on a slow machine too.
struct Recording {
    static constexpr int32_t kFps = 30;
    static constexpr int32_t kSeconds = 4;
    const char* path = nullptr;
    Ref<JXMovie> movie;
    Ref<JXWindow> window;
    JXApplication* app = nullptr;
    std::chrono::steady_clock::time_point start;
    int status = 0;
};
Recording gRecording;

void recordTurn() {
    Recording& r = gRecording;
    if (!r.movie || !r.window) return;
    const int64_t ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - r.start).count();
    const int64_t due = std::min<int64_t>(ms * Recording::kFps / 1000 + 1, Recording::kFps * Recording::kSeconds);
    if (due > r.movie->ticks) {
        Ref<JXImage> img = r.window->snapshot(nullptr);
        r.movie->addHeld(img.get(), int32_t(due - r.movie->ticks));  // a resized window's frames are left out
    }
    if (ms < Recording::kSeconds * 1000) return;
    Ref<Data> file = r.movie->finish();
    FILE* f = std::fopen(r.path, "wb");
    bool ok = f && file && std::fwrite(file->bytes(), 1, file->length(), f) == file->length();
    if (f && std::fclose(f) != 0) ok = false;
    if (ok) {
        std::printf("jaxtor-demo: %d frames, %d ms of the gallery window recorded to %s\n", r.movie->frameCount(),
                    r.movie->durationMs(), r.path);
    } else {
        std::fprintf(stderr, "jaxtor-demo: could not write the recording %s\n", r.path);
        r.status = 1;
    }
    r.movie = nullptr;
    r.app->stop();
}

// Opens the gallery window; with a screenshot path, writes the window's pixels
// there once the loop runs (the first turn, after the window was shown).
class Gallery : public JXApplicationDelegate {
public:
    const char* shot = nullptr;
    bool tour = false;  // Windows: the unattended tour of the menus' dialogs (WindowsTour.h)
    int status = 0;
    Ref<JXWindow> window;
    Ref<Planets> planets = make<Planets>();
    Ref<FileTree> files = make<FileTree>();
    Ref<MillionRows> millionRows = make<MillionRows>();
    Ref<JXWindow> controlsWindow;
    Ref<ControlsPage> controls = make<ControlsPage>();
    Ref<FormOwner> form = make<FormOwner>();
    Ref<GalleryShell> shell = make<GalleryShell>();

    int32_t applicationDidStart(JXApplication* app) override {
        const JXRect frame{0, 0, 760, 420};
        // The whole tree first, so the window's first frame already shows it all.
        Ref<JXViewTree> tree = make<JXViewTree>();
        Ref<Backdrop> root = make<Backdrop>();
        root->attachTo(tree, frame);
        shell->build(root, frame.w, frame.h, planets, files);
        // A third page: the built-in icons as a collection (click, Shift-click).
        Ref<JXView> icons = make<JXView>();
        shell->tabs->addTab("Icons", icons);
        icons->addSubview(makeIconCollection().get(), JXRect{14, 14, 560, 200});
        // A fourth: rich text in a native text view where the driver has one.
        Ref<JXView> rich = make<JXView>();
        shell->tabs->addTab("Rich text", rich);
        addRichText(rich.get(), JXRect{14, 14, 560, 240});
        // A fifth: a table of a million rows (only the rows in sight exist).
        Ref<JXView> longTable = make<JXView>();
        shell->tabs->addTab("A million rows", longTable);
        addLongTable(longTable.get(), JXRect{14, 14, 560, 240}, millionRows.get());
        window = make<JXWindow>();
        window->openWithTree("Jaxtor gallery", frame, tree);
        window->resizesContent = true;  // the backdrop follows the window's size
        if (!window->isOpen()) return 1;
        app->addWindow(window);

        const JXRect cframe{0, 460, 480, 500};  // below the gallery
        Ref<JXViewTree> ctree = controls->build(JXRect{0, 0, cframe.w, cframe.h});
        controlsWindow = make<JXWindow>();
        controlsWindow->openWithTree("Jaxtor controls", cframe, ctree);
        controlsWindow->resizesContent = true;
        if (!controlsWindow->isOpen()) return 1;
        app->addWindow(controlsWindow);
        controls->startMedia();
        demomenus::install(app, window);
        // A third window whose views come from a resource file.
        if (!form->open(app, JXRect{500, 460, 400, 232})) return 1;
        if (gRecording.path) {
            gRecording.window = window;
            gRecording.app = app;
            gRecording.movie = JXMovie::make(frame.w, frame.h, Recording::kFps);
            gRecording.start = std::chrono::steady_clock::now();
            app->everyTurn(&recordTurn, 1000 / Recording::kFps);
        }
        if (shot) {
            Ref<Gallery> self(this);
            RunLoop::main()->post(makeBlock<void()>([self] { self->screenshot(); }));
        } else if (tour) {
            startTour();
        }
        return 0;
    }

    void screenshot() {
        // Wait for the spinning triangle's first frames to be on screen.
        if (controls->triangle->running() && controls->triangle->frames() < 3) {
            Ref<Gallery> self(this);
            RunLoop::main()->after(40, makeBlock<void()>([self] { self->screenshot(); }));
            return;
        }
        // The controls window's file: "-controls" before the extension.
        std::string second = shot;
        const size_t dot = second.rfind('.');
        const size_t slash = second.find_last_of("/\\");
        second.insert(dot != std::string::npos && (slash == std::string::npos || dot > slash) ? dot : second.size(),
                      "-controls");
        const struct {
            JXWindow* w;
            const char* path;
            const char* what;
        } shots[] = {{window, shot, "gallery"}, {controlsWindow, second.c_str(), "controls"}};
        for (const auto& s : shots) {
            if (writePng(s.w, s.path)) {
                std::printf("jaxtor-demo: screenshot of the %s window written to %s\n", s.what, s.path);
            } else {
                std::fprintf(stderr, "jaxtor-demo: could not write the screenshot %s\n", s.path);
                status = 1;
            }
        }
        if (tour) startTour();
    }

    void startTour() {
#ifdef _WIN32
        if (Ref<JXApplication> app = gApp) wintour::start(app, window, controlsWindow, controls);
#endif
    }
};

}  // namespace

// ---- main -----------------------------------------------------------------------------------
int main(int argc, char** argv) {
    Ref<Gallery> gallery = make<Gallery>();
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--screenshot") == 0) gallery->shot = argv[i + 1];
        else if (std::strcmp(argv[i], "--record") == 0) gRecording.path = argv[i + 1];
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--tour") == 0) gallery->tour = true;
    consoleTour();
    Ref<JXApplication> app = make<JXApplication>();
    dateTour();
    app->setDelegate(gallery);
    const int32_t r = app->run();
    if (r == 1) {
        std::fprintf(stderr, "jaxtor-demo: no display, or no window driver in this build "
                             "(set DISPLAY, or run it through make demo)\n");
        return 1;
    }
    gRecording.window = nullptr;
#ifdef _WIN32
    if (r == 0 && wintour::failed()) return 1;
#endif
    return r != 0 ? int(r) : gallery->status ? gallery->status : gRecording.status;
}
