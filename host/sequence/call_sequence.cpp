/*
 * Turns one seed into a run of calls on a plug-in and folds what comes back into a 64-bit number.
 * Random makes the decisions, Sequence carries them out and Hash collects the answers and samples.
 * A run opens the plug-in, sets rate and block size, resumes, mixes rendering with changes until
 * enough frames are out, renders a short tail and suspends. Every decision draws from the same
 * generator, so adding, removing or reordering a single draw shifts all later ones and gives the
 * seed another hash.
 */
#include "host/sequence/call_sequence.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace host {
namespace {

// splitmix64: small, fast and the same everywhere.
class Random {
public:
    explicit Random(std::uint64_t seed) : state(seed) {}
    // The state only steps by an odd constant, so it passes through all 2^64 values before
    // repeating; the shifts and multiplications scramble a copy and never feed back into it.
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 .. n-1
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    // Takes one draw whatever the percentage, so changing a percentage keeps this draw in place
    // but may change which draws follow.
    bool chance(int percent) { return below(100) < percent; }
    template <typename T, std::size_t N>
    T pick(const T (&choices)[N]) {
        return choices[below(static_cast<int>(N))];
    }

private:
    std::uint64_t state;
};

// 64-bit FNV-1a: each byte is XORed in before the multiplication, so order counts as well as
// content.
class Hash {
public:
    void bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) value = (value ^ p[i]) * 1099511628211ull;
    }
    // Hashes the bytes as they lie in memory, so equal hashes across machines need the same byte
    // order.
    void number(std::uint32_t n) { bytes(&n, sizeof n); }
    // Takes the bit pattern, not the numeric value: 0.0 and -0.0 differ here, and so do two NaNs
    // with different payloads.
    void real(float x) {
        std::uint32_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        number(bits);
    }
    std::uint64_t value = 14695981039346656037ull;
};

// 44100.5 is there for its fraction: the plug-in is sent the full value, while the host's own
// integer rate becomes 44100.
constexpr float kSampleRates[] = {11025.0f, 22050.0f, 32000.0f, 37800.0f, 44100.0f, 44100.5f,
                                  48000.0f, 88200.0f, 96000.0f, 176400.0f, 192000.0f};
constexpr int kBlockSizes[] = {1, 2, 7, 31, 32, 64, 100, 128, 256, 333, 512, 1024, 2048, 4096};
// How many steps above 0 the plug-in's parameters have, guessed from its
// answers is not needed: values are made for a few common counts, so that
// some fall exactly on and beside any parameter's step edges.
constexpr int kStepCounts[] = {1, 2, 3, 4, 5, 8, 24, 62};
// Frames a sequence renders in all, roughly: enough for attacks, releases
// and ramps, few enough for thousands of seeds.
constexpr int kFramesPerSequence = 6000;

// One object serves one run. The sizes drawn by setUp() bound what block() and events() may use,
// and the vectors are kept as members so their memory is reused from call to call.
class Sequence {
public:
    Sequence(PluginInstance& p, std::uint64_t seed) : plugin(p), random(seed) {}

    std::uint64_t run() {
        AEffect* e = plugin.effect();
        parameters = e->numParams;
        programs = e->numPrograms;
        outputs = e->numOutputs;
        plugin.open();
        // Some hosts set a program or parameters before the first resume.
        if (random.chance(30)) changes();
        // Forces a draw of both rate and block size, so the defaults in the fields never reach a
        // rendered block.
        setUp(true);
        plugin.resume();
        int rendered = 0;
        // Only block() adds to the count. The last block may overshoot: from 5999 frames, a block
        // of 4096 ends the loop at 10095.
        while (rendered < kFramesPerSequence) {
            const int r = random.below(100);
            if (r < 34)
                rendered += block();
            else if (r < 58)
                changes();
            else if (r < 64)
                programThenParameters();
            else if (r < 69)
                wheelSetBackAndForth();
            else if (r < 79)
                readBack();
            else if (r < 88)
                restart();
            else if (r < 91)
                setUp(false);
            else
                events(random.below(blockSize) + 1);
        }
        // A tail: what is pending must come out.
        for (int i = 0; i < 4; ++i) block();
        plugin.suspend();
        return hash.value;
    }

private:
    float valueOf(int index) {
        (void)index;
        const int r = random.below(100);
        // Out of 100 draws, two give a value below the range, two one above it and one NaN.
        if (r < 5) return r < 2 ? -0.25f : r < 4 ? 1.5f : std::nanf("");
        const int m = random.pick(kStepCounts);
        const int s = random.below(m + 1);
        // With m + 1 equal steps, edges lie at s / (m + 1). For m = 4 and s = 2 the edge is 0.4,
        // while the evenly spread value further down is 2 / 4 = 0.5.
        const float edge = static_cast<float>(s) / static_cast<float>(m + 1);
        if (r < 35) return edge;
        // The closest float below the edge; for s = 0 that is a tiny negative number, just outside
        // the range.
        if (r < 50) return std::nextafter(edge, -1.0f);
        if (r < 65) return std::nextafter(edge, 2.0f);
        if (r < 85) return static_cast<float>(s) / static_cast<float>(m);
        return static_cast<float>(random.next() % 1000001) / 1000000.0f;
    }

    int someParameter() {
        // The wheel set (72) and the settings whose work depends on others
        // now and then, the rest evenly.
        if (parameters > 73 && random.chance(15)) {
            static constexpr int kDependent[] = {72, 71, 49, 48, 45, 58, 43, 44, 40, 10, 12, 13, 30, 57};
            return random.pick(kDependent);
        }
        // Without parameters the answer is index 0, because below(0) would divide by zero.
        return parameters > 0 ? random.below(parameters) : 0;
    }

    void setParameter(int index, float value) {
        plugin.setParameter(index, value);
        if (random.chance(20)) readBackOne(index);
    }

    void changes() {
        const int n = 1 + random.below(6);
        for (int i = 0; i < n; ++i) {
            const int index = someParameter();
            setParameter(index, valueOf(index));
            // The same parameter again, several times.
            while (random.chance(25)) setParameter(index, valueOf(index));
        }
        // Comes after the values, so a program switch can replace what was just set.
        if (random.chance(15)) setProgram();
    }

    void setProgram() {
        const int r = random.below(100);
        // Three in a hundred ask for -1 and three for the number just past the last program; a
        // plug-in without programs gets 0 otherwise.
        const int program = r < 3 ? -1 : r < 6 ? programs : random.below(programs > 0 ? programs : 1);
        plugin.setProgram(program);
        // The program read back shows whether an out-of-range request was taken or ignored.
        hash.number(static_cast<std::uint32_t>(plugin.program()));
    }

    void programThenParameters() {
        setProgram();
        const int n = random.below(5);
        for (int i = 0; i < n; ++i) {
            const int index = someParameter();
            setParameter(index, valueOf(index));
        }
    }

    // A program switch that may select another wheel set, then the wheel
    // set back: the intermediate rebuild must count.
    void wheelSetBackAndForth() {
        if (parameters <= 72) return changes();
        // Must be read before the switch, which may change it.
        const float before = plugin.getParameter(72);
        setProgram();
        setParameter(72, before);
        if (random.chance(50)) setParameter(72, valueOf(72));
    }

    void readBackOne(int index) {
        hash.real(plugin.getParameter(index));
        const std::string display = plugin.parameterDisplay(index);
        hash.bytes(display.data(), display.size());
    }

    void readBack() {
        const int n = 1 + random.below(4);
        // Indices run from -1 to parameters, one past each end, so answers to invalid indices are
        // hashed too.
        for (int i = 0; i < n; ++i) readBackOne(random.below(parameters + 2) - 1);
        const std::string name = plugin.programName();
        hash.bytes(name.data(), name.size());
    }

    // Sample rate and block size; mostly while suspended, as hosts should.
    void setUp(bool first) {
        if (first || random.chance(60)) sampleRate = random.pick(kSampleRates);
        if (first || random.chance(60)) blockSize = random.pick(kBlockSizes);
        // Both values are sent even when neither was redrawn, so the plug-in also meets repeated
        // settings.
        plugin.dispatch(effSetSampleRate, 0, 0, nullptr, sampleRate);
        plugin.host().sampleRate = static_cast<VstInt32>(sampleRate);
        plugin.setBlockSize(blockSize);
    }

    void restart() {
        plugin.suspend();
        if (random.chance(40)) changes();
        if (random.chance(60)) setUp(false);
        if (random.chance(20)) changes();
        plugin.resume();
    }

    std::uint8_t channelByte() {
        // Mostly the three divisions' channels, sometimes any.
        return static_cast<std::uint8_t>(random.chance(80) ? random.below(3) : random.below(16));
    }

    void events(int frames) {
        const int n = random.below(9);
        midi.assign(static_cast<std::size_t>(n), VstMidiEvent{});
        for (VstMidiEvent& m : midi) {
            m.type = kVstMidiType;
            m.byteSize = sizeof m;
            // Offsets are drawn independently, so events may arrive out of time order. frames must
            // be at least 1.
            m.deltaFrames = random.below(frames);
            const std::uint8_t channel = channelByte();
            const int kind = random.below(100);
            std::uint8_t status, d1, d2;
            if (kind < 35) {
                status = 0x90;
                d1 = static_cast<std::uint8_t>(24 + random.below(80));
                // One note-on in ten has velocity 0, which MIDI treats as a note-off.
                d2 = static_cast<std::uint8_t>(random.chance(10) ? 0 : 1 + random.below(127));
            } else if (kind < 60) {
                status = 0x80;
                d1 = static_cast<std::uint8_t>(24 + random.below(80));
                d2 = 0;
            } else if (kind < 82) {
                status = 0xB0;
                // Controller 64, the sustain pedal, gets an extra share so that notes are often
                // held.
                d1 = static_cast<std::uint8_t>(random.chance(30) ? 64 : random.below(128));
                d2 = static_cast<std::uint8_t>(random.below(128));
            } else if (kind < 95) {
                status = 0xE0;
                d1 = static_cast<std::uint8_t>(random.below(128));
                d2 = static_cast<std::uint8_t>(random.below(128));
            } else {
                status = 0xC0;
                d1 = static_cast<std::uint8_t>(random.chance(90) ? random.below(32) : random.below(128));
                d2 = 0;
            }
            m.midiData[0] = static_cast<char>(status | channel);
            m.midiData[1] = static_cast<char>(d1);
            m.midiData[2] = static_cast<char>(d2);
        }
        // The header is followed by room for one pointer per event, since the list has a variable
        // length; zero bytes also clear its reserved field.
        list.assign(sizeof(VstEvents) + sizeof(VstEvent*) * midi.size(), 0);
        auto* header = reinterpret_cast<VstEvents*>(list.data());
        header->numEvents = n;
        // These pointers lead into midi, so midi must not be resized while the plug-in may still
        // read the list. Both stay in place until the next events() call.
        for (int i = 0; i < n; ++i) header->events[i] = reinterpret_cast<VstEvent*>(&midi[static_cast<std::size_t>(i)]);
        plugin.processEvents(header);
    }

    int block() {
        // Shorter than announced now and then; never longer.
        const int frames = random.chance(70) ? blockSize : 1 + random.below(blockSize);
        if (random.chance(60)) events(frames);
        buffers.resize(static_cast<std::size_t>(outputs));
        pointers.resize(static_cast<std::size_t>(outputs));
        for (int c = 0; c < outputs; ++c) {
            buffers[static_cast<std::size_t>(c)].assign(static_cast<std::size_t>(frames), 0.0f);
            // Taken after assign(), which may move the samples to new memory.
            pointers[static_cast<std::size_t>(c)] = buffers[static_cast<std::size_t>(c)].data();
        }
        plugin.process(nullptr, pointers.data(), frames);
        // Whole channels are hashed one after another, not frame by frame.
        for (const std::vector<float>& channel : buffers)
            for (float x : channel) hash.real(x);
        return frames;
    }

    PluginInstance& plugin;
    Random random;
    Hash hash;
    int parameters = 0;
    int programs = 0;
    int outputs = 0;
    float sampleRate = 44100.0f;
    int blockSize = 512;
    std::vector<VstMidiEvent> midi;
    std::vector<unsigned char> list;
    std::vector<std::vector<float>> buffers;
    std::vector<float*> pointers;
};

}  // namespace

std::uint64_t runCallSequence(PluginInstance& plugin, std::uint64_t seed) { return Sequence(plugin, seed).run(); }

}  // namespace host
