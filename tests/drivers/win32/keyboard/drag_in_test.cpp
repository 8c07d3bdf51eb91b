// Files dragged in from another program (the shared rows of
// tests/support/PointerContract.h), on the Windows driver under Wine with
// real input: another thread of the process plays the other program, with a
// window of its own; the pointer (SendInput) presses there, the program
// starts an OLE drag (DoDragDrop) of a data object offering the files as a
// file drop list (CF_HDROP) and as text (CF_UNICODETEXT), the list alone,
// or text alone, and the pointer carries it in steps to the middle of the
// toolkit's window and lets go there.
#include <gtest/gtest.h>

#include <windows.h>
#include <ole2.h>
#include <shlobj.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/PointerContract.h"
#include "support/win32/W32Input.h"
#include "support/win32/W32KeyWindow.h"

namespace {

using jxtest::DragInRow;

jxtest::DragInHeard gHeard;
void recordFile(const char* path, int32_t window, int32_t x, int32_t y) { gHeard.files.push_back({path, window, x, y}); }
void recordRow(const char* text, int32_t window, int32_t x, int32_t y) { gHeard.rows.push_back({text, window, x, y}); }

std::wstring wide(const std::string& s) {
    std::wstring w(size_t(MultiByteToWideChar(CP_UTF8, 0, s.c_str(), int(s.size()), nullptr, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.c_str(), int(s.size()), w.data(), int(w.size()));
    return w;
}

// The interfaces' identities, spelled out: the test links no uuid library.
const IID kUnknown = {0x00000000, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID kDataObject = {0x0000010e, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID kDropSource = {0x00000121, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID kEnumFormats = {0x00000103, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// What the other program offers: each format with the bytes of its HGLOBAL.
struct Offered {
    std::vector<FORMATETC> formats;
    std::vector<std::vector<char>> bytes;
    void add(CLIPFORMAT cf, const void* p, size_t n) {
        formats.push_back(FORMATETC{cf, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL});
        bytes.emplace_back(static_cast<const char*>(p), static_cast<const char*>(p) + n);
    }
};

class Formats final : public IEnumFORMATETC {
public:
    explicit Formats(const std::vector<FORMATETC>& f, ULONG at = 0) : f_(f), at_(at) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
        if (IsEqualIID(id, kUnknown) || IsEqualIID(id, kEnumFormats)) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG r = --refs_;
        if (!r) delete this;
        return r;
    }
    HRESULT STDMETHODCALLTYPE Next(ULONG n, FORMATETC* out, ULONG* got) override {
        ULONG k = 0;
        for (; k < n && at_ < f_.size(); ++k) out[k] = f_[at_++];
        if (got) *got = k;
        return k == n ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG n) override {
        at_ += n;
        return at_ <= f_.size() ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Reset() override {
        at_ = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IEnumFORMATETC** out) override {
        *out = new Formats(f_, at_);
        return S_OK;
    }

private:
    std::vector<FORMATETC> f_;
    ULONG at_;
    std::atomic<ULONG> refs_{1};
};

class Data final : public IDataObject {
public:
    explicit Data(Offered o) : o_(std::move(o)) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
        if (IsEqualIID(id, kUnknown) || IsEqualIID(id, kDataObject)) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG r = --refs_;
        if (!r) delete this;
        return r;
    }
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* f, STGMEDIUM* m) override {
        const int k = find(f);
        if (k < 0) return DV_E_FORMATETC;
        const std::vector<char>& b = o_.bytes[size_t(k)];
        HGLOBAL g = GlobalAlloc(GHND, b.size());
        if (!g) return E_OUTOFMEMORY;
        std::memcpy(GlobalLock(g), b.data(), b.size());
        GlobalUnlock(g);
        m->tymed = TYMED_HGLOBAL;
        m->hGlobal = g;
        m->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* f) override { return find(f) >= 0 ? S_OK : DV_E_FORMATETC; }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
        out->ptd = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD dir, IEnumFORMATETC** out) override {
        if (dir != DATADIR_GET) return E_NOTIMPL;
        *out = new Formats(o_.formats);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    int find(const FORMATETC* f) const {
        for (size_t k = 0; k < o_.formats.size(); ++k)
            if (f && f->cfFormat == o_.formats[k].cfFormat && (f->tymed & TYMED_HGLOBAL)) return int(k);
        return -1;
    }
    Offered o_;
    std::atomic<ULONG> refs_{1};
};

// The other program's side of the drag: it ends when the button is let go.
class Source final : public IDropSource {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
        if (IsEqualIID(id, kUnknown) || IsEqualIID(id, kDropSource)) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG r = --refs_;
        if (!r) delete this;
        return r;
    }
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override {
        if (escape) return DRAGDROP_S_CANCEL;
        return keys & MK_LBUTTON ? S_OK : DRAGDROP_S_DROP;
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }

private:
    std::atomic<ULONG> refs_{1};
};

// The offer of a row: a drop list of its paths (wide, as the shell makes
// it) unless it holds none, and its text when it has some.
Offered offerOf(const DragInRow& r, const std::vector<std::string>& paths, const std::string& text) {
    Offered o;
    if (!paths.empty()) {
        std::vector<char> drop(sizeof(DROPFILES));
        auto* df = reinterpret_cast<DROPFILES*>(drop.data());
        df->pFiles = sizeof(DROPFILES);
        df->fWide = TRUE;
        for (const std::string& p : paths) {
            const std::wstring w = wide(p);
            const char* b = reinterpret_cast<const char*>(w.c_str());
            drop.insert(drop.end(), b, b + (w.size() + 1) * sizeof(wchar_t));
        }
        drop.insert(drop.end(), sizeof(wchar_t), '\0');
        o.add(CF_HDROP, drop.data(), drop.size());
    }
    if (r.withText) {
        const std::wstring w = wide(text);
        o.add(CF_UNICODETEXT, w.c_str(), (w.size() + 1) * sizeof(wchar_t));
    }
    return o;
}

LRESULT CALLBACK sourceProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, m, wp, lp); }

class W32DragIn : public W32KeyWindowFixture, public ::testing::WithParamInterface<DragInRow> {
protected:
    W32DragIn() : W32KeyWindowFixture("drop", 360, 300) {}
    void SetUp() override {
        W32KeyWindowFixture::SetUp();
        gHeard = {};
        app->setFileDropHandler(JXApplication::DropHandler(&recordFile));
        app->setItemDropHandler(JXApplication::DropHandler(&recordRow));
    }
    void TearDown() override {
        gHeard = {};
        W32KeyWindowFixture::TearDown();
    }
};

TEST_P(W32DragIn, WhatIsDraggedInFromAnotherProgramReachesItsHandler) {
    const DragInRow& row = GetParam();
    if (!(row.builds & jxtest::onWindows)) GTEST_SKIP() << row.name << ": " << row.whyNot;
    const std::vector<std::string> paths = jxtest::dragInPaths(row, "C:\\tmp", '\\');
    open();
    focus(top());
    RECT r{};
    GetClientRect(top(), &r);
    POINT target{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(top(), &target);

    // The other program: its window beside the toolkit's; a press there
    // starts its drag.
    std::atomic<int> stage{0};  // 1 its window shows, 2 pressed, 3 dragging, 4 the drag ended
    std::atomic<HRESULT> answer{E_FAIL};
    std::atomic<DWORD> effect{0};
    POINT from{};
    HWND sourceWin = nullptr;
    std::thread other([&] {
        using OleInit = HRESULT(WINAPI*)(LPVOID);
        using OleUninit = void(WINAPI*)();
        using Drag = HRESULT(WINAPI*)(IDataObject*, IDropSource*, DWORD, DWORD*);
        HMODULE ole = LoadLibraryW(L"ole32.dll");
        auto init = reinterpret_cast<OleInit>(reinterpret_cast<void*>(GetProcAddress(ole, "OleInitialize")));
        auto uninit = reinterpret_cast<OleUninit>(reinterpret_cast<void*>(GetProcAddress(ole, "OleUninitialize")));
        auto drag = reinterpret_cast<Drag>(reinterpret_cast<void*>(GetProcAddress(ole, "DoDragDrop")));
        if (!init || !drag || FAILED(init(nullptr))) {
            stage = 4;
            return;
        }
        WNDCLASSW wc{};
        wc.lpfnWndProc = sourceProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"JXDragSource";
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
        RegisterClassW(&wc);
        sourceWin = CreateWindowExW(WS_EX_TOPMOST, L"JXDragSource", L"drag source", WS_POPUP | WS_VISIBLE, 440, 40, 160,
                                    120, nullptr, nullptr, wc.hInstance, nullptr);
        from = POINT{440 + 80, 40 + 60};
        stage = 1;
        // The press reaches the window; the drag starts from it.
        MSG m;
        for (const DWORD start = GetTickCount(); stage < 2 && GetTickCount() - start < 10000;) {
            while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
                if (m.message == WM_LBUTTONDOWN && m.hwnd == sourceWin) stage = 2;
                DispatchMessageW(&m);
            }
            if (stage < 2) MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
        if (stage == 2) {
            auto* data = new Data(offerOf(row, paths, jxtest::dragInText(row, "C:\\tmp", '\\')));
            auto* source = new Source;
            stage = 3;
            DWORD e = 0;
            answer = drag(data, source, DROPEFFECT_COPY, &e);
            effect = e;
            data->Release();
            source->Release();
        }
        DestroyWindow(sourceWin);
        if (uninit) uninit();
        FreeLibrary(ole);
        stage = 4;
    });
    // The hand: presses on the other program's window, then carries the
    // drag in steps, each taken before the next, and lets go.
    std::atomic<bool> handDone{false};
    std::thread hand([&] {
        for (const DWORD start = GetTickCount(); stage < 1 && GetTickCount() - start < 10000;) Sleep(5);
        w32RealPointer(from);
        w32RealPointer(from, MOUSEEVENTF_LEFTDOWN);
        for (const DWORD start = GetTickCount(); stage < 3 && GetTickCount() - start < 10000;) Sleep(5);
        const int steps = 12;
        for (int k = 1; k <= steps + 3 && stage == 3; ++k) {
            const POINT p = k <= steps ? POINT{from.x + (target.x - from.x) * k / steps, from.y + (target.y - from.y) * k / steps}
                                       : POINT{target.x + (k - steps), target.y};
            w32RealPointer(p);
            POINT at{};
            for (const DWORD start = GetTickCount(); GetTickCount() - start < 2000;) {
                if (GetCursorPos(&at) && std::abs(at.x - p.x) <= 1 && std::abs(at.y - p.y) <= 1) break;
                Sleep(5);
            }
            Sleep(30);  // the drag's loop takes each step as a step of its own
        }
        w32RealPointer(POINT{target.x + 3, target.y}, MOUSEEVENTF_LEFTUP);
        handDone = true;
    });
    const bool ended = turnsUntil([&] { return stage == 4 && handDone; }, 20000);
    if (!ended) {
        w32RealPointer(target, MOUSEEVENTF_LEFTUP);
        w32RealKey(VK_ESCAPE);
    }
    hand.join();
    other.join();
    ASSERT_TRUE(ended) << "the drag never ended";
    // The drop ran on this thread, inside the turns above, before the other
    // program's DoDragDrop returned: what the program heard is all it hears.
    EXPECT_EQ(answer.load(), DRAGDROP_S_DROP) << "the drag was not let go over the window";
    EXPECT_EQ(effect.load(), DWORD(row.files.empty() ? DROPEFFECT_NONE : DROPEFFECT_COPY))
        << "the window's answer to the drag";
    jxtest::expectDragInHeard(row, paths, gHeard, window->handle(), 360, 300);
}

INSTANTIATE_TEST_SUITE_P(Offers, W32DragIn, ::testing::ValuesIn(jxtest::dragInRows()), jxtest::dragInRowName);

}  // namespace
