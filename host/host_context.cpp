/*
 * Answers the calls a plug-in makes into the host. On a thread whose RealtimeScope names the
 * calling effect, hostCallback has the context answer and raise an atomic counter, with no lock.
 * Otherwise it finds the context in a locked registry, or takes the one from this thread's
 * ConstructionScope, and the call is answered and logged. Both paths get their result from reply,
 * so they agree. The two scope classes save and restore thread-local pointers, so scopes must end
 * on the thread where they began, in reverse order.
 */
#include "host/host_context.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

#include "host/heap_counter.h"

namespace host {
namespace {

std::mutex registryMutex;
// Guarded by registryMutex. The pointers are not owned, so a context has to be unregistered before
// it is destroyed.
std::vector<std::pair<AEffect*, HostContext*>> registry;
thread_local HostContext* constructing = nullptr;
// Plain thread-locals with constant initialisation: the real-time path reads
// them without allocating or running an initialiser.
constinit thread_local AEffect* realtimeEffect = nullptr;
constinit thread_local HostContext* realtimeContext = nullptr;

// A null effect, or one not registered yet, gets the context under construction, which is null
// outside a ConstructionScope. The lock covers the search alone, so the context must stay alive
// while the caller uses it.
HostContext* contextOf(AEffect* effect) {
    if (effect != nullptr) {
        std::lock_guard<std::mutex> lock(registryMutex);
        // The latest registration wins: a record's address may be reused.
        for (auto it = registry.rbegin(); it != registry.rend(); ++it)
            if (it->first == effect) return it->second;
    }
    return constructing;
}

// What this host can do; anything else is "don't know" (0).
constexpr const char* kHostCanDo[] = {"sendVstEvents", "sendVstMidiEvent", "sendVstMidiEventFlagIsRealtime"};
// What it certainly cannot do, since it never opens an editor window or
// changes its I/O.
constexpr const char* kHostCannotDo[] = {"sizeWindow", "acceptIOChanges", "openFileSelector",
                                         "sendVstTimeInfo"};

// Longest canDo text read; the interface's own limit is far below.
constexpr std::size_t kCanDoTextLimit = 256;

// Comparing lengths first keeps memcmp inside both texts and rules out prefix matches:
// "sendVstMidiEvent" (16 characters) does not match "sendVstMidiEventFlagIsRealtime" (30).
bool sameText(const char* text, std::size_t length, const char* known) {
    return std::strlen(known) == length && std::memcmp(text, known, length) == 0;
}

// Without a buffer nothing is written and the answer is 0. The longer text passed in here,
// "varnoxel-host", takes 14 bytes with its terminator.
VstIntPtr copyText(void* ptr, const char* text) {
    if (ptr == nullptr) return 0;
    std::strcpy(static_cast<char*>(ptr), text);  // the interface's buffers hold 64 characters
    return 1;
}

}  // namespace

std::string hostOpcodeName(VstInt32 opcode) {
    switch (opcode) {
        case audioMasterAutomate:
            return "audioMasterAutomate";
        case audioMasterVersion:
            return "audioMasterVersion";
        case audioMasterCurrentId:
            return "audioMasterCurrentId";
        case audioMasterIdle:
            return "audioMasterIdle";
        case audioMasterWantMidi:
            return "audioMasterWantMidi";
        case audioMasterGetTime:
            return "audioMasterGetTime";
        case audioMasterProcessEvents:
            return "audioMasterProcessEvents";
        case audioMasterIOChanged:
            return "audioMasterIOChanged";
        case audioMasterNeedIdle:
            return "audioMasterNeedIdle";
        case audioMasterSizeWindow:
            return "audioMasterSizeWindow";
        case audioMasterGetSampleRate:
            return "audioMasterGetSampleRate";
        case audioMasterGetBlockSize:
            return "audioMasterGetBlockSize";
        case audioMasterGetInputLatency:
            return "audioMasterGetInputLatency";
        case audioMasterGetOutputLatency:
            return "audioMasterGetOutputLatency";
        case audioMasterGetCurrentProcessLevel:
            return "audioMasterGetCurrentProcessLevel";
        case audioMasterGetAutomationState:
            return "audioMasterGetAutomationState";
        case audioMasterGetVendorString:
            return "audioMasterGetVendorString";
        case audioMasterGetProductString:
            return "audioMasterGetProductString";
        case audioMasterGetVendorVersion:
            return "audioMasterGetVendorVersion";
        case audioMasterCanDo:
            return "audioMasterCanDo";
        case audioMasterGetLanguage:
            return "audioMasterGetLanguage";
        case audioMasterGetDirectory:
            return "audioMasterGetDirectory";
        case audioMasterUpdateDisplay:
            return "audioMasterUpdateDisplay";
        case audioMasterBeginEdit:
            return "audioMasterBeginEdit";
        case audioMasterEndEdit:
            return "audioMasterEndEdit";
        default:
            return "opcode " + std::to_string(opcode);
    }
}

// Runs on the real-time path too, so a new case must take no lock and use no heap. It changes
// nothing in the context and writes at most into ptr, and only for the two string queries.
VstIntPtr HostContext::reply(AEffect* effect, VstInt32 opcode, void* ptr) const noexcept {
    VstIntPtr result = 0;
    switch (opcode) {
        case audioMasterVersion:
            result = kHostVersion;
            break;
        case audioMasterCurrentId:
            result = effect ? effect->uniqueID : 0;
            break;
        case audioMasterWantMidi:
            result = 1;
            break;
        case audioMasterNeedIdle:
            result = 1;
            break;
        case audioMasterGetSampleRate:
            result = sampleRate;
            break;
        case audioMasterGetBlockSize:
            result = blockSize;
            break;
        case audioMasterGetCurrentProcessLevel:
            result = processLevel;
            break;
        case audioMasterGetAutomationState:
            result = 1;
            break;  // automation off: the tool plays no lanes
        case audioMasterGetVendorString:
            result = copyText(ptr, "Tallowcrest");
            break;
        case audioMasterGetProductString:
            result = copyText(ptr, "varnoxel-host");
            break;
        case audioMasterGetVendorVersion:
            result = 1000;
            break;
        case audioMasterGetLanguage:
            result = 1;
            break;  // English
        case audioMasterUpdateDisplay:
            result = 1;
            break;
        case audioMasterBeginEdit:
        case audioMasterEndEdit:
            result = 1;
            break;
        case audioMasterCanDo:
            if (ptr != nullptr) {
                const char* text = static_cast<const char*>(ptr);
                // The bound stops the read when no terminator comes. A text cut at 256 characters
                // matches none of the known names, which are all shorter, so it is answered 0.
                const std::size_t length = strnlen(text, kCanDoTextLimit);
                for (const char* known : kHostCanDo)
                    if (sameText(text, length, known)) result = 1;
                for (const char* known : kHostCannotDo)
                    if (sameText(text, length, known)) result = -1;
            }
            break;
        // Recorded and answered 0: automation, idle requests, time info (the
        // tool keeps no transport), events sent by the plug-in, I/O changes,
        // window sizes, latencies, directories.
        default:
            break;
    }
    return result;
}

VstIntPtr HostContext::answer(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                              float opt) {
    // Worked out before callsMutex_ is taken, so the lock covers only the log.
    const VstIntPtr result = reply(effect, opcode, ptr);
    std::string text;
    // Copied because the log outlives the plug-in's buffer. The opcode is checked first since ptr
    // need not hold text for other calls: for the vendor string it is an output buffer.
    if (opcode == audioMasterCanDo && ptr != nullptr)
        text.assign(static_cast<const char*>(ptr), strnlen(static_cast<const char*>(ptr), kCanDoTextLimit));
    std::lock_guard<std::mutex> lock(callsMutex_);
    // The cap is 1 << 20, or 1048576 entries. The call after that raises dropped_ and still gets
    // its result.
    if (calls_.size() < kMaxLoggedCalls)
        calls_.push_back(
            HostCall{opcode, index, static_cast<std::int64_t>(value), opt, std::move(text), result});
    else
        ++dropped_;
    return result;
}

std::size_t HostContext::count(VstInt32 opcode) const {
    std::lock_guard<std::mutex> lock(callsMutex_);
    return static_cast<std::size_t>(std::count_if(
        calls_.begin(), calls_.end(), [opcode](const HostCall& c) { return c.opcode == opcode; }));
}

// The swap takes constant time under the lock, however long the log is. dropped_ keeps its value
// here; clearCalls sets it back to 0.
std::vector<HostCall> HostContext::takeCalls() {
    std::lock_guard<std::mutex> lock(callsMutex_);
    std::vector<HostCall> taken;
    taken.swap(calls_);
    return taken;
}

void HostContext::clearCalls() {
    std::lock_guard<std::mutex> lock(callsMutex_);
    calls_.clear();
    dropped_ = 0;
}

VstIntPtr HostContext::answerRealtime(AEffect* effect, VstInt32 opcode, VstInt32 /*index*/,
                                      VstIntPtr /*value*/, void* ptr, float /*opt*/) noexcept {
    // Relaxed order is enough, as the counter publishes no other data.
    realtimeCalls_.fetch_add(1, std::memory_order_relaxed);
    return reply(effect, opcode, ptr);
}

// The real-time test comes before the pause and the registry, so that path costs two thread-local
// reads and no lock. A null effect, or one other than the scope's, takes the logging path even
// inside a RealtimeScope.
VstIntPtr VSTCALLBACK hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                   void* ptr, float opt) {
    // Counted like the plug-in's own work: a real-time caller is owed no heap use.
    if (effect != nullptr && effect == realtimeEffect)
        return realtimeContext->answerRealtime(effect, opcode, index, value, ptr, opt);
    // What the host does here is not the plug-in's doing: heap use for the
    // call log must not count against a plug-in call in progress.
    heap::PauseScope pause;
    HostContext* context = contextOf(effect);
    // With no context to ask, the version query still gets 2400, and every other opcode gets 0.
    if (context == nullptr) return opcode == audioMasterVersion ? HostContext::kHostVersion : 0;
    return context->answer(effect, opcode, index, value, ptr, opt);
}

// Saving the previous pair lets scopes nest: when an inner one for another effect ends, the outer
// one is in force again. A non-null effect needs a non-null context, since hostCallback uses it
// unchecked.
RealtimeScope::RealtimeScope(AEffect* effect, HostContext* context) noexcept
    : previousEffect_(realtimeEffect), previousContext_(realtimeContext) {
    realtimeEffect = effect;
    realtimeContext = context;
}

RealtimeScope::~RealtimeScope() {
    realtimeEffect = previousEffect_;
    realtimeContext = previousContext_;
}

// The pointer is per thread, so plug-ins set up at the same time on two threads each reach their
// own context.
ConstructionScope::ConstructionScope(HostContext* context) : previous_(constructing) {
    constructing = context;
}

ConstructionScope::~ConstructionScope() { constructing = previous_; }

// Adding the same effect again does not replace the earlier entry; the newer one hides it in
// contextOf until it is removed.
void registerEffect(AEffect* effect, HostContext* context) {
    std::lock_guard<std::mutex> lock(registryMutex);
    registry.emplace_back(effect, context);
}

// Both halves must match, so a late removal cannot hit a reused address: after (E, A) and (E, B),
// removing (E, A) leaves (E, B). An absent pair changes nothing.
void unregisterEffect(AEffect* effect, HostContext* context) {
    std::lock_guard<std::mutex> lock(registryMutex);
    registry.erase(std::remove_if(registry.begin(), registry.end(),
                                  [&](auto& e) { return e.first == effect && e.second == context; }),
                   registry.end());
}

}  // namespace host
