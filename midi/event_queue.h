// The time-ordered queue of internal events, drawn from a fixed pool of
// nodes that lives inside the instance: no allocation while audio runs.
//
// The queue lies between two markers. `prev` points towards the end marker
// (later events), `next` towards the start marker (earlier events). The end
// marker's time is the event horizon, above every announced block, so a
// block without events renders to its end.
#pragma once

#include <cstdint>

struct EventNode {
    EventNode* prev;
    EventNode* next;
    uint32_t time;  // frame of the block at which the event falls due
    int32_t code;
    int32_t value;
};

// Internal event codes (b = division base: 0 upper, 22 lower, 50 pedal).
namespace evcode {
constexpr int32_t kDamperUp = 0;
constexpr int32_t kDamperDown = 1;
constexpr int32_t kReset = 2;
constexpr int32_t kPitchBend = 3;
constexpr int32_t kExpression = 4;
constexpr int32_t kVolume = 5;
constexpr int32_t kProgram = 6;
constexpr int32_t kKeyDown = 7;       // + b
constexpr int32_t kKeyUp = 8;         // + b
constexpr int32_t kFirstDrawbar = 9;  // + b, nine codes (six on the pedals)
constexpr int32_t kUpperBase = 0;
constexpr int32_t kLowerBase = 22;
constexpr int32_t kPedalBase = 50;
// Controller codes that set a parameter p to value / 127: kParameter + p.
// They lie above every code of the division ranges.
constexpr int32_t kParameter = 128;
}  // namespace evcode

class EventQueue {
public:
    static constexpr int kPoolSize = 409;
    static constexpr uint32_t kInitialHorizon = 8193;

    EventQueue() { reset(kInitialHorizon); }
    EventQueue(const EventQueue&) = delete;
    EventQueue& operator=(const EventQueue&) = delete;

    // All nodes free, the queue empty; the end marker at the horizon.
    void reset(uint32_t horizon);
    void setEndTime(uint32_t horizon) { endMarker.time = horizon; }

    // Takes a node and inserts it after the last node with a time not
    // greater than `time`. False when the pool is exhausted; the queue is
    // then unchanged and the event is not queued.
    bool add(uint32_t time, int32_t code, int32_t value);

    // The earliest pending event, or null when none is pending. The end
    // marker is never handed out, whatever the frame.
    EventNode* earliest() { return startMarker.prev == &endMarker ? nullptr : startMarker.prev; }
    // Time of the earliest event; the horizon when none is pending.
    uint32_t earliestTime() const { return startMarker.prev->time; }
    // Unlinks a node handed out by earliest() and returns it to the pool.
    void consume(EventNode* node);

    bool empty() const { return startMarker.prev == &endMarker; }
    int pending() const;

private:
    EventNode pool[kPoolSize];
    EventNode freeList;  // sentinel of the circular free list
    EventNode startMarker;
    EventNode endMarker;
};
