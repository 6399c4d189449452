// Voice start, release, end and reset, and the held-note bookkeeping.
#include "engine/organ.h"
#include "engine/setup_tables.h"

namespace {

bool isManual(int division) { return division != division::kPedal; }

constexpr int drawbarsOf(int division) {
    return division == division::kPedal ? voice::kPedalDrawbars : voice::kManualDrawbars;
}

constexpr int32_t registrationOf(int division) {
    return division == division::kUpper   ? ramp::kUpperRegistration
           : division == division::kLower ? ramp::kLowerRegistration
                                          : ramp::kPedalRegistration;
}

}  // namespace

// A result other than kFoldedMix promises that every drawbar's wheel sits at its fixed footage
// distance from the first one, so one wheel out of step is enough to return early. Otherwise the
// result counts the wheels below the crossover: with three of them under it, the result is 3.
uint8_t Organ::mixFormOf(const Voice& v, int crossover) {
    for (int d = 1; d < drawbarsOf(v.division); ++d)
        if (v.wheels[d] != v.wheels[0] + tables::kFootage[d].offset) return voice::kFoldedMix;
    uint8_t low = 0;
    for (int d = 0; d < voice::kManualDrawbars; ++d) low += v.wheels[d] < crossover;
    return low;
}

void Organ::noteOn(KeySlot& slot, int division, int note, int32_t gain) {
    // Counted before any old voice is released, because releaseVoice takes that voice's own count
    // off again: with 3 keys held, striking one of them again goes 3, 4, 3.
    ++voices.heldCount[division];
    ++voices.totalHeld;

    Voice** cell = &slot.voice[division];
    // Striking a sounding key again leaves the total as it was, so the limit is checked only for a
    // key without a voice.
    if (*cell != nullptr) {
        releaseVoice(*cell);  // the same key again: the old voice goes into release
    } else if (voices.totalHeld > voice::kHeldLimit) {
        // Make room: the oldest manual voice goes. Pedal voices are never taken.
        if (Voice* oldest = voices.manual.held.head())
            releaseVoice(oldest);
        else if (Voice* attacking = voices.manual.attack.head())
            releaseVoice(attacking);
    }

    // With long releases every voice can be sounding: the oldest releasing
    // voice (manual first) ends at once and is taken.
    if (voices.free.empty()) {
        if (Voice* oldest = voices.manual.release.head())
            endVoice(oldest);
        else if (Voice* pedal = voices.pedal.release.head())
            endVoice(pedal);
    }
    // endVoice puts its voice on the free list, so a voice ended just above is the head here.
    Voice* v = voices.free.head();
    if (v == nullptr) {
        // Every voice is held (only pedal voices can be held in such
        // numbers): the note is not played.
        --voices.heldCount[division];
        // The key's cell is still null here, since a voice released above would have been there to
        // take. The later noteOff therefore returns early and does not lower the counts a second
        // time.
        --voices.totalHeld;
        return;
    }
    IntrusiveList<Voice>::remove(v);

    *cell = v;
    // The way back to the key's cell lets releaseVoice clear it without knowing the slot.
    v->slotCell = cell;
    (isManual(division) ? voices.manual : voices.pedal).attack.pushBack(v);
    // Counts pedal voices until they end, not until they are released: endVoice lowers it,
    // releaseVoice does not.
    if (!isManual(division)) ++voices.pedalVoices;
    v->keyDown = 1;
    v->state = voice::kAttack;
    v->envelope = 0;
    v->velocityGain = gain;
    v->division = division;
    v->note = note;
    v->registration = registrationOf(division);
    if (isManual(division)) {
        v->clickLfoPhase = click.settings.startPhase;
        v->clickLevel = slot.clickLevel;
    } else {
        v->clickLevel = 0;
    }
    const int drawbars = drawbarsOf(division);
    for (int d = 0; d < voice::kManualDrawbars; ++d) v->wheels[d] = slot.wheels[d];
    // Only the division's own drawbars acquire their wheels, although all entries are copied.
    // endVoice releases by the same drawbarsOf, so the two must stay in step.
    for (int d = 0; d < drawbars; ++d) tones.wheels.acquire(v->wheels[d]);
    v->firstSample = &tones.wheels.sample[v->wheels[0]];
    v->firstRun = tones.wheels.runSample[v->wheels[0]];
    v->drawbarLevels = ramps.wideCurrents() + v->registration;
    v->mixForm = mixFormOf(*v, tones.crossoverWheel);

    // Must come before the new note enters the held-note list: the percussion then sees the top
    // note among the earlier keys, while heldCount already includes this one.
    setupPercussion(*v, division);
    v->percussive = false;
    // A negative wheel marks a percussion voice that is not in use.
    for (const PercussionVoice& p : v->perc) v->percussive = v->percussive || p.wheel >= 0;

    // Needs no null check: reset makes one held note per pool voice, and only voices not yet
    // released keep one, so a voice just taken always finds one left.
    HeldNote* held = voices.freeHeldNotes.head();
    IntrusiveList<HeldNote>::remove(held);
    held->voice = v;
    held->note = note;
    voices.heldNoteList[division].insert(held);
    v->heldNote = held;
}

// Expects a voice in attack or held, with its held note still attached. A second call would lower
// the counts twice, so noteOff and sustainOff test the state first. The wheels stay acquired until
// endVoice, as the voice goes on sounding.
void Organ::releaseVoice(Voice* v) {
    IntrusiveList<Voice>::remove(v);
    // With the cell empty the key can start a new voice while this one is still in release.
    if (v->slotCell != nullptr) {
        *v->slotCell = nullptr;
        v->slotCell = nullptr;
    }
    v->state = voice::kReleased;
    if (isManual(v->division)) {
        v->clickLfoPhase = click.settings.startPhase;
        voices.manual.release.pushBack(v);
    } else {
        voices.pedal.release.pushBack(v);
    }
    HeldNoteList::remove(v->heldNote);
    voices.freeHeldNotes.pushFront(v->heldNote);
    v->heldNote = nullptr;
    --voices.heldCount[v->division];
    --voices.totalHeld;
}

// The last step, for a voice that releaseVoice has already handled: the held note and held counts
// are settled there and are not touched here.
void Organ::endVoice(Voice* v) {
    IntrusiveList<Voice>::remove(v);
    if (!isManual(v->division)) --voices.pedalVoices;
    for (int d = 0; d < drawbarsOf(v->division); ++d) tones.wheels.release(v->wheels[d]);
    v->state = voice::kFree;
    v->keyDown = 0;
    voices.free.pushBack(v);
}

void Organ::noteOff(KeySlot& slot, int division) {
    Voice* v = slot.voice[division];
    if (v == nullptr) return;
    // Cleared even while sustain is on; this is how sustainOff later finds the voices whose keys
    // are up.
    v->keyDown = 0;
    if (!voices.sustain && v->state != voice::kReleased) releaseVoice(v);
}

void Organ::sustainOff() {
    voices.sustain = false;
    for (IntrusiveList<Voice>* list :
         {&voices.manual.attack, &voices.pedal.attack, &voices.manual.held, &voices.pedal.held}) {
        for (ListLink* link = list->first(); link != list->end();) {
            Voice* v = IntrusiveList<Voice>::item(link);
            // Read before the release, which moves the voice to another list; following its link
            // afterwards would lead the walk into the release list.
            link = link->next;
            if (v->keyDown == 0 && v->state != voice::kReleased) releaseVoice(v);
        }
    }
}

// Rebuilds the lists and counts only. The key cells and the wheels' use counts lie outside, so
// resetVoices clears them as well; a cell left behind would point at a free voice.
void Organ::Voices::reset() {
    for (IntrusiveList<Voice>* list :
         {&manual.attack, &manual.held, &manual.release, &pedal.attack, &pedal.held, &pedal.release, &free})
        list->clear();
    freeHeldNotes.clear();
    for (int i = 0; i < voice::kPoolSize; ++i) {
        Voice& v = pool[i];
        v.slotCell = nullptr;
        v.heldNote = nullptr;
        v.state = voice::kFree;
        v.keyDown = 0;
        free.pushBack(&v);  // voice 0 at the head
        heldNotes[i].voice = nullptr;
        freeHeldNotes.pushBack(&heldNotes[i]);
    }
    for (HeldNoteList& list : heldNoteList) list.clear();
    for (int32_t& count : heldCount) count = 0;
    totalHeld = 0;
    pedalVoices = 0;
}

void Organ::resetVoices() {
    voices.reset();
    for (KeySlot& slot : tones.keySlots)
        for (Voice*& cell : slot.voice) cell = nullptr;
    tones.wheels.releaseAll();
}

void Organ::setupPercussion(Voice& v, int division) {
    if (division == division::kPedal) {
        startPedalPercussion(v, percussion.pedal);
        return;
    }
    const HeldNote* top = voices.heldNoteList[division].top();
    // The instance's own clock: whole milliseconds of frames rendered.
    const double ms = static_cast<double>(renderState.framesRendered) * 1000 / rate.sampleRate;
    // The time goes through 64 bits so that it wraps past 2^32 ms (about 49.7 days); a double too
    // large for 32 bits has no defined direct conversion. At 48000 Hz, 96000 frames give 2000 ms.
    const ManualTrigger trigger{percussion.modeWord[division],
                                percussion.manual[division],
                                voices.heldCount[division],
                                top != nullptr ? top->voice : nullptr,
                                static_cast<uint32_t>(static_cast<uint64_t>(ms)),
                                static_cast<uint32_t>(config[ConfigKey::TriggerMS]),
                                rate.fastDampingQ31};
    startManualPercussion(v, trigger, percussion.triggerWindowEnd[division]);
}
