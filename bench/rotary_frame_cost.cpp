// Renders a cabinet scenario for a given number of blocks after its warm-up,
// for the instruction count (bench/callgrind-frame-cost runs it twice and
// divides the difference by the frames).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_cabinet.h"

int main(int argc, char** argv) {
    if (argc != 3 || !BenchCabinet::known(argv[1])) {
        std::fprintf(stderr, "usage: rotary_frame_cost rotary-fast|rotary-fast-drive <blocks>\n");
        return 2;
    }
    BenchCabinet cabinet(argv[1]);
    for (int i = std::atoi(argv[2]); i > 0; --i) cabinet.renderBlock();
    return 0;
}
