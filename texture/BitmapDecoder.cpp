// Bitmaps of every kind common tools write: the headers are parsed into a
// layout checked against the bytes actually in the file, then the pixels
// are decoded row by row into red, green, blue, bottom-up.
#include "BitmapDecoder.h"

#include "BitmapFormat.h"

#include <algorithm>
#include <array>
#include <bit>
#include <optional>
#include <utility>

namespace {

using bitmap::Field;
using bitmap::kFileHeaderBytes;
using bitmap::PaddedRowBytes;
using TBytes = std::span<const std::byte>;

// --- Reading bytes -------------------------------------------------------

std::uint8_t U8(std::byte b) { return std::to_integer<std::uint8_t>(b); }

// A cursor over the bytes actually read: a read that would pass their end
// gives nothing and moves nothing.
class TByteReader {
public:
    explicit TByteReader(TBytes bytes) : bytes_(bytes) {}

    std::optional<TBytes> Take(std::size_t count) {
        if (count > bytes_.size()) return std::nullopt;
        const TBytes taken = bytes_.first(count);
        bytes_ = bytes_.subspan(count);
        return taken;
    }

    template <std::size_t N>
    std::optional<std::span<const std::byte, N>> Take() {
        const std::optional<TBytes> taken = Take(N);
        if (!taken) return std::nullopt;
        return taken->first<N>();
    }

private:
    TBytes bytes_;
};

// --- Headers -------------------------------------------------------------

constexpr std::size_t kBitFieldsAt = bitmap::kBasicHeadersBytes;  // right after a 40-byte header, or inside a longer one
constexpr std::size_t kBitFieldsBytes = 12;

enum TCompression : std::uint32_t { kUncompressed = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3 };

// What either kind of information header says, in the same terms.
struct TImageHeader {
    std::uint32_t HeaderBytes = 0;
    std::int64_t Width = 0;
    std::int64_t Height = 0;  // negative: rows stored top-down
    std::uint16_t BitCount = 0;
    std::uint32_t Compression = kUncompressed;
    std::uint32_t ColorsUsed = 0;  // 0: as many as the bit count can address
    std::size_t PaletteEntryBytes = 4;
};

// The 12-byte core header of OS/2 and Windows 2: unsigned 16-bit sizes,
// rows bottom-up, never compressed, palette entries of 3 bytes.
TImageHeader ParseCoreHeader(std::span<const std::byte, 12> bytes) {
    TImageHeader header;
    header.HeaderBytes = 12;
    header.Width = Field<std::uint16_t, 4>(bytes);
    header.Height = Field<std::uint16_t, 6>(bytes);
    header.BitCount = Field<std::uint16_t, 10>(bytes);
    header.PaletteEntryBytes = 3;
    return header;
}

// The 40-byte information header, which every longer one begins with: 52
// and 56 bytes add the bit fields, 108 and 124 colour-space data, which the
// texture does not use: it takes the stored values as they are.
TImageHeader ParseInfoHeader(std::span<const std::byte, 40> bytes, std::uint32_t headerBytes) {
    TImageHeader header;
    header.HeaderBytes = headerBytes;
    header.Width = Field<std::int32_t, 4>(bytes);
    header.Height = Field<std::int32_t, 8>(bytes);
    header.BitCount = Field<std::uint16_t, 14>(bytes);
    header.Compression = Field<std::uint32_t, 16>(bytes);
    header.ColorsUsed = Field<std::uint32_t, 32>(bytes);
    return header;
}

TOrDeclined<TImageHeader> ParseImageHeader(TBytes file) {
    TByteReader reader(file);
    if (!reader.Take(kFileHeaderBytes)) return TDeclined{"the information header is cut short"};
    const auto sizeField = TByteReader(reader).Take<4>();  // a look ahead: the size is part of the header
    if (!sizeField) return TDeclined{"the information header is cut short"};
    const auto headerBytes = Field<std::uint32_t, 0>(*sizeField);
    switch (headerBytes) {
    case 12:
        if (const auto bytes = reader.Take<12>()) return ParseCoreHeader(*bytes);
        break;
    case 40:
    case 52:
    case 56:
    case 108:
    case 124:
        if (const auto bytes = reader.Take<40>(); bytes && reader.Take(headerBytes - 40))
            return ParseInfoHeader(*bytes, headerBytes);
        break;
    default: return TDeclined{"the information header has an unknown size"};
    }
    return TDeclined{"the information header is cut short"};
}

// --- Layout: the headers checked against the file ------------------------

enum class TCoding { Indexed, Rle8, Rle4, Bgr, Masked };

struct TRgb {
    std::byte R{}, G{}, B{};
};

// One colour's bit field and how its value becomes 8 bits.
struct TChannel {
    std::uint32_t Mask = 0;
    int Shift = 0;                          // leaves at most the field's top 8 bits
    std::array<std::uint8_t, 256> Widen{};  // those bits widened to 8

    std::byte Value(std::uint32_t pixel) const { return std::byte{Widen[(pixel & Mask) >> Shift]}; }
};

struct TLayout {
    std::int32_t Width = 0;  // both positive
    std::int32_t Height = 0;
    bool TopDown = false;
    int BitCount = 0;
    TCoding Coding = TCoding::Bgr;
    std::array<TChannel, 3> Channels;                      // red, green, blue, when masked
    std::optional<std::array<std::size_t, 3>> FieldBytes;  // the byte of each, when every field is one
    std::array<TRgb, 256> Palette;                         // every index, those past the file's palette as its entry 0
    TBytes Pixels;                                         // from the pixel offset to the end of the file
};

std::optional<TCoding> CodingOf(std::uint16_t bitCount, std::uint32_t compression) {
    switch (compression) {
    case kUncompressed:
        if (bitCount == 1 || bitCount == 4 || bitCount == 8) return TCoding::Indexed;
        if (bitCount == 24) return TCoding::Bgr;
        if (bitCount == 16 || bitCount == 32) return TCoding::Masked;
        break;
    case kRle8:
        if (bitCount == 8) return TCoding::Rle8;
        break;
    case kRle4:
        if (bitCount == 4) return TCoding::Rle4;
        break;
    case kBitFields:
        if (bitCount == 16 || bitCount == 32) return TCoding::Masked;
        break;
    }
    return std::nullopt;
}

// n bits widened to 8 by repeating them below themselves, so that the
// largest value gives 255 and every step stays the same size.
std::array<std::uint8_t, 256> WidenTable(int bits) {
    std::array<std::uint8_t, 256> table{};
    if (bits == 0) return table;
    for (unsigned v = 0; v < (1u << bits); ++v) {
        unsigned wide = 0;
        for (int at = 8 - bits; at > -bits; at -= bits) wide |= at >= 0 ? v << at : v >> -at;
        table[v] = static_cast<std::uint8_t>(wide);
    }
    return table;
}

// A careful reader's bit fields: each colour's mask one run of set bits
// (or none, for a colour that is always 0), inside the pixel, apart from
// the others, and not all of them empty. A field wider than 8 bits gives
// its top 8.
TOrDeclined<std::array<TChannel, 3>> MakeChannels(const std::array<std::uint32_t, 3>& masks, int bitCount) {
    if ((masks[0] | masks[1] | masks[2]) == 0) return TDeclined{"the bit fields hold no colour"};
    if ((masks[0] & masks[1]) != 0 || (masks[0] & masks[2]) != 0 || (masks[1] & masks[2]) != 0)
        return TDeclined{"the bit fields overlap"};
    std::array<TChannel, 3> channels;
    for (std::size_t c = 0; c < 3; ++c) {
        const std::uint32_t mask = masks[c];
        if (bitCount < 32 && mask >> bitCount != 0) return TDeclined{"a bit field lies outside the pixel"};
        const int low = mask == 0 ? 0 : std::countr_zero(mask);
        const std::uint32_t field = mask >> low;
        if ((field & (field + 1)) != 0) return TDeclined{"a bit field is not one run of bits"};
        const int bits = std::popcount(field);
        channels[c].Mask = mask;
        channels[c].Shift = low + std::max(bits - 8, 0);
        channels[c].Widen = WidenTable(std::min(bits, 8));
    }
    return channels;
}

// Which byte of the pixel each colour is, when every field is 8 bits on a
// byte boundary.
std::optional<std::array<std::size_t, 3>> FieldBytes(const std::array<std::uint32_t, 3>& masks, int bitCount) {
    std::array<std::size_t, 3> bytes;
    for (std::size_t c = 0; c < 3; ++c) {
        if (masks[c] == 0) return std::nullopt;
        const int low = std::countr_zero(masks[c]);
        if (masks[c] >> low != 0xFF || low % 8 != 0 || low >= bitCount) return std::nullopt;
        bytes[c] = static_cast<std::size_t>(low / 8);
    }
    return bytes;
}

// Inside the headers, which the caller has found in the file.
std::array<std::uint32_t, 3> BitFields(TBytes file) {
    const auto bytes = file.subspan<kBitFieldsAt, kBitFieldsBytes>();
    return {Field<std::uint32_t, 0>(bytes), Field<std::uint32_t, 4>(bytes), Field<std::uint32_t, 8>(bytes)};
}

// Without bit fields, 16 bits are 5-5-5 and 32 bits blue, green, red and
// a spare byte.
std::array<std::uint32_t, 3> FieldsWithout(int bitCount) {
    if (bitCount == 16) return {0x7C00, 0x03E0, 0x001F};
    return {0xFF0000, 0x00FF00, 0x0000FF};
}

// The palette lies between the headers and the pixels. It holds the count
// the header gives (or every index), but no more than the bit count can
// address nor than there is room for; indices past it take entry 0.
TOrDeclined<std::array<TRgb, 256>> ReadPalette(TBytes file, const TImageHeader& header, std::uint32_t pixelOffset) {
    const std::size_t start = kFileHeaderBytes + header.HeaderBytes;
    const std::uint32_t addressable = std::uint32_t{1} << header.BitCount;
    const std::uint32_t claimed = header.ColorsUsed == 0 ? addressable : std::min(header.ColorsUsed, addressable);
    const std::size_t room = (pixelOffset - start) / header.PaletteEntryBytes;
    const std::size_t count = std::min<std::size_t>(claimed, room);
    if (count == 0) return TDeclined{"the palette is empty"};
    std::array<TRgb, 256> palette;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const TBytes entry = file.subspan(start + (i < count ? i : 0) * header.PaletteEntryBytes, 3);
        palette[i] = {entry[2], entry[1], entry[0]};
    }
    return palette;
}

TOrDeclined<TLayout> ParseLayout(TBytes file) {
    TOrDeclined<TImageHeader> parsed = ParseImageHeader(file);
    if (!parsed) return parsed.Declined();
    const TImageHeader& header = *parsed;
    const std::uint32_t pixelOffset = Field<std::uint32_t, bitmap::kPixelOffsetAt>(file.first<kFileHeaderBytes>());

    TLayout layout;
    if (header.Width <= 0 || header.Height == 0) return TDeclined{"the image has no pixels"};
    if (header.Height < -std::int64_t{INT32_MAX}) return TDeclined{"the image is too tall"};
    layout.Width = static_cast<std::int32_t>(header.Width);
    layout.Height = static_cast<std::int32_t>(header.Height < 0 ? -header.Height : header.Height);
    layout.TopDown = header.Height < 0;
    layout.BitCount = header.BitCount;
    const std::optional<TCoding> coding = CodingOf(header.BitCount, header.Compression);
    if (!coding) return TDeclined{"the bit count or compression is not one the reader decodes"};
    layout.Coding = *coding;
    const bool runLengths = layout.Coding == TCoding::Rle8 || layout.Coding == TCoding::Rle4;
    if (runLengths && layout.TopDown) return TDeclined{"compressed rows cannot be stored top-down"};

    const bool fieldsAfterHeader = header.HeaderBytes == 40 && header.Compression == kBitFields;
    const std::size_t headersEnd = kFileHeaderBytes + header.HeaderBytes + (fieldsAfterHeader ? kBitFieldsBytes : 0);
    if (file.size() < headersEnd) return TDeclined{"the bit fields are cut short"};
    if (pixelOffset < headersEnd) return TDeclined{"the pixel data starts inside the headers"};
    if (pixelOffset > file.size()) return TDeclined{"the pixel data starts beyond the end of the file"};
    layout.Pixels = file.subspan(pixelOffset);

    if (layout.Coding == TCoding::Masked) {
        const std::array<std::uint32_t, 3> masks =
            header.Compression == kBitFields ? BitFields(file) : FieldsWithout(header.BitCount);
        TOrDeclined<std::array<TChannel, 3>> channels = MakeChannels(masks, header.BitCount);
        if (!channels) return channels.Declined();
        layout.Channels = *channels;
        layout.FieldBytes = FieldBytes(masks, header.BitCount);
    } else if (layout.Coding != TCoding::Bgr) {
        TOrDeclined<std::array<TRgb, 256>> palette = ReadPalette(file, header, pixelOffset);
        if (!palette) return palette.Declined();
        layout.Palette = *palette;
    }
    return layout;
}

// --- Pixels --------------------------------------------------------------

// Output rows as the upload reads them: 3 bytes a pixel, padded to 4.
std::uint64_t OutputStride(std::int32_t width) {
    return PaddedRowBytes(std::uint64_t{3} * static_cast<std::uint64_t>(width));
}

// Stored rows of uncompressed pixels: padded to 4 bytes too.
std::uint64_t StoredRowBytes(const TLayout& layout) {
    return (static_cast<std::uint64_t>(layout.Width) * static_cast<std::uint64_t>(layout.BitCount) + 7) / 8;
}
std::uint64_t StoredStride(const TLayout& layout) { return PaddedRowBytes(StoredRowBytes(layout)); }

void Put(std::byte* row, std::uint64_t x, TRgb rgb) {
    std::byte* pixel = row + 3 * x;
    pixel[0] = rgb.R;
    pixel[1] = rgb.G;
    pixel[2] = rgb.B;
}

template <unsigned Bits>
void IndexedRow(const TLayout& layout, TBytes stored, std::byte* row) {
    constexpr unsigned kIndexMask = (1u << Bits) - 1;
    for (std::int32_t x = 0; x < layout.Width; ++x) {
        const std::size_t bit = static_cast<std::size_t>(x) * Bits;
        const unsigned index = U8(stored[bit / 8]) >> (8 - Bits - bit % 8) & kIndexMask;
        Put(row, x, layout.Palette[index]);
    }
}

void BgrRow(const TLayout& layout, TBytes stored, std::byte* row) {
    for (std::size_t i = 0; i < 3 * static_cast<std::size_t>(layout.Width); i += 3) {
        row[i] = stored[i + 2];
        row[i + 1] = stored[i + 1];
        row[i + 2] = stored[i];
    }
}

void MaskedRow(const TLayout& layout, TBytes stored, std::byte* row) {
    const std::size_t bytes = static_cast<std::size_t>(layout.BitCount) / 8;
    for (std::int32_t x = 0; x < layout.Width; ++x) {
        std::uint32_t pixel = 0;
        for (std::size_t i = bytes; i-- > 0;) pixel = pixel << 8 | U8(stored[x * bytes + i]);
        Put(row, x,
            {layout.Channels[0].Value(pixel), layout.Channels[1].Value(pixel), layout.Channels[2].Value(pixel)});
    }
}

// Fields of 8 bits on byte boundaries (every 32-bit kind tools write) widen
// to themselves: each colour is one stored byte, copied without the masks.
void ByteFieldRow(const TLayout& layout, TBytes stored, std::byte* row) {
    const std::size_t bytes = static_cast<std::size_t>(layout.BitCount) / 8;
    const auto [red, green, blue] = *layout.FieldBytes;
    const std::byte* pixel = stored.data();
    for (std::int32_t x = 0; x < layout.Width; ++x, pixel += bytes, row += 3) {
        row[0] = pixel[red];
        row[1] = pixel[green];
        row[2] = pixel[blue];
    }
}

using TRowDecoder = void (*)(const TLayout&, TBytes, std::byte*);

TRowDecoder RowDecoder(const TLayout& layout) {
    switch (layout.Coding) {
    case TCoding::Indexed:
        return layout.BitCount == 1 ? IndexedRow<1> : layout.BitCount == 4 ? IndexedRow<4> : IndexedRow<8>;
    case TCoding::Bgr: return BgrRow;
    default: return layout.FieldBytes ? ByteFieldRow : MaskedRow;
    }
}

// Every stored row is in the file (the last one's padding may be missing,
// since nothing reads it), checked before this is called.
void DecodeRows(const TLayout& layout, std::byte* out, std::size_t outStride) {
    const TRowDecoder decodeRow = RowDecoder(layout);
    const auto rowBytes = static_cast<std::size_t>(StoredRowBytes(layout));
    const auto stride = static_cast<std::size_t>(StoredStride(layout));
    for (std::int32_t r = 0; r < layout.Height; ++r) {
        const std::int32_t y = layout.TopDown ? layout.Height - 1 - r : r;
        std::byte* row = out + static_cast<std::size_t>(y) * outStride;
        decodeRow(layout, layout.Pixels.subspan(static_cast<std::size_t>(r) * stride, rowBytes), row);
        std::fill(row + 3 * static_cast<std::size_t>(layout.Width), row + outStride, std::byte{0});
    }
}

// Run-length data, bottom-up: runs of one index (in RLE4 of two that
// alternate), absolute runs padded to 16 bits, and escapes for the end of
// a line, the end of the bitmap and a move right and up. Pixels past a
// row's end are dropped; those never painted keep palette entry 0. The
// data must end the image: with its end code, or by reaching past the last
// row; running out before either is a cut file.
std::optional<TDeclined> DecodeRunLengths(const TLayout& layout, std::byte* out, std::size_t outStride) {
    const bool rle4 = layout.Coding == TCoding::Rle4;
    const auto width = static_cast<std::uint64_t>(layout.Width);
    const auto height = static_cast<std::uint64_t>(layout.Height);
    for (std::uint64_t y = 0; y < height; ++y) {
        std::byte* row = out + y * outStride;
        for (std::uint64_t x = 0; x < width; ++x) Put(row, x, layout.Palette[0]);
        std::fill(row + 3 * width, row + outStride, std::byte{0});
    }
    TByteReader reader(layout.Pixels);
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    const auto paint = [&](unsigned index) { Put(out + y * outStride, x++, layout.Palette[index]); };
    // Every paint below is at a row under height and a column under width.
    while (y < height) {
        const auto code = reader.Take<2>();
        if (!code) return TDeclined{"the compressed data is cut short"};
        const unsigned count = U8((*code)[0]);
        const unsigned value = U8((*code)[1]);
        if (count > 0) {
            for (unsigned i = 0; i < count && x < width; ++i)
                paint(rle4 ? (i % 2 == 0 ? value >> 4 : value & 15) : value);
            continue;
        }
        switch (value) {
        case 0:  // end of line
            x = 0;
            ++y;
            break;
        case 1:  // end of bitmap
            return std::nullopt;
        case 2: {  // move
            const auto move = reader.Take<2>();
            if (!move) return TDeclined{"the compressed data is cut short"};
            x += U8((*move)[0]);
            y += U8((*move)[1]);
            break;
        }
        default: {  // absolute run of `value` pixels
            const std::size_t bytes = rle4 ? (value + 1) / 2 : value;
            const std::optional<TBytes> run = reader.Take(bytes + bytes % 2);
            if (!run) return TDeclined{"the compressed data is cut short"};
            for (unsigned i = 0; i < value && x < width; ++i) {
                const unsigned byte = U8((*run)[rle4 ? i / 2 : i]);
                paint(rle4 ? (i % 2 == 0 ? byte >> 4 : byte & 15) : byte);
            }
        }
        }
    }
    return std::nullopt;
}

// A run of two bytes paints at most 255 pixels, so honest data of n bytes
// paints fewer than 128 n. Only the escapes that skip pixels (a move of up
// to 255 rows, an early end of line or of the bitmap) could fill more, and
// they cost nothing: a canvas beyond that bound is declined, so that a few
// bytes claiming a huge image cannot take its memory.
constexpr std::uint64_t kRunLengthPixelsPerByte = 128;

// Declines a layout whose pixels the file cannot hold.
std::optional<TDeclined> CheckBacking(const TLayout& layout) {
    const auto height = static_cast<std::uint64_t>(layout.Height);
    std::uint64_t need = 0;
    if (layout.Coding == TCoding::Rle8 || layout.Coding == TCoding::Rle4) {
        std::uint64_t canPaint = 0;
        if (__builtin_mul_overflow(static_cast<std::uint64_t>(layout.Width), height, &need) ||
            __builtin_mul_overflow(std::uint64_t{layout.Pixels.size()}, kRunLengthPixelsPerByte, &canPaint) ||
            need > canPaint)
            return TDeclined{"the compressed data is too short for an image this large"};
        return std::nullopt;
    }
    if (__builtin_mul_overflow(StoredStride(layout), height - 1, &need) ||
        __builtin_add_overflow(need, StoredRowBytes(layout), &need) || need > layout.Pixels.size())
        return TDeclined{"the pixel data is cut short"};
    return std::nullopt;
}

}  // namespace

TOrDeclined<TBitmapPixels> DecodeBitmap(std::span<const std::byte> file, std::uint64_t memoryLimit) {
    TOrDeclined<TLayout> layout = ParseLayout(file);
    if (!layout) return layout.Declined();
    if (const std::optional<TDeclined> declined = CheckBacking(*layout)) return *declined;

    const std::uint64_t stride = OutputStride(layout->Width);
    std::uint64_t size = 0;
    if (__builtin_mul_overflow(stride, static_cast<std::uint64_t>(layout->Height), &size) || size > memoryLimit ||
        size > PTRDIFF_MAX)
        throw platform::EOutOfMemory();
    TBitmapPixels pixels;
    pixels.Size = static_cast<std::size_t>(size);
    pixels.Data = platform::AllocateOrFail([&] { return std::make_unique_for_overwrite<std::byte[]>(pixels.Size); });
    if (layout->Coding == TCoding::Rle8 || layout->Coding == TCoding::Rle4) {
        if (const std::optional<TDeclined> declined =
                DecodeRunLengths(*layout, pixels.Data.get(), static_cast<std::size_t>(stride)))
            return *declined;
    } else {
        DecodeRows(*layout, pixels.Data.get(), static_cast<std::size_t>(stride));
    }
    pixels.Width = layout->Width;
    pixels.Height = layout->Height;
    return pixels;
}
