// The bundle's description, as lilv reads it, against the parameter model:
// the ports, their symbols, names, ranges, defaults, properties and scale
// points, the version, and the presets with every port of each factory program.
#include <gtest/gtest.h>
#include <lv2/units/units.h>

#include <cmath>
#include <cstring>
#include <map>

#include "lv2/organ_ports.h"
#include "lv2/port_values.h"
#include "lv2_rig.h"
#include "params/factory_programs.h"
#include "tests/support/lv2_version.h"

namespace {

using host::lv2::PortDescription;
using host::lv2::PortKind;

// Loads the bundle through lilv and holds what it describes against the tables the program itself
// uses. One test walks the ports, the other loads each preset as a state and collects its port
// values by symbol. Both get their expected values here, as the step nearest the model's factory
// value: program 0 supplies the port defaults, and each program its preset. Programs count from 0
// in the code but from 1 in the preset URIs and labels.
std::int32_t factoryStep(int program, int index) {
    return params::stepOf(index, params::kFactoryPrograms[static_cast<std::size_t>(program)].values[index]);
}

TEST(Lv2Description, PortsAreTheLayoutAndTheParameterModel) {
    lv2rig::Lv2Copy lv2 = lv2rig::loadLv2();
    const auto& ports = lv2.plugin->ports();
    // Stops the test on a mismatch, because the port indices below are used without a check.
    ASSERT_EQ(ports.size(), lv2port::kPortCount);
    EXPECT_EQ(lv2.plugin->uri(), lv2port::kPluginUri);
    // Compares the whole list, so one more required feature fails as well as a missing one.
    EXPECT_EQ(lv2.plugin->requiredFeatures(), std::vector<std::string>{LV2_URID__map});
    lv2version::expectProjectVersion(lv2.plugin->world(), lv2.plugin->plugin());
    EXPECT_EQ(ports[lv2port::kMidiIn].kind, PortKind::atomInput);
    EXPECT_EQ(ports[lv2port::kMidiIn].symbol, "midi_in");
    EXPECT_EQ(ports[lv2port::kNotify].kind, PortKind::atomOutput);
    EXPECT_EQ(ports[lv2port::kNotify].symbol, "notify");
    for (std::uint32_t o = 0; o < 4; ++o) {
        EXPECT_EQ(ports[lv2port::kManualLeft + o].kind, PortKind::audioOutput);
        EXPECT_EQ(ports[lv2port::kManualLeft + o].symbol, lv2port::kAudioSymbols[o]);
    }
    ASSERT_EQ(lv2.plugin->controlInputs().size(), lv2port::kControlCount);
    for (int i = 0; i < param::kCount; ++i) {
        SCOPED_TRACE(lv2port::kControlSymbols[i]);
        const PortDescription& p = ports[lv2port::controlPort(i)];
        const lv2port::PortInfo info = lv2port::portInfo(i);
        EXPECT_EQ(p.kind, PortKind::controlInput);
        EXPECT_EQ(p.symbol, lv2port::kControlSymbols[i]);
        EXPECT_EQ(p.name, params::parameterName(i));
        EXPECT_EQ(p.minimum, lv2port::portValue(i, 0));
        EXPECT_EQ(p.maximum, lv2port::portValue(i, param::highestStep(i)));
        // The default goes through a step and back to a port value, so it has to lie exactly on a
        // step.
        EXPECT_EQ(p.defaultValue, lv2port::portValue(i, factoryStep(0, i)));
        EXPECT_EQ(p.toggled, info.kind == lv2port::PortKind::toggle);
        EXPECT_EQ(p.enumeration, info.kind == lv2port::PortKind::named);
        const bool isStep = info.kind == lv2port::PortKind::step || info.kind == lv2port::PortKind::named ||
                            info.kind == lv2port::PortKind::toggle;
        // A drawbar must not be marked integer, while the three step kinds must be; for other
        // kinds the flag is left unchecked.
        if (isStep || info.kind == lv2port::PortKind::drawbar) {
            EXPECT_EQ(p.integer, isStep);
        }
        // A named step has its scale point; a shown unit only where the value grows with the step.
        if (info.kind == lv2port::PortKind::named) {
            // Steps count from 0, so a highest step of 3 needs four scale points.
            ASSERT_EQ(p.scalePoints.size(), static_cast<std::size_t>(param::highestStep(i) + 1));
            for (std::int32_t step = 0; step <= param::highestStep(i); ++step) {
                EXPECT_EQ(p.scalePoints[static_cast<std::size_t>(step)].value, static_cast<float>(step));
                EXPECT_EQ(p.scalePoints[static_cast<std::size_t>(step)].label, lv2port::stepName(i, step));
                EXPECT_STRNE(lv2port::stepName(i, step), "");
            }
        }
        // A port without a unit leaves the loop at once. With one, two equal neighbouring steps
        // fail too.
        for (std::int32_t step = 1; !p.unit.empty() && step <= param::highestStep(i); ++step)
            EXPECT_GT(lv2port::portValue(i, step), lv2port::portValue(i, step - 1));
    }
    // The units a musician reads.
    EXPECT_EQ(ports[lv2port::controlPort(param::kUPrcDcy1)].unit, LV2_UNITS__s);
    EXPECT_EQ(ports[lv2port::controlPort(param::kVibSpeed)].unit, LV2_UNITS__hz);
    EXPECT_EQ(ports[lv2port::controlPort(param::kTune)].unit, LV2_UNITS__cent);
    EXPECT_EQ(ports[lv2port::controlPort(param::kVibDepth)].unit, "");  // not monotonic in the step
}

TEST(Lv2Description, PresetsAreTheFactoryProgramsInOrderWithEveryPort) {
    lv2rig::Lv2Copy lv2 = lv2rig::loadLv2();
    const auto& presets = lv2.plugin->presets();
    ASSERT_EQ(presets.size(), static_cast<std::size_t>(param::kPrograms));
    host::lv2::UridMap& urids = lv2.plugin->urids();
    for (int program = 0; program < param::kPrograms; ++program) {
        SCOPED_TRACE(presets[static_cast<std::size_t>(program)].label);
        char uri[96];
        // Program 0 gets the suffix 01 and program 9 the suffix 10; the label's first three
        // characters follow the same count.
        std::snprintf(uri, sizeof uri, "%s%02d", lv2port::kPresetUriPrefix, program + 1);
        EXPECT_EQ(presets[static_cast<std::size_t>(program)].uri, uri);
        EXPECT_EQ(presets[static_cast<std::size_t>(program)].label.substr(0, 3),
                  (program < 9 ? "0" : "") + std::to_string(program + 1) + " ");
        LilvNode* node = lilv_new_uri(lv2.plugin->world(), uri);
        // The state is mapped with the same URID map that gives floatType below, otherwise the
        // type numbers could not be compared.
        LilvState* state = lilv_state_new_from_world(lv2.plugin->world(), urids.mapFeature(), node);
        lilv_node_free(node);
        ASSERT_NE(state, nullptr);
        std::map<std::string, float> values;
        // lilv takes a plain function pointer, so the lambda can capture nothing and reaches the
        // map and the type through this struct.
        struct Context {
            std::map<std::string, float>* values;
            LV2_URID floatType;
        } context{&values, urids.map(LV2_ATOM__Float)};
        lilv_state_emit_port_values(
            state,
            [](const char* symbol, void* user, const void* value, uint32_t size, uint32_t type) {
                auto* c = static_cast<Context*>(user);
                // A value of another type or size stays NaN but is still entered under its symbol,
                // so it counts as present and goes on to the step comparison.
                float v = NAN;
                if (type == c->floatType && size == sizeof v) std::memcpy(&v, value, sizeof v);
                (*c->values)[symbol] = v;
            },
            &context);
        lilv_state_free(state);
        // The map holds a symbol once however often it is emitted, so a repeated port cannot make
        // up for a missing one.
        ASSERT_EQ(values.size(), lv2port::kControlCount);
        // Values are compared as steps, so a preset's number need not equal the model's float bit
        // for bit.
        for (int i = 0; i < param::kCount; ++i)
            EXPECT_EQ(lv2port::stepOfPortValue(i, values[lv2port::kControlSymbols[i]]),
                      factoryStep(program, i))
                << lv2port::kControlSymbols[i];
    }
}

}  // namespace
