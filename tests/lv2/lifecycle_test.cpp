// The LV2 instrument under a host's whole life cycle and its bad input:
// ports connected late and moved every run, deactivate and activate, the
// least a host may give, many instances, blocks longer than announced,
// atom buffers too small or of other types, port values and states that
// are out of range, missing or extra; what the organ moves itself reaching
// the notify port and the state.
#include <gtest/gtest.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <thread>

#include "host/lv2/lv2_session.h"
#include "lv2/organ_ports.h"
#include "lv2/port_values.h"
#include "lv2_rig.h"
#include "params/factory_programs.h"

namespace {

using lv2rig::Render;
constexpr std::uint32_t kControls = lv2port::kControlCount;

// One instance on raw buffers, every call the test's own.
class Raw {
public:
    explicit Raw(bool withOptions = true, bool connectNow = true) : copy(lv2rig::loadLv2()) {
        host::lv2::UridMap& urids = copy.plugin->urids();
        features.push_back({LV2_URID__map, urids.mapFeature()});
        if (withOptions) {
            options.push_back({LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_BUF_SIZE__maxBlockLength), sizeof block,
                               urids.map(LV2_ATOM__Int), &block});
            options.push_back({LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr});
            features.push_back({LV2_OPTIONS__options, options.data()});
        }
        for (const LV2_Feature& f : features) pointers.push_back(&f);
        pointers.push_back(nullptr);
        instance = lilv_plugin_instantiate(copy.plugin->plugin(), 44100, pointers.data());
        if (instance == nullptr) return;
        d = lilv_instance_get_descriptor(instance);
        h = lilv_instance_get_handle(instance);
        for (std::uint32_t i = 0; i < kControls; ++i)
            controls[i] = lv2port::portValue(
                static_cast<int>(i),
                params::stepOf(static_cast<int>(i), params::kFactoryPrograms[0].values[i]));
        for (auto& a : audio) a.assign(8192, 0.0f);
        if (connectNow) connect();
    }
    ~Raw() {
        if (instance == nullptr) return;
        if (active) d->deactivate(h);
        lilv_instance_free(instance);
    }
    LV2_URID map(const char* uri) { return copy.plugin->urids().map(uri); }

    void connect() {
        d->connect_port(h, lv2port::kMidiIn, in);
        for (std::uint32_t o = 0; o < 4; ++o) d->connect_port(h, lv2port::kManualLeft + o, audio[o].data());
        for (std::uint32_t i = 0; i < kControls; ++i)
            d->connect_port(h, lv2port::kFirstControl + i, &controls[i]);
        d->connect_port(h, lv2port::kNotify, out);
    }
    void activate() {
        d->activate(h);
        active = true;
    }
    void deactivate() {
        d->deactivate(h);
        active = false;
    }
    // Empty input, the whole output buffer offered.
    void clear(std::uint32_t outCapacity = sizeof out - sizeof(LV2_Atom)) {
        clearInput();
        auto* o = reinterpret_cast<LV2_Atom*>(out);
        o->type = map(LV2_ATOM__Chunk);
        o->size = outCapacity;
    }
    void clearInput() {
        auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(in);
        seq->atom.type = map(LV2_ATOM__Sequence);
        seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
        seq->body.unit = 0;
        seq->body.pad = 0;
    }
    void event(std::uint32_t frame, LV2_URID type, const std::uint8_t* bytes, std::uint32_t size) {
        struct {
            LV2_Atom_Event e;
            std::uint8_t data[64];
        } ev{};
        ev.e.time.frames = frame;
        ev.e.body.type = type;
        ev.e.body.size = size;
        std::memcpy(ev.data, bytes, size);
        // Appended by hand: the buffer is larger than the struct the header names.
        auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(in);
        const std::uint32_t at = sizeof(LV2_Atom) + lv2_atom_pad_size(seq->atom.size);
        const std::uint32_t length = static_cast<std::uint32_t>(sizeof(LV2_Atom_Event)) + size;
        if (at + length > sizeof in) return;
        std::memcpy(in + at, &ev, length);
        seq->atom.size = at - static_cast<std::uint32_t>(sizeof(LV2_Atom)) + lv2_atom_pad_size(length);
    }
    void midi(std::uint32_t frame, std::uint8_t a, std::uint8_t b, std::uint8_t c) {
        const std::uint8_t bytes[3] = {a, b, c};
        event(frame, map(LV2_MIDI__MidiEvent), bytes, 3);
    }
    void run(std::uint32_t frames, Render* render = nullptr) {
        auto* o = reinterpret_cast<LV2_Atom*>(out);
        o->type = map(LV2_ATOM__Chunk);
        o->size = sizeof out - sizeof(LV2_Atom);
        d->run(h, frames);
        if (render) {
            render->resize(4);
            for (int c = 0; c < 4; ++c)
                (*render)[c].insert((*render)[c].end(), audio[c].begin(), audio[c].begin() + frames);
        }
        clearInput();
    }
    // The patch:Set properties (port symbols) and values on the notify port.
    std::map<std::string, float> notifications() {
        std::map<std::string, float> found;
        const auto* seq = reinterpret_cast<const LV2_Atom_Sequence*>(out);
        if (seq->atom.type != map(LV2_ATOM__Sequence)) return found;
        LV2_ATOM_SEQUENCE_FOREACH(seq, ev) {
            const auto* object = reinterpret_cast<const LV2_Atom_Object*>(&ev->body);
            const LV2_Atom* property = nullptr;
            const LV2_Atom* value = nullptr;
            lv2_atom_object_get(object, map(LV2_PATCH__property), &property, map(LV2_PATCH__value), &value,
                                0);
            if (object->body.otype != map(LV2_PATCH__Set) || !property || !value) continue;
            const std::string uri =
                copy.plugin->urids().unmap(reinterpret_cast<const LV2_Atom_URID*>(property)->body);
            found[uri.substr(std::strlen(lv2port::kPropertyUriPrefix))] =
                reinterpret_cast<const LV2_Atom_Float*>(value)->body;
        }
        return found;
    }

    // The state as key URI -> (type URI, bytes).
    using State = std::map<std::string, std::pair<std::string, std::vector<std::uint8_t>>>;
    State save() {
        const auto* state = static_cast<const LV2_State_Interface*>(d->extension_data(LV2_STATE__interface));
        State saved;
        struct Context {
            Raw* self;
            State* saved;
        } context{this, &saved};
        state->save(
            h,
            [](LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t type,
               uint32_t) {
                auto* c = static_cast<Context*>(handle);
                const auto* bytes = static_cast<const std::uint8_t*>(value);
                (*c->saved)[c->self->copy.plugin->urids().unmap(key)] = {
                    c->self->copy.plugin->urids().unmap(type), {bytes, bytes + size}};
                return LV2_STATE_SUCCESS;
            },
            &context, LV2_STATE_IS_POD, nullptr);
        return saved;
    }
    void restore(const State& given) {
        const auto* state = static_cast<const LV2_State_Interface*>(d->extension_data(LV2_STATE__interface));
        struct Context {
            Raw* self;
            const State* given;
        } context{this, &given};
        state->restore(
            h,
            [](LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type,
               uint32_t* flags) -> const void* {
                auto* c = static_cast<Context*>(handle);
                auto found = c->given->find(c->self->copy.plugin->urids().unmap(key));
                if (found == c->given->end()) return nullptr;
                *size = found->second.second.size();
                *type = c->self->map(found->second.first.c_str());
                *flags = LV2_STATE_IS_POD;
                return found->second.second.data();
            },
            &context, 0, nullptr);
    }
    float savedValue(const State& s, const char* symbol) {
        float v = NAN;
        const auto& bytes = s.at(std::string(lv2port::kPropertyUriPrefix) + symbol).second;
        std::memcpy(&v, bytes.data(), sizeof v);
        return v;
    }

    lv2rig::Lv2Copy copy;
    std::vector<LV2_Options_Option> options;
    std::vector<LV2_Feature> features;
    std::vector<const LV2_Feature*> pointers;
    std::int32_t block = 512;
    LilvInstance* instance = nullptr;
    const LV2_Descriptor* d = nullptr;
    LV2_Handle h = nullptr;
    bool active = false;
    alignas(8) std::uint8_t in[8192] = {};
    alignas(8) std::uint8_t out[65536] = {};
    float controls[kControls] = {};
    std::vector<float> audio[4];
};

std::vector<std::uint8_t> floatBytes(float v) {
    std::vector<std::uint8_t> b(sizeof v);
    std::memcpy(b.data(), &v, sizeof v);
    return b;
}

// Notes on the three divisions and a release, in blocks of 512.
Render play(Raw& raw, int blocks, std::uint8_t note = 60) {
    Render render;
    raw.clear();
    for (int b = 0; b < blocks; ++b) {
        if (b == 0) {
            raw.midi(0, 0x90, note, 100);
            raw.midi(17, 0x91, note - 12, 90);
            raw.midi(300, 0x92, 36, 100);
        }
        if (b == blocks / 2) raw.midi(5, 0x80, note, 0);
        raw.run(512, &render);
    }
    return render;
}

TEST(Lv2Lifecycle, PortsConnectedAfterActivateAndNewBuffersEveryRunSoundTheSame) {
    Raw reference;
    reference.activate();
    const Render expected = play(reference, 40);

    Raw late(true, false);
    late.activate();
    late.connect();
    Render moved;
    late.clear();
    std::vector<float> buffers[2][4];
    for (auto& set : buffers)
        for (auto& b : set) b.assign(512, 0.0f);
    for (int b = 0; b < 40; ++b) {
        // Every run other output buffers, and the inputs copied elsewhere.
        for (std::uint32_t o = 0; o < 4; ++o)
            late.d->connect_port(late.h, lv2port::kManualLeft + o, buffers[b % 2][o].data());
        float controls[kControls];
        std::memcpy(controls, late.controls, sizeof controls);
        for (std::uint32_t i = 0; i < kControls; ++i)
            late.d->connect_port(late.h, lv2port::kFirstControl + i, &controls[i]);
        if (b == 0) {
            late.midi(0, 0x90, 60, 100);
            late.midi(17, 0x91, 48, 90);
            late.midi(300, 0x92, 36, 100);
        }
        if (b == 20) late.midi(5, 0x80, 60, 0);
        late.d->run(late.h, 512);
        late.clear();
        moved.resize(4);
        for (int o = 0; o < 4; ++o)
            moved[o].insert(moved[o].end(), buffers[b % 2][o].begin(), buffers[b % 2][o].end());
    }
    EXPECT_EQ(lv2rig::firstDifference(expected, moved), -1);
}

// A host may keep the control values in one array or each in a record of
// its own, and move them: every port's change is seen in each layout,
// also on the ports at the end of an array and on one kept apart from it.
TEST(Lv2Lifecycle, EveryPortChangeIsSeenWhereverTheHostKeepsTheValues) {
    enum class Layout { oneArray, records, oneArrayButTheLast };
    struct Record {
        float value;
        std::uint32_t other[3];
    };
    std::vector<Record> records(kControls);
    float apart = 0.0f;
    Raw raw;
    float* where[kControls];
    for (std::uint32_t i = 0; i < kControls; ++i) where[i] = &raw.controls[i];
    const auto connect = [&](Layout layout) {
        for (std::uint32_t i = 0; i < kControls; ++i) {
            float* now = layout == Layout::records                                    ? &records[i].value
                         : layout == Layout::oneArrayButTheLast && i == kControls - 1 ? &apart
                                                                                      : &raw.controls[i];
            *now = *where[i];  // the values go where the host moves them
            where[i] = now;
            raw.d->connect_port(raw.h, lv2port::kFirstControl + i, now);
        }
    };
    // The state's values are the steps the organ took from the ports.
    const auto sameAsPorts = [&](const char* when) {
        const Raw::State s = raw.save();
        for (std::uint32_t i = 0; i < kControls; ++i)
            if (raw.savedValue(s, lv2port::kControlSymbols[i]) != *where[i])
                return testing::AssertionFailure() << lv2port::kControlSymbols[i] << " " << when;
        return testing::AssertionSuccess();
    };
    raw.activate();
    raw.clear();
    raw.run(64);
    const char* names[] = {"one array", "records", "one array but the last"};
    for (Layout layout : {Layout::records, Layout::oneArray, Layout::oneArrayButTheLast, Layout::oneArray}) {
        const char* name = names[static_cast<int>(layout)];
        connect(layout);
        raw.run(64);
        ASSERT_TRUE(sameAsPorts(name));
        for (std::uint32_t i = 0; i < kControls; ++i) {
            const int p = static_cast<int>(i);
            *where[i] = lv2port::portValue(
                p, (lv2port::stepOfPortValue(p, *where[i]) + 1) % (param::highestStep(p) + 1));
            raw.run(64);
            ASSERT_TRUE(sameAsPorts(name)) << "after a change of " << lv2port::kControlSymbols[i];
        }
    }
}

TEST(Lv2Lifecycle, DeactivateAndActivateGiveAFreshInstancesOutput) {
    Raw fresh;
    fresh.activate();
    const Render expected = play(fresh, 30);

    Raw used;
    used.activate();
    play(used, 25, 72);  // notes still sounding when it stops
    used.deactivate();
    used.activate();
    EXPECT_EQ(lv2rig::firstDifference(expected, play(used, 30)), -1);
}

TEST(Lv2Lifecycle, TheUridMapAloneIsEnoughAndNothingLessIs) {
    Raw bare(false);
    ASSERT_NE(bare.instance, nullptr);
    bare.activate();
    // Without a block length the organ keeps its own, 1024 frames: a VST 2
    // session with blocks of 1024 renders the same.
    host::SessionSettings settings;
    settings.blockSize = 1024;
    const std::vector<host::TimedMidiEvent> events = {{0, 3, {0x90, 60, 100}}, {1500, 3, {0x91, 55, 80}}};
    const Render vst = lv2rig::renderVst(settings, events, 1024 * 8);
    Render lv2;
    bare.clear();
    for (int b = 0; b < 8; ++b) {
        if (b == 0) bare.midi(0, 0x90, 60, 100);
        if (b == 1) bare.midi(1500 - 1024, 0x91, 55, 80);
        bare.run(1024, &lv2);
    }
    EXPECT_EQ(lv2rig::firstDifference(vst, lv2), -1);

    lv2rig::Lv2Copy copy = lv2rig::loadLv2();
    const LV2_Feature* none[] = {nullptr};
    EXPECT_EQ(lilv_plugin_instantiate(copy.plugin->plugin(), 44100, none), nullptr);
}

TEST(Lv2Lifecycle, AHundredInstancesAtOnce) {
    std::vector<std::unique_ptr<Raw>> instances;
    for (int i = 0; i < 100; ++i) {
        instances.push_back(std::make_unique<Raw>());
        ASSERT_NE(instances.back()->instance, nullptr) << "instance " << i;
        instances.back()->activate();
    }
    for (auto& raw : instances) {
        raw->clear();
        raw->midi(0, 0x90, 60, 100);
        raw->run(512);
    }
    // Each its own organ: the same note sounds the same in the first and the last.
    EXPECT_EQ(std::memcmp(instances[0]->audio[0].data(), instances[99]->audio[0].data(), 512 * sizeof(float)),
              0);
    float peak = 0;
    for (float x : instances[99]->audio[0]) peak = std::max(peak, std::fabs(x));
    EXPECT_GT(peak, 0.0f);
}

TEST(Lv2Lifecycle, ABlockLongerThanAnnouncedIsRenderedInPiecesOfTheAnnouncedLength) {
    host::SessionSettings settings;
    settings.blockSize = 256;
    std::vector<host::TimedMidiEvent> events = {{0, 3, {0x90, 60, 100}},
                                                {700, 3, {0x91, 48, 90}},
                                                {2047, 3, {0x92, 36, 100}},
                                                {5000, 3, {0x80, 60, 0}}};
    const std::uint64_t frames = 4096 * 3;
    // Events inside the long run stay on their frames.
    EXPECT_EQ(lv2rig::firstDifference(lv2rig::renderVst(settings, events, frames),
                                      lv2rig::renderLv2(settings, events, frames, {4096, 0, 1000, 3000})),
              -1);
}

TEST(Lv2BadInput, AtomBuffersTooSmallOrOfOtherTypesAreSkipped) {
    Raw clean, junk;
    clean.activate();
    junk.activate();
    Render expected, got;
    const LV2_URID midi = junk.map(LV2_MIDI__MidiEvent);
    const std::uint8_t longMessage[6] = {0x90, 64, 100, 0x90, 67, 100};
    const std::uint8_t sysex[4] = {0xF0, 0x7E, 0x01, 0xF7};
    const float number = 1.0f;
    for (int b = 0; b < 20; ++b) {
        clean.clear();
        junk.clear(
            b % 3 == 0 ? 4 : sizeof junk.out - sizeof(LV2_Atom));  // a notify buffer too small for a header
        if (b == 1) {
            clean.midi(10, 0x90, 60, 100);
            junk.event(3, junk.map(LV2_ATOM__Float), reinterpret_cast<const std::uint8_t*>(&number),
                       sizeof number);
            junk.midi(10, 0x90, 60, 100);
            junk.event(10, midi, longMessage, sizeof longMessage);
            junk.event(11, midi, sysex, sizeof sysex);
            junk.event(12, midi, sysex, 0);
        }
        if (b == 5) {
            // An input too small for a sequence's header, and one of another type.
            reinterpret_cast<LV2_Atom*>(junk.in)->size = 4;
        }
        if (b == 6) reinterpret_cast<LV2_Atom*>(junk.in)->type = junk.map(LV2_ATOM__Chunk);
        clean.d->run(clean.h, 512);
        junk.d->run(junk.h, 512);
        expected.resize(4);
        got.resize(4);
        for (int o = 0; o < 4; ++o) {
            expected[o].insert(expected[o].end(), clean.audio[o].begin(), clean.audio[o].begin() + 512);
            got[o].insert(got[o].end(), junk.audio[o].begin(), junk.audio[o].begin() + 512);
        }
        if (b % 3 == 0) {
            EXPECT_EQ(reinterpret_cast<LV2_Atom*>(junk.out)->size, 0u);
        }
    }
    EXPECT_EQ(lv2rig::firstDifference(expected, got), -1);
}

TEST(Lv2BadInput, PortValuesTakeTheNearestStepAndNotANumberChangesNothing) {
    Raw raw;
    raw.activate();
    raw.clear();
    raw.controls[0] = 100.0f;     // above the range: the top
    raw.controls[1] = -3.0f;      // below: the lowest
    raw.controls[2] = 2.2f;       // between steps: the nearest, 2 1/3
    raw.controls[20] = NAN;       // kept
    raw.controls[14] = 1.0f;      // seconds: the nearest decay step
    raw.controls[40] = 2.6f;      // a named step: 3
    raw.controls[73] = INFINITY;  // the top
    raw.run(64);
    const Raw::State s = raw.save();
    EXPECT_EQ(raw.savedValue(s, "upper_s1"), 8.0f);
    EXPECT_EQ(raw.savedValue(s, "upper_s3"), 0.0f);
    EXPECT_EQ(raw.savedValue(s, "upper_h1"), lv2port::portValue(2, 7));
    EXPECT_EQ(raw.savedValue(s, "lower_s1"),
              lv2port::portValue(20, params::stepOf(20, params::kFactoryPrograms[0].values[20])));
    EXPECT_EQ(raw.savedValue(s, "vib_mode"), 3.0f);
    EXPECT_EQ(raw.savedValue(s, "tune"), lv2port::portInfo(73).maximum);
    const float decay = raw.savedValue(s, "upper_perc1_decay");
    for (std::int32_t step = 0; step <= param::highestStep(14); ++step)
        EXPECT_LE(std::fabs(decay - 1.0f), std::fabs(lv2port::portValue(14, step) - 1.0f) + 1e-6f);
}

TEST(Lv2State, ASavedSessionReopensWithWhatTheOrganMovedItself) {
    Raw first;
    first.activate();
    first.clear();
    first.controls[5] = 4.0f;    // upper_h4, a port the host moved
    first.midi(0, 0xB0, 12, 0);  // the organ moves upper_s1 to 0 by a controller
    first.run(256);
    const auto moved = first.notifications();
    ASSERT_EQ(moved.count("upper_s1"), 1u);
    EXPECT_EQ(moved.at("upper_s1"), 0.0f);
    const Raw::State saved = first.save();

    // The host reopens: ports as it saved them (upper_s1 still at 8), then the state.
    Raw second;
    std::memcpy(second.controls, first.controls, sizeof second.controls);
    second.restore(saved);
    second.activate();
    second.clear();
    second.run(256);
    EXPECT_EQ(second.save(), saved);
    // Told to the UI as well.
    EXPECT_EQ(second.notifications().size(), kControls);

    // The same sound: both play one chord from here on.
    Render a, b;
    for (Raw* r : {&first, &second}) {
        r->deactivate();
        r->activate();
    }
    a = play(first, 10);
    b = play(second, 10);
    EXPECT_EQ(lv2rig::firstDifference(a, b), -1);
}

TEST(Lv2State, MissingExtraAndOutOfRangeValuesAreDefined) {
    Raw raw;
    const Raw::State before = raw.save();
    Raw::State given;
    const std::string p = lv2port::kPropertyUriPrefix;
    given[p + "upper_s1"] = {LV2_ATOM__Float, floatBytes(-7.0f)};           // out of range: 0
    given[p + "tune"] = {LV2_ATOM__Float, floatBytes(NAN)};                 // kept
    given[p + "vib_mode"] = {LV2_ATOM__Int, {1, 0, 0, 0}};                  // another type: kept
    given[p + "lower_s1"] = {LV2_ATOM__Float, {1, 2}};                      // too short: kept
    given[p + "no_such_thing"] = {LV2_ATOM__Float, floatBytes(1.0f)};       // extra: ignored
    given[p + "program"] = {LV2_ATOM__Int, {40, 0, 0, 0}};                  // no such program: kept
    given[p + "portSteps"] = {LV2_ATOM__Vector, {4, 0, 0, 0, 1, 0, 0, 0}};  // a vector without elements
    raw.restore(given);
    const Raw::State after = raw.save();
    EXPECT_EQ(raw.savedValue(after, "upper_s1"), 0.0f);
    for (const char* same : {"tune", "vib_mode", "lower_s1", "upper_s3"})
        EXPECT_EQ(raw.savedValue(after, same), raw.savedValue(before, same)) << same;
    EXPECT_EQ(after.at(p + "program"), before.at(p + "program"));
    EXPECT_EQ(after.count(p + "no_such_thing"), 0u);
}

TEST(Lv2Notify, AMidiProgramChangeTellsEveryParameterAsFarAsTheBufferHolds) {
    Raw raw;
    raw.activate();
    raw.clear(2000);  // room for a few dozen
    raw.midi(0, 0xC0, 7, 0);
    raw.d->run(raw.h, 64);
    std::map<std::string, float> told = raw.notifications();
    EXPECT_GT(told.size(), 0u);
    EXPECT_LT(told.size(), kControls);
    for (int run = 0; run < 10 && told.size() < kControls; ++run) {
        raw.clear(2000);
        raw.d->run(raw.h, 64);
        for (const auto& [symbol, value] : raw.notifications()) told[symbol] = value;
    }
    ASSERT_EQ(told.size(), kControls);
    for (int i = 0; i < static_cast<int>(kControls); ++i)
        EXPECT_EQ(told.at(lv2port::kControlSymbols[i]),
                  lv2port::portValue(i, params::stepOf(i, params::kFactoryPrograms[7].values[i])))
            << lv2port::kControlSymbols[i];
}

}  // namespace

namespace {

// Hosts save a session while the audio runs: the state is read whole, word
// by word, while run() changes it (the thread-sanitizer stage runs this).
TEST(Lv2Threads, SavingWhileTheAudioRunsAndMovesParameters) {
    Raw raw;
    raw.activate();
    std::atomic<bool> done{false};
    std::atomic<int> saves{0};
    std::thread audio([&] {
        // 400 blocks, and on until the other thread has saved a few times,
        // so that the two overlap however the threads are scheduled.
        for (int b = 0; b < 400 || saves.load() < 20; ++b) {
            raw.clearInput();
            raw.midi(0, 0xB0, 12, static_cast<std::uint8_t>((b * 13) % 128));  // the organ moves upper_s1
            raw.midi(1, 0xB0, 85, static_cast<std::uint8_t>((b * 7) % 128));
            if (b % 50 == 0) raw.midi(2, 0xC0, static_cast<std::uint8_t>((b / 50) % 32), 0);
            raw.controls[3] = static_cast<float>(b % 9);  // and the host a port
            raw.run(64);
        }
        done = true;
    });
    while (!done) {
        const Raw::State s = raw.save();
        EXPECT_EQ(s.size(), kControls + 2);
        const float v = raw.savedValue(s, "upper_s1");
        EXPECT_TRUE(v >= 0.0f && v <= 8.0f);
        ++saves;
    }
    audio.join();
    EXPECT_GE(saves.load(), 20);
}

}  // namespace

namespace {

// The configuration file and the debug log lie in the bundle's folder: the
// skipped events are counted there, when the host next calls outside the
// audio (here deactivate). (The golden scenarios with configuration files
// render through the bundle in lv2_same_samples_tests.)
TEST(Lv2Diagnostics, SkippedEventsGoToTheDebugLogInTheBundle) {
    host::TempFolder scratch;
    std::string error;
    ASSERT_TRUE(scratch.create(error)) << error;
    {
        std::FILE* f = std::fopen((scratch.path() + "/Varnoxel.tcv").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("CfgFlags 2\n", f);
        std::fclose(f);
    }
    lv2rig::Lv2Copy lv2 = lv2rig::loadLv2(scratch.path() + "/Varnoxel.tcv");
    host::lv2::InstanceOptions options;
    ASSERT_TRUE(lv2.plugin->instantiate(options, error)) << error;
    lv2.plugin->activate();
    const std::uint8_t longMessage[5] = {0x90, 60, 100, 0x90, 64};
    const std::uint8_t note[3] = {0x90, 60, 100};
    lv2.plugin->addMidiEvent(0, longMessage, 5);
    lv2.plugin->addMidiEvent(1, note, 3);
    lv2.plugin->addMidiEvent(2, longMessage, 4);
    lv2.plugin->run(512);
    lv2.plugin->deactivate();
    std::FILE* log = std::fopen((lv2.folder->path() + "/Varnoxel.dbg").c_str(), "r");
    ASSERT_NE(log, nullptr) << "no debug log in the bundle";
    char line[256] = {};
    std::string text;
    while (std::fgets(line, sizeof line, log)) text += line;
    std::fclose(log);
    EXPECT_NE(text.find("events skipped: not MIDI, empty or longer than three bytes: 2"), std::string::npos)
        << text;
}

}  // namespace

namespace {

// A patch:Set of a parameter's property on the input moves the organ's value
// as a controller does: the port stays, the state and notify follow.
TEST(Lv2Notify, APatchSetOnTheInputMovesTheParameterAndIsToldBack) {
    Raw raw;
    raw.activate();
    raw.clear();
    raw.run(64);  // the first run tells every value
    EXPECT_EQ(raw.notifications().size(), kControls);
    struct {
        LV2_Atom_Event event;
        std::uint8_t body[128];
    } message{};
    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, raw.copy.plugin->urids().mapFeature());
    lv2_atom_forge_set_buffer(&forge, message.body, sizeof message.body);
    LV2_Atom_Forge_Frame frame;
    lv2_atom_forge_object(&forge, &frame, 0, raw.map(LV2_PATCH__Set));
    lv2_atom_forge_key(&forge, raw.map(LV2_PATCH__property));
    lv2_atom_forge_urid(&forge, raw.map((std::string(lv2port::kPropertyUriPrefix) + "vib_mode").c_str()));
    lv2_atom_forge_key(&forge, raw.map(LV2_PATCH__value));
    lv2_atom_forge_float(&forge, 1.0f);
    lv2_atom_forge_pop(&forge, &frame);
    const auto* atom = reinterpret_cast<const LV2_Atom*>(message.body);
    raw.clearInput();
    raw.event(5, atom->type, message.body + sizeof(LV2_Atom), atom->size);
    raw.run(64);
    const auto told = raw.notifications();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told.at("vib_mode"), 1.0f);
    EXPECT_EQ(raw.savedValue(raw.save(), "vib_mode"), 1.0f);
}

}  // namespace
