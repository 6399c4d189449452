#include "lv2/organ_lv2.h"

#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/vector_unit.h"
#include "lv2/port_values.h"
#include "platform/report.h"

#ifdef VARNOXEL_VECTOR_PATH
#include <immintrin.h>
#endif

namespace {

// A patch:Set of one parameter in a sequence: the event's header, the
// object's, and two properties with a URID and a float, each padded to 8.
constexpr std::uint32_t kNotificationBytes =
    sizeof(LV2_Atom_Event) + sizeof(LV2_Atom_Object_Body) + 2 * (sizeof(LV2_Atom_Property_Body) + 8);

#ifdef VARNOXEL_VECTOR_PATH
// Whether the control ports, one array, hold other words than those last
// seen: 32 bytes at a time and the last 8 as one word, a few instructions
// for what every run asks.
static_assert(lv2port::kControlCount * sizeof(float) % 32 == 8);
__attribute__((target("avx2"))) bool portWordsDifferWide(const float* ports, const std::uint32_t* last) {
    constexpr std::size_t kWide = lv2port::kControlCount / 8 * 8;
    __m256i differ = _mm256_setzero_si256();
#pragma GCC unroll 9
    for (std::size_t i = 0; i < kWide; i += 8)
        differ = _mm256_or_si256(
            differ, _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(ports + i)),
                                     _mm256_loadu_si256(reinterpret_cast<const __m256i*>(last + i))));
    std::uint64_t port, seen;
    std::memcpy(&port, ports + kWide, sizeof port);
    std::memcpy(&seen, last + kWide, sizeof seen);
    return !_mm256_testz_si256(differ, differ) || port != seen;
}
#endif

bool portWordsDifferScattered(const float* const* ports, const std::uint32_t* last) {
    std::uint32_t differ = 0;
    for (std::size_t index = 0; index < lv2port::kControlCount; ++index)
        differ |= std::bit_cast<std::uint32_t>(*ports[index]) ^ last[index];
    return differ != 0;
}

}  // namespace

OrganLv2::OrganLv2(double sampleRate, const LV2_URID_Map& map, const LV2_Feature* const* features,
                   const ModuleFiles& moduleFiles)
    : files(moduleFiles),
      debugLog(files.debugLogPath, files.configuration),
      organ(files.configuration, *this),
      handOver(store, organ, HandOver::Timing::handedOver, *this),
      wideCompare(vectorUnitAvailable()) {
    LV2_URID_Map_Handle h = map.handle;
    uris.atomSequence = map.map(h, LV2_ATOM__Sequence);
    uris.atomFloat = map.map(h, LV2_ATOM__Float);
    uris.atomInt = map.map(h, LV2_ATOM__Int);
    uris.atomVector = map.map(h, LV2_ATOM__Vector);
    uris.midiEvent = map.map(h, LV2_MIDI__MidiEvent);
    uris.atomObject = map.map(h, LV2_ATOM__Object);
    uris.atomUrid = map.map(h, LV2_ATOM__URID);
    uris.patchSet = map.map(h, LV2_PATCH__Set);
    uris.patchProperty = map.map(h, LV2_PATCH__property);
    uris.patchValue = map.map(h, LV2_PATCH__value);
    char uri[160];
    std::snprintf(uri, sizeof uri, "%sprogram", lv2port::kPropertyUriPrefix);
    uris.program = map.map(h, uri);
    std::snprintf(uri, sizeof uri, "%sportSteps", lv2port::kPropertyUriPrefix);
    uris.portSteps = map.map(h, uri);
    for (int index = 0; index < param::kCount; ++index) {
        std::snprintf(uri, sizeof uri, "%s%s", lv2port::kPropertyUriPrefix, lv2port::kControlSymbols[index]);
        uris.parameter[index] = map.map(h, uri);
    }
    lv2_atom_forge_init(&forge, const_cast<LV2_URID_Map*>(&map));
    for (auto& step : portSteps) step.store(-1, std::memory_order_relaxed);
    for (int index = 0; index < param::kCount; ++index) controls[index] = &detached[index];
    // The port table is built here, not in the first run.
    (void)lv2port::portInfo(0);

    // As the VST 2 build starts: program 0, suspended and resumed; then the
    // host's rate and block size.
    handOver.loadProgram(0, Work::now);
    organ.suspend();
    organ.resume();
    organ.setSampleRate(static_cast<float>(sampleRate));

    std::int32_t maxBlock = 0, nominalBlock = 0;
    const LV2_Options_Option* options = nullptr;
    for (const LV2_Feature* const* f = features; f != nullptr && *f != nullptr; ++f)
        if (std::strcmp((*f)->URI, LV2_OPTIONS__options) == 0)
            options = static_cast<const LV2_Options_Option*>((*f)->data);
    const LV2_URID maxKey = map.map(h, LV2_BUF_SIZE__maxBlockLength);
    const LV2_URID nominalKey = map.map(h, LV2_BUF_SIZE__nominalBlockLength);
    for (const LV2_Options_Option* o = options; o != nullptr && o->key != 0; ++o) {
        if (o->type != uris.atomInt || o->size < sizeof(std::int32_t) || o->value == nullptr) continue;
        std::int32_t value;
        std::memcpy(&value, o->value, sizeof value);
        if (o->key == maxKey) maxBlock = value;
        if (o->key == nominalKey) nominalBlock = value;
    }
    // The largest block the host announces; without one the organ keeps its
    // own, and longer blocks are rendered in pieces of it.
    if (maxBlock > 0)
        organ.setBlockSize(maxBlock);
    else if (nominalBlock > 0)
        organ.setBlockSize(nominalBlock);
}

OrganLv2::~OrganLv2() {
    showDueReports();
    if (organ.configuration()[ConfigKey::CfgFlags] & kCfgFlagWriteDump)
        writeDump(files.dumpPath, store, organ.configuration());
    debugLog.close();
}

void OrganLv2::connectPort(std::uint32_t port, void* data) {
    if (port == lv2port::kMidiIn)
        midiIn = static_cast<const LV2_Atom_Sequence*>(data);
    else if (port >= lv2port::kManualLeft && port <= lv2port::kPedalRight) {
        audio[port - lv2port::kManualLeft] = static_cast<float*>(data);
        outputs = audio[0] && audio[1] && audio[2] && audio[3];
    } else if (lv2port::isControlPort(port)) {
        // A port taken away keeps the value last seen: no change.
        const int index = lv2port::parameterOfPort(port);
        detached[index] = std::bit_cast<float>(lastPortWords[index]);
        const float* value = data != nullptr ? static_cast<const float*>(data) : &detached[index];
        portsMoved |= value != controls[index];
        controls[index] = value;
    } else if (port == lv2port::kNotify)
        notify = static_cast<LV2_Atom_Sequence*>(data);
}

// ---- Set-up: like the VST 2 build's resume and suspend, each after the
// hand-over of what came before ----

void OrganLv2::activate() {
    showDueReports();
    if (played) startAfresh();
    // What the host set on the ports before: as the VST 2 build's changes
    // before resume.
    takePortChanges();
    handOver.handOverChanges();
    organ.resume();
}

// A host that deactivates and activates again hears what a new instance
// with these values would play: the organ is made anew (activation may
// allocate) and takes the stored steps in the order of a program load, as
// the constructor does.
void OrganLv2::startAfresh() {
    handOver.handOverChanges();
    const float rate = organ.sampleRate();
    const std::int32_t block = organ.blockSize();
    organ.~Organ();
    new (&organ) Organ(files.configuration, *this);
    for (int index : param::kLoadOrder) organ.applyParameter(index, store.step(index));
    organ.suspend();
    organ.resume();
    organ.setSampleRate(rate);
    organ.setBlockSize(block);
    played = false;
}

void OrganLv2::deactivate() {
    handOver.handOverChanges();
    organ.suspend();
    showDueReports();
}

// ---- Audio ----

inline bool OrganLv2::portWordsChanged() const {
    // A port taken away reads the word last seen, so that the array of
    // those compares as the host's does.
    if (portsInOneArray) {
#ifdef VARNOXEL_VECTOR_PATH
        if (wideCompare) return portWordsDifferWide(controls[0], lastPortWords);
#endif
        return std::memcmp(controls[0], lastPortWords, sizeof lastPortWords) != 0;
    }
    return portWordsDifferScattered(controls, lastPortWords);
}

// Most runs change no port, bring no event and have nothing to tell: each
// of those is a check here, and only what came takes the general paths.
void OrganLv2::run(std::uint32_t frames) {
    played = true;
    if (portsMoved || lookAtEveryPort.load(std::memory_order_acquire) || portWordsChanged())
        takePortChanges();
    if (frames <= static_cast<std::uint32_t>(organ.blockSize()) && !eventsCame()) {
        handOver.handOverChanges();
        if (frames > 0 && outputs) organ.render(audio, static_cast<std::int32_t>(frames));
    } else
        renderWithMidi(frames);
    if (moved.empty() && !notifyAll.load(std::memory_order_acquire))
        writeEmptySequence();
    else
        writeNotifications(frames);
}

void OrganLv2::takePortChanges() {
    if (portsMoved) {
        portsMoved = false;
        const auto first = reinterpret_cast<std::uintptr_t>(controls[0]);
        portsInOneArray = true;
        for (int index = 1; index < param::kCount; ++index)
            portsInOneArray &=
                reinterpret_cast<std::uintptr_t>(controls[index]) == first + index * sizeof(float);
    }
    const bool every = lookAtEveryPort.exchange(false, std::memory_order_acquire);
    if (!every && !portWordsChanged()) return;
    // A port whose word stands still keeps its step: only the others are
    // read as steps, unless restore set the steps anew.
    for (int index : param::kLoadOrder) {
        if (controls[index] == &detached[index]) continue;
        const float value = *controls[index];
        const auto word = std::bit_cast<std::uint32_t>(value);
        if (!every && word == lastPortWords[index]) continue;
        lastPortWords[index] = word;
        const std::int32_t step = lv2port::stepOfPortValue(index, value);
        if (step < 0 || step == portSteps[index].load(std::memory_order_relaxed)) continue;
        portSteps[index].store(step, std::memory_order_relaxed);
        handOver.change(index, params::valueOf(index, step), Work::handedOver);
    }
}

// A sequence with an event in it; run(0) takes its events as well.
bool OrganLv2::eventsCame() const {
    const LV2_Atom_Sequence* in = midiIn;
    return in != nullptr && in->atom.type == uris.atomSequence &&
           in->atom.size > sizeof(LV2_Atom_Sequence_Body);
}

void OrganLv2::renderWithMidi(std::uint32_t frames) {
    // A sequence is usable when its header fits. Its time stamps are taken
    // as frames, the only unit the port declares: the unit field is not read,
    // since hosts leave it unset (Ardour does).
    const LV2_Atom_Sequence* in = midiIn;
    const bool events = in != nullptr && in->atom.type == uris.atomSequence &&
                        in->atom.size >= sizeof(LV2_Atom_Sequence_Body);
    const LV2_Atom_Event* next = events ? lv2_atom_sequence_begin(&in->body) : nullptr;
    const auto atEnd = [&](const LV2_Atom_Event* ev) {
        return !events || lv2_atom_sequence_is_end(&in->body, in->atom.size, ev);
    };

    // Run(0) still hands over and takes its events for the block to come,
    // as a VST 2 host's processEvents without a render.
    const std::uint32_t piece = static_cast<std::uint32_t>(organ.blockSize());
    std::uint32_t start = 0;
    do {
        const std::uint32_t count = frames - start < piece ? frames - start : piece;
        handOver.handOverChanges();
        for (; !atEnd(next); next = lv2_atom_sequence_next(next)) {
            const std::int64_t frame = next->time.frames;
            if (count > 0 && frame >= static_cast<std::int64_t>(start + count) && start + count < frames)
                break;
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(next + 1);
            if (next->body.type == uris.atomObject && takePatchSet(next->body)) continue;
            if (next->body.type != uris.midiEvent || next->body.size == 0 || next->body.size > 3) {
                skipped.fetch_add(1, std::memory_order_relaxed);
                continue;
            }
            const std::int64_t offset = frame - static_cast<std::int64_t>(start);
            organ.receiveMidi({static_cast<std::int32_t>(offset < 0 ? 0 : offset), bytes[0],
                               next->body.size > 1 ? bytes[1] : std::uint8_t{0},
                               next->body.size > 2 ? bytes[2] : std::uint8_t{0}});
        }
        if (count > 0 && outputs) {
            float* const out[Organ::kOutputs] = {audio[0] + start, audio[1] + start, audio[2] + start,
                                                 audio[3] + start};
            organ.render(out, static_cast<std::int32_t>(count));
        }
        start += count;
    } while (start < frames);
}

// A host or UI that sets one of the parameters as a property: the organ's
// value moves as by a controller (at the start of the piece being rendered)
// and the host's port stays where it is; told back on notify.
bool OrganLv2::takePatchSet(const LV2_Atom& atom) {
    const auto& object = reinterpret_cast<const LV2_Atom_Object&>(atom);
    if (atom.size < sizeof(LV2_Atom_Object_Body) || object.body.otype != uris.patchSet) return false;
    const LV2_Atom* property = nullptr;
    const LV2_Atom* value = nullptr;
    lv2_atom_object_get(&object, uris.patchProperty, &property, uris.patchValue, &value, 0);
    if (property == nullptr || value == nullptr || property->type != uris.atomUrid ||
        property->size < sizeof(LV2_URID) || value->type != uris.atomFloat || value->size < sizeof(float))
        return false;
    const LV2_URID key = reinterpret_cast<const LV2_Atom_URID*>(property)->body;
    for (int index = 0; index < param::kCount; ++index) {
        if (uris.parameter[index] != key) continue;
        const std::int32_t step =
            lv2port::stepOfPortValue(index, reinterpret_cast<const LV2_Atom_Float*>(value)->body);
        if (step >= 0) handOver.change(index, params::valueOf(index, step), Work::now);
        moved.add(index);
        return true;
    }
    return false;
}

void OrganLv2::writeEmptySequence() {
    LV2_Atom_Sequence* out = notify;
    if (out == nullptr) return;
    if (out->atom.size < sizeof(LV2_Atom_Sequence_Body)) {
        out->atom.size = 0;
        return;
    }
    out->atom.type = uris.atomSequence;
    out->atom.size = sizeof(LV2_Atom_Sequence_Body);
    out->body.unit = 0;
    out->body.pad = 0;
}

void OrganLv2::writeNotifications(std::uint32_t frames) {
    if (notifyAll.exchange(false, std::memory_order_acquire))
        for (int index = 0; index < param::kCount; ++index) moved.add(index);
    LV2_Atom_Sequence* out = notify;
    if (out == nullptr) return;
    const std::uint32_t capacity = out->atom.size;
    if (capacity < sizeof(LV2_Atom_Sequence_Body)) {
        // Too small for a sequence: an empty atom tells the host nothing came.
        out->atom.size = 0;
        return;
    }
    lv2_atom_forge_set_buffer(&forge, reinterpret_cast<std::uint8_t*>(out), sizeof(LV2_Atom) + capacity);
    LV2_Atom_Forge_Frame sequence;
    lv2_atom_forge_sequence_head(&forge, &sequence, 0);
    const std::int64_t time = frames > 0 ? frames - 1 : 0;
    if (!moved.empty())
        for (int index = 0; index < param::kCount; ++index) {
            if (!moved.contains(index)) continue;
            if (forge.offset + kNotificationBytes > forge.size) break;
            LV2_Atom_Forge_Frame object;
            lv2_atom_forge_frame_time(&forge, time);
            lv2_atom_forge_object(&forge, &object, 0, uris.patchSet);
            lv2_atom_forge_key(&forge, uris.patchProperty);
            lv2_atom_forge_urid(&forge, uris.parameter[index]);
            lv2_atom_forge_key(&forge, uris.patchValue);
            lv2_atom_forge_float(&forge, lv2port::portValue(index, store.step(index)));
            lv2_atom_forge_pop(&forge, &object);
            moved.words[index >> 5] &= ~(1u << (index & 31));
        }
    lv2_atom_forge_pop(&forge, &sequence);
}

// ---- What the organ tells the plug-in ----

void OrganLv2::changesMayBeHandedOver() { handOver.handOverAtRampScan(); }

void OrganLv2::controllerSetsParameter(int index, float value) {
    handOver.change(index, value, Work::now);
    if (param::isIndex(index)) moved.add(index);
}

void OrganLv2::programChangeFromMidi(int program) {
    handOver.loadProgram(program, Work::now);
    if (params::ProgramBank::isProgram(program))
        for (int index = 0; index < param::kCount; ++index) moved.add(index);
}

void OrganLv2::reportDue(OrganReport report) { reports.record(report); }

void OrganLv2::allocationFailed(const char* what) { platform::showReport("Out of Memory ??", what); }

void OrganLv2::showDueReports() {
    reports.showDue();
    if (const std::uint32_t merged = handOver.takeOverflowCount())
        debugLog.note("parameter changes found the hand-over full and were merged", merged);
    const std::uint32_t count = skipped.load(std::memory_order_relaxed);
    if (count != skippedReported) {
        debugLog.note("events skipped: not MIDI, empty or longer than three bytes", count - skippedReported);
        skippedReported = count;
    }
}

// ---- State: the organ's values, the current program and the steps last
// seen on the ports ----
//
// A preset's state holds only its program: restoring it loads the program
// from the bank, as the VST 2 build's program change does, and the preset's
// port values that the host sets after it are then no change of step.
//
// A host saves its port values beside the state and restores both. The
// state's values win: restore also sets the steps last seen on the ports to
// the saved ones, so that the ports the host restores to its saved values
// are no change. A port the host sets to another value than it saved is a
// change and wins from the next run on.

LV2_State_Status OrganLv2::save(LV2_State_Store_Function storeValue, LV2_State_Handle handle) {
    showDueReports();
    const std::uint32_t flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    for (int index = 0; index < param::kCount; ++index) {
        const float value = lv2port::portValue(index, store.step(index));
        storeValue(handle, uris.parameter[index], &value, sizeof value, uris.atomFloat, flags);
    }
    const std::int32_t program = store.currentProgram();
    storeValue(handle, uris.program, &program, sizeof program, uris.atomInt, flags);
    struct {
        LV2_Atom_Vector_Body body;
        std::int32_t steps[lv2port::kControlCount];
    } vector{};
    vector.body.child_size = sizeof(std::int32_t);
    vector.body.child_type = uris.atomInt;
    for (int index = 0; index < param::kCount; ++index)
        vector.steps[index] = portSteps[index].load(std::memory_order_relaxed);
    storeValue(handle, uris.portSteps, &vector, sizeof vector, uris.atomVector, flags);
    return LV2_STATE_SUCCESS;
}

LV2_State_Status OrganLv2::restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle) {
    // What is missing, of another type or not a number keeps its value.
    float values[param::kCount];
    bool anyValue = false;
    for (int index = 0; index < param::kCount; ++index) {
        values[index] = store.value(index);
        std::size_t size = 0;
        std::uint32_t type = 0, flags = 0;
        const void* data = retrieve(handle, uris.parameter[index], &size, &type, &flags);
        if (data == nullptr || type != uris.atomFloat || size != sizeof(float)) continue;
        float portValue;
        std::memcpy(&portValue, data, sizeof portValue);
        const std::int32_t step = lv2port::stepOfPortValue(index, portValue);
        if (step >= 0) values[index] = params::valueOf(index, step);
        anyValue = true;
    }
    int program = store.currentProgram();
    bool programGiven = false;
    {
        std::size_t size = 0;
        std::uint32_t type = 0, flags = 0;
        const void* data = retrieve(handle, uris.program, &size, &type, &flags);
        std::int32_t saved;
        if (data != nullptr && type == uris.atomInt && size == sizeof saved) {
            std::memcpy(&saved, data, sizeof saved);
            if (params::ProgramBank::isProgram(saved)) {
                program = saved;
                programGiven = true;
            }
        }
    }
    {
        std::size_t size = 0;
        std::uint32_t type = 0, flags = 0;
        const void* data = retrieve(handle, uris.portSteps, &size, &type, &flags);
        if (data != nullptr && type == uris.atomVector && size >= sizeof(LV2_Atom_Vector_Body)) {
            LV2_Atom_Vector_Body body;
            std::memcpy(&body, data, sizeof body);
            if (body.child_type == uris.atomInt && body.child_size == sizeof(std::int32_t)) {
                const std::size_t count = (size - sizeof body) / sizeof(std::int32_t);
                const auto* bytes = static_cast<const std::uint8_t*>(data) + sizeof body;
                for (std::size_t index = 0; index < count && index < lv2port::kControlCount; ++index) {
                    std::int32_t step;
                    std::memcpy(&step, bytes + index * sizeof step, sizeof step);
                    const int p = static_cast<int>(index);
                    if (step >= 0 && step <= param::highestStep(p))
                        portSteps[index].store(step, std::memory_order_relaxed);
                }
            }
        }
    }
    // A session's values, or a preset's program as the VST 2 build loads it.
    if (anyValue)
        handOver.loadValues(program, values, Work::handedOver);
    else if (programGiven)
        handOver.loadProgram(program, Work::handedOver);
    lookAtEveryPort.store(true, std::memory_order_release);
    notifyAll.store(true, std::memory_order_release);
    return LV2_STATE_SUCCESS;
}
