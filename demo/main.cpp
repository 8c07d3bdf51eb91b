// The Jaxtor demo: the foundation at work on the console, then a gallery
// window (a toolbar, and an icon shelf beside tabbed pages of self-drawn
// views, rich text, a table and an outline) and a window with every control,
// a spinning OpenGL triangle and a note to play. It runs until its windows are
// closed or JX_AUTOQUIT milliseconds have passed; with --screenshot PATH it
// writes the gallery's pixels to PATH as a PNG once its windows are up, and
// the controls window's beside it (PATH with "-controls" before its
// extension), then quits, and with --record PATH it records the gallery
// window for four seconds as a WebM movie at PATH and then quits. A file it
// could not write whole is left as it was, and the demo says why and fails.
//
// Sections: console tour · writing files · the application · main. The views are in
// GalleryShell.h, GalleryViews.h and ControlsPage.h.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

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

// ---- writing files ------------------------------------------------------------------------
// A file the user named is written whole or not at all: the bytes go into a
// new file beside it, which replaces it (the driver's fileRename, one step on
// one disk) only once every byte is on the disk. A full or read-only disk
// then leaves the old file as it was. The new file's name is short whatever
// the target's, so a long name still fits. On failure `why` says what failed.
#ifdef _WIN32
std::wstring wide(const std::string& s) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, nullptr, 0);
    std::wstring w(size_t(n > 0 ? n : 1), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, &w[0], n);
    w.resize(std::wcslen(w.c_str()));
    return w;
}
#endif

bool writeWhole(const char* path, const uint8_t* bytes, size_t length, std::string& why) {
    const std::string target = path;
    const size_t slash = target.find_last_of(
#ifdef _WIN32
        "/\\"
#else
        "/"
#endif
    );
    const std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    static unsigned serial = 0;
    const std::string pid = std::to_string(
#ifdef _WIN32
        _getpid()
#else
        getpid()
#endif
    );
    auto failed = [&](const char* what) {
        why = std::string(what) + ": " + std::strerror(errno);
        return false;
    };
    // A name already there (left by a run that was killed, maybe one with
    // this process id, as every first process of a container has; or a file
    // that is not the demo's at all) is left alone and the next one tried.
    std::string part;
    int fd;
    do {
        part = dir + ".jxdemo-" + pid + "-" + std::to_string(++serial) + ".part";
#ifdef _WIN32
        fd = _wopen(wide(part).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
        fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
#endif
    } while (fd < 0 && errno == EEXIST);
    if (fd < 0) return failed(("cannot make a file beside it (" + part + ")").c_str());
    bool ok = true;
    for (size_t done = 0; ok && done < length;) {
        const size_t chunk = std::min<size_t>(length - done, size_t(1) << 20);
#ifdef _WIN32
        const int n = _write(fd, bytes + done, unsigned(chunk));
#else
        const ssize_t n = ::write(fd, bytes + done, chunk);
        if (n < 0 && errno == EINTR) continue;
#endif
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            ok = failed("cannot write its bytes");
        } else {
            done += size_t(n);
        }
    }
#ifdef _WIN32
    if (ok && _commit(fd) != 0) ok = failed("cannot flush its bytes to the disk");
    if (_close(fd) != 0 && ok) ok = failed("cannot close it");
#else
    if (ok && ::fsync(fd) != 0) ok = failed("cannot flush its bytes to the disk");
    if (::close(fd) != 0 && ok) ok = failed("cannot close it");
#endif
    errno = 0;
    if (ok && !(gDriver ? gDriver->fileRename(part.c_str(), path) == 1 : std::rename(part.c_str(), path) == 0))
        ok = failed("cannot put the new file in its place");
    if (!ok) {
#ifdef _WIN32
        _wunlink(wide(part).c_str());
#else
        ::unlink(part.c_str());
#endif
    }
    return ok;
}

// ---- the application --------------------------------------------------------------------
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
    std::string why = "the movie could not be finished";
    if (file && writeWhole(r.path, file->bytes(), file->length(), why)) {
        std::printf("jaxtor-demo: %d frames, %d ms of the gallery window recorded to %s\n", r.movie->frameCount(),
                    r.movie->durationMs(), r.path);
    } else {
        std::fprintf(stderr, "jaxtor-demo: could not write the recording %s: %s\n", r.path, why.c_str());
        r.status = 1;
    }
    r.movie = nullptr;
    r.app->stop();
}

// Opens the gallery window; with a screenshot path, writes the windows'
// pixels there once they are up, then ends the run (with --tour, once the
// tour is over).
class Gallery : public JXApplicationDelegate {
public:
    const char* shot = nullptr;
    bool tour = false;  // Windows: the unattended tour of the menus' dialogs (WindowsTour.h)
    int status = 0;
    bool shotsTaken = false;
    // What the screenshots still wait for, said when the run ends first.
    std::string waitingFor = "the application to start";
    Ref<JXWindow> window;
    Ref<Planets> planets = make<Planets>();
    Ref<FileTree> files = make<FileTree>();
    Ref<MillionRows> millionRows = make<MillionRows>();
    Ref<JXWindow> controlsWindow;
    Ref<ControlsPage> controls = make<ControlsPage>();
    Ref<FormOwner> form = make<FormOwner>();
    Ref<GalleryShell> shell = make<GalleryShell>();
    JXApplication* app = nullptr;
    std::chrono::steady_clock::time_point started;

    int32_t applicationDidStart(JXApplication* app) override {
        this->app = app;
        started = std::chrono::steady_clock::now();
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
            waitingFor = "the windows to come up";
            Ref<Gallery> self(this);
            RunLoop::main()->post(makeBlock<void()>([self] { self->screenshot(); }));
        } else if (tour) {
            startTour();
        }
        return 0;
    }

    // Looks again on a later turn. However slow the machine, the windows come
    // up in the end: nothing here gives up by time. The run's deadline
    // (JX_AUTOQUIT) bounds a run that hangs, and main() then says what the
    // screenshots were still waiting for.
    void screenshotLater(const std::string& what) {
        waitingFor = what;
        Ref<Gallery> self(this);
        RunLoop::main()->after(40, makeBlock<void()>([self] { self->screenshot(); }));
    }

    void screenshot() {
        // Up means: the spinning triangle's first frames drawn (where there
        // is OpenGL) and both windows laid out and painted, which their
        // snapshots need.
        SpinningTriangle* gl = controls->triangle.get();
        if (gl->running() && gl->frames() < 3) {
            return screenshotLater("the OpenGL triangle's first frames (" + std::to_string(gl->frames()) +
                                   " of 3 drawn)");
        }
        Ref<JXImage> pictures[] = {window->snapshot(nullptr), controlsWindow->snapshot(nullptr)};
        if (!pictures[0] || !pictures[1])
            return screenshotLater(std::string("a snapshot of the ") + (pictures[0] ? "controls" : "gallery") +
                                   " window");
        // The controls window's file: "-controls" before the extension.
        std::string second = shot;
        const size_t dot = second.rfind('.');
        const size_t slash = second.find_last_of("/\\");
        second.insert(dot != std::string::npos && (slash == std::string::npos || dot > slash) ? dot : second.size(),
                      "-controls");
        const struct {
            JXImage* picture;
            const char* path;
            const char* what;
        } shots[] = {{pictures[0].get(), shot, "gallery"}, {pictures[1].get(), second.c_str(), "controls"}};
        for (const auto& s : shots) {
            JXByteBuf png;
            std::string why = "its pixels could not be encoded as PNG";
            if (JXPngEncode::encodePixels(s.picture->pixels(), s.picture->width(), s.picture->height(), png) &&
                writeWhole(s.path, png.bytes, size_t(png.length), why)) {
                std::printf("jaxtor-demo: screenshot of the %s window written to %s\n", s.what, s.path);
            } else {
                std::fprintf(stderr, "jaxtor-demo: could not write the screenshot %s: %s\n", s.path, why.c_str());
                status = 1;
            }
        }
        const long long upMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
        std::printf("jaxtor-demo: the windows were up %lld ms after the application started\n", upMs);
        std::fflush(stdout);
        shotsTaken = true;
        if (tour && status == 0) return startTour();
        // Done: the run ends here, unless a recording still runs (it ends the run itself).
        if (!gRecording.movie) app->stop();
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
    const auto started = std::chrono::steady_clock::now();
    const int32_t r = app->run();
    if (r == 1) {
        std::fprintf(stderr, "jaxtor-demo: no display, or no window driver in this build "
                             "(set DISPLAY, or run it through make demo)\n");
        return 1;
    }
    gRecording.window = nullptr;
    // The run ended before the screenshots (or the tour) were done: its
    // deadline passed, or the windows were closed. Say what was missing.
    const long long ranMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - started).count();
    const int32_t deadline = jxAutoQuitMs();
    const std::string ended = deadline > 0 && ranMs >= deadline
                                  ? "its deadline (JX_AUTOQUIT=" + std::to_string(deadline) + " ms) passed"
                                  : "its windows were closed";
    if (r == 0 && gallery->shot && !gallery->shotsTaken) {
        std::fprintf(stderr, "jaxtor-demo: no screenshot taken: the run ended after %lld ms (%s) while waiting for %s\n",
                     ranMs, ended.c_str(), gallery->waitingFor.c_str());
        return 1;
    }
#ifdef _WIN32
    if (r == 0 && gallery->tour && gallery->status == 0 && !wintour::finished()) {
        std::fprintf(stderr, "jaxtor-demo: tour not finished: the run ended after %lld ms (%s) while waiting for %s\n",
                     ranMs, ended.c_str(), wintour::pending().c_str());
        return 1;
    }
    if (r == 0 && wintour::failed()) return 1;
#endif
    return r != 0 ? int(r) : gallery->status ? gallery->status : gRecording.status;
}
