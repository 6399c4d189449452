// Reports that arise on the audio thread. A modal box there would stop the
// host's audio, so the audio thread only records that a report is due; the
// user-interface thread shows it at its next call. A report recorded again
// before it has been shown is shown once.
#pragma once

#include <atomic>

#include "engine/organ_listener.h"

class DeferredReports {
public:
    // Audio thread: lock-free, no system call.
    void record(OrganReport report) { due[index(report)].store(true, std::memory_order_relaxed); }
    // User-interface thread: shows and clears every recorded report.
    void showDue();
    bool isDue(OrganReport report) const { return due[index(report)].load(std::memory_order_relaxed); }

private:
    static constexpr int kKinds = 2;
    static constexpr int index(OrganReport report) { return static_cast<int>(report); }
    std::atomic<bool> due[kKinds] = {};
};
