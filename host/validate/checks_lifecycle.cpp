// Lifecycle: many instances one after the other and several at once, each
// on its own; the editor opened and closed again and again, also while the
// audio thread renders and parameters change.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "host/text_format.h"
#include "host/validate/checks.h"
#include "host/validate/rig.h"

#ifdef __linux__
#include <unistd.h>
#endif

namespace validate {
namespace {

// Resident memory in MiB, 0 where unknown.
double residentMiB() {
#ifdef __linux__
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr) return 0;
    long pages = 0, resident = 0;
    const int read = std::fscanf(f, "%ld %ld", &pages, &resident);
    std::fclose(f);
    return read == 2 ? static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1 << 20)
                     : 0;
#else
    return 0;
#endif
}

// A fixed performance: notes, a controller and a bend at fixed blocks.
void perform(Rig& rig, int block, int seed) {
    const int note = 48 + seed % 24;
    if (block == 1) {
        rig.events.add(3, 0x90 | (seed % 3), note, 100);
        rig.events.add(40, 0x90 | ((seed + 1) % 3), note + 7, 90);
    }
    if (block == 9) rig.events.add(0, 0xB0 | (seed % 3), 11, 90);
    if (block == 14) rig.events.add(17, 0xE0 | (seed % 3), 0, 80);
    if (block == 20) {
        rig.events.add(0, 0x80 | (seed % 3), note, 0);
        rig.events.add(5, 0x80 | ((seed + 1) % 3), note + 7, 0);
    }
}

constexpr int kBlocks = 40;
constexpr int kFrames = 256;

std::vector<float> take(Rig& rig) {
    std::vector<float> out;
    for (int ch = 0; ch < rig.outputs(); ++ch)
        out.insert(out.end(), rig.output(ch), rig.output(ch) + kFrames);
    return out;
}

// The performance of seed alone in a fresh instance; with play false the
// same blocks without any event.
std::vector<float> soloRun(CheckContext& c, int seed, bool play = true) {
    std::vector<float> all;
    auto rig = Rig::start(c, 44100, kFrames);
    if (!rig) return all;
    for (int b = 0; b < kBlocks; ++b) {
        if (play) perform(*rig, b, seed);
        rig->render(kFrames);
        std::vector<float> block = take(*rig);
        all.insert(all.end(), block.begin(), block.end());
    }
    return all;
}

bool allZero(const std::vector<float>& v) {
    for (float x : v)
        if (x != 0.0f) return false;
    return true;
}

}  // namespace

void checkManyInstances(CheckContext& c) {
    double afterWarmUp = 0;
    std::vector<std::unique_ptr<Rig>> alive;
    for (int k = 0; k < 1000; ++k) {
        auto rig = Rig::start(c, k % 2 ? 44100 : 48000, 128);
        if (!rig) return;
        rig->events.add(0, 0x90, 60, 100);
        rig->render(128);
        rig->account.judge(c, "instance " + std::to_string(k));
        if (c.failed()) return;
        // Now and then several stay alive together for a while.
        if (k % 50 < 6) alive.push_back(std::move(rig));
        if (k % 50 == 6) alive.clear();
        if (k == 99) afterWarmUp = residentMiB();
    }
    alive.clear();
    const double growth = residentMiB() - afterWarmUp;
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer holds freed memory back on purpose; its own
    // leak check stands in for this one.
    c.note("resident memory not judged under the address sanitizer");
    (void)growth;
#else
    if (afterWarmUp > 0 && growth > 64)
        c.fail("resident memory grew by " + host::formatFixed(growth, 1) + " MiB over 900 instances: a leak");
    else if (afterWarmUp > 0)
        c.note("resident memory changed by " + host::formatFixed(growth, 1) + " MiB over 900 instances");
#endif
}

void checkIndependentInstances(CheckContext& c) {
    // Two solo runs of the same performance tell whether the plug-in is
    // deterministic at all; only then can runs be compared sample by sample.
    const std::vector<float> solo = soloRun(c, 5);
    if (c.failed()) return;
    const bool deterministic = solo == soloRun(c, 5);
    const bool quietAlone = allZero(soloRun(c, 5, false));
    std::unique_ptr<Rig> a = Rig::start(c, 44100, kFrames);  // the solo performance again
    std::unique_ptr<Rig> b = Rig::start(c, 44100, kFrames);  // other notes and parameter changes
    std::unique_ptr<Rig> q = Rig::start(c, 44100, kFrames);  // nothing at all
    if (!a || !b || !q) return;
    std::vector<float> together, quiet;
    NotePlayer notes;
    for (int blk = 0; blk < kBlocks; ++blk) {
        perform(*a, blk, 5);
        notes.play(c, b->events, kFrames, 6);
        if (b->effect()->numParams > 0 && c.chance(0.5))
            b->plugin().setParameter(c.uniform(0, b->effect()->numParams - 1), static_cast<float>(c.unit()));
        if (b->effect()->numPrograms > 1 && c.chance(0.1))
            b->plugin().setProgram(c.uniform(0, b->effect()->numPrograms - 1));
        // Interleaved as a host runs its tracks: b first, then a, then q.
        b->render(kFrames);
        a->render(kFrames);
        q->render(kFrames);
        std::vector<float> block = take(*a);
        together.insert(together.end(), block.begin(), block.end());
        block = take(*q);
        quiet.insert(quiet.end(), block.begin(), block.end());
    }
    if (quietAlone && !allZero(quiet)) c.fail("an instance without notes sounds while other instances play");
    if (!quietAlone) c.note("an instance without notes is not silent even alone");
    if (!deterministic) {
        c.note(
            "two runs of the same notes differ even alone, so instances cannot be compared sample by sample");
    } else if (together != solo) {
        std::size_t i = 0;
        while (i < solo.size() && i < together.size() && solo[i] == together[i]) ++i;
        c.fail("an instance renders differently while others play (first difference at sample " +
               std::to_string(i) + " of " + std::to_string(solo.size()) + ")");
    }
    if (allZero(solo) && c.target.shouldSound()) c.inconclusive("the performance gave no sound to compare");
}

void checkEditor(CheckContext& c) {
    if (!c.target.hasEditor()) {
        c.skip("no editor");
        return;
    }
    auto rig = Rig::start(c, 44100, 256);
    if (!rig) return;
    host::PluginInstance& p = rig->plugin();
    const VstInt32 params = p.effect()->numParams;
    ERect* rect = nullptr;
    p.dispatch(effEditGetRect, 0, 0, &rect);

    // Each round: open without a parent window, ask the rectangle, idle,
    // close. False when the plug-in refuses to open.
    auto cycle = [&](Random& r) {
        if (p.dispatch(effEditOpen, 0, 0, nullptr) == 0) return false;
        ERect* open = nullptr;
        p.dispatch(effEditGetRect, 0, 0, &open);
        if (open == nullptr || open->right <= open->left || open->bottom <= open->top) {
            c.fail("the open editor gives no usable rectangle");
        }
        for (int k = r.uniform(0, 3); k > 0; --k) p.dispatch(effEditIdle);
        if (params > 0 && r.chance(0.5))
            p.setParameter(r.uniform(0, params - 1), static_cast<float>(r.unit()));
        p.dispatch(effEditClose);
        return true;
    };
    for (int k = 0; k < 200; ++k)
        if (!cycle(c)) {
            c.skip("the editor does not open without a parent window");
            return;
        }

    // The same while the audio thread renders, and then while it also
    // changes parameters between blocks as automation playback does.
    for (int phase = 0; phase < 2; ++phase) {
        std::atomic<bool> stop{false};
        Random audioRandom(c.next());
        std::thread audio([&] {
            NotePlayer notes;
            while (!stop.load(std::memory_order_relaxed)) {
                notes.play(audioRandom, rig->events, 256, audioRandom.uniform(0, 3));
                if (phase == 1 && params > 0)
                    p.setParameter(audioRandom.uniform(0, params - 1),
                                   static_cast<float>(audioRandom.unit()));
                rig->render(256);
            }
        });
        for (int k = 0; k < 200; ++k) cycle(c);
        stop.store(true);
        audio.join();
    }
    rig->account.judge(c, "while the editor opened and closed");
}

}  // namespace validate
