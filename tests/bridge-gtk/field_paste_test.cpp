// A paste into a field whose window closes before the clipboard answers,
// against real GTK 4 under Xvfb. The clipboard belongs to another X client
// (a connection of the test's own to the display, answering only when the case
// says so); the user presses Ctrl+V in the field with xdotool, the program
// closes the window while the read waits, and only then does the owner send
// the text. The entry's text part still gets it (the read holds the text
// part): what the entry kept about the field must not be used then (the
// freed entry is read inside GLib, out of the sanitizer's sight, so the case
// watches GLib's complaints about bad objects), and nothing may reach the
// closed field's buffer or a field made after it.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <string>
#include <utility>
#include <vector>

#include "bridge-gtk/jx_gtk.h"
#include "support/GtkInput.h"

using jxgui::pumpUntil;

namespace {

std::vector<std::pair<int, int>> gChanges;  // (window, node) of each field change reported
void onField(int w, int n) { gChanges.emplace_back(w, n); }

void content(int32_t, int32_t, int32_t, int32_t w, int32_t h, void*) { jx_gtk_fill(0, 0, w, h, 250, 250, 250, 255); }

// Another program holding a selection: it tells what it offers at once, and
// keeps each request for its text until answer() sends it.
class LateClipboardOwner {
public:
    // selection: "CLIPBOARD" or "PRIMARY".
    bool take(const char* selection) {
        d_ = XOpenDisplay(nullptr);
        if (!d_) return false;
        w_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 1, 1, 0, 0, 0);
        clipboard_ = XInternAtom(d_, selection, False);
        targets_ = XInternAtom(d_, "TARGETS", False);
        utf8_ = XInternAtom(d_, "UTF8_STRING", False);
        XSetSelectionOwner(d_, clipboard_, w_, CurrentTime);
        XSync(d_, False);
        return XGetSelectionOwner(d_, clipboard_) == w_;
    }
    // A request still held (a case that failed on its way) is refused, so no
    // read is left waiting.
    ~LateClipboardOwner() {
        if (!d_) return;
        for (const XSelectionRequestEvent& r : held_) notify(r, None);
        XCloseDisplay(d_);
    }
    // Handles what the display sent: the offer is answered, requests for the
    // text are kept. The number of requests for the text kept so far.
    size_t serve() {
        while (d_ && XPending(d_)) {
            XEvent ev;
            XNextEvent(d_, &ev);
            if (ev.type != SelectionRequest) continue;
            const XSelectionRequestEvent& r = ev.xselectionrequest;
            if (r.target == utf8_) {
                held_.push_back(r);
            } else if (r.target == targets_) {
                const Atom offered[] = {targets_, utf8_};
                XChangeProperty(d_, r.requestor, r.property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(offered), 2);
                notify(r, r.property);
            } else {
                notify(r, None);
            }
        }
        return held_.size();
    }
    void answer(const std::string& text) {
        for (const XSelectionRequestEvent& r : held_) {
            XChangeProperty(d_, r.requestor, r.property, utf8_, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
            notify(r, r.property);
        }
        held_.clear();
    }

private:
    void notify(const XSelectionRequestEvent& r, Atom property) {
        XEvent n{};
        n.xselection.type = SelectionNotify;
        n.xselection.requestor = r.requestor;
        n.xselection.selection = r.selection;
        n.xselection.target = r.target;
        n.xselection.property = property;
        n.xselection.time = r.time;
        XSendEvent(d_, r.requestor, False, NoEventMask, &n);
        XFlush(d_);
    }
    Display* d_ = nullptr;
    Window w_ = 0;
    Atom clipboard_ = 0, targets_ = 0, utf8_ = 0;
    std::vector<XSelectionRequestEvent> held_;
};

class FieldPaste : public ::testing::Test {
protected:
    void SetUp() override {
        gChanges.clear();
        int sw = 0, sh = 0;
        ASSERT_TRUE(jx_gtk_boot(&sw, &sh)) << "no display";
        jx_gtk_set_field_hooks(onField);
    }
    // Whatever a row left open when it failed.
    void TearDown() override {
        for (int w : open_) jx_gtk_window_close(w);
    }
    int openWindow() {
        const int w = jx_gtk_window_create(0, 0, 320, 200);
        if (w <= 0) return w;
        jx_gtk_window_set_content(w, content, nullptr);
        jx_gtk_window_open(w, 0, 0, 320, 200);
        open_.push_back(w);
        return w;
    }
    void closeWindow(int w) {
        std::erase(open_, w);
        jx_gtk_window_close(w);
    }
    std::vector<int> open_;
};

int closeFromTimer(void* win) {
    jx_gtk_window_close(*static_cast<int*>(win));
    *static_cast<int*>(win) = 0;
    return 0;
}

// The text that comes after the window closed lands in no field: the closed
// one's buffer stays as it was, and a field made meanwhile at the same node
// neither shows it nor reports a change. Each way the user pastes into each
// kind of field, with the window closed by the program's call and from its
// timer.
TEST_F(FieldPaste, TextArrivingAfterTheFieldsWindowClosedReachesNoField) {
    struct Row {
        const char* what;
        bool middleClick;  // the primary selection, pasted with the middle button; else Ctrl+V
        int secure;
        bool fromTimer;
    };
    const Row rows[] = {
        {"Ctrl+V, plain field, closed by a call", false, 0, false},
        {"Ctrl+V, plain field, closed from a timer", false, 0, true},
        {"Ctrl+V, secure field, closed by a call", false, 1, false},
        {"middle click, plain field, closed by a call", true, 0, false},
        {"middle click, plain field, closed from a timer", true, 0, true},
        {"middle click, secure field, closed from a timer", true, 1, true},
    };
    constexpr int kNode = 3;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        jx_gtk_test_watch_object_faults();
        char buf[16] = "";
        char laterBuf[16] = "";
        int win = openWindow();
        ASSERT_GT(win, 0);
        jx_gtk_make_field(win, kNode, 20, 60, 200, 28, buf, sizeof buf, row.secure);
        ASSERT_TRUE(jx_gtk_test_watch_field(win, kNode));

        LateClipboardOwner owner;
        ASSERT_TRUE(owner.take(row.middleClick ? "PRIMARY" : "CLIPBOARD"));
        ASSERT_TRUE(pumpUntil([&] { return owner.serve(), jx_gtk_test_clipboard_offers_text(row.middleClick) == 1; }))
            << "GTK never learned what the other program's selection offers";

        ASSERT_TRUE(jxgui::focusWindow(win));
        // Into the new window by a move first: a click where the pointer stood
        // still while the last row's window went and this one came there did
        // not reach the field.
        ASSERT_TRUE(jxgui::moveTo(win, -1, 300, 180));
        if (row.middleClick) {
            ASSERT_TRUE(jxgui::clickAt(win, kNode, 20, 14, 2));
        } else {
            ASSERT_TRUE(jxgui::clickAt(win, kNode, 20, 14));
            ASSERT_TRUE(pumpUntil([&] { return jx_gtk_test_has_focus(win, kNode) == 1; }));
            ASSERT_TRUE(jxgui::pressKey("ctrl+v"));
        }
        ASSERT_TRUE(pumpUntil([&] { return owner.serve() > 0; })) << "the paste never asked the selection's owner";

        const int closing = win;
        if (row.fromTimer) {
            const unsigned timer = jx_gtk_test_every(1, closeFromTimer, &win);
            const bool ran = pumpUntil([&] { return win == 0; });
            if (!ran) jx_gtk_test_every_stop(timer);
            ASSERT_TRUE(ran) << "the timer never ran";
        } else {
            jx_gtk_window_close(win);
        }
        std::erase(open_, closing);
        int gone = 0, inserts = 0;
        ASSERT_TRUE(pumpUntil([&] {
            jx_gtk_test_field_watched(&gone, &inserts);
            return gone == 1;
        })) << "the closed window's entry lives on";

        const int later = openWindow();
        ASSERT_GT(later, 0);
        jx_gtk_make_field(later, kNode, 20, 60, 200, 28, laterBuf, sizeof laterBuf, row.secure);
        const size_t changesBefore = gChanges.size();

        owner.answer("pasted");
        ASSERT_TRUE(pumpUntil([&] {
            jx_gtk_test_field_watched(&gone, &inserts);
            return inserts > 0;
        })) << "the late text never reached the closed entry's text part";

        // The insertion and whatever it reports run within the one call that
        // counted it: the state is final here.
        char fault[256] = "";
        EXPECT_EQ(jx_gtk_test_object_faults(fault, sizeof fault), 0) << "GLib: " << fault;
        EXPECT_STREQ(buf, "");
        EXPECT_STREQ(laterBuf, "");
        char shown[16] = "?";
        ASSERT_TRUE(jx_gtk_test_entry_text(later, kNode, shown, sizeof shown));
        EXPECT_STREQ(shown, "");
        EXPECT_EQ(gChanges.size(), changesBefore);
        closeWindow(later);
    }
}

}  // namespace
