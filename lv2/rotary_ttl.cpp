// varnoxel-rotary-lv2-ttl BUNDLE_FOLDER: writes the cabinet bundle's
// manifest.ttl and VarnoxelRotary.ttl from its control table, so that the
// description cannot part from the plug-in. Numbers are written in the "C"
// locale, which the program never leaves.
#include <cstdio>
#include <string>

#include "lv2/rotary_ports.h"
#include "rotary/cabinet.h"
#include "rotary/parameters.h"

namespace {

// The shortest decimal text that reads back as the same float.
std::string number(float value) {
    for (int digits = 1; digits <= 9; ++digits) {
        char text[48];
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        float back = 0;
        if (std::sscanf(text, "%g", &back) == 1 && back == value) {
            std::string s = text;
            if (s.find_first_of(".e") == std::string::npos) s += ".0";
            return s;
        }
    }
    return "0.0";
}

std::string quoted(const char* text) {
    std::string out = "\"";
    for (const char* c = text; *c; ++c) {
        if (*c == '"' || *c == '\\') out += '\\';
        out += *c;
    }
    return out + "\"";
}

// The unit of a control, as the units extension names it.
std::string unitOf(const char* unit) {
    const std::string u = unit;
    if (u == "s") return "units:s";
    if (u == "deg") return "units:degree";
    if (u == "dB") return "units:db";
    if (u == "cm") return "units:cm";
    if (u == "rpm") return "<#rpm>";
    return "";
}

bool write(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

std::string describe() {
    rotary::Cabinet cabinet;
    const int latency = cabinet.latency();
    std::string t;
    t += "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
         "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
         "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
         "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
         "@prefix midi: <http://lv2plug.in/ns/ext/midi#> .\n"
         "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
         "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
         "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
         "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
         "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n\n";
    t += "<#rpm>\n    a units:Unit ;\n    rdfs:label \"revolutions per minute\" ;\n"
         "    units:symbol \"rpm\" ;\n    units:render \"%f rpm\" .\n\n";
    t += "<" + std::string(lv2rotary::kPluginUri) + ">\n";
    t += "    a lv2:Plugin, lv2:SpatialPlugin, doap:Project ;\n";
    t += "    doap:name \"Varnoxel Rotary\" ;\n";
    t += "    doap:maintainer [ a foaf:Person ; foaf:name \"Tallowcrest\" ] ;\n";
    t += "    lv2:minorVersion " + std::to_string(VARNOXEL_VERSION_MINOR) + " ;\n    lv2:microVersion " +
         std::to_string(VARNOXEL_VERSION_PATCH) + " ;\n";
    t += "    lv2:requiredFeature urid:map ;\n";
    t += "    lv2:optionalFeature lv2:hardRTCapable ;\n";
    t += "    ui:ui <" + std::string(lv2rotary::kUiUri) + "> ;\n";
    t += "    lv2:port [\n";
    t += "        a lv2:InputPort, atom:AtomPort ;\n        atom:bufferType atom:Sequence ;\n"
         "        atom:supports midi:MidiEvent ;\n        lv2:designation lv2:control ;\n";
    t += "        lv2:index " + std::to_string(lv2rotary::kMidiIn) + " ;\n";
    t += "        lv2:symbol \"midi_in\" ;\n        lv2:name \"MIDI in\"\n    ]";
    struct Audio {
        std::uint32_t index;
        const char* kind;
        const char* symbol;
        const char* name;
    };
    for (const Audio& a : {Audio{lv2rotary::kInLeft, "lv2:InputPort", "in_left", "Left in"},
                           Audio{lv2rotary::kInRight, "lv2:InputPort", "in_right", "Right in"},
                           Audio{lv2rotary::kOutLeft, "lv2:OutputPort", "out_left", "Left out"},
                           Audio{lv2rotary::kOutRight, "lv2:OutputPort", "out_right", "Right out"}}) {
        t += ", [\n        a lv2:AudioPort, " + std::string(a.kind) + " ;\n";
        t += "        lv2:index " + std::to_string(a.index) + " ;\n";
        t += "        lv2:symbol " + quoted(a.symbol) + " ;\n        lv2:name " + quoted(a.name) + "\n    ]";
    }
    for (int i = 0; i < rotary::kNumParams; ++i) {
        const rotary::ParamInfo& p = rotary::paramInfo(i);
        t += ", [\n        a lv2:InputPort, lv2:ControlPort ;\n";
        t += "        lv2:index " + std::to_string(lv2rotary::controlPort(i)) + " ;\n";
        t += "        lv2:symbol " + quoted(p.symbol) + " ;\n        lv2:name " + quoted(p.name) + " ;\n";
        t += "        lv2:default " + number(p.defaultValue) + " ;\n";
        t += "        lv2:minimum " + number(p.minimum) + " ;\n        lv2:maximum " + number(p.maximum);
        if (p.steps == 2 && p.stepNames != nullptr && p.minimum == 0.0f && p.maximum == 1.0f &&
            std::string(p.stepNames[0]) == "Off")
            t += " ;\n        lv2:portProperty lv2:toggled";
        else if (p.steps > 0)
            t += " ;\n        lv2:portProperty lv2:integer";
        if (p.steps > 0 && p.stepNames != nullptr) {
            t += " ;\n        lv2:portProperty lv2:enumeration ;\n        lv2:scalePoint ";
            for (int s = 0; s < p.steps; ++s) {
                if (s > 0) t += ", ";
                t += "[ rdfs:label " + quoted(p.stepNames[s]) + " ; rdf:value " +
                     number(p.minimum + static_cast<float>(s)) + " ]";
            }
        }
        const std::string unit = unitOf(p.unit);
        if (!unit.empty()) t += " ;\n        units:unit " + unit;
        t += "\n    ]";
    }
    if (latency > 0) {
        t += ", [\n        a lv2:OutputPort, lv2:ControlPort ;\n";
        t += "        lv2:index " + std::to_string(lv2rotary::kLatency) + " ;\n";
        t += "        lv2:symbol \"latency\" ;\n        lv2:name \"Latency\" ;\n";
        t += "        lv2:designation lv2:latency ;\n        lv2:portProperty lv2:reportsLatency, "
             "lv2:integer ;\n        units:unit units:frame\n    ]";
    }
    t += " .\n";
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: varnoxel-rotary-lv2-ttl BUNDLE_FOLDER\n");
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    const std::string manifest =
        "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
        "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
        "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n\n"
        "<" +
        std::string(lv2rotary::kPluginUri) +
        ">\n    a lv2:Plugin ;\n    lv2:binary <VarnoxelRotary.so> ;\n    rdfs:seeAlso <VarnoxelRotary.ttl> "
        ".\n\n"
        "<" +
        std::string(lv2rotary::kUiUri) +
        ">\n    a ui:X11UI ;\n    ui:binary <VarnoxelRotaryUI.so> ;\n"
        "    lv2:optionalFeature ui:parent, ui:resize, ui:touch ;\n"
        "    lv2:extensionData ui:idleInterface, ui:showInterface .\n";
    if (!write(folder + "manifest.ttl", manifest) || !write(folder + "VarnoxelRotary.ttl", describe())) {
        std::fprintf(stderr, "varnoxel-rotary-lv2-ttl: cannot write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
