/* Holds the Wine desktop while it runs. Wine ends the desktop's process
 * (explorer) soon after the last program using the desktop ends, and the
 * next program to need it starts it again, handing it that program's error
 * output: CTest then waits for that output to close, so that program's test
 * lasts until the desktop ends again (minutes, on a loaded machine). A
 * message-only window keeps this process on the desktop; it shows nothing
 * and takes no input. */
#include <windows.h>

int main(void) {
    HWND w = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, NULL, NULL);
    if (!w) return 1;
    MSG m;
    while (GetMessageW(&m, NULL, 0, 0) > 0) DispatchMessageW(&m);
    return 0;
}
