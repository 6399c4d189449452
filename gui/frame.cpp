#include "gui/frame.h"

#include "gui/gui_editor.h"

CFrame::CFrame(const CRect& size, void* parent, GUIEditor* editor)
    : CViewContainer(size, this, nullptr), editor(editor), buffer(size.width(), size.height()) {
    backend = gui::createWindowBackend(parent, buffer, *this);
    if (editor)
        if (VarnoxelHeadlessSurface* surface = backend->headlessSurface())
            editor->announceHeadlessSurface(surface);
}

CFrame::~CFrame() {
    endDrag(true);
    if (editor && backend->headlessSurface()) editor->announceHeadlessSurface(nullptr);
    // The views go before the window they are shown in.
    for (int i = count - 1; i >= 0; --i) views[i]->forget();
    count = 0;
    setBackground(nullptr);
    backend.reset();
}

void CFrame::Region::add(const CRect& r) {
    if (r.isEmpty()) return;
    if (count == kMaxRects) {
        for (int i = 1; i < count; ++i) rects[0] = rects[0].united(rects[i]);
        count = 1;
    }
    rects[count++] = r;
}

void CFrame::idle() {
    CDrawContext context(buffer);
    Region changed;
    CRect whole{0, 0, size.width(), size.height()};
    if (wholeWindowDirty) {
        redrawArea(context, whole);
        wholeWindowDirty = false;
        changed.add(whole);
    } else {
        redrawDirtyViews(context, changed);
    }
    for (int i = 0; i < changed.count; ++i) backend->show(changed.rects[i]);
}

void CFrame::pumpEvents() {
    remember();  // the events may close the window
    backend->pumpEvents();
    forget();
}

void CFrame::windowExposed(const CRect& area) { backend->show(area); }

// Each event holds a reference to the frame: a host may close the window
// from inside the idle call a drag makes, and the frame must outlive the
// event it is handling.
void CFrame::windowMouseDown(CPoint where, long buttons) {
    remember();
    if (target) {
        // A second button during a drag ends it where the mouse last moved
        // it; the release of either button then finds no drag.
        endDrag(true);
        forget();
        return;
    }
    CPoint origin;
    CView* view = viewAt(where, origin);
    if (view && view != this) {
        view->remember();
        MouseAnswer answer = view->onMouseDown({where.x - origin.x, where.y - origin.y}, buttons);
        if (answer == MouseAnswer::kTracking) {
            target = view;
            targetOrigin = origin;
            lastWhere = {where.x - origin.x, where.y - origin.y};
            backend->captureMouse(true);
            if (editor && getNbReference() > 1) editor->doIdleStuff();
        } else {
            view->forget();
        }
    }
    forget();
}

void CFrame::windowMouseMoved(CPoint where, long buttons) {
    if (!target) return;
    remember();
    lastWhere = {where.x - targetOrigin.x, where.y - targetOrigin.y};
    target->onMouseMoved(lastWhere, buttons);
    if (editor && getNbReference() > 1) editor->doIdleStuff();
    forget();
}

void CFrame::windowMouseUp(CPoint where, long buttons) {
    if (!target) return;
    remember();
    target->onMouseUp({where.x - targetOrigin.x, where.y - targetOrigin.y}, buttons);
    endDrag(false);
    forget();
}

void CFrame::endDrag(bool cutShort) {
    if (!target) return;
    CView* view = target;
    target = nullptr;
    // The host still hears the end of the edit it heard begin.
    if (cutShort) view->onMouseUp(lastWhere, 0);
    if (backend) backend->captureMouse(false);
    view->forget();
}
