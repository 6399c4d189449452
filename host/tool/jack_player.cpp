/*
 * Plays a plug-in as a JACK client and keeps figures on every period. The calls go open, prepare,
 * start, then serviceSetup from the main thread while it plays, then stop or close. JACK enters
 * each period at onProcess, which audits and times playPeriod; that collects the MIDI events,
 * tries the gate, runs the plug-in and any effect in blocks, and measures the peaks. The setup
 * callbacks only hand new values to the LiveSetup. The threads meet in atomic counters, which
 * statistics turns into a summary.
 */
#include "host/tool/jack_player.h"

#include <jack/midiport.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "host/realtime_audit.h"
#include "host/text_format.h"

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace tool {
namespace {

// More events than this in one period are counted, not passed on; a JACK
// MIDI buffer of the usual size holds fewer.
constexpr std::size_t kEventsPerPeriod = 4096;
// How long a setup callback waits for the main thread before it lets JACK
// go on; the process callback copes either way (it plays in blocks of the
// size the plug-in was told).
constexpr auto kSetupWait = std::chrono::seconds(2);

// The organ's four outputs, by what they carry; any other plug-in's are
// numbered.
constexpr VstInt32 kOrganId = 0x7A513437;
constexpr const char* kOrganOutputs[] = {"manuals-low", "manuals-high", "pedals-1", "pedals-2"};

// The organ's names need its id and exactly four outputs, so index stays inside kOrganOutputs.
// Others count from one: index 0 gives out_1.
std::string outputPortName(const AEffect& e, int index) {
    if (e.uniqueID == kOrganId && e.numOutputs == 4) return kOrganOutputs[index];
    return "out_" + std::to_string(index + 1);
}

// The processor's time-stamp counter: no system call, unlike a clock that
// the kernel may have to read.
std::uint64_t ticks() noexcept {
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    return 0;
#endif
}

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The process callback alone writes a peak: no compare-and-swap needed.
void raisePeak(std::atomic<float>& into, float value) {
    if (value > into.load(std::memory_order_relaxed)) into.store(value, std::memory_order_relaxed);
}

// libjack reports through these. What matters of it the tool says itself in
// one line (no server, a name taken, a connection refused, the server gone);
// libjack's own words, often several lines for one cause, only on request,
// and never those of opening the client.
std::atomic<bool> showJack{false};
// Covers the probe in nameInUse as well as the real open, since a probe that fails is an ordinary
// answer there.
std::atomic<bool> opening{false};
void jackError(const char* message) {
    if (showJack.load() && !opening.load()) std::fprintf(stderr, "varnoxel-host: JACK: %s\n", message);
}
void jackInfo(const char*) {}

// JACK 2 refuses a name in use with a bare server error: a client of our own
// asks whether one of that name is there.
bool nameInUse(const std::string& name) {
    // Its own name: JACK 2's client sockets are named after the client alone.
    const std::string probeName = "varnoxel-probe-" + std::to_string(getpid());
    jack_client_t* probe = jack_client_open(probeName.c_str(), JackNoStartServer, nullptr);
    if (probe == nullptr) return false;
    // Null means no client has the name. The string itself is not used, but it is the caller's to
    // release with jack_free.
    char* uuid = jack_get_uuid_for_client_name(probe, name.c_str());
    const bool found = uuid != nullptr;
    jack_free(uuid);
    jack_client_close(probe);
    return found;
}

}  // namespace

JackPlayer::~JackPlayer() { close(); }

// The error is chosen from the most specific cause down: name taken, no server, then the bare
// status in hex. It is left alone on success.
bool JackPlayer::open(const std::string& name, bool exactName, bool jackMessages, std::string& error) {
    showJack = jackMessages;
    jack_set_error_function(jackError);
    jack_set_info_function(jackInfo);
    int options = JackNoStartServer;
    if (exactName) options |= JackUseExactName;
    jack_status_t status{};
    opening = true;
    client_ = jack_client_open(name.c_str(), static_cast<jack_options_t>(options), &status);
    // The probe opens a second client, so it runs only when it can tell something: the open
    // failed, the name had to be exact, and the failure was not a missing server.
    const bool taken = client_ == nullptr && exactName && !(status & JackServerFailed) && nameInUse(name);
    opening = false;
    if (client_ != nullptr) return true;
    if ((status & JackNameNotUnique) || taken)
        error = "the JACK client name \"" + name + "\" is taken";
    else if (status & JackServerFailed)
        error = "no JACK server is running (start one first, for example: jackd -d alsa)";
    else
        error = "the JACK server refused the client (status " + host::formatHex32(status) + ")";
    return false;
}

std::string JackPlayer::clientName() const { return jack_get_client_name(client_); }

std::uint32_t JackPlayer::sampleRate() const { return jack_get_sample_rate(client_); }

std::uint32_t JackPlayer::bufferSize() const { return jack_get_buffer_size(client_); }

// The order matters. The LiveSetup comes first, as its block size sizes the buffers, and the
// callbacks come last, as JACK may call one while it is being registered and it would use setup_.
bool JackPlayer::prepare(host::PluginInstance& plugin, std::string& error, host::PluginInstance* effect) {
    plugin_ = &plugin;
    effect_ = plugin.effect();
    // An effect fixes the ports at two, however many outputs the plug-in has; those then go into
    // the stage's buffers.
    const int outputs = effect ? 2 : effect_->numOutputs;
    const int inputs = effect_->numInputs;
    setup_ = std::make_unique<host::LiveSetup>(plugin, gate_, [this](std::uint32_t block) {
        // Resizing may move the samples, so the pointers are taken afresh. The spare last pointer
        // stays null.
        for (std::vector<float>& in : inputBuffers_) in.resize(block);
        for (std::size_t c = 0; c < inputBuffers_.size(); ++c) inputPointers_[c] = inputBuffers_[c].data();
        if (stage_) stage_->resize(static_cast<int>(block));
    });
    if (effect) {
        stage_ = std::make_unique<host::EffectStage>(*effect, effect_->numOutputs,
                                                     static_cast<int>(setup_->blockSize()));
        setup_->alsoSetUp(*effect);
    }

    midiIn_ = jack_port_register(client_, "midi-in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    if (midiIn_ == nullptr) {
        error = "cannot register the MIDI input port";
        return false;
    }
    for (int c = 0; c < outputs; ++c) {
        const std::string name = stage_ ? (c == 0 ? "left" : "right") : outputPortName(*effect_, c);
        jack_port_t* port =
            jack_port_register(client_, name.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        if (port == nullptr) {
            error = "cannot register the output port " + name;
            return false;
        }
        // The position here is also the channel's index in periodOutputs_, blockOutputs_ and
        // peaks_, so ports are added in channel order.
        outputs_.push_back(port);
    }

    events_ = std::make_unique<host::LiveEvents>(kEventsPerPeriod);
    inputBuffers_.assign(static_cast<std::size_t>(inputs), std::vector<float>(setup_->blockSize()));
    // One spare pointer, so that a plug-in without inputs still gets an array.
    inputPointers_.assign(static_cast<std::size_t>(inputs) + 1, nullptr);
    for (int c = 0; c < inputs; ++c) inputPointers_[c] = inputBuffers_[c].data();
    periodOutputs_.assign(static_cast<std::size_t>(outputs) + 1, nullptr);
    blockOutputs_.assign(static_cast<std::size_t>(outputs) + 1, nullptr);
    peaks_ = std::make_unique<std::atomic<float>[]>(static_cast<std::size_t>(outputs));
    for (int c = 0; c < outputs; ++c) peaks_[c] = 0.0f;

    // JACK accepts these only while the client is inactive, so they must be set before start.
    if (jack_set_thread_init_callback(client_, onThreadStart, this) != 0 ||
        jack_set_process_callback(client_, onProcess, this) != 0 ||
        jack_set_buffer_size_callback(client_, onBufferSize, this) != 0 ||
        jack_set_sample_rate_callback(client_, onSampleRate, this) != 0 ||
        jack_set_xrun_callback(client_, onXrun, this) != 0) {
        error = "cannot set the client's callbacks";
        return false;
    }
    jack_on_info_shutdown(client_, onShutdown, this);
    return true;
}

std::vector<std::string> JackPlayer::portNames() const {
    std::vector<std::string> names{jack_port_name(midiIn_)};
    for (jack_port_t* p : outputs_) names.emplace_back(jack_port_name(p));
    return names;
}

// The plug-in and effect are resumed first, because a period may run before jack_activate returns.
// The tick and clock readings form a pair that stop compares with its own. A failed activation
// leaves active_ false, so stop then does nothing.
bool JackPlayer::start(std::string& error) {
    plugin_->resume();
    if (stage_) stage_->effect().resume();
    ticksAtStart_ = ticks();
    secondsAtStart_ = steadySeconds();
    if (jack_activate(client_) != 0) {
        error = "cannot activate the JACK client";
        return false;
    }
    active_ = true;
    return true;
}

std::vector<std::string> JackPlayer::connectToSystem() {
    std::vector<std::string> lines;
    // EEXIST means the ports are already joined, which counts as connected. A failure is only
    // logged, and the remaining connections are still tried.
    auto connect = [&](const char* from, const char* to) {
        const int result = jack_connect(client_, from, to);
        lines.push_back((result == 0 || result == EEXIST ? "connected " : "cannot connect ") +
                        std::string(from) + " to " + to);
    };
    // Directions are as JACK sees them: a card's playback port is an input, and a MIDI source is
    // an output. The array ends with a null entry, and is itself null when nothing matches.
    const char** playback =
        jack_get_ports(client_, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | JackPortIsInput);
    std::size_t count = 0;
    while (playback && playback[count]) ++count;
    if (count == 0) lines.emplace_back("cannot connect the outputs: the system has no playback ports");
    // A stereo pair at most: a sound card's first two channels are the ones
    // that are heard, and JACK mixes what meets at one port.
    const std::size_t used = std::min<std::size_t>(count, 2);
    // With two playback ports, outputs 0 to 3 go to 0, 1, 0, 1; with one, all go to it. With none,
    // the test of used ends the loop before the remainder could divide by zero.
    for (std::size_t c = 0; used > 0 && c < outputs_.size(); ++c)
        connect(jack_port_name(outputs_[c]), playback[c % used]);
    jack_free(playback);

    const char** sources =
        jack_get_ports(client_, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsPhysical | JackPortIsOutput);
    for (std::size_t i = 0; sources && sources[i]; ++i) connect(sources[i], jack_port_name(midiIn_));
    if (!sources || !sources[0]) lines.emplace_back("no physical MIDI source to connect");
    jack_free(sources);
    return lines;
}

// JACK hands back the pointer given at registration. The audit scope spans both the playing and
// the accounting.
int JackPlayer::onProcess(jack_nframes_t frames, void* self) {
    auto* p = static_cast<JackPlayer*>(self);
    host::audit::AuditScope audit;
    const std::uint64_t begin = ticks();
    p->playPeriod(frames);
    p->account(frames, ticks() - begin);
    const host::audit::Findings found = audit.findings();
    if (found.heapCalls) p->heapCalls_.fetch_add(found.heapCalls, std::memory_order_relaxed);
    if (found.locks) p->locks_.fetch_add(found.locks, std::memory_order_relaxed);
    if (found.systemCalls) {
        p->systemCalls_.fetch_add(found.systemCalls, std::memory_order_relaxed);
        // The exchange succeeds only while the stored value is still -1, so the first system call
        // seen is kept.
        int none = -1;
        p->firstSystemCall_.compare_exchange_strong(none, found.firstSystemCall, std::memory_order_relaxed);
    }
    // Lets the summary tell periods without system calls from periods where none could be noticed.
    if (!host::audit::systemCallsTrapped()) p->untrapped_.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

void JackPlayer::playPeriod(jack_nframes_t frames) {
    // Frame times are unsigned 32-bit and wrap, and so does now + frames, so the comparison holds
    // across the wrap. After 256 frames from 1000 the next period is due at 1256; another start
    // counts as one gap, whatever its length. firstFrame_ is wider and signed, so -1 can mean no
    // period yet.
    const jack_nframes_t now = jack_last_frame_time(client_);
    if (firstFrame_.load(std::memory_order_relaxed) < 0)
        firstFrame_.store(now, std::memory_order_relaxed);
    else if (now != nextFrame_)
        frameGaps_.fetch_add(1, std::memory_order_relaxed);
    nextFrame_ = now + frames;

    // JACK's port buffers may differ from period to period, so they are asked for each time, and
    // before the gate is tried, since silence writes through them too.
    const std::size_t outputs = outputs_.size();
    for (std::size_t c = 0; c < outputs; ++c)
        periodOutputs_[c] = static_cast<float*>(jack_port_get_buffer(outputs_[c], frames));

    host::LiveEvents& events = *events_;
    events.clear();
    void* midi = jack_port_get_buffer(midiIn_, frames);
    const std::uint32_t count = jack_midi_get_event_count(midi);
    std::uint64_t refused = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, midi, i) != 0 || !events.add(event.time, event.buffer, event.size))
            ++refused;
    }

    // When the plug-in is held, the whole period is zeroed and its events, already read above,
    // count as not passed. The gate was not entered, so this path must not call leave.
    if (!gate_.tryEnter()) {
        silence(frames);
        silentPeriods_.fetch_add(1, std::memory_order_relaxed);
        eventsNotPassed_.fetch_add(refused + events.size(), std::memory_order_relaxed);
        return;
    }
    {
        // The plug-in's calls back to the host from here get the lock-free answer.
        host::RealtimeScope realtime(effect_, &plugin_->host());
        // In one block normally; in several if the period outgrew what the
        // plug-in was told (JACK changed it before our setup could follow).
        const jack_nframes_t block = setup_->blockSize();
        // With a block of 256, a period of 600 frames runs as 256, 256 and 88. n never exceeds
        // block, which is what the input buffers are sized for.
        for (jack_nframes_t start = 0; start < frames; start += block) {
            const jack_nframes_t n = std::min(block, frames - start);
            VstEvents* blockEvents = events.slice(start, start + n);
            plugin_->processEvents(blockEvents);
            for (std::size_t c = 0; c < outputs; ++c) blockOutputs_[c] = periodOutputs_[c] + start;
            // Cleared before each block because process gets writable pointers: anything a plug-in
            // left there would be its input in the next block.
            for (std::vector<float>& in : inputBuffers_) std::fill(in.begin(), in.begin() + n, 0.0f);
            if (!stage_) {
                plugin_->process(inputPointers_.data(), blockOutputs_.data(), static_cast<VstInt32>(n));
                continue;
            }
            // With a stage, the plug-in plays into the stage's buffers and the effect fills JACK's
            // ports. The effect has a host of its own, so its calls back need a second scope
            // inside the plug-in's.
            plugin_->process(inputPointers_.data(), stage_->instrumentOutputs(), static_cast<VstInt32>(n));
            host::PluginInstance& fx = stage_->effect();
            host::RealtimeScope effectCalls(fx.effect(), &fx.host());
            stage_->process(stage_->instrumentOutputs(), blockEvents, blockOutputs_.data(), static_cast<int>(n));
        }
    }
    // The scan below reads only JACK's buffers, so a setup change need not wait for it.
    gate_.leave();
    midiEvents_.fetch_add(events.size(), std::memory_order_relaxed);
    if (refused) eventsNotPassed_.fetch_add(refused, std::memory_order_relaxed);

    std::uint64_t nonFinite = 0;
    // NaN and infinity are counted but kept out of the peak: 0.2, -0.7 and NaN give a peak of 0.7
    // and one non-finite sample.
    for (std::size_t c = 0; c < outputs; ++c) {
        float peak = 0;
        for (jack_nframes_t i = 0; i < frames; ++i) {
            const float x = periodOutputs_[c][i];
            if (!std::isfinite(x))
                ++nonFinite;
            else if (std::fabs(x) > peak)
                peak = std::fabs(x);
        }
        raisePeak(peaks_[c], peak);
    }
    if (nonFinite) nonFinite_.fetch_add(nonFinite, std::memory_order_relaxed);
}

void JackPlayer::silence(jack_nframes_t frames) {
    for (std::size_t c = 0; c < outputs_.size(); ++c)
        std::memset(periodOutputs_[c], 0, sizeof(float) * frames);
}

// Dividing by the frames makes periods of different lengths comparable. A separate load and store
// is enough, as only the process callback writes these.
void JackPlayer::account(jack_nframes_t frames, std::uint64_t elapsed) {
    periods_.fetch_add(1, std::memory_order_relaxed);
    frames_.fetch_add(frames, std::memory_order_relaxed);
    const double perFrame = static_cast<double>(elapsed) / frames;
    loadSum_.store(loadSum_.load(std::memory_order_relaxed) + perFrame, std::memory_order_relaxed);
    if (perFrame > loadMax_.load(std::memory_order_relaxed))
        loadMax_.store(perFrame, std::memory_order_relaxed);
}

void JackPlayer::onThreadStart(void*) {
    // Every thread of the client, the real-time one among them: the trap
    // acts only inside an audit scope, which only the process callback opens.
    host::audit::armSystemCallTrap();
}

int JackPlayer::onBufferSize(jack_nframes_t frames, void* self) {
    static_cast<JackPlayer*>(self)->setup_->requestBlockSize(frames, kSetupWait);
    return 0;
}

int JackPlayer::onSampleRate(jack_nframes_t rate, void* self) {
    static_cast<JackPlayer*>(self)->setup_->requestSampleRate(rate, kSetupWait);
    return 0;
}

// Returns an empty string when no change was carried out. The period number is the count when the
// line is built, so it is approximate while audio runs.
std::string JackPlayer::serviceSetup() {
    if (!setup_->service()) return {};
    return "period " + host::formatInt(setup_->blockSize()) + " frames at " +
           host::formatInt(setup_->sampleRate()) + " Hz from period " +
           host::formatInt(static_cast<std::int64_t>(periods_.load())) + " (plug-in suspended, set, resumed)";
}

int JackPlayer::onXrun(void* self) {
    static_cast<JackPlayer*>(self)->xruns_.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

// The reason is stored before the flag, so a thread that sees gone_ true in serverGone also sees
// the finished string.
void JackPlayer::onShutdown(jack_status_t, const char* reason, void* self) {
    auto* p = static_cast<JackPlayer*>(self);
    p->goneReason_ = reason ? reason : "";
    p->gone_.store(true);
}

bool JackPlayer::serverGone(std::string& reason) const {
    if (!gone_.load()) return false;
    reason = goneReason_;
    return true;
}

// Does nothing unless active, so close and the destructor can call it again. The tick rate is
// taken over the whole run: 6e9 ticks in 2 seconds give 3e9 a second. Once the server has gone,
// there is nothing to ask for its load or to deactivate.
void JackPlayer::stop() {
    if (!active_) return;
    setup_->stop();
    const double seconds = steadySeconds() - secondsAtStart_;
    if (seconds > 0) ticksPerSecond_ = static_cast<double>(ticks() - ticksAtStart_) / seconds;
    if (!gone_.load()) {
        jackLoad_ = jack_cpu_load(client_);
        jack_deactivate(client_);
    }
    active_ = false;
}

void JackPlayer::close() {
    stop();
    if (client_ != nullptr) jack_client_close(client_);
    client_ = nullptr;
}

PlayStatistics JackPlayer::statistics() const {
    PlayStatistics s;
    s.periods = periods_.load();
    s.frames = frames_.load();
    s.xruns = xruns_.load();
    s.midiEvents = midiEvents_.load();
    s.eventsNotPassed = eventsNotPassed_.load();
    s.silentPeriods = silentPeriods_.load();
    s.frameGaps = frameGaps_.load();
    s.nonFiniteSamples = nonFinite_.load();
    s.firstFrame = firstFrame_.load();
    for (std::size_t c = 0; c < outputs_.size(); ++c) s.peaks.push_back(peaks_[c].load());
    const double rate = setup_ ? setup_->sampleRate() : 0;
    // Ticks per frame times frames per second, over ticks per second, gives the share of real time
    // used: 15625 ticks a frame at 48000 Hz and 3e9 ticks a second is 0.25. The mean weighs
    // periods equally, whatever their length. Where ticks() returns 0, the tick rate is 0 and both
    // loads stay 0.
    if (s.periods > 0 && ticksPerSecond_ > 0) {
        s.meanLoad = loadSum_.load() / static_cast<double>(s.periods) * rate / ticksPerSecond_;
        s.maxLoad = loadMax_.load() * rate / ticksPerSecond_;
    }
    s.jackLoad = jackLoad_.load();
    s.heapCalls = heapCalls_.load();
    s.locks = locks_.load();
    s.systemCalls = systemCalls_.load();
    s.firstSystemCall = firstSystemCall_.load();
    s.untrappedPeriods = untrapped_.load();
    return s;
}

}  // namespace tool
