// Parameters: values a host sets come back through getParameter as values a
// host can store and set again; odd values and indices do no harm.
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "host/text_format.h"
#include "host/validate/checks.h"
#include "host/validate/rig.h"
#include "host/validate/text_probe.h"

namespace validate {
namespace {

// Infinity and NaN are refused as well as values outside 0..1. Negative zero passes, because it
// compares equal to 0.
bool storable(float v) { return std::isfinite(v) && v >= 0.0f && v <= 1.0f; }

std::string describe(float v) {
    // NaN is named here, whatever its sign or payload, so formatFloat only gets the other values.
    if (std::isnan(v)) return "NaN";
    return host::formatFloat(v);
}

// The position in the list is the parameter's index, which lets two snapshots be compared entry by
// entry.
std::vector<float> snapshot(host::PluginInstance& p) {
    std::vector<float> values;
    for (VstInt32 i = 0; i < p.effect()->numParams; ++i) values.push_back(p.getParameter(i));
    return values;
}

// Compares bits instead of using ==, which would call 0 and -0 equal and a NaN different from
// itself.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

void checkParameters(CheckContext& c) {
    auto plugin = c.instance();
    if (!plugin) return;
    plugin->open();
    host::PluginInstance& p = *plugin;
    const VstInt32 n = p.effect()->numParams;
    if (n == 0) {
        c.skip("no parameters");
        return;
    }
    for (VstInt32 i = 0; i < n; ++i) {
        const std::string where = "parameter " + std::to_string(i);
        // Read before the first write, since it is both judged as the starting value and put back
        // after the trials.
        const float initial = p.getParameter(i);
        if (!storable(initial)) c.fail(where + " starts at " + describe(initial) + ", outside 0..1");
        // Seven fixed values, with both ends and their near neighbours, and four random ones make
        // eleven trials per parameter.
        std::vector<float> values = {0.0f, 1.0f, 0.5f, 0.25f, 0.75f, 1e-6f, 0.999999f};
        for (int k = 0; k < 4; ++k) values.push_back(static_cast<float>(c.unit()));
        for (float x : values) {
            p.setParameter(i, x);
            // The reading need not equal x, as a stepped parameter may round: 0.3 may read 0.5.
            // Setting 0.5 must then read exactly 0.5.
            const float got = p.getParameter(i);
            if (!storable(got)) {
                c.fail(where + ": set to " + describe(x) + ", reads " + describe(got));
                // A reading no host could store cannot be set again, so the second half of the
                // trial is skipped.
                continue;
            }
            // Taken before the value is set again, as the reference for the display afterwards.
            const std::string display = p.parameterDisplay(i);
            // What the plug-in gives back must be a value it keeps as it is.
            p.setParameter(i, got);
            const float again = p.getParameter(i);
            if (!sameBits(again, got))
                c.fail(where + ": set to " + describe(x) + " reads " + describe(got) +
                       ", set to that reads " + describe(again));
            if (p.parameterDisplay(i) != display)
                c.fail(where + ": display " + host::quoteText(display) + " becomes " +
                       host::quoteText(p.parameterDisplay(i)) + " when its own value is set again");
        }
        p.setParameter(i, initial);
    }
    // Setting one parameter twice to the same value leaves the others alone.
    const std::vector<float> before = snapshot(p);
    // Writes in index order and compares only at the end: if writing parameter 5 moves parameter
    // 2, that shows, because 2 is not written again.
    for (VstInt32 i = 0; i < n; ++i) p.setParameter(i, before[static_cast<std::size_t>(i)]);
    const std::vector<float> after = snapshot(p);
    for (VstInt32 i = 0; i < n; ++i)
        if (!sameBits(before[static_cast<std::size_t>(i)], after[static_cast<std::size_t>(i)]))
            c.fail("parameter " + std::to_string(i) + " moves from " +
                   describe(before[static_cast<std::size_t>(i)]) + " to " +
                   describe(after[static_cast<std::size_t>(i)]) +
                   " when every parameter is set to the value it reads");
}

void checkParameterAbuse(CheckContext& c) {
    auto rig = Rig::start(c, 44100, 512);
    if (!rig) return;
    host::PluginInstance& p = rig->plugin();
    AEffect* e = p.effect();
    // With no parameters the loops over them do nothing, but the rendering and the calls with bad
    // indices still run.
    const VstInt32 n = e->numParams;
    // Covers both signs of NaN and infinity, a subnormal (FLT_MIN / 4) and the float just above 1.
    // Negative zero and the tiny positive values lie within 0..1 and may be read back unchanged.
    const float odd[] = {std::numeric_limits<float>::quiet_NaN(),
                         -std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(),
                         -1.0f,
                         -1e30f,
                         -0.0f,
                         -FLT_MIN,
                         FLT_MIN / 4,
                         1.0000001f,
                         1.5f,
                         2.0f,
                         1e30f,
                         FLT_MAX};
    for (VstInt32 i = 0; i < n; ++i) {
        for (float x : odd) {
            p.setParameter(i, x);
            const float got = p.getParameter(i);
            // Clamping the value and ignoring it both pass; only what is read back is judged.
            if (!storable(got))
                c.fail("parameter " + std::to_string(i) + ": set to " + describe(x) + ", reads " +
                       describe(got));
            const TextProbe display = probeText(e, effGetParamDisplay, i);
            if (!display.terminated)
                c.fail("parameter " + std::to_string(i) + ": set to " + describe(x) +
                       ", its display has no terminating zero");
        }
    }
    // The engine has seen every odd value; it must still render sound, not NaN.
    for (VstInt32 i = 0; i < n; ++i)
        p.setParameter(i, odd[static_cast<std::size_t>(c.uniform(0, static_cast<int>(std::size(odd)) - 1))]);
    NotePlayer notes;
    // 40 blocks of 512 frames are 20480 frames, a little under half a second at 44100 Hz, judged
    // together afterwards.
    for (int block = 0; block < 40; ++block) {
        notes.play(c, rig->events, 512, 4);
        rig->render(512);
    }
    rig->account.judge(c, "rendering after odd parameter values");

    // Indices the plug-in does not have change nothing and answer safely.
    for (VstInt32 i = 0; i < n; ++i) p.setParameter(i, static_cast<float>(c.unit()));
    const std::vector<float> before = snapshot(p);
    // n is the first index past the end; the others reach from just outside the range to both
    // limits of int.
    const VstInt32 bad[] = {-1, -2, -1000, n, n + 1, n + 1000, 1 << 20, INT_MAX, INT_MIN};
    for (VstInt32 i : bad) {
        const std::string where = "index " + std::to_string(i);
        p.setParameter(i, 0.5f);
        p.setParameter(i, std::numeric_limits<float>::quiet_NaN());
        const float got = p.getParameter(i);
        // A reading that is not finite is only noted here, while a text without its terminating
        // zero fails.
        if (!std::isfinite(got)) c.note(where + ": getParameter gives " + describe(got));
        for (VstInt32 opcode : {effGetParamName, effGetParamLabel, effGetParamDisplay}) {
            const TextProbe t = probeText(e, opcode, i);
            if (!t.terminated)
                c.fail(where + ": text of opcode " + std::to_string(opcode) + " has no terminating zero");
        }
        // The answer is not looked at; the call only has to return.
        p.dispatch(effCanBeAutomated, i);
    }
    // Compared once after all bad indices, so a failure names the parameter that changed but not
    // the index that caused it.
    const std::vector<float> after = snapshot(p);
    for (VstInt32 i = 0; i < n; ++i)
        if (!sameBits(before[static_cast<std::size_t>(i)], after[static_cast<std::size_t>(i)]))
            c.fail("parameter " + std::to_string(i) + " changed from " +
                   describe(before[static_cast<std::size_t>(i)]) + " to " +
                   describe(after[static_cast<std::size_t>(i)]) + " by calls with indices out of range");
}

}  // namespace validate
