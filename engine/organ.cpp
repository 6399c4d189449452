// Everything the organ computes outside the render loop: construction, the
// sample-rate and block-size changes, suspend and resume, the buffers and
// the tables.
#include "engine/organ.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/coefficients.h"
#include "engine/portable_math.h"

namespace {

constexpr int32_t kStartControllerGainQ30 = 845466003;  // 100/127 in Q30: expression and volume at start

}  // namespace

Organ::Organ(const ConfigBlock& configuration, OrganListener& owner) : listener(owner), config(configuration) {
    // Set before any engine work runs, because step() reads this array and the first setSampleRate
    // already calls several of the apply routines.
    for (int32_t& s : steps) s = 1;
    initialise();
    // The calculators read the rate; the tables and the setters read the
    // calculators; the rate's own reruns then see every setter's value.
    setSampleRate(rate.sampleRate);
    buildTables();
    // Each table entry is a member function that gets its own parameter index, so one routine can
    // serve several parameters, as applyPercussionDecay does for every percussion voice.
    for (int index : param::kLoadOrder) (this->*kEngineWork[index])(index);
    setSampleRate(rate.sampleRate);
}

Organ::~Organ() { freeBuffers(); }

void Organ::initialise() {
    modulation.routines = fx::modulationRoutines(fx::fastestPhaserPath());
    // Entry 3 is DlyLn in the table's order Off, Phz8, Phz12, DlyLn.
    modulation.routine = modulation.routines.byMode[3];
    modulation.feedbackQ30 = coeff::phaserFeedbackQ30(config[ConfigKey::VbFeedback]);
    renderState.bandRoutine = output::joinBands;
    for (int v = 0; v < param::kPercussionVoices; ++v) percussion.setting(v).harmonic = 0;

    buildRouting();
    static constexpr ConfigKey kBandKeys[tables::kBands] = {
        ConfigKey::Set16Hz,  ConfigKey::Set80Hz,  ConfigKey::Set400Hz, ConfigKey::Set1KHz,
        ConfigKey::Set3KHz,  ConfigKey::Set4KHz,  ConfigKey::Set6KHz,  ConfigKey::Set8KHz,
        ConfigKey::Set10KHz, ConfigKey::Set19K2Hz};
    for (int b = 0; b < tables::kBands; ++b) tones.bandGainQ28[b] = tables::bandGainQ28(config[kBandKeys[b]]);

    tones.tuningInUse = tables::kEqualTemperament;
    voices.sustain = false;
    renderState.sampleCounter = 0;
    midi.horizon = EventQueue::kInitialHorizon;
    ramps.clearAll();
    ramps.setTarget(ramp::kExpression, kStartControllerGainQ30);
    ramps.setTarget(ramp::kVolume, kStartControllerGainQ30);
    ramps.snapAll();
    // Set after the snap above, so this target is still pending here; resetSound, called from
    // buildTables, snaps it.
    ramps.setTarget(ramp::kPitchBend, fx::kQ17One);
    renderState.outputGain = coeff::outputGain(config[ConfigKey::OutTrim]);
    buildKeyMap(wheel::kCount);
}

// The order matters: the level curve is built from the band gains that initialise stored, and
// assignWheelLevels then reads that curve.
void Organ::buildTables() {
    resetSound();
    tables::buildLevelCurve(tones.bandGainQ28, tones.levelCurveQ28);
    tables::buildSineTable(tones.sineTable);
    assignWheelLevels();
    midi.pitchWheel.setup(config[ConfigKey::PWhlRng]);
    buildVelocityGains();
    tables::buildClickLevels(config[ConfigKey::KClkTrk], tones.keySlots);
    applyKeyClickSet();
}

// The routing may adjust the channels and the split it is given. The settled values are written
// back into config, so configuration() reports what is in effect.
void Organ::buildRouting() {
    midi.routing.build({config[ConfigKey::UprChnl], config[ConfigKey::LwrChnl], config[ConfigKey::PdlChnl],
                        config[ConfigKey::KbrdSplit], config[ConfigKey::KbrdLink]});
    const KeyboardRouting::Settings& settled = midi.routing.adjusted();
    config[ConfigKey::UprChnl] = settled.upperChannel;
    config[ConfigKey::LwrChnl] = settled.lowerChannel;
    config[ConfigKey::PdlChnl] = settled.pedalChannel;
    config[ConfigKey::KbrdSplit] = settled.split;
}

void Organ::buildVelocityGains() {
    static constexpr ConfigKey kNominal[division::kCount] = {ConfigKey::UprNomVel, ConfigKey::LwrNomVel,
                                                             ConfigKey::PdlNomVel};
    // One gain for each of the 128 MIDI velocities in each division, worked out here so that a
    // note start needs only a lookup.
    for (int d = 0; d < division::kCount; ++d)
        for (int v = 0; v < 128; ++v) voices.velocityGainQ30[d][v] = coeff::velocityGainQ30(v, config[kNominal[d]]);
}

// The sweep is measured over the attack, so the manual attack and release work runs again after
// the click settings change.
void Organ::applyKeyClickSet() {
    const coeff::ClickSet set = coeff::clickSet(config[ConfigKey::KClkFMP]);
    click.sweep = set.sweep;
    click.settings.startPhase = set.startPhase;
    applyManualAttackRelease(param::kMnAtkRel);
}

// An unusable rate returns before anything is stored. Otherwise the derived quantities come first,
// then the parameter work that depends on them, then the wheels and buffers. The steps are kept,
// so the call can be repeated at any usable rate.
bool Organ::setSampleRate(float sampleRate) {
    if (!coeff::isUsableSampleRate(sampleRate)) return false;
    rate.sampleRate = sampleRate;
    const double fs = sampleRate;
    const coeff::RateQuantities q = coeff::rateQuantities(fs);
    rate.wheelScale = q.wheelScale;
    rate.phaserLowBound = q.phaserLow;
    rate.shortDelay = q.shortDelay;
    rate.fastDampingQ31 = q.fastDampingQ31;

    applyManualAttackRelease(param::kMnAtkRel);
    applyPedalAttackRelease(param::kPAtkRel);
    applyTune(param::kTune);
    applyClickFrequency(param::kClickFrq);
    for (int v = 0; v < param::kPercussionVoices; ++v) applyPercussionDecay(param::percussionDecay(v));
    applyVibSpeed(param::kVibSpeed);
    applyVibDelay(param::kVibDelay);
    applyVibDepth(param::kVibDepth);

    // Passing the tuning in use keeps it and only recomputes the wheel increments with the new
    // wheelScale.
    buildWheelFrequencies(tones.tuningInUse);
    growBuffers();
    // Last: the ramps armed above took their steps from the rate before.
    ramps.rateQ30 = coeff::rampRateQ30(config[ConfigKey::ZipperMS], fs);
    return true;
}

bool Organ::setBlockSize(int32_t size) {
    if (size <= 0) return false;
    if (size > kLargestBlock) size = kLargestBlock;
    rate.blockSize = size;
    // The horizon is only ever raised here; a smaller block leaves it alone. The queue learns of
    // it when suspend or resume hands it over.
    if (static_cast<uint32_t>(size) > midi.horizon) midi.horizon = static_cast<uint32_t>(size) + 1;
    growBuffers();
    return true;
}

void Organ::suspend() {
    midi.queue.reset(midi.horizon);
    ramps.snapAll();
    resetVoices();
    fx::clearPhaser(modulation.state.phaser);  // the delay lines and the LFO keep what they hold
    ramps.snapAll();
    renderState.gainsDue = true;  // the snapped values reach the gains at the next even sample
}

void Organ::resume() {
    midi.queue.setEndTime(midi.horizon);
    ramps.restartScan();
    listener.midiWanted();
}

void Organ::growBuffers() {
    // The delay lines and the block buffers only grow.
    const int32_t k = pmath::ceilLog2(static_cast<double>(rate.sampleRate) * 0.048 + rate.blockSize);
    // k is the power of two that holds 48 ms plus one block. At 44100 Hz and 1024 frames that is
    // 2116.8 + 1024 = 3140.8, so k is 12 and each line has 4096 entries.
    if (k > modulation.delayBits) {
        fx::DelayLines& lines = modulation.state.lines;
        modulation.delayBits = k;
        lines.size = 1u << k;
        lines.mask = lines.size - 1;
        // delayBits starts at 0, so k is at least 1 here and 2^(32 - k) fits 32 bits. For k = 12
        // the scale is 2^20 = 1048576.
        modulation.delayScale = static_cast<double>(static_cast<uint32_t>(uint64_t{1} << (32 - k)));
        // allocateDelayLine reads lines.size, so the size must be set first.
        lines.low = allocateDelayLine(lines.low);
        lines.high = allocateDelayLine(lines.high);
        // The new entries are uninitialised. Zeroing them here means growth drops the old delay
        // contents and starts from silence.
        std::memset(lines.low, 0, sizeof(fx::DelayEntry) * lines.size);
        std::memset(lines.high, 0, sizeof(fx::DelayEntry) * lines.size);
        lines.writePos = 0;
        // The swing depends on the delay scale as much as the delay does.
        applyVibDelay(param::kVibDelay);
        applyVibDepth(param::kVibDepth);
    }
    const int32_t m = pmath::ceilLog2(rate.blockSize);
    // 1024 frames give m = 10 and 1024 words; 1025 frames give m = 11 and 2048 words.
    if (m > buffers.bits) {
        buffers.bits = m;
        buffers.size = 1 << m;
        for (int32_t** buffer : {&buffers.lowPerc, &buffers.highPerc, &buffers.low, &buffers.high, &buffers.pedal})
            *buffer = allocateSampleBuffer(*buffer);
    }
}

// The old line is freed before the new one is requested, so its contents are not carried over. On
// failure the listener is told and the process aborts, so callers never receive null.
fx::DelayEntry* Organ::allocateDelayLine(fx::DelayEntry* old) {
    delete[] old;
    auto* line = new (std::nothrow) fx::DelayEntry[modulation.state.lines.size];
    if (line == nullptr) {
        listener.allocationFailed("AllocDlyLn");
        std::abort();
    }
    return line;
}

int32_t* Organ::allocateSampleBuffer(int32_t* old) {
    delete[] old;
    // The trailing parentheses zero the array, so no separate clear is needed.
    auto* buffer = new (std::nothrow) int32_t[static_cast<std::size_t>(buffers.size)]();
    if (buffer == nullptr) {
        listener.allocationFailed("AllocSmplBfr");
        std::abort();
    }
    return buffer;
}

// The pointers are nulled but delayBits and buffers.bits stay, so growBuffers would not allocate
// again for the same sizes afterwards.
void Organ::freeBuffers() {
    fx::DelayLines& lines = modulation.state.lines;
    delete[] lines.low;
    delete[] lines.high;
    lines.low = lines.high = nullptr;
    for (int32_t** buffer : {&buffers.lowPerc, &buffers.highPerc, &buffers.low, &buffers.high, &buffers.pedal}) {
        delete[] * buffer;
        *buffer = nullptr;
    }
}

// Clears the half-open range from..to in all five channels. An empty or reversed range does
// nothing; the bounds are not checked against the buffer size.
void Organ::BlockBuffers::clear(int32_t from, int32_t to) {
    if (to <= from) return;
    for (int32_t* buffer : {low, high, pedal, lowPerc, highPerc}) std::fill(buffer + from, buffer + to, 0);
}

// Unlike suspend, this leaves the phaser stages and gainsDue as they are.
void Organ::resetSound() {
    midi.queue.reset(midi.horizon);
    ramps.snapAll();
    resetVoices();
}

void Organ::buildWheelFrequencies(tables::Tuning tuning) {
    tones.tuningInUse = tuning;
    uint32_t increments[wheel::kCount];
    tables::buildWheelIncrements(tuning, rate.wheelScale, increments);
    tones.wheels.setIncrements(increments);
}

void Organ::buildKeyMap(int limit) {
    tones.foldLimit = limit;
    tables::buildKeyMap(limit, tones.keySlots);
}

void Organ::assignWheelLevels() {
    int32_t levels[wheel::kCount];
    tables::wheelLevels(tones.levelCurveQ28, levels);
    tones.wheels.setLevels(levels);
}

// A voice's mixForm depends on the crossover, so voices already in use are recomputed here;
// otherwise they would go on mixing by the old split.
void Organ::assignBands(int crossover) {
    tones.crossoverWheel = crossover;
    tones.wheels.assignBands(crossover);
    for (Voice& v : voices.pool)
        if (v.state != voice::kFree) v.mixForm = mixFormOf(v, crossover);
}
