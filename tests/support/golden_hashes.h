// Golden renders kept as one hash per named scenario in a committed file.
// Every scenario renders on the vector path and again on the portable path,
// which must agree; VARNOXEL_REGENERATE_GOLDEN set writes the file anew.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "engine/vector_unit.h"

namespace golden {

using Scenarios = std::map<std::string, std::uint64_t (*)()>;
using Hashes = std::map<std::string, std::string>;

inline Hashes renderAll(const Scenarios& scenarios) {
    Hashes hashes;
    for (const auto& [name, scenario] : scenarios) {
        std::ostringstream hex;
        hex << std::hex << scenario();
        hashes[name] = hex.str();
    }
    return hashes;
}

inline void expectCommittedHashesOnEveryPath(const Scenarios& scenarios, const char* goldenFile) {
    const Hashes vector = renderAll(scenarios);
    vector_unit::disableForTests();
    const Hashes portable = renderAll(scenarios);
    EXPECT_EQ(vector, portable) << "the vector and the portable paths differ";

    if (std::getenv("VARNOXEL_REGENERATE_GOLDEN") != nullptr) {
        std::ofstream out(goldenFile);
        for (const auto& [name, hash] : portable) out << name << ' ' << hash << '\n';
        GTEST_SKIP() << "regenerated " << goldenFile;
    }
    std::ifstream in(goldenFile);
    ASSERT_TRUE(in) << "no golden file " << goldenFile;
    Hashes committed;
    for (std::string name, hash; in >> name >> hash;) committed[name] = hash;
    EXPECT_EQ(portable, committed);
}

}  // namespace golden
