// The mesh file's text, read record by record: numbers between codes
// <= 32, records ended by a line feed, the text ended by its end or a
// Ctrl+Z, and a malformed number reported once its record has been skipped.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "runtime/files.h"

// Reads a text record by record: numbers, then a skip to the next line.
// A malformed number is not thrown at once: it reads as 0, the rest of the
// record reads as 0 too, and ReadLn raises it once the line has been skipped.
// A Ctrl+Z (code 26) ends the text wherever it stands.
class TTextReader {
public:
    explicit TTextReader(platform::TByteSource& source);
    ~TTextReader();
    TTextReader(const TTextReader&) = delete;
    TTextReader& operator=(const TTextReader&) = delete;

    // Read a number: skip codes <= 32, take at most 32 codes > 32 as a signed
    // decimal integer. 0 at the end of the text.
    std::int32_t ReadInteger();
    // Same with at most 64 codes, as a decimal real rounded once to 32 bits.
    float ReadSingle();
    // Skip to the next line: discard up to and including the next line feed,
    // then raise the error a read of this record left pending.
    void ReadLn();
    bool Eof();
    // True once the text holds nothing more and no error is pending: from
    // then on every number reads 0 and every line skip does nothing, without
    // an error, so a caller can account for any further records at once.
    bool Exhausted();
    // At most this many characters are left in the text: those buffered and
    // those the source still has to hand over, by its size.
    std::uint64_t CharactersLeftAtMost() const;

private:
    bool SkipBlanks();
    std::string_view TakeToken(std::size_t limit);
    void Refill();

    platform::TByteSource& source_;
    std::unique_ptr<char[]> buffer_;
    char* pos_;
    char* end_;
    bool sourceDone_ = false;
    std::uint64_t fetched_ = 0;  // bytes taken from the source so far
    int pending_ = 0;
};

// Parses a whole token; false when it does not have the decimal form.
bool ParseInteger(std::string_view text, std::int32_t& value);
bool ParseSingle(std::string_view text, float& value);
