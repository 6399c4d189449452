// The host's callback as plug-ins use it from two threads at once: the
// audio thread automating from MIDI while the editor's thread does too.
#include "host/host_context.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(HostContext, CallsFromTwoThreadsAreAllAnsweredAndKept) {
    host::HostContext context;
    AEffect effect{};
    host::registerEffect(&effect, &context);
    constexpr int kCalls = 20000;
    // Each thread automates and asks for the process level in turn.
    auto call = [&](VstInt32 index) {
        for (int i = 0; i < kCalls; ++i) {
            if (i % 2 == 0) {
                EXPECT_EQ(host::hostCallback(&effect, audioMasterAutomate, index, 0, nullptr, 0.5f), 0);
            } else {
                const VstIntPtr level =
                    host::hostCallback(&effect, audioMasterGetCurrentProcessLevel, 0, 0, nullptr, 0.0f);
                EXPECT_TRUE(level == host::kProcessLevelUser || level == host::kProcessLevelOffline);
            }
        }
    };
    std::thread audio(call, 1);
    std::thread editor(call, 2);
    // The level changes while the other threads read it, as when a host
    // renders on one thread and a plug-in asks from another.
    for (int i = 0; i < kCalls; ++i)
        context.processLevel = i % 2 ? host::kProcessLevelOffline : host::kProcessLevelUser;
    audio.join();
    editor.join();
    host::unregisterEffect(&effect, &context);
    EXPECT_EQ(context.calls().size(), 2u * kCalls);
    EXPECT_EQ(context.count(audioMasterAutomate), static_cast<std::size_t>(kCalls));
}

}  // namespace
