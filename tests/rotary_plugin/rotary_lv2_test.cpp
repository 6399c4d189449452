// The cabinet's LV2 bundle as a host loads it through lilv: its description
// says what the control table says, and it renders the same samples as the
// VST 2 library for the same input, controls and MIDI switches.
#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/midi/midi.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "lv2/rotary_ports.h"
#include "rotary/parameters.h"
#include "tests/rotary_plugin/rotary_rig.h"
#include "tests/support/lv2_version.h"

namespace {

using namespace rotarytest;

// A host's URID map.
struct UridMap {
    std::map<std::string, LV2_URID> ids;
    // Returns the same id for a URI each time it is asked. Nothing is erased, so size + 1 is
    // always unused: the first URI gets 1, the second 2. Zero is never given out, since LV2 keeps
    // it for a failed mapping.
    static LV2_URID map(LV2_URID_Map_Handle handle, const char* uri) {
        auto& ids = static_cast<UridMap*>(handle)->ids;
        const auto found = ids.find(uri);
        if (found != ids.end()) return found->second;
        const auto id = static_cast<LV2_URID>(ids.size() + 1);
        ids.emplace(uri, id);
        return id;
    }
    // Holds the address of this object, so a copied or moved map would still hand out ids from the
    // old one.
    LV2_URID_Map feature{this, map};
};

// Loads one bundle into its own lilv world and runs the plug-in from it. Check plugin or the
// result of instantiate first, then render; controls may be written between renders. The ports
// point into this object, so it must stay where it is once instantiated.
class Lv2Rig {
public:
    Lv2Rig() {
        world = lilv_world_new();
        // The closing slash makes the URI name a directory, as lilv requires of a bundle. Only
        // this bundle is loaded, so an installed copy can't be tested by mistake.
        LilvNode* bundle = lilv_new_file_uri(world, nullptr, VARNOXEL_ROTARY_BUNDLE "/");
        lilv_world_load_bundle(world, bundle);
        lilv_node_free(bundle);
        LilvNode* uri = lilv_new_uri(world, lv2rotary::kPluginUri);
        // The world owns the plug-in description, so it is never freed here; it is null when the
        // bundle doesn't hold this URI.
        plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
        lilv_node_free(uri);
    }
    ~Lv2Rig() {
        // The instance goes before the world that its description belongs to.
        if (instance) lilv_instance_free(instance);
        lilv_world_free(world);
    }
    bool instantiate(double rate) {
        if (!plugin) return false;
        instance = lilv_plugin_instantiate(plugin, rate, features);
        if (!instance) return false;
        for (int i = 0; i < rotary::kNumParams; ++i) {
            controls[i] = rotary::paramInfo(i).defaultValue;
            // The port stays connected to this float, so a later write to controls takes effect at
            // the next run without another call.
            lilv_instance_connect_port(instance, lv2rotary::controlPort(i), &controls[i]);
        }
        lilv_instance_connect_port(instance, lv2rotary::kMidiIn, sequence);
        lilv_instance_activate(instance);
        return true;
    }
    // The same loop as RotaryRig::render, with the events of each block in
    // the atom sequence.
    Stereo render(std::int64_t frames, int block, const std::vector<Event>& events) {
        Stereo out;
        std::vector<float> in[2], buffer[2];
        // Asks the same map that the plug-in receives as a feature, so both sides use one id for
        // MIDI events.
        const LV2_URID midiEvent = urids.feature.map(&urids, LV2_MIDI__MidiEvent);
        LV2_Atom_Forge forge;
        lv2_atom_forge_init(&forge, &urids.feature);
        // Runs on across blocks, so each event is sent once; events must be sorted by frame.
        std::size_t next = 0;
        for (std::int64_t done = 0; done < frames; done += block) {
            const int n = static_cast<int>(std::min<std::int64_t>(block, frames - done));
            for (int c = 0; c < 2; ++c) {
                in[c].resize(static_cast<std::size_t>(n));
                buffer[c].assign(static_cast<std::size_t>(n), 0.0f);
                for (int i = 0; i < n; ++i) in[c][static_cast<std::size_t>(i)] = inputSample(c, done + i);
            }
            // Starts the sequence afresh for each block, so no event of the last one is played
            // again. The events of a block must fit the 8192 bytes.
            lv2_atom_forge_set_buffer(&forge, reinterpret_cast<std::uint8_t*>(sequence), sizeof sequence);
            LV2_Atom_Forge_Frame frame;
            // Unit 0 means that the time stamps are in frames.
            lv2_atom_forge_sequence_head(&forge, &frame, 0);
            for (; next < events.size() && events[next].frame < done + n; ++next) {
                // The time is counted from the block's start: with blocks of 512, the event at
                // frame 700 falls in the second one, at 700 - 512 = 188.
                lv2_atom_forge_frame_time(&forge, events[next].frame - done);
                lv2_atom_forge_atom(&forge, 3, midiEvent);
                // Writes the three bytes and pads them to the 8 byte boundary where the next event
                // must start.
                lv2_atom_forge_write(&forge, events[next].bytes, 3);
            }
            lv2_atom_forge_pop(&forge, &frame);
            // Connected again for every block, because resizing the vectors may move their data.
            lilv_instance_connect_port(instance, lv2rotary::kInLeft, in[0].data());
            lilv_instance_connect_port(instance, lv2rotary::kInRight, in[1].data());
            lilv_instance_connect_port(instance, lv2rotary::kOutLeft, buffer[0].data());
            lilv_instance_connect_port(instance, lv2rotary::kOutRight, buffer[1].data());
            lilv_instance_run(instance, static_cast<std::uint32_t>(n));
            out.left.insert(out.left.end(), buffer[0].begin(), buffer[0].end());
            out.right.insert(out.right.end(), buffer[1].begin(), buffer[1].end());
        }
        return out;
    }

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;
    float controls[rotary::kNumParams] = {};

private:
    UridMap urids;
    LV2_Feature mapFeature{LV2_URID__map, &urids.feature};
    // LV2 expects the feature list to end with a null pointer.
    const LV2_Feature* features[2] = {&mapFeature, nullptr};
    // Atoms must start on an 8 byte boundary.
    alignas(8) std::uint64_t sequence[1024] = {};
};

// Reads the first value the port gives for a predicate. When there is none it returns an odd
// number, so the comparison fails with a visible value instead of reading a null node.
float portNumber(LilvWorld* world, const LilvPlugin* plugin, const LilvPort* port, const char* predicate) {
    LilvNode* p = lilv_new_uri(world, predicate);
    LilvNodes* values = lilv_port_get_value(plugin, port, p);
    const float v = values ? lilv_node_as_float(lilv_nodes_get_first(values)) : -12345.0f;
    lilv_nodes_free(values);
    lilv_node_free(p);
    return v;
}

TEST(RotaryLv2, TheDescriptionIsTheControlTable) {
    Lv2Rig rig;
    ASSERT_NE(rig.plugin, nullptr) << "no plug-in " << lv2rotary::kPluginUri << " in " VARNOXEL_ROTARY_BUNDLE;
    // The controls are the last ports, one for each parameter, so the count follows from the first
    // control's index.
    EXPECT_EQ(lilv_plugin_get_num_ports(rig.plugin), lv2rotary::kFirstControl + rotary::kNumParams)
        << "a latency port only when the core has latency";
    EXPECT_FALSE(lilv_plugin_has_latency(rig.plugin));
    lv2version::expectProjectVersion(rig.world, rig.plugin);
    for (int i = 0; i < rotary::kNumParams; ++i) {
        const rotary::ParamInfo& info = rotary::paramInfo(i);
        const LilvPort* port = lilv_plugin_get_port_by_index(rig.plugin, lv2rotary::controlPort(i));
        ASSERT_NE(port, nullptr) << i;
        EXPECT_STREQ(lilv_node_as_string(lilv_port_get_symbol(rig.plugin, port)), info.symbol);
        EXPECT_EQ(portNumber(rig.world, rig.plugin, port, LV2_CORE__default), info.defaultValue)
            << info.symbol;
        EXPECT_EQ(portNumber(rig.world, rig.plugin, port, LV2_CORE__minimum), info.minimum) << info.symbol;
        EXPECT_EQ(portNumber(rig.world, rig.plugin, port, LV2_CORE__maximum), info.maximum) << info.symbol;
    }
}

TEST(RotaryLv2, RendersTheSameSamplesAsTheVst2Library) {
    // The frames fall inside blocks of 512, not on their edges, and 9000 and 9001 share a block at
    // offsets 296 and 297, so two switches one frame apart must stay apart.
    const std::vector<Event> events = {{700, {0xB0, 1, 127}},
                                       {9000, {0xB0, 64, 127}},
                                       {9001, {0xB0, 64, 0}},
                                       {20000, {0xB0, 1, 64}},
                                       {30011, {0xB0, 1, 0}}};
    struct Setting {
        int parameter;
        float plain;
    };
    // The empty list leaves both sides at their starting values, which also checks that the VST
    // library starts at the table's defaults.
    for (const auto& settings :
         {std::vector<Setting>{},
          std::vector<Setting>{{rotary::kDrive, 0.5f}, {rotary::kMicAngle, 0.0f}, {rotary::kSpeed, 2.0f}}}) {
        Lv2Rig lv2;
        ASSERT_TRUE(lv2.instantiate(kRate));
        RotaryRig vst(kRate, 512);
        for (const Setting& s : settings) {
            lv2.controls[s.parameter] = s.plain;
            // LV2 ports take plain values and VST parameters normalized ones, so the same setting
            // is converted for this side only.
            vst.plugin().setParameter(s.parameter, rotary::normalizedFromPlain(s.parameter, s.plain));
            // The value must survive the trip to normalized and back exactly, or the two sides
            // would render different settings.
            ASSERT_EQ(
                rotary::plainFromNormalized(s.parameter, rotary::normalizedFromPlain(s.parameter, s.plain)),
                s.plain);
        }
        // One second in blocks of 512; the last block has 48000 - 93 * 512 = 384 frames.
        const Stereo fromLv2 = lv2.render(kRate, 512, events);
        const Stereo fromVst = vst.render(0, kRate, {512}, events);
        EXPECT_TRUE(fromLv2 == fromVst) << settings.size() << " settings";
        float peak = 0;
        for (float x : fromLv2.left) peak = std::max(peak, std::fabs(x));
        EXPECT_GT(peak, 0.01f) << "the comparison of silence proves nothing";
    }
}

}  // namespace
