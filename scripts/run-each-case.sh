#!/usr/bin/env bash
# Runs every test case of a GoogleTest executable in a process of its own,
# for tests whose subject keeps process-wide state that cannot be reset.
#   scripts/run-each-case.sh <test-executable>
set -uo pipefail
exe=$1
cases=$("$exe" --gtest_list_tests | awk '/^[^ ]/ {suite=$1} /^  / {print suite $1}')
[ -n "$cases" ] || { echo "run-each-case: no test cases in $exe"; exit 1; }
status=0
for c in $cases; do
  if ! out=$("$exe" --gtest_filter="$c" --gtest_brief=1 2>&1); then
    echo "$out"
    echo "FAILED: $c"
    status=1
  fi
done
[ $status -eq 0 ] && echo "all $(echo "$cases" | wc -l) cases passed"
exit $status
