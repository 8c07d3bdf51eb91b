// Files dropped on a Windows window under Wine: a real WM_DROPFILES with a
// wide file list reaches the application with each path in UTF-8, names
// outside the system code page included.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/win32/W32AppFixture.h"
#include "toolkit/core/JXApplication.h"

namespace {

struct Drop {
    std::string path;
    int32_t window, x, y;
};
std::vector<Drop> gDrops;
void recordDrop(const char* path, int32_t window, int32_t x, int32_t y) { gDrops.push_back({path, window, x, y}); }

// A drop handle as the shell makes it: the record, then each wide path and a final empty one.
HDROP makeDrop(const std::vector<std::wstring>& paths, POINT at) {
    size_t chars = 1;
    for (const std::wstring& p : paths) chars += p.size() + 1;
    HGLOBAL mem = GlobalAlloc(GHND, sizeof(DROPFILES) + chars * sizeof(wchar_t));
    auto* df = static_cast<DROPFILES*>(GlobalLock(mem));
    df->pFiles = sizeof(DROPFILES);
    df->pt = at;
    df->fNC = FALSE;
    df->fWide = TRUE;
    auto* w = reinterpret_cast<wchar_t*>(df + 1);
    for (const std::wstring& p : paths) {
        std::memcpy(w, p.c_str(), (p.size() + 1) * sizeof(wchar_t));
        w += p.size() + 1;
    }
    *w = 0;
    GlobalUnlock(mem);
    return static_cast<HDROP>(mem);
}

class W32DropTest : public W32AppFixture {
public:
    void SetUp() override {
        W32AppFixture::SetUp();
        app->setFileDropHandler(JXApplication::DropHandler(&recordDrop));
        gDrops.clear();
    }
    void TearDown() override {
        gDrops.clear();
        W32AppFixture::TearDown();
    }
};

TEST_F(W32DropTest, DroppedPathsArriveInUtf8) {
    const int32_t win = openWindow(200, 120);
    const std::vector<std::wstring> paths = {L"C:\\tmp\\plain.txt", L"C:\\tmp\\caf\u00E9.txt",
                                             L"C:\\\u65E5\u672C\\\u8A9E\U0001F600.bin"};
    SendMessageW(hwnd(win), WM_DROPFILES, reinterpret_cast<WPARAM>(makeDrop(paths, POINT{30, 40})), 0);
    ASSERT_EQ(gDrops.size(), 3u);
    const char* want[] = {"C:\\tmp\\plain.txt", "C:\\tmp\\caf\xC3\xA9.txt",
                          "C:\\\xE6\x97\xA5\xE6\x9C\xAC\\\xE8\xAA\x9E\xF0\x9F\x98\x80.bin"};
    for (size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(gDrops[k].path, want[k]);
        EXPECT_EQ(gDrops[k].window, win);
        EXPECT_EQ(gDrops[k].x, 30);
        EXPECT_EQ(gDrops[k].y, 40);
    }
}

}  // namespace
