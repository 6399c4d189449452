// The LV2 build renders what the VST 2 build renders, sample for sample:
// every scenario of the engine's golden renders, every factory program and
// the demo, at block sizes from 1 to 4096 with runs of no frames mixed in,
// and a sequence with events on the first and last frame of blocks and
// several on one frame; preset and session loads, and port changes spread
// over many runs, against the VST 2 build's program loads and setter calls.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/organ_parameters.h"
#include "host/demo_performance.h"
#include "host/lv2/lv2_session.h"
#include "host/midi_file.h"
#include "lv2/port_values.h"
#include "lv2_rig.h"
#include "params/parameter_model.h"

namespace {

using lv2rig::Render;

struct Scenario {
    std::string name;
    std::vector<host::TimedMidiEvent> events;
    std::uint64_t frames = 0;
    std::string configFile;
    host::SessionSettings settings;
};

std::vector<host::TimedMidiEvent> scheduled(const host::MidiSequence& sequence, std::uint32_t rate) {
    host::ScheduleResult result = host::scheduleMidi(sequence, rate);
    if (!result.ok) throw std::runtime_error(result.error);
    return result.events;
}

host::MidiSequence readMidi(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    host::MidiReadResult read = host::readMidiFile(bytes);
    if (!read.ok) throw std::runtime_error(path + ": " + read.error);
    return read.sequence;
}

// The scenarios file of the golden host renders: name, MIDI file, configuration
// file and render options.
std::vector<Scenario> goldenScenarios() {
    const std::string fixtures = VARNOXEL_SCENARIO_FOLDER;
    std::ifstream file(fixtures + "/scenarios.txt");
    std::vector<Scenario> out;
    for (std::string line; std::getline(file, line);) {
        std::istringstream words(line);
        Scenario s;
        std::string midi, config;
        if (!(words >> s.name >> midi >> config) || s.name[0] == '#') continue;
        if (config != "-") s.configFile = fixtures + "/" + config;
        for (std::string option, value; words >> option >> value;) {
            if (option == "--block") s.settings.blockSize = std::stoi(value);
            if (option == "--rate") s.settings.sampleRate = static_cast<std::uint32_t>(std::stoul(value));
            if (option == "--program") s.settings.program = std::stoi(value);
            if (option == "--set")
                s.settings.parameters.push_back({std::stoi(value.substr(0, value.find('='))),
                                                 std::stof(value.substr(value.find('=') + 1))});
        }
        s.events = scheduled(readMidi(fixtures + "/" + midi), s.settings.sampleRate);
        s.frames = host::renderLength(s.events, s.settings.sampleRate, 1.0);
        out.push_back(std::move(s));
    }
    return out;
}

host::TimedMidiEvent midi(std::uint64_t frame, std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    return {frame, 3, {a, b, c}};
}

// For block size B: notes on the three divisions starting on a block's
// first frame and on its last, three messages on one frame, controllers
// that move parameters and a program change between them.
Scenario blockEdges(int block) {
    Scenario s;
    s.name = "block_edges";
    const std::uint64_t b = static_cast<std::uint64_t>(block);
    const std::uint64_t at[] = {b * 3, b * 7 - 1, b * 12, b * 20 - 1, std::max<std::uint64_t>(b * 30, 6000)};
    s.events = {
        midi(0, 0x90, 60, 100),          midi(at[0], 0x91, 48, 90),       midi(at[1], 0x92, 36, 110),
        midi(at[1], 0x90, 64, 80),       midi(at[1], 0xB0, 1, 90),        midi(at[2], 0x90, 67, 100),
        midi(at[2], 0xB0, 7, 100),       midi(at[2], 0xB0, 11, 64),       midi(at[3], 0xC0, 12, 0),
        midi(at[3], 0x80, 60, 0),        midi(at[4], 0x90, 72, 127),      midi(at[4] + 1, 0xE0, 0, 80),
        midi(at[4] + 2000, 0x80, 64, 0), midi(at[4] + 2000, 0x81, 48, 0), midi(at[4] + 2001, 0x82, 36, 0)};
    std::stable_sort(
        s.events.begin(), s.events.end(),
        [](const host::TimedMidiEvent& x, const host::TimedMidiEvent& y) { return x.frame < y.frame; });
    s.frames = host::renderLength(s.events, s.settings.sampleRate, 0.5);
    return s;
}

Scenario demo() {
    Scenario s;
    s.name = "demo";
    s.events = scheduled(host::demoPerformance(), s.settings.sampleRate);
    s.frames = host::renderLength(s.events, s.settings.sampleRate, 2.0);
    return s;
}

// Blocks of B with runs of no frames between some of them.
std::vector<std::uint32_t> planWithEmptyRuns(int block) {
    const auto b = static_cast<std::uint32_t>(block);
    return {b, 0, b, b, 0, 0, b};
}

void expectSameSamples(Scenario s, int block) {
    s.settings.blockSize = block;
    const Render vst = lv2rig::renderVst(s.settings, s.events, s.frames, s.configFile);
    const Render lv2 =
        lv2rig::renderLv2(s.settings, s.events, s.frames, planWithEmptyRuns(block), s.configFile);
    ASSERT_EQ(vst.size(), 4u);
    EXPECT_EQ(vst[0].size(), s.frames);
    EXPECT_EQ(lv2rig::firstDifference(vst, lv2), -1) << s.name << " at block size " << block;
}

class SameSamples : public testing::TestWithParam<int> {};

TEST_P(SameSamples, EveryGoldenScenarioAndFactoryProgram) {
    for (const Scenario& s : goldenScenarios()) expectSameSamples(s, GetParam());
}

TEST_P(SameSamples, TheDemo) { expectSameSamples(demo(), GetParam()); }

TEST_P(SameSamples, EventsOnTheFirstAndLastFrameAndSeveralOnOne) {
    expectSameSamples(blockEdges(GetParam()), GetParam());
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, SameSamples, testing::Values(1, 7, 131, 64, 256, 4096));

// ---- Changes in the middle of a render ----

struct Change {
    std::uint64_t block;
    int parameter;
    float vstValue;  // 0..1
};

// Renders block by block; before each block the changes due at it, as
// setter calls (VST 2) or port values (LV2), and the block's events.
Render vstWithChanges(const Scenario& s, const std::vector<Change>& changes, int program = -1,
                      std::uint64_t programBlock = 0) {
    lv2rig::VstCopy vst = lv2rig::loadVst();
    host::PluginInstance& p = *vst.plugin;
    p.open();
    p.setSampleRate(static_cast<VstInt32>(s.settings.sampleRate));
    p.setBlockSize(s.settings.blockSize);
    p.resume();
    Render render(4);
    std::vector<std::vector<float>> out(4,
                                        std::vector<float>(static_cast<std::size_t>(s.settings.blockSize)));
    float* outs[4] = {out[0].data(), out[1].data(), out[2].data(), out[3].data()};
    host::BlockEvents blockEvents;
    std::size_t next = 0;
    std::uint64_t block = 0;
    for (std::uint64_t start = 0; start < s.frames;
         start += static_cast<std::uint64_t>(s.settings.blockSize), ++block) {
        const int frames = static_cast<int>(
            std::min<std::uint64_t>(static_cast<std::uint64_t>(s.settings.blockSize), s.frames - start));
        if (program >= 0 && block == programBlock) p.setProgram(program);
        // A run's port changes are made in the order of a program load.
        for (int index : param::kLoadOrder)
            for (const Change& c : changes)
                if (c.block == block && c.parameter == index) p.setParameter(c.parameter, c.vstValue);
        p.processEvents(blockEvents.collect(s.events, next, start, frames));
        p.process(nullptr, outs, frames);
        for (int c = 0; c < 4; ++c)
            render[c].insert(render[c].end(), out[c].begin(), out[c].begin() + frames);
    }
    p.suspend();
    p.close();
    return render;
}

// `atBlock` runs before the given block's run (port values, a preset...).
Render lv2WithChanges(const Scenario& s, const std::vector<Change>& changes,
                      const std::function<void(host::lv2::Lv2Plugin&, std::uint64_t)>& atBlock = nullptr) {
    lv2rig::Lv2Copy lv2 = lv2rig::loadLv2();
    host::lv2::Lv2Plugin& p = *lv2.plugin;
    host::lv2::InstanceOptions options;
    options.sampleRate = s.settings.sampleRate;
    options.maxBlock = options.nominalBlock = s.settings.blockSize;
    std::string error;
    if (!p.instantiate(options, error)) throw std::runtime_error(error);
    p.activate();
    Render render(4);
    std::size_t next = 0;
    std::uint64_t block = 0;
    for (std::uint64_t start = 0; start < s.frames;
         start += static_cast<std::uint64_t>(s.settings.blockSize), ++block) {
        const auto frames = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(static_cast<std::uint64_t>(s.settings.blockSize), s.frames - start));
        if (atBlock) atBlock(p, block);
        for (const Change& c : changes)
            if (c.block == block) {
                const std::uint32_t port = p.controlInputs()[static_cast<std::size_t>(c.parameter)];
                // The port value of the step the VST 2 value falls on.
                p.control(port) = lv2port::portValue(c.parameter, params::stepOf(c.parameter, c.vstValue));
            }
        for (; next < s.events.size() && s.events[next].frame < start + frames; ++next)
            p.addMidiEvent(static_cast<std::uint32_t>(s.events[next].frame - start), s.events[next].data,
                           s.events[next].size);
        p.run(frames);
        for (int c = 0; c < 4; ++c)
            render[c].insert(render[c].end(), p.audioOutput(static_cast<std::size_t>(c)),
                             p.audioOutput(static_cast<std::size_t>(c)) + frames);
    }
    p.deactivate();
    return render;
}

TEST(LoadsAndChanges, PortChangesSpreadOverRunsAreTheSetterCallsAtThoseBlocks) {
    Scenario s = demo();
    s.settings.blockSize = 256;
    s.frames = 44100 * 8;
    // Several ports change at one block, one port in two blocks running.
    std::vector<Change> changes = {
        {20, 40, 1.0f},   {20, 48, 1.0f},  {40, 13, 0.5f},  {40, 10, 0.0f},   {90, 72, 0.6f},
        {150, 43, 0.25f}, {150, 71, 0.9f}, {200, 73, 0.1f}, {260, 11, 0.3f},  {300, 31, 0.8f},
        {300, 60, 1.0f},  {330, 66, 0.2f}, {400, 40, 0.5f}, {401, 40, 0.76f}, {500, 9, 1.0f},
    };
    // Many at one block, the manuals' before the settings they derive from
    // in index order: the load order must put the settings first.
    for (int index : {0, 3, 8, 12, 14, 19, 22, 28, 33, 41, 45, 46, 49, 52, 58, 61, 71, 72, 73})
        changes.push_back({600, index, 0.37f + 0.01f * static_cast<float>(index % 7)});
    const Render vst = vstWithChanges(s, changes);
    const Render lv2 = lv2WithChanges(s, changes);
    EXPECT_EQ(lv2rig::firstDifference(vst, lv2), -1);
}

TEST(LoadsAndChanges, APresetLoadInTheMiddleIsTheVstProgramLoad) {
    Scenario s = demo();
    s.settings.blockSize = 512;
    s.frames = 44100 * 10;
    for (int program : {5, 12, 27}) {
        const Render vst = vstWithChanges(s, {}, program, 200);
        const Render lv2 = lv2WithChanges(s, {}, [&](host::lv2::Lv2Plugin& p, std::uint64_t block) {
            if (block == 200) p.applyPreset(static_cast<std::size_t>(program));
        });
        EXPECT_EQ(lv2rig::firstDifference(vst, lv2), -1) << "program " << program;
    }
}

}  // namespace
