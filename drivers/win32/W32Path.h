// The path the Windows driver gives the system's file functions for a path
// the toolkit holds, for the driver and for the toolkit's own files (no
// <windows.h> here).
#pragma once

#include <cstdint>
#include <string>

#include "foundation/Object.h"

// A path the toolkit holds (UTF-8, '/' or '\' between names) as the wide
// path every file function of the driver is given. Windows rewrites a path
// before it acts on it: trailing dots and spaces are cut from its last name
// ("x." and "y " name "x" and "y"), a single trailing dot from the others.
// An absolute path (C:\..., \\server\share\...) is given in the form the
// system takes as it is (\\?\C:\..., \\?\UNC\server\share\...), so
// the file acted on is the one named exactly, as a listing answered it
// (which also lifts the limit of 260 units): its separators made '\', runs
// of them made one, and its "." and ".." steps taken here, as the system
// would take them (never above the drive or share). A path already in that
// form or a device's (\\.\...) is kept as it is. A relative one is joined
// to the current folder first (to its drive's root when it starts with a
// separator); one relative to a drive's own folder ("C:name") is only
// converted. False for text that is not UTF-8.
JX_API bool w32FilePath(const char* utf8, std::wstring* out);

// What a toolkit path names, asked of the system with its exact name (see
// w32FilePath): 0 nothing, 1 a file (a link too, also one to nothing), 2 a
// folder, 3 unknown (the system would not say).
JX_API int32_t w32PathKind(const char* utf8);
