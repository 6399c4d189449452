// Cost per frame of the cabinet with both rotors fast, without and with the
// overdrive.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/bench_cabinet.h"

namespace {

// A rate counter is divided by the CPU time the library measured, while ns/frame comes from the
// wall clock here, so the figures drift apart when the thread is preempted.
void renderCabinet(benchmark::State& state, const std::string& scenario) {
    BenchCabinet cabinet(scenario);
    // Building the cabinet comes before both the clock and the timed loop, so no figure includes
    // it.
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        cabinet.renderBlock();
        benchmark::DoNotOptimize(cabinet.last());
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double frames = static_cast<double>(state.iterations()) * BenchCabinet::kBlock;
    state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    // Frames over the sample rate are seconds of sound: ten seconds rendered in half a second show
    // as 20.
    state.counters["realtime x"] =
        benchmark::Counter(frames / BenchCabinet::kSampleRate, benchmark::Counter::kIsRate);
    state.counters["ns/frame"] = seconds * 1e9 / frames;
}

}  // namespace

BENCHMARK_CAPTURE(renderCabinet, fast, std::string("rotary-fast"));
BENCHMARK_CAPTURE(renderCabinet, fast_drive, std::string("rotary-fast-drive"));

BENCHMARK_MAIN();
