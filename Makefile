# The two commands of the README:
#   make demo   install what is missing, build and run the demo application
#   make test   install what is missing, build and run every test
JOBS ?= $(shell nproc)
CMAKE_GEN := -G Ninja

.PHONY: demo test deps-demo deps-test build-release build-asan test-linux bench clean

deps-demo:
	@scripts/install-deps.sh demo

deps-test:
	@scripts/install-deps.sh test

build-release: deps-demo
	cmake -S . -B build/release $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DJX_BUILD_TESTS=OFF
	cmake --build build/release -j $(JOBS) --target jaxtor-demo

demo: build-release
	build/release/bin/jaxtor-demo

build-asan: deps-test
	cmake -S . -B build/asan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DJX_SANITIZE=ON
	cmake --build build/asan -j $(JOBS)

test-linux: build-asan
	cd build/asan && ctest -j $(JOBS) --output-on-failure

test: test-linux

bench: deps-test
	cmake -S . -B build/bench $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DJX_BUILD_TESTS=OFF -DJX_BUILD_BENCH=ON
	cmake --build build/bench -j $(JOBS)
	@for b in build/bench/bin/bench_*; do echo "== $$b"; $$b; done

clean:
	rm -rf build
