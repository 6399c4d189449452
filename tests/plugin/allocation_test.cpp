// No heap allocation on the audio path: every allocation function of this
// program is replaced by one that counts while the test says so, and a
// realistic stretch of events and blocks runs under the count.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "engine/organ_parameters.h"
#include "tests/plugin/plugin_rig.h"

extern "C" {
// glibc's own entry points, which the replacements below forward to. Calling malloc from inside
// the replaced malloc would recurse without end.
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void __libc_free(void*);
}

namespace {
// Both are kept per thread, so what another thread allocates never enters the count of the thread
// under test.
thread_local bool counting = false;
thread_local long allocations = 0;

void note() {
    if (counting) ++allocations;
}
}  // namespace

extern "C" {
void* malloc(std::size_t size) {
    note();
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    note();
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) {
    note();
    return __libc_realloc(p, size);
}
void free(void* p) {
    // Freeing null does no work and is not counted. A real release is, since it enters the
    // allocator just as an allocation does.
    if (p) note();
    __libc_free(p);
}
}

void* operator new(std::size_t size) {
    note();
    // Goes straight to glibc, because passing through the malloc above would count one new twice.
    // A size of 0 becomes 1, since malloc(0) may return null and that would be thrown here as
    // bad_alloc.
    if (void* p = __libc_malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    note();
    return __libc_malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& t) noexcept { return operator new(size, t); }
void operator delete(void* p) noexcept {
    // Counted here and released through glibc, not through the free above, so one delete adds
    // exactly 1.
    if (p) note();
    __libc_free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }

namespace {

// Counts for the length of a scope. Scopes must not nest: an inner one would zero the outer count
// and switch counting off when it ends.
class Counted {
public:
    Counted() {
        allocations = 0;
        counting = true;
    }
    ~Counted() { counting = false; }
    long count() const { return allocations; }
};

TEST(AudioPath, ProcessEventsAndProcessReplacingAllocateNothing) {
    PluginRig host(44100.0f, 256);
    // The counter itself works.
    {
        Counted c;
        delete new int(1);
        // One for the new and one for the delete.
        EXPECT_EQ(c.count(), 2);
    }
    // Events of every kind, long enough to reach every routine.
    std::vector<Midi> events;
    for (int i = 0; i < 10; ++i) events.push_back(PluginRig::noteOn(1, 36 + 4 * i, 60 + i, i));
    for (int i = 0; i < 4; ++i) events.push_back(PluginRig::noteOn(2, 48 + 5 * i, 90, 20 + i));
    events.push_back(PluginRig::noteOn(3, 36, 100, 30));
    events.push_back(PluginRig::controller(1, 64, 127, 40));
    events.push_back(PluginRig::controller(1, 14, 30, 50));  // a drawbar controller
    events.push_back(PluginRig::controller(1, 86, 90, 60));  // VibMix
    events.push_back({70, 0xE0, 0, 0x60});
    const std::vector<Midi> later = {PluginRig::noteOff(1, 40, 5),
                                     PluginRig::controller(1, 64, 0, 9),
                                     {12, 0xC0, 7, 0},  // a program change
                                     PluginRig::controller(2, 85, 127, 20),
                                     PluginRig::controller(1, 92, 127, 30),
                                     PluginRig::controller(1, 120, 0, 200),
                                     PluginRig::noteOn(1, 98, 100, 210)};
    long total = 0;
    for (int block = 0; block < 400; ++block) {
        if (block == 0) host.send(events);
        if (block == 200) host.send(later);
        // Falls on blocks 10, 60, 110 and so on, which set steps 0, 1, 2, 3 and then 0 again. It
        // runs before the counter starts.
        if (block % 50 == 10) host.setStep(param::kVibMode, (block / 50) % 4, 3);  // a host's change
        Block b = host.render(8);  // the buffers themselves are allocated outside the count
        b.out[0].resize(256);
        float* out[4];
        std::vector<float> buffers[4];
        for (int c = 0; c < 4; ++c) {
            buffers[c].assign(256, 0.0f);
            out[c] = buffers[c].data();
        }
        // Declared last in the loop body, so it is destroyed first: counting is off again before
        // the buffers are freed.
        Counted c;
        host.effect()->processReplacing(host.effect(), nullptr, out, 256);
        // Each Counted starts from zero, so the blocks have to be summed here.
        total += c.count();
    }
    EXPECT_EQ(total, 0);

    // processEvents under the count as well.
    std::vector<VstMidiEvent> midi(300);
    std::vector<unsigned char> list(sizeof(VstEvents) + sizeof(VstEvent*) * midi.size());
    auto* header = reinterpret_cast<VstEvents*>(list.data());
    header->numEvents = static_cast<VstInt32>(midi.size());
    for (std::size_t i = 0; i < midi.size(); ++i) {
        midi[i] = {};
        midi[i].type = kVstMidiType;
        midi[i].byteSize = sizeof midi[i];
        // Frames run from 0 to 255 and start over at event 256, so the list is not in frame order
        // throughout.
        midi[i].deltaFrames = static_cast<VstInt32>(i % 256);
        // Cycles through note on, note off and controller. Event 0 is a note on with velocity 0,
        // which MIDI treats as a note off.
        midi[i].midiData[0] = static_cast<char>(i % 3 == 0 ? 0x90 : i % 3 == 1 ? 0x80 : 0xB0);
        midi[i].midiData[1] = static_cast<char>(40 + i % 50);
        midi[i].midiData[2] = static_cast<char>(i % 128);
        header->events[i] = reinterpret_cast<VstEvent*>(&midi[i]);
    }
    {
        // The list is complete by now, so only the plug-in's handling of it is counted.
        Counted c;
        host.dispatch(effProcessEvents, 0, 0, header);
        EXPECT_EQ(c.count(), 0);
    }
}

}  // namespace
