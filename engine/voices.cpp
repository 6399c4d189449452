// Voice start, release, end and reset, and the held-note bookkeeping.
#include "engine/setup_tables.h"
#include "plugin/organ_engine.h"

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

// Forms 0 to 9 count the wheels whose index lies below the crossover, so three such wheels give 3;
// the count cannot reach kFoldedMix, which is 10. Reads division and wheels, so both must be set
// in the voice before the call.
uint8_t OrganEngine::mixFormOf(const Voice& v, int crossover) {
    for (int d = 1; d < drawbarsOf(v.division); ++d)
        if (v.wheels[d] != v.wheels[0] + tables::kFootage[d].offset) return voice::kFoldedMix;
    uint8_t low = 0;
    for (int d = 0; d < voice::kManualDrawbars; ++d) low += v.wheels[d] < crossover;
    return low;
}

void OrganEngine::noteOn(KeySlot& slot, int division, int note, int32_t gain) {
    // Counted before room is made, so a release below balances it. A repeated key leaves both
    // counts as they were; a new key with 14 voices held makes totalHeld 15, which is above the
    // limit, and releasing one brings it back to 14.
    ++heldCount[division];
    ++totalHeld;

    Voice** cell = &slot.voice[division];
    if (*cell != nullptr) {
        releaseVoice(*cell);  // the same key again: the old voice goes into release
    } else if (totalHeld > voice::kHeldLimit) {
        // Make room: the oldest manual voice goes. Pedal voices are never taken.
        if (Voice* oldest = manualHeld.head())
            releaseVoice(oldest);
        else if (Voice* attacking = manualAttack.head())
            releaseVoice(attacking);
    }

    // With long releases every voice can be sounding: the oldest releasing
    // voice (manual first) ends at once and is taken.
    if (freeVoices.empty()) {
        // endVoice puts the voice into freeVoices, where the head() below finds it.
        if (Voice* oldest = manualRelease.head())
            endVoice(oldest);
        else if (Voice* pedal = pedalRelease.head())
            endVoice(pedal);
    }
    Voice* v = freeVoices.head();
    if (v == nullptr) {
        // Every voice is held (only pedal voices can be held in such
        // numbers): the note is not played.
        --heldCount[division];
        // Takes back the counts raised on entry, since no voice exists that could lower them
        // later.
        --totalHeld;
        return;
    }
    // A voice carries a single pair of links, so it must leave the free list before it joins an
    // attack list.
    IntrusiveList<Voice>::remove(v);

    *cell = v;
    // Lets releaseVoice empty the key's cell without knowing which key it was.
    v->slotCell = cell;
    (isManual(division) ? manualAttack : pedalAttack).pushBack(v);
    if (!isManual(division)) ++pedalVoices;
    v->keyDown = 1;
    v->state = voice::kAttack;
    v->envelope = 0;
    v->velocityGain = gain;
    v->division = division;
    v->note = note;
    v->registration = registrationOf(division);
    if (isManual(division)) {
        v->clickLfoPhase = clickSettings.startPhase;
        v->clickLevel = slot.clickLevel;
    } else {
        v->clickLevel = 0;
    }
    const int drawbars = drawbarsOf(division);
    for (int d = 0; d < voice::kManualDrawbars; ++d) v->wheels[d] = slot.wheels[d];
    // Acquires nine wheels for a manual voice and six for a pedal voice, although nine are copied;
    // endVoice must release the same number.
    for (int d = 0; d < drawbars; ++d) wheels.acquire(v->wheels[d]);
    v->firstSample = &wheels.sample[v->wheels[0]];
    v->drawbarLevels = ramps.wideCurrents() + v->registration;
    v->mixForm = mixFormOf(*v, crossoverWheel);

    // At this point the new note is in heldCount but not yet in heldNoteList, so top() in
    // setupPercussion gives the highest of the other held notes. Inserting first would change
    // that.
    setupPercussion(*v, division);
    v->percussive = false;
    for (const PercussionVoice& p : v->perc) v->percussive = v->percussive || p.wheel >= 0;

    // Needs no null test: there are as many records as voices, and only a held voice owns one, so
    // a voice just taken from the free list leaves at least one record over.
    HeldNote* held = freeHeldNotes.head();
    IntrusiveList<HeldNote>::remove(held);
    held->voice = v;
    held->note = note;
    heldNoteList[division].insert(held);
    v->heldNote = held;
}

// Moves a held voice to its release list, where it goes on sounding with its wheels still
// acquired. The voice must still own its heldNote, so a second call on the same voice would follow
// a null pointer.
void OrganEngine::releaseVoice(Voice* v) {
    IntrusiveList<Voice>::remove(v);
    if (v->slotCell != nullptr) {
        *v->slotCell = nullptr;
        v->slotCell = nullptr;
    }
    v->state = voice::kReleased;
    if (isManual(v->division)) {
        v->clickLfoPhase = clickSettings.startPhase;
        manualRelease.pushBack(v);
    } else {
        pedalRelease.pushBack(v);
    }
    HeldNoteList::remove(v->heldNote);
    freeHeldNotes.pushFront(v->heldNote);
    v->heldNote = nullptr;
    --heldCount[v->division];
    --totalHeld;
}

// Returns the wheels and the voice to their pools. It leaves slotCell, heldNote and the held
// counts alone, so releaseVoice must have run before.
void OrganEngine::endVoice(Voice* v) {
    IntrusiveList<Voice>::remove(v);
    if (!isManual(v->division)) --pedalVoices;
    for (int d = 0; d < drawbarsOf(v->division); ++d) wheels.release(v->wheels[d]);
    v->state = voice::kFree;
    v->keyDown = 0;
    freeVoices.pushBack(v);
}

void OrganEngine::noteOff(KeySlot& slot, int division) {
    Voice* v = slot.voice[division];
    // The key's voice may already have been released to make room, which empties the cell.
    if (v == nullptr) return;
    v->keyDown = 0;
    // With sustain on, the voice keeps its cell and its place in the held counts; keyDown at 0
    // marks it for sustainOff.
    if (!sustain && v->state != voice::kReleased) releaseVoice(v);
}

void OrganEngine::sustainOff() {
    sustain = false;
    for (IntrusiveList<Voice>* list : {&manualAttack, &pedalAttack, &manualHeld, &pedalHeld}) {
        for (ListLink* link = list->first(); link != list->end();) {
            Voice* v = IntrusiveList<Voice>::item(link);
            // Read before the release, which moves v to another list and changes its links.
            link = link->next;
            if (v->keyDown == 0 && v->state != voice::kReleased) releaseVoice(v);
        }
    }
}

void OrganEngine::resetVoices() {
    for (IntrusiveList<Voice>* list :
         {&manualAttack, &manualHeld, &manualRelease, &pedalAttack, &pedalHeld, &pedalRelease, &freeVoices})
        list->clear();
    freeHeldNotes.clear();
    for (int i = 0; i < voice::kPoolSize; ++i) {
        Voice& v = voices[i];
        v.slotCell = nullptr;
        v.heldNote = nullptr;
        v.state = voice::kFree;
        v.keyDown = 0;
        freeVoices.pushBack(&v);  // voice 0 at the head
        heldNotes[i].voice = nullptr;
        freeHeldNotes.pushBack(&heldNotes[i]);
    }
    for (HeldNoteList& list : heldNoteList) list.clear();
    for (int d = 0; d < division::kCount; ++d) heldCount[d] = 0;
    totalHeld = 0;
    pedalVoices = 0;
    for (KeySlot& slot : keySlots)
        for (Voice*& cell : slot.voice) cell = nullptr;
    // Stands in for the release of each voice's wheels, as endVoice is not called here.
    wheels.releaseAll();
}

void OrganEngine::setupPercussion(Voice& v, int division) {
    if (division == division::kPedal) {
        startPedalPercussion(v, pedalPercussion);
        return;
    }
    const HeldNote* top = heldNoteList[division].top();
    // The instance's own clock: whole milliseconds of frames rendered.
    const double ms = static_cast<double>(framesRendered) * 1000 / sampleRate;
    // The clock passes through uint64_t so that it wraps at 2^32 ms instead of overflowing the
    // conversion from double. For example, 66150 frames at 44100 Hz give 1500.
    const ManualTrigger trigger{percussionModeWord[division],
                                manualPercussion[division],
                                heldCount[division],
                                top != nullptr ? top->voice : nullptr,
                                static_cast<uint32_t>(static_cast<uint64_t>(ms)),
                                static_cast<uint32_t>(configBlock[ConfigKey::TriggerMS]),
                                fastDampingQ31};
    startManualPercussion(v, trigger, triggerWindowEnd[division]);
}
