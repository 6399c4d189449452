/*
 * Keeps an ordered array of child views, which sets both stacking and mouse priority: drawing runs
 * from first to last, hit testing from last to first. Each level shifts coordinates by its own
 * corner, and the frame pointer is passed down to nested containers.
 */
#include "gui/view_container.h"

CViewContainer::CViewContainer(const CRect& size, CFrame* frame, CBitmap* background) : CView(size) {
    this->frame = frame;
    setBackground(background);
}

CViewContainer::~CViewContainer() {
    for (int i = count - 1; i >= 0; --i) views[i]->forget();
    setBackground(nullptr);
}

void CViewContainer::setBackground(CBitmap* newBackground) {
    // The new bitmap is retained first: if it is also the old one and this holds its last
    // reference, forgetting first would destroy it.
    if (newBackground) newBackground->remember();
    if (background) background->forget();
    background = newBackground;
    setDirty();
}

bool CViewContainer::addView(CView* view) {
    // On false no reference is taken over, so the caller still owns view.
    if (view == nullptr || count == kMaxViews || isChild(view)) return false;
    views[count++] = view;
    view->setFrame(frame);
    // setFrame reaches only the view itself, so children it already holds need their own pass.
    if (CViewContainer* inner = view->asContainer()) inner->setFrameOfChildren(frame);
    view->setDirty();
    return true;
}

bool CViewContainer::removeView(CView* view, bool withForget) {
    for (int i = 0; i < count; ++i) {
        if (views[i] != view) continue;
        // Closing the gap in order preserves the stacking. Without withForget, the container's
        // reference passes to the caller.
        for (int j = i + 1; j < count; ++j) views[j - 1] = views[j];
        views[--count] = nullptr;
        if (withForget) view->forget();
        return true;
    }
    return false;
}

bool CViewContainer::isChild(const CView* view) const {
    for (int i = 0; i < count; ++i)
        if (views[i] == view) return true;
    return false;
}

void CViewContainer::setFrameOfChildren(CFrame* newFrame) {
    for (int i = 0; i < count; ++i) {
        views[i]->setFrame(newFrame);
        if (CViewContainer* inner = views[i]->asContainer()) inner->setFrameOfChildren(newFrame);
    }
}

void CViewContainer::draw(CDrawContext& context) {
    CDrawContext::OriginScope origin(context, {size.left, size.top});
    redrawArea(context, {0, 0, size.width(), size.height()});
}

void CViewContainer::redrawArea(CDrawContext& context, const CRect& area) {
    // The clip keeps children that merely touch area from painting outside it.
    CDrawContext::ClipScope clip(context, area);
    if (background) context.copyFrom(*background, {0, 0, size.width(), size.height()}, {0, 0}, false);
    for (int i = 0; i < count; ++i)
        if (views[i]->getViewSize().intersects(area)) views[i]->draw(context);
    // A partial redraw leaves the flag set, so a pending full redraw is not lost.
    if (area == CRect(0, 0, size.width(), size.height())) dirty = false;
}

// With the container at (10, 20) and origin (0, 0), where (15, 27) becomes local (5, 7), and a
// direct hit sets origin to (10, 20).
CView* CViewContainer::viewAt(CPoint where, CPoint& origin) {
    if (!size.contains(where)) return nullptr;
    CPoint local{where.x - size.left, where.y - size.top};
    for (int i = count - 1; i >= 0; --i) {
        CView* view = views[i];
        if (!view->getViewSize().contains(local)) continue;
        if (CViewContainer* inner = view->asContainer()) {
            // Searched with a copy, so a miss leaves the caller's origin unchanged.
            CPoint innerOrigin = origin;
            innerOrigin.x += size.left;
            innerOrigin.y += size.top;
            if (CView* hit = inner->viewAt(local, innerOrigin)) {
                origin = innerOrigin;
                return hit;
            }
            // A nested container without a hit lets the press through to views beneath it.
            continue;
        }
        origin.x += size.left;
        origin.y += size.top;
        return view;
    }
    return nullptr;
}
