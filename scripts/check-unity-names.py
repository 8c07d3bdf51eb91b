#!/usr/bin/env python3
"""Lists file-local functions that share a name, with different parameters,
across the files of one target.

The Windows, ThreadSanitizer and fuzz trees compile several files of a target
as one (a unity build). Two files' local helpers of one name then meet: with
the same parameters that is a compile error, but with different ones the
compiler silently takes whichever overload fits a call best, so a file can
end up calling another file's helper. The sanitized tree compiles each file
alone, so its objects show each file's own local functions.

    scripts/check-unity-names.py build/asan     (exit 1 when any is found)
"""
import collections
import os
import re
import subprocess
import sys

ANON = "(anonymous namespace)::"
# A plain function: a name, no template arguments, then its parameters.
FUNC = re.compile(r"^([A-Za-z][A-Za-z0-9_]*)\((.*)\)( const)?$")


def main(root):
    targets = collections.defaultdict(list)
    for dirpath, _, files in os.walk(root):
        m = re.search(r"CMakeFiles/([^/]+)\.dir", dirpath)
        if not m:
            continue
        for f in files:
            if f.endswith((".o", ".obj")) and "cmake_pch" not in f:
                targets[m.group(1)].append(os.path.join(dirpath, f))
    found = 0
    for target, objects in sorted(targets.items()):
        out = subprocess.run(["nm", "-C", "--defined-only", "-A"] + sorted(objects),
                             capture_output=True, text=True).stdout
        sigs = collections.defaultdict(lambda: collections.defaultdict(set))
        for line in out.splitlines():
            path, _, rest = line.partition(":")
            parts = rest.split(" ", 2)
            if len(parts) < 3 or parts[1] != "t":  # local code only
                continue
            name = parts[2]
            if name.startswith(ANON):
                name = name[len(ANON):]
            # A template's instances (shown with their return type and
            # arguments, such as "decltype(auto) f<...>(...)") come from one
            # definition: not a plain function.
            if "<" in name:
                continue
            m = FUNC.match(name)
            if m:
                sigs[m.group(1)][m.group(2)].add(os.path.basename(path))
        for name, by_params in sorted(sigs.items()):
            files = set().union(*by_params.values())
            if len(by_params) > 1 and len(files) > 1:
                found += 1
                print(f"{target}: local function {name} has different parameters in "
                      + "; ".join(f"{', '.join(sorted(fs))} ({p})" for p, fs in sorted(by_params.items())))
    if found:
        print(f"{found} name(s) to make unique within their target (unity builds would mix them up)")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "build/asan"))
