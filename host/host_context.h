// The host's side of the conversation: what it answers a plug-in's callback
// and the record of every call, so that tests and the tool can read what a
// plug-in asked for (automation, MIDI, idle, edit gestures).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "vst/aeffect.h"

namespace host {

// Opcodes of the callback beyond those the plug-in side names.
enum HostOnlyOpcodes : VstInt32 {
    audioMasterGetInputLatency = 18,
    audioMasterGetOutputLatency = 19,
    audioMasterGetAutomationState = 24,
    audioMasterGetLanguage = 38,
    audioMasterGetDirectory = 41,
};

// Answers to audioMasterGetCurrentProcessLevel.
enum ProcessLevel : VstInt32 {
    kProcessLevelUser = 1,
    kProcessLevelRealtime = 2,
    kProcessLevelOffline = 4,
};

struct HostCall {
    VstInt32 opcode;
    VstInt32 index;
    std::int64_t value;
    float opt;
    std::string text;  // the asked text of audioMasterCanDo
    VstIntPtr answer;
};

// Name of a callback opcode for logs, "opcode N" when it has none.
std::string hostOpcodeName(VstInt32 opcode);

class HostContext {
public:
    static constexpr VstInt32 kHostVersion = 2400;
    static constexpr std::size_t kMaxLoggedCalls = 1 << 20;

    VstIntPtr answer(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
    // The same answer for a call from a real-time thread: no lock, no heap,
    // so the call is counted instead of logged.
    VstIntPtr answerRealtime(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                             float opt) noexcept;
    std::uint64_t realtimeCalls() const { return realtimeCalls_.load(std::memory_order_relaxed); }

    // Read only while no other thread can call the plug-in.
    const std::vector<HostCall>& calls() const { return calls_; }
    std::size_t count(VstInt32 opcode) const;
    // Hands over the calls logged so far and empties the log, at once: for
    // a host that reads the log while the plug-in runs and keeps none of it.
    std::vector<HostCall> takeCalls();
    // Calls beyond the log's capacity are answered but not kept.
    std::size_t droppedCalls() const { return dropped_; }
    void clearCalls();

    VstInt32 sampleRate = 44100;
    VstInt32 blockSize = 512;
    // Written by the thread that renders, read by calls from any other.
    std::atomic<VstInt32> processLevel{kProcessLevelUser};

private:
    VstIntPtr reply(AEffect* effect, VstInt32 opcode, void* ptr) const noexcept;

    std::atomic<std::uint64_t> realtimeCalls_{0};
    // A plug-in may call back from its audio thread and its editor's thread
    // at once.
    mutable std::mutex callsMutex_;
    std::vector<HostCall> calls_;
    std::size_t dropped_ = 0;
};

// The callback handed to every plug-in entry. It finds the context through a
// registry of effect records; calls made before the entry has returned (the
// version check, calls from the plug-in's constructor) go to the context
// being set up on this thread.
VstIntPtr VSTCALLBACK hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                   void* ptr, float opt);

// While alive, calls from effect on this thread are answered by context's
// answerRealtime, without the registry's lock: for the audio callback of a
// live host.
class RealtimeScope {
public:
    RealtimeScope(AEffect* effect, HostContext* context) noexcept;
    ~RealtimeScope();
    RealtimeScope(const RealtimeScope&) = delete;
    RealtimeScope& operator=(const RealtimeScope&) = delete;

private:
    AEffect* previousEffect_;
    HostContext* previousContext_;
};

// Binds calls with an unknown effect on this thread to context while alive.
class ConstructionScope {
public:
    explicit ConstructionScope(HostContext* context);
    ~ConstructionScope();
    ConstructionScope(const ConstructionScope&) = delete;
    ConstructionScope& operator=(const ConstructionScope&) = delete;

private:
    HostContext* previous_;
};

void registerEffect(AEffect* effect, HostContext* context);
void unregisterEffect(AEffect* effect, HostContext* context);

}  // namespace host
