// Audio: every sample rate and block size a host may choose, with notes on
// every channel, gives finite, normal output; so do parameter changes every
// 32 frames while notes play.
#include <chrono>
#include <string>

#include "host/text_format.h"
#include "host/validate/checks.h"
#include "host/validate/rig.h"

namespace validate {

namespace {

// Does nothing for a plug-in without programs, where the range would be 0 to -1.
void randomProgram(CheckContext& c, host::PluginInstance& p) {
    if (p.effect()->numPrograms > 0) p.setProgram(c.uniform(0, p.effect()->numPrograms - 1));
}

}  // namespace

// Starts a new rig for each pair of rate and block size, plays notes on a random program, releases
// them and renders on, then judges all the output of that pair. A pair that fails does not stop
// the others; only a rig that does not start ends the check.
void checkAudioMatrix(CheckContext& c) {
    bool sounded = false;
    for (int rate : kMatrixRates) {
        for (int block : kMatrixBlocks) {
            auto rig = Rig::start(c, rate, block);
            if (!rig) return;
            randomProgram(c, rig->plugin());
            NotePlayer notes;
            // A quarter of a second each, rounded up to whole blocks: at 44100 Hz that is 11025
            // frames, which blocks of 4096 would turn into three blocks or 12288 frames.
            const int playFrames = rate / 4, tailFrames = rate / 4;
            for (int done = 0; done < playFrames; done += block) {
                notes.play(c, rig->events, block, randomCount(c, block, rate, 80.0));
                rig->render(block);
            }
            // Sound in a single pair is enough to make the whole matrix count as proof.
            sounded = sounded || !rig->account.silent();
            notes.releaseAll(rig->events);
            for (int done = 0; done < tailFrames; done += block) rig->render(block);
            rig->account.judge(c, std::to_string(rate) + " Hz, blocks of " + std::to_string(block));
        }
    }
    if (!sounded && c.target.shouldSound())
        c.inconclusive(std::string(c.target.silenceWarning()) + ": nothing shown but finite zeros");
}

// Changes one random parameter before each 32-frame piece, then releases the notes and reads every
// parameter back. The loop runs at least once, even with a budget of 0, and goes on with fresh
// random values until the time is used up or a round has failed.
void checkAutomation(CheckContext& c) {
    const auto start = std::chrono::steady_clock::now();
    bool sounded = false;
    int rounds = 0;
    do {
        const int rate = c.chance(0.5) ? 44100 : 48000;
        auto rig = Rig::start(c, rate, 512);
        if (!rig) return;
        host::PluginInstance& p = rig->plugin();
        const VstInt32 params = p.effect()->numParams;
        const VstInt32 programs = p.effect()->numPrograms;
        randomProgram(c, p);
        NotePlayer notes;
        constexpr int kSubBlock = 32;
        // 2756 pieces at 44100 Hz and 3000 at 48000 Hz; with a chance of 0.002 for each, about six
        // program changes fall into a round.
        const int subBlocks = rate * 2 / kSubBlock;  // two seconds
        for (int k = 0; k < subBlocks; ++k) {
            if (params > 0) {
                const VstInt32 index = c.uniform(0, params - 1);
                // One value in ten is exactly 0 or 1, since a plain random draw would hardly ever
                // hit the ends of the range.
                const float value =
                    c.chance(0.1) ? static_cast<float>(c.uniform(0, 1)) : static_cast<float>(c.unit());
                p.setParameter(index, value);
            }
            if (programs > 1 && c.chance(0.002)) p.setProgram(c.uniform(0, programs - 1));
            notes.play(c, rig->events, kSubBlock, randomCount(c, kSubBlock, rate, 60.0));
            rig->render(kSubBlock);
        }
        sounded = sounded || !rig->account.silent();
        notes.releaseAll(rig->events);
        for (int k = 0; k < rate / kSubBlock / 4; ++k) rig->render(kSubBlock);
        rig->account.judge(c, "round " + std::to_string(rounds + 1));
        for (VstInt32 i = 0; i < params; ++i) {
            const float v = p.getParameter(i);
            // Written as a negated range test so that NaN, for which both comparisons are false,
            // fails as well.
            if (!(v >= 0.0f && v <= 1.0f))
                c.fail("after automation parameter " + std::to_string(i) + " reads " + host::formatFloat(v));
        }
        ++rounds;
    } while (!c.failed() && std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() <
                                c.budgetSeconds);
    if (rounds > 1) c.note(std::to_string(rounds) + " rounds");
    if (!sounded && c.target.shouldSound()) c.inconclusive(c.target.silenceWarning());
}

}  // namespace validate
