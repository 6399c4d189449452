/*
 * Loads an LV2 bundle, optionally with another configuration file in place of its own, and prints
 * what the plug-in declares about itself as text. runInfoLv2 has loadBundle fill a LoadedBundle,
 * starts a session on the plug-in, then collects the whole report in one string before writing it.
 * Errors travel back as text and are printed in one place, with exit status 1.
 */
#include "host/tool/lv2_tool.h"

#include <dirent.h>

#include <cstdio>
#include <vector>

#include "host/lv2/lv2_session.h"
#include "host/text_format.h"
#include "host/tool/plugin_loader.h"

namespace tool {
namespace {

using host::formatFloat;
using host::formatInt;
using host::quoteText;

// Has no default label, so a compiler can warn when a new kind lacks a name; a value outside the
// list still prints as other.
const char* kindName(host::lv2::PortKind kind) {
    switch (kind) {
        case host::lv2::PortKind::audioInput:
            return "audio-in";
        case host::lv2::PortKind::audioOutput:
            return "audio-out";
        case host::lv2::PortKind::controlInput:
            return "control-in";
        case host::lv2::PortKind::controlOutput:
            return "control-out";
        case host::lv2::PortKind::atomInput:
            return "atom-in";
        case host::lv2::PortKind::atomOutput:
            return "atom-out";
        case host::lv2::PortKind::other:
            break;
    }
    return "other";
}

}  // namespace

// With a configFile the bundle on disk is left unchanged: its files are copied to a temporary
// folder, the given file takes the configuration's name there, and the plug-in is loaded from the
// copy. The folder is kept in loaded beside the plug-in. Without one, path is loaded directly.
bool loadBundle(const std::string& path, const std::string& configFile, LoadedBundle& loaded,
                std::string& error) {
    std::string bundle = path;
    if (!configFile.empty()) {
        loaded.folder = std::make_unique<host::TempFolder>();
        if (!loaded.folder->create(error)) return false;
        DIR* dir = opendir(path.c_str());
        if (dir == nullptr) {
            error = "cannot read the bundle " + path;
            return false;
        }
        // The names are gathered first so that the directory is closed before a failed copy can
        // return. The test for a leading dot drops the entries for the folder and its parent, and
        // hidden files too.
        std::vector<std::string> names;
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.' && std::string(entry->d_name) != kConfigurationFileName)
                names.emplace_back(entry->d_name);
        closedir(dir);
        // path cannot be empty here, as opendir would have failed on it, so back() is valid.
        const std::string folder = path.back() == '/' ? path : path + "/";
        for (const std::string& name : names)
            if (!loaded.folder->copyIn(folder + name, name, error)) return false;
        if (!loaded.folder->copyIn(configFile, kConfigurationFileName, error)) return false;
        bundle = loaded.folder->path();
    }
    loaded.plugin = host::lv2::Lv2Plugin::load(bundle, error);
    return loaded.plugin != nullptr;
}

int runInfoLv2(const ToolOptions& options) {
    LoadedBundle loaded;
    std::string error;
    // startLv2Session returns its error as text, empty on success, and runs only if the bundle
    // loaded. Either failure leaves its message in error.
    if (!loadBundle(options.plugin, options.configFile, loaded, error) ||
        !(error = host::lv2::startLv2Session(*loaded.plugin, options.session)).empty()) {
        std::fprintf(stderr, "varnoxel-host: %s\n", error.c_str());
        return 1;
    }
    host::lv2::Lv2Plugin& plugin = *loaded.plugin;
    std::string out;
    auto line = [&out](const std::string& key, const std::string& value) {
        out += key + ": " + value + "\n";
    };
    line("format", "lv2");
    line("uri", quoteText(plugin.uri()));
    line("name", quoteText(plugin.name()));
    line("author", quoteText(plugin.author()));
    line("class", quoteText(plugin.className()));
    for (const std::string& f : plugin.requiredFeatures()) line("required-feature", f);
    for (const std::string& f : plugin.optionalFeatures()) line("optional-feature", f);
    line("ports", formatInt(static_cast<std::int64_t>(plugin.ports().size())));
    line("controls", formatInt(static_cast<std::int64_t>(plugin.controlInputs().size())));
    line("presets", formatInt(static_cast<std::int64_t>(plugin.presets().size())));
    for (const host::lv2::PortDescription& p : plugin.ports()) {
        out += "port " + formatInt(p.index) + ": " + kindName(p.kind) + " symbol " + quoteText(p.symbol) +
               " name " + quoteText(p.name);
        // Range and current value are printed for control inputs only; other ports end after their
        // name. The flags, unit and scale points appear only when present, so a reader must not
        // count on fixed columns.
        if (p.kind == host::lv2::PortKind::controlInput) {
            out += " default " + formatFloat(p.defaultValue) + " minimum " + formatFloat(p.minimum) +
                   " maximum " + formatFloat(p.maximum) + " value " + formatFloat(plugin.control(p.index));
            if (p.integer) out += " integer";
            if (p.toggled) out += " toggled";
            if (p.enumeration) out += " enumeration";
            if (!p.unit.empty()) out += " unit " + p.unit;
            if (!p.scalePoints.empty())
                out += " scale-points " + formatInt(static_cast<std::int64_t>(p.scalePoints.size()));
        }
        out += "\n";
    }
    // Presets are numbered from 0, in the order the plug-in lists them.
    for (std::size_t i = 0; i < plugin.presets().size(); ++i)
        out += "program " + formatInt(static_cast<std::int64_t>(i)) + ": " +
               quoteText(plugin.presets()[i].label) + " " + plugin.presets()[i].uri + "\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace tool
