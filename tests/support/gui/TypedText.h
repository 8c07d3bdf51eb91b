// Non-ASCII text typed for real on the GTK build's Xvfb ("Béta ü 日本"), with
// the keyboard mapping that lets xdotool type it as a user's keyboard would.
// No X header leaks out of here.
#pragma once

namespace jxgui {

inline constexpr char kTypedText[] = "B\xC3\xA9ta \xC3\xBC \xE6\x97\xA5\xE6\x9C\xAC";  // Béta ü 日本

// Gives the characters of kTypedText that the display's keyboard lacks keys
// of their own, as a user's keyboard has them. xdotool would otherwise map
// each to a spare key only while it presses it, and GTK, reading the key
// after the mapping went back, would see no character at all.
bool keysForTypedText();

// The same for any keysyms (a character's, 0x1000000 + its code point past
// Latin-1; a dead key's): each the keyboard lacks gets a spare key of its own.
bool keysForSymbols(const unsigned long* keysyms, int n);

}  // namespace jxgui
