// The plug-in as a JACK client: one MIDI input port, one audio output port
// for each of the plug-in's outputs, and a process callback that plays each
// period through the plug-in. With an effect after it, the effect's two
// outputs are the ports, and each block goes through the plug-in and then
// the effect, both with the block's MIDI events.
//
// Threads. JACK calls process on its real-time thread; the buffer-size,
// sample-rate and xrun callbacks on its notification thread (the first
// buffer-size call, at activation, on the real-time thread, the first
// sample-rate call on the main thread, inside its registration); thread-init
// on each of its threads. The plug-in's setup is changed on the main thread
// only, between its editor's idle calls, by a LiveSetup: a setup callback
// leaves the new value there and waits (for a while) until serviceSetup has
// suspended the plug-in, set the value and resumed it, with the plug-in held
// by a PluginGate so that no period is inside it meanwhile. The process
// callback takes no lock: it tries the gate once and plays silence for the
// period when the plug-in is held.
#pragma once

#include <jack/jack.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/effect_chain.h"
#include "host/event_list.h"
#include "host/live_setup.h"
#include "host/plugin_gate.h"
#include "host/plugin_instance.h"

namespace tool {

struct PlayStatistics {
    std::uint64_t periods = 0;
    std::uint64_t frames = 0;
    std::uint64_t xruns = 0;            // reported by the server
    std::uint64_t midiEvents = 0;       // handed to the plug-in
    std::uint64_t eventsNotPassed = 0;  // system-exclusive, malformed, beyond the list, or in a silent period
    std::uint64_t silentPeriods = 0;    // the plug-in was held for a setup change
    std::uint64_t frameGaps = 0;        // periods that did not start where the last one ended
    std::uint64_t nonFiniteSamples = 0;
    std::int64_t firstFrame = -1;  // JACK's frame time of the first period
    std::vector<float> peaks;      // per output
    // The callback's time as a share of its period, from the processor's
    // time-stamp counter (0 when it has none).
    double meanLoad = 0;
    double maxLoad = 0;
    double jackLoad = 0;  // the server's DSP load, percent, as last seen
    // The audit of the real-time thread (host/realtime_audit.h).
    std::uint64_t heapCalls = 0;
    std::uint64_t locks = 0;
    std::uint64_t systemCalls = 0;
    int firstSystemCall = -1;
    std::uint64_t untrappedPeriods = 0;  // ran on a thread whose system calls were not trapped
};

class JackPlayer {
public:
    JackPlayer() = default;
    ~JackPlayer();
    JackPlayer(const JackPlayer&) = delete;
    JackPlayer& operator=(const JackPlayer&) = delete;

    // Connects to a running server (never starts one). With exactName the
    // client gets that name or none; without, JACK may number it. With
    // jackMessages libjack's own error messages go to standard error too.
    bool open(const std::string& name, bool exactName, bool jackMessages, std::string& error);
    std::string clientName() const;
    std::uint32_t sampleRate() const;
    std::uint32_t bufferSize() const;

    // For a plug-in (and an effect after it, if given) whose session has
    // been started with this rate and size: registers the ports and callbacks
    // and allocates everything the process callback uses.
    bool prepare(host::PluginInstance& plugin, std::string& error, host::PluginInstance* effect = nullptr);
    std::vector<std::string> portNames() const;
    // Resumes the plug-in (and the effect) and activates the client.
    bool start(std::string& error);
    // Outputs to the system's playback ports (folded onto the first two),
    // every physical MIDI source to the input. One line for each connection
    // made or not made, the latter starting with "cannot".
    std::vector<std::string> connectToSystem();

    // Main thread, between idle calls: carries out a setup change the server
    // asked for. Returns a line for the log when it did.
    std::string serviceSetup();
    bool serverGone(std::string& reason) const;
    // Deactivates the client: no period runs after it. The plug-in and the
    // effect are left as they were (resumed), for the caller to suspend and
    // close.
    void stop();
    void close();

    PlayStatistics statistics() const;

private:
    static int onProcess(jack_nframes_t frames, void* self);
    static int onBufferSize(jack_nframes_t frames, void* self);
    static int onSampleRate(jack_nframes_t rate, void* self);
    static int onXrun(void* self);
    static void onThreadStart(void* self);
    static void onShutdown(jack_status_t code, const char* reason, void* self);

    void playPeriod(jack_nframes_t frames);
    void account(jack_nframes_t frames, std::uint64_t ticks);
    void silence(jack_nframes_t frames);

    jack_client_t* client_ = nullptr;
    bool active_ = false;
    host::PluginInstance* plugin_ = nullptr;
    AEffect* effect_ = nullptr;
    jack_port_t* midiIn_ = nullptr;
    std::vector<jack_port_t*> outputs_;

    // Allocated by prepare (inputs again by serviceSetup, with the plug-in
    // held); the process callback only writes into them.
    std::unique_ptr<host::LiveEvents> events_;
    std::vector<std::vector<float>> inputBuffers_;  // silence, for a plug-in with inputs
    std::vector<float*> inputPointers_;
    std::vector<float*> periodOutputs_;  // JACK's port buffers of this period
    std::vector<float*> blockOutputs_;   // the same from the current block's start
    std::unique_ptr<host::EffectStage> stage_;  // with an effect: its buffers
    host::PluginGate gate_;
    std::unique_ptr<host::LiveSetup> setup_;

    // Written by the process callback alone (relaxed: read for the summary).
    std::atomic<std::uint64_t> periods_{0}, frames_{0}, midiEvents_{0}, eventsNotPassed_{0},
        silentPeriods_{0}, frameGaps_{0}, nonFinite_{0}, heapCalls_{0}, locks_{0}, systemCalls_{0},
        untrapped_{0};
    std::atomic<int> firstSystemCall_{-1};
    std::atomic<std::int64_t> firstFrame_{-1};
    jack_nframes_t nextFrame_ = 0;
    std::unique_ptr<std::atomic<float>[]> peaks_;
    std::atomic<double> loadSum_{0}, loadMax_{0};  // time-stamp ticks per frame
    std::atomic<std::uint64_t> xruns_{0};
    std::atomic<bool> gone_{false};
    std::string goneReason_;  // written before gone_ is set
    std::atomic<double> jackLoad_{0};

    // Time-stamp counter against the steady clock, from start to stop.
    std::uint64_t ticksAtStart_ = 0;
    double secondsAtStart_ = 0;
    double ticksPerSecond_ = 0;
};

}  // namespace tool
