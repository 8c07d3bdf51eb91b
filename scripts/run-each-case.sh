#!/usr/bin/env bash
# Runs every test case of a GoogleTest executable in a process of its own,
# for tests whose subject keeps process-wide state that cannot be reset.
# CASE_JOBS cases run at a time (default 2).
#   scripts/run-each-case.sh <test-executable>
set -uo pipefail
exe=$1
jobs=${CASE_JOBS:-2}
cases=$("$exe" --gtest_list_tests | awk '/^[^ ]/ {suite=$1} /^  / {print suite $1}')
[ -n "$cases" ] || { echo "run-each-case: no test cases in $exe"; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export exe out
echo "$cases" | xargs -P "$jobs" -I{} sh -c \
  'f=$out/$(printf %s "$1" | tr / _); "$exe" --gtest_filter="$1" --gtest_brief=1 > "$f.log" 2>&1 || { echo "FAILED: $1" >> "$f.log"; touch "$f.failed"; }' _ {}
status=0
for f in "$out"/*.failed; do
  [ -e "$f" ] || continue
  cat "${f%.failed}.log"
  status=1
done
[ $status -eq 0 ] && echo "all $(echo "$cases" | wc -l) cases passed"
exit $status
