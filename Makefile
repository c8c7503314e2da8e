# The two commands of the README: `make demo` and `make test`; `make fuzz`
# fuzzes the C interface, then the size-propagation pass, each for FUZZ_TIME
# seconds with FUZZ_JOBS fuzzers.
# `make bench` runs the construction benchmarks beside LLVM's and GCC's JIT
# C interfaces (README.md, Benchmarks), the size-propagation pass beside
# MLIR's TOSA shape inference, then the cost of finding a type.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD_PACKAGES = cmake ninja-build g++ libboost-dev libgtest-dev libgmock-dev pkg-config
FUZZ_PACKAGES = clang libclang-rt-14-dev
FUZZ_TIME ?= 600
FUZZ_JOBS ?= 1
FUZZ_DIR = build/fuzz/fuzz
BENCH_PACKAGES = libbenchmark-dev llvm-dev libgccjit-12-dev python3 mlir-14-tools
BENCH_DIR = build/bench/bench
BENCH_OUT = build/bench/results
# Every timed program of make bench runs on one core (the last), ours and
# the peers alike, so a busy machine moves none of them between cores.
BENCH_PIN ?= $(shell command -v taskset >/dev/null 2>&1 && echo taskset -c $$(( $$(nproc) - 1 )))
# each suite's ctest output, which the closing line of make test adds up
TEST_LOGS = build/test-logs
SUITE = ./tools/test_summary.sh run $(TEST_LOGS)

.PHONY: all deps deps-fuzz build build-fuzz demo test test-dev test-asan test-fuzz fuzz deps-bench bench clean

all: build

deps:
	@./tools/deps.sh $(BUILD_PACKAGES)

deps-fuzz: deps
	@./tools/deps.sh $(FUZZ_PACKAGES)

build: deps
	@cmake --preset dev >/dev/null
	@cmake --build --preset dev -j $(JOBS)

# only the example and the libraries it links, not the test suites
demo: deps
	@cmake --preset dev >/dev/null
	@cmake --build --preset dev -j $(JOBS) --target ovcgir_demo
	@./build/dev/examples/ovcgir_demo

test-dev: deps
	@cmake --preset dev >/dev/null
	@cmake --build --preset dev -j $(JOBS)
	@$(SUITE)/dev.log ctest --preset dev -j $(JOBS)

test-asan: deps
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)
	@$(SUITE)/asan.log ctest --preset asan -j $(JOBS)

# The libFuzzer target and the seeds assembled from fuzz/corpus.
build-fuzz: deps-fuzz
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)

# A short fuzz run (a few thousand executions) that CI can afford.
test-fuzz: build-fuzz
	@$(SUITE)/fuzz.log ctest --test-dir $(FUZZ_DIR) --output-on-failure

fuzz: build-fuzz
	@JOBS=$(FUZZ_JOBS) ./fuzz/run_fuzz.sh $(CURDIR)/$(FUZZ_DIR)/ublk_fuzz $(CURDIR)/$(FUZZ_DIR)/seeds \
		$(CURDIR)/$(FUZZ_DIR)/run -max_total_time=$(FUZZ_TIME)
	@JOBS=$(FUZZ_JOBS) ./fuzz/run_fuzz.sh $(CURDIR)/$(FUZZ_DIR)/pass_fuzz $(CURDIR)/$(FUZZ_DIR)/pass_seeds \
		$(CURDIR)/$(FUZZ_DIR)/pass-run -max_total_time=$(FUZZ_TIME)

# The construction and propagation benchmarks (Release) and the peers side
# by side.
deps-bench: deps
	@./tools/deps.sh $(BENCH_PACKAGES)

bench: deps-bench
	@cmake --preset bench >/dev/null
	@cmake --build --preset bench -j $(JOBS) --target ovc_benchmarks
	@mkdir -p $(BENCH_OUT)
	@$(BENCH_PIN) $(BENCH_DIR)/ovc_construct_bench --benchmark_format=json --benchmark_out_format=json \
		--benchmark_out=$(BENCH_OUT)/ours.json >/dev/null
	@$(BENCH_PIN) $(BENCH_DIR)/ovc_construct_bench --memory 1000000 > $(BENCH_OUT)/ours.mem
	@for p in llvm gccjit; do rm -f $(BENCH_OUT)/$$p.json $(BENCH_OUT)/$$p.mem; \
		if [ -x $(BENCH_DIR)/ovc_peer_$${p}_bench ]; then \
			$(BENCH_PIN) $(BENCH_DIR)/ovc_peer_$${p}_bench --benchmark_format=json --benchmark_out_format=json \
				--benchmark_out=$(BENCH_OUT)/$$p.json >/dev/null && \
			$(BENCH_PIN) $(BENCH_DIR)/ovc_peer_$${p}_bench --memory 1000000 > $(BENCH_OUT)/$$p.mem; fi; done
	@python3 bench/compare.py $(BENCH_OUT)
	@$(BENCH_PIN) $(BENCH_DIR)/ovc_prop_bench --benchmark_format=json --benchmark_out_format=json \
		--benchmark_out=$(BENCH_OUT)/prop.json >/dev/null
	@$(BENCH_PIN) $(BENCH_DIR)/ovc_prop_bench --memory 1000000 > $(BENCH_OUT)/prop.mem
	@$(BENCH_PIN) python3 bench/mlir_tosa.py $(BENCH_OUT)/mlir.json
	@python3 bench/compare_prop.py $(BENCH_OUT)
	@echo "finding a type that exists (N: other types in the context; ns per lookup):"
	@$(BENCH_PIN) $(BENCH_DIR)/ovc_type_lookup_bench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
		--benchmark_out_format=json --benchmark_out=$(BENCH_OUT)/lookup.json 2>/dev/null | grep -e '^Benchmark' -e '_median'

# Every suite runs, also after one has failed; the last line adds up the
# tests of all three, and make test fails when any suite failed.
test: deps-fuzz
	@rm -rf $(TEST_LOGS); status=0; \
	for suite in test-dev test-asan test-fuzz; do $(MAKE) --no-print-directory $$suite || status=1; done; \
	./tools/test_summary.sh total $(TEST_LOGS)/dev.log $(TEST_LOGS)/asan.log $(TEST_LOGS)/fuzz.log || status=1; \
	exit $$status

clean:
	rm -rf build
