// Render cost per frame of the engine scenarios, with frames per second, the
// real-time factor at 44100 Hz, and the share of a period (a block of 256
// frames) that rendering it takes: its mean and its largest, the figure a
// live host's callback must keep under 100 % (`varnoxel-host play --verbose`
// prints the same for its own periods). Quoted with the machine's load,
// which moves them: they are measurements, not tests.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/bench_organ.h"

namespace {

void renderScenario(benchmark::State& state, const std::string& scenario) {
    BenchOrgan organ(scenario);
    const auto start = std::chrono::steady_clock::now();
    double longest = 0;
    for (auto _ : state) {
        const auto blockStart = std::chrono::steady_clock::now();
        organ.renderBlock();
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - blockStart).count();
        longest = took > longest ? took : longest;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double frames = static_cast<double>(state.iterations()) * BenchOrgan::kBlock;
    const double period = BenchOrgan::kBlock / BenchOrgan::kSampleRate;
    state.counters["period %"] = 100.0 * seconds / (static_cast<double>(state.iterations()) * period);
    state.counters["max period %"] = 100.0 * longest / period;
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
