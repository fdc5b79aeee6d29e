/*
 * Checks the reader that takes numbers out of a byte source, the decimal parser behind single
 * values, and the byte sources themselves. Most tests put a text into a TMemorySource, lay a
 * TTextReader over it and then read numbers and skip lines. The reader carries state from call to
 * call: a number it cannot read comes back as 0, and the error waits until ReadLn has skipped the
 * line and raises it. The order of calls within a test is therefore part of what it checks.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>

#include "TextReader.h"
#include "case_name.h"
#include "fails_with.h"

using namespace platform;

namespace {

// The text is a std::string rather than a C string so that it can hold a zero byte.
struct TextCase {
    const char* name;
    std::string text;
    std::vector<std::int32_t> integers;  // read one after the other, no line skips
};

class ReadIntegerSequence : public testing::TestWithParam<TextCase> {};

TEST_P(ReadIntegerSequence, ReadsTheExpectedNumbers) {
    TMemorySource source(GetParam().text);
    TTextReader reader(source);
    for (const std::int32_t expected : GetParam().integers) EXPECT_EQ(reader.ReadInteger(), expected);
    // A malformed number would raise its error here, so this proves that the zeros in the list
    // come from the end of the text and not from a failed read.
    EXPECT_NO_THROW(reader.ReadLn());
}

// The length 12 keeps the zero byte inside the first text. In the last one, 31 zeros and the 1
// fill a run of 32 characters and give 1, which leaves the 2 as a number of its own. The literals
// are split after \x1a because the escape would otherwise take in the digits that follow.
INSTANTIATE_TEST_SUITE_P(
    TextReader, ReadIntegerSequence,
    testing::Values(
        TextCase{"BlanksAndControlCodesSeparate", std::string("\t 1\r\n\n\f2\0\x01 3", 12), {1, 2, 3}},
        TextCase{"SignsAndLimits", "-2147483648 2147483647 +7 -0 007", {-2147483648, 2147483647, 7, 0, 7}},
        TextCase{"EndOfTextReadsZero", "5", {5, 0, 0}},
        TextCase{"CtrlZEndsTheText", "12\x1a" "34 56", {12, 0}},
        TextCase{"CtrlZInFrontOfANumber", " \x1a 9", {0}},
        TextCase{"LongRunIsCutAfter32Characters",
                 std::string(31, '0') + "12", {1, 2}}),
    CaseName());

TEST(TextReader, MalformedIntegerIsRaisedAfterTheLineIsSkipped) {
    // The second and third texts lie one beyond each end of the 32-bit range.
    const struct {
        const char* text;
    } cases[] = {{"abc 5\n7"}, {"2147483648 1\n7"}, {"-2147483649\n7"}, {"1.5\n7"}, {"+\n7"}, {"12a\n7"}};
    for (const auto& c : cases) {
        TMemorySource source{std::string_view(c.text)};
        TTextReader reader(source);
        EXPECT_EQ(reader.ReadInteger(), 0) << c.text;
        EXPECT_EQ(reader.ReadInteger(), 0) << "the rest of the record reads nothing: " << c.text;
        EXPECT_TRUE(FailsWith("Invalid numeric input", [&] { reader.ReadLn(); })) << c.text;
        EXPECT_EQ(reader.ReadInteger(), 7) << "reading goes on after the skipped line: " << c.text;
    }
}

TEST(TextReader, ReadLnEndsLinesAtLineFeedsOnly) {
    // The first ReadLn drops 2 and 3 together and stops after the line feed in front of 4.
    TMemorySource source{std::string_view("1 2\r3\n4\r\n5")};
    TTextReader reader(source);
    EXPECT_EQ(reader.ReadInteger(), 1);
    reader.ReadLn();  // a carriage return alone does not end the line
    EXPECT_EQ(reader.ReadInteger(), 4);
    reader.ReadLn();
    EXPECT_EQ(reader.ReadInteger(), 5);
    reader.ReadLn();
    reader.ReadLn();  // at the end it does nothing
    EXPECT_TRUE(reader.Eof());
}

TEST(TextReader, ExhaustedOnceNothingIsLeft) {
    TMemorySource source{std::string_view("1 2\n\n3\x1a" "4\n")};
    TTextReader reader(source);
    // The count covers the whole text, even the two characters behind the Ctrl+Z, so it is an
    // upper bound; it drops to 0 once the Ctrl+Z is met.
    EXPECT_EQ(reader.CharactersLeftAtMost(), 9u);
    EXPECT_EQ(reader.ReadInteger(), 1);
    reader.ReadLn();
    EXPECT_FALSE(reader.Exhausted());  // blank lines are left
    EXPECT_EQ(reader.ReadInteger(), 3);
    EXPECT_TRUE(reader.Exhausted());  // the Ctrl+Z ends the text
    EXPECT_EQ(reader.CharactersLeftAtMost(), 0u);
}

TEST(TextReader, TokensAcrossBufferBoundariesReadWhole) {
    std::string text;
    // About 1.3 million characters, with a line feed after each multiple of 3; ReadInteger passes
    // over these without a ReadLn.
    for (int i = 0; i < 200000; ++i) text += std::to_string(i) + (i % 3 ? " " : "\n");
    TMemorySource source(text);
    TTextReader reader(source);
    for (int i = 0; i < 200000; ++i) ASSERT_EQ(reader.ReadInteger(), i);
    EXPECT_EQ(reader.ReadInteger(), 0);
}

TEST(TextReader, RealRunIsCutAfter64Characters) {
    // The first 64 characters are all zeros and read as 0; what follows is read as a separate
    // number.
    const std::string text = std::string(64, '0') + "12.5";
    TMemorySource source(text);
    TTextReader reader(source);
    EXPECT_EQ(reader.ReadSingle(), 0.0f);
    EXPECT_EQ(reader.ReadSingle(), 12.5f);
}

TEST(TextReader, FailingSourceIsRaisedAtTheLineSkipWithItsDescription) {
    // Promises ten bytes but throws on every read, so the reader meets the error on its first
    // attempt to fill its buffer.
    class Failing final : public TByteSource {
    public:
        explicit Failing(int code) : code_(code) {}
        std::size_t Read(std::byte*, std::size_t) override { throw EInOutError(code_); }
        std::uint64_t Size() const override { return 10; }

    private:
        int code_;
    };
    const struct {
        int code;
        const char* description;
    } cases[] = {{ioerr::AccessDenied, "File access denied"},
                 {42, "I/O error 42"}};  // a system error with no description of its own
    for (const auto& c : cases) {
        Failing source(c.code);
        TTextReader reader(source);
        EXPECT_FALSE(reader.Exhausted());  // its end holds an error yet to be raised
        // The failed read looks like the end of the text at first; the exception is held back for
        // ReadLn.
        EXPECT_EQ(reader.ReadInteger(), 0);
        EXPECT_TRUE(FailsWith(c.description, [&] { reader.ReadLn(); }, c.code));
        EXPECT_TRUE(reader.Exhausted());
    }
}

// The value counts only where valid is true.
struct RealCase {
    const char* text;
    bool valid;
    float value;
};

TEST(ParseSingle, DecimalFormsOnly) {
    const float inf = std::numeric_limits<float>::infinity();
    // Numbers out of range are still valid: 3.5e38 exceeds the largest single, about 3.4e38, and
    // becomes infinity, while 1e-50 becomes zero.
    const RealCase cases[] = {
        {"0", true, 0.0f},        {".5", true, 0.5f},       {"5.", true, 5.0f},
        {"1E+3", true, 1000.0f},  {"-2.5e-1", true, -0.25f}, {"+3", true, 3.0f},
        {"0.1", true, 0.1f},      {"1e999", true, inf},     {"-1e999", true, -inf},
        {"3.5e38", true, inf},    {"1e-50", true, 0.0f},    {"4.9e-324", true, 0.0f},
        {"1,5", false, 0},        {"nan", false, 0},        {"inf", false, 0},
        {"0x1p3", false, 0},      {".", false, 0},          {"-", false, 0},
        {"e5", false, 0},         {"1e", false, 0},         {"1e+", false, 0},
        {"--1", false, 0},        {"1.2.3", false, 0},      {"1 ", false, 0},
    };
    for (const RealCase& c : cases) {
        // No case expects this number, so a parse that reports success without storing a result
        // fails.
        float value = 12345.0f;
        EXPECT_EQ(ParseSingle(c.text, value), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
    float value = 0;
    ASSERT_TRUE(ParseSingle("-1e-50", value));
    // Negative zero compares equal to zero, so only the sign bit can show that the minus was kept.
    EXPECT_TRUE(std::signbit(value));
}

TEST(ParseSingle, RoundsOnceToTheNearestSingle) {
    // Halfway between two singles above 2^24: ties go to the even one.
    float value = 0;
    ASSERT_TRUE(ParseSingle("16777217", value));
    EXPECT_EQ(value, 16777216.0f);
    // Just above the halfway point, so it must go up. Rounding to a double first would lose the
    // last digit, giving 16777217 and then, as a tie, 16777216.
    ASSERT_TRUE(ParseSingle("16777217.000000001", value));
    EXPECT_EQ(value, 16777218.0f);
}

TEST(ByteSource, BlockReadPastTheEndFails) {
    TMemorySource source{std::string_view("abc")};
    std::byte buffer[4];
    EXPECT_TRUE(FailsWith("Read beyond end of file", [&] { source.BlockRead(buffer, 4); }));
}

TEST(FileSource, OpenFailuresCarryTheirDescriptions) {
    EXPECT_TRUE(FailsWith("File not found", [] { TFileSource("no-such-file-here"); }));
    EXPECT_TRUE(FailsWith("File access denied", [] { TFileSource("."); }));
}

}  // namespace
