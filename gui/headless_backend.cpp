/*
 * Presents a frame buffer as a surface record that a driver can read, and turns calls through the
 * record's mouse pointer into window events. The record holds raw pointers to the pixels and to
 * the back end, so it is valid only while both exist.
 */
#include "gui/headless_backend.h"

namespace gui {
namespace {

// A plain function has no this, so the object comes back out of surface->backend. Unknown kinds
// are dropped.
void deliverMouse(VarnoxelHeadlessSurface* surface, std::int32_t kind, std::int32_t x, std::int32_t y,
                  std::int32_t buttons) {
    auto* backend = static_cast<HeadlessBackend*>(surface->backend);
    switch (kind) {
        case kHeadlessMouseDown:
            backend->mouseDown({x, y}, buttons);
            break;
        case kHeadlessMouseMoved:
            backend->mouseMoved({x, y}, buttons);
            break;
        case kHeadlessMouseUp:
            backend->mouseUp({x, y}, buttons);
            break;
        default:
            break;
    }
}

}  // namespace

HeadlessBackend::HeadlessBackend(const FrameBuffer& buffer, WindowEvents& events)
    : buffer(buffer), events(events) {
    surface.width = buffer.width();
    surface.height = buffer.height();
    surface.stride = buffer.stride();
    surface.pixels = buffer.data();
    surface.mouse = deliverMouse;
    surface.backend = this;
}

void HeadlessBackend::show(const CRect& area) {
    // Parts outside the buffer are cut off, yet the count below still rises for an area wholly
    // outside.
    shownArea = shownArea.united(area.intersected(buffer.bounds()));
    ++surface.shownRegions;
}

CRect HeadlessBackend::takeShownArea() {
    CRect area = shownArea;
    shownArea = {};
    return area;
}

std::unique_ptr<WindowBackend> createWindowBackend(void* parent, const FrameBuffer& buffer,
                                                   WindowEvents& events) {
    // A null parent and a failed native window both end in the headless back end, so callers never
    // get null.
    if (parent)
        if (auto native = createNativeBackend(parent, buffer, events)) return native;
    return std::make_unique<HeadlessBackend>(buffer, events);
}

}  // namespace gui
