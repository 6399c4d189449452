// varnoxel-call-sequence PLUGIN FIRST-SEED COUNT [CONFIG-FILE]
//
// Runs the seeded random host-call sequences FIRST-SEED .. FIRST-SEED +
// COUNT - 1, each on a fresh instance of the plug-in, and prints one line
// per seed: the seed and the hash of everything the plug-in answered and
// rendered. Two builds of a plug-in (or one plug-in under the Linux and the
// Windows tool) that print the same lines behaved alike. With CONFIG-FILE
// the plug-in runs from a copy in a temporary folder with that file beside
// it as Varnoxel.tcv.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/plugin_module.h"
#include "host/sequence/call_sequence.h"
#include "host/temp_folder.h"

namespace {

int fail(const std::string& message) {
    std::fprintf(stderr, "varnoxel-call-sequence: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: varnoxel-call-sequence PLUGIN FIRST-SEED COUNT [CONFIG-FILE]\n");
        return 2;
    }
    char* end = nullptr;
    const std::uint64_t first = std::strtoull(argv[2], &end, 10);
    if (*end != 0) return 2;
    const long count = std::strtol(argv[3], &end, 10);
    if (*end != 0 || count < 0) return 2;
    std::string error;
    std::string path = argv[1];
    // Declared before the module, so that the copy goes after it is unloaded.
    host::TempFolder folder;
    if (argc == 5) {
        const std::string name = host::fileNameOf(path);
        if (!folder.create(error) || !folder.copyIn(path, name, error) ||
            !folder.copyIn(argv[4], "Varnoxel.tcv", error))
            return fail(error);
        path = folder.pathOf(name);
    }
    std::unique_ptr<host::PluginModule> module = host::PluginModule::open(path, error);
    if (!module) return fail(error);
    for (long i = 0; i < count; ++i) {
        std::unique_ptr<host::PluginInstance> plugin = host::PluginInstance::fromEntry(module->entry(), error);
        if (!plugin) return fail(error);
        const std::uint64_t seed = first + static_cast<std::uint64_t>(i);
        std::printf("%" PRIu64 " %016" PRIx64 "\n", seed, host::runCallSequence(*plugin, seed));
    }
    return 0;
}
