#!/usr/bin/env bash
# Writes the README's code blocks marked "<!-- compiled snippet -->" (the line
# just before the block's ```cpp fence, at any indent) as one C++ file, each
# block under a #line of its own, so that a compiler's error names the block
# ("README.md, compiled snippet 2"). Fails when a mark has no block after it
# or the README has none. The install tests compile the result.
#   scripts/readme-snippets.sh README.md > snippets.cpp
set -euo pipefail
out=$(awk '
  /^[ \t]*<!-- compiled snippet -->[ \t]*$/ {armed=1; next}
  armed && /^[ \t]*```cpp[ \t]*$/ {match($0, /^[ \t]*/); indent=RLENGTH; n++; armed=0; inside=1; print "#line 1 \"README.md, compiled snippet " n "\""; next}
  inside && /^[ \t]*```[ \t]*$/ {inside=0; next}
  inside {print substr($0, indent + 1)}
  armed && NF {print "README snippets: a compiled-snippet mark with no cpp block after it" > "/dev/stderr"; exit 1}
' "$1")
grep -q '^#line' <<<"$out" || { echo "README snippets: no compiled snippets in $1" >&2; exit 1; }
printf '%s\n' "$out"
