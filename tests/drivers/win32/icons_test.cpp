// Window and application icons of the Windows driver, read back from the real
// icons that the windows carry.
#include <gtest/gtest.h>

#include <vector>

#include "support/win32/W32Fixture.h"

namespace {

using W32IconTest = W32Fixture;

// The colour pixels of an icon, as 0xAARRGGBB words, top row first.
std::vector<uint32_t> iconPixels(HICON icon, int32_t* w, int32_t* h) {
    std::vector<uint32_t> px;
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info)) return px;
    BITMAP bm{};
    GetObjectA(info.hbmColor, sizeof bm, &bm);
    *w = bm.bmWidth;
    *h = bm.bmHeight;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = bm.bmWidth;
    bi.bmiHeader.biHeight = -bm.bmHeight;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    px.assign(size_t(bm.bmWidth) * size_t(bm.bmHeight), 0);
    HDC dc = GetDC(nullptr);
    GetDIBits(dc, info.hbmColor, 0, bm.bmHeight, px.data(), &bi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return px;
}

HICON shownIcon(HWND w, WPARAM which) {
    return reinterpret_cast<HICON>(SendMessageA(w, WM_GETICON, which, 0));
}

TEST_F(W32IconTest, ApplicationIconFromEitherPixelFormat) {
    // Opaque red then half-transparent green, as RGBA bytes; the same bytes
    // read as 0xAARRGGBB words make the first pixel opaque blue.
    const uint8_t bytes[8] = {255, 0, 0, 255, 0, 255, 0, 128};
    struct {
        int32_t format;
        uint32_t first, second;
    } rows[] = {
        {JXPIX_RGBA, 0xFFFF0000u, 0x8000FF00u},
        {JXPIX_ARGB32, 0xFF0000FFu, 0x8000FF00u},
    };
    const int32_t before = openWindow(100, 80);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.format);
        ASSERT_TRUE(d->appSetIcon(bytes, 2, 1, r.format));
        ASSERT_NE(gW32AppIcon, nullptr);
        int32_t w = 0, h = 0;
        std::vector<uint32_t> px = iconPixels(gW32AppIcon, &w, &h);
        ASSERT_EQ(w, 2);
        ASSERT_EQ(h, 1);
        EXPECT_EQ(px[0], r.first);
        EXPECT_EQ(px[1], r.second);
        // Windows that existed before and windows made after show it.
        const int32_t after = openWindow(100, 80);
        for (int32_t win : {before, after}) {
            EXPECT_EQ(shownIcon(hwnd(win), ICON_BIG), gW32AppIcon);
            EXPECT_EQ(shownIcon(hwnd(win), ICON_SMALL), gW32AppIcon);
        }
        d->windowDestroy(after);
    }
}

TEST_F(W32IconTest, ASecondApplicationIconDestroysTheFirstAndAFailedOneKeepsIt) {
    const uint8_t bytes[4] = {1, 2, 3, 255};
    ASSERT_TRUE(d->appSetIcon(bytes, 1, 1, JXPIX_RGBA));
    HICON first = gW32AppIcon;
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(first, &info));
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    ASSERT_TRUE(d->appSetIcon(bytes, 1, 1, JXPIX_ARGB32));
    HICON second = gW32AppIcon;
    EXPECT_NE(second, first);
    EXPECT_FALSE(GetIconInfo(first, &info));  // destroyed
    // Failures keep the icon that is there.
    EXPECT_FALSE(d->appSetIcon(nullptr, 1, 1, JXPIX_RGBA));
    EXPECT_FALSE(d->appSetIcon(bytes, 0, 1, JXPIX_RGBA));
    EXPECT_EQ(gW32AppIcon, second);
    ASSERT_TRUE(GetIconInfo(second, &info));
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
}

TEST_F(W32IconTest, WindowIconFallsBackToTheApplicationIcon) {
    const uint8_t bytes[4] = {9, 9, 9, 255};
    ASSERT_TRUE(d->appSetIcon(bytes, 1, 1, JXPIX_RGBA));
    const int32_t win = openWindow(100, 80);
    // A file's shell icon, when the system has one for it.
    char exe[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    d->windowSetIcon(win, exe);
    HICON fileIcon = shownIcon(hwnd(win), ICON_BIG);
    EXPECT_NE(fileIcon, nullptr);
    // No path, an empty path, a missing file: the application icon again,
    // and the file icon the window had is destroyed.
    for (const char* path : {"", static_cast<const char*>(nullptr), "Z:\\no\\such\\file.jaxtor-none"}) {
        d->windowSetIcon(win, path);
        EXPECT_EQ(shownIcon(hwnd(win), ICON_BIG), gW32AppIcon);
        EXPECT_EQ(shownIcon(hwnd(win), ICON_SMALL), gW32AppIcon);
    }
    ICONINFO info{};
    if (fileIcon != gW32AppIcon) EXPECT_FALSE(GetIconInfo(fileIcon, &info));
    // Handles outside the table do nothing.
    d->windowSetIcon(0, exe);
    d->windowSetIcon(64, exe);
    EXPECT_EQ(shownIcon(hwnd(win), ICON_BIG), gW32AppIcon);
}

// A document window's file icons are its own: closing the window destroys
// them, and the application icon survives any number of such windows.
TEST_F(W32IconTest, FileIconsDieWithTheirWindow) {
    const uint8_t bytes[4] = {9, 9, 9, 255};
    ASSERT_TRUE(d->appSetIcon(bytes, 1, 1, JXPIX_RGBA));
    char exe[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    for (int round = 0; round < 2; ++round) {
        const int32_t win = openWindow(100, 80);
        d->windowSetIcon(win, exe);
        HICON big = shownIcon(hwnd(win), ICON_BIG), small = shownIcon(hwnd(win), ICON_SMALL);
        ASSERT_TRUE(big && small);
        ASSERT_NE(big, gW32AppIcon);
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(big, &info));
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        d->windowDestroy(win);
        drain();
        EXPECT_FALSE(GetIconInfo(big, &info));
        EXPECT_FALSE(GetIconInfo(small, &info));
        ASSERT_TRUE(GetIconInfo(gW32AppIcon, &info));
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
    }
}

// A new application icon replaces the one windows showed as theirs, but a
// document window keeps its file's icons; every replaced icon is destroyed,
// so changing the icon again and again holds no more handles.
TEST_F(W32IconTest, ANewApplicationIconLeavesDocumentIconsAndLeaksNothing) {
    uint8_t bytes[16 * 16 * 4] = {};
    ASSERT_TRUE(d->appSetIcon(bytes, 16, 16, JXPIX_RGBA));
    char exe[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    const int32_t plain = openWindow(100, 80), document = openWindow(100, 80, 120, 0);
    d->windowSetIcon(document, exe);
    HICON big = shownIcon(hwnd(document), ICON_BIG), small = shownIcon(hwnd(document), ICON_SMALL);
    ASSERT_TRUE(big && small);
    ASSERT_NE(big, gW32AppIcon);
    // Each application icon replaced is destroyed (GetGuiResources counts
    // nothing under Wine: the icons are asked one by one).
    std::vector<HICON> made;
    for (int k = 0; k < 200; ++k) {
        bytes[0] = uint8_t(k);
        ASSERT_TRUE(d->appSetIcon(bytes, 16, 16, k % 2 ? JXPIX_ARGB32 : JXPIX_RGBA));
        made.push_back(gW32AppIcon);
        EXPECT_EQ(shownIcon(hwnd(plain), ICON_BIG), gW32AppIcon);
        EXPECT_EQ(shownIcon(hwnd(plain), ICON_SMALL), gW32AppIcon);
    }
    int live = 0;
    for (HICON icon : made) {
        ICONINFO info{};
        if (!GetIconInfo(icon, &info)) continue;
        ++live;
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
    }
    EXPECT_EQ(live, 1) << "application icons alive after 200 changes";
    EXPECT_EQ(shownIcon(hwnd(document), ICON_BIG), big) << "the document's icon";
    EXPECT_EQ(shownIcon(hwnd(document), ICON_SMALL), small);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(big, &info)) << "the document's icon was destroyed";
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
}

}  // namespace
