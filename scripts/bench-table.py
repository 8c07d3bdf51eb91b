#!/usr/bin/env python3
"""Turns one `make bench` run, or several runs, into the README's
performance table.

    scripts/bench-table.py build/bench/results > table.md
    scripts/bench-table.py runs/run-1 runs/run-2 runs/run-3 > table.md

The folder holds one Google Benchmark JSON file per benchmark program
(bench_<name>.json, written by `make bench`) and load.txt, the machine's load
average before and after the run. `make bench` runs every benchmark several
times with the repetitions of all the benchmarks of a program in random order
(so the two sides of a row alternate); each figure here is the median of its
repetitions, with their spread (the smallest and largest, as a percentage
of the median). Every benchmark of ours that has a peer in the same run gets a
row with both times and their ratio (below 1: ours is faster), losses included;
the ratio is the median of the ratios of the repetitions taken in turn, and the
result column says how many of those pairs were slower or faster: "slower" or
"faster" in every pair, "slower in k of n pairs" when three in four or more
were, "within noise" otherwise. Times are
CPU time, except for benchmarks that measure their own time (manual time, such
as a child process's start to first paint) or wait for the screen (real time),
whose measured time is used. Rows
whose benchmarks report the size of what they wrote (bytes) or its quality
(PSNR) show it beside the time. A few figures of ours without a peer, which
have a goal of their own or no peer doing the same work, follow in a second
table.

Given several folders (separate runs of the same programs, such as
scripts/bench-runs.sh leaves), each figure is the median of the repetitions
of every run together, with their spread, and the ratio the median of every
run's pairs. The result column then says what each run said: "slower in
every pair of 3 runs", "slower in 3 of 3 runs" (with the count of slower
pairs), "within noise in 3 of 3 runs", or, when the runs disagree (one says
faster, slower or within noise and another something else), "sign depends
on the run" and each run's result; it ends with each run's median ratio.
The figures without a peer give each run's median too.
"""
import json
import os
import re
import sys

# Benchmarks named <stem>_Jaxtor are paired with <stem>_<Peer> of the same
# arguments automatically. The others are paired here: ours, the peer, and the
# peer's name in the table. An argument of the peer may add "_<variant>" to
# ours (one row per variant).
PAIRS = [
    ("BM_MapInsert", "BM_UnorderedMapInsert", "std::unordered_map"),
    ("BM_MapLookup", "BM_UnorderedMapLookup", "std::unordered_map"),
    ("BM_MapLookup", "BM_UnorderedMapStringObjectLookup", "std::unordered_map of objects"),
    ("BM_MapMissAfterChurn", "BM_UnorderedMapMissAfterChurn", "std::unordered_map"),
    ("BM_ArraySortUsing", "BM_StdSort", "std::sort"),
    ("BM_ArraySortRepeatedKeys", "BM_StdStableSortRepeatedKeys", "std::stable_sort"),
    ("IndexSetRemove", "StdSetRemove", "std::set"),
    ("IndexSetInsertFrontFirst", "StdSetInsertFrontFirst", "std::set"),
    ("BM_Hash_String", "BM_Hash_StdHash", "std::hash"),
    ("BM_Append_Bytes_String", "BM_Append_Bytes_StdString", "std::string"),
    ("BM_Append_Words_String", "BM_Append_Words_StdString", "std::string"),
    ("BM_Append_Strings_String", "BM_Append_Strings_StdString", "std::string"),
    ("BM_Format_Ints_String", "BM_Format_Ints_Snprintf", "snprintf"),
    ("BM_Format_Floats_String", "BM_Format_Floats_Snprintf", "snprintf"),
    ("BM_Format_Text_String", "BM_Format_Text_Snprintf", "snprintf"),
    ("BM_StringReplaceOccurrences", "BM_StdStringReplaceByBuilding", "building a new std::string"),
    ("BM_RunLoopPostThenRunPending", "BM_StdQueuePostThenDrain", "mutex + deque + condition variable"),
    ("BM_RunLoopPostAlternatingThenRunPending", "BM_StdQueuePostThenDrain", "mutex + deque + condition variable"),
    ("DataAppendByte", "VectorPushBack", "std::vector"),
    ("DataAppendChunks", "VectorInsertChunks", "std::vector"),
    ("BM_NativeKeystroke", "BM_PlainGtkKeystroke", "plain GtkTextView"),
    ("BM_NativeCaretBlink", "BM_PlainGtkCaretBlink", "plain GtkTextView, focused"),
    ("BM_FlattenedPath_10kSegments", "BM_CairoCopyPathFlat_10kSegments", "cairo_copy_path_flat"),
    ("BM_FlattenFx_10kSegments", "BM_CairoCopyPathFlat_10kSegments", "cairo_copy_path_flat"),
    ("BM_StrokePainter_CairoSurface", "BM_CairoStrokeDirect", "cairo_stroke"),
    ("BM_StrokeNative_CairoSurface", "BM_CairoStrokeDirect", "cairo_stroke"),
    ("BM_RoundRects10k_PainterOnCairo", "BM_RoundRects10k_CairoArcs", "cairo arcs + fill"),
    ("BM_SelfCrossingFill1k_PainterOnCairo", "BM_SelfCrossingFill1k_CairoDirect", "cairo_fill of the same path"),
    ("BM_JaxtorVp8", "BM_LibvpxVp8", "libvpx"),
    ("Inflate_LargeIntoBuffer_Jaxtor", "Inflate_Large_Zlib", "zlib"),
    ("Inflate_LargeIntoBuffer_Jaxtor", "Inflate_Large_Libdeflate", "libdeflate"),
    ("Inflate_Large_Jaxtor", "Inflate_LargeFreshBuffer_Zlib", "zlib into a new buffer for each stream"),
    ("Inflate_Large_Jaxtor", "Inflate_LargeFreshBuffer_Libdeflate", "libdeflate into a new buffer for each stream"),
    ("BM_OutlineNativeCollapseExpand_Jaxtor", "BM_OutlineCollapseExpand_GtkTreeListModel", "GtkTreeListModel"),
    # The table a GTK window shows (the driver's column view) against a plain
    # GtkColumnView; the toolkit's self-drawn table, which a GTK window never
    # shows, has no peer here (second table).
    ("BM_TableReloadNative_Jaxtor", "BM_TableRelabelAndFirstFrame_GtkColumnView",
     "GtkColumnView, the same view relabelling its cells in place, to painted frame"),
    ("BM_TableReloadNative_Jaxtor", "BM_TableReloadAndFirstFrame_GtkColumnView", "GtkColumnView, new model to painted frame"),
    ("BM_TableReloadNativeOnScreen_Jaxtor", "BM_TableReloadNativeOnScreen_GtkColumnView",
     "GtkColumnView, the same view relabelling its cells in place, to the frame on the screen"),
    ("BM_TableScrollStepNative_Jaxtor", "BM_TableScrollStep_GtkColumnView", "GtkColumnView"),
    ("BM_TableNativeSelectAllNative_Jaxtor", "BM_TableNativeSelectAll_GtkColumnView", "GtkColumnView"),
    ("BM_StoreSaveKeys", "BM_GKeyFileSaveKeys", "GKeyFile saved whole after each change"),
    ("BM_StoreReadBack", "BM_GKeyFileReadBack", "GKeyFile loaded once, then each key read"),
    ("BM_RunToFirstPaint_JaxtorAddAfterOpen", "BM_RunToFirstPaint_Jaxtor",
     "the same views added before the window opens"),
]

# Benchmarks of ours that are not paired by name: their peers do other work.
UNPAIRED = {
    # A buffer of the decoder's own, made anew for each stream (its pages
    # faulted in every time): its peers (in PAIRS) make one for each stream
    # too; Inflate_Large_Zlib and _Libdeflate write into one buffer the caller
    # keeps, as Inflate_LargeIntoBuffer_Jaxtor does.
    "Inflate_Large_Jaxtor",
    # The self-drawn table: GtkColumnView is what a GTK window shows instead.
    "BM_TableReload_Jaxtor",
    "BM_TableReloadAndFirstFrame_Jaxtor",
}

# Figures of ours without a peer: a goal of their own, or no like peer.
SOLO = [
    ("BM_TableReload_Jaxtor", "self-drawn table (not shown in a GTK window): reloadData alone, rows"),
    ("BM_TableReloadAndFirstFrame_Jaxtor", "self-drawn table: reloadData and the bridge's software render of the window, rows"),
    ("BM_TableScrollStepSelfDrawn_Jaxtor", "self-drawn table: scroll to the middle and back, each with a render, rows"),
    ("BM_TableShiftClickSelectAllSelfDrawn_Jaxtor", "self-drawn table: click row 0, Shift-click the last, rows"),
    ("BM_TableNativeSelectAllSelfDrawn_Jaxtor", "self-drawn table: every row handed to applyNativeSelection, rows"),
    ("BM_SelfCrossingFill1k_Null", "the painter's own share of filling a self-crossing outline of 1,000 points (0 pentagram, 1 scribble, 2 ring wound twice), into a graphics that draws nothing"),
    ("BM_SelfCrossingFill1k_RowScan", "the same outlines filled by the graphics contract's default row scan (a graphics with no polygon fill of its own)"),
    ("BM_SelfDrawnParagraphKeystroke", "self-drawn text view keystroke in one paragraph (goal: 2 ms)"),
    ("BM_SelfDrawnDocumentKeystroke", "self-drawn text view keystroke in a document of many lines, in its middle (at:1) or at its end (at:2)"),
    ("BM_SelfDrawnLoadThenType", "self-drawn text view in a window: 200 keys at the end of a text just loaded (load:0 setText, load:1 setAttributedText), each painted, the first laying the text out"),
    ("BM_ModelKeystroke", "self-drawn text view keystroke, styled text"),
    ("BM_UndoStep", "one undo step in a 100 KB text (goal: 0.1 ms)"),
    ("BM_UndoRedo", "undo and redo of one step in a 100 KB text"),
    ("BM_MarkdownAlternating", "markdown of alternating emphasis, per text size"),
    ("BM_SetAttributeRuns", "160,000 setAttribute runs"),
    ("BM_StyleEveryOtherWord", "bold on every other of 100,000 words, front to back / back to front"),
    ("BM_StyledTextMemory", "10 MB of markdown parsed, alternating emphasis (prose:0) or prose (prose:1), and the memory it holds (heap incl. mapped blocks; resident growth)"),
    ("BM_StyledTextMemoryPango", "the same text and runs as a PangoAttrList, and the memory it holds (the time is building the list)"),
]

PEER_NAMES = {
    "StdSet": "std::set", "StdUnorderedSet": "std::unordered_set", "StdPriorityQueue": "std::priority_queue",
    "Zlib": "zlib", "Libdeflate": "libdeflate", "Libpng": "libpng", "Spng": "libspng",
    "TurboSimd": "TurboJPEG with SIMD", "TurboScalar": "TurboJPEG without SIMD",
    "GtkGridView": "GtkGridView", "GtkColumnView": "GtkColumnView", "GtkTreeListModel": "GtkTreeListModel",
    "PlainTree": "a plain std::vector tree", "PlainTreePruned": "a plain tree, pruned walk",
    "PlainGtk": "plain GTK 4", "Cairo": "Cairo alone",
}

NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def load(folder):
    """Every repetition of every benchmark: name -> list of runs, in order."""
    runs = {}
    order = []
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".json"):
            continue
        first = len(order)
        with open(os.path.join(folder, name)) as f:
            try:
                data = json.load(f)
            except ValueError:
                continue
        for b in data.get("benchmarks", []):
            if b.get("run_type", "iteration") != "iteration" or b.get("error_occurred"):
                continue
            n = b.get("run_name", b["name"])
            if n not in runs:
                runs[n] = []
                order.append(n)
            runs[n].append(b)
        # The repetitions ran in random order: list a program's benchmarks by
        # name, numbers by value, so the table reads the same every run.
        order[first:] = sorted(order[first:], key=natural)
    return runs, order


def natural(name):
    return [(0, int(p), "") if p.isdigit() else (1, 0, p) for p in re.split(r"(\d+)", name)]


def median(xs):
    xs = sorted(xs)
    m = len(xs) // 2
    return xs[m] if len(xs) % 2 else (xs[m - 1] + xs[m]) / 2


def split(name):
    base, _, args = name.partition("/")
    return base, args


def time_ns(b):
    """CPU time, or the time the benchmark measured itself (manual time) or
    asked to be measured by the clock on the wall (real time)."""
    measured = "/manual_time" in b["name"] or "/real_time" in b["name"]
    t = b["real_time"] if measured else b["cpu_time"]
    return float(t) * NS.get(b.get("time_unit", "ns"), 1.0)


def times(reps):
    return [time_ns(b) for b in reps]


def with_spread(reps):
    """The median time and, with several repetitions, their spread."""
    ts = times(reps)
    m = median(ts)
    if len(ts) < 2 or m <= 0:
        return fmt(m)
    return f"{fmt(m)} ±{100 * (max(ts) - min(ts)) / 2 / m:.0f}%"


def output_note(reps):
    """What the benchmark wrote, where it says: bytes, PSNR."""
    b = reps[-1]
    notes = []
    for key, unit in (("bytes", "B"), ("bytes_per_frame", "B a frame")):
        if key in b:
            notes.append(f"{b[key]:,.0f} {unit}")
    if "y_psnr" in b:
        notes.append(f"PSNR {b['y_psnr']:.2f} dB")
    return ", ".join(notes)


def fmt(ns):
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("µs", 1e3)):
        if ns >= scale:
            v = ns / scale
            return f"{v:.3g} {unit}" if v < 100 else f"{v:.0f} {unit}"
    return f"{ns:.3g} ns"


def label(base, args):
    # How Google Benchmark ran it is not what was measured.
    args = "/".join(a for a in args.split("/") if not re.match(r"^(iterations:\d+|manual_time|real_time|process_time)$", a))
    stem = re.sub(r"^BM_", "", base)
    stem = re.sub(r"_Jaxtor$", "", stem)
    return f"{stem} {args}".strip() if args else stem


def result(ratios):
    """What the paired repetitions say: faster or slower in every pair, in
    most (three in four or more), or within noise. A loss reads as a loss."""
    n = len(ratios)
    if not n:
        return ""
    slower = sum(1 for r in ratios if r > 1)
    faster = sum(1 for r in ratios if r < 1)
    if slower == n:
        return "slower"
    if faster == n:
        return "faster"
    if slower * 4 >= n * 3:
        return f"slower in {slower} of {n} pairs"
    if faster * 4 >= n * 3:
        return f"faster in {faster} of {n} pairs"
    return f"within noise ({slower} of {n} pairs slower)"


def rows(runs, order):
    out = []
    for what, who, ours, theirs, ratios in pairs(runs, order):
        ratio = median(ratios) if ratios else 0.0
        spread = f"{min(ratios):.3g}-{max(ratios):.3g}" if len(ratios) > 1 else ""
        out.append((what, with_spread(ours), who, with_spread(theirs), ratio, spread, result(ratios),
                    notes(ours, theirs)))
    return out


def notes(ours, theirs):
    return "; ".join(x for x in (
        f"ours {output_note(ours)}" if output_note(ours) else "",
        f"peer {output_note(theirs)}" if output_note(theirs) else "") if x)


def side(verdict):
    """Which way a run's result goes: slower, faster or within noise."""
    return verdict.split(" ")[0] if verdict.startswith(("slower", "faster")) else "within noise"


def combined_result(per_run):
    """What several runs say of one row, from each run's paired ratios."""
    per_run = [r for r in per_run if r]
    if not per_run:
        return ""
    verdicts = [result(r) for r in per_run]
    sides = {side(v) for v in verdicts}
    every = [r for rs in per_run for r in rs]
    slower = sum(1 for r in every if r > 1)
    faster = sum(1 for r in every if r < 1)
    n, total = len(per_run), len(every)
    by_run = "ratio by run " + ", ".join(f"{median(r):.3g}" for r in per_run)
    if len(sides) > 1:
        return f"sign depends on the run: {'; '.join(verdicts)} ({by_run})"
    (only,) = sides
    if only == "within noise":
        return f"within noise in {n} of {n} runs ({slower} of {total} pairs slower; {by_run})"
    count = slower if only == "slower" else faster
    if count == total:
        return f"{only} in every pair of {n} runs ({by_run})"
    return f"{only} in {n} of {n} runs ({count} of {total} pairs; {by_run})"


def combined_rows(loaded):
    """One row for each pair found in any run, its figures over every run."""
    keyed = {}
    keys = []
    for runs, order in loaded:
        for what, who, ours, theirs, ratios in pairs(runs, order):
            key = (what, who)
            if key not in keyed:
                keyed[key] = []
                keys.append(key)
            keyed[key].append((ours, theirs, ratios))
    out = []
    for what, who in keys:
        got = keyed[(what, who)]
        ours = [b for o, _, _ in got for b in o]
        theirs = [b for _, t, _ in got for b in t]
        ratios = [r for _, _, rs in got for r in rs]
        ratio = median(ratios) if ratios else 0.0
        spread = f"{min(ratios):.3g}-{max(ratios):.3g}" if len(ratios) > 1 else ""
        out.append((what, with_spread(ours), who, with_spread(theirs), ratio, spread,
                    combined_result([rs for _, _, rs in got]), notes(got[-1][0], got[-1][1])))
    return out


def pairs(runs, order):
    """Each benchmark of ours with each of its peers in the run: the row's
    label, the peer's name, both sides' repetitions and the ratios of the
    repetitions taken in turn."""
    out = []
    seen = set()
    by_base = {}
    for name in order:
        base, args = split(name)
        by_base.setdefault(base, []).append((name, args))

    def peers_for(base):
        found = [(p, label_) for o, p, label_ in PAIRS if o == base]
        if base.endswith("_Jaxtor") and base not in UNPAIRED:
            stem = base[: -len("_Jaxtor")]
            for other in by_base:
                if other != base and other.startswith(stem + "_") and not other.endswith("_Jaxtor"):
                    suffix = other[len(stem) + 1:]
                    if "_" in suffix or suffix.startswith("Jaxtor"):
                        continue
                    found.append((other, PEER_NAMES.get(suffix, suffix)))
        return found

    for name in order:
        base, args = split(name)
        for peer_base, peer_label in peers_for(base):
            for peer_name, peer_args in by_base.get(peer_base, []):
                if peer_args != args and not peer_args.startswith(args + "_"):
                    continue
                key = (name, peer_name)
                if key in seen:
                    continue
                seen.add(key)
                ours, theirs = runs[name], runs[peer_name]
                # Repetitions taken in turn: the ratio of each pair.
                ratios = [a / b for a, b in zip(times(ours), times(theirs)) if b > 0]
                variant = peer_args[len(args) + 1:] if peer_args != args else ""
                who = f"{peer_label} ({variant})" if variant else peer_label
                out.append((label(base, args), who, ours, theirs, ratios))
    return out


def read(path):
    if not os.path.exists(path):
        return ""
    with open(path) as f:
        return " ".join(f.read().split())


def program_loads(folder):
    """The one-minute load average Google Benchmark saw as each program started."""
    loads = []
    for name in sorted(os.listdir(folder)):
        if name.endswith(".json"):
            try:
                with open(os.path.join(folder, name)) as f:
                    loads.append(float(json.load(f)["context"]["load_avg"][0]))
            except (ValueError, KeyError, IndexError, TypeError):
                pass
    return loads


def main():
    folders = sys.argv[1:] or ["build/bench/results"]
    loaded = []
    for folder in folders:
        runs, order = load(folder)
        if not runs:
            sys.exit(f"no benchmark results in {folder}")
        loaded.append((runs, order))
    several = len(loaded) > 1
    print("| benchmark | Jaxtor (median ± spread) | peer | peer (median ± spread) | ratio | ratio range | result | notes |")
    print("|---|---|---|---|---|---|---|---|")
    table = combined_rows(loaded) if several else rows(*loaded[0])
    for what, ours, who, theirs, ratio, spread, verdict, note in table:
        print(f"| {what} | {ours} | {who} | {theirs} | {ratio:.3g} | {spread} | {verdict} | {note} |")
    print()
    print("| benchmark (no peer) | Jaxtor (median ± spread) |")
    print("|---|---|")
    for base, what in SOLO:
        names = []
        for _, order in loaded:
            names += [n for n in order if split(n)[0] == base and n not in names]
        for name in names:
            per_run = [runs[name] for runs, _ in loaded if name in runs]
            reps = [b for r in per_run for b in r]
            # Memory: the median of the repetitions, as for times.
            helds = [r["held_MB"] for r in reps if "held_MB" in r]
            rsses = [r["rss_MB"] for r in reps if "rss_MB" in r]
            held = median(helds) if helds else None
            rss = median(rsses) if rsses else None
            extra = f", {held:.0f} MB held" if held is not None else ""
            extra += f" (resident +{rss:.0f} MB)" if rss is not None else ""
            if several:
                extra += " (by run " + ", ".join(fmt(median(times(r))) for r in per_run) + ")"
            print(f"| {what}: {label('', split(name)[1]) or 'one run'} | {with_spread(reps)}{extra} |")
    print()
    for i, folder in enumerate(folders):
        load_note = read(os.path.join(folder, "load.txt"))
        run_note = read(os.path.join(folder, "run.txt"))
        loads = program_loads(folder)
        starts = f"; one-minute load as each program started {min(loads):.2f}-{max(loads):.2f}" if loads else ""
        what = f"Run {i + 1} ({folder}): " if several else ""
        if load_note or run_note or (several and loads):
            detail = "; ".join(x for x in (run_note, load_note) if x)
            print(f"{what}The machine during the run: {detail}{starts}." if not several
                  else f"{what}{detail}{starts}.")
            print()


if __name__ == "__main__":
    main()
