// Reading bitmaps from memory. The kind taken as it stands: the header, one
// allocation, the row-wise red/blue exchange; widths of 4n have no row
// padding, 4n + 1 the most. The decoded kinds: the whole file read, then
// decoded into fresh rows.
#include <benchmark/benchmark.h>

#include "bitmap_fixture.h"
#include "texture/BitmapReader.h"

namespace {

void Measure(benchmark::State& state, const fixture::Bytes& file) {
    for (auto _ : state) {
        platform::TMemorySource source(file);
        TOrDeclined<TBitmapPixels> pixels = ReadBitmapPixels(source, UINT64_MAX);
        benchmark::DoNotOptimize(pixels->Data.get());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(file.size()));
}

void ReadBitmap(benchmark::State& state) {
    const auto width = static_cast<std::int32_t>(state.range(0));
    Measure(state, fixture::BitmapFile(width, width, fixture::SolidPixels(width, width, {200, 120, 40})));
}

// A square of side 4096 whose pixels count up, so that no row repeats.
fixture::Bytes Counting(std::size_t size) {
    fixture::Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::byte>(i * 7 + i / 4096);
    return bytes;
}

constexpr std::int32_t kSide = 4096;

void ReadTopDown24(benchmark::State& state) {
    Measure(state, fixture::KindFile({.width = kSide, .height = -kSide}, Counting(3u * kSide * kSide)));
}

void ReadBitFields32(benchmark::State& state) {
    Measure(state, fixture::KindFile({.headerBytes = 124,
                                      .width = kSide,
                                      .height = kSide,
                                      .bitCount = 32,
                                      .compression = 3,
                                      .masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000}},
                                     Counting(4u * kSide * kSide)));
}

void ReadPalette8(benchmark::State& state) {
    Measure(state, fixture::KindFile({.width = kSide, .height = kSide, .bitCount = 8, .palette = Counting(1024)},
                                     Counting(std::size_t{kSide} * kSide)));
}

// Runs of 16 pixels, as a picture of few colours compresses.
void ReadRle8(benchmark::State& state) {
    fixture::Bytes data;
    for (std::int32_t y = 0; y < kSide; ++y) {
        for (std::int32_t x = 0; x < kSide; x += 16) {
            data.push_back(std::byte{16});
            data.push_back(static_cast<std::byte>(x / 16 + y));
        }
        data.insert(data.end(), {std::byte{0}, std::byte{0}});
    }
    data.insert(data.end(), {std::byte{0}, std::byte{1}});
    Measure(state,
            fixture::KindFile(
                {.width = kSide, .height = kSide, .bitCount = 8, .compression = 1, .palette = Counting(1024)}, data));
}

}  // namespace

BENCHMARK(ReadBitmap)->Arg(256)->Arg(257)->Arg(4096)->Arg(4097)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReadTopDown24)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadBitFields32)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadPalette8)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadRle8)->Unit(benchmark::kMillisecond);
