// The frame as a child window of the HWND the host passes to effEditOpen.
// Idle only invalidates what changed; the window shows the frame buffer when
// Windows asks it to paint. Mouse messages come through the host's own
// message loop, so drags need no loop of ours: the mouse is captured while a
// button is held.
#include <windows.h>

#include <cstdint>
#include <memory>

#include "gui/win32_window_class.h"
#include "gui/window_backend.h"

namespace gui {
namespace {

// The toolkit's buttons and modifier keys from a mouse message. Alt is not
// part of the message's flags.
long buttonsOf(WPARAM flags) {
    long buttons = 0;
    if (flags & MK_LBUTTON) buttons |= kLButton;
    if (flags & MK_MBUTTON) buttons |= kMButton;
    if (flags & MK_RBUTTON) buttons |= kRButton;
    if (flags & MK_SHIFT) buttons |= kShift;
    if (flags & MK_CONTROL) buttons |= kControl;
    if (GetKeyState(VK_MENU) < 0) buttons |= kAlt;
    return buttons;
}

// Signed: while captured, the mouse can be left of or above the window.
CPoint pointOf(LPARAM position) {
    return {static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position))};
}

class Win32Backend : public WindowBackend {
public:
    Win32Backend(const FrameBuffer& buffer, WindowEvents& events);
    ~Win32Backend() override;

    bool create(HWND parent);
    void show(const CRect& area) override;
    void captureMouse(bool on) override;

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // False for the messages that Windows' default handling is left to.
    bool handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    void paint();

    const FrameBuffer& buffer;
    WindowEvents& events;
    win32::WindowClass windowClass;
    HWND hwnd = nullptr;
    bool captured = false;
    // Until the first idle has drawn, paints are left to the one that idle
    // asks for: no black flash of an empty frame buffer.
    bool drawn = false;
    CPoint lastMouse;
};

Win32Backend::Win32Backend(const FrameBuffer& buffer, WindowEvents& events)
    : buffer(buffer), events(events), windowClass(windowProc) {}

bool Win32Backend::create(HWND parent) {
    if (!windowClass.name() || !IsWindow(parent)) return false;
    hwnd = CreateWindowExA(0, windowClass.name(), "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0,
                           buffer.width(), buffer.height(), parent, nullptr, windowClass.module(), this);
    return hwnd != nullptr;
}

Win32Backend::~Win32Backend() {
    if (!hwnd) return;
    // Messages sent while the window goes away find no frame any more.
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
    if (captured && GetCapture() == hwnd) ReleaseCapture();
    DestroyWindow(hwnd);
}

void Win32Backend::show(const CRect& area) {
    // Never with a null window: that would invalidate every window there is.
    if (!hwnd) return;
    drawn = true;
    RECT r{area.left, area.top, area.right, area.bottom};
    InvalidateRect(hwnd, &r, FALSE);
}

void Win32Backend::captureMouse(bool on) {
    if (!hwnd) return;
    // Recorded first: ReleaseCapture sends WM_CAPTURECHANGED at once, which
    // must not read as a capture taken away.
    captured = on;
    if (on)
        SetCapture(hwnd);
    else if (GetCapture() == hwnd)
        ReleaseCapture();
}

void Win32Backend::paint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    const CRect r = CRect(ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right, ps.rcPaint.bottom)
                        .intersected(buffer.bounds());
    if (dc && drawn && !r.isEmpty()) {
        // The rows of the rectangle as a top-down DIB of their own, whose
        // stride is the frame buffer's: no question where the source rows
        // start.
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = buffer.width();
        info.bmiHeader.biHeight = -r.height();
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;
        SetDIBitsToDevice(dc, r.left, r.top, static_cast<DWORD>(r.width()), static_cast<DWORD>(r.height()),
                          r.left, 0, 0, static_cast<UINT>(r.height()), buffer.row(r.top), &info,
                          DIB_RGB_COLORS);
    }
    EndPaint(hwnd, &ps);
}

bool Win32Backend::handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    result = 0;
    switch (message) {
        case WM_PAINT:
            paint();
            return true;
        case WM_ERASEBKGND:
            result = 1;  // the paint covers everything
            return true;
        case WM_LBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_RBUTTONDOWN:
            lastMouse = pointOf(lParam);
            events.windowMouseDown(lastMouse, buttonsOf(wParam));
            return true;
        case WM_MOUSEMOVE:
            lastMouse = pointOf(lParam);
            events.windowMouseMoved(lastMouse, buttonsOf(wParam));
            return true;
        case WM_LBUTTONUP:
        case WM_MBUTTONUP:
        case WM_RBUTTONUP:
            lastMouse = pointOf(lParam);
            events.windowMouseUp(lastMouse, buttonsOf(wParam));
            return true;
        case WM_CAPTURECHANGED:
            // Someone else took the mouse in mid-drag (a dialog, Alt-Tab): the
            // drag ends where the mouse was last seen, as if released there.
            if (captured) {
                captured = false;
                events.windowMouseUp(lastMouse, 0);
            }
            return true;
        case WM_NCDESTROY:
            // Also when the host destroys its window, and ours with it, before
            // closing the editor: from here on there is no window to draw in.
            hwnd = nullptr;
            captured = false;
            return false;
        default:
            return false;
    }
}

LRESULT CALLBACK Win32Backend::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* backend = reinterpret_cast<Win32Backend*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (message == WM_NCDESTROY) SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    LRESULT result;
    if (backend && backend->handle(message, wParam, lParam, result)) return result;
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

std::unique_ptr<WindowBackend> createNativeBackend(void* parent, const FrameBuffer& buffer,
                                                   WindowEvents& events) {
    auto backend = std::make_unique<Win32Backend>(buffer, events);
    if (!backend->create(static_cast<HWND>(parent))) return nullptr;
    return backend;
}

}  // namespace gui
