// An LV2 plug-in as a host runs it, through lilv: the world with one bundle
// loaded, the plug-in's description (ports, presets), a URID map and the
// options, the instance, and the buffers of every port. Single-threaded:
// the caller makes every call from one thread.
#pragma once

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace host::lv2 {

enum class PortKind { audioInput, audioOutput, controlInput, controlOutput, atomInput, atomOutput, other };

struct ScalePoint {
    std::string label;
    float value;
};

struct PortDescription {
    std::uint32_t index = 0;
    PortKind kind = PortKind::other;
    std::string symbol, name;
    float minimum = 0, maximum = 1, defaultValue = 0;  // NaN where the description gives none
    bool integer = false, toggled = false, enumeration = false;
    std::string unit;  // the unit's URI, "" without
    std::vector<ScalePoint> scalePoints;
};

struct PresetDescription {
    std::string uri, label;
};

// Whether a path names an LV2 bundle: a folder, or a path ending in ".lv2".
bool isBundlePath(const std::string& path);

// Maps URIs to numbers from 1 up, for the plug-in and the host alike.
class UridMap {
public:
    UridMap();
    LV2_URID map(const char* uri);
    const char* unmap(LV2_URID urid) const;
    LV2_URID_Map* mapFeature() { return &map_; }
    LV2_URID_Unmap* unmapFeature() { return &unmap_; }

private:
    std::unordered_map<std::string, LV2_URID> ids_;
    std::vector<std::string> uris_;
    LV2_URID_Map map_;
    LV2_URID_Unmap unmap_;
};

// What instantiate gives the plug-in.
struct InstanceOptions {
    double sampleRate = 44100;
    std::int32_t maxBlock = 512;      // 0: no block length options at all
    std::int32_t nominalBlock = 512;  // 0: none
    bool options = true;              // false: the URID map only
};

class Lv2Plugin {
public:
    // The first plug-in of the bundle, or nullptr with the reason.
    static std::unique_ptr<Lv2Plugin> load(const std::string& bundlePath, std::string& error);
    ~Lv2Plugin();
    Lv2Plugin(const Lv2Plugin&) = delete;
    Lv2Plugin& operator=(const Lv2Plugin&) = delete;

    std::string uri() const;
    std::string name() const;
    std::string author() const;
    std::string className() const;
    std::vector<std::string> requiredFeatures() const;
    std::vector<std::string> optionalFeatures() const;
    const std::vector<PortDescription>& ports() const { return ports_; }
    // The control input ports in index order.
    const std::vector<std::uint32_t>& controlInputs() const { return controlInputs_; }
    const std::vector<std::uint32_t>& audioOutputs() const { return audioOutputs_; }
    // Sorted by label.
    const std::vector<PresetDescription>& presets() const { return presets_; }

    // ---- The instance ----
    // Connects every port to its buffer; the control inputs at their defaults.
    bool instantiate(const InstanceOptions& options, std::string& error);
    void activate();
    void deactivate();
    bool instantiated() const { return instance_ != nullptr; }
    // Control input values by port index.
    float& control(std::uint32_t port) { return controls_[port]; }
    // Sets the control inputs a preset lists; false when it has none.
    bool applyPreset(std::size_t preset);
    // Events for the next run: bytes at a frame of the block, in frame order.
    void clearEvents();
    bool addMidiEvent(std::uint32_t frame, const std::uint8_t* bytes, std::uint32_t size);
    // Runs one block; the audio outputs hold `frames` samples after it.
    void run(std::uint32_t frames);
    const float* audioOutput(std::size_t output) const { return audio_[output].data(); }
    // The notify output after the last run.
    const LV2_Atom_Sequence* atomOutput() const;
    UridMap& urids() { return urids_; }
    LilvInstance* instance() { return instance_; }
    const LilvPlugin* plugin() const { return plugin_; }
    LilvWorld* world() const { return world_; }

private:
    Lv2Plugin() = default;
    void describe();

    LilvWorld* world_ = nullptr;
    const LilvPlugin* plugin_ = nullptr;
    LilvInstance* instance_ = nullptr;
    bool active_ = false;
    UridMap urids_;
    std::vector<PortDescription> ports_;
    std::vector<std::uint32_t> controlInputs_, audioOutputs_;
    std::vector<PresetDescription> presets_;

    std::vector<LV2_Options_Option> options_;
    std::int32_t maxBlock_ = 0, nominalBlock_ = 0;
    float sampleRate_ = 0;
    std::vector<LV2_Feature> features_;
    std::vector<const LV2_Feature*> featurePointers_;

    std::vector<float> controls_;                    // by port index
    std::vector<std::vector<float>> audio_;          // by audio output
    std::vector<std::vector<float>> audioInputs_;    // silence
    std::vector<std::vector<std::uint64_t>> atoms_;  // by atom port, 8-aligned
    std::vector<std::uint32_t> atomInputs_, atomOutputs_;
    std::size_t blockCapacity_ = 0;
};

}  // namespace host::lv2
