// Renders a scenario through a plug-in format's adapter, the VST 2 module's
// processReplacing or the LV2 bundle's run(), for the instruction count of
// the adapter's audio call (bench/callgrind-frame-cost counts inside it):
// the same registration, set through parameters or ports, and the same
// MIDI before every block.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/event_list.h"
#include "host/lv2/lv2_session.h"
#include "host/plugin_instance.h"

namespace {

constexpr int kBlock = 256;
// 64 blocks of 256 frames are 16384 frames, about 0.37 s at 44100 Hz, rendered ahead of the
// requested blocks so that attacks and ramps can settle.
constexpr int kWarmUp = 64;

// A position as a step out of `highest`, which each runner converts to its own format's value:
// {41, 31, 62} becomes 31 / 62 = 0.5 for VST.
struct Setting {
    int parameter;
    int step, highest;
};
struct Message {
    std::uint8_t bytes[3];
};
// What a scenario needs, independent of the format. The settings are applied in list order, so a
// later entry for the same parameter wins.
struct Scenario {
    std::vector<Setting> settings;
    std::vector<Message> first;  // before the first block
    std::vector<Message> every;  // before every block
};

// Fills `s` for a known name and returns false for an unknown one. The common settings are added
// before the name is matched, so `s` may hold settings even after a false return.
bool scenarioOf(const std::string& name, Scenario& s) {
    const int chord[] = {36, 40, 43, 48, 52, 55, 60, 64, 67, 72};
    auto notes = [&](int channel, std::initializer_list<int> keys) {
        // Channels count from 1 here but from 0 in the status byte: channel 3 gives 0x92.
        for (int k : keys)
            s.first.push_back(
                {{static_cast<std::uint8_t>(0x90 | (channel - 1)), static_cast<std::uint8_t>(k), 100}});
    };
    if (!name.starts_with("program0")) {
        // The engine alone, as the core's scenarios: no percussion, click,
        // modulation or crossover, every drawbar out.
        for (int i : {10, 30, 57, 18, 38, 40, 48}) s.settings.push_back({i, 0, 1});
        s.settings.push_back({72, 0, 4});
        for (int d = 0; d < 9; ++d) s.settings.push_back({d, 24, 24}), s.settings.push_back({20 + d, 24, 24});
        for (int d = 0; d < 6; ++d) s.settings.push_back({50 + d, 24, 24});
    }
    if (name == "silence" || name == "program0-silence") return true;
    if (name == "chord" || name == "program0-chord") {
        for (int k : chord) notes(1, {k});
        return true;
    }
    if (name == "three-divisions") {
        notes(1, {60, 64, 67, 72});
        notes(2, {48, 52, 55});
        notes(3, {36});
        return true;
    }
    if (name == "chord-phz8") {
        // Takes the place of the {40, 0, 1} added above, because it comes later in the list.
        s.settings.push_back({40, 1, 3});
        s.settings.push_back({41, 31, 62});
        for (int k : chord) notes(1, {k});
        return true;
    }
    if (name == "retrigger") {
        // All ten key-ups come before the ten key-downs, so each block releases the whole chord
        // and then strikes it again.
        for (int down = 0; down < 2; ++down)
            for (int k : chord)
                s.every.push_back(
                    {{static_cast<std::uint8_t>(down ? 0x90 : 0x80), static_cast<std::uint8_t>(k),
                      static_cast<std::uint8_t>(down ? 100 : 0)}});
        return true;
    }
    return false;
}

// Sets the plug-in up in the order open, sample rate and block size, parameters, resume, and only
// then renders. Returns the process's exit code, 1 when the module does not load.
int runVst(const char* path, const Scenario& s, int blocks) {
    std::string error;
    auto plugin = host::PluginInstance::load(path, error);
    if (!plugin) return std::fprintf(stderr, "%s\n", error.c_str()), 1;
    plugin->open();
    plugin->setSampleRate(44100);
    plugin->setBlockSize(kBlock);
    for (const Setting& x : s.settings)
        plugin->setParameter(x.parameter, static_cast<float>(x.step) / static_cast<float>(x.highest));
    plugin->resume();
    std::vector<float> buffers[4];
    float* outs[4];
    for (int c = 0; c < 4; ++c) buffers[c].assign(kBlock, 0.0f), outs[c] = buffers[c].data();
    auto events = [](const std::vector<Message>& list, std::vector<VstMidiEvent>& midi,
                     std::vector<VstMidiEvent*>& p, host::EventListStorage& storage) {
        // The events are all in place before any address is taken: a vector that still grew could
        // move them and leave the pointers dangling.
        for (const Message& m : list) midi.push_back(host::makeMidiEvent(m.bytes, 3, 0, 0));
        for (VstMidiEvent& e : midi) p.push_back(&e);
        storage.reserve(p.size());
        return storage.fill(p.data(), p.size());
    };
    // Built once before the loop and kept alive through it, since the event lists point at these
    // events.
    std::vector<VstMidiEvent> firstMidi, everyMidi;
    std::vector<VstMidiEvent*> firstP, everyP;
    host::EventListStorage firstStorage, everyStorage;
    VstEvents* first = events(s.first, firstMidi, firstP, firstStorage);
    VstEvents* every = events(s.every, everyMidi, everyP, everyStorage);
    for (int b = 0; b < kWarmUp + blocks; ++b) {
        // Block 0 gets `first` alone, so the retrigger strikes begin at block 1. No scenario fills
        // both lists.
        plugin->processEvents(b == 0 ? first : every);
        plugin->effect()->processReplacing(plugin->effect(), nullptr, outs, kBlock);
    }
    plugin->suspend();
    plugin->close();
    return 0;
}

// Does the same as runVst through control ports. Failing to load or to instantiate prints the
// error and returns 1.
int runLv2(const char* path, const Scenario& s, int blocks) {
    std::string error;
    auto plugin = host::lv2::Lv2Plugin::load(path, error);
    if (!plugin) return std::fprintf(stderr, "%s\n", error.c_str()), 1;
    host::lv2::InstanceOptions options;
    options.maxBlock = options.nominalBlock = kBlock;
    if (!plugin->instantiate(options, error)) return std::fprintf(stderr, "%s\n", error.c_str()), 1;
    const auto& controls = plugin->controlInputs();
    // The port value of each step: the VST 2 value's step, through the
    // description's integer and drawbar ranges (steps of a third).
    for (const Setting& x : s.settings) {
        // The parameter number is used as a position among the control inputs, so these ports must
        // stand in the order of the VST parameters.
        const host::lv2::PortDescription& port =
            plugin->ports()[controls[static_cast<std::size_t>(x.parameter)]];
        // Integer and toggled ports count steps up from their minimum and ignore `highest`: step 1
        // of 3 on a port that starts at 0 gives 1. Other ports scale over their range, so step 31
        // of 62 lands halfway.
        plugin->control(port.index) = port.integer || port.toggled
                                          ? port.minimum + static_cast<float>(x.step)
                                          : port.minimum + (port.maximum - port.minimum) *
                                                               static_cast<float>(x.step) /
                                                               static_cast<float>(x.highest);
    }
    plugin->activate();
    for (int b = 0; b < kWarmUp + blocks; ++b) {
        for (const Message& m : b == 0 ? s.first : s.every) plugin->addMidiEvent(0, m.bytes, 3);
        plugin->run(kBlock);
    }
    plugin->deactivate();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Scenario s;
    // The argument count is tested first, so argv is read only when all four arguments are there.
    // The last test also fills `s` for the runners.
    if (argc != 5 || (std::strcmp(argv[1], "vst") != 0 && std::strcmp(argv[1], "lv2") != 0) ||
        !scenarioOf(argv[3], s)) {
        std::fprintf(stderr,
                     "usage: format_frame_cost vst|lv2 PLUGIN SCENARIO BLOCKS\n"
                     "scenarios: silence chord three-divisions chord-phz8 retrigger program0-silence "
                     "program0-chord\n");
        return 2;
    }
    // Text that is not a number gives 0, and then only the warm-up blocks are rendered.
    const int blocks = std::atoi(argv[4]);
    return std::strcmp(argv[1], "vst") == 0 ? runVst(argv[2], s, blocks) : runLv2(argv[2], s, blocks);
}
