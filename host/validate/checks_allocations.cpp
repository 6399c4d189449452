// Allocations: processEvents, processReplacing and process make no heap call
// at all, whatever the MIDI, the block size or the program.
#include <cstdlib>
#include <string>

#include "host/heap_counter.h"
#include "host/validate/checks.h"
#include "host/validate/rig.h"

namespace validate {
namespace {

// Sums the tallies of many calls and remembers where the first one that was not zero came from.
// Releases count like allocations, so a call that only frees memory is a finding too.
struct Finding {
    std::uint64_t allocations = 0, releases = 0;
    std::string first;  // where the first heap call was seen
    void add(const host::heap::Tally& t, const std::string& where) {
        // An empty first means that nothing was found yet; this works because the labels passed in
        // are never empty.
        if ((t.allocations || t.releases) && first.empty()) first = where;
        allocations += t.allocations;
        releases += t.releases;
    }
};

}  // namespace

// Puts a counting scope around each single call into the plug-in, so that the host's own work
// between the calls stays out of the tallies. Five pairs of sample rate and block size are played
// with random MIDI, and the sums are judged once at the end, so one message covers them all.
void checkAllocations(CheckContext& c) {
#ifdef _WIN32
    c.skip("a Windows DLL with a static C runtime has a heap of its own that the host cannot see");
    return;
#else
    {
        // Tries the counter on a known malloc first. Without this, a host that cannot count would
        // report zero heap calls and the check would pass without having measured anything.
        host::heap::CountingScope self;
        // Through a volatile pointer, so that the compiler cannot drop the pair.
        void* (*volatile allocate)(std::size_t) = std::malloc;
        std::free(allocate(16));
        if (self.tally().allocations == 0 || !host::heap::interceptorActive()) {
            c.skip("this build of the host has no heap interceptor");
            return;
        }
    }
    bool sawPlugin = false;
    Finding inAudio, inSetParameter;
    struct Setup {
        int rate, block;
    };
    for (Setup s :
         {Setup{44100, 512}, Setup{44100, 1}, Setup{48000, 64}, Setup{96000, 333}, Setup{44100, 4096}}) {
        // Declared outside the block below, so that the rig outlives the scope that counts its
        // creation.
        std::unique_ptr<Rig> rig;
        {
            // The plug-in's construction surely allocates; if nothing is
            // seen there, its heap is out of sight and nothing is proven.
            host::heap::CountingScope creation;
            rig = Rig::start(c, s.rate, s.block);
            if (!rig) return;
            // One setup in which an allocation was seen is enough for the whole run.
            sawPlugin = sawPlugin || creation.tally().allocations > 0;
        }
        AEffect* e = rig->effect();
        const VstInt32 params = e->numParams;
        const VstInt32 programs = e->numPrograms;
        NotePlayer notes;
        // At 44100 Hz, blocks of 512 give 86 + 4 = 90 rounds and blocks of 4096 give 10 + 4 = 14.
        const int blocks = s.rate / s.block + 4;  // a second, at least a few blocks
        for (int b = 0; b < blocks; ++b) {
            const std::string where = std::to_string(s.rate) + " Hz, blocks of " + std::to_string(s.block) +
                                      ", block " + std::to_string(b);
            // The first block gets eight notes on top of the random number, so a setup does not
            // depend on chance to begin with notes.
            notes.play(c, rig->events, s.block, randomCount(c, s.block, s.rate, 200.0) + (b == 0 ? 8 : 0));
            if (c.chance(0.3))
                rig->events.add(c.uniform(0, s.block - 1), 0xB0 | c.uniform(0, 15), c.uniform(0, 127),
                                c.uniform(0, 127));
            // Volume and sustain in every few blocks, on the first channels.
            if (b % 8 == 0) {
                rig->events.add(c.uniform(0, s.block - 1), 0xB0 | c.uniform(0, 2), 7, c.uniform(60, 127));
                rig->events.add(c.uniform(0, s.block - 1), 0xB0 | c.uniform(0, 2), 64, c.uniform(0, 127));
            }
            if (c.chance(0.1))
                rig->events.add(c.uniform(0, s.block - 1), 0xE0 | c.uniform(0, 15), c.uniform(0, 127),
                                c.uniform(0, 127));
            // A MIDI data byte ends at 127, so the program number is capped: 64 programs give 0 to
            // 63, 200 programs give 0 to 127.
            if (programs > 1 && c.chance(0.05))
                rig->events.add(c.uniform(0, s.block - 1), 0xC0 | c.uniform(0, 15),
                                c.uniform(0, programs - 1 < 127 ? programs - 1 : 127), 0);
            // The list is fetched before the scope opens, so that only the plug-in's handling of
            // it is counted.
            VstEvents* list = rig->events.list();
            // Each tally is taken before anything of the host's own can
            // allocate again.
            host::heap::Tally tally;
            {
                host::heap::CountingScope scope;
                e->dispatcher(e, effProcessEvents, 0, 0, list, 0.0f);
                tally = scope.tally();
            }
            // The label is put together only now, since joining strings may itself allocate.
            inAudio.add(tally, where + ", processEvents");
            rig->events.clear();
            float** in = rig->inputPointers();
            float** out = rig->outputPointers();
            const bool replacing = (e->flags & effFlagsCanReplacing) && e->processReplacing != nullptr;
            // A plug-in without processReplacing gets process in every block; one that has both
            // gets process in about a fifth of them, so both entries are measured in the same run.
            const bool accumulate = e->process != nullptr && (!replacing || c.chance(0.2));
            {
                host::heap::CountingScope scope;
                if (accumulate)
                    e->process(e, in, out, s.block);
                else
                    e->processReplacing(e, in, out, s.block);
                tally = scope.tally();
            }
            inAudio.add(tally, where + (accumulate ? ", process" : ", processReplacing"));
            rig->account.add(out, rig->outputs(), s.block);
            // Hosts also play automation from the audio thread.
            if (params > 0 && c.chance(0.3)) {
                const VstInt32 index = c.uniform(0, params - 1);
                const auto value = static_cast<float>(c.unit());
                {
                    host::heap::CountingScope scope;
                    e->setParameter(e, index, value);
                    tally = scope.tally();
                }
                // Kept apart from inAudio because heap calls here lead only to a note, while those
                // in the audio calls fail the check.
                inSetParameter.add(tally, where + ", setParameter");
            }
        }
        // The account belongs to this setup's rig, so it has to be judged before the next round
        // replaces the rig.
        rig->account.judge(c, std::to_string(s.rate) + " Hz, blocks of " + std::to_string(s.block));
    }
    if (inAudio.allocations || inAudio.releases)
        c.fail(std::to_string(inAudio.allocations) + " allocations and " + std::to_string(inAudio.releases) +
               " releases in the audio calls; the first in " + inAudio.first);
    if (inSetParameter.allocations || inSetParameter.releases)
        c.note(std::to_string(inSetParameter.allocations) +
               " allocations in setParameter called from the audio "
               "thread; the first in " +
               inSetParameter.first);
    // A failure recorded above still decides the outcome, because outcome() looks at failures
    // first.
    if (!sawPlugin)
        c.inconclusive("no heap call was seen while the plug-in was created: it keeps a heap of its own");
#endif
}

}  // namespace validate
