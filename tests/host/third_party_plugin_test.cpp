// Our host against a VST 2 instrument and effect that others built (Debian's
// dpf-plugins-vst): the instrument loads, tells who it is, and plays the
// demo, and plays it through the effect.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "host/demo_performance.h"
#include "host/effect_chain.h"
#include "host/midi_schedule.h"
#include "host/plugin_instance.h"
#include "host/render_session.h"

namespace {

// Plays the demo through separately built plug-ins and checks properties of the sound, since its
// exact samples are not ours to fix. This helper loads the instrument for the first two tests and
// reports a failed load without stopping, so they assert on the pointer. The last test goes
// through throughEqualizer instead, which loads an instrument and the effect, renders both as a
// chain and returns the samples for comparison.
std::unique_ptr<host::PluginInstance> loadKars() {
    std::string error;
    auto plugin = host::PluginInstance::load(KARS_PLUGIN_PATH, error);
    EXPECT_TRUE(plugin) << error << " (script/bootstrap installs dpf-plugins-vst)";
    return plugin;
}

TEST(ThirdPartyPlugin, LoadsAndTellsWhoItIs) {
    auto plugin = loadKars();
    ASSERT_TRUE(plugin);
    plugin->open();  // as a host does before asking
    AEffect* e = plugin->effect();
    EXPECT_EQ(e->magic, kEffectMagic);
    EXPECT_TRUE(e->flags & effFlagsIsSynth);
    EXPECT_GE(e->numOutputs, 1);
    EXPECT_EQ(plugin->effectName(), "Kars");
    EXPECT_FALSE(plugin->vendorString().empty());
    EXPECT_EQ(plugin->dispatch(effGetPlugCategory), kPlugCategSynth);
    EXPECT_EQ(plugin->canDo("receiveVstMidiEvent"), 1);
    // At least 2400, so a plug-in that reports a later version passes too.
    EXPECT_GE(plugin->dispatch(effGetVstVersion), 2400);
    for (VstInt32 i = 0; i < e->numParams; ++i) EXPECT_FALSE(plugin->parameterName(i).empty()) << i;
}

TEST(ThirdPartyPlugin, PlaysTheDemoAudibly) {
    auto plugin = loadKars();
    ASSERT_TRUE(plugin);
    host::ScheduleResult demo = host::scheduleMidi(host::demoPerformance(), 44100);
    ASSERT_TRUE(demo.ok);
    const std::uint64_t total = host::renderLength(demo.events, 44100, 1.0);
    // Energy in each second, to see that the sound follows the notes.
    std::vector<double> energy(total / 44100 + 1, 0.0);
    std::uint64_t position = 0;
    host::RenderOutcome outcome = host::renderSession(
        *plugin, host::SessionSettings{}, demo.events, total, [&](const float* const* c, int n) {
            // The callback gets the sound block by block, so position runs on across calls and
            // picks the slot by absolute frame.
            for (int i = 0; i < n; ++i, ++position) energy[position / 44100] += double(c[0][i]) * c[0][i];
            return true;
        });
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(outcome.frames, total);
    EXPECT_EQ(outcome.nonFiniteSamples, 0u);
    EXPECT_GT(outcome.peaks[0], 0.01f);
    // Every second of the performance sounds, not only its first notes.
    for (std::size_t s = 0; s < 20; ++s) EXPECT_GT(energy[s], 1e-3) << "second " << s;
}

// The demo through the equalizer of dpf-plugins-vst, interleaved.
std::vector<float> throughEqualizer(const char* instrumentPath, VstInt32 block, std::uint64_t total,
                                    const std::vector<host::TimedMidiEvent>& events) {
    std::string error;
    auto instrument = host::PluginInstance::load(instrumentPath, error);
    // The effect is loaded only when the instrument was, so error still holds the first failure.
    auto equalizer = instrument ? host::PluginInstance::load(EQUALIZER_PLUGIN_PATH, error) : nullptr;
    EXPECT_TRUE(instrument && equalizer) << error << " (script/bootstrap installs dpf-plugins-vst)";
    // A null effect stands for either load failing. A helper that returns a value cannot use
    // ASSERT, so it marks the failure above and returns no samples.
    if (!equalizer) return {};
    // An empty string means that the effect fits into a stereo chain.
    EXPECT_EQ(host::stereoEffectProblem(*equalizer->effect()), "");
    host::SessionSettings settings;
    settings.blockSize = block;
    std::vector<float> samples;
    host::ChainOutcome outcome =
        host::renderThrough(*instrument, *equalizer, settings, events, total, [&](const float* const* c, int n) {
            for (int i = 0; i < n; ++i) {
                samples.push_back(c[0][i]);
                samples.push_back(c[1][i]);
            }
            return true;
        });
    EXPECT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(outcome.frames, total);
    EXPECT_EQ(outcome.latency, 0);
    EXPECT_EQ(outcome.nonFiniteSamples, 0u);
    EXPECT_GT(outcome.peaks[0], 0.01f);
    // Two channels are interleaved, so there are two samples per frame.
    EXPECT_EQ(samples.size(), 2 * total);
    return samples;
}

TEST(ThirdPartyPlugin, AnEffectPlaysTheOrganTheSameInAnyBlocks) {
    host::ScheduleResult demo = host::scheduleMidi(host::demoPerformance(), 44100);
    ASSERT_TRUE(demo.ok);
    const std::uint64_t total = host::renderLength(demo.events, 44100, 1.0);
    // Each call loads new instances, so no state from the first render can reach the second.
    const std::vector<float> organ64 = throughEqualizer(VARNOXEL_PLUGIN_PATH, 64, total, demo.events);
    const std::vector<float> organ512 = throughEqualizer(VARNOXEL_PLUGIN_PATH, 512, total, demo.events);
    // Compared exactly, without a tolerance. Two empty results would be equal, but then the helper
    // has already failed the test.
    EXPECT_TRUE(organ64 == organ512) << "the chain's samples depend on the block size";

}

}  // namespace
