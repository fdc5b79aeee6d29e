// normals_bench: the normals' benchmarks alone, under the program's own
// floating-point set-up, for any processor and without a display.
#include <benchmark/benchmark.h>

#include "runtime/system.h"

int main(int argc, char** argv) {
    platform::Set8087CW(0x133F);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
