// A chat transcript that grows by appended styled lines, on Windows (run
// under Wine): documents of styled lines (four style runs a line) and the two
// edits a chat client makes there:
//   - Append: one line of about 60 bytes inserted at the end in a colour;
//   - Restyle: five bytes of one of the last lines made bold or plain again;
// each through the toolkit's JXTextView shown by the Windows driver
// (_Jaxtor), and the same edit made directly in the same native control, a
// "RICHEDIT50W" of Msftedit.dll, with its own messages (_RichEdit), what a
// Windows program would otherwise write.
//
// Google Benchmark is not built for mingw-w64: this is its own small runner.
// Every repetition runs each case for a number of edits, the cases in a
// random order each time (so the two sides alternate); the documents stay
// loaded between repetitions. It prints each case's median time per edit
// with the spread of the repetitions (smallest and largest, as a percentage
// of the median) and the process's memory after it, and writes the
// repetitions as Google Benchmark JSON (for scripts/bench-table.py).
// And a viewer's whole text replaced (Replace: setText of another text of
// the same size, one a repetition; --replace-kb=0 leaves it out).
//   bench_richtext_win32 [--lines=1000,10000,100000] [--repetitions=5] [--edits=20] [--replace-kb=128,256]
//                        [--out=file.json]
//
// Sections: the driver and its windows · the toolkit's view · the control driven directly · runner.
#include <windows.h>
#include <psapi.h>
#include <richedit.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <cstring>
#include <string>
#include <vector>

#include "bench/TranscriptDocument.h"
#include "bench/win32/W32BenchRunner.h"
#include "drivers/win32/JXWin32Driver.h"
#include "foundation/String.h"
#include "toolkit/core/JXEvent.h"
#include "toolkit/core/JXViewTree.h"
#include "toolkit/text/AttributedString.h"
#include "toolkit/text/JXTextStyle.h"
#include "toolkit/text/JXTextView.h"

namespace {

using namespace jxbench;  // the shared runner

// ---- the driver and its windows ---------------------------------------------------------
const int32_t kLineLen = int32_t(transcriptLine(0).size());

void content(int32_t, int32_t, int32_t, int32_t, int32_t, void*) {}

// What is queued, through the driver's pump, as the run loop would.
void pump() {
    auto ev = make<JXEvent>();
    MSG m;
    for (int guard = 0; guard < 2000 && PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE); ++guard)
        gBenchDriver->nextEvent(1000, ev.get());
}

int32_t openWindow() {
    const int32_t win = gBenchDriver->windowCreate(40, 40, 640, 480);
    if (win <= 0) return win;
    gBenchDriver->windowSetContent(win, &content, nullptr);
    gBenchDriver->windowOpen(win, 40, 40, 640, 480);
    pump();
    return win;
}

// ---- the toolkit's view -------------------------------------------------------------------
// A window of its own holding one plain rich edit control; null when it cannot be made.
HWND openPlainRichEdit() {
    const int32_t win = openWindow();
    if (win <= 0) return nullptr;
    LoadLibraryW(L"Msftedit.dll");
    return CreateWindowExW(WS_EX_CLIENTEDGE, L"RICHEDIT50W", L"",
                           WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | ES_WANTRETURN | ES_AUTOVSCROLL |
                               ES_MULTILINE,
                           10, 10, 600, 440, gW32Hwnds[win], nullptr, GetModuleHandleW(nullptr), nullptr);
}

// A window of its own holding one native text view of the toolkit's.
bool openOurTextView(Ref<JXViewTree>& tree, Ref<JXView>& root, Ref<JXTextView>& tv) {
    const int32_t win = openWindow();
    if (win <= 0) return false;
    tree = make<JXViewTree>();
    root = make<JXView>();
    root->attachTo(tree, JXRect{0, 0, 640, 480});
    tv = make<JXTextView>();
    root->addSubview(tv.get(), JXRect{10, 10, 600, 440});
    gBenchDriver->realizeTree(win, tree->objects());
    if (!tv->isNative()) return false;
    return true;
}

struct Ours {
    Ref<JXViewTree> tree;
    Ref<JXView> root;
    Ref<JXTextView> tv;
    int64_t restyles = 0;
    bool open(int64_t lines) {
        if (!openOurTextView(tree, root, tv)) return false;
        tv->setAttributedText(transcript(lines));
        pump();
        return true;
    }
    void append() {
        Range end(tv->length(), 0);
        tv->setSelectedRange(&end);
        tv->setColor(kTranscriptAppendColour);  // the typing style of the new line
        tv->insertText(String::withCString(kTranscriptAppended).get());
        pump();
    }
    void restyle() {
        // Five bytes of one of the last lines, bold one time, plain the next.
        Range five(tv->length() - 30 - int32_t(restyles++ % 64) * kLineLen, 5);
        tv->setSelectedRange(&five);
        tv->toggleBold();
        pump();
    }
};

// ---- the control driven directly ----------------------------------------------------------
struct Direct {
    HWND c = nullptr;
    int64_t restyles = 0;
    void format(DWORD mask, DWORD effects, COLORREF colour) {
        CHARFORMAT2W cf{};
        cf.cbSize = sizeof cf;
        cf.dwMask = mask;
        cf.dwEffects = effects;
        cf.crTextColor = colour;
        SendMessageW(c, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
    }
    void select(int32_t a, int32_t b) {
        CHARRANGE cr{a, b};
        SendMessageW(c, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cr));
    }
    int32_t length() {
        GETTEXTLENGTHEX gl{GTL_PRECISE | GTL_NUMCHARS, 1200};
        return int32_t(SendMessageW(c, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&gl), 0));
    }
    static std::wstring wide(const std::string& s) {
        std::wstring w(s.begin(), s.end());  // ASCII
        std::replace(w.begin(), w.end(), L'\n', L'\r');
        return w;
    }
    bool open(int64_t lines) {
        if (!(c = openPlainRichEdit())) return false;
        // A styled document is loaded the way a Windows program loads one:
        // as RTF streamed in, one message (ASCII text: nothing to escape but
        // the three RTF characters, which the transcript does not hold).
        std::string rtf = "{\\rtf1\\ansi\\deff0{\\colortbl ;\\red32\\green64\\blue160;}";
        rtf.reserve(size_t(lines) * (size_t(kLineLen) + 40));
        for (int64_t k = 0; k < lines; ++k) {
            const std::string line = transcriptLine(k);
            rtf += "\\b ";
            rtf.append(line, 0, kTranscriptNameLen);
            rtf += "\\b0 ";
            rtf.append(line, kTranscriptNameLen, kTranscriptTimeAt - kTranscriptNameLen);
            rtf += "\\cf1 ";
            rtf.append(line, kTranscriptTimeAt, kTranscriptTimeLen);
            rtf += "\\cf0 ";
            rtf.append(line, kTranscriptTimeAt + kTranscriptTimeLen,
                       line.size() - 1 - kTranscriptTimeAt - kTranscriptTimeLen);
            rtf += "\\par\n";
        }
        rtf += "\\par}";  // the last paragraph mark is the document's own
        struct Feed {
            const std::string* s;
            size_t at;
        } feed{&rtf, 0};
        EDITSTREAM es{};
        es.dwCookie = reinterpret_cast<DWORD_PTR>(&feed);
        es.pfnCallback = [](DWORD_PTR cookie, LPBYTE buf, LONG cb, LONG* got) -> DWORD {
            auto* f = reinterpret_cast<Feed*>(cookie);
            const size_t n = std::min(size_t(cb), f->s->size() - f->at);
            std::memcpy(buf, f->s->data() + f->at, n);
            f->at += n;
            *got = LONG(n);
            return 0;
        };
        SendMessageW(c, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&es));
        if (length() != int32_t(lines) * kLineLen) {
            std::fprintf(stderr, "the streamed document holds %d units, not %lld\n", length(),
                         static_cast<long long>(lines) * kLineLen);
            return false;
        }
        select(0, 0);
        pump();
        return true;
    }
    void append() {
        const int32_t n = length();
        select(n, n);
        format(CFM_COLOR | CFM_BOLD, 0, RGB(0x10, 0x90, 0x30));
        const std::wstring w = wide(kTranscriptAppended);
        SendMessageW(c, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(w.c_str()));
        SendMessageW(c, EM_SCROLLCARET, 0, 0);  // the new line shown, as the toolkit's caret is
        pump();
    }
    void restyle() {
        const int32_t at = length() - 30 - int32_t(restyles % 64) * kLineLen;
        const bool bold = (restyles++ / 64) % 2 == 0;
        select(at, at + 5);
        SendMessageW(c, EM_SCROLLCARET, 0, 0);
        format(CFM_BOLD, bold ? CFE_BOLD : 0, 0);
        pump();
    }
};

// ---- a large text replaced ----------------------------------------------------------------
// A viewer loading one file after another: the view's whole text (lines of
// about 45 bytes) replaced by the other of two texts of the same size, the
// toolkit's setText against a program's EM_SETTEXTEX to a plain control.
std::string replacement(int64_t kb, int which) {
    std::string s;
    for (int64_t i = 0; int64_t(s.size()) < kb * 1024; ++i)
        s += "line " + std::to_string(i) + (which ? " of the second file" : " of the first file") + ", a few words\n";
    return s;
}

struct OursReplace {
    Ref<JXViewTree> tree;
    Ref<JXView> root;
    Ref<JXTextView> tv;
    Ref<String> texts[2];
    int next = 0;
    bool open(int64_t kb) {
        if (!openOurTextView(tree, root, tv)) return false;
        for (int k = 0; k < 2; ++k) texts[k] = String::withCString(replacement(kb, k).c_str());
        replace();
        return true;
    }
    void replace() {
        tv->setText(texts[next].get());
        next ^= 1;
        pump();
    }
};

struct DirectReplace {
    HWND c = nullptr;
    std::wstring texts[2];
    int next = 0;
    bool open(int64_t kb) {
        if (!(c = openPlainRichEdit())) return false;
        SendMessageW(c, EM_SETUNDOLIMIT, 0, 0);
        for (int k = 0; k < 2; ++k) texts[k] = Direct::wide(replacement(kb, k));
        replace();
        return true;
    }
    void replace() {
        SETTEXTEX st{ST_DEFAULT, 1200};
        SendMessageW(c, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&st), reinterpret_cast<LPARAM>(texts[next].c_str()));
        next ^= 1;
        pump();
    }
};

// ---- runner -------------------------------------------------------------------------------
void memory(double* workingMB, double* privateBytes) {
    PROCESS_MEMORY_COUNTERS_EX pm{};
    pm.cb = sizeof pm;
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&pm), sizeof pm);
    *workingMB = double(pm.WorkingSetSize) / (1024.0 * 1024.0);
    *privateBytes = double(pm.PrivateUsage);
}

struct Case {
    std::string name;
    std::function<void()> edit;
    std::vector<double> us, rssMB, grewKB;
};

std::vector<int64_t> listOf(const char* s) {
    std::vector<int64_t> out;
    for (const char* p = s; *p;) {
        out.push_back(std::strtoll(p, const_cast<char**>(&p), 10));
        if (*p == ',') ++p;
        else break;
    }
    return out;
}

int edits = 20;  // a repetition's edits of each append and restyle case

}  // namespace

int main(int argc, char** argv) {
    const BenchArgs args(argc, argv);
    const int reps = args.reps;
    edits = std::atoi(args.value("edits", "20").c_str());
    const std::vector<int64_t> sizes = listOf(args.value("lines", "1000,10000,100000").c_str());
    if (!bootBenchDriver()) return 1;
    std::vector<Ours> ours(sizes.size());
    std::vector<Direct> direct(sizes.size());
    std::vector<Case> cases;
    for (size_t i = 0; i < sizes.size(); ++i) {
        const double t0 = nowUs();
        const bool oursOpen = ours[i].open(sizes[i]);
        const double t1 = nowUs();
        if (!oursOpen || !direct[i].open(sizes[i])) {
            std::fprintf(stderr, "no rich text view for %lld lines\n", static_cast<long long>(sizes[i]));
            return 1;
        }
        std::fprintf(stderr, "%lld lines loaded in %.1f s (Jaxtor) and %.1f s (RichEdit)\n",
                     static_cast<long long>(sizes[i]), (t1 - t0) / 1e6, (nowUs() - t1) / 1e6);
        const std::string arg = "/lines:" + std::to_string(sizes[i]);
        cases.push_back({"BM_RichTextAppend_Jaxtor" + arg, [&o = ours[i]] { o.append(); }, {}, {}, {}});
        cases.push_back({"BM_RichTextAppend_RichEdit" + arg, [&d = direct[i]] { d.append(); }, {}, {}, {}});
        cases.push_back({"BM_RichTextRestyle_Jaxtor" + arg, [&o = ours[i]] { o.restyle(); }, {}, {}, {}});
        cases.push_back({"BM_RichTextRestyle_RichEdit" + arg, [&d = direct[i]] { d.restyle(); }, {}, {}, {}});
    }
    // The replace cases: one replace an edit (a plain control takes time
    // growing with the square of the text it empties).
    const std::vector<int64_t> replaceKB = listOf(args.value("replace-kb", "128,256").c_str());
    std::vector<OursReplace> oursR(replaceKB.size());
    std::vector<DirectReplace> directR(replaceKB.size());
    const size_t editCases = cases.size();
    for (size_t i = 0; i < replaceKB.size(); ++i) {
        if (replaceKB[i] <= 0) continue;
        if (!oursR[i].open(replaceKB[i]) || !directR[i].open(replaceKB[i])) {
            std::fprintf(stderr, "no rich text view for %lld KB\n", static_cast<long long>(replaceKB[i]));
            return 1;
        }
        const std::string arg = "/kb:" + std::to_string(replaceKB[i]);
        cases.push_back({"BM_RichTextReplace_Jaxtor" + arg, [&o = oursR[i]] { o.replace(); }, {}, {}, {}});
        cases.push_back({"BM_RichTextReplace_RichEdit" + arg, [&d = directR[i]] { d.replace(); }, {}, {}, {}});
    }
    BenchJson json;
    inRandomOrder(reps, cases.size(), 20261216, [&](int rep, size_t k) {
        Case& c = cases[k];
        const int edits = k < editCases ? ::edits : 1;
        double mb = 0, before = 0, after = 0;
        memory(&mb, &before);
        const double t0 = nowUs();
        for (int e = 0; e < edits; ++e) c.edit();
        const double us = (nowUs() - t0) / edits;
        memory(&mb, &after);
        c.us.push_back(us);
        c.rssMB.push_back(mb);
        c.grewKB.push_back((after - before) / 1024.0 / edits);
        char extra[64];
        std::snprintf(extra, sizeof extra, ", \"rss_MB\": %.2f, \"grew_KB\": %.2f", mb, c.grewKB.back());
        json.row(c.name, reps, rep, edits, us, extra);
        return true;
    });
    std::printf("%-44s %12s %16s %10s %12s\n", "case", "median us", "spread", "memory MB", "grew KB/edit");
    for (Case& c : cases) {
        char spread[64];
        const double med = medianAndSpread(c.us, spread);
        std::vector<double> g = c.grewKB;
        std::sort(g.begin(), g.end());
        std::printf("%-44s %12.1f %16s %10.1f %12.1f\n", c.name.c_str(), med, spread, c.rssMB.back(),
                    g[g.size() / 2]);
    }
    json.write(args.out);
    gDriver = nullptr;
    return 0;
}
