// The size of the X display a GUI test runs on ($DISPLAY), asked of the X
// server itself, so a test compares what the toolkit reports with the truth
// instead of with the size some script happened to start the server at.
#pragma once

// False when no display can be opened.
bool jxTestDisplaySize(int* width, int* height);
