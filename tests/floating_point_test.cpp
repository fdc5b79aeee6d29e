// What the program's floating-point set-up gives on every processor.
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>

#include "runtime/system.h"

namespace {

TEST(FloatingPoint, ProgramSetUpRoundsToNearestAndNeverFaults) {
    volatile float one = 1, zero = 0, least = 0x1p-126f;
    std::fesetround(FE_UPWARD);
    volatile float inexact = one / 3;
    ASSERT_NE(std::fetestexcept(FE_INEXACT), 0);
    platform::Set8087CW(0x133F);
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
    inexact = one / 3;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(static_cast<float>(inexact)), 0x3eaaaaabu);
    // Subnormals kept, not flushed to zero; divisions by zero and invalid
    // operations give infinities and NaNs instead of faults.
    EXPECT_EQ(least / 4, 0x1p-128f);
    EXPECT_EQ(one / zero, INFINITY);
    EXPECT_TRUE(std::isnan(zero / zero));
}

}  // namespace
