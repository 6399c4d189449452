// Everything the engine computes outside the render loop: the construction
// steps, the sample-rate and block-size changes, the buffers, the tables and
// the engine reset.
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/coefficients.h"
#include "engine/engine_parameters.h"
#include "engine/portable_math.h"
#include "platform/report.h"
#include "plugin/organ_engine.h"

namespace {

constexpr int32_t kStartControllerGainQ30 = 845466003;  // 100/127 in Q30: expression and volume at start
// Bounds the buffers too: at 768 kHz growBuffers sees 36864 + 1048576 = 1085440 and takes 21 bits,
// so a delay line stops at 2097152 entries.
constexpr VstInt32 kLargestBlock = 1048576;

// Does not return, so the allocators below hand their callers a usable pointer or end the process.
[[noreturn]] void reportAllocationFailure(const char* caption) {
    platform::showReport("Out of Memory ??", caption);
    std::abort();
}

}  // namespace

// Runs before buildEngineTables, which reads the band gains and key slots filled here.
void OrganEngine::initialiseEngineState() {
    modulationRoutine = &OrganEngine::modulationDlyLn;
    outputRoutine = &OrganEngine::joinOutputs;
    phaserFeedbackQ30 = coeff::phaserFeedbackQ30(configBlock[ConfigKey::VbFeedback]);
    for (int s = 0; s < 8; ++s) percussionSetting(s).harmonic = 0;

    buildRouting();
    // The order is the band index: entry b supplies bandGainQ28[b].
    static constexpr ConfigKey kBandKeys[tables::kBands] = {
        ConfigKey::Set16Hz,  ConfigKey::Set80Hz,  ConfigKey::Set400Hz, ConfigKey::Set1KHz,
        ConfigKey::Set3KHz,  ConfigKey::Set4KHz,  ConfigKey::Set6KHz,  ConfigKey::Set8KHz,
        ConfigKey::Set10KHz, ConfigKey::Set19K2Hz};
    for (int b = 0; b < tables::kBands; ++b) bandGainQ28[b] = tables::bandGainQ28(configBlock[kBandKeys[b]]);

    tuningInUse = tables::kEqualTemperament;
    sustain = false;
    sampleCounter = 0;
    eventHorizon = EventQueue::kInitialHorizon;
    ramps.clearAll();
    ramps.setTarget(ramp::kExpression, kStartControllerGainQ30);
    ramps.setTarget(ramp::kVolume, kStartControllerGainQ30);
    ramps.snapAll();
    // Armed after snapAll, unlike expression and volume; the snapAll in resetEngine comes later.
    ramps.setTarget(ramp::kPitchBend, fx::kQ17One);
    pitchWheel.up = pitchWheel.down = 5462;
    outputGain = coeff::outputGain(configBlock[ConfigKey::OutTrim]);
    buildKeyMap(wheel::kCount);
}

// The order matters: the level curve is built from the band gains, and assignWheelLevels then
// reads that curve.
void OrganEngine::buildEngineTables() {
    resetEngine();
    tables::buildLevelCurve(bandGainQ28, levelCurveQ28);
    tables::buildSineTable(sineTable);
    assignWheelLevels();
    setupPitchWheel();
    buildVelocityGains();
    tables::buildClickLevels(configBlock[ConfigKey::KClkTrk], keySlots);
    applyKeyClickSet();
}

void OrganEngine::applyKeyClickSet() {
    const coeff::ClickSet set = coeff::clickSet(configBlock[ConfigKey::KClkFMP]);
    clickSweep = set.sweep;
    clickSettings.startPhase = set.startPhase;
    // The click LFO's increment spreads the sweep over the attack, so a new sweep needs the attack
    // setting applied again.
    applyManualAttackRelease(param::kMnAtkRel);
}

void OrganEngine::setSampleRate(float rate) {
    // A rate that is no positive finite number, or beyond 768 kHz, would
    // leave every coefficient undefined: it changes nothing.
    if (!coeff::isUsableSampleRate(rate)) return;
    // The base class must take the rate first, because growBuffers reads it back as sampleRate.
    AudioEffectX::setSampleRate(rate);
    const double fs = rate;
    const coeff::RateQuantities q = coeff::rateQuantities(fs);
    inverseRate = q.inverseRate;
    samplesPerMs = q.samplesPerMs;
    wheelScale = q.wheelScale;
    phaserLowBound = q.phaserLow;
    phaserHighBound = q.phaserHigh;
    shortDelay = q.shortDelay;
    fastDampingQ31 = q.fastDampingQ31;

    // Settings that depend on the rate are applied again from their parameter numbers, after the
    // quantities above have been renewed.
    applyManualAttackRelease(param::kMnAtkRel);
    applyPedalAttackRelease(param::kPAtkRel);
    applyTune(param::kTune);
    applyClickFrequency(param::kClickFrq);
    for (int index : param::kPercussionDecays) applyPercussionDecay(index);
    applyVibSpeed(param::kVibSpeed);
    applyVibDelay(param::kVibDelay);
    applyVibDepth(param::kVibDepth);

    // Keeps the current tuning and needs the new wheelScale set above.
    buildWheelFrequencies(tuningInUse);
    growBuffers();
    // Last: the ramps armed above took their steps from the rate before.
    ramps.rateQ30 = coeff::rampRateQ30(configBlock[ConfigKey::ZipperMS], fs);
}

void OrganEngine::setBlockSize(VstInt32 size) {
    // A size of 0 or less is no block at all and changes nothing; sizes
    // beyond a million frames are taken as a million.
    if (size <= 0) return;
    if (size > kLargestBlock) size = kLargestBlock;
    AudioEffectX::setBlockSize(size);
    // The horizon only rises here: a size of 4096 above it makes it 4097. resetEngine passes the
    // value to the event queue.
    if (static_cast<uint32_t>(size) > eventHorizon) eventHorizon = static_cast<uint32_t>(size) + 1;
    growBuffers();
}

// Buffers grow in powers of two and never shrink, so a smaller rate or block keeps the present
// memory and the sound in the lines. At 44100 Hz with blocks of 512, 2116.8 + 512 = 2628.8 needs
// 12 bits, or 4096 entries.
void OrganEngine::growBuffers() {
    const int32_t k = pmath::ceilLog2(static_cast<double>(sampleRate) * 0.048 + blockSize);
    if (k > delayBits) {
        delayBits = k;
        delayLines.size = 1u << k;
        delayLines.mask = delayLines.size - 1;
        // One sample of delay as a fraction of the line in 2^32 units: with 4096 entries it is
        // 2^20, and delayOffsets multiplies it by the size to get 2^32, one whole entry.
        delayStep = static_cast<uint32_t>(uint64_t{1} << (32 - k));
        delayScale = static_cast<double>(delayStep);
        // size must already be set, since AllocDlyLn takes its length from it. The old contents
        // are dropped, not copied.
        delayLines.low = AllocDlyLn(delayLines.low);
        delayLines.high = AllocDlyLn(delayLines.high);
        std::memset(delayLines.low, 0, sizeof(fx::DelayEntry) * delayLines.size);
        std::memset(delayLines.high, 0, sizeof(fx::DelayEntry) * delayLines.size);
        delayLines.writePos = 0;
        // The swing depends on the delay scale as much as the delay does.
        applyVibDelay(param::kVibDelay);
        applyVibDepth(param::kVibDepth);
    }
    // The block buffers need no delay margin: 512 frames give 512 entries, 513 give 1024.
    const int32_t m = pmath::ceilLog2(blockSize);
    if (m > blockBits) {
        blockBits = m;
        blockBufferSize = 1 << m;
        lowPercBuffer = AllocSmplBfr(lowPercBuffer);
        highPercBuffer = AllocSmplBfr(highPercBuffer);
        lowBuffer = AllocSmplBfr(lowBuffer);
        highBuffer = AllocSmplBfr(highBuffer);
        pedalBuffer = AllocSmplBfr(pedalBuffer);
    }
}

// Frees the old line before allocating, so the caller must replace its pointer with the result.
// Clearing is left to growBuffers.
fx::DelayEntry* OrganEngine::AllocDlyLn(fx::DelayEntry* old) {
    delete[] old;
    auto* line = new (std::nothrow) fx::DelayEntry[delayLines.size];
    if (line == nullptr) reportAllocationFailure("AllocDlyLn");
    return line;
}

int32_t* OrganEngine::AllocSmplBfr(int32_t* old) {
    delete[] old;
    // The trailing parentheses zero the buffer.
    auto* buffer = new (std::nothrow) int32_t[static_cast<std::size_t>(blockBufferSize)]();
    if (buffer == nullptr) reportAllocationFailure("AllocSmplBfr");
    return buffer;
}

void OrganEngine::freeBuffers() {
    delete[] delayLines.low;
    delete[] delayLines.high;
    // modulateDelayLine treats null lines as a silent wet signal, and deleting null again does
    // nothing.
    delayLines.low = delayLines.high = nullptr;
    for (int32_t** buffer : {&lowPercBuffer, &highPercBuffer, &lowBuffer, &highBuffer, &pedalBuffer}) {
        delete[] * buffer;
        *buffer = nullptr;
    }
}

void OrganEngine::resetEngine() {
    eventQueue.reset(eventHorizon);
    ramps.snapAll();
    resetVoices();
}

void OrganEngine::buildWheelFrequencies(tables::Tuning tuning) {
    // Remembered so that setSampleRate can rebuild the same tuning at another rate.
    tuningInUse = tuning;
    uint32_t increments[wheel::kCount];
    tables::buildWheelIncrements(tuning, wheelScale, increments);
    wheels.setIncrements(increments);
}

void OrganEngine::buildKeyMap(int limit) {
    foldLimit = limit;
    tables::buildKeyMap(limit, keySlots);
}

// Must run again whenever levelCurveQ28 changes, as the wheels receive levels worked out from it.
void OrganEngine::assignWheelLevels() {
    int32_t levels[wheel::kCount];
    tables::wheelLevels(levelCurveQ28, levels);
    wheels.setLevels(levels);
}

void OrganEngine::assignBands(int crossover) {
    crossoverWheel = crossover;
    wheels.assignBands(crossover);
    // Voices in use hold a mix form derived from the crossover, so it is worked out again at once;
    // free voices are skipped.
    for (Voice& v : voices)
        if (v.state != voice::kFree) v.mixForm = mixFormOf(v, crossover);
}
