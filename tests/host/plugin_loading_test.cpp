// Loading plug-in libraries: our own build and the probe through the host
// library, the host callback's record, and refusals instead of crashes.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "host/plugin_instance.h"
#include "host/render_session.h"

namespace {

// Loads shared libraries from disk and checks what the host learns about them and what they ask of
// the host. The tests go through this helper, except the one on refusals, which calls the loader
// itself to read its error text. A failed load is reported here but does not stop the test, so
// callers assert on the pointer before using it. After that they drive the plug-in and read the
// call record held by its own host context.
std::unique_ptr<host::PluginInstance> loadOrFail(const char* path) {
    std::string error;
    auto plugin = host::PluginInstance::load(path, error);
    EXPECT_TRUE(plugin) << error;
    return plugin;
}

TEST(PluginLoading, ReadsVarnoxelsIdentity) {
    auto plugin = loadOrFail(VARNOXEL_PLUGIN_PATH);
    ASSERT_TRUE(plugin);
    EXPECT_STREQ(plugin->entryName(), "VSTPluginMain");
    AEffect* e = plugin->effect();
    EXPECT_EQ(e->uniqueID, 0x7A513437);
    EXPECT_EQ(e->numInputs, 0);
    EXPECT_EQ(e->numOutputs, 4);
    EXPECT_EQ(plugin->effectName(), "Varnoxel");
    EXPECT_EQ(plugin->vendorString(), "Tallowcrest");
    EXPECT_EQ(plugin->productString(), "Two Channel Drawbar Organ");
    EXPECT_EQ(plugin->dispatch(effGetVendorVersion), 1000);
    EXPECT_EQ(plugin->dispatch(effGetPlugCategory), kPlugCategSynth);
    EXPECT_EQ(plugin->canDo("receiveVstMidiEvent"), 1);
    VstPinProperties pin;
    // With four outputs the valid indexes are 0 to 3, so 2 is answered and 4 is the first that
    // must be refused.
    ASSERT_TRUE(plugin->outputProperties(2, pin));
    EXPECT_STREQ(pin.label, "Varn Pdls");
    EXPECT_FALSE(plugin->outputProperties(4, pin));
}

TEST(PluginLoading, RecordsWhatThePlugInAsksOfTheHost) {
    auto plugin = loadOrFail(VARNOXEL_PLUGIN_PATH);
    ASSERT_TRUE(plugin);
    host::HostContext& host = plugin->host();
    // The version check, the idle request of construction and the MIDI
    // request of its closing resume all reach this instance's record.
    ASSERT_GE(host.calls().size(), 3u);
    // The position matters here: the version query has to be the first call on record, and 2400
    // tells the plug-in that the host speaks VST 2.4.
    EXPECT_EQ(host.calls()[0].opcode, audioMasterVersion);
    EXPECT_EQ(host.calls()[0].answer, 2400);
    EXPECT_EQ(host.count(audioMasterNeedIdle), 1u);
    EXPECT_EQ(host.count(audioMasterWantMidi), 1u);
    plugin->resume();
    plugin->resume();
    // One request from construction and one from each of the two resumes make three; a repeated
    // resume is not swallowed.
    EXPECT_EQ(host.count(audioMasterWantMidi), 3u);
}

TEST(PluginLoading, RecordsAutomationAndEditGesturesFromTheAudioPath) {
    // The probe answers a controller with begin-edit, automate, end-edit.
    auto plugin = loadOrFail(HOST_PROBE_PATH);
    ASSERT_TRUE(plugin);
    // A control change of controller 7 on frame 10, inside the 100 frames rendered. Its value 127
    // is the top of the range, which is why the automation below carries 1.0.
    std::vector<host::TimedMidiEvent> events = {{10, 3, {0xB0, 7, 127}}};
    host::SessionSettings settings;
    ASSERT_TRUE(host::renderSession(*plugin, settings, events, 100, nullptr).ok);
    const host::HostContext& host = plugin->host();
    EXPECT_EQ(host.count(audioMasterBeginEdit), 1u);
    EXPECT_EQ(host.count(audioMasterEndEdit), 1u);
    EXPECT_EQ(host.count(audioMasterIdle), 1u);
    ASSERT_EQ(host.count(audioMasterAutomate), 1u);
    for (const host::HostCall& call : host.calls()) {
        if (call.opcode == audioMasterAutomate) {
            EXPECT_EQ(call.index, 0);
            EXPECT_EQ(call.opt, 1.0f);
        }
        // Finding the offline answer ends the test as passed; running out of calls leads to the
        // failure below.
        if (call.opcode == audioMasterGetCurrentProcessLevel && call.answer == host::kProcessLevelOffline)
            return;
    }
    ADD_FAILURE() << "the probe never saw the offline process level while rendering";
}

TEST(PluginLoading, AnswersTheHostQueriesOfAPlugIn) {
    auto plugin = loadOrFail(HOST_PROBE_PATH);
    ASSERT_TRUE(plugin);
    // Rate and block size have to be set before open(), because the answers recorded there are
    // compared with these two numbers.
    plugin->setSampleRate(96000);
    plugin->setBlockSize(128);
    plugin->open();  // the probe asks its questions here
    // Later answers replace earlier ones under the same opcode. Can-do questions share one opcode
    // and differ in their text, so they get a map of their own.
    std::map<VstInt32, VstIntPtr> answers;
    std::map<std::string, VstIntPtr> canDo;
    for (const host::HostCall& call : plugin->host().calls()) {
        answers[call.opcode] = call.answer;
        if (call.opcode == audioMasterCanDo) canDo[call.text] = call.answer;
    }
    EXPECT_EQ(answers[audioMasterGetSampleRate], 96000);
    EXPECT_EQ(answers[audioMasterGetBlockSize], 128);
    // No render is running here, so the level is the user one and not the offline one.
    EXPECT_EQ(answers[audioMasterGetCurrentProcessLevel], host::kProcessLevelUser);
    EXPECT_EQ(answers[audioMasterGetVendorString], 1);
    EXPECT_EQ(answers[audioMasterGetVendorVersion], 1000);
    EXPECT_EQ(canDo["sendVstEvents"], 1);
    EXPECT_EQ(canDo["sendVstMidiEvent"], 1);
    // Can-do answers have three values: 1 for yes, -1 for no and 0 for a text the host does not
    // know.
    EXPECT_EQ(canDo["sizeWindow"], -1);
    EXPECT_EQ(canDo["unknownText"], 0);
}

TEST(PluginLoading, TwoInstancesKeepTheirOwnRecords) {
    auto first = loadOrFail(HOST_PROBE_PATH);
    auto second = loadOrFail(HOST_PROBE_PATH);
    ASSERT_TRUE(first && second);
    // The second instance may already have calls from its construction, so the test compares with
    // this count and not with zero.
    const std::size_t before = second->host().calls().size();
    first->resume();
    // Exactly one, so the probe asks for MIDI on resume and not while it is constructed.
    EXPECT_EQ(first->host().count(audioMasterWantMidi), 1u);
    EXPECT_EQ(second->host().calls().size(), before);
}

TEST(PluginLoading, RefusesWhatIsNotAPlugInWithAReason) {
    // The cases get further into loading one by one: no such file, a file that is no library (this
    // source), a library without an entry, an entry that returns null, and an effect with the
    // wrong magic.
    const struct {
        const char* path;
        const char* message;
    } cases[] = {
        {"/nonexistent/Plugin.so", "cannot load /nonexistent/Plugin.so"},
        {__FILE__, "cannot load " __FILE__},
        {FAKE_NO_ENTRY_PATH, "exports neither VSTPluginMain nor main"},
        {FAKE_NULL_ENTRY_PATH, "the plug-in's entry returned no effect"},
        {FAKE_BAD_MAGIC_PATH, "has not the VST 2 magic number"},
    };
    for (const auto& c : cases) {
        std::string error;
        auto plugin = host::PluginInstance::load(c.path, error);
        EXPECT_FALSE(plugin) << c.path;
        // Looks for the reason anywhere in the error, so the text around it may change.
        EXPECT_NE(error.find(c.message), std::string::npos) << c.path << ": " << error;
    }
}

}  // namespace
