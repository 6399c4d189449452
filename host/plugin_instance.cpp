/*
 * Wraps one VST 2 effect from its creation to effClose. load and fromEntry both end in create,
 * which calls the plug-in's entry, checks the record it returns and ties it to a HostContext for
 * callbacks. Later calls go through dispatch or process, which do nothing once closed_ is set. The
 * caller keeps the usual order: open, sample rate and block size, resume, processing, suspend,
 * close.
 */
#include "host/plugin_instance.h"

#include <cstring>
#include <vector>

namespace host {
namespace {

constexpr std::size_t kTextBufferSize = 1024;

// Returns an empty string for a usable record. The magic number comes first, since the other
// fields mean nothing without it.
std::string checkRecord(const AEffect* e) {
    if (e->magic != kEffectMagic) return "the entry's record has not the VST 2 magic number";
    if (e->dispatcher == nullptr || e->setParameter == nullptr || e->getParameter == nullptr)
        return "the entry's record lacks the dispatcher or a parameter entry";
    // One of the two is enough, and process() relies on it: its last branch calls processReplacing
    // without a further test.
    if (e->process == nullptr && e->processReplacing == nullptr)
        return "the entry's record has no process entry";
    // The output count bounds the loop in process() that clears the buffers, so it has to be
    // plausible before the record is accepted.
    if (e->numInputs < 0 || e->numInputs > kMaxChannels || e->numOutputs < 0 || e->numOutputs > kMaxChannels)
        return "the entry's record claims " + std::to_string(e->numInputs) + " inputs and " +
               std::to_string(e->numOutputs) + " outputs";
    if (e->numParams < 0 || e->numParams > kMaxParameters || e->numPrograms < 0 ||
        e->numPrograms > kMaxPrograms)
        return "the entry's record claims " + std::to_string(e->numParams) + " parameters and " +
               std::to_string(e->numPrograms) + " programs";
    return {};
}

}  // namespace

std::unique_ptr<PluginInstance> PluginInstance::load(const std::string& path, std::string& error) {
    std::unique_ptr<PluginModule> module = PluginModule::open(path, error);
    if (!module) return nullptr;
    // Fetched in a statement of its own: as an argument next to std::move(module) it could be
    // evaluated after the pointer has been emptied.
    PluginEntry entry = module->entry();
    return create(std::move(module), entry, error);
}

// No module is held here, so the caller must keep the entry's code loaded for as long as the
// instance lives.
std::unique_ptr<PluginInstance> PluginInstance::fromEntry(PluginEntry entry, std::string& error) {
    return create(nullptr, entry, error);
}

std::unique_ptr<PluginInstance> PluginInstance::create(std::unique_ptr<PluginModule> module,
                                                       PluginEntry entry, std::string& error) {
    std::unique_ptr<PluginInstance> instance(new PluginInstance);
    instance->module_ = std::move(module);
    instance->context_ = std::make_unique<HostContext>();
    AEffect* effect = nullptr;
    {
        // The plug-in may call hostCallback from inside its entry, before its record can be
        // registered; the scope covers just that call.
        ConstructionScope scope(instance->context_.get());
        effect = entry(hostCallback);
    }
    if (effect == nullptr) {
        error = "the plug-in's entry returned no effect";
        instance->closed_ = true;
        return nullptr;
    }
    if (std::string why = checkRecord(effect); !why.empty()) {
        // Not a record we can trust with a close call either; the library is
        // unloaded and whatever it made is left alone.
        error = why;
        instance->closed_ = true;
        return nullptr;
    }
    effect->user = instance->context_.get();
    // Set only once the record has passed, so that the destructor closes and unregisters nothing
    // for a rejected one.
    instance->effect_ = effect;
    registerEffect(effect, instance->context_.get());
    return instance;
}

PluginInstance::~PluginInstance() {
    if (effect_ != nullptr) {
        // Closing comes first because the plug-in may still call the host during effClose.
        // Afterwards effect_ points to a deleted record, so it serves only as a key for
        // unregistering.
        close();
        unregisterEffect(effect_, context_.get());
    }
    // The module goes last: the effect's code lives in it.
}

VstIntPtr PluginInstance::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    if (closed_) return 0;
    return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
}

void PluginInstance::open() { dispatch(effOpen); }

void PluginInstance::setSampleRate(VstInt32 rate) {
    // The context is updated before the dispatch, so a callback made during it finds the new rate.
    // setBlockSize keeps the same order.
    context_->sampleRate = rate;
    dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
}

void PluginInstance::setBlockSize(VstInt32 frames) {
    context_->blockSize = frames;
    dispatch(effSetBlockSize, 0, frames);
}

void PluginInstance::resume() { dispatch(effMainsChanged, 0, 1); }

void PluginInstance::suspend() { dispatch(effMainsChanged, 0, 0); }

void PluginInstance::close() {
    // Makes an explicit close followed by the destructor send effClose only once.
    if (closed_) return;
    // effClose deletes the instance: nothing of the record may be touched after it.
    effect_->dispatcher(effect_, effClose, 0, 0, nullptr, 0.0f);
    closed_ = true;
}

PluginInstance::TextAnswer PluginInstance::text(VstInt32 opcode, VstInt32 index, VstIntPtr value) {
    // Starts as zeros, so a plug-in that writes nothing, or one already closed, yields an empty
    // text. The last byte is zeroed again after the call, which limits the text to 1023
    // characters.
    std::vector<char> buffer(kTextBufferSize, 0);
    TextAnswer answer;
    answer.result = dispatch(opcode, index, value, buffer.data());
    buffer.back() = 0;
    answer.text = buffer.data();
    return answer;
}

bool PluginInstance::programNameIndexed(VstInt32 program, std::string& name) {
    // Category -1: any category.
    TextAnswer answer = text(effGetProgramNameIndexed, program, -1);
    // Assigned even when the result is false, so the previous contents of name are lost either
    // way.
    name = answer.text;
    return answer.result != 0;
}

VstIntPtr PluginInstance::canDo(const char* what) {
    // The dispatcher takes a pointer to non-const data, so it gets a copy; the + 1 includes the
    // terminating zero.
    std::vector<char> buffer(what, what + std::strlen(what) + 1);
    return dispatch(effCanDo, 0, 0, buffer.data());
}

bool PluginInstance::outputProperties(VstInt32 index, VstPinProperties& properties) {
    // Fields the plug-in does not fill read as 0, and the labels are terminated by hand below in
    // case it filled them completely.
    std::memset(&properties, 0, sizeof properties);
    bool answered = dispatch(effGetOutputProperties, index, 0, &properties) != 0;
    properties.label[kVstMaxLabelLen - 1] = 0;
    properties.shortLabel[kVstMaxShortLabelLen - 1] = 0;
    return answered;
}

bool PluginInstance::inputProperties(VstInt32 index, VstPinProperties& properties) {
    std::memset(&properties, 0, sizeof properties);
    bool answered = dispatch(effGetInputProperties, index, 0, &properties) != 0;
    properties.label[kVstMaxLabelLen - 1] = 0;
    properties.shortLabel[kVstMaxShortLabelLen - 1] = 0;
    return answered;
}

VstIntPtr PluginInstance::processEvents(VstEvents* events) {
    // The render level applies only during the call, so a callback made from within it can be told
    // from one made at other times.
    context_->processLevel = renderLevel_;
    VstIntPtr result = dispatch(effProcessEvents, 0, 0, events);
    context_->processLevel = kProcessLevelUser;
    return result;
}

void PluginInstance::process(float** inputs, float** outputs, VstInt32 frames) {
    // Leaves the output buffers untouched, so the caller must not expect silence from a closed
    // instance.
    if (closed_ || frames <= 0) return;
    // The old process entry adds to the buffers instead of overwriting them, so they must start at
    // zero. The caller supplies numOutputs buffers of at least frames samples each.
    for (VstInt32 c = 0; c < effect_->numOutputs; ++c)
        std::memset(outputs[c], 0, sizeof(float) * static_cast<std::size_t>(frames));
    context_->processLevel = renderLevel_;
    // Old plug-ins that do not set the replacing flag may still fill the
    // entry with a stub; the flag decides, as in real hosts.
    if ((effect_->flags & effFlagsCanReplacing) && effect_->processReplacing != nullptr)
        effect_->processReplacing(effect_, inputs, outputs, frames);
    else if (effect_->process != nullptr)
        effect_->process(effect_, inputs, outputs, frames);
    else
        effect_->processReplacing(effect_, inputs, outputs, frames);
    context_->processLevel = kProcessLevelUser;
}

}  // namespace host
