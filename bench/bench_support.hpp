// What the construction benchmarks share, ours and the peers': the sizes,
// the literal of statement k, warm timing of one build and the memory
// counters.
#pragma once

#include <benchmark/benchmark.h>
#include <limits>
#include <malloc.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace bench {

// Every kLoopEvery-th statement is followed by the counted loop
// for i in 0..kLoopCount: x += 1.
constexpr int kLoopEvery = 1000;
constexpr int kLoopCount = 10;

// The distinct literal of statement k.
inline double literal(long k) { return 0.5 + static_cast<double>(k); }

// Peak resident memory of the process so far, in bytes.
inline double peakRssBytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) * 1024.0;
}

// How every program of the comparison keeps freed memory, as the results
// name it.
constexpr char kFreedMemorySetting[] = "M_MMAP_MAX 0, M_TRIM_THRESHOLD INT_MAX";

// Keeps freed memory in the process, so that a build after a first one of
// the same size reuses pages already touched rather than faulting them in
// again.  No block is mapped on its own: with a mapping threshold instead,
// arrays above it (a peer's large tables) would be mapped afresh for each
// build and fault in again page by page.  Every program of the comparison
// calls it the same way.
inline void keepFreedMemory() {
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
}

// Runs one untimed build, then times each build of the loop by hand.
// Setup makes the empty function (untimed), build constructs the N
// statements (timed), teardown releases everything (untimed) and may
// record memory counters.  ns per statement and the process's peak
// resident memory go to the counters; the complexity is fitted over N.
template <class Setup, class Build, class Teardown>
void runWarm(benchmark::State& state, Setup setup, Build build, Teardown teardown) {
    long const n = state.range(0);
    {
        auto w = setup();
        if (!build(w, n)) {
            state.SkipWithError("the build failed");
            teardown(w, n, &state);
            return;
        }
        teardown(w, n, &state);
    }
    double totalNs = 0;
    for (auto _ : state) {
        auto w = setup();
        auto t0 = std::chrono::steady_clock::now();
        bool ok = build(w, n);
        auto t1 = std::chrono::steady_clock::now();
        double ns = std::chrono::duration<double, std::nano>(t1 - t0).count();
        state.SetIterationTime(ns * 1e-9);
        totalNs += ns;
        teardown(w, n, &state);
        if (!ok) {
            state.SkipWithError("the build failed");
            return;
        }
    }
    state.SetComplexityN(n);
    state.counters["ns_per_stmt"] = totalNs / static_cast<double>(state.iterations()) / static_cast<double>(n);
    state.counters["peak_rss_MiB"] = peakRssBytes() / (1024.0 * 1024.0);
}

// One cold build of n statements in a fresh process: the growth of the
// peak resident memory from before the build to its end, per statement.
template <class Setup, class Build, class Teardown>
double peakRssPerStatement(long n, Setup setup, Build build, Teardown teardown) {
    double const before = peakRssBytes();
    auto w = setup();
    bool ok = build(w, n);
    double const after = peakRssBytes();
    teardown(w, n, nullptr);
    return ok ? (after - before) / static_cast<double>(n) : -1.0;
}

// The programs' main: "--memory N" prints the peak-memory probe of one
// build as "peak_rss_bytes_per_stmt <value>"; anything else runs the
// registered benchmarks.
template <class Setup, class Build, class Teardown>
int main(int argc, char** argv, Setup setup, Build build, Teardown teardown) {
    keepFreedMemory();
    if (argc == 3 && std::strcmp(argv[1], "--memory") == 0) {
        double v = peakRssPerStatement(std::atol(argv[2]), setup, build, teardown);
        std::printf("peak_rss_bytes_per_stmt %.1f\n", v);
        return v < 0 ? 1 : 0;
    }
    benchmark::AddCustomContext("freed_memory", kFreedMemorySetting);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// N = 10^3 .. 10^6, manual time, complexity fitted.
inline void sizes(benchmark::internal::Benchmark* b) {
    b->RangeMultiplier(10)->Range(1000, 1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Complexity();
}

}  // namespace bench
