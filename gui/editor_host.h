// What a toolkit editor asks of the plug-in format it is shown in: the
// stored values, the user's changes, the edits around drags, and the host's
// turn between the mouse polls of a drag. One binding per format implements
// it; the editors know nothing else of their host.
#pragma once

struct VarnoxelHeadlessSurface;

namespace gui {

class EditorHost {
public:
    // The value the plug-in stores for parameter index (0..1), which the
    // editor's controls start from when the window opens.
    virtual float storedValue(int index) = 0;
    // The user moved the control of parameter index to value (0..1); the
    // stored value comes back through the editor's setParameter.
    virtual void changedByUser(int index, float value) = 0;
    // A drag on the control with this tag begins and ends (tags of controls
    // that are not parameters included).
    virtual void beginEdit(long tag) = 0;
    virtual void endEdit(long tag) = 0;
    // The host's turn during a drag, after the editor's own idle step.
    virtual void idleDuringDrag() {}
    // The frame draws without a window, into surface; null when it is gone.
    virtual void headlessSurface(VarnoxelHeadlessSurface* /*surface*/) {}

protected:
    ~EditorHost() = default;
};

}  // namespace gui
