// Renders a scenario for a given number of blocks after its warm-up, for the
// instruction count (bench/callgrind-frame-cost runs it twice and divides the
// difference by the frames).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_organ.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: frame_cost <scenario> <blocks>\n");
        return 2;
    }
    BenchOrgan organ(argv[1]);
    for (int i = std::atoi(argv[2]); i > 0; --i) organ.renderBlock();
    return 0;
}
