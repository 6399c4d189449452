// Threads: a host changes parameters and programs on its user-interface
// thread while its audio thread renders. Nothing may break, and under the
// thread sanitizer nothing may race.
#include <atomic>
#include <chrono>
#include <thread>

#include "host/text_format.h"
#include "host/validate/checks.h"
#include "host/validate/rig.h"

namespace validate {

void checkThreads(CheckContext& c) {
    auto rig = Rig::start(c, 44100, 256);
    if (!rig) return;
    host::PluginInstance& p = rig->plugin();
    const VstInt32 params = p.effect()->numParams;
    const VstInt32 programs = p.effect()->numPrograms;
    std::atomic<bool> stop{false};
    std::atomic<long> blocks{0};
    Random audioRandom(c.next());

    std::thread audio([&] {
        NotePlayer notes;
        while (!stop.load(std::memory_order_relaxed)) {
            notes.play(audioRandom, rig->events, 256, audioRandom.uniform(0, 6));
            // Program changes and controllers from MIDI run on this thread
            // too, against the changes of the other.
            if (programs > 1 && audioRandom.chance(0.02))
                rig->events.add(audioRandom.uniform(0, 255), 0xC0 | audioRandom.uniform(0, 15),
                                audioRandom.uniform(0, programs - 1 < 127 ? programs - 1 : 127), 0);
            if (audioRandom.chance(0.2))
                rig->events.add(audioRandom.uniform(0, 255), 0xB0 | audioRandom.uniform(0, 15),
                                audioRandom.uniform(0, 127), audioRandom.uniform(0, 127));
            rig->render(256);
            blocks.fetch_add(1, std::memory_order_relaxed);
        }
        notes.releaseAll(rig->events);
        rig->render(256);
    });

    // Changes go on for the check's time and until the audio thread has
    // rendered enough blocks against them, however slowly a loaded machine
    // lets it: the time is the check's reach, not a pace it must keep. The
    // second limit is only there so that a hung audio thread fails the
    // check; no real run comes near it.
    constexpr long kEnoughBlocks = 10;
    constexpr double kHungSeconds = 300;
    const double seconds = 1.5 + c.budgetSeconds;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    const auto hung = end + std::chrono::duration<double>(kHungSeconds);
    long changes = 0;
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if ((now >= end && blocks.load(std::memory_order_relaxed) >= kEnoughBlocks) || now >= hung) break;
        for (int k = 0; k < 64; ++k, ++changes) {
            const int what = c.uniform(0, 99);
            if (params > 0 && what < 70) {
                p.setParameter(c.uniform(0, params - 1), static_cast<float>(c.unit()));
            } else if (params > 0 && what < 85) {
                const VstInt32 i = c.uniform(0, params - 1);
                const float v = p.getParameter(i);
                if (!(v >= 0.0f && v <= 1.0f))
                    c.fail("parameter " + std::to_string(i) + " reads " + host::formatFloat(v) +
                           " while rendering");
                p.parameterDisplay(i);
            } else if (programs > 0 && what < 95) {
                p.setProgram(c.uniform(0, programs - 1));
            } else {
                p.programName();
            }
        }
        std::this_thread::yield();
    }
    stop.store(true);
    audio.join();
    rig->account.judge(c, "while changes came from another thread");
    if (blocks.load() < kEnoughBlocks)
        c.fail("the audio thread rendered only " + std::to_string(blocks.load()) + " blocks in " +
               host::formatFixed(seconds + kHungSeconds, 0) + " s: it hangs");
    c.note(std::to_string(blocks.load()) + " blocks rendered against " + std::to_string(changes) +
           " changes");
}

}  // namespace validate
