// A stand-in for the organ's parameter path: quantises a value to its
// parameter's step, stores step / max and hands the stored value to the
// editor, as the plug-in does. Only the steps matter to the editor.
#pragma once

#include <atomic>
#include <cmath>

#include "editor/organ_editor.h"
#include "vst/audio_effect_x.h"
#include "vsteditor/aeff_gui_editor.h"

class StoringEffect : public AudioEffectX {
public:
    explicit StoringEffect(audioMasterCallback host) : AudioEffectX(host, 32, 74) {
        window = AEffGUIEditor::attach<OrganEditor>(this);
        for (int i = 0; i < 74; ++i) stored[i].store(0.0f);
    }

    // The highest step of each parameter, in index order.
    static int maxStep(int i) {
        static const int kMax[74] = {
            24, 24, 24, 24, 24, 24, 24, 24, 24, 1,  1,  3,  8,  62, 62, 8, 62, 62, 1,  62, 24, 24, 24, 24, 24,
            24, 24, 24, 24, 1,  1,  3,  8,  62, 62, 8,  62, 62, 1,  62, 3, 62, 62, 62, 62, 62, 62, 62, 1,  62,
            24, 24, 24, 24, 24, 24, 1,  1,  62, 5,  62, 62, 5,  62, 62, 5, 62, 62, 5,  62, 62, 62, 4,  62};
        return kMax[i];
    }
    static float quantised(int i, float v) {
        int m = maxStep(i);
        int s = v >= 1.0f ? m : (v <= 0.0f ? 0 : static_cast<int>(std::floor(v * (m + 1.0))));
        return static_cast<float>(s) / static_cast<float>(m);
    }

    void setParameter(VstInt32 index, float value) override {
        if (index < 0 || index >= 74) return;
        stored[index].store(quantised(index, value), std::memory_order_relaxed);
        if (window) window->setParameter(index, getParameter(index));
    }
    float getParameter(VstInt32 index) override {
        return index >= 0 && index < 74 ? stored[index].load(std::memory_order_relaxed) : 0.0f;
    }
    OrganEditor* organEditor() { return window; }

private:
    std::atomic<float> stored[74];
    OrganEditor* window = nullptr;
};
