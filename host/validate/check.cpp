/*
 * Loads the plug-in under test and gives each check its random numbers, its instances and a place
 * to record what it finds. Target::load opens the library and learns counts and names from a first
 * instance; create then makes fresh instances from the same library. A check reports through
 * CheckContext, whose counters and flags are turned into one verdict by outcome and one line of
 * text by summary.
 */
#include "host/validate/check.h"

#include <functional>

namespace validate {

bool Target::load(const std::string& path, std::string& error) {
    path_ = path;
    module_ = host::PluginModule::open(path, error);
    if (!module_) return false;
    // This instance lives only until load returns. The counts are read before open(), the names
    // after it.
    std::unique_ptr<host::PluginInstance> first = create(error);
    if (!first) return false;
    AEffect* e = first->effect();
    numParams_ = e->numParams;
    numPrograms_ = e->numPrograms;
    numInputs_ = e->numInputs;
    numOutputs_ = e->numOutputs;
    flags_ = e->flags;
    first->open();
    name_ = first->effectName();
    for (VstInt32 i = 0; i < numParams_; ++i) parameterNames_.push_back(first->parameterName(i));
    return true;
}

std::unique_ptr<host::PluginInstance> Target::create(std::string& error) const {
    return host::PluginInstance::fromEntry(module_->entry(), error);
}

VstInt32 Target::parameterIndex(const std::string& name) const {
    for (std::size_t i = 0; i < parameterNames_.size(); ++i)
        if (parameterNames_[i] == name) return static_cast<VstInt32>(i);
    return -1;
}

namespace {

constexpr int kPrintedFailures = 8;

// A fixed string hash (not std::hash, which may differ between builds), so
// that a seed means the same on every build.
std::uint64_t nameHash(const std::string& name) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : name) h = (h ^ c) * 1099511628211ull;
    return h;
}

}  // namespace

CheckContext::CheckContext(const Target& t, std::uint64_t seed, const std::string& checkName, double budget)
    : Random(seed ^ nameHash(checkName)), target(t), budgetSeconds(budget) {}

int Random::uniform(int low, int high) {
    // Drawn by hand rather than with std::uniform_int_distribution, whose
    // results differ between standard libraries.
    const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(high) - low + 1);
    // Both ends count: uniform(0, 127) has a span of 128. The 64-bit arithmetic holds even the
    // full int range, but high must not be below low, or the span becomes 0 or wraps around.
    return static_cast<int>(low + static_cast<std::int64_t>(engine_() % span));
}

// The top 53 bits fit a double exactly, so the largest result is 1 - 2^-53; chance(1.0) is
// therefore always true and chance(0.0) never.
double Random::unit() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }

bool Random::chance(double probability) { return unit() < probability; }

void CheckContext::fail(const std::string& what) {
    // Twelve failures leave eight lines, but the count goes on to 12 for summary().
    if (++failures_ <= kPrintedFailures) lines_.push_back("    fail: " + what);
}

void CheckContext::note(const std::string& what) {
    if (++notes_ <= kPrintedFailures) lines_.push_back("    note: " + what);
}

void CheckContext::skip(const std::string& why) {
    skipped_ = true;
    reason_ = why;
}

void CheckContext::inconclusive(const std::string& why) {
    inconclusive_ = true;
    reason_ = why;
}

Outcome CheckContext::outcome() const {
    // The order ranks the verdicts: a failure outweighs a skip or an inconclusive result recorded
    // in the same run.
    if (failures_ > 0) return Outcome::Failed;
    if (skipped_) return Outcome::Skipped;
    if (inconclusive_) return Outcome::Inconclusive;
    return Outcome::Passed;
}

std::string CheckContext::summary() const {
    std::string s;
    if (failures_ > 0) {
        s = std::to_string(failures_) + (failures_ == 1 ? " failure" : " failures");
        if (failures_ > kPrintedFailures) s += " (first " + std::to_string(kPrintedFailures) + " shown)";
    } else {
        s = reason_;
    }
    // Up to eight notes are all among the lines already, so only a larger number is mentioned: 3
    // failures and 10 notes give "3 failures; 10 notes".
    if (notes_ > kPrintedFailures) s += (s.empty() ? "" : "; ") + std::to_string(notes_) + " notes";
    return s;
}

std::unique_ptr<host::PluginInstance> CheckContext::instance() {
    std::string error;
    std::unique_ptr<host::PluginInstance> p = target.create(error);
    if (!p) fail("could not create an instance: " + error);
    return p;
}

}  // namespace validate
