// Captures what the library writes to standard output or standard error while
// a function runs, through a pipe (the non-terminal path). On Windows the
// standard handles are swapped, since the library writes through them.
#pragma once

#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

template <class F>
std::string captureConsole(int fd, F&& body) {
    std::string out;
#if defined(_WIN32)
    const DWORD which = fd == 2 ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE;
    HANDLE rd = nullptr, wr = nullptr;
    if (!CreatePipe(&rd, &wr, nullptr, 1 << 20)) return "<no pipe>";
    HANDLE saved = GetStdHandle(which);
    SetStdHandle(which, wr);
    body();
    SetStdHandle(which, saved);
    CloseHandle(wr);
    char buf[4096];
    DWORD n = 0;
    while (ReadFile(rd, buf, sizeof buf, &n, nullptr) && n > 0) out.append(buf, n);
    CloseHandle(rd);
#else
    int p[2];
    if (pipe(p) != 0) return "<no pipe>";
    const int saved = dup(fd);
    dup2(p[1], fd);
    close(p[1]);
    body();
    dup2(saved, fd);
    close(saved);
    char buf[4096];
    ssize_t n;
    while ((n = read(p[0], buf, sizeof buf)) > 0) out.append(buf, size_t(n));
    close(p[0]);
#endif
    return out;
}

template <class F>
std::string captureStdout(F&& body) { return captureConsole(1, static_cast<F&&>(body)); }
