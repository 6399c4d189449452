// A front end of the organ for tests: the core Organ with a parameter store
// whose every change runs its engine work at the call, MIDI for the next
// block, renders in blocks, and a record of what the organ told its owner.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "config/config_keys.h"
#include "engine/organ.h"
#include "params/parameter_store.h"
#include "tests/support/organ_inspector.h"
#include "tests/support/rig_records.h"


// The configuration a text in the file's format gives.
ConfigBlock configurationOf(const std::string& text);

class OrganRig : public MidiMessages, private OrganListener {
public:
    // As a host makes an instance: construction, program 0, then suspend,
    // the rate and the block size, resume.
    explicit OrganRig(float sampleRate = 44100.0f, int blockSize = 256,
                      const ConfigBlock& configuration = defaultConfigBlock());
    OrganRig(const OrganRig&) = delete;
    OrganRig& operator=(const OrganRig&) = delete;

    Organ& organ() { return organ_; }
    OrganInspector inspect() { return OrganInspector(organ_); }
    // Called at each of the organ's hand-over points while it renders.
    std::function<void()> onHandOver;

    // Parameters as a host sets them (0..1, quantised by the store).
    void setParameter(int index, float value);
    // Parameter `index` at step s of max.
    void setStep(int index, int step, int max);
    float getParameter(int index) const { return store.value(index); }
    int32_t shown(int index) const { return store.shown(index); }
    void setProgram(int program);
    int program() const { return store.currentProgram(); }

    void suspend() { organ_.suspend(); }
    void resume() { organ_.resume(); }
    bool setSampleRate(float rate) { return organ_.setSampleRate(rate); }
    bool setBlockSize(int size);
    int blockSize() const { return blockSize_; }

    // Messages for the next block (made with MidiMessages).
    void send(const std::vector<Midi>& events);

    // One block of `frames` (any number), into buffers filled with -7 so
    // that a frame left unwritten shows.
    Block render(int frames);
    // `frames` in blocks of the announced size, concatenated.
    Block renderBlocks(int frames);
    // `frames` in blocks of `blockSize` (the announced size unless given),
    // each message sent with the block that holds its frame. When
    // `realTime`, every block waits for the wall clock to catch up.
    Block play(const std::vector<Midi>& events, int frames, int blockSize = 0, bool realTime = false);

    // What the organ told its owner.
    struct Automation {
        int index;
        float value;
    };
    std::vector<Automation> automations;
    std::vector<int> programChanges;
    std::vector<OrganReport> reports;
    int midiRequests = 0;

private:
    void controllerSetsParameter(int index, float value) override;
    void programChangeFromMidi(int program) override;
    void changesMayBeHandedOver() override {
        if (onHandOver) onHandOver();
    }
    void reportDue(OrganReport report) override { reports.push_back(report); }
    void midiWanted() override { ++midiRequests; }
    void allocationFailed(const char* what) override;

    params::ParameterStore store;
    Organ organ_;
    int blockSize_;
};
