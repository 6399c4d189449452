/*
 * Ends the process when an allocation fails, showing the report first because std::abort does not
 * return.
 */
#include "platform/out_of_memory.h"

#include <cstdlib>

#include "platform/report.h"

namespace platform {

void reportOutOfMemory() {
    showReport("\"new\" operator failed", "Unknown Location");
    std::abort();
}

void installOutOfMemoryHandler() {
#ifdef _WIN32
    std::set_new_handler([] { reportOutOfMemory(); });
#endif
}

}  // namespace platform
