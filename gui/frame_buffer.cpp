/*
 * Allocates zeroed pixel rows, padded to 4 bytes, with negative sizes taken as 0.
 */
#include "gui/frame_buffer.h"

#include <cstring>
#include <new>

#include "platform/out_of_memory.h"

namespace gui {

FrameBuffer::FrameBuffer(int width, int height)
    : w(width > 0 ? width : 0), h(height > 0 ? height : 0), rowBytes((w * 3 + 3) & ~3) {
    std::size_t bytes = static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(h);
    // An empty buffer still gets one byte, so its pointer is not null.
    pixels.reset(new (std::nothrow) std::uint8_t[bytes ? bytes : 1]);
    if (!pixels) platform::reportOutOfMemory();
    std::memset(pixels.get(), 0, bytes ? bytes : 1);
}

}  // namespace gui
