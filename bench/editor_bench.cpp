// What the editor costs on the user-interface thread, and what its
// setParameter costs on whatever thread the host changes parameters.
#include <benchmark/benchmark.h>

#include "editor/organ_editor.h"
#include "plugin/organ_plugin.h"

namespace {

// Answers the version query with 2400, for VST 2.4, and every other opcode with 0.
VstIntPtr VSTCALLBACK host(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

// Owns a plug-in whose editor is open and has had one idle call, so that the first drawing stays
// outside the timed loops.
struct Window {
    Window() {
        editor()->open(nullptr);
        editor()->idle();
    }
    ~Window() { delete plugin; }
    OrganEditor* editor() { return plugin->organEditor(); }
    // Initialised before the constructor's body runs, so editor() already finds a plug-in there.
    OrganPlugin* plugin = new OrganPlugin(host);
};

void openAndClose(benchmark::State& state) {
    Window w;
    for (auto _ : state) {
        w.editor()->close();
        w.editor()->open(nullptr);
        w.editor()->idle();  // the first drawing of the whole window
    }
}
BENCHMARK(openAndClose);

void idleWithNothingChanged(benchmark::State& state) {
    Window w;
    for (auto _ : state) w.editor()->idle();
}
BENCHMARK(idleWithNothingChanged);

void idleAfterOneKnobMoved(benchmark::State& state) {
    Window w;
    float v = 0.0f;
    for (auto _ : state) {
        // Alternates 1, 0, 1 and so on, so that each iteration passes a value different from the
        // one before.
        v = v == 0.0f ? 1.0f : 0.0f;
        w.editor()->setParameter(41, v);
        w.editor()->idle();
    }
}
BENCHMARK(idleAfterOneKnobMoved);

void idleRedrawingTheWholeWindow(benchmark::State& state) {
    Window w;
    for (auto _ : state) {
        w.editor()->getFrame()->setDirty();
        w.editor()->idle();
    }
}
BENCHMARK(idleRedrawingTheWholeWindow);

void setParameterHandOver(benchmark::State& state) {
    Window w;
    int i = 0;
    for (auto _ : state) {
        w.editor()->setParameter(i, 0.5f);
        // Walks through parameters 0 to 73 and wraps. No idle call follows, so drawing is not part
        // of the figure.
        i = i == 73 ? 0 : i + 1;
    }
}
BENCHMARK(setParameterHandOver);

}  // namespace
