// The tests' look at the X server: kept apart, since X11's macros clash with
// the test framework's names.
#pragma once

#include <string>

namespace x11_lookup {

// A top-level window with that title, as the handle EditorWindow::attach
// takes; null when there is none.
void* findWindow(const std::string& title);

}  // namespace x11_lookup
