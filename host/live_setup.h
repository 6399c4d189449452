// A live host's plug-in setup kept in step with its audio server. The server
// announces a new sample rate or period on a thread of its own; the plug-in
// must then be suspended, told and resumed on the main thread (where its
// editor runs too) while no period is inside it. A request leaves the value
// in a mailbox and waits a while for the main thread; service, called there
// between idle calls, carries it out with the plug-in held by the gate. The
// real-time thread reads blockSize() once it is inside the gate.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "host/plugin_gate.h"
#include "host/plugin_instance.h"

namespace host {

class LiveSetup {
public:
    // The plug-in's session has been started: its rate and block size are
    // what was announced. The calling thread is the main thread. resize, if
    // given, runs with the gate held before a new block size is set (for
    // buffers to grow while no period runs).
    LiveSetup(PluginInstance& plugin, PluginGate& gate,
              std::function<void(std::uint32_t blockSize)> resize = nullptr);

    // A second plug-in after the first (the effect of a chain), suspended,
    // set and resumed with it, after it. Before the server runs the client.
    void alsoSetUp(PluginInstance& next) { next_ = &next; }

    // Return at once when the value is the announced one, or on the main
    // thread, which carries the change out itself; otherwise once the main
    // thread has, stop() was called, or the wait is over (service still
    // carries it out when it comes).
    void requestSampleRate(std::uint32_t rate, std::chrono::milliseconds wait);
    void requestBlockSize(std::uint32_t frames, std::chrono::milliseconds wait);

    // Main thread: suspends the plug-in, sets what was asked, resumes it.
    // False when nothing was asked.
    bool service();
    // Waiting requests return; later ones do not wait.
    void stop();

    std::uint32_t sampleRate() const noexcept { return rate_.load(std::memory_order_relaxed); }
    std::uint32_t blockSize() const noexcept { return block_.load(std::memory_order_relaxed); }

private:
    void await(std::chrono::milliseconds wait);

    PluginInstance& plugin_;
    PluginInstance* next_ = nullptr;
    PluginGate& gate_;
    const std::function<void(std::uint32_t)> resize_;
    const std::thread::id main_;
    std::atomic<std::uint32_t> rate_, block_;  // announced; written with the gate held
    std::mutex mutex_;
    std::condition_variable done_;
    std::uint32_t wantedRate_, wantedBlock_;  // under mutex_
    bool stopped_ = false;
};

}  // namespace host
