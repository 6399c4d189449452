// The editor window on Windows: a fixed-size top-level window whose client
// area holds the plug-in's child window. The mouse is given as the messages
// a click makes, posted to the window under the point, so that it works
// without a desktop that has the input focus (under wine with a virtual
// display, for instance).
#include <windows.h>

#include <cstring>

#include "host/editor_window.h"

namespace host {
namespace {

constexpr char kClassName[] = "VarnoxelHostEditorWindow";

// Answering 1 to WM_ERASEBKGND tells Windows that the background is done, which avoids a flash
// before the editor paints. WM_CLOSE must not reach DefWindowProcA, whose default is to destroy
// the window while the editor still sits in it.
LRESULT CALLBACK hostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ERASEBKGND) return 1;  // the editor covers the client area
    // The close button: noted for the host, which closes the editor first.
    if (message == WM_CLOSE) {
        // The slot is zero in a new window and nothing here sets it back, so closeRequested stays
        // true from then on.
        SetWindowLongPtrA(window, GWLP_USERDATA, 1);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

class Win32EditorWindow : public EditorWindow {
public:
    ~Win32EditorWindow() override;
    bool open(int width, int height, const std::string& title, std::string& error);
    bool attach(HWND other, std::string& error);

    void* parentHandle() const override { return window; }
    void pumpMessages() override;
    bool holdKeys(int keys) override {
        // Each call replaces the whole set: Shift and Control give MK_SHIFT | MK_CONTROL, and no
        // keys clear both. Nothing is sent here; post adds the flags to the next mouse message.
        keyFlags = ((keys & kShiftKey) ? MK_SHIFT : 0) | ((keys & kControlKey) ? MK_CONTROL : 0);
        return true;
    }
    bool mouseDown(int x, int y) override { return post(WM_LBUTTONDOWN, MK_LBUTTON, x, y); }
    bool mouseMove(int x, int y) override { return post(WM_MOUSEMOVE, MK_LBUTTON, x, y); }
    bool mouseUp(int x, int y) override { return post(WM_LBUTTONUP, 0, x, y); }
    bool closeRequested() const override { return GetWindowLongPtrA(window, GWLP_USERDATA) != 0; }
    // Posted, not sent: for a window made by open, closeRequested turns true after pumpMessages
    // has dispatched the message.
    bool requestClose() override { return PostMessageA(window, WM_CLOSE, 0, 0) != 0; }
    bool capture(RgbImage& out, std::string& error) override;
    int childWindowCount() override;

private:
    bool post(UINT message, WPARAM flags, int x, int y);

    HWND window = nullptr;
    bool owned = true;       // created here, so destroyed here
    HWND pressed = nullptr;  // the window a press went to gets the moves and the release, as with capture
    WPARAM keyFlags = 0;     // posted messages carry the modifier keys in their flags only
    bool registered = false;
    int width = 0;
    int height = 0;
};

bool Win32EditorWindow::open(int w, int h, const std::string& title, std::string& error) {
    width = w;
    height = h;
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = hostWindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512) /* IDC_ARROW */);
    windowClass.lpszClassName = kClassName;
    registered = RegisterClassExA(&windowClass) != 0;
    if (!registered) {
        error = "cannot register the host's window class";
        return false;
    }
    // Without WS_THICKFRAME and WS_MAXIMIZEBOX the user cannot change the size; WS_CLIPCHILDREN
    // keeps the parent's painting off the plug-in's child.
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
    RECT frame{0, 0, w, h};
    // Grows the client rectangle outwards, so left and top turn negative and the differences give
    // the outer size. With borders of 3 and a caption of 20, 800 x 600 becomes (-3, -23, 803,
    // 603), a window of 806 x 626.
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    window = CreateWindowExA(0, kClassName, title.c_str(), style, 0, 0, frame.right - frame.left,
                             frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
    if (!window) {
        error = "cannot create the host's window";
        return false;
    }
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    return true;
}

bool Win32EditorWindow::attach(HWND other, std::string& error) {
    owned = false;
    RECT client;
    if (!IsWindow(other) || !GetClientRect(other, &client)) {
        error = "no such window";
        return false;
    }
    window = other;
    width = client.right - client.left;
    height = client.bottom - client.top;
    return true;
}

Win32EditorWindow::~Win32EditorWindow() {
    // The order counts: a class cannot be unregistered while a window of it exists, and the pump
    // clears out what is still queued for this thread.
    if (window && owned) DestroyWindow(window);
    pumpMessages();
    if (registered) UnregisterClassA(kClassName, GetModuleHandleA(nullptr));
}

void Win32EditorWindow::pumpMessages() {
    MSG message;
    // The null filter takes the messages of all windows of this thread, the plug-in's children
    // included, and PeekMessageA returns at once when the queue is empty.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

bool Win32EditorWindow::post(UINT message, WPARAM flags, int x, int y) {
    POINT point{x, y};
    HWND target = pressed;
    if (!target) {
        // Looks at direct children only and gives the window itself where no child lies; null
        // means the point is outside the client area.
        target = ChildWindowFromPointEx(window, point, CWP_SKIPINVISIBLE | CWP_SKIPDISABLED);
        if (!target) target = window;
    }
    // The receiver expects its own client coordinates: for a child at (10, 20), the point (50, 60)
    // becomes (40, 40).
    MapWindowPoints(window, target, &point, 1);
    if (message == WM_LBUTTONDOWN) pressed = target;
    if (message == WM_LBUTTONUP) pressed = nullptr;
    // Going through short keeps the sign in 16 bits: a drag to x = -5 is sent as 0xFFFB, which the
    // receiver reads back as -5.
    const LPARAM where = MAKELPARAM(static_cast<WORD>(static_cast<short>(point.x)),
                                    static_cast<WORD>(static_cast<short>(point.y)));
    return PostMessageA(target, message, flags | keyFlags, where) != 0;
}

bool Win32EditorWindow::capture(RgbImage& out, std::string& error) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC windowDc = GetDC(window);
    HDC memoryDc = windowDc ? CreateCompatibleDC(windowDc) : nullptr;
    HBITMAP bitmap =
        memoryDc ? CreateDIBSection(memoryDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    bool copied = false;
    if (bitmap) {
        HGDIOBJ previous = SelectObject(memoryDc, bitmap);
        // The client area as it is on the screen, child windows included.
        copied = BitBlt(memoryDc, 0, 0, width, height, windowDc, 0, 0, SRCCOPY) != 0;
        // GDI may batch its calls; the flush makes sure the copy is finished before bits is read
        // directly.
        GdiFlush();
        // A bitmap still selected into a device context cannot be deleted.
        SelectObject(memoryDc, previous);
    }
    if (copied) {
        out = RgbImage(width, height);
        // Four bytes a pixel leave no padding at the end of a row, so one pointer runs through the
        // whole picture. The bytes are blue, green, red and one unused.
        const auto* from = static_cast<const std::uint8_t*>(bits);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x, from += 4) {
                std::uint8_t* rgb = out.at(x, y);
                rgb[0] = from[2];
                rgb[1] = from[1];
                rgb[2] = from[0];
            }
        }
    } else {
        error = "cannot read the window's pixels";
    }
    if (bitmap) DeleteObject(bitmap);
    if (memoryDc) DeleteDC(memoryDc);
    if (windowDc) ReleaseDC(window, windowDc);
    return copied;
}

int Win32EditorWindow::childWindowCount() {
    int count = 0;
    // Walks the direct children only; windows nested deeper are not counted.
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) ++count;
    return count;
}

}  // namespace

std::unique_ptr<EditorWindow> EditorWindow::create(int width, int height, std::string& error,
                                                   const std::string& title) {
    auto window = std::make_unique<Win32EditorWindow>();
    // Returning null destroys the object, and its destructor unregisters the class if open got
    // that far.
    if (!window->open(width, height, title, error)) return nullptr;
    return window;
}

std::unique_ptr<EditorWindow> EditorWindow::attach(void* handle, std::string& error) {
    auto window = std::make_unique<Win32EditorWindow>();
    if (!window->attach(static_cast<HWND>(handle), error)) return nullptr;
    return window;
}

}  // namespace host
