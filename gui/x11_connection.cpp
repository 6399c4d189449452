#include "gui/x11_connection.h"

namespace gui::x11 {
namespace {

Display* shared = nullptr;
int users = 0;
unsigned long errorCount = 0;
XErrorHandler previousHandler = nullptr;

int countError(Display* display, XErrorEvent* event) {
    if (display == shared) {
        ++errorCount;
        return 0;
    }
    return previousHandler ? previousHandler(display, event) : 0;
}

}  // namespace

Connection::Connection() {
    if (users == 0) {
        shared = XOpenDisplay(nullptr);
        if (!shared) return;
        previousHandler = XSetErrorHandler(countError);
    }
    ++users;
    held = shared;
}

Connection::~Connection() {
    if (!held || --users > 0) return;
    XSync(shared, False);  // errors of the last requests still come to us
    // Give the handler back, unless someone has set another one since.
    XErrorHandler current = XSetErrorHandler(previousHandler);
    if (current != countError) XSetErrorHandler(current);
    previousHandler = nullptr;
    XCloseDisplay(shared);
    shared = nullptr;
}

ErrorCheck::ErrorCheck(Display* display) : display(display), errorsBefore(errorCount) {}

bool ErrorCheck::passed() {
    XSync(display, False);
    return errorCount == errorsBefore;
}

}  // namespace gui::x11
