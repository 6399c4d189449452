// Extremes: what hosts, files and players do at the edges of the interface:
// blocks larger than announced, empty blocks, floods of events, many held
// notes, every controller value, pitch bend at its ends, suspend and resume
// at any time, sample rate and block size changes between blocks.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/text_format.h"
#include "host/validate/checks.h"
#include "host/validate/organ.h"
#include "host/validate/rig.h"

namespace validate {
namespace {

bool sounded(const Rig& rig) { return !rig.account.silent(); }

// Plays the organ's notes out and checks the silence that must follow; for
// any other plug-in only releases them. With panic every key gets its
// note-off, as after a flood that the plug-in could not take in whole.
void releaseAndJudge(CheckContext& c, Rig& rig, NotePlayer& notes, const OrganFacts& organ,
                     OrganRoutine routine, const std::string& where, bool panic = false) {
    if (panic)
        notes.panic(rig);
    else
        notes.releaseAll(rig.events);
    const int block = rig.blockSize();
    for (int done = 0; done < organReleaseFrames(rig.sampleRate()); done += block) rig.render(block);
    if (!organ.present) return;
    for (int done = 0; done < rig.sampleRate() / 20; done += block) {
        rig.render(block);
        if (!judgeOrganSilence(c, rig, block, routine, where)) return;
    }
}

}  // namespace

void checkBigBlocks(CheckContext& c) {
    auto rig = Rig::start(c, 44100, 512);
    if (!rig) return;
    NotePlayer notes;
    // Hosts that render more than they announced, some beyond any queue
    // horizon a plug-in may derive from the announced size.
    for (int frames : {513, 1024, 4096, 8191, 8192, 8193, 8194, 16384, 20000, 65536}) {
        notes.play(c, rig->events, frames, 24);
        rig->render(frames);
        rig->render(512);
    }
    rig->account.judge(c, "blocks larger than announced");
    notes.releaseAll(rig->events);
    rig->render(512);
}

void checkZeroFrames(CheckContext& c) {
    auto rig = Rig::start(c, 44100, 512);
    if (!rig) return;
    AEffect* e = rig->effect();
    NotePlayer notes;
    notes.play(c, rig->events, 512, 8);
    rig->render(512);
    // Calls of zero frames must not touch the buffers.
    constexpr float kMark = 0.123456f;
    for (int k = 0; k < 3; ++k) {
        for (int ch = 0; ch < rig->outputs(); ++ch) std::fill_n(rig->outputPointers()[ch], 512, kMark);
        if (k == 0 && (e->flags & effFlagsCanReplacing) && e->processReplacing)
            e->processReplacing(e, rig->inputPointers(), rig->outputPointers(), 0);
        else if (k == 1 && e->process)
            e->process(e, rig->inputPointers(), rig->outputPointers(), 0);
        else {
            rig->events.add(0, 0x90, 60, 100);
            rig->events.add(0, 0x80, 60, 0);
            rig->sendEvents();
            VstEvents none{};
            e->dispatcher(e, effProcessEvents, 0, 0, &none, 0.0f);
        }
        for (int ch = 0; ch < rig->outputs(); ++ch)
            for (int i = 0; i < 512; ++i)
                if (rig->output(ch)[i] != kMark) {
                    c.fail(std::string(k == 0   ? "processReplacing"
                                       : k == 1 ? "process"
                                                : "processEvents") +
                           " with 0 frames wrote into output " + std::to_string(ch) + " at " +
                           std::to_string(i));
                    break;
                }
    }
    for (int k = 0; k < 20; ++k) {
        notes.play(c, rig->events, 64, 2);
        rig->render(64);
        rig->renderOnly(0);
    }
    rig->account.judge(c, "after calls of zero frames");
}

void checkEventFlood(CheckContext& c) {
    const OrganFacts organ = findOrgan(c.target);
    auto rig = Rig::start(c, 44100, 1024);
    if (!rig) return;
    if (organ.present) setOrganForRelease(rig->plugin(), organ, OrganRoutine::Off);
    rig->events = EventBlock(1200);
    NotePlayer notes;
    for (int round = 0; round < 6; ++round) {
        // 1,000 events in one call: notes, controllers and bends, in time
        // order, all at one offset in round 3, unsorted in the last two.
        notes.play(c, rig->events, 1024, 700);
        while (rig->events.size() < 1000)
            rig->events.add(c.uniform(0, 1023), (c.chance(0.5) ? 0xB0 : 0xE0) | c.uniform(0, 15),
                            c.uniform(0, 127), c.uniform(0, 127));
        if (round == 3)
            for (int i = 0; i < rig->events.size(); ++i) rig->events.at(i).deltaFrames = 0;
        if (round < 4) {
            rig->render(1024);
        } else {
            // Out of time order, as a careless host may send them.
            rig->plugin().processEvents(rig->events.list());
            rig->events.clear();
            rig->renderOnly(1024);
        }
        rig->render(1024);
    }
    rig->account.judge(c, "after 1,000 events per call");
    // Controllers of the flood may have turned the volume down; bring it
    // back before listening for what follows.
    for (int ch = 0; ch < 16; ++ch) {
        rig->events.add(0, 0xB0 | ch, 7, 127);
        rig->events.add(0, 0xB0 | ch, 11, 127);
        rig->events.add(0, 0xE0 | ch, 0, 64);
    }
    // Its controllers may also have chosen another modulation routine.
    if (organ.present) setOrganForRelease(rig->plugin(), organ, OrganRoutine::Off);
    releaseAndJudge(c, *rig, notes, organ, OrganRoutine::Off, "after the flood", true);
    if (organ.present && sounded(*rig)) {
        // The queue must still work: a new chord sounds.
        rig->account.reset(rig->outputs());
        for (int note = 60; note < 64; ++note)
            for (int ch = 0; ch < 3; ++ch) rig->events.add(0, 0x90 | ch, note, 100);
        for (int k = 0; k < 20; ++k) rig->render(1024);
        if (rig->account.silent()) c.fail("after the flood new notes do not sound");
    }
}

void checkHeldNotes(CheckContext& c) {
    const OrganFacts organ = findOrgan(c.target);
    for (OrganRoutine routine : {OrganRoutine::Off, OrganRoutine::Phaser12, OrganRoutine::DelayLine}) {
        auto rig = Rig::start(c, 48000, 256);
        if (!rig) return;
        host::PluginInstance& p = rig->plugin();
        if (p.effect()->numPrograms > 0) p.setProgram(c.uniform(0, p.effect()->numPrograms - 1));
        if (organ.present) setOrganForRelease(p, organ, routine);
        // Forty different notes held at once over the first three channels.
        NotePlayer notes;
        std::vector<int> keys;
        for (int k = 0; k < 128; ++k) keys.push_back(k);
        for (std::size_t k = keys.size(); k > 1; --k)
            std::swap(keys[k - 1], keys[static_cast<std::size_t>(c.uniform(0, static_cast<int>(k) - 1))]);
        for (int k = 0; k < 40; ++k)
            rig->events.add(c.uniform(0, 255), 0x90 | (k % 3), keys[static_cast<std::size_t>(k)], 127);
        for (int k = 0; k < 48000 / 256; ++k) rig->render(256);
        if (c.target.shouldSound() && rig->account.silent()) {
            c.inconclusive(c.target.isSynth() ? "forty held notes gave no sound"
                                              : "forty held notes and the input signal gave no sound");
            return;
        }
        for (int k = 0; k < 40; ++k) rig->events.add(0, 0x80 | (k % 3), keys[static_cast<std::size_t>(k)], 0);
        releaseAndJudge(c, *rig, notes, organ, routine,
                        std::string("forty notes released, ") + routineName(routine));
        rig->account.judge(c, "forty held notes");
        if (!organ.present) return;  // one round is enough for a plug-in without routines
    }
}

void checkControllers(CheckContext& c) {
    auto rig = Rig::start(c, 44100, 256);
    if (!rig) return;
    host::PluginInstance& p = rig->plugin();
    NotePlayer notes;
    notes.play(c, rig->events, 256, 24, 0, 3);
    rig->render(256);
    for (int ch = 0; ch < 16; ++ch) {
        for (int cc = 0; cc < 128; ++cc) {
            for (int v = 0; v < 128; v += 2) {
                rig->events.add((v / 2) * 4, 0xB0 | ch, cc, v);
                rig->events.add((v / 2) * 4 + 2, 0xB0 | ch, cc, v + 1);
            }
            if (c.chance(0.05)) notes.play(c, rig->events, 256, 4, 0, 3);
            rig->render(256);
        }
    }
    rig->account.judge(c, "every controller with every value");
    for (VstInt32 i = 0; i < p.effect()->numParams; ++i) {
        const float v = p.getParameter(i);
        if (!(v >= 0.0f && v <= 1.0f))
            c.fail("after the controllers parameter " + std::to_string(i) + " reads " + host::formatFloat(v));
    }
    notes.releaseAll(rig->events);
    rig->render(256);
}

void checkPitchBend(CheckContext& c) {
    auto rig = Rig::start(c, 44100, 128);
    if (!rig) return;
    NotePlayer notes;
    notes.play(c, rig->events, 128, 30, 0, 3);
    rig->render(128);
    struct Bend {
        int lsb, msb;
    };
    // The ends, the centre, and bytes with the top bit set that a broken
    // host or file may pass on.
    const Bend bends[] = {{0, 0},     {127, 127}, {0, 64},  {127, 0}, {0, 127},
                          {255, 255}, {128, 128}, {0, 255}, {255, 0}};
    for (int k = 0; k < 400; ++k) {
        for (int i = 0; i < 32; ++i) {
            const Bend b =
                bends[static_cast<std::size_t>(c.uniform(0, static_cast<int>(std::size(bends)) - 1))];
            rig->events.add(i * 4, 0xE0 | c.uniform(0, 3), b.lsb, b.msb);
        }
        if (c.chance(0.1)) notes.play(c, rig->events, 1, 2, 0, 3);
        rig->render(128);
    }
    rig->account.judge(c, "pitch bend at its ends");
    for (int ch = 0; ch < 16; ++ch) rig->events.add(0, 0xE0 | ch, 0, 64);
    notes.releaseAll(rig->events);
    rig->render(128);
}

void checkSuspendResume(CheckContext& c) {
    const OrganFacts organ = findOrgan(c.target);
    auto rig = Rig::start(c, 44100, 512);
    if (!rig) return;
    host::PluginInstance& p = rig->plugin();
    if (organ.present) setOrganForRelease(p, organ, OrganRoutine::Off);
    NotePlayer notes;
    bool soundedBefore = false;
    for (int k = 0; k < 600; ++k) {
        notes.play(c, rig->events, 512, c.uniform(0, 4), 0, 2);
        rig->render(512);
        soundedBefore = soundedBefore || sounded(*rig);
        if (c.chance(0.1)) {
            // Events still queued for later frames of a block that never
            // comes, then a suspend (sometimes two) and a resume (sometimes two).
            notes.play(c, rig->events, 512, 4, 0, 2);
            rig->sendEvents();
            p.suspend();
            if (c.chance(0.3)) p.suspend();
            p.resume();
            if (c.chance(0.3)) p.resume();
            notes = NotePlayer();
            if (organ.present) {
                // Suspend ends every note: the next block is silent.
                rig->renderOnly(512);
                judgeOrganSilence(c, *rig, 512, OrganRoutine::Off, "the block after a resume");
            }
        }
    }
    rig->account.judge(c, "suspend and resume at random");
    if (organ.present && !soundedBefore) c.inconclusive("the organ never sounded");
}

void checkSetupChanges(CheckContext& c) {
    auto rig = Rig::start(c, 44100, 512);
    if (!rig) return;
    host::PluginInstance& p = rig->plugin();
    NotePlayer notes;
    int block = 512, unsuspended = 0;
    for (int k = 0; k < 300; ++k) {
        notes.play(c, rig->events, block, c.uniform(0, 3));
        rig->render(block);
        if (c.chance(0.15)) {
            // Well-behaved hosts suspend first; some do not.
            const bool suspend = c.chance(0.8);
            unsuspended += suspend ? 0 : 1;
            if (suspend) p.suspend();
            if (c.chance(0.7)) rig->setSampleRate(kMatrixRates[static_cast<std::size_t>(c.uniform(0, 4))]);
            if (c.chance(0.7)) {
                block = kMatrixBlocks[static_cast<std::size_t>(c.uniform(0, 5))];
                rig->setBlockSize(block);
            }
            if (suspend) {
                p.resume();
                notes = NotePlayer();
            }
        }
    }
    rig->account.judge(c, "rate and block size changes between blocks");
    c.note(std::to_string(unsuspended) + " changes made without a suspend");
    notes.releaseAll(rig->events);
    rig->render(block);
}

}  // namespace validate
