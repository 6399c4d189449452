// Renders of one session through the VST 2 module and through the LV2
// bundle, each into memory, for tests that compare the two formats.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/lv2/lv2_plugin.h"
#include "host/midi_schedule.h"
#include "host/plugin_instance.h"
#include "host/render_session.h"
#include "host/temp_folder.h"

namespace lv2rig {

// Four channels, one after the other.
using Render = std::vector<std::vector<float>>;

// The VST 2 module or the bundle, with a configuration file beside it when
// one is given.
struct VstCopy {
    std::unique_ptr<host::TempFolder> folder;
    std::unique_ptr<host::PluginInstance> plugin;
};
VstCopy loadVst(const std::string& configFile = {});
struct Lv2Copy {
    std::unique_ptr<host::TempFolder> folder;
    std::unique_ptr<host::lv2::Lv2Plugin> plugin;
};
Lv2Copy loadLv2(const std::string& configFile = {});

std::string bundlePath();

Render renderVst(const host::SessionSettings& settings, const std::vector<host::TimedMidiEvent>& events,
                 std::uint64_t frames, const std::string& configFile = {});
Render renderLv2(const host::SessionSettings& settings, const std::vector<host::TimedMidiEvent>& events,
                 std::uint64_t frames, const std::vector<std::uint32_t>& plan = {},
                 const std::string& configFile = {});

// The first frame where two renders differ, or -1; a different length
// counts from the shorter one's end.
std::int64_t firstDifference(const Render& a, const Render& b);

}  // namespace lv2rig
