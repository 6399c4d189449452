// One plug-in instance as a host drives it: created through the library's
// entry with our callback, talked to through the dispatcher and the process
// and parameter entries, closed with effClose.
#pragma once

#include <memory>
#include <string>

#include "host/host_context.h"
#include "host/plugin_module.h"
#include "vst/aeffect.h"

namespace host {

class PluginInstance {
public:
    // Loads the library at path and creates one instance. Null, with the
    // reason in error, for a missing or foreign file, a library without an
    // entry, an entry that gives no effect or a record that is not one.
    static std::unique_ptr<PluginInstance> load(const std::string& path, std::string& error);
    // The same from an entry already in this process (tests).
    static std::unique_ptr<PluginInstance> fromEntry(PluginEntry entry, std::string& error);
    // Closes the instance if that has not happened yet, then unloads.
    ~PluginInstance();

    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    AEffect* effect() const { return effect_; }
    HostContext& host() { return *context_; }
    const char* entryName() const { return module_ ? module_->entryName() : "in-process entry"; }

    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f);

    // Life cycle, in a real host's order.
    void open();
    void setSampleRate(VstInt32 rate);
    void setBlockSize(VstInt32 frames);
    void resume();
    void suspend();
    void close();
    bool isClosed() const { return closed_; }

    // Text answers. The buffer handed over is far larger than the interface's
    // limits, since many plug-ins write past them; the answer is cut at its
    // terminating zero.
    struct TextAnswer {
        VstIntPtr result;
        std::string text;
    };
    TextAnswer text(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0);

    std::string effectName() { return text(effGetEffectName).text; }
    std::string vendorString() { return text(effGetVendorString).text; }
    std::string productString() { return text(effGetProductString).text; }
    std::string parameterName(VstInt32 index) { return text(effGetParamName, index).text; }
    std::string parameterLabel(VstInt32 index) { return text(effGetParamLabel, index).text; }
    std::string parameterDisplay(VstInt32 index) { return text(effGetParamDisplay, index).text; }
    std::string programName() { return text(effGetProgramName).text; }
    // False when the plug-in does not answer the indexed query.
    bool programNameIndexed(VstInt32 program, std::string& name);
    VstIntPtr canDo(const char* what);
    bool outputProperties(VstInt32 index, VstPinProperties& properties);
    bool inputProperties(VstInt32 index, VstPinProperties& properties);

    void setProgram(VstInt32 program) { dispatch(effSetProgram, 0, program); }
    VstInt32 program() { return static_cast<VstInt32>(dispatch(effGetProgram)); }
    void setParameter(VstInt32 index, float value) { effect_->setParameter(effect_, index, value); }
    float getParameter(VstInt32 index) { return effect_->getParameter(effect_, index); }

    // The process level the plug-in is told while it renders: offline for
    // files, real-time for a live host.
    void setRenderLevel(ProcessLevel level) { renderLevel_ = level; }

    VstIntPtr processEvents(VstEvents* events);
    // Renders frames into outputs; they are cleared first, so a plug-in
    // that only has the accumulating entry, or leaves a channel alone, gives
    // the same result as one that overwrites.
    void process(float** inputs, float** outputs, VstInt32 frames);

private:
    PluginInstance() = default;
    static std::unique_ptr<PluginInstance> create(std::unique_ptr<PluginModule> module, PluginEntry entry,
                                                  std::string& error);

    std::unique_ptr<PluginModule> module_;
    std::unique_ptr<HostContext> context_;
    AEffect* effect_ = nullptr;
    bool closed_ = false;
    ProcessLevel renderLevel_ = kProcessLevelOffline;
};

// Sanity limits on what a plug-in's record may claim, so that a broken one
// cannot make the host loop or allocate without end.
constexpr VstInt32 kMaxChannels = 256;
constexpr VstInt32 kMaxParameters = 100000;
constexpr VstInt32 kMaxPrograms = 100000;

}  // namespace host
