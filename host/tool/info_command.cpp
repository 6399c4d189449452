/*
 * Prints what a plug-in reports about itself as plain lines of text. runInfo loads the plug-in,
 * applies the session settings, lets describe query it, closes it and writes the collected text in
 * one go; outside Windows, LV2 bundles take a separate path. The order inside describe matters:
 * switching programs and sweeping parameters change the plug-in, so they come after the queries
 * that show the state the settings left.
 */
#include "host/tool/info_command.h"

#include <cstdio>

#include "host/text_format.h"
#include "host/tool/plugin_loader.h"
#ifndef _WIN32
#include "host/tool/lv2_tool.h"
#endif

namespace tool {
namespace {

using host::formatFloat;
using host::formatHex32;
using host::formatInt;
using host::quoteText;

// Capabilities a host usually asks about, and the wrong-case spelling that
// an exact comparison must refuse.
constexpr const char* kStandardCanDo[] = {
    "receiveVstEvents",
    "receiveVstMidiEvent",
    "receiveVstTimeInfo",
    "sendVstEvents",
    "sendVstMidiEvent",
    "midiProgramNames",
    "offline",
    "bypass",
    "ReceiveVstEvents",
};

const char* categoryName(VstIntPtr category) {
    static const char* const names[] = {"unknown",     "effect",         "synth",  "analysis",
                                        "mastering",   "spacializer",    "roomfx", "surroundfx",
                                        "restoration", "offlineprocess", "shell",  "generator"};
    // The limit of 12 is the length of names and must grow with it; 2 gives "synth", a negative or
    // larger category "?".
    return category >= 0 && category < 12 ? names[category] : "?";
}

std::string flagNames(VstInt32 flags) {
    static const struct {
        VstInt32 bit;
        const char* name;
    } known[] = {
        {effFlagsHasEditor, "editor"},
        {effFlagsHasClip, "clip"},
        {effFlagsHasVu, "vu"},
        {effFlagsCanMono, "mono"},
        {effFlagsCanReplacing, "replacing"},
        {effFlagsProgramChunks, "chunks"},
        {effFlagsIsSynth, "synth"},
        {effFlagsNoSoundInStop, "no-sound-in-stop"},
        {effFlagsCanDoubleReplacing, "double-replacing"},
    };
    std::string names;
    VstInt32 rest = flags;
    for (const auto& k : known) {
        if (flags & k.bit) {
            names += names.empty() ? "" : " ";
            names += k.name;
            // Bits that have a name are struck from rest, so the loop below reports only the
            // others, by number: an unnamed bit 20 becomes "bit20".
            rest &= ~k.bit;
        }
    }
    for (int bit = 0; bit < 32; ++bit) {
        if (rest & (VstInt32(1) << bit)) {
            names += names.empty() ? "" : " ";
            names += "bit" + formatInt(bit);
        }
    }
    return names;
}

std::string pinFlagNames(VstInt32 flags) {
    std::string names;
    // Each name brings its own leading space, since describePin puts the result directly after the
    // hex number.
    if (flags & kVstPinIsActive) names += " active";
    if (flags & kVstPinIsStereo) names += " stereo";
    if (flags & kVstPinUseSpeaker) names += " use-speaker";
    return names;
}

// The four characters of an id, first in the most significant byte.
std::string idText(VstInt32 id) {
    // 0x41424344 gives "ABCD". The cast below makes the shift work on an unsigned value, and
    // quoteText shows unprintable bytes as \xNN.
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8)
        text += static_cast<char>((static_cast<std::uint32_t>(id) >> shift) & 0xFF);
    return quoteText(text);
}

void describePin(std::string& out, const char* kind, VstInt32 index, bool answered,
                 const VstPinProperties& pin) {
    out += std::string(kind) + " " + formatInt(index) + ": answer " + (answered ? "1" : "0");
    // pin is read only when the plug-in answered; otherwise its fields may be unset or left from
    // an earlier pin.
    if (answered) {
        out += " label " + quoteText(pin.label) + " short-label " + quoteText(pin.shortLabel) + " flags " +
               formatHex32(static_cast<std::uint32_t>(pin.flags)) + pinFlagNames(pin.flags) +
               " arrangement " + formatInt(pin.arrangementType);
    }
    out += "\n";
}

// Builds the whole report in one string. The session must already be started, as the values
// printed are the plug-in's current ones.
std::string describe(host::PluginInstance& plugin, const ToolOptions& options) {
    AEffect* e = plugin.effect();
    std::string out;
    auto line = [&out](const std::string& key, const std::string& value) {
        out += key + ": " + value + "\n";
    };

    line("name", quoteText(plugin.effectName()));
    line("vendor", quoteText(plugin.vendorString()));
    line("product", quoteText(plugin.productString()));
    line("vendor-version", formatInt(plugin.dispatch(effGetVendorVersion)));
    line("vst-version", formatInt(plugin.dispatch(effGetVstVersion)));
    line("unique-id", formatHex32(static_cast<std::uint32_t>(e->uniqueID)) + " " + idText(e->uniqueID));
    line("version", formatInt(e->version));
    VstIntPtr category = plugin.dispatch(effGetPlugCategory);
    line("category", formatInt(category) + " " + categoryName(category));
    line("inputs", formatInt(e->numInputs));
    line("outputs", formatInt(e->numOutputs));
    line("flags", formatHex32(static_cast<std::uint32_t>(e->flags)) + " " + flagNames(e->flags));
    line("initial-delay", formatInt(e->initialDelay));
    line("io-ratio", formatFloat(e->ioRatio));
    line("tail-size", formatInt(plugin.dispatch(effGetTailSize)));
    line("programs", formatInt(e->numPrograms));
    line("parameters", formatInt(e->numParams));
    line("current-program", formatInt(plugin.program()));
    line("current-program-name", quoteText(plugin.programName()));

    for (const char* text : kStandardCanDo) line("can-do " + quoteText(text), formatInt(plugin.canDo(text)));
    for (const std::string& text : options.canDo)
        line("can-do " + quoteText(text), formatInt(plugin.canDo(text.c_str())));

    VstPinProperties pin;
    for (VstInt32 i = 0; i < e->numInputs; ++i) {
        bool answered = plugin.inputProperties(i, pin);
        describePin(out, "input", i, answered, pin);
    }
    for (VstInt32 i = 0; i < e->numOutputs; ++i) {
        bool answered = plugin.outputProperties(i, pin);
        describePin(out, "output", i, answered, pin);
    }

    if (options.editorRect) {
        // Only on request: some plug-ins build their window to answer this.
        ERect* rect = nullptr;
        // The plug-in fills in the pointer, so both a non-zero answer and a non-null rect are
        // needed before reading it; without an editor it is not asked.
        VstIntPtr answered =
            (e->flags & effFlagsHasEditor) ? plugin.dispatch(effEditGetRect, 0, 0, &rect) : 0;
        if (answered && rect != nullptr)
            line("editor-rect", "top " + formatInt(rect->top) + " left " + formatInt(rect->left) +
                                    " bottom " + formatInt(rect->bottom) + " right " +
                                    formatInt(rect->right));
        else
            line("editor-rect", "none");
    }

    for (VstInt32 i = 0; i < e->numParams; ++i) {
        // Read before the program switching and the sweeps below, so these are the values after
        // --program and --set.
        out += "parameter " + formatInt(i) + ": name " + quoteText(plugin.parameterName(i)) + " label " +
               quoteText(plugin.parameterLabel(i)) + " display " + quoteText(plugin.parameterDisplay(i)) +
               " value " + formatFloat(plugin.getParameter(i)) + " automatable " +
               formatInt(plugin.dispatch(effCanBeAutomated, i)) + "\n";
    }

    // Names through the indexed query; a plug-in without it is asked by
    // switching to each program, and its current program is restored.
    std::string name;
    // Program 0 stands for all: if the indexed query works for it, it is used for every program.
    // With no programs there is nothing to ask, and the "by switching" line is left out.
    const bool indexed = e->numPrograms == 0 || plugin.programNameIndexed(0, name);
    if (!indexed) line("program-names", "by switching");
    // Taken before the loop, which may leave the last program selected.
    const VstInt32 current = plugin.program();
    for (VstInt32 i = 0; i < e->numPrograms; ++i) {
        if (indexed) {
            plugin.programNameIndexed(i, name);
        } else {
            plugin.setProgram(i);
            name = plugin.programName();
        }
        out += "program " + formatInt(i) + ": " + quoteText(name) + "\n";
    }
    if (!indexed && e->numPrograms > 0) plugin.setProgram(current);

    // Sweeps last, since they leave the parameters moved.
    for (auto [index, steps] : options.sweeps) {
        // An index beyond the plug-in's parameters costs one line, and the remaining sweeps still
        // run.
        if (index >= e->numParams) {
            out += "sweep " + formatInt(index) + ": no such parameter\n";
            continue;
        }
        // Both ends are included: --sweep 2=4 sets 0, 0.25, 0.5, 0.75 and 1, five lines for four
        // steps. readSweep lets no step count below 1 through, so the division is defined.
        for (int k = 0; k <= steps; ++k) {
            float value = static_cast<float>(k) / static_cast<float>(steps);
            plugin.setParameter(index, value);
            out += "sweep " + formatInt(index) + " " + formatInt(k) + "/" + formatInt(steps) + ": value " +
                   formatFloat(value) + " display " + quoteText(plugin.parameterDisplay(index)) + " get " +
                   formatFloat(plugin.getParameter(index)) + "\n";
        }
    }
    return out;
}

}  // namespace

// One line per logged call, in the order of context.calls(), then the number of calls the log did
// not take, if there were any.
std::string describeHostLog(const host::HostContext& context) {
    std::string out;
    for (const host::HostCall& call : context.calls()) {
        out += "host-call " + host::hostOpcodeName(call.opcode) + " index " + formatInt(call.index) +
               " value " + formatInt(call.value) + " opt " + formatFloat(call.opt);
        if (call.opcode == audioMasterCanDo) out += " text " + quoteText(call.text);
        out += " answer " + formatInt(call.answer) + "\n";
    }
    if (context.droppedCalls() > 0)
        out += "host-calls-not-logged: " + formatInt(context.droppedCalls()) + "\n";
    return out;
}

int runInfo(const ToolOptions& options) {
#ifndef _WIN32
    // Tested first, because a bundle does not go through loadPlugin here but is handed over whole
    // to runInfoLv2.
    if (host::lv2::isBundlePath(options.plugin)) return runInfoLv2(options);
#endif
    LoadedPlugin loaded;
    std::string error;
    if (!loadPlugin(options.plugin, options.configFile, loaded, error)) {
        std::fprintf(stderr, "varnoxel-host: %s\n", error.c_str());
        return 1;
    }
    host::PluginInstance& plugin = *loaded.instance;
    // startSession returns the reason for a failure, or an empty string on success.
    if (error = host::startSession(plugin, options.session); !error.empty()) {
        std::fprintf(stderr, "varnoxel-host: %s\n", error.c_str());
        return 1;
    }
    std::string out = describe(plugin, options);
    // Closed before the log is read, so that calls made while closing can be listed too; the
    // instance itself still exists, so plugin.host() can be used.
    plugin.close();
    if (options.hostLog) out += describeHostLog(plugin.host());
    std::fwrite(out.data(), 1, out.size(), stdout);
    // The flush brings a failed write to light, for example on a full disk, and turns it into exit
    // code 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace tool
