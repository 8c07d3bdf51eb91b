/* Preloaded into a GUI test program by run-gui-test_test.sh: the process
 * blocks for good in its exit work, after its cases have ended, as a static
 * destructor or an atexit handler that waits on something gone would. */
#include <unistd.h>

__attribute__((destructor)) static void hang_at_exit(void) {
    for (;;) pause();
}
