// What the tests of `varnoxel-host play` run it among: a JACK server of their
// own (the dummy back end, under a name no other run uses, stopped with the
// test), the tool as a child process, and two clients of ours: a sender that
// plays a fixed MIDI sequence at known frames and a recorder that keeps
// every period of its audio inputs with the frame at which it began.
//
// The server runs synchronously (-S): every cycle waits until every client
// has run, in the order of the connections, so the sender's events reach
// the tool in the period they were written for and the recorder gets the
// tool's output of that same period, whatever the machine's load. Its
// client timeout, 10 s, is thousands of periods' work and five times the
// longest wait of the tool's own (a period change it waits 2 s for), so that
// a loaded machine does not make it give up on a client, and short enough
// that a killed client holds the graph for no longer than a test's patience.
// How long the cycles take is not the tests' business: the benchmarks
// measure that.
#pragma once

#include <jack/jack.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace jack_rig {

class Server {
public:
    // Starts jackd at 48000 Hz with the given period and waits until it
    // takes clients; sets JACK_DEFAULT_SERVER for this process and its
    // children.
    explicit Server(int period);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    bool running() const { return ready_; }
    // Stops it as a user would (SIGTERM), before the test ends.
    void stop();
    const std::string& name() const { return name_; }
    std::string log() const;

private:
    std::string name_;
    std::string logPath_;
    std::vector<std::string> command_;
    pid_t pid_ = -1;
    bool ready_ = false;
    bool leftEntry_ = false;
};

// varnoxel-host, started with the arguments, its output in files.
class Tool {
public:
    explicit Tool(const std::vector<std::string>& arguments);
    ~Tool();
    Tool(const Tool&) = delete;
    Tool& operator=(const Tool&) = delete;

    void signal(int number);
    // The exit status, or -1 after the timeout (the process is then killed),
    // -2 for a death by a signal.
    int wait(std::chrono::milliseconds timeout);
    bool exited() const { return status_ != kRunning; }
    bool running();
    std::string out() const;
    std::string err() const;
    // Until the standard output holds text; false when the tool ends or the
    // timeout passes first.
    bool waitForOutput(const std::string& text, std::chrono::milliseconds timeout);
    // The number after "prefix" in the standard output, or -1.
    double numberAfter(const std::string& prefix) const;

private:
    static constexpr int kRunning = -100;
    pid_t pid_ = -1;
    int status_ = kRunning;
    std::string folder_;
};

struct MidiEvent {
    std::int64_t frame;  // from the base the sender is given
    std::vector<std::uint8_t> bytes;
};

// Client names get the test's process id appended.

// A JACK client with one MIDI output that writes the sequence's events in
// the periods their frames fall into, each at its offset.
class Sender {
public:
    // physical: the port says it is a hardware source, as a keyboard's is.
    Sender(const std::string& name, bool physical = false);
    ~Sender();
    bool ok() const { return client_ != nullptr; }
    std::string clientName() const;
    std::string port() const;

    // Plays the events from a base on the period grid at least ahead frames
    // after the period in which the sender's client next runs: chosen there,
    // so that no wait of this thread, however long, makes an event late.
    // Returns the base, once chosen, or -1 when the server ran no period
    // for the sender within the tests' patience. Call once.
    std::int64_t play(std::vector<MidiEvent> events, std::int64_t ahead);
    bool done() const { return next_.load() == events_.size(); }
    // Events whose frame had passed when their period came: written late.
    std::uint64_t late() const { return late_.load(); }

private:
    static int process(jack_nframes_t frames, void* self);
    jack_client_t* client_ = nullptr;
    jack_port_t* out_ = nullptr;
    std::vector<MidiEvent> events_;
    std::atomic<std::int64_t> ahead_{-1};
    std::atomic<std::int64_t> base_{-1};
    std::atomic<std::size_t> next_{0};
    std::atomic<std::uint64_t> late_{0};
};

// A JACK client with audio inputs that keeps every period, up to its
// capacity, in storage allocated at the start.
class Recorder {
public:
    Recorder(const std::string& name, int channels, double seconds);
    ~Recorder();
    bool ok() const { return client_ != nullptr; }
    std::string port(int channel) const;

    // The samples of a channel for the absolute JACK frames [from, from+n),
    // 0 where nothing was recorded; false when any of them was not.
    bool samples(int channel, std::int64_t from, std::int64_t n, std::vector<float>& out) const;
    // Frames recorded so far, and the frame after the last period the server
    // ran (also once the storage is full).
    std::int64_t frames() const { return written_.load(); }
    std::int64_t endFrame() const { return end_.load(std::memory_order_acquire); }
    double capacitySeconds() const { return static_cast<double>(data_[0].size()) / 48000; }
    // Periods that did not start where the one before ended.
    std::uint64_t gaps() const;
    // Stops recording (the client is closed).
    void close();

private:
    static int process(jack_nframes_t frames, void* self);
    struct Period {
        std::int64_t frame;  // JACK frame time at its start
        std::int64_t at;     // where it lies in the storage
        std::int64_t frames;
    };
    jack_client_t* client_ = nullptr;
    std::vector<jack_port_t*> in_;
    std::vector<std::vector<float>> data_;
    std::vector<Period> periods_;
    std::atomic<std::size_t> periodCount_{0};
    std::atomic<std::int64_t> written_{0};
    std::atomic<std::int64_t> end_{-1};
};

// A plain client for looking at the graph and changing the server.
class Observer {
public:
    Observer();
    ~Observer();
    bool ok() const { return client_ != nullptr; }
    jack_nframes_t bufferSize() const { return jack_get_buffer_size(client_); }
    bool setBufferSize(jack_nframes_t frames) { return jack_set_buffer_size(client_, frames) == 0; }
    // Waits until a port of that name exists.
    bool waitForPort(const std::string& name, std::chrono::milliseconds timeout) const;
    bool connect(const std::string& from, const std::string& to);
    // Full names of the ports whose name starts with "client:".
    std::vector<std::string> portsOf(const std::string& client) const;
    std::vector<std::string> connectionsOf(const std::string& port) const;
    // The port's capture latency as JACK has it now: {min, max} frames.
    std::pair<std::uint32_t, std::uint32_t> captureLatency(const std::string& port) const;

private:
    jack_client_t* client_ = nullptr;
};

// Whether the server JACK_DEFAULT_SERVER names takes a client (none is
// started for it).
bool serverAnswers();

// The output of the jack_lsp program for the test's server.
std::string listPorts();

}  // namespace jack_rig
