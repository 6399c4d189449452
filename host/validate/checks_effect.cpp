// An effect's silence after its input: once the test signal stops, what
// comes out dies away below -80 dBFS within three seconds (no DC, no limit
// cycle, no self-oscillation), with MIDI and parameter changes before.
#include <cmath>
#include <string>

#include "host/text_format.h"
#include "host/validate/checks.h"
#include "host/validate/rig.h"

namespace validate {

namespace {
constexpr float kTailLimit = 1e-4f;  // -80 dBFS
}  // namespace

void checkEffectTail(CheckContext& c) {
    if (!c.target.isEffect()) {
        c.skip("not an effect: no inputs, or a synth");
        return;
    }
    bool sounded = false;
    for (int rate : {44100, 48000, 96000}) {
        for (int block : {1, 64, 333, 4096}) {
            auto rig = Rig::start(c, rate, block);
            if (!rig) return;
            host::PluginInstance& p = rig->plugin();
            if (p.effect()->numPrograms > 0) p.setProgram(c.uniform(0, p.effect()->numPrograms - 1));
            const VstInt32 params = p.effect()->numParams;
            NotePlayer notes;
            // Half a second of the signal with notes, controllers (the
            // modulation wheel and the damper among them) and parameter changes.
            for (int done = 0; done < rate / 2; done += block) {
                notes.play(c, rig->events, block, randomCount(c, block, rate, 20.0));
                if (c.unit() < static_cast<double>(block) / rate * 8.0)
                    rig->events.add(block > 1 ? c.uniform(0, block - 1) : 0, 0xB0 | c.uniform(0, 15),
                                    c.chance(0.5) ? 1 : 64, c.uniform(0, 127));
                if (params > 0 && c.unit() < static_cast<double>(block) / rate * 4.0)
                    p.setParameter(c.uniform(0, params - 1), static_cast<float>(c.unit()));
                rig->render(block);
            }
            sounded = sounded || !rig->account.silent();
            notes.releaseAll(rig->events);
            rig->setInput(Rig::Input::silence);
            for (int done = 0; done < rate * 3; done += block) rig->render(block);
            const std::string where = std::to_string(rate) + " Hz, blocks of " + std::to_string(block);
            // A tenth of a second more, every sample judged.
            bool quiet = true;
            for (int done = 0; done < rate / 10 && quiet; done += block) {
                rig->render(block);
                for (int ch = 0; ch < rig->outputs() && quiet; ++ch)
                    for (int i = 0; i < block; ++i) {
                        const float x = rig->output(ch)[i];
                        if (!(std::fabs(x) <= kTailLimit)) {
                            c.fail(where + ": output " + std::to_string(ch) + " is " + host::formatFloat(x) +
                                   " three seconds after its input fell silent (limit " +
                                   host::formatFloat(kTailLimit) + ")");
                            quiet = false;
                            break;
                        }
                    }
            }
            rig->account.judge(c, where);
        }
    }
    if (!sounded)
        c.inconclusive(std::string(c.target.silenceWarning()) + ", so its silence afterwards proves nothing");
}

}  // namespace validate
