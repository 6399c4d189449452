// An LV2 description's version against the project's: lv2:minorVersion and
// lv2:microVersion are the minor and patch numbers of VARNOXEL_VERSION.
#pragma once

#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/core/lv2.h>

#include <cstdio>

namespace lv2version {

// Gives -1 unless the plug-in has exactly one value for the predicate and that value is an
// integer; no version part is negative, so the caller's comparison then fails. The number is read
// before the collection that holds the node is freed.
inline int versionNumber(LilvWorld* world, const LilvPlugin* plugin, const char* predicate) {
    LilvNode* property = lilv_new_uri(world, predicate);
    LilvNodes* values = lilv_plugin_get_value(plugin, property);
    lilv_node_free(property);
    const int number =
        values && lilv_nodes_size(values) == 1 && lilv_node_is_int(lilv_nodes_get_first(values))
            ? lilv_node_as_int(lilv_nodes_get_first(values))
            : -1;
    lilv_nodes_free(values);
    return number;
}

inline void expectProjectVersion(LilvWorld* world, const LilvPlugin* plugin) {
    int major = 0, minor = 0, patch = 0;
    // All three numbers must convert, otherwise the function returns here and compares nothing.
    ASSERT_EQ(std::sscanf(VARNOXEL_VERSION, "%d.%d.%d", &major, &minor, &patch), 3) << VARNOXEL_VERSION;
    EXPECT_EQ(versionNumber(world, plugin, LV2_CORE__minorVersion), minor) << "version " VARNOXEL_VERSION;
    EXPECT_EQ(versionNumber(world, plugin, LV2_CORE__microVersion), patch) << "version " VARNOXEL_VERSION;
}

}  // namespace lv2version
