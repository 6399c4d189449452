// A top-level window of the host's own that a plug-in's editor opens in, and
// a user's mouse on it: real window-system input, so that the plug-in sees
// what it would see under a person's hand.
#pragma once

#include <memory>
#include <string>

#include "host/rgb_image.h"

namespace host {

class EditorWindow {
public:
    // A window whose inside is width x height; null, with the reason in
    // error, when the window system is not there.
    static std::unique_ptr<EditorWindow> create(int width, int height, std::string& error,
                                                const std::string& title = "varnoxel-host");
    // Another program's window, given by its handle as parentHandle() gives
    // it, for a test that plays the user on it; it is left open at the end.
    static std::unique_ptr<EditorWindow> attach(void* handle, std::string& error);
    virtual ~EditorWindow() = default;

    // What effEditOpen gets: the HWND on Windows, the X11 window id as a
    // pointer value on Linux.
    virtual void* parentHandle() const = 0;
    // Delivers what the window system has queued for this thread (on Windows
    // that includes the plug-in's own window).
    virtual void pumpMessages() = 0;

    // Modifier keys held from now on, for the mouse events that follow.
    enum ModifierKeys { kNoKeys = 0, kShiftKey = 1, kControlKey = 2 };
    virtual bool holdKeys(int keys) = 0;

    // The left mouse button, at points inside the window.
    virtual bool mouseDown(int x, int y) = 0;
    virtual bool mouseMove(int x, int y) = 0;
    virtual bool mouseUp(int x, int y) = 0;

    // True once the user has closed the window (its close button, as the
    // window manager passes it on), seen by pumpMessages.
    virtual bool closeRequested() const = 0;
    // Asks the window to close as the window manager does for that button.
    virtual bool requestClose() = 0;

    // What the window shows, the plug-in's child window included.
    virtual bool capture(RgbImage& out, std::string& error) = 0;
    // How many windows are inside this one (a closed editor leaves none).
    virtual int childWindowCount() = 0;
};

}  // namespace host
