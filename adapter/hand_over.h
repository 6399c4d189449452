// The change path of a plug-in adapter, whatever its format: a change is
// stored in the parameter store at the call and its engine work is handed
// over to the thread that owns the organ.
//
// Hosts change parameters and programs on their user-interface thread while
// the audio thread renders. The caller's thread stores the parameter's words
// (ParameterStore), so that the host reads the new value at once, and queues
// the change (ChangeQueue); the audio thread runs the queued changes' engine
// work in call order at the start of every block and, a few at a time, at
// every ramp scan inside it, and the set-up calls run it before their own
// work. The organ's own MIDI-driven changes happen on the audio thread and
// do their work at once. So the organ's state is touched by one thread at a
// time, no side takes a lock, and a sequence of calls between two blocks
// sounds as if every setter had done its work at the call.
#pragma once

#include <cstdint>

#include "engine/organ.h"
#include "params/change_queue.h"
#include "params/parameter_store.h"

class HandOver {
public:
    // When a parameter change's engine work runs. Adapters hand changes over
    // to the audio thread; the reference build of the tests runs every
    // setter's work inside the host's call, which sounds the same for every
    // sequence of calls that does not overlap a render.
    enum class Timing { handedOver, atTheCall };
    // Where a stored change's engine work runs: handed over to the owner of
    // the organ, or here and now (the audio thread's own changes).
    enum class Work { handedOver, now };

    // Told of every change the path takes, with the value the store keeps,
    // so that an editor or a host's view follows.
    class Follower {
    public:
        virtual void parameterFollows(int index, float value) = 0;

    protected:
        ~Follower() = default;
    };

    HandOver(params::ParameterStore& store, Organ& organ, Timing timing, Follower& follower);

    // Stores a change; its engine work as `work` says (always now at the
    // call timing); the follower follows.
    void change(int index, float value, Work work);
    // Makes `program` current and changes all of its values in the load
    // order; programs outside the bank change nothing.
    void loadProgram(int program, Work work);
    // The same with values that are not the bank's (a restored session):
    // `program` becomes current and takes them; a value that is not a
    // number leaves its parameter's value as it is.
    void loadValues(int program, const float (&values)[param::kCount], Work work);
    // The engine work of the changes since the last hand-over, in call
    // order: on the audio thread, and in the set-up calls while the audio is
    // stopped. Inside a block at most `limit` of them, so that a flood of
    // changes from another thread spreads over the block; the marks of an
    // overflow follow once the queue is empty.
    void handOverChanges(std::uint32_t limit = params::ChangeQueue::kCapacity);
    // At a ramp scan inside a block: a few of the waiting changes.
    void handOverAtRampScan() { handOverChanges(kChangesPerRampScan); }
    // Changes that found the hand-over full since the last call (any thread).
    std::uint32_t takeOverflowCount() { return changes.takeOverflowCount(); }

private:
    // Every eighth frame; a program load's changes within the next 64 frames.
    static constexpr std::uint32_t kChangesPerRampScan = 10;

    params::ParameterStore& store;
    Organ& organ;
    const Timing timing;
    Follower& follower;
    params::ChangeQueue changes;
};
