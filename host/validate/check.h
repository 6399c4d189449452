// The validator's checks: each is a named function with a strictness level
// that drives one or more fresh instances of the plug-in under test and
// records what it found in its CheckContext.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "host/plugin_instance.h"
#include "host/plugin_module.h"

namespace validate {

// The plug-in under test: its library, loaded once for the whole run, and
// what a first instance said about itself.
class Target {
public:
    bool load(const std::string& path, std::string& error);
    // A new instance from the loaded library; null with the reason in error.
    std::unique_ptr<host::PluginInstance> create(std::string& error) const;

    const std::string& path() const { return path_; }
    const std::string& name() const { return name_; }
    VstInt32 numParams() const { return numParams_; }
    VstInt32 numPrograms() const { return numPrograms_; }
    VstInt32 numInputs() const { return numInputs_; }
    VstInt32 numOutputs() const { return numOutputs_; }
    bool hasEditor() const { return (flags_ & effFlagsHasEditor) != 0; }
    bool isSynth() const { return (flags_ & effFlagsIsSynth) != 0; }
    // An effect: it has inputs, and the rig feeds them a test signal.
    bool isEffect() const { return numInputs_ > 0 && !isSynth(); }
    // A synth with notes, or an effect with its test signal, should sound;
    // when it stays silent, what a check saw proves little.
    bool shouldSound() const { return isSynth() || isEffect(); }
    // Why a silent run proves little, for the check's inconclusive outcome.
    const char* silenceWarning() const {
        return isSynth() ? "a synth that stayed silent through every note"
                         : "an effect that stayed silent with a signal at its inputs";
    }
    // Index of the parameter with exactly this name, -1 if there is none.
    VstInt32 parameterIndex(const std::string& name) const;

private:
    std::string path_;
    std::unique_ptr<host::PluginModule> module_;
    std::string name_;
    VstInt32 numParams_ = 0, numPrograms_ = 0, numInputs_ = 0, numOutputs_ = 0, flags_ = 0;
    std::vector<std::string> parameterNames_;
};

enum class Outcome { Passed, Failed, Skipped, Inconclusive };

// Random choices that come out the same on every build and platform.
class Random {
public:
    explicit Random(std::uint64_t seed) : engine_(seed) {}
    int uniform(int low, int high);  // inclusive
    double unit();                   // [0, 1)
    bool chance(double probability);
    std::uint64_t next() { return engine_(); }

private:
    std::mt19937_64 engine_;
};

// A check's random choices are all drawn from the seed and its name.
class CheckContext : public Random {
public:
    CheckContext(const Target& target, std::uint64_t seed, const std::string& checkName,
                 double budgetSeconds);

    const Target& target;
    // Extra time the check may spend on more random rounds (--minutes);
    // 0 means one round.
    const double budgetSeconds;

    // A failure; the first few are printed, the rest counted.
    void fail(const std::string& what);
    // Something worth knowing that is not a failure.
    void note(const std::string& what);
    // The check does not apply to this plug-in or platform.
    void skip(const std::string& why);
    // The check ran but could not prove anything (for example: the plug-in
    // stayed silent, so its silence after the notes proves nothing).
    void inconclusive(const std::string& why);

    bool failed() const { return failures_ > 0; }
    Outcome outcome() const;
    const std::vector<std::string>& lines() const { return lines_; }
    std::string summary() const;

    // A new instance; on failure records it and gives null.
    std::unique_ptr<host::PluginInstance> instance();

private:
    int failures_ = 0;
    int notes_ = 0;
    bool skipped_ = false;
    bool inconclusive_ = false;
    std::string reason_;
    std::vector<std::string> lines_;
};

struct Check {
    const char* name;
    int level;  // 1..10: the lowest --level that runs it
    const char* what;
    void (*run)(CheckContext& context);
};

// Every check in the order they run.
std::span<const Check> allChecks();

}  // namespace validate
