#include "adapter/hand_over.h"

HandOver::HandOver(params::ParameterStore& parameterStore, Organ& theOrgan, Timing changeTiming,
                   Follower& changeFollower)
    : store(parameterStore), organ(theOrgan), timing(changeTiming), follower(changeFollower) {}

void HandOver::handOverChanges(std::uint32_t limit) {
    if (!changes.pending()) return;
    params::ParameterSet touched;
    const bool emptied = changes.popPushed(
        [&](const params::Change& c) {
            organ.applyParameter(c.index, c.step);
            touched.add(c.index);
        },
        limit);
    const params::ParameterSet overflowed = emptied ? changes.takeOverflow() : params::ParameterSet{};
    for (int index : param::kLoadOrder)
        if (overflowed.contains(index)) {
            organ.applyParameter(index, store.step(index));
            touched.add(index);
        }
    // Two threads that change one parameter at once may queue their steps in
    // the other order than they stored them: the step stored last wins.
    for (int index = 0; index < param::kCount; ++index)
        if (touched.contains(index) && organ.parameterStep(index) != store.step(index))
            organ.applyParameter(index, store.step(index));
}

// The organ's own changes, at the frame being rendered, do their engine work
// at once, on the audio thread that owns the organ. Changes that another
// thread queued before stay queued; should one of them be for the same
// parameter, the step stored last still wins when it is handed over.
void HandOver::change(int index, float value, Work work) {
    if (store.set(index, value)) {
        if (work == Work::now || timing == Timing::atTheCall)
            organ.applyParameter(index, store.step(index));
        else
            changes.push(index, store.step(index));
    }
    follower.parameterFollows(index, store.value(index));
}

void HandOver::loadProgram(int program, Work work) {
    if (!params::ProgramBank::isProgram(program)) return;
    store.beginLoad(program);
    for (int index : param::kLoadOrder) change(index, store.bank().value(program, index), work);
    store.endLoad();
}

void HandOver::loadValues(int program, const float (&values)[param::kCount], Work work) {
    if (!params::ProgramBank::isProgram(program)) return;
    float kept[param::kCount];
    for (int index = 0; index < param::kCount; ++index)
        kept[index] = values[index] == values[index] ? values[index] : store.value(index);
    store.beginLoad(program);
    for (int index : param::kLoadOrder) change(index, kept[index], work);
    store.endLoad();
}
