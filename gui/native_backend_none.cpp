// No window system back end yet: every frame is headless.
#include "gui/window_backend.h"

namespace gui {

std::unique_ptr<WindowBackend> createNativeBackend(void* /*parent*/, const FrameBuffer& /*buffer*/,
                                                   WindowEvents& /*events*/) {
    return nullptr;
}

}  // namespace gui
