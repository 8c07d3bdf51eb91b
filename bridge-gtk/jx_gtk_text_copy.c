/* Copying text the user typed into a caller's fixed buffer. Plain C without
 * GTK, so the copy can be tested and fuzzed on its own. */
#include <string.h>

#include "jx_gtk.h"

int jx_gtk_copy_text(char* buf, int cap, const char* text) {
    if (!buf || cap <= 0) return -1;
    if (!text) text = "";
    size_t n = strlen(text);
    if (n > (size_t)cap - 1) {
        /* Cut before the character that would not fit whole: back off over
         * continuation bytes (10xxxxxx) to the start of that character. */
        n = (size_t)cap - 1;
        while (n > 0 && ((unsigned char)text[n] & 0xC0) == 0x80) --n;
    }
    memcpy(buf, text, n);
    memset(buf + n, 0, (size_t)cap - n);
    return (int)n;
}
