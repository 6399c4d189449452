// A toolkit editor as a VST 2 editor: the host's editor requests go to the
// toolkit editor, and what the toolkit editor asks of its host goes out as
// VST 2 calls (getParameter, setParameterAutomated, audioMasterBeginEdit and
// audioMasterEndEdit, audioMasterIdle during drags, the headless surface).
#pragma once

#include <memory>

#include "gui/gui_editor.h"
#include "platform/out_of_memory.h"
#include "vst/aeff_editor.h"
#include "vst/audio_effect.h"
#include "vst/headless_surface.h"

class AEffGUIEditor : public AEffEditor, private gui::EditorHost, public platform::ReportsOutOfMemory {
public:
    // Registers itself as effect's editor; the effect owns it from then on.
    explicit AEffGUIEditor(AudioEffect* effect);
    ~AEffGUIEditor() override;

    // The toolkit editor that this one shows, made with this one as its host
    // (Editor's constructor takes a gui::EditorHost*, then its own arguments)
    // and owned by it.
    template <typename Editor, typename... Arguments>
    static Editor* attach(AudioEffect* effect, Arguments&&... arguments) {
        auto* binding = new AEffGUIEditor(effect);
        auto* editor = new Editor(static_cast<gui::EditorHost*>(binding), arguments...);
        binding->shown.reset(editor);
        return editor;
    }
    GUIEditor* getGUIEditor() const { return shown.get(); }

    bool getRect(ERect** rect) override;
    bool open(void* parentWindow) override;
    void close() override;
    void idle() override;
    bool setKnobMode(VstInt32 mode) override;

    static VstInt32 getKnobMode() { return GUIEditor::getKnobMode(); }

private:
    float storedValue(int index) override;
    void changedByUser(int index, float value) override;
    void beginEdit(long tag) override;
    void endEdit(long tag) override;
    void idleDuringDrag() override;
    void headlessSurface(VarnoxelHeadlessSurface* surface) override;

    VstIntPtr callHost(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr);

    std::unique_ptr<GUIEditor> shown;
    ERect rect{};
};
