#include "TextReader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

using platform::EInOutError;
using platform::TByteSource;
namespace ioerr = platform::ioerr;

namespace {

constexpr char kEndOfText = 26;       // Ctrl+Z
constexpr char kSentinel = '!';       // above 32: stops the blank scan at the buffer's end
constexpr std::size_t kIntegerLimit = 32;
constexpr std::size_t kRealLimit = 64;
constexpr std::size_t kBlock = std::size_t{1} << 18;
constexpr std::size_t kCapacity = kBlock + 1;  // and the sentinel

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t SkipDigits(std::string_view text, std::size_t i) {
    while (i < text.size() && IsDigit(text[i])) ++i;
    return i;
}

// Decimal position of the leading digit (0 for 1..9.99, -1 for 0.1..0.99);
// only its sign matters, to tell overflow from underflow.
long LeadingDigitPosition(std::string_view mantissa, long exponent) {
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t first = mantissa.find_first_of("123456789");
    if (first == std::string_view::npos) return std::numeric_limits<long>::min();
    const long position = first < point ? static_cast<long>(point - first) - 1
                                        : -static_cast<long>(first - point);
    return position + exponent;
}

// The common numbers, parsed where they stand in one pass: plain decimals
// of at most nine digits followed by a code <= 32. The text ahead always
// ends in the sentinel, which is no such code, so a number that might go on
// past the buffer, and any other form, is left to the full path; these
// return false then and move nothing.
constexpr int kShortDigits = 9;  // cannot leave 32 bits

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

unsigned DigitValue(char c) { return static_cast<unsigned>(static_cast<unsigned char>(c)) - '0'; }

bool ReadShortInteger(char*& pos, std::int32_t& value) {
    char* p = pos + (*pos == '-' || *pos == '+');
    char* const digits = p;
    std::int32_t magnitude = 0;
    for (unsigned digit; (digit = DigitValue(*p)) <= 9 && p - digits < kShortDigits; ++p)
        magnitude = magnitude * 10 + static_cast<std::int32_t>(digit);
    if (p == digits || !IsBlank(*p)) return false;
    value = *pos == '-' ? -magnitude : magnitude;
    pos = p;
    return true;
}

// Without an exponent, and when the digits read as one integer m stay
// within 2^24 with at most ten after the point, m and 10^k are both exact
// singles: m / 10^k is one division, rounded once to the nearest single,
// ties to even, as the full conversion rounds. (An x87 unit rounds the
// quotient to 64 bits first, which is harmless: 64 >= 2 * 24 + 2.)
bool ReadShortSingle(char*& pos, float& value) {
    static constexpr float kPowersOfTen[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                             1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
    constexpr std::uint32_t kExactLimit = std::uint32_t{1} << 24;
    char* p = pos + (*pos == '-' || *pos == '+');
    std::uint32_t mantissa = 0;
    int digits = 0, fraction = 0;
    bool point = false;
    for (;; ++p) {
        if (const unsigned digit = DigitValue(*p); digit <= 9) {
            if (++digits > kShortDigits) return false;
            mantissa = mantissa * 10 + digit;
            fraction += point;
        } else if (*p == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0 || !IsBlank(*p) || mantissa > kExactLimit || fraction >= static_cast<int>(std::size(kPowersOfTen)))
        return false;
    const float magnitude = static_cast<float>(mantissa) / kPowersOfTen[fraction];
    value = *pos == '-' ? -magnitude : magnitude;
    pos = p;
    return true;
}

}  // namespace

bool ParseInteger(std::string_view text, std::int32_t& value) {
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) ++i;
    if (i == text.size() || SkipDigits(text, i) != text.size()) return false;
    std::int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > std::int64_t{1} << 31) return false;
    }
    if (negative) magnitude = -magnitude;
    if (magnitude > std::numeric_limits<std::int32_t>::max()) return false;
    value = static_cast<std::int32_t>(magnitude);
    return true;
}

bool ParseSingle(std::string_view text, float& value) {
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) ++i;
    const std::size_t mantissaStart = i;
    std::size_t digits = SkipDigits(text, i) - i;
    i += digits;
    if (i < text.size() && text[i] == '.') {
        const std::size_t after = SkipDigits(text, i + 1);
        digits += after - (i + 1);
        i = after;
    }
    if (digits == 0) return false;
    const std::string_view mantissa = text.substr(mantissaStart, i - mantissaStart);
    long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        const bool negativeExponent = i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
        const std::size_t end = SkipDigits(text, i);
        if (end == i) return false;
        for (; i < end; ++i) exponent = std::min(exponent * 10 + (text[i] - '0'), 1000000L);
        if (negativeExponent) exponent = -exponent;
    }
    if (i != text.size()) return false;

    // from_chars takes no leading plus; the form was checked above.
    const char* first = text.data() + (text[0] == '+' ? 1 : 0);
    const auto result = std::from_chars(first, text.data() + text.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        const bool overflow = LeadingDigitPosition(mantissa, exponent) >= 0;
        value = overflow ? std::numeric_limits<float>::infinity() : 0.0f;
        if (negative) value = -value;
    } else if (result.ec != std::errc{} || result.ptr != text.data() + text.size()) {
        return false;
    }
    return true;
}

TTextReader::TTextReader(TByteSource& source)
    : source_(source), buffer_(new char[kCapacity]), pos_(buffer_.get()), end_(buffer_.get()) {
    *end_ = kSentinel;
}

TTextReader::~TTextReader() = default;

// Moves the unread rest to the front and fills the buffer from the source.
// Data ends at the first Ctrl+Z; a failing source reads as the end of the
// text and leaves its error pending.
void TTextReader::Refill() {
    const std::size_t keep = static_cast<std::size_t>(end_ - pos_);
    std::memmove(buffer_.get(), pos_, keep);
    pos_ = buffer_.get();
    end_ = pos_ + keep;
    while (!sourceDone_ && end_ < buffer_.get() + kBlock) {
        std::size_t got = 0;
        try {
            got = source_.Read(reinterpret_cast<std::byte*>(end_),
                               static_cast<std::size_t>(buffer_.get() + kBlock - end_));
        } catch (const EInOutError& e) {
            if (pending_ == 0) pending_ = e.ErrorCode;
        }
        if (got == 0) {
            sourceDone_ = true;
            break;
        }
        fetched_ += got;
        if (void* stop = std::memchr(end_, kEndOfText, got)) {
            end_ = static_cast<char*>(stop);
            sourceDone_ = true;
        } else {
            end_ += got;
        }
    }
    *end_ = kSentinel;
}

bool TTextReader::SkipBlanks() {
    for (;;) {
        auto* p = reinterpret_cast<const unsigned char*>(pos_);
        while (*p <= 32) ++p;
        pos_ = reinterpret_cast<char*>(const_cast<unsigned char*>(p));
        if (pos_ < end_) return true;
        if (sourceDone_) return false;
        Refill();
    }
}

std::string_view TTextReader::TakeToken(std::size_t limit) {
    if (static_cast<std::size_t>(end_ - pos_) <= limit && !sourceDone_) Refill();
    char* const start = pos_;
    char* const stop = std::min(end_, start + limit);
    char* p = start;
    while (p < stop && static_cast<unsigned char>(*p) > 32) ++p;
    pos_ = p;
    return {start, static_cast<std::size_t>(p - start)};
}

// Both number reads: the one-pass form where it applies, the full
// conversion of the token otherwise. A malformed token reads as 0 and
// leaves its error pending.
std::int32_t TTextReader::ReadInteger() {
    std::int32_t value = 0;
    if (pending_ == 0 && SkipBlanks() && !ReadShortInteger(pos_, value) &&
        !ParseInteger(TakeToken(kIntegerLimit), value)) {
        pending_ = ioerr::InvalidInput;
        value = 0;
    }
    return value;
}

float TTextReader::ReadSingle() {
    float value = 0;
    if (pending_ == 0 && SkipBlanks() && !ReadShortSingle(pos_, value) && !ParseSingle(TakeToken(kRealLimit), value)) {
        pending_ = ioerr::InvalidInput;
        value = 0;
    }
    return value;
}

void TTextReader::ReadLn() {
    // Most records end right after their last number; the sentinel at the
    // end of the text is no line feed.
    bool done = *pos_ == '\n';
    if (done) ++pos_;
    while (!done) {
        if (void* lineFeed = std::memchr(pos_, '\n', static_cast<std::size_t>(end_ - pos_))) {
            pos_ = static_cast<char*>(lineFeed) + 1;
            done = true;
        } else {
            pos_ = end_;
            done = sourceDone_;
            if (!done) Refill();
        }
    }
    if (pending_ != 0) {
        const int code = pending_;
        pending_ = 0;
        throw EInOutError(code);
    }
}

bool TTextReader::Eof() {
    if (pos_ == end_ && !sourceDone_) Refill();
    return pos_ == end_;
}

bool TTextReader::Exhausted() {
    const bool end = Eof();  // first: reaching the end may leave an error pending
    return end && pending_ == 0;
}

std::uint64_t TTextReader::CharactersLeftAtMost() const {
    const std::uint64_t size = source_.Size();
    const std::uint64_t unfetched = sourceDone_ || size < fetched_ ? 0 : size - fetched_;
    return static_cast<std::uint64_t>(end_ - pos_) + unfetched;
}
