// The organ as an LV2 instrument: the one class that knows the interface.
// It adapts the host's ports to the organ (engine/organ.h), the parameter
// store (params/) and the change path every adapter shares
// (adapter/hand_over.h): a control port whose step differs from the last
// step seen on that port is a change, made before the block's MIDI in the
// order of a program load; parameters the organ moves itself go out as
// patch:Set on the notify port, and the state keeps them, with the steps
// last seen on the ports, so that a saved session reopens as it sounded.
#pragma once

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <atomic>
#include <cstdint>

#include "adapter/deferred_reports.h"
#include "adapter/diagnostics.h"
#include "adapter/hand_over.h"
#include "adapter/module_files.h"
#include "engine/organ.h"
#include "lv2/organ_ports.h"
#include "params/change_queue.h"
#include "params/parameter_store.h"
#include "platform/out_of_memory.h"

class OrganLv2 : private OrganListener, private HandOver::Follower, public platform::ReportsOutOfMemory {
public:
    struct Uris {
        LV2_URID atomSequence, atomFloat, atomInt, atomVector, atomObject, atomUrid, midiEvent, patchSet,
            patchProperty, patchValue, program, portSteps;
        LV2_URID parameter[param::kCount];
    };

    // With the host's rate, its URID map (required) and its options (any,
    // or none), and the configuration read from the given files.
    OrganLv2(double sampleRate, const LV2_URID_Map& map, const LV2_Feature* const* features,
             const ModuleFiles& files);
    ~OrganLv2() override;

    // The LV2 entry's descriptor of this plug-in.
    static const LV2_Descriptor& descriptor();

    void connectPort(std::uint32_t port, void* data);
    void activate();
    void run(std::uint32_t frames);
    void deactivate();

    LV2_State_Status save(LV2_State_Store_Function store, LV2_State_Handle handle);
    LV2_State_Status restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

    // For diagnostics and tests.
    const params::ParameterStore& parameters() const { return store; }
    const Organ& core() const { return organ; }
    std::uint32_t skippedEvents() const { return skipped.load(std::memory_order_relaxed); }

private:
    // What the organ tells the plug-in.
    void controllerSetsParameter(int index, float value) override;
    void programChangeFromMidi(int program) override;
    void changesMayBeHandedOver() override;
    void reportDue(OrganReport report) override;
    void midiWanted() override {}
    void allocationFailed(const char* what) override;
    void parameterFollows(int, float) override {}

    using Work = HandOver::Work;
    // Whether a control port holds another word than last seen.
    bool portWordsChanged() const;
    // The ports whose step changed since the last run, in the load order.
    void takePortChanges();
    // Whether the MIDI input holds an event.
    bool eventsCame() const;
    // The block in pieces no longer than the organ's block size, each piece
    // with its MIDI events.
    void renderWithMidi(std::uint32_t frames);
    // A patch:Set of a parameter's property on the input: true when taken.
    bool takePatchSet(const LV2_Atom& atom);
    // The patch:Set of every parameter the organ moved, as far as the notify
    // buffer holds them; the rest wait for the next run.
    void writeNotifications(std::uint32_t frames);
    // The notify port's sequence when nothing is to be told.
    void writeEmptySequence();
    // A new organ with the stored steps, as a new instance has.
    void startAfresh();
    // What the audio thread recorded: reports and debug log lines, on calls
    // that are not real-time.
    void showDueReports();

    Uris uris{};
    ModuleFiles files;
    DebugLog debugLog;
    params::ParameterStore store;
    DeferredReports reports;
    Organ organ;
    HandOver handOver;

    const LV2_Atom_Sequence* midiIn = nullptr;
    float* audio[Organ::kOutputs] = {};
    bool outputs = false;  // all four connected
    // The host's control ports; one not connected reads its own word here.
    const float* controls[lv2port::kControlCount] = {};
    float detached[lv2port::kControlCount] = {};
    LV2_Atom_Sequence* notify = nullptr;
    LV2_Atom_Forge forge{};

    // The step last seen on each control port; -1 before the first run.
    // Written by run and restore (never at once), read by save.
    std::atomic<std::int32_t> portSteps[lv2port::kControlCount];
    // The word last seen on each port, so that an unchanged port costs one
    // comparison; restore makes run look at every port again.
    std::uint32_t lastPortWords[lv2port::kControlCount] = {};
    std::atomic<bool> lookAtEveryPort{true};
    // Whether the control ports are one array in port order (as a host that
    // keeps its control values in one array connects them): then the words
    // compare as one block of memory. Found again after a port moved.
    bool portsInOneArray = true;
    bool portsMoved = false;
    const bool wideCompare;  // with the processor's 32-byte words
    // Parameters moved by the organ, to be sent; the first run and restore
    // send all, so that a UI or host learns the organ's values.
    params::ParameterSet moved;
    std::atomic<bool> notifyAll{true};
    std::atomic<std::uint32_t> skipped{0};
    std::uint32_t skippedReported = 0;
    // Whether the organ has run since it was made.
    bool played = false;
};
