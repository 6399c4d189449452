// Render cost per frame of the engine scenarios, with frames per second and
// the real-time factor at 44100 Hz.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/bench_organ.h"

namespace {

void renderScenario(benchmark::State& state, const std::string& scenario) {
    BenchOrgan organ(scenario);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) organ.renderBlock();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double frames = static_cast<double>(state.iterations()) * BenchOrgan::kBlock;
    state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["realtime x"] =
        benchmark::Counter(frames / BenchOrgan::kSampleRate, benchmark::Counter::kIsRate);
    state.counters["ns/frame"] = seconds * 1e9 / frames;
}

}  // namespace

BENCHMARK_CAPTURE(renderScenario, silence, std::string("silence"));
BENCHMARK_CAPTURE(renderScenario, one_note, std::string("one-note"));
BENCHMARK_CAPTURE(renderScenario, chord_all_drawbars, std::string("chord"));
BENCHMARK_CAPTURE(renderScenario, three_divisions, std::string("three-divisions"));
BENCHMARK_CAPTURE(renderScenario, chord_percussion, std::string("chord-percussion"));
BENCHMARK_CAPTURE(renderScenario, chord_phz8, std::string("chord-phz8"));
BENCHMARK_CAPTURE(renderScenario, chord_phz12, std::string("chord-phz12"));
BENCHMARK_CAPTURE(renderScenario, chord_dlyln, std::string("chord-dlyln"));
BENCHMARK_CAPTURE(renderScenario, retrigger, std::string("retrigger"));
BENCHMARK_CAPTURE(renderScenario, retrigger_click, std::string("retrigger-click"));
BENCHMARK_CAPTURE(renderScenario, program0_silence, std::string("program0-silence"));
BENCHMARK_CAPTURE(renderScenario, program0_chord, std::string("program0-chord"));

BENCHMARK_MAIN();
