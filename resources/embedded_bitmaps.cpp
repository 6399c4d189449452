/*
 * Builds the bitmaps 101 to 123 into the library and finds them by id. Each VARNOXEL_EMBED line
 * has the assembler place one file between a start and an end label, and declares both labels to
 * C++ as arrays of unknown size. The table pairs these labels in id order, so a lookup is a range
 * check and one index. A new id has to go into the macro list, the table and the header's bounds
 * together.
 */
#include "resources/embedded_bitmaps.h"

// Each file goes into the read-only data between two hidden labels; the
// assembler reads it at build time, so the library needs nothing at run time.
// clang-format off
#define VARNOXEL_EMBED(id)                                                              \
    asm(".pushsection .rodata\n"                                                        \
        ".balign 4\n"                                                                   \
        ".hidden varnoxelBitmap" #id "\n"                                               \
        ".globl varnoxelBitmap" #id "\n"                                                \
        "varnoxelBitmap" #id ":\n"                                                      \
        ".incbin \"" VARNOXEL_BITMAP_DIR "/bitmap" #id ".bmp\"\n"                       \
        ".hidden varnoxelBitmap" #id "End\n"                                            \
        ".globl varnoxelBitmap" #id "End\n"                                             \
        "varnoxelBitmap" #id "End:\n"                                                   \
        ".popsection\n");                                                               \
    extern "C" const std::uint8_t varnoxelBitmap##id[];                                 \
    extern "C" const std::uint8_t varnoxelBitmap##id##End[];
// clang-format on

VARNOXEL_EMBED(101)
VARNOXEL_EMBED(102)
VARNOXEL_EMBED(103)
VARNOXEL_EMBED(104)
VARNOXEL_EMBED(105)
VARNOXEL_EMBED(106)
VARNOXEL_EMBED(107)
VARNOXEL_EMBED(108)
VARNOXEL_EMBED(109)
VARNOXEL_EMBED(110)
VARNOXEL_EMBED(111)
VARNOXEL_EMBED(112)
VARNOXEL_EMBED(113)
VARNOXEL_EMBED(114)
VARNOXEL_EMBED(115)
VARNOXEL_EMBED(116)
VARNOXEL_EMBED(117)
VARNOXEL_EMBED(118)
VARNOXEL_EMBED(119)
VARNOXEL_EMBED(120)
VARNOXEL_EMBED(121)
VARNOXEL_EMBED(122)
VARNOXEL_EMBED(123)

namespace resources {
namespace {

// A half-open range: end is the label just past the file's last byte, so end - begin is its size.
struct Embedded {
    const std::uint8_t* begin;
    const std::uint8_t* end;
};

#define VARNOXEL_ENTRY(id) \
    { varnoxelBitmap##id, varnoxelBitmap##id##End }
// The position stands for the id, so the entries must stay in ascending order without gaps.
const Embedded bitmaps[] = {
    VARNOXEL_ENTRY(101), VARNOXEL_ENTRY(102), VARNOXEL_ENTRY(103), VARNOXEL_ENTRY(104), VARNOXEL_ENTRY(105),
    VARNOXEL_ENTRY(106), VARNOXEL_ENTRY(107), VARNOXEL_ENTRY(108), VARNOXEL_ENTRY(109), VARNOXEL_ENTRY(110),
    VARNOXEL_ENTRY(111), VARNOXEL_ENTRY(112), VARNOXEL_ENTRY(113), VARNOXEL_ENTRY(114), VARNOXEL_ENTRY(115),
    VARNOXEL_ENTRY(116), VARNOXEL_ENTRY(117), VARNOXEL_ENTRY(118), VARNOXEL_ENTRY(119), VARNOXEL_ENTRY(120),
    VARNOXEL_ENTRY(121), VARNOXEL_ENTRY(122), VARNOXEL_ENTRY(123),
};
// 123 - 101 + 1 = 23 entries. This stops a missing or extra entry at compile time, but not two
// swapped ones.
static_assert(sizeof(bitmaps) / sizeof(bitmaps[0]) == kLastBitmapId - kFirstBitmapId + 1);

}  // namespace

// On false both outputs keep their old values. On success data points into the library's own
// read-only bytes, so the caller must not free or write them.
bool findEmbeddedBitmap(long id, const std::uint8_t** data, std::size_t* size) {
    if (id < kFirstBitmapId || id > kLastBitmapId) return false;
    // Id 105 gives index 4, the fifth entry.
    const Embedded& e = bitmaps[id - kFirstBitmapId];
    *data = e.begin;
    *size = static_cast<std::size_t>(e.end - e.begin);
    return true;
}

}  // namespace resources
