# The two commands of the README:
#   make demo   install what is missing, build and run the demo application
#   make test   install what is missing, build and run every test
JOBS ?= $(shell nproc)
CMAKE_GEN := -G Ninja

.PHONY: demo test deps-demo deps-test build-release build-asan test-linux test-install \
        build-windows test-windows build-tsan test-tsan bench clean \
        build-fuzz fuzz-smoke fuzz

deps-demo:
	@scripts/install-deps.sh demo

deps-test:
	@scripts/install-deps.sh test

build-release: deps-demo
	cmake -S . -B build/release $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DJX_BUILD_TESTS=OFF
	cmake --build build/release -j $(JOBS) --target jaxtor-demo

demo: build-release
	@scripts/run-demo.sh build/release

build-asan: deps-test
	cmake -S . -B build/asan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DJX_SANITIZE=ON
	cmake --build build/asan -j $(JOBS)

test-linux: build-asan
	cd build/asan && ctest -j $(JOBS) --output-on-failure

# Installs the sanitized tree into a temporary prefix and builds the README's
# first application against it (find_package, pkg-config, add_subdirectory).
test-install: build-asan
	JX_APP_FLAGS="-fsanitize=address,undefined" scripts/test-install.sh build/asan

# Windows: cross-built with mingw-w64, tests run under Wine. No debug info:
# nothing reads it there, and it makes the statically linked tests slow to link.
build-windows: deps-test
	cmake -S . -B build/windows $(CMAKE_GEN) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64.cmake \
	  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG= -DCMAKE_CXX_FLAGS_DEBUG= -DJX_BUILD_DEMO=OFF
	cmake --build build/windows -j $(JOBS)

test-windows: build-windows
	JOBS=$(JOBS) scripts/run-wine-tests.sh build/windows

# ThreadSanitizer: a tree of its own that builds only the tests labelled "tsan".
build-tsan: deps-test
	cmake -S . -B build/tsan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DJX_TSAN=ON -DJX_BUILD_DEMO=OFF \
	  -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1"
	cmake --build build/tsan -j $(JOBS) --target jx_tsan_tests

test-tsan: build-tsan
	cd build/tsan && ctest -j $(JOBS) -L tsan --timeout 300 --output-on-failure

# Fuzz targets of fuzz/<reader>/ (clang, ASan, UBSan, libFuzzer) in a tree of
# their own. fuzz-smoke runs each briefly over its corpus; fuzz runs longer.
FUZZ_RUNS ?= 3000
FUZZ_SECONDS ?= 300
build-fuzz: deps-test
	cmake -S . -B build/fuzz $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
	  -DCMAKE_CXX_COMPILER=clang++ -DJX_SANITIZE=ON -DJX_FUZZ=ON -DJX_BUILD_TESTS=OFF -DJX_BUILD_DEMO=OFF
	cmake --build build/fuzz -j $(JOBS) --target fuzzers

fuzz-smoke: build-fuzz
	scripts/fuzz.sh build/fuzz -runs=$(FUZZ_RUNS)

fuzz: build-fuzz
	scripts/fuzz.sh build/fuzz -max_total_time=$(FUZZ_SECONDS)

# Every suite runs even when an earlier one fails; any failure fails the run.
test: deps-test
	@status=0; \
	$(MAKE) --no-print-directory test-linux || status=1; \
	$(MAKE) --no-print-directory test-install || status=1; \
	$(MAKE) --no-print-directory test-windows || status=1; \
	$(MAKE) --no-print-directory test-tsan || status=1; \
	$(MAKE) --no-print-directory fuzz-smoke || status=1; \
	exit $$status

# bench_gtk needs a display: it runs under its own Xvfb (scripts/run-bench.sh).
bench: deps-test
	cmake -S . -B build/bench $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DJX_BUILD_TESTS=OFF -DJX_BUILD_BENCH=ON
	cmake --build build/bench -j $(JOBS)
	@status=0; for b in build/bench/bin/bench_*; do echo "== $$b"; \
	  case $$b in */bench_gtk) scripts/run-bench.sh $$b || status=1;; *) $$b || status=1;; esac; \
	done; exit $$status

clean:
	rm -rf build
