/*
 * Loads the plugin in either format, renders a session into memory and compares two renders bit
 * for bit. A load without a configuration file uses the built plugin where it lies; with one, the
 * plugin's files and the configuration are first copied into a temporary folder of their own. The
 * render functions load a fresh copy for each call, so no plugin instance is shared between
 * renders. A failed step throws std::runtime_error, so a comparison never gets a partial render.
 */
#include "lv2_rig.h"

#include <dirent.h>

#include <cstring>
#include <stdexcept>

#include "host/lv2/lv2_session.h"

namespace lv2rig {
namespace {

// The sink keeps a reference, so the render must outlive it. The four channels appear with the
// first block; without one the render stays empty.
host::BlockSink into(Render& render) {
    return [&render](const float* const* channels, int frames) {
        if (render.empty()) render.resize(4);
        for (std::size_t c = 0; c < 4; ++c)
            render[c].insert(render[c].end(), channels[c], channels[c] + frames);
        return true;
    };
}

void require(bool ok, const std::string& what) {
    if (!ok) throw std::runtime_error(what);
}

}  // namespace

std::string bundlePath() { return VARNOXEL_LV2_BUNDLE; }

VstCopy loadVst(const std::string& configFile) {
    VstCopy copy;
    std::string error, path = VARNOXEL_PLUGIN_PATH;
    if (!configFile.empty()) {
        copy.folder = std::make_unique<host::TempFolder>();
        // The chain stops at the first failure, and require reads error by reference, after the
        // chain has run.
        require(copy.folder->create(error) && copy.folder->copyIn(path, "Varnoxel.so", error) &&
                    copy.folder->copyIn(configFile, "Varnoxel.tcv", error),
                error);
        path = copy.folder->pathOf("Varnoxel.so");
    }
    copy.plugin = host::PluginInstance::load(path, error);
    require(copy.plugin != nullptr, error);
    return copy;
}

Lv2Copy loadLv2(const std::string& configFile) {
    Lv2Copy copy;
    std::string error, path = bundlePath();
    if (!configFile.empty()) {
        copy.folder = std::make_unique<host::TempFolder>();
        require(copy.folder->create(error), error);
        for (const char* name : {"manifest.ttl", "Varnoxel.ttl", "presets.ttl", "Varnoxel.so"})
            require(copy.folder->copyIn(path + "/" + name, name, error), error);
        require(copy.folder->copyIn(configFile, "Varnoxel.tcv", error), error);
        // The LV2 loader takes the bundle's folder, where the VST 2 loader takes the module file.
        path = copy.folder->path();
    }
    copy.plugin = host::lv2::Lv2Plugin::load(path, error);
    require(copy.plugin != nullptr, error);
    return copy;
}

Render renderVst(const host::SessionSettings& settings, const std::vector<host::TimedMidiEvent>& events,
                 std::uint64_t frames, const std::string& configFile) {
    VstCopy vst = loadVst(configFile);
    Render render;
    const host::RenderOutcome outcome =
        host::renderSession(*vst.plugin, settings, events, frames, into(render));
    require(outcome.ok, "VST 2 render: " + outcome.error);
    return render;
}

Render renderLv2(const host::SessionSettings& settings, const std::vector<host::TimedMidiEvent>& events,
                 std::uint64_t frames, const std::vector<std::uint32_t>& plan,
                 const std::string& configFile) {
    Lv2Copy lv2 = loadLv2(configFile);
    Render render;
    const host::RenderOutcome outcome =
        host::lv2::renderLv2Session(*lv2.plugin, settings, events, frames, into(render), nullptr, plan);
    require(outcome.ok, "LV2 render: " + outcome.error);
    return render;
}

std::int64_t firstDifference(const Render& a, const Render& b) {
    // An empty render against one of four channels ends here, as a difference at frame 0.
    if (a.size() != b.size()) return 0;
    std::int64_t first = -1;
    for (std::size_t c = 0; c < a.size(); ++c) {
        const std::size_t n = std::min(a[c].size(), b[c].size());
        // Comparing bytes tells 0.0 from -0.0 and lets identical NaNs match, which == would not.
        for (std::size_t i = 0; i < n; ++i)
            if (std::memcmp(&a[c][i], &b[c][i], sizeof(float)) != 0) {
                if (first < 0 || static_cast<std::int64_t>(i) < first) first = static_cast<std::int64_t>(i);
                break;
            }
        // With lengths 100 and 96 and equal samples up to there, the result is 96. An earlier
        // difference in any channel wins.
        if (a[c].size() != b[c].size() && (first < 0 || static_cast<std::int64_t>(n) < first))
            first = static_cast<std::int64_t>(n);
    }
    return first;
}

}  // namespace lv2rig
