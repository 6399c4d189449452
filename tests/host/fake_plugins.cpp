// Libraries that a host must refuse without crashing, one per build flag:
// an entry that returns null, no entry at all, a record without the magic.
#include <cstring>

#include "vst/aeffect.h"

#if defined(FAKE_NULL_ENTRY)
extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback) {
    return nullptr;
}
#elif defined(FAKE_BAD_MAGIC)
namespace {
AEffect record;
}
extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback) {
    std::memset(&record, 0, sizeof record);
    record.magic = 0x12345678;
    return &record;
}
#else
extern "C" __attribute__((visibility("default"))) int notAnEntry() { return 0; }
#endif
