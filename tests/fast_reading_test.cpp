// Short plain numbers take a one-pass path in the reader; they must read
// exactly as the full conversion reads them, whichever path they take.
#include <bit>
#include <charconv>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "TextReader.h"

using namespace platform;

namespace {

// The nearest single, ties to even, as the standard library rounds.
float Nearest(const std::string& token) {
    float value = 0;
    const char* first = token.data() + (token[0] == '+' ? 1 : 0);
    std::from_chars(first, token.data() + token.size(), value);
    return value;
}

void ExpectReadsAsNearest(const std::vector<std::string>& tokens, const std::string& separator) {
    std::string text;
    for (const std::string& token : tokens) text += token + separator;
    TMemorySource source(text);
    TTextReader reader(source);
    for (const std::string& token : tokens) {
        const float value = reader.ReadSingle();
        ASSERT_EQ(std::bit_cast<std::uint32_t>(value), std::bit_cast<std::uint32_t>(Nearest(token))) << token;
    }
    EXPECT_NO_THROW(reader.ReadLn());
}

TEST(FastReading, RealsAtTheEdgesOfTheShortFormReadAsNearest) {
    ExpectReadsAsNearest({"16777215", "16777216", "16777217", "1677721.7", "0.16777217", "1.6777219",
                          "123456789", "1234567890", "0.0000000001", "0.00000000001", "9.999999999", "-0", "+.5",
                          "5.", "-.0", "00000000001", "0.1", "-2.675", "3.4028235", "1e3", "0.000000000000001"},
                         " ");
}

TEST(FastReading, RandomShortDecimalsReadAsNearest) {
    std::mt19937 random(99);
    std::uniform_int_distribution<int> length(1, 11), digit(0, 9), coin(0, 3);
    std::vector<std::string> tokens;
    for (int i = 0; i < 200000; ++i) {
        std::string token = coin(random) == 0 ? "-" : "";
        const int digits = length(random);
        const int point = std::uniform_int_distribution<int>(0, digits)(random);
        for (int d = 0; d < digits; ++d) {
            if (d == point && coin(random) != 0) token += '.';
            token += static_cast<char>('0' + digit(random));
        }
        tokens.push_back(token);
    }
    // Line breaks too, and enough text to cross the reader's blocks.
    ExpectReadsAsNearest(tokens, "\r\n");
}

TEST(FastReading, IntegersAtTheEdgesOfTheShortForm) {
    const struct {
        const char* text;
        std::int32_t value;
    } cases[] = {{"999999999", 999999999}, {"-999999999", -999999999}, {"1234567890", 1234567890},
                 {"+5", 5},                {"-0", 0},                  {"0000000000012", 12}};
    for (const auto& c : cases) {
        TMemorySource source{std::string_view(c.text)};
        TTextReader reader(source);
        EXPECT_EQ(reader.ReadInteger(), c.value) << c.text;
        EXPECT_NO_THROW(reader.ReadLn()) << c.text;
    }
}

TEST(FastReading, ShortLookingTokensThatGoOnAreRejectedWhole) {
    // Each would be a plain short number if it ended a character earlier.
    for (const char* text : {"12a\n", "1.5.\n", "3,5\n", "7-\n", "1.5e\n", "4\x7f\n"}) {
        TMemorySource source{std::string_view(text)};
        TTextReader reader(source);
        EXPECT_EQ(reader.ReadSingle(), 0.0f) << text;
        EXPECT_THROW(reader.ReadLn(), EInOutError) << text;
    }
}

}  // namespace
