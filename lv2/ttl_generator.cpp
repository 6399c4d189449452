// Writes the organ's LV2 description (manifest.ttl, Varnoxel.ttl,
// presets.ttl) into the bundle folder given as its argument, from the
// parameter model, the port values and the factory programs, so that the
// description cannot drift from the code.
#include <cstdio>
#include <string>

#include "lv2/organ_ports.h"
#include "lv2/port_values.h"
#include "params/factory_programs.h"
#include "params/parameter_model.h"

namespace {

constexpr const char* kPrefixes =
    "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
    "@prefix bufsz: <http://lv2plug.in/ns/ext/buf-size#> .\n"
    "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix midi: <http://lv2plug.in/ns/ext/midi#> .\n"
    "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
    "@prefix param: <http://lv2plug.in/ns/ext/parameters#> .\n"
    "@prefix patch: <http://lv2plug.in/ns/ext/patch#> .\n"
    "@prefix pg: <http://lv2plug.in/ns/ext/port-groups#> .\n"
    "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix rsz: <http://lv2plug.in/ns/ext/resize-port#> .\n"
    "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
    "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
    "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
    "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n\n";

// Values as the C locale writes them, each read back as the same float.
std::string number(float value) {
    char text[32];
    if (value == static_cast<float>(static_cast<long>(value)))
        std::snprintf(text, sizeof text, "%ld.0", static_cast<long>(value));
    else
        std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

std::string integerOrNumber(bool integer, float value) {
    return integer ? std::to_string(static_cast<long>(value)) : number(value);
}

std::string trimmed(const char* text) {
    std::string s = text;
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Turtle string contents: quotes and backslashes escaped.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

const char* unitUri(lv2port::PortUnit unit) {
    switch (unit) {
        case lv2port::PortUnit::second:
            return "units:s";
        case lv2port::PortUnit::hertz:
            return "units:hz";
        case lv2port::PortUnit::millisecond:
            return "units:ms";
        case lv2port::PortUnit::cent:
            return "units:cent";
        case lv2port::PortUnit::percent:
            return "units:pc";
        case lv2port::PortUnit::none:
            break;
    }
    return nullptr;
}

std::int32_t factoryStep(int program, int index) {
    return params::stepOf(index, params::kFactoryPrograms[static_cast<std::size_t>(program)].values[index]);
}

std::string presetLabel(int program) {
    char number[8];
    std::snprintf(number, sizeof number, "%02d ", program + 1);
    return number + trimmed(params::kFactoryPrograms[static_cast<std::size_t>(program)].name);
}

std::string presetUri(int program) {
    char text[128];
    std::snprintf(text, sizeof text, "<%s%02d>", lv2port::kPresetUriPrefix, program + 1);
    return text;
}

std::string controlPort(int index) {
    const lv2port::PortInfo info = lv2port::portInfo(index);
    const bool integer = info.kind != lv2port::PortKind::drawbar &&
                         (info.kind != lv2port::PortKind::shownValue || info.unit == lv2port::PortUnit::cent);
    std::string t = "\t\ta lv2:InputPort, lv2:ControlPort ;\n";
    t += "\t\tlv2:index " + std::to_string(lv2port::controlPort(index)) + " ;\n";
    t += "\t\tlv2:symbol \"" + std::string(lv2port::kControlSymbols[index]) + "\" ;\n";
    t += "\t\tlv2:name " + quoted(params::parameterName(index)) + " ;\n";
    t += "\t\tlv2:default " + integerOrNumber(integer, lv2port::portValue(index, factoryStep(0, index))) +
         " ;\n";
    t += "\t\tlv2:minimum " + integerOrNumber(integer, info.minimum) + " ;\n";
    t += "\t\tlv2:maximum " + integerOrNumber(integer, info.maximum);
    switch (info.kind) {
        case lv2port::PortKind::toggle:
            t += " ;\n\t\tlv2:portProperty lv2:integer, lv2:toggled";
            break;
        case lv2port::PortKind::step:
            t += " ;\n\t\tlv2:portProperty lv2:integer";
            break;
        case lv2port::PortKind::named:
            t += " ;\n\t\tlv2:portProperty lv2:integer, lv2:enumeration";
            for (std::int32_t step = 0; step <= param::highestStep(index); ++step)
                t += " ;\n\t\tlv2:scalePoint [ rdfs:label " + quoted(lv2port::stepName(index, step)) +
                     " ; rdf:value " + std::to_string(step) + " ]";
            break;
        case lv2port::PortKind::drawbar:
            for (int position = 0; position <= 8; ++position)
                t += " ;\n\t\tlv2:scalePoint [ rdfs:label \"" + std::to_string(position) + "\" ; rdf:value " +
                     number(lv2port::portValue(index, 3 * position)) + " ]";
            break;
        case lv2port::PortKind::shownValue:
            if (integer) t += " ;\n\t\tlv2:portProperty lv2:integer";
            break;
    }
    if (const char* unit = unitUri(info.unit)) t += " ;\n\t\tunits:unit " + std::string(unit);
    return t + "\n";
}

bool write(const std::string& folder, const char* name, const std::string& text) {
    const std::string path = folder + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "varnoxel-lv2-ttl: cannot write %s\n", path.c_str());
        return false;
    }
    const bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && ok;
}

std::string manifest() {
    const std::string plugin = std::string("<") + lv2port::kPluginUri + ">";
    std::string t = kPrefixes;
    t += plugin +
         "\n\ta lv2:Plugin, lv2:InstrumentPlugin ;\n\tlv2:binary <Varnoxel.so> ;\n"
         "\trdfs:seeAlso <Varnoxel.ttl> .\n\n";
    t += std::string("<") + lv2port::kUiUri +
         ">\n\ta ui:X11UI ;\n\tui:binary <VarnoxelUI.so> ;\n"
         "\tlv2:requiredFeature urid:map ;\n"
         "\tlv2:optionalFeature ui:parent, ui:resize, ui:touch ;\n"
         "\tlv2:extensionData ui:idleInterface, ui:showInterface .\n\n";
    for (int program = 0; program < param::kPrograms; ++program)
        t += presetUri(program) + "\n\ta pset:Preset ;\n\tlv2:appliesTo " + plugin + " ;\n\trdfs:label " +
             quoted(presetLabel(program)) + " ;\n\trdfs:seeAlso <presets.ttl> .\n\n";
    return t;
}

std::string description() {
    const std::string plugin = std::string("<") + lv2port::kPluginUri + ">";
    const std::string groups[2] = {std::string("<") + lv2port::kPropertyUriPrefix + "manuals>",
                                   std::string("<") + lv2port::kPropertyUriPrefix + "pedals>"};
    std::string t = kPrefixes;
    t.insert(t.size() - 1, "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n");
    t += groups[0] +
         "\n\ta pg:OutputGroup, pg:StereoGroup ;\n\tlv2:symbol \"manuals\" ;\n"
         "\trdfs:label \"Manuals\" .\n\n";
    t += groups[1] +
         "\n\ta pg:OutputGroup, pg:StereoGroup ;\n\tlv2:symbol \"pedals\" ;\n"
         "\trdfs:label \"Pedals\" .\n\n";
    t += std::string("<") + lv2port::kPropertyUriPrefix +
         "program>\n\ta rdf:Property ;\n\trdfs:label \"program\" ;\n"
         "\trdfs:comment \"The current program, 0..31, of a saved state or a preset\" ;\n"
         "\trdfs:range atom:Int .\n\n";
    // The parameters as properties: the notify port reports them (patch:Set)
    // when the organ moves them itself, and a patch:Set on the input moves
    // them as a controller does. Hosts that know them show the organ's own
    // values beside the ports'.
    std::string readable;
    for (int index = 0; index < param::kCount; ++index) {
        const lv2port::PortInfo info = lv2port::portInfo(index);
        const std::string property =
            std::string("<") + lv2port::kPropertyUriPrefix + lv2port::kControlSymbols[index] + ">";
        t += property + "\n\ta lv2:Parameter ;\n\trdfs:label " + quoted(params::parameterName(index)) +
             " ;\n\trdfs:range atom:Float ;\n\tlv2:minimum " + number(info.minimum) + " ;\n\tlv2:maximum " +
             number(info.maximum) + " .\n\n";
        readable += (index == 0 ? "" : ", ") + property;
    }
    t += plugin + "\n\ta lv2:Plugin, lv2:InstrumentPlugin, doap:Project ;\n";
    t += "\tpatch:writable " + readable + " ;\n";
    t += "\tdoap:name \"Varnoxel\" ;\n\tdoap:license <http://opensource.org/licenses/MIT> ;\n";
    t += "\tdoap:maintainer [ foaf:name \"Tallowcrest\" ] ;\n";
    t += "\tlv2:minorVersion " + std::to_string(VARNOXEL_VERSION_MINOR) + " ;\n\tlv2:microVersion " +
         std::to_string(VARNOXEL_VERSION_PATCH) + " ;\n";
    t += "\tlv2:requiredFeature urid:map ;\n\tlv2:optionalFeature lv2:hardRTCapable, opts:options ;\n";
    t += "\topts:supportedOption param:sampleRate, bufsz:maxBlockLength, bufsz:nominalBlockLength ;\n";
    t += "\tlv2:extensionData state:interface ;\n";
    t += std::string("\tui:ui <") + lv2port::kUiUri + "> ;\n";
    t += "\tlv2:port [\n";
    t += "\t\ta lv2:InputPort, atom:AtomPort ;\n\t\tatom:bufferType atom:Sequence ;\n"
         "\t\tatom:supports midi:MidiEvent, patch:Message ;\n\t\tlv2:designation lv2:control ;\n";
    t += "\t\tlv2:index " + std::to_string(lv2port::kMidiIn) + " ;\n\t\tlv2:symbol \"" +
         lv2port::kMidiInSymbol + "\" ;\n\t\tlv2:name \"MIDI in\"\n";
    const char* audioNames[4] = {"Manuals left", "Manuals right", "Pedals left", "Pedals right"};
    for (int o = 0; o < 4; ++o) {
        t += "\t] , [\n\t\ta lv2:OutputPort, lv2:AudioPort ;\n";
        t += "\t\tlv2:index " + std::to_string(lv2port::kManualLeft + static_cast<std::uint32_t>(o)) + " ;\n";
        t += "\t\tlv2:symbol \"" + std::string(lv2port::kAudioSymbols[o]) + "\" ;\n";
        t += "\t\tlv2:name \"" + std::string(audioNames[o]) + "\" ;\n";
        t += "\t\tpg:group " + groups[o / 2] + " ;\n";
        t += std::string("\t\tlv2:designation ") + (o % 2 == 0 ? "pg:left" : "pg:right") + "\n";
    }
    for (int index = 0; index < param::kCount; ++index) t += "\t] , [\n" + controlPort(index);
    t += "\t] , [\n\t\ta lv2:OutputPort, atom:AtomPort ;\n\t\tatom:bufferType atom:Sequence ;\n"
         "\t\tatom:supports patch:Message ;\n\t\trsz:minimumSize 8192 ;\n";
    t += "\t\tlv2:index " + std::to_string(lv2port::kNotify) + " ;\n\t\tlv2:symbol \"" +
         lv2port::kNotifySymbol + "\" ;\n\t\tlv2:name \"Notify\"\n\t] .\n";
    return t;
}

std::string presets() {
    const std::string plugin = std::string("<") + lv2port::kPluginUri + ">";
    std::string t = kPrefixes;
    for (int program = 0; program < param::kPrograms; ++program) {
        t += presetUri(program) + "\n\ta pset:Preset ;\n\tlv2:appliesTo " + plugin + " ;\n\trdfs:label " +
             quoted(presetLabel(program)) + " ;\n";
        // A host that restores the preset's state gets a program load, as the
        // VST 2 build's; the port values follow it.
        t += "\tstate:state [ <" + std::string(lv2port::kPropertyUriPrefix) + "program> " +
             std::to_string(program) + " ] ;\n\tlv2:port ";
        for (int index = 0; index < param::kCount; ++index) {
            // Decimals throughout: hosts take a preset's port values as floats.
            t += std::string(index == 0 ? "" : " , ") + "[\n\t\tlv2:symbol \"" +
                 lv2port::kControlSymbols[index] + "\" ;\n\t\tpset:value " +
                 number(lv2port::portValue(index, factoryStep(program, index))) + "\n\t]";
        }
        t += " .\n\n";
    }
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: varnoxel-lv2-ttl BUNDLE-FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    const bool ok = write(folder, "manifest.ttl", manifest()) &&
                    write(folder, "Varnoxel.ttl", description()) && write(folder, "presets.ttl", presets());
    return ok ? 0 : 1;
}
