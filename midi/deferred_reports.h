// Reports that arise on the audio thread. A modal box there would stop the
// host's audio, so the audio thread only records that a report is due; the
// user-interface thread shows it at its next call. A report recorded again
// before it has been shown is shown once.
#pragma once

#include <atomic>

class DeferredReports {
public:
    enum Kind { kNodesExhausted, kUnusedChannel, kKinds };

    // Audio thread: lock-free, no system call.
    void record(Kind kind) { due[kind].store(true, std::memory_order_relaxed); }
    // User-interface thread: shows and clears every recorded report.
    void showDue();
    bool isDue(Kind kind) const { return due[kind].load(std::memory_order_relaxed); }

private:
    std::atomic<bool> due[kKinds] = {};
};
