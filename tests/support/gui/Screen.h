// What the display shows, read back from the X server itself: the pixels of
// a part of an X window as they are on the screen (Xvfb keeps no compositor,
// so a window's pixels are the screen's). No X header leaks out of here.
#pragma once

#include <cstdint>
#include <vector>

namespace jxgui {

// The pixels (0xRRGGBB, rows top to bottom) of the w x h rectangle at (x, y)
// of X window xid; false when it cannot be read (no display, outside the
// window).
bool windowPixels(unsigned long xid, int x, int y, int w, int h, std::vector<uint32_t>* out);
// The size of X window xid as the X server has it.
bool windowSize(unsigned long xid, int* w, int* h);

}  // namespace jxgui
