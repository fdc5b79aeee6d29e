// Reading bitmaps from memory: the header, one allocation, the row-wise
// red/blue exchange. Widths of 4n have no row padding, 4n + 1 the most.
#include <benchmark/benchmark.h>

#include "../tests/bitmap_fixture.h"
#include "texture/BitmapReader.h"

namespace {

void ReadBitmap(benchmark::State& state) {
    const auto width = static_cast<std::int32_t>(state.range(0));
    const fixture::Bytes file = fixture::BitmapFile(width, width, fixture::SolidPixels(width, width, {200, 120, 40}));
    for (auto _ : state) {
        platform::TMemorySource source(file);
        std::optional<TBitmapPixels> pixels = ReadBitmapPixels(source, UINT64_MAX, [] {});
        benchmark::DoNotOptimize(pixels->Data.get());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(file.size()));
}

}  // namespace

BENCHMARK(ReadBitmap)->Arg(256)->Arg(257)->Arg(4096)->Arg(4097)->Unit(benchmark::kMicrosecond);
