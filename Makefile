# The two commands of the README:
#   make demo   install what is missing, build and run the demo application
#   make test   install what is missing, build and run every test
JOBS ?= $(shell nproc)
# Test cases wait much of their time (GUI cases for Xvfb and GTK, Wine cases
# for the Wine server), so the suites run twice as many at once as there are
# cores.
TEST_JOBS ?= $(shell echo $$(( $(JOBS) * 2 )))

.PHONY: demo test deps-demo deps-test build-release build-asan test-linux test-macos test-install \
        build-windows test-windows test-install-windows demo-windows build-tsan test-tsan bench clean \
        build-fuzz fuzz-smoke fuzz screenshots screenshots-windows test-demo

deps-demo:
	@scripts/install-deps.sh demo

deps-test:
	@scripts/install-deps.sh test

# Each build tree is a CMake preset (CMakePresets.json) in build/<preset>.
build-release: deps-demo
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

demo: build-release
	@scripts/run-demo.sh build/release

# The README's first command as a newcomer without a display runs it (the
# demo under its own Xvfb, its screenshots in build/release), then the demo's
# files on disks that refuse them: the old files stay whole and the demo
# fails saying why (scripts/test-demo-files.sh). Part of make test, where it
# runs beside the Windows suite: at a lower priority, so that its compiling
# does not slow the Wine processes, which Wine's server kills when their exit
# takes more than a second.
test-demo:
	env -u DISPLAY nice -n 10 $(MAKE) --no-print-directory demo
	nice -n 10 scripts/test-demo-files.sh build/release

# The README's pictures (docs/gallery.png, docs/controls.png) refreshed from
# the demo's screenshots, taken under its own Xvfb; `make demo` changes no
# file of the repository.
screenshots: build-release
	@scripts/screenshots.sh linux build/release

# The release, Windows, ThreadSanitizer and fuzz trees are unity builds (several files
# compiled as one): the check fails when two files of a target have local
# functions of one name with different parameters, which a unity build would
# silently mix up. It reads this tree, where every file is compiled alone.
build-asan: deps-test
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	scripts/check-unity-names.py build/asan

test-linux: build-asan
	ctest --preset asan -j $(TEST_JOBS) -LE macos

# macOS: the driver compiled to Mach-O for the Mac (compile only, part of
# build-asan) and tested on Linux against a stand-in of its bridge and a
# model of AppKit.
test-macos: build-asan
	ctest --preset asan -j $(TEST_JOBS) -L macos

# Installs the sanitized tree into a temporary prefix and builds the README's
# first application against it (find_package, pkg-config, add_subdirectory).
test-install: build-asan
	JX_APP_FLAGS="-fsanitize=address,undefined" scripts/test-install.sh build/asan

# Windows: cross-built with mingw-w64, tests run under Wine. No debug info:
# nothing reads it there, and it makes the statically linked tests slow to link.
build-windows: deps-test
	cmake --preset windows
	cmake --build --preset windows -j $(JOBS)

test-windows: build-windows
	JOBS=$(TEST_JOBS) scripts/run-wine-tests.sh build/windows

# The README's Windows application: the library built and installed into a
# temporary prefix with the README's own lines (its optimised tree,
# build/windows-release), the first application built against it from the
# README's own CMake lines and run under Wine.
test-install-windows: deps-test
	scripts/test-install-windows.sh

# The demo's Windows build, run under Wine with its own Xvfb; it leaves its
# screenshot in build/windows/jaxtor-demo.png.
demo-windows: deps-test
	cmake --preset windows -DJX_BUILD_DEMO=ON
	cmake --build --preset windows -j $(JOBS) --target jaxtor-demo
	scripts/run-demo-windows.sh build/windows

# The README's Windows pictures (docs/windows-gallery.png,
# docs/windows-controls.png) refreshed from the Windows demo's screenshots.
screenshots-windows: deps-test
	cmake --preset windows -DJX_BUILD_DEMO=ON
	cmake --build --preset windows -j $(JOBS) --target jaxtor-demo
	scripts/screenshots.sh windows build/windows

# ThreadSanitizer: a tree of its own that builds only the tests labelled "tsan".
build-tsan: deps-test
	cmake --preset tsan
	cmake --build --preset tsan -j $(JOBS)

test-tsan: build-tsan
	ctest --preset tsan -j $(JOBS)

# Fuzz targets of fuzz/<reader>/ (clang, ASan, UBSan, libFuzzer) in a tree of
# their own. fuzz-smoke runs each briefly over its corpus; fuzz runs longer.
FUZZ_RUNS ?= 3000
FUZZ_SECONDS ?= 300
build-fuzz: deps-test
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)

fuzz-smoke: build-fuzz
	scripts/fuzz.sh build/fuzz -runs=$(FUZZ_RUNS)

fuzz: build-fuzz
	scripts/fuzz.sh build/fuzz -max_total_time=$(FUZZ_SECONDS)

# Every build and suite, in two lanes side by side (scripts/test-all.sh):
# every phase runs even when an earlier one fails, any failure fails the run,
# and each phase's time is printed with the whole run's.
test: deps-test
	@MAKE="$(MAKE)" JOBS=$(JOBS) scripts/test-all.sh

# Every benchmark runs under an Xvfb of its own (scripts/run-bench.sh): those
# that drive GTK need a display, and the others do not mind one. Each program
# runs every benchmark BENCH_REPS times, the repetitions of all its benchmarks
# in random order so that ours and its peer alternate; it leaves its results as
# JSON in build/bench/results (the text memory benchmarks each in a fresh
# process: scripts/bench-memory.sh; the large-image repaint a second time with
# GTK's Cairo renderer), and scripts/bench-table.py turns the run into
# the README's performance table (results/table.md): medians, their spread,
# and which rows are within noise.
BENCH_REPS ?= 5
bench: deps-test
	cmake --preset bench
	cmake --build --preset bench -j $(JOBS)
	@mkdir -p build/bench/results; rm -f build/bench/results/*.json; \
	printf '%s' "$$(nproc) cores, load average before the run $$(cut -d' ' -f1-3 /proc/loadavg)" > build/bench/results/load.txt; \
	status=0; for b in build/bench/bin/bench_*; do echo "== $$b"; \
	  only=; case $$b in */bench_text) only=--benchmark_filter=-StyledTextMemory;; esac; \
	  scripts/run-bench.sh $$b --benchmark_out=build/bench/results/$$(basename $$b).json \
	    --benchmark_out_format=json --benchmark_repetitions=$(BENCH_REPS) \
	    --benchmark_enable_random_interleaving=true $$only || status=1; \
	done; \
	echo "== build/bench/bin/bench_image with GTK's Cairo renderer"; \
	GSK_RENDERER=cairo GDK_DEBUG=gl-disable scripts/run-bench.sh build/bench/bin/bench_image \
	  --benchmark_out=build/bench/results/bench_image_cairo.json --benchmark_out_format=json \
	  --benchmark_repetitions=$(BENCH_REPS) --benchmark_enable_random_interleaving=true || status=1; \
	echo "== the memory benchmarks, each in a fresh process"; \
	scripts/bench-memory.sh build/bench/bin/bench_text build/bench/results $(BENCH_REPS) || status=1; \
	echo ", after it $$(cut -d' ' -f1-3 /proc/loadavg)" >> build/bench/results/load.txt; \
	scripts/bench-table.py build/bench/results > build/bench/results/table.md || status=1; \
	echo "== the README's table: build/bench/results/table.md"; exit $$status

clean:
	rm -rf build
