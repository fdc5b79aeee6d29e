// The bitmap file's byte rules, in one place for the reader, the decoder,
// the writer and the fuzzer's oracle: where the fields lie, how a number
// is stored, how long a stored row is, and which kind of file the reader
// takes as it stands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace bitmap {

// The file header, then the information header, whose first field is its
// own size: 40 bytes for the basic one, which every longer one begins with.
inline constexpr std::size_t kFileHeaderBytes = 14;
inline constexpr std::size_t kInfoHeaderBytes = 40;
inline constexpr std::size_t kBasicHeadersBytes = kFileHeaderBytes + kInfoHeaderBytes;
inline constexpr std::uint16_t kSignature = 0x4D42;  // "BM"

// Offsets in the file of the fields of the basic headers.
inline constexpr std::size_t kSignatureAt = 0;
inline constexpr std::size_t kPixelOffsetAt = 10;
inline constexpr std::size_t kWidthAt = 18;
inline constexpr std::size_t kHeightAt = 22;  // negative: rows stored top-down
inline constexpr std::size_t kBitCountAt = 28;
inline constexpr std::size_t kCompressionAt = 30;

inline constexpr std::uint32_t kUncompressed = 0;

// The little-endian number of type T at At in bytes of a size known when
// compiling, so that no field can lie past their end.
template <class T, std::size_t At, std::size_t N>
T Field(std::span<const std::byte, N> bytes) {
    static_assert(At + sizeof(T) <= N);
    std::uint32_t value = 0;
    for (std::size_t i = sizeof(T); i-- > 0;) value = value << 8 | std::to_integer<std::uint8_t>(bytes[At + i]);
    return static_cast<T>(value);
}

// A stored row of rowBytes bytes takes whole 4-byte words.
constexpr std::uint64_t PaddedRowBytes(std::uint64_t rowBytes) { return (rowBytes + 3) & ~std::uint64_t{3}; }

using TBasicHeaders = std::span<const std::byte, kBasicHeadersBytes>;

// The kind taken as it stands: uncompressed 24-bit rows, bottom-up, from
// right after the basic headers on. The header's size field is not looked
// at, nor is the width.
inline bool IsTakenAsItStands(TBasicHeaders headers) {
    return Field<std::uint32_t, kPixelOffsetAt>(headers) == kBasicHeadersBytes &&
           Field<std::uint16_t, kBitCountAt>(headers) == 24 &&
           Field<std::uint32_t, kCompressionAt>(headers) == kUncompressed &&
           Field<std::int32_t, kHeightAt>(headers) >= 0;
}

}  // namespace bitmap
