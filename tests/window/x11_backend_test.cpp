// The editor in real X11 windows: a child of the host's window while open,
// nothing left behind after close, the headless frame buffer where there is
// no server or no usable parent, and a host that destroys its window first.
// clang-format off
// gtest before X11, whose macros (None, Bool, ...) break its templates.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
// clang-format on
#include <dirent.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "direct_plugin.h"
#include "xvfb_server.h"

namespace {

constexpr int kWidth = 620;
constexpr int kHeight = 440;

int openFileCount() {
    int n = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir)) ++n;
        closedir(dir);
    }
    return n;
}

// The host's side: its own connection and a top-level window for the editor.
class HostWindow {
public:
    HostWindow() {
        display = XOpenDisplay(nullptr);
        if (!display) return;
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, kWidth, kHeight, 0, 0, 0);
        XMapWindow(display, window);
        XSync(display, False);
    }
    ~HostWindow() {
        if (!display) return;
        destroyWindow();
        XCloseDisplay(display);
    }
    void* parent() const { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(window)); }
    void destroyWindow() {
        if (window) XDestroyWindow(display, window);
        window = 0;
        XSync(display, False);
    }
    // The windows inside ours, with the size of the first.
    int children(int* width = nullptr, int* height = nullptr) {
        ::Window root, up, *list = nullptr;
        unsigned int count = 0;
        XSync(display, False);
        if (!XQueryTree(display, window, &root, &up, &list, &count)) return -1;
        if (count > 0 && width && height) {
            XWindowAttributes attributes;
            XGetWindowAttributes(display, list[0], &attributes);
            *width = attributes.width;
            *height = attributes.height;
        }
        if (list) XFree(list);
        return static_cast<int>(count);
    }

    Display* display = nullptr;
    ::Window window = 0;
};

class X11Editor : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.running()) << "Xvfb did not start";
        ASSERT_TRUE(plugin.loaded());
        ASSERT_NE(host.display, nullptr);
    }
    void idle(int times) {
        for (int i = 0; i < times; ++i) plugin.dispatch(effEditIdle);
    }

    XvfbServer server;
    DirectPlugin plugin;
    HostWindow host;
};

TEST_F(X11Editor, OpensAndClosesFiftyTimesWhileParametersChangeOnAnotherThread) {
    const int filesBefore = openFileCount();
    std::atomic<bool> stop{false};
    std::thread automation([&] {
        for (int i = 0; !stop.load(); ++i) plugin.setParameter(i % 74, static_cast<float>(i % 25) / 24.0f);
    });
    for (int cycle = 0; cycle < 50; ++cycle) {
        ASSERT_EQ(plugin.dispatch(effEditOpen, 0, 0, host.parent()), 1);
        idle(3);
        int width = 0, height = 0;
        ASSERT_EQ(host.children(&width, &height), 1) << "cycle " << cycle;
        EXPECT_EQ(width, kWidth);
        EXPECT_EQ(height, kHeight);
        plugin.dispatch(effEditClose);
        ASSERT_EQ(host.children(), 0) << "cycle " << cycle;
    }
    stop = true;
    automation.join();
    // A real window each time, never the headless one.
    EXPECT_EQ(plugin.headlessSurface(), nullptr);
    // The plug-in's own connection is closed with its last window.
    EXPECT_EQ(openFileCount(), filesBefore);
}

TEST_F(X11Editor, HostThatDestroysItsWindowBeforeClosingTheEditorSurvives) {
    struct Case {
        const char* name;
        int idlesBetween;  // 0: the close comes before the plug-in can see the window go
    };
    for (const Case& c : {Case{"close at once", 0}, Case{"idle, then close", 3}}) {
        SCOPED_TRACE(c.name);
        HostWindow doomed;
        ASSERT_EQ(plugin.dispatch(effEditOpen, 0, 0, doomed.parent()), 1);
        idle(2);
        doomed.destroyWindow();
        plugin.setParameter(3, 1.0f);
        idle(c.idlesBetween);
        plugin.dispatch(effEditClose);
    }
    // Xlib's default would have ended the process by now; the connection
    // still works for the next window.
    ASSERT_EQ(plugin.dispatch(effEditOpen, 0, 0, host.parent()), 1);
    idle(2);
    EXPECT_EQ(host.children(), 1);
    plugin.dispatch(effEditClose);
}

TEST(X11EditorFallback, DrawsHeadlessWithoutServerOrUsableParent) {
    struct Case {
        const char* name;
        bool server;
        std::uintptr_t parent;
    };
    const Case cases[] = {
        {"no X server", false, 0x400001},
        {"a parent that is no window", true, 0x7ffff0},
        {"no parent", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<XvfbServer> server;
        if (c.server) {
            server = std::make_unique<XvfbServer>();
            ASSERT_TRUE(server->running());
        } else {
            unsetenv("DISPLAY");
        }
        DirectPlugin plugin;
        ASSERT_TRUE(plugin.loaded());
        EXPECT_EQ(plugin.dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(c.parent)), 1);
        plugin.dispatch(effEditIdle);
        VarnoxelHeadlessSurface* surface = plugin.headlessSurface();
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(surface->width, kWidth);
        EXPECT_EQ(surface->height, kHeight);
        EXPECT_GT(surface->shownRegions, 0);
        plugin.dispatch(effEditClose);
        EXPECT_EQ(plugin.headlessSurface(), nullptr);
    }
}

}  // namespace
