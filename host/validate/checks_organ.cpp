// The organ's silence after its notes: once every key is up and the release
// is over, the pedal outputs are exactly zero, and so are the manual outputs
// with the Off and DlyLn routines; the phasers keep at most the small limit
// cycle of their rounding.
#include <string>

#include "host/validate/checks.h"
#include "host/validate/organ.h"
#include "host/validate/rig.h"

namespace validate {

void checkReleaseSilence(CheckContext& c) {
    const OrganFacts organ = findOrgan(c.target);
    if (!organ.present) {
        c.skip("not the organ: no parameters named VibMode, MnAtkRel and PAtkRel with four outputs");
        return;
    }
    bool manualsSounded = false, pedalsSounded = false;
    for (int rate : kMatrixRates) {
        for (int block : kMatrixBlocks) {
            for (int mode = 0; mode < 4; ++mode) {
                const auto routine = static_cast<OrganRoutine>(mode);
                auto rig = Rig::start(c, rate, block);
                if (!rig) return;
                host::PluginInstance& p = rig->plugin();
                p.setProgram(c.uniform(0, p.effect()->numPrograms - 1));
                setOrganForRelease(p, organ, routine);
                NotePlayer notes;
                // Notes on the three divisions' channels and a few on others.
                const int playFrames = rate / 5;
                for (int done = 0; done < playFrames; done += block) {
                    notes.play(c, rig->events, block, randomCount(c, block, rate, 60.0), 0, 2);
                    notes.play(c, rig->events, block, randomCount(c, block, rate, 10.0));
                    rig->render(block);
                }
                manualsSounded =
                    manualsSounded || rig->account.channel(0).nonZero + rig->account.channel(1).nonZero > 0;
                pedalsSounded = pedalsSounded || rig->account.channel(2).nonZero > 0;
                notes.releaseAll(rig->events);
                for (int done = 0; done < organReleaseFrames(rate); done += block) rig->render(block);
                const std::string where = std::to_string(rate) + " Hz, blocks of " + std::to_string(block);
                // A tenth of a second more, every block judged.
                for (int done = 0; done < rate / 10; done += block) {
                    rig->render(block);
                    if (!judgeOrganSilence(c, *rig, block, routine, where)) break;
                }
                rig->account.judge(c, where + ", " + routineName(routine));
            }
        }
    }
    if (!manualsSounded && !pedalsSounded)
        c.inconclusive(
            "the organ stayed silent through every note, so its silence afterwards proves nothing");
    else if (!manualsSounded || !pedalsSounded)
        c.note(std::string("the ") + (manualsSounded ? "pedals" : "manuals") +
               " never sounded, so their silence proves nothing");
}

}  // namespace validate
