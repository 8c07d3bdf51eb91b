// A paste into a form's memo on Windows (run under Wine): 4,000 lines of
// 28 bytes (112 KB) on the clipboard, pasted with real keys (Ctrl+V, then a
// character typed at once) into an empty multi-line text view that the focus
// reached by a click into it (Clicked) or by Tab from the field above it
// (Tabbed). Timed from the keys given to the input queue until the typed
// character is in the text: as long as the user waits for the window to take
// input again. Each through the toolkit's JXTextView shown by the Windows
// driver in a toolkit window (_Jaxtor), and the same in a plain window of a
// plain edit above a "RICHEDIT50W" of Msftedit.dll, with the dialog manager's
// Tab (_RichEdit), what a Windows program would otherwise be.
//
// Google Benchmark is not built for mingw-w64: this is its own small runner,
// as richtext_bench.cpp. Every repetition pastes once per case, the cases in
// a random order each time (so the sides alternate). It prints each case's
// median time with the spread of the repetitions (smallest and largest, as a
// percentage of the median), and writes the repetitions as Google Benchmark
// JSON (for scripts/bench-table.py).
//   bench_paste_win32 [--lines=4000] [--repetitions=5] [--out=file.json]
//
// Sections: the keys and the click · the toolkit's form · the plain form · runner.
#include <windows.h>
#include <richedit.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/win32/W32BenchRunner.h"
#include "drivers/win32/JXWin32Driver.h"
#include "foundation/String.h"
#include "tests/support/win32/W32Clipboard.h"
#include "tests/support/win32/W32Input.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXEvent.h"
#include "toolkit/core/JXViewTree.h"
#include "toolkit/core/JXWindow.h"
#include "toolkit/text/JXTextField.h"
#include "toolkit/text/JXTextView.h"

namespace {

using namespace jxbench;  // the shared runner

// ---- the keys and the click ----------------------------------------------------------------------
// Ctrl+V, then "x" typed at once.
void pasteThenType() {
    w32SendKeys({w32KeyInput(VK_CONTROL, false), w32KeyInput('V', false), w32KeyInput('V', true),
                 w32KeyInput(VK_CONTROL, true), w32KeyInput(0, false, L'x'), w32KeyInput(0, true, L'x')});
}

// A real click at the middle of window w.
void clickAt(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    w32RealClickAt(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

// A wait that ends by its state, or after a minute.
constexpr double kDeadlineUs = 60e6;

// ---- the toolkit's form ----------------------------------------------------------------------------
struct Ours {
    Ref<JXApplication> app;
    Ref<JXWindow> window;
    Ref<JXViewTree> tree;
    Ref<JXTextField> field;
    Ref<JXTextView> memo;
    // Bytes the memo holds at least after the paste and the key (Wine's
    // control, read directly too, may break a line end that straddles the
    // pieces it reads the clipboard in: an empty line more).
    int32_t want = 0;

    HWND ctrlOf(JXView* v) {
        return JXWin32Driver::nodeOf(JXNodeStoreDriver::storeOf(tree->objects()), v->index())->ctrl;
    }
    // The application's loop, until `done` holds (false after the deadline).
    bool runUntil(const std::function<bool()>& done) {
        auto ev = make<JXEvent>();
        for (const double t0 = nowUs(); !done();) {
            if (nowUs() - t0 > kDeadlineUs) return false;
            ev->init();
            gBenchDriver->nextEvent(20, ev.get());
            app->dispatchEvent(ev.get());
            app->displayIfNeeded();
        }
        return true;
    }
    bool open(int32_t bytes) {
        want = bytes + 1;
        app = make<JXApplication>();
        gApp = app;
        tree = make<JXViewTree>();
        auto root = make<JXView>();
        root->attachTo(tree, JXRect{0, 0, 420, 330});
        field = make<JXTextField>();
        memo = make<JXTextView>();
        root->addSubview(field.get(), JXRect{10, 10, 300, 24});
        root->addSubview(memo.get(), JXRect{10, 50, 400, 270});
        window = make<JXWindow>();
        window->openWithTree("Record", JXRect{40, 40, 420, 330}, tree);
        app->addWindow(window);
        window->displayAll();
        return ctrlOf(field.get()) && ctrlOf(memo.get()) && memo->isNative();
    }
    bool focus(bool byTab) {
        memo->setText(String::withCString("").get());
        HWND f = ctrlOf(field.get()), m = ctrlOf(memo.get());
        SetForegroundWindow(GetAncestor(m, GA_ROOT));
        clickAt(byTab ? f : m);
        if (!runUntil([&] { return GetFocus() == (byTab ? f : m); })) return false;
        if (byTab) {
            w32RealKey(VK_TAB);
            if (!runUntil([&] { return GetFocus() == m; })) return false;
        }
        return true;
    }
    bool paste() {
        pasteThenType();
        return runUntil([&] {
            Ref<String> t = memo->text();
            const int32_t n = int32_t(t->byteLength());
            return n >= want && t->cString()[n - 1] == 'x';
        });
    }
};

// ---- the plain form ----------------------------------------------------------------------------
struct Plain {
    HWND top = nullptr, edit = nullptr, rich = nullptr;
    int32_t want = 0;  // units the rich edit holds at least after the paste and the key

    int32_t units() {
        GETTEXTLENGTHEX gl{GTL_PRECISE | GTL_NUMCHARS, 1200};
        return int32_t(SendMessageW(rich, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&gl), 0));
    }
    wchar_t last() {
        const int32_t n = units();
        wchar_t w[2] = {0, 0};
        TEXTRANGEW tr{{n - 1, n}, w};
        if (n > 0) SendMessageW(rich, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&tr));
        return w[0];
    }
    // Its loop, with the dialog manager's Tab, until `done` holds.
    bool runUntil(const std::function<bool()>& done) {
        for (const double t0 = nowUs(); !done();) {
            if (nowUs() - t0 > kDeadlineUs) return false;
            MSG m;
            if (!PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
                continue;
            }
            if (IsDialogMessageW(top, &m)) continue;
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
        return true;
    }
    bool open(int32_t units) {
        want = units + 1;
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = L"JXPasteBenchPlain";
        RegisterClassW(&wc);
        LoadLibraryW(L"Msftedit.dll");
        top = CreateWindowExW(WS_EX_CONTROLPARENT, wc.lpszClassName, L"Record", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 480,
                              40, 440, 380, nullptr, nullptr, wc.hInstance, nullptr);
        edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 10,
                               10, 300, 24, top, nullptr, wc.hInstance, nullptr);
        rich = CreateWindowExW(WS_EX_CLIENTEDGE, L"RICHEDIT50W", L"",
                               WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | ES_WANTRETURN | ES_AUTOVSCROLL |
                                   ES_MULTILINE,
                               10, 50, 400, 270, top, nullptr, wc.hInstance, nullptr);
        if (!top || !edit || !rich) return false;
        // As a program that shows its user interface font and hears of every
        // change and caret move.
        SendMessageW(rich, WM_SETFONT, reinterpret_cast<WPARAM>(gW32Font), TRUE);
        SendMessageW(rich, EM_SETEVENTMASK, 0, ENM_CHANGE | ENM_SELCHANGE);
        return runUntil([&] { return IsWindowVisible(top) != 0; });
    }
    bool focus(bool byTab) {
        SetWindowTextW(rich, L"");
        SetForegroundWindow(top);
        clickAt(byTab ? edit : rich);
        if (!runUntil([&] { return GetFocus() == (byTab ? edit : rich); })) return false;
        if (byTab) {
            w32RealKey(VK_TAB);
            if (!runUntil([&] { return GetFocus() == rich; })) return false;
        }
        return true;
    }
    bool paste() {
        pasteThenType();
        return runUntil([&] { return units() >= want && last() == L'x'; });
    }
};

// ---- runner -------------------------------------------------------------------------------
struct Case {
    std::string name;
    std::function<bool()> focus, paste;
    std::vector<double> us;
};

}  // namespace

int main(int argc, char** argv) {
    const BenchArgs args(argc, argv);
    const int reps = args.reps;
    const int64_t lines = std::atoll(args.value("lines", "4000").c_str());
    if (!bootBenchDriver()) return 1;
    const std::string text = w32RecordLines(lines);
    if (!w32PutOnClipboard(text)) {
        std::fprintf(stderr, "the clipboard took no text\n");
        return 1;
    }
    Ours ours;
    Plain plain;
    if (!ours.open(int32_t(text.size())) || !plain.open(int32_t(text.size()))) {
        std::fprintf(stderr, "no form to paste into\n");
        return 1;
    }
    std::fprintf(stderr, "%lld lines, %zu bytes on the clipboard\n", static_cast<long long>(lines), text.size());
    const std::string arg = "/lines:" + std::to_string(lines);
    std::vector<Case> cases = {
        {"BM_PasteClicked_Jaxtor" + arg, [&] { return ours.focus(false); }, [&] { return ours.paste(); }, {}},
        {"BM_PasteTabbed_Jaxtor" + arg, [&] { return ours.focus(true); }, [&] { return ours.paste(); }, {}},
        {"BM_PasteClicked_RichEdit" + arg, [&] { return plain.focus(false); }, [&] { return plain.paste(); }, {}},
        {"BM_PasteTabbed_RichEdit" + arg, [&] { return plain.focus(true); }, [&] { return plain.paste(); }, {}},
    };
    BenchJson json;
    const bool ran = inRandomOrder(reps, cases.size(), 20261217, [&](int rep, size_t k) {
        Case& c = cases[k];
        if (!c.focus()) {
            std::fprintf(stderr, "%s: the focus did not reach the memo\n", c.name.c_str());
            return false;
        }
        const double t0 = nowUs();
        if (!c.paste()) {
            std::fprintf(stderr, "%s: the paste and the key did not arrive within a minute\n", c.name.c_str());
            return false;
        }
        const double us = nowUs() - t0;
        c.us.push_back(us);
        std::fprintf(stderr, "%s: %.1f ms\n", c.name.c_str(), us / 1000.0);
        json.row(c.name, reps, rep, 1, us);
        return true;
    });
    if (!ran) return 1;
    printMedians(cases, 40, 1);
    json.write(args.out);
    ours.window->close();
    DestroyWindow(plain.top);
    gApp = nullptr;
    gDriver = nullptr;
    return 0;
}
