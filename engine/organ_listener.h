// What the organ tells its owner. Every call is synchronous, on the thread
// of the organ call that caused it; the calls made while rendering come from
// the audio thread and must not block, allocate or make system calls.
#pragma once

enum class OrganReport {
    eventPoolExhausted,   // a MIDI event found no free node and was dropped
    noteToUnusedChannel,  // a note arrived on a channel without a handler
};

class OrganListener {
public:
    virtual ~OrganListener() = default;

    // While rendering: a MIDI controller sets parameter `index` to `value`
    // (0..1) at the frame being rendered. The owner stores the change and,
    // before returning, hands its step over with Organ::applyParameter, so
    // that it sounds from this frame on.
    virtual void controllerSetsParameter(int index, float value) = 0;
    // While rendering: a MIDI program change. The owner makes `program`
    // current and hands over all of its steps before returning.
    virtual void programChangeFromMidi(int program) = 0;
    // While rendering, every eighth frame: the point at which changes the
    // owner took from other threads can be handed over.
    virtual void changesMayBeHandedOver() = 0;
    // While taking MIDI: something to tell the user later, from a thread
    // where no message can be shown.
    virtual void reportDue(OrganReport report) = 0;
    // On resume: the organ wants MIDI events from the host.
    virtual void midiWanted() = 0;
    // Set-up could not allocate a buffer (`what` names it); the organ ends
    // the process when this returns.
    virtual void allocationFailed(const char* what) = 0;
};
