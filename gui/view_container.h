// A view holding other views in its own coordinates over a background bitmap.
#pragma once

#include "gui/bitmap.h"
#include "gui/view.h"

class CViewContainer : public CView {
public:
    static constexpr int kMaxViews = 32;

    // Takes a reference to background (which may be null).
    CViewContainer(const CRect& size, CFrame* frame, CBitmap* background);
    ~CViewContainer() override;

    // Attaches view, drawn over those attached before it; the container owns
    // the reference it is given. False when the container is full or view is
    // already attached.
    bool addView(CView* view);
    // Detaches view; with withForget the container drops its reference.
    bool removeView(CView* view, bool withForget = true);
    bool isChild(const CView* view) const;
    int getNbViews() const { return count; }
    CView* getView(int index) const { return index >= 0 && index < count ? views[index] : nullptr; }

    // Takes a reference to background and drops the old one.
    void setBackground(CBitmap* background);
    CBitmap* getBackground() const { return background; }

    void draw(CDrawContext& context) override;
    CViewContainer* asContainer() override { return this; }

    // Redraws area (own coordinates; the context's origin is this
    // container's): the background there, then the children it touches.
    void redrawArea(CDrawContext& context, const CRect& area);
    // Redraws each dirty descendant and adds where it lies (frame
    // coordinates) to changed.
    template <typename Region>
    void redrawDirtyViews(CDrawContext& context, Region& changed);

    // The deepest view under where (this container's parent coordinates)
    // that takes mouse presses; origin gets the frame coordinates of that
    // view's container.
    CView* viewAt(CPoint where, CPoint& origin);

    void setFrameOfChildren(CFrame* newFrame);

protected:
    CBitmap* background = nullptr;
    CView* views[kMaxViews] = {};
    int count = 0;
};

template <typename Region>
void CViewContainer::redrawDirtyViews(CDrawContext& context, Region& changed) {
    const CPoint origin = context.getOffset();
    for (int i = 0; i < count; ++i) {
        CView* view = views[i];
        CRect where = view->getViewSize().moved(origin.x, origin.y);
        if (CViewContainer* inner = view->asContainer()) {
            CDrawContext::OriginScope innerOrigin(context, {where.left - origin.x, where.top - origin.y});
            if (inner->CView::isDirty()) {
                inner->redrawArea(context, {0, 0, where.width(), where.height()});
                changed.add(where);
            } else {
                inner->redrawDirtyViews(context, changed);
            }
        } else if (view->isDirty()) {
            redrawArea(context, view->getViewSize());
            changed.add(where);
        }
    }
}
