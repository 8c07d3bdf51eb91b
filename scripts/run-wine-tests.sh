#!/usr/bin/env bash
# Runs the Windows test suite of a cross build under Wine, through CTest.
#   scripts/run-wine-tests.sh [build-dir] [extra ctest arguments...]
#   JX_WINE_WINDOWS=managed scripts/run-wine-tests.sh ...   (Wine's default window mode)
# The Wine environment (fresh prefix, private Xvfb, Wine server started before
# CTest, both stopped at the end) comes from wine-env.sh.
set -euo pipefail
build=${1:-build/windows}
[ $# -gt 0 ] && shift
build=$(cd "$build" && pwd)
jobs=${JOBS:-$(nproc)}

. "$(dirname "$0")/wine-env.sh"
# No window manager runs on the tests' display: Wine would wait 2 s for one at
# every hiding or closing of a window, for its answer that the window was
# shown, which never comes. The tests' windows are unmanaged, as Wine makes
# them when told so (it draws their frames itself), and close at once. The
# demo and the install test keep Wine's default, managed windows, and so do
# the tests when JX_WINE_WINDOWS=managed (for faults of that mode alone).
if [ "${JX_WINE_WINDOWS:-unmanaged}" != managed ]; then
  setarch -R wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
fi

# A small volume of its own, drive T: of the prefix, for the cases of a full
# disk (settings, copies and moves that do not fit): a 1 MiB memory file
# system mounted here before the tests start and unmounted when this script
# ends, however it ends (Wine's server is stopped first, so nothing holds a
# file there). Mounting needs root; where it is refused the cases say why and
# skip.
small_disk="$build/small-disk"
small_disk_mounted=""
# And a file nothing can be renamed over, beside the build (another volume
# than T:): a mount point, for the cases of a move whose last step fails.
busy_dir="$build/busy-target"
busy_mounted=""
links_dir=""
wine_tests_cleanup() {
  wine_env_cleanup
  if [ -n "$small_disk_mounted" ]; then
    umount "$small_disk" 2>/dev/null || umount -l "$small_disk" 2>/dev/null || true
  fi
  if [ -n "$busy_mounted" ]; then
    umount "$busy_dir/held" 2>/dev/null || umount -l "$busy_dir/held" 2>/dev/null || true
  fi
  rm -rf "$busy_dir" "$busy_dir.src" "$links_dir" 2>/dev/null || true
  rm -f "$WINEPREFIX/dosdevices/t:"
  rmdir "$small_disk" 2>/dev/null || true
}
trap wine_tests_cleanup EXIT
mkdir -p "$small_disk"
umount "$small_disk" 2>/dev/null || true  # left by a run that was killed
if why=$(mount -t tmpfs -o size=1m,mode=0777 jx-small-disk "$small_disk" 2>&1); then
  small_disk_mounted=1
  ln -sfn "$small_disk" "$WINEPREFIX/dosdevices/t:"
  export JX_WINE_SMALL_DISK='T:'
else
  export JX_WINE_SMALL_DISK_REFUSED="mounting a 1 MiB tmpfs was refused: ${why:-no reason given}"
fi
umount "$busy_dir/held" 2>/dev/null || true  # left by a run that was killed
rm -rf "$busy_dir" "$busy_dir.src"
mkdir -p "$busy_dir" && : >"$busy_dir/held" && : >"$busy_dir.src"
if why=$(mount --bind "$busy_dir.src" "$busy_dir/held" 2>&1); then
  busy_mounted=1
  export JX_WINE_BUSY_TARGET="Z:$(printf '%s' "$busy_dir/held" | tr / '\\')"
else
  export JX_WINE_BUSY_TARGET_REFUSED="mounting a file over another was refused: ${why:-no reason given}"
fi

# Links of the system below Wine, to names not there yet, for the README's
# first save through a link (Wine makes no link of its own but follows
# these): as tests/support/ReadmeDocumentSave.h names them.
links_dir="$build/readme-links"
rm -rf "$links_dir"
mkdir -p "$links_dir/Letters"
ln -s notyet.txt "$links_dir/Notes link.txt"
ln -s "$links_dir/Letters/Letter.txt" "$links_dir/Letter link.txt"
ln -s "Chain 2.txt" "$links_dir/Chain 1.txt"
ln -s Letters/Chained.txt "$links_dir/Chain 2.txt"
ln -s "No folder/notyet.txt" "$links_dir/Lost link.txt"
export JX_WINE_LINKS="Z:$(printf '%s' "$links_dir" | tr / '\\')"

cd "$build"
ctest -j "$jobs" --timeout 120 --output-on-failure "$@"
