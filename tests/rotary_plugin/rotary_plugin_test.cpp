// The cabinet's VST 2 library as a host sees it: what it says it is, its
// parameters through the control table, a speed switch at its event's frame,
// the same samples for every partition of the host's blocks, programs, and
// a defined answer to bad values and blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "rotary/parameters.h"
#include "tests/rotary_plugin/rotary_rig.h"

namespace {

using namespace rotarytest;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

bool allFinite(const Stereo& s) {
    for (const auto* side : {&s.left, &s.right})
        for (float x : *side)
            if (!std::isfinite(x)) return false;
    return true;
}

Event controller(std::int64_t frame, int number, int value) {
    return {frame, {0xB0, static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(value)}};
}

TEST(RotaryPlugin, IsAStereoEffectWithItsIdentityAndTheCoresLatency) {
    RotaryRig rig;
    AEffect* e = rig.effect();
    EXPECT_EQ(e->uniqueID, 0x7A513452);
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_EQ(e->numParams, rotary::kNumParams);
    EXPECT_FALSE(e->flags & effFlagsIsSynth);
    EXPECT_TRUE(e->flags & effFlagsCanReplacing);
    EXPECT_TRUE(e->flags & effFlagsHasEditor);
    rotary::Cabinet core;
    core.setSampleRate(kRate);
    EXPECT_EQ(e->initialDelay, core.latency());
    EXPECT_EQ(rig.plugin().effectName(), "Varnoxel Rotary");
    EXPECT_EQ(rig.plugin().vendorString(), "Tallowcrest");
    EXPECT_EQ(rig.plugin().dispatch(effGetPlugCategory), kPlugCategEffect);
    EXPECT_EQ(rig.plugin().canDo("receiveVstMidiEvent"), 1);
    EXPECT_EQ(rig.plugin().canDo("receiveVstEvents"), 1);
    EXPECT_EQ(rig.plugin().canDo("ReceiveVstMidiEvent"), -1);
}

// Every value a host may send reads back as the control table's value, which
// is itself a fixed point; the texts are the table's.
TEST(RotaryPlugin, ParametersGoThroughTheControlTableBothWays) {
    RotaryRig rig;
    host::PluginInstance& p = rig.plugin();
    const float values[] = {0.0f, 0.1f, 0.37f, 0.5f, 0.999f, 1.0f, -0.5f, 2.0f, kNaN, kInf, -kInf};
    for (int i = 0; i < rotary::kNumParams; ++i) {
        const rotary::ParamInfo& info = rotary::paramInfo(i);
        EXPECT_EQ(p.parameterLabel(i), info.unit) << i;
        EXPECT_FALSE(p.parameterName(i).empty()) << i;
        EXPECT_LE(p.parameterName(i).size(), 8u) << i;
        for (float v : values) {
            p.setParameter(i, v);
            const float plain = rotary::plainFromNormalized(i, v);
            const float read = p.getParameter(i);
            EXPECT_EQ(read, rotary::normalizedFromPlain(i, plain)) << "parameter " << i << " set to " << v;
            char text[64] = {};
            rotary::formatValue(i, plain, text, 9);
            EXPECT_EQ(p.parameterDisplay(i), text) << "parameter " << i << " set to " << v;
            p.setParameter(i, read);
            EXPECT_EQ(p.getParameter(i), read) << "parameter " << i << " read back from " << v;
        }
        p.setParameter(i, kNaN);
        EXPECT_EQ(p.getParameter(i), rotary::normalizedFromPlain(i, info.defaultValue)) << i;
    }
}

// A speed switch by MIDI splits the host's block at the event's frame: the
// adapter renders exactly what the core renders with the event received
// between two process calls there, and not what it renders a frame later.
// The host and the editor hear of the new speed.
TEST(RotaryPlugin, ASpeedSwitchTakesEffectAtTheFrameOfItsEvent) {
    struct Case {
        int number, value;
        float speed;
    };
    for (const Case& c :
         {Case{1, 127, rotary::kFast}, Case{1, 64, rotary::kStop}, Case{64, 127, rotary::kFast}}) {
        for (std::int64_t at : {0, 1, 200, 511, 700}) {
            RotaryRig rig;
            const std::vector<Event> events = {controller(at, c.number, c.value)};
            const Stereo plugin = rig.render(0, 4096, {512}, events);
            rotary::Cabinet core;
            core.setSampleRate(kRate);
            core.reset();
            EXPECT_TRUE(plugin == renderCore(core, 0, 4096, events))
                << "controller " << c.number << " at " << at;
            rotary::Cabinet late;
            late.setSampleRate(kRate);
            late.reset();
            EXPECT_FALSE(plugin == renderCore(late, 0, 4096, {controller(at + 1, c.number, c.value)}))
                << "controller " << c.number << " at " << at << ": a frame later sounds the same";
            EXPECT_EQ(rig.plugin().getParameter(rotary::kSpeed),
                      rotary::normalizedFromPlain(rotary::kSpeed, c.speed));
        }
    }
}

// Any partition of the host's blocks, calls of no frames and blocks of 8192
// among them, gives the same samples, with MIDI switches inside the blocks.
TEST(RotaryPlugin, EveryPartitionOfTheBlocksGivesTheSameSamples) {
    const std::vector<Event> events = {controller(1000, 1, 127), controller(9000, 64, 127),
                                       controller(9001, 64, 0),  controller(20000, 1, 64),
                                       controller(30011, 1, 0),  controller(30011, 64, 127)};
    constexpr std::int64_t kFrames = 48000;
    RotaryRig reference;
    const Stereo whole = reference.render(0, kFrames, {8192}, events);
    ASSERT_TRUE(allFinite(whole));
    const std::vector<std::vector<int>> partitions = {{1},         {17}, {64}, {512}, {0, 333, 0, 1, 4096},
                                                      {8192, 7, 0}};
    for (const auto& blocks : partitions) {
        RotaryRig rig;
        const Stereo parts = rig.render(0, kFrames, blocks, events);
        std::string name;
        for (int b : blocks) name += std::to_string(b) + " ";
        EXPECT_TRUE(parts == whole) << "blocks of " << name;
    }
}

TEST(RotaryPlugin, ProgramsLoadTheirSpeedAndKeepTheirEdits) {
    RotaryRig rig;
    host::PluginInstance& p = rig.plugin();
    ASSERT_EQ(rig.effect()->numPrograms, 4);
    const char* names[] = {"Default", "Fast", "Stopped", "Growl"};
    const float speeds[] = {rotary::kSlow, rotary::kFast, rotary::kStop, rotary::kFast};
    for (int program = 0; program < 4; ++program) {
        p.setProgram(program);
        EXPECT_EQ(p.programName(), names[program]);
        EXPECT_EQ(p.getParameter(rotary::kSpeed),
                  rotary::normalizedFromPlain(rotary::kSpeed, speeds[program]));
    }
    p.setProgram(0);
    p.setParameter(rotary::kDrive, 1.0f);
    p.setProgram(1);
    EXPECT_EQ(p.getParameter(rotary::kDrive), rotary::normalizedFromPlain(rotary::kDrive, 0.25f));
    p.setProgram(0);
    EXPECT_EQ(p.getParameter(rotary::kDrive), 1.0f);
}

// NaN and infinite values for every parameter, NaN and infinite samples at
// the input, calls of no frames: the output stays finite, and a call of no
// frames writes nothing.
TEST(RotaryPlugin, BadValuesAndBlocksGetADefinedAnswer) {
    RotaryRig rig;
    host::PluginInstance& p = rig.plugin();
    for (float bad : {kNaN, kInf, -kInf})
        for (int i = -1; i <= rotary::kNumParams; ++i) p.setParameter(i, bad);
    EXPECT_TRUE(allFinite(rig.render(0, 8192, {8192, 0, 1, 4095}, {controller(5, 1, 127)})));

    AEffect* e = rig.effect();
    float nanIn[64], infIn[64], out[2][64];
    for (int i = 0; i < 64; ++i) {
        nanIn[i] = kNaN;
        infIn[i] = i % 2 ? kInf : -kInf;
    }
    float* inputs[2] = {nanIn, infIn};
    float* outputs[2] = {out[0], out[1]};
    for (int k = 0; k < 20; ++k) e->processReplacing(e, inputs, outputs, 64);
    const Stereo after = rig.render(0, 4800, {64});
    EXPECT_TRUE(allFinite(after)) << "after NaN and infinite input";

    for (auto& side : out)
        for (float& x : side) x = 0.25f;
    e->processReplacing(e, inputs, outputs, 0);
    e->process(e, inputs, outputs, 0);
    for (auto& side : out)
        for (float x : side) EXPECT_EQ(x, 0.25f);
}

}  // namespace
