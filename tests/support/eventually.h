// Waiting in tests: for a condition, never for a time. The patience is far
// above what the awaited thing takes in a real run (well under a second), so
// that a loaded two-core machine passes too; when it runs out the failure
// names what was awaited.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace test_wait {

inline constexpr std::chrono::seconds kPatience{60};

// Polls done() until it holds, pausing between two looks (a pause of zero
// suits a done() that does work of its own, such as an editor's idle call).
template <class Done>
testing::AssertionResult eventually(Done&& done, const std::string& what,
                                    std::chrono::milliseconds patience = kPatience,
                                    std::chrono::milliseconds pause = std::chrono::milliseconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return testing::AssertionFailure()
                   << "still waiting after " << patience.count() / 1000.0 << " s for " << what;
        if (pause.count() > 0) std::this_thread::sleep_for(pause);
    }
    return testing::AssertionSuccess();
}

}  // namespace test_wait
