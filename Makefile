# The two commands of the README: `make demo` and `make test`.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD_PACKAGES = cmake ninja-build g++ libboost-dev libgtest-dev libgmock-dev

.PHONY: all deps build demo test test-dev test-asan clean

all: build

deps:
	@./tools/deps.sh $(BUILD_PACKAGES)

build: deps
	@cmake --preset dev >/dev/null
	@cmake --build --preset dev -j $(JOBS)

demo: build
	@./build/dev/examples/ovcgir_demo

test-dev: deps
	@cmake --preset dev >/dev/null
	@cmake --build --preset dev -j $(JOBS)
	@ctest --preset dev -j $(JOBS)

test-asan: deps
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)
	@ctest --preset asan -j $(JOBS)

test: test-dev test-asan

clean:
	rm -rf build
