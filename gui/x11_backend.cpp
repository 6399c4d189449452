// The frame as a child window of the X11 window a Linux host passes to
// effEditOpen (the pointer's value is the window id). The window lives on the
// plug-in's own connection; its events are read there whenever the host
// calls the editor's idle, and drawing goes out as images of the frame
// buffer's dirty rectangles.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <memory>
#include <new>

#include "gui/window_backend.h"
#include "gui/x11_connection.h"
#include "gui/x11_pixels.h"

namespace gui {
namespace {

// Motion only while a button is down: hovering costs nothing. Structure
// changes tell us when the host destroys the window around ours.
constexpr long kEventMask =
    ExposureMask | ButtonPressMask | ButtonReleaseMask | ButtonMotionMask | StructureNotifyMask;

long buttonBit(unsigned int button) {
    switch (button) {
        case Button1:
            return kLButton;
        case Button2:
            return kMButton;
        case Button3:
            return kRButton;
        default:
            return 0;
    }
}

// The toolkit's buttons and modifier keys from an event's state, which holds
// what was down just before the event.
long buttonsOf(unsigned int state) {
    long buttons = 0;
    if (state & Button1Mask) buttons |= kLButton;
    if (state & Button2Mask) buttons |= kMButton;
    if (state & Button3Mask) buttons |= kRButton;
    if (state & ShiftMask) buttons |= kShift;
    if (state & ControlMask) buttons |= kControl;
    if (state & Mod1Mask) buttons |= kAlt;
    return buttons;
}

class X11Backend : public WindowBackend {
public:
    X11Backend(const FrameBuffer& buffer, WindowEvents& events) : buffer(buffer), events(events) {}
    ~X11Backend() override;

    bool create(::Window parent);
    void show(const CRect& area) override;
    // A press on our window grabs the pointer for our connection until the
    // release (X's implicit grab): drags need nothing more.
    void captureMouse(bool /*on*/) override {}
    void pumpEvents() override;
    void* nativeWindow() const override {
        return alive ? reinterpret_cast<void*>(static_cast<std::uintptr_t>(window)) : nullptr;
    }

private:
    bool chooseVisual(Visual*& visual, int& depth);
    void handle(const XEvent& event);

    static constexpr int kMaxEventsPerPump = 64;

    const FrameBuffer& buffer;
    WindowEvents& events;
    x11::Connection connection;
    Display* display = nullptr;
    ::Window window = 0;
    Colormap colormap = 0;
    GC gc = nullptr;
    XImage* image = nullptr;
    std::unique_ptr<char[]> imagePixels;
    bool alive = false;  // false once the window is destroyed, by us or with the host's
    // Until the first idle has drawn, exposures are left to that idle's
    // image of the whole window: no black flash of an empty frame buffer.
    bool drawn = false;
    bool pumping = false;
};

bool X11Backend::chooseVisual(Visual*& visual, int& depth) {
    const int screen = DefaultScreen(display);
    visual = DefaultVisual(display, screen);
    depth = DefaultDepth(display, screen);
    if (visual->c_class == TrueColor && depth >= 15) return true;
    XVisualInfo info;
    if (!XMatchVisualInfo(display, screen, 24, TrueColor, &info)) return false;
    visual = info.visual;
    depth = info.depth;
    return true;
}

bool X11Backend::create(::Window parent) {
    display = connection.display();
    if (!display || parent == 0) return false;
    x11::ErrorCheck check(display);
    XWindowAttributes parentAttributes;
    if (!XGetWindowAttributes(display, parent, &parentAttributes) || !check.passed()) return false;

    Visual* visual;
    int depth;
    if (!chooseVisual(visual, depth)) return false;
    const int screen = DefaultScreen(display);
    colormap = visual == DefaultVisual(display, screen)
                   ? DefaultColormap(display, screen)
                   : XCreateColormap(display, RootWindow(display, screen), visual, AllocNone);

    // Our own visual, colormap and border, so that the child works inside a
    // parent of any depth (some hosts use 32-bit windows).
    XSetWindowAttributes attributes{};
    attributes.colormap = colormap;
    attributes.border_pixel = 0;
    attributes.background_pixmap = None;  // no flash of a cleared window before the first image
    attributes.event_mask = kEventMask;
    window = XCreateWindow(display, parent, 0, 0, static_cast<unsigned>(buffer.width()),
                           static_cast<unsigned>(buffer.height()), 0, depth, InputOutput, visual,
                           CWColormap | CWBorderPixel | CWBackPixmap | CWEventMask, &attributes);
    if (window) gc = XCreateGC(display, window, 0, nullptr);
    if (!window || !gc || !check.passed()) return false;
    alive = true;

    imagePixels.reset(
        new (std::nothrow) char[static_cast<std::size_t>(buffer.height()) * buffer.width() * 4]);
    if (!imagePixels) return false;
    image =
        XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0, imagePixels.get(),
                     static_cast<unsigned>(buffer.width()), static_cast<unsigned>(buffer.height()), 32, 0);
    // Fewer than 4 bytes a pixel always fit into what was allocated.
    if (!image || image->bytes_per_line * image->height > buffer.height() * buffer.width() * 4) return false;

    XMapWindow(display, window);
    XFlush(display);
    return true;
}

X11Backend::~X11Backend() {
    if (!display) return;
    if (image) {
        image->data = nullptr;  // ours, not Xlib's to free
        XDestroyImage(image);
    }
    if (gc) XFreeGC(display, gc);
    if (window) {
        x11::ErrorCheck check(display);
        if (alive) XDestroyWindow(display, window);
        check.passed();
        // Nothing of this window may stay queued for the next one's pumps.
        XEvent event;
        while (XCheckWindowEvent(display, window, kEventMask, &event)) {
        }
    }
    if (colormap && colormap != DefaultColormap(display, DefaultScreen(display)))
        XFreeColormap(display, colormap);
}

void X11Backend::show(const CRect& area) {
    if (!alive) return;
    drawn = true;
    const CRect r = area.intersected(buffer.bounds());
    if (r.isEmpty()) return;
    x11::convertPixels(buffer, r, image);
    XPutImage(display, window, gc, image, r.left, r.top, r.left, r.top, static_cast<unsigned>(r.width()),
              static_cast<unsigned>(r.height()));
    XFlush(display);
}

void X11Backend::pumpEvents() {
    // The handlers run the idle step, which comes back here: the outer call
    // delivers everything in order.
    if (pumping || !alive) return;
    pumping = true;
    // Taken in one go, in order, so that runs of motion can be cut to their
    // last position without moving it past a release.
    XEvent queue[kMaxEventsPerPump];
    int count = 0;
    while (count < kMaxEventsPerPump && XCheckWindowEvent(display, window, kEventMask, &queue[count]))
        ++count;
    for (int i = 0; i < count && alive; ++i) {
        if (queue[i].type == MotionNotify && i + 1 < count && queue[i + 1].type == MotionNotify) continue;
        handle(queue[i]);
    }
    pumping = false;
}

void X11Backend::handle(const XEvent& event) {
    switch (event.type) {
        case Expose: {
            const XExposeEvent& e = event.xexpose;
            if (drawn) events.windowExposed({e.x, e.y, e.x + e.width, e.y + e.height});
            break;
        }
        case ButtonPress: {
            const long button = buttonBit(event.xbutton.button);
            if (button)
                events.windowMouseDown({event.xbutton.x, event.xbutton.y},
                                       buttonsOf(event.xbutton.state) | button);
            break;
        }
        case ButtonRelease: {
            const long button = buttonBit(event.xbutton.button);
            if (button)
                events.windowMouseUp({event.xbutton.x, event.xbutton.y},
                                     buttonsOf(event.xbutton.state) & ~button);
            break;
        }
        case MotionNotify:
            events.windowMouseMoved({event.xmotion.x, event.xmotion.y}, buttonsOf(event.xmotion.state));
            break;
        case DestroyNotify:
            if (event.xdestroywindow.window == window) alive = false;
            break;
        default:
            break;
    }
}

}  // namespace

std::unique_ptr<WindowBackend> createNativeBackend(void* parent, const FrameBuffer& buffer,
                                                   WindowEvents& events) {
    auto backend = std::make_unique<X11Backend>(buffer, events);
    if (!backend->create(static_cast<::Window>(reinterpret_cast<std::uintptr_t>(parent)))) return nullptr;
    return backend;
}

}  // namespace gui
