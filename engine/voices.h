// Voices, held notes and key slots: the records that the note handlers, the
// voice renderer, the percussion and the key click share.
#pragma once

#include <cstdint>

#include "engine/intrusive_list.h"

namespace division {
constexpr int kUpper = 0;
constexpr int kLower = 1;
constexpr int kPedal = 2;
constexpr int kCount = 3;
}  // namespace division

namespace voice {
constexpr int kPoolSize = 32;
constexpr int kHeldLimit = 14;  // above this many held voices the oldest manual voice is released
constexpr int kManualDrawbars = 9;
constexpr int kPedalDrawbars = 6;
constexpr int kManualPercussion = 2;
constexpr int kPedalPercussion = 4;
// Voice states.
constexpr int32_t kReleased = 0;
constexpr int32_t kHeld = 1;
constexpr int32_t kAttack = 2;
constexpr int32_t kFree = 7;
constexpr uint8_t kFoldedMix = 10;
}  // namespace voice

namespace key {
constexpr int kLowest = 24;
constexpr int kHighest = 98;
constexpr int kCount = kHighest - kLowest + 1;
}  // namespace key

// One percussion voice inside a Voice.
struct PercussionVoice {
    int32_t wheel = -1;  // tonewheel index, -1 when silent
    int32_t level = 0;   // Q28
    int32_t step = 0;    // linear change per sample
    int32_t decay = 0;   // Q31 factor per sample while the key is held
};

struct HeldNote;
struct Voice;

struct KeySlot {
    Voice* voice[division::kCount] = {};          // the voice sounding this key in each division
    uint8_t wheels[voice::kManualDrawbars] = {};  // tonewheels of S1 S3 H1 H2 H3 H4 H5 H6 H8
    int32_t clickLevel = 0;                       // Q28
};

struct Voice : ListLink {
    Voice** slotCell = nullptr;  // the key slot's cell pointing back here while held
    HeldNote* heldNote = nullptr;
    int32_t keyDown = 0;
    int32_t state = voice::kFree;
    int32_t division = 0;
    int32_t note = 0;
    int32_t velocityGain = 0;  // Q30
    // The wheels this voice acquired, copied at voice start: a key map
    // rebuilt while it sounds must not change what it releases.
    uint8_t wheels[voice::kManualDrawbars] = {};
    // For the mix, set at voice start and when the crossover moves: where the
    // first wheel's sample and the division's drawbar levels are read, and the
    // mix form. Forms 0..9: the wheels lie at the footage offsets from the
    // first (no drawbar folded) and that many of them, by rising offset, feed
    // the low band; kFoldedMix: the wheels are read one by one.
    const int32_t* firstSample = nullptr;
    const int32_t* firstRun = nullptr;  // the first wheel's run samples
    const int64_t* drawbarLevels = nullptr;
    uint8_t mixForm = 0;
    int32_t registration = 0;  // first ramp of the division's registration
    int32_t envelope = 0;      // Q28, 0 .. 2^28
    PercussionVoice perc[voice::kPedalPercussion];
    // Whether any percussion voice may still sound: set at voice start and
    // cleared by the renderer once none does, so that the voices without
    // percussion skip it at the cost of one test.
    bool percussive = false;
    uint32_t clickLfoPhase = 0;
    uint32_t clickPhase = 0;
    int32_t clickLevel = 0;  // Q28, 0 for pedal voices
};

struct HeldNote : ListLink {
    Voice* voice = nullptr;
    int32_t note = 0;
};

// Which phase of its voice a percussion voice renders in.
enum class PercussionPhase { attack, held, release };

// A division's held voices by descending note, between sentinels with notes
// 128 and -1; the first entry is the division's highest held note.
struct HeldNoteList {
    HeldNote head;
    HeldNote tail;

    HeldNoteList() { clear(); }
    HeldNoteList(const HeldNoteList&) = delete;
    HeldNoteList& operator=(const HeldNoteList&) = delete;

    void clear() {
        head.note = 128;
        tail.note = -1;
        head.prev = nullptr;
        head.next = &tail;
        tail.prev = &head;
        tail.next = nullptr;
    }
    // Before the first entry whose note is less than or equal to its own.
    void insert(HeldNote* entry) {
        HeldNote* at = static_cast<HeldNote*>(head.next);
        while (at->note > entry->note) at = static_cast<HeldNote*>(at->next);
        entry->next = at;
        entry->prev = at->prev;
        at->prev->next = entry;
        at->prev = entry;
    }
    static void remove(HeldNote* entry) {
        entry->prev->next = entry->next;
        entry->next->prev = entry->prev;
        entry->next = nullptr;
        entry->prev = nullptr;
    }
    HeldNote* top() { return head.next == &tail ? nullptr : static_cast<HeldNote*>(head.next); }
};
