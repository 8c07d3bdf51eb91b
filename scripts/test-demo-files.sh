#!/usr/bin/env bash
# The demo's files (its screenshots, --screenshot, and its movie, --record)
# on disks that refuse them: a read-only folder and a full one (a small tmpfs
# filled up where this script may mount one, else the demo's own file-size
# limit lowered to nothing). Each time the files already there stay whole,
# the demo says why on its error output and exits non-zero, and no file of
# its own is left beside them; on a disk with room the same run replaces
# them with its own. The demo runs under an Xvfb of its own.
#   scripts/test-demo-files.sh <build-folder>
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build/release}" && pwd)
demo=$build/bin/jaxtor-demo
[ -x "$demo" ] || { echo "test-demo-files: no demo in $build (make build-release)" >&2; exit 1; }
export JX_AUTOQUIT=${JX_AUTOQUIT:-300000}

work=$(mktemp -d "$build/demo-files.XXXXXX")
mounts=()
cleanup() {
  for m in "${mounts[@]}"; do umount -l "$m" 2>/dev/null; done
  chmod -R u+w "$work" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "test-demo-files: FAILED: $*" >&2; failures=$((failures + 1)); }

# Old files in folder $1: the names the demo will write, with bytes of their own.
put_old() {
  head -c 100000 /dev/urandom >"$1/shot.png"
  head -c 70000 /dev/urandom >"$1/shot-controls.png"
  head -c 50000 /dev/urandom >"$1/movie.webm"
  (cd "$1" && sha256sum shot.png shot-controls.png movie.webm) >"$work/$(basename "$1").sums"
}

# Runs the demo with arguments $3... under its own Xvfb; $1 names the case,
# $2 is "full" to give the demo no room for new bytes where no tmpfs could
# be mounted (its file-size limit at nothing, SIGXFSZ ignored so a write
# fails with EFBIG instead of ending it). Output in $work/<case>.out/.err.
run_demo() {
  local name=$1 limit=$2
  shift 2
  local wrap=(bash -c 'exec "$@"' demo)
  [ "$limit" = full ] && wrap=(bash -c 'trap "" XFSZ; ulimit -f 0; exec "$@"' demo)
  "$here/run-gui-test.sh" "${wrap[@]}" "$demo" "$@" >"$work/$name.out" 2>"$work/$name.err"
}

# A refused case: non-zero, a reason naming the file, the old files whole,
# nothing of the demo's left in the folder.
expect_refused() {
  local name=$1 status=$2 dir=$3 what=$4 before=$failures
  [ "$status" -ne 0 ] || fail "$name: the demo answered 0"
  grep -q "could not write the $what .*: .\+" "$work/$name.err" ||
    fail "$name: the demo did not say why ($(tr '\n' ' ' <"$work/$name.err"))"
  (cd "$dir" && sha256sum --quiet -c "$work/$(basename "$dir").sums" 2>&1) || fail "$name: an old file changed"
  if compgen -G "$dir/.jxdemo-*" >/dev/null; then fail "$name: a file of the demo's was left: $(ls -A "$dir")"; fi
  [ $failures -eq $before ] &&
    echo "test-demo-files: $name: exit $status, old files whole: $(grep -m1 'could not write' "$work/$name.err")"
}

is_root=0
[ "$(id -u)" = 0 ] && is_root=1

# ---- a read-only folder ----
ro=$work/readonly
mkdir -p "$ro"
put_old "$ro"
ro_ok=0
if [ $is_root = 1 ]; then
  # Root writes through permissions: a read-only mount of the folder instead.
  if mount --bind "$ro" "$ro" 2>/dev/null; then
    mounts+=("$ro")
    mount -o remount,bind,ro "$ro" 2>/dev/null && ro_ok=1
  fi
else
  chmod a-w "$ro" && ro_ok=1
fi
if [ $ro_ok = 1 ]; then
  run_demo readonly-screenshot - --screenshot "$ro/shot.png"; st=$?
  expect_refused readonly-screenshot $st "$ro" screenshot
else
  echo "test-demo-files: no read-only folder can be made here (root without mount): that case is left out"
fi

# ---- a full disk ----
full=$work/full
mkdir -p "$full"
limit=full
if [ $is_root = 1 ] && mount -t tmpfs -o size=512k tmpfs "$full" 2>/dev/null; then
  mounts+=("$full")
  limit=-
fi
put_old "$full"
if [ "$limit" = - ]; then
  head -c 1048576 /dev/zero >"$full/.filler" 2>/dev/null
  [ "$(df --output=avail -B1 "$full" | tail -n1 | tr -d ' ')" -lt 4096 ] || fail "the tmpfs did not fill up"
fi
run_demo full-screenshot $limit --screenshot "$full/shot.png"; st=$?
expect_refused full-screenshot $st "$full" screenshot
run_demo full-record $limit --record "$full/movie.webm"; st=$?
expect_refused full-record $st "$full" recording

# ---- after a run killed while it wrote, with the same process id ----
# A killed run leaves its .jxdemo-<pid>-<n>.part; a program run as a
# container's first process is pid 1 every time, so the next run's names are
# the killed one's. Those files (the demo cannot know they are not the
# user's) stay as they were, and the run writes its screenshots all the same.
if [ $is_root = 1 ] && unshare --pid --fork --mount-proc true 2>/dev/null; then
  again=$work/again
  mkdir -p "$again"
  put_old "$again"
  for n in 1 2 3; do head -c 20000 /dev/urandom >"$again/.jxdemo-1-$n.part"; done
  (cd "$again" && sha256sum .jxdemo-1-*.part) >"$work/again-leftovers.sums"
  "$here/run-gui-test.sh" unshare --pid --fork --kill-child --mount-proc "$demo" --screenshot "$again/shot.png" \
    >"$work/again.out" 2>"$work/again.err"
  st=$?
  before=$failures
  [ $st -eq 0 ] || fail "again-screenshot: exit $st as pid 1 beside a killed run's files: $(tr '\n' ' ' <"$work/again.err")"
  for f in shot.png shot-controls.png; do
    [ "$(head -c 8 "$again/$f" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "again-screenshot: $f is no PNG"
  done
  (cd "$again" && sha256sum --quiet -c "$work/again-leftovers.sums" 2>&1) || fail "again-screenshot: a killed run's file changed"
  for f in "$again"/.jxdemo-*; do
    case ${f##*/} in .jxdemo-1-[123].part) ;; *) fail "again-screenshot: a file of the demo's was left: ${f##*/}" ;; esac
  done
  [ $failures -eq $before ] && echo "test-demo-files: again-screenshot: pid 1 wrote both screenshots, the killed run's files as they were"
else
  echo "test-demo-files: no process id namespace can be made here (root with unshare): the pid-1 case is left out"
fi

# ---- room: the same run replaces the old files ----
room=$work/room
mkdir -p "$room"
put_old "$room"
run_demo room-screenshot - --screenshot "$room/shot.png"; st=$?
if [ $st -ne 0 ]; then
  fail "room-screenshot: exit $st: $(tr '\n' ' ' <"$work/room-screenshot.err")"
else
  for f in shot.png shot-controls.png; do
    [ "$(head -c 8 "$room/$f" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "room-screenshot: $f is no PNG"
  done
  if compgen -G "$room/.jxdemo-*" >/dev/null; then fail "room-screenshot: a file of the demo's was left"; fi
  echo "test-demo-files: room-screenshot: both screenshots replaced the old files"
fi

[ $failures -eq 0 ] || { echo "test-demo-files: $failures failed" >&2; exit 1; }
echo "test-demo-files: passed"
