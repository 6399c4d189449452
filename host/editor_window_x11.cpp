// The editor window on X11: a plain top-level window on the host's own
// connection, and the mouse moved and pressed through the XTest extension,
// so that the server delivers real events to whichever window is under it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <bit>
#include <cstdint>

#include "host/editor_window.h"

namespace host {
namespace {

// A request on a window that went away must not end the host: errors are
// counted, and the calls that can fail look at the count.
unsigned long errorCount = 0;
// Xlib's default handler ends the process; the value returned here is ignored. The handler serves
// the whole process, so errors on other connections count too.
int countError(Display* /*display*/, XErrorEvent* /*event*/) {
    ++errorCount;
    return 0;
}

// One colour of a pixel, widened back to 8 bits.
std::uint8_t channel(unsigned long pixel, unsigned long mask) {
    // Without a mask countr_zero would give the full width of the type, which is no valid shift.
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    // In a 5-6-5 pixel the red mask 0xF800 gives shift 11 and 5 bits: a value of 16 becomes 16 *
    // 255 / 31 = 131, and 31 becomes 255. Channels wider than 8 bits drop their low bits, so
    // 10-bit 1023 also gives 255.
    unsigned long v = (pixel & mask) >> shift;
    return static_cast<std::uint8_t>(bits >= 8 ? v >> (bits - 8) : (v * 255) / ((1ul << bits) - 1));
}

class X11EditorWindow : public EditorWindow {
public:
    ~X11EditorWindow() override;
    bool open(int width, int height, const std::string& title, std::string& error);
    bool attach(::Window other, std::string& error);

    // An X window is a number, not an address; EditorWindow::attach undoes this cast.
    void* parentHandle() const override {
        return reinterpret_cast<void*>(static_cast<std::uintptr_t>(window));
    }
    void pumpMessages() override;
    bool holdKeys(int keys) override;
    // The button event carries no position and acts where the pointer is, so a failed move must
    // stop the press.
    bool mouseDown(int x, int y) override { return moveTo(x, y) && button(true); }
    bool mouseMove(int x, int y) override { return moveTo(x, y); }
    bool mouseUp(int x, int y) override { return moveTo(x, y) && button(false); }
    bool closeRequested() const override { return closed; }
    bool requestClose() override;
    bool capture(RgbImage& out, std::string& error) override;
    int childWindowCount() override;

private:
    bool connect(std::string& error);
    bool moveTo(int x, int y);
    bool button(bool press);

    Display* display = nullptr;
    XErrorHandler previousHandler = nullptr;
    ::Window window = 0;
    bool owned = true;  // created here, so destroyed here
    bool closed = false;
    Atom protocols = 0;
    Atom deleteWindow = 0;
    int width = 0;
    int height = 0;
    int heldKeys = kNoKeys;
};

// A failure after XOpenDisplay leaves display set, so the destructor still restores the handler
// and closes the connection.
bool X11EditorWindow::connect(std::string& error) {
    display = XOpenDisplay(nullptr);
    if (!display) {
        error = "no X display (is DISPLAY set?)";
        return false;
    }
    previousHandler = XSetErrorHandler(countError);
    int eventBase, errorBase, major, minor;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        error = "the X server has no XTest extension";
        return false;
    }
    protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    return true;
}

bool X11EditorWindow::open(int w, int h, const std::string& title, std::string& error) {
    width = w;
    height = h;
    if (!connect(error)) return false;
    const int screen = DefaultScreen(display);
    window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(w),
                                 static_cast<unsigned>(h), 0, BlackPixel(display, screen),
                                 BlackPixel(display, screen));
    XStoreName(display, window, title.c_str());
    // The close button then asks us instead of ending the connection.
    XSetWMProtocols(display, window, &deleteWindow, 1);
    // A window manager would otherwise let the user resize it around the
    // editor's fixed size.
    XSizeHints hints{};
    hints.flags = PMinSize | PMaxSize;
    hints.min_width = hints.max_width = w;
    hints.min_height = hints.max_height = h;
    XSetWMNormalHints(display, window, &hints);
    // Must come before the mapping: without StructureNotifyMask the server sends no MapNotify and
    // the loop below would wait for ever.
    XSelectInput(display, window, StructureNotifyMask | ExposureMask);
    XMapRaised(display, window);
    // Pressing and reading the window needs it on the screen.
    XEvent event;
    // Takes structure events alone from the queue, dropping others such as ConfigureNotify, and
    // leaves Expose events for pumpMessages.
    do XWindowEvent(display, window, StructureNotifyMask, &event);
    while (event.type != MapNotify);
    XSync(display, False);
    return true;
}

bool X11EditorWindow::attach(::Window other, std::string& error) {
    owned = false;
    if (!connect(error)) return false;
    XWindowAttributes attributes;
    // An invalid window shows as a zero status, an X error or both. The call waits for the
    // server's reply, so no XSync is needed before the count is compared.
    const unsigned long before = errorCount;
    if (!XGetWindowAttributes(display, other, &attributes) || errorCount != before) {
        error = "no such window";
        return false;
    }
    window = other;
    width = attributes.width;
    height = attributes.height;
    return true;
}

X11EditorWindow::~X11EditorWindow() {
    if (!display) return;
    // Keys pressed through XTest would otherwise stay down for the server's other clients.
    holdKeys(kNoKeys);
    if (window && owned) XDestroyWindow(display, window);
    XSync(display, False);
    // XSetErrorHandler returns the handler it replaces. If that is not countError, another one was
    // installed after ours, and it goes back.
    XErrorHandler current = XSetErrorHandler(previousHandler);
    if (current != countError) XSetErrorHandler(current);
    XCloseDisplay(display);
}

void X11EditorWindow::pumpMessages() {
    // The plug-in reads its own connection; ours only has our window's.
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        // WM_PROTOCOLS is shared by several requests; the first data item tells which one it is.
        if (event.type == ClientMessage && event.xclient.message_type == protocols &&
            static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow)
            closed = true;
        if (event.type == DestroyNotify && event.xdestroywindow.window == window) closed = true;
    }
}

bool X11EditorWindow::requestClose() {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(deleteWindow);
    event.xclient.data.l[1] = CurrentTime;
    // X errors arrive later than the request: the count is noted, XSync waits until the server has
    // handled the request, and an unchanged count means no error came back.
    const unsigned long before = errorCount;
    // With an empty event mask the message goes to the client that created the window, as a window
    // manager's would.
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    return errorCount == before;
}

bool X11EditorWindow::moveTo(int x, int y) {
    int rootX, rootY;
    ::Window child;
    const unsigned long before = errorCount;
    // XTest wants positions on the root window: with the window at (100, 50), the point (10, 20)
    // becomes (110, 70). The -1 below keeps the pointer's present screen.
    if (!XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rootX, &rootY, &child))
        return false;
    XTestFakeMotionEvent(display, -1, rootX, rootY, CurrentTime);
    XSync(display, False);
    return errorCount == before;
}

bool X11EditorWindow::holdKeys(int keys) {
    static const struct {
        int key;
        KeySym symbol;
    } kKeys[] = {{kShiftKey, XK_Shift_L}, {kControlKey, XK_Control_L}};
    const unsigned long before = errorCount;
    for (const auto& k : kKeys) {
        // The exclusive or picks the keys that change: from Shift to Control both bits differ, so
        // Shift is released and Control pressed; a key already as wanted gets no event.
        if (((keys ^ heldKeys) & k.key) == 0) continue;
        const KeyCode code = XKeysymToKeycode(display, k.symbol);
        if (code == 0) return false;
        XTestFakeKeyEvent(display, code, (keys & k.key) ? True : False, CurrentTime);
    }
    heldKeys = keys;
    XSync(display, False);
    return errorCount == before;
}

bool X11EditorWindow::button(bool press) {
    const unsigned long before = errorCount;
    XTestFakeButtonEvent(display, Button1, press ? True : False, CurrentTime);
    XSync(display, False);
    return errorCount == before;
}

bool X11EditorWindow::capture(RgbImage& out, std::string& error) {
    const unsigned long before = errorCount;
    // Fails unless the window is viewable and lies wholly on the screen; the result is then null.
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    XSync(display, False);
    if (!image || errorCount != before) {
        if (image) XDestroyImage(image);
        error = "cannot read the window's pixels";
        return false;
    }
    out = RgbImage(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // XGetPixel hides the image's byte order and pixel size; the masks then tell where
            // each colour lies.
            const unsigned long pixel = XGetPixel(image, x, y);
            std::uint8_t* rgb = out.at(x, y);
            rgb[0] = channel(pixel, image->red_mask);
            rgb[1] = channel(pixel, image->green_mask);
            rgb[2] = channel(pixel, image->blue_mask);
        }
    }
    XDestroyImage(image);
    return true;
}

int X11EditorWindow::childWindowCount() {
    ::Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
    // Xlib allocates the list even though only its length is wanted.
    if (children) XFree(children);
    return static_cast<int>(count);
}

}  // namespace

std::unique_ptr<EditorWindow> EditorWindow::create(int width, int height, std::string& error,
                                                   const std::string& title) {
    auto window = std::make_unique<X11EditorWindow>();
    if (!window->open(width, height, title, error)) return nullptr;
    return window;
}

std::unique_ptr<EditorWindow> EditorWindow::attach(void* handle, std::string& error) {
    auto window = std::make_unique<X11EditorWindow>();
    if (!window->attach(static_cast<::Window>(reinterpret_cast<std::uintptr_t>(handle)), error))
        return nullptr;
    return window;
}

}  // namespace host
