#include <cmath>
#include <gtest/gtest.h>
#include <limits>

#include "viewer/StatusCaption.h"

namespace {

TEST(FormatFps, FourDecimalsRightAlignedInSevenExactHalvesUp) {
    struct Case {
        double rate;
        const char* text;
    };
    const Case cases[] = {
        {1000.0 / 16, "62.5000"},
        {1000.0 / 128, " 7.8125"},
        {1000.0 / 1, "1000.0000"},  // wider than the field, not cut
        {1000.0 / 15, "66.6667"},
        {1000.0 / 256, " 3.9063"},  // exactly halfway: the library would give 3.9062
        {1000.0 / 2944, " 0.3397"},
        {1000.0 / 3456000, " 0.0003"},  // a rate below 1 keeps its 0
        {1000.0 / 4294967295.0, " 0.0000"},
        {0.00005, " 0.0001"},   // a hair above half in binary
        {0.00015, " 0.0001"},   // a hair below half in binary
        {9.99995, "10.0000"},   // a carry through every digit
        {999.99996, "1000.0000"},
        {0.5, " 0.5000"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatFps(c.rate), c.text) << c.rate;
}

TEST(FormatFps, AnyDoubleGivesItsFullText) {
    EXPECT_EQ(FormatFps(1000.0 / 0.0), "    inf");
    EXPECT_EQ(FormatFps(std::nan("")), "    nan");
    EXPECT_EQ(FormatFps(std::numeric_limits<double>::denorm_min()), " 0.0000");
    const std::string widest = FormatFps(-std::numeric_limits<double>::max());
    EXPECT_EQ(widest.size(), 1 + 309 + 5u);
    EXPECT_EQ(widest.substr(0, 18), "-17976931348623157");
    EXPECT_EQ(widest.substr(widest.size() - 5), ".0000");
}

TEST(CaptionText, CreditContactTrianglesAndRate) {
    EXPECT_EQ(CaptionText(1234, "62.5000"),
              "3D Prog by Tarquent (spinview@example.org)  Triangles: 1234  Fps: 62.5000");
    EXPECT_EQ(CaptionText(0, " 3.9063"), "3D Prog by Tarquent (spinview@example.org)  Triangles: 0  Fps:  3.9063");
}

// Runs the meter over frames at the given tick times; the rates of the
// frames that refreshed, 0 for those that did not.
struct Meter {
    double lastFrameTime = 0;
    double lastCaptionTime = 0;

    double Frame(double now) {
        double rate = -1;
        return MeterStep(now, lastFrameTime, lastCaptionTime, rate) ? rate : 0;
    }
};

TEST(MeterStep, FirstFrameRefreshesWithTheRateSinceTheSystemStarted) {
    Meter meter;
    EXPECT_DOUBLE_EQ(meter.Frame(3600000), 1000.0 / 3600000);
    EXPECT_EQ(meter.lastCaptionTime, 3600000);
    EXPECT_EQ(meter.lastFrameTime, 3600000);
}

TEST(MeterStep, RefreshesOnlyMoreThan100MsAfterTheLastRefresh) {
    Meter meter;
    meter.Frame(10000);
    EXPECT_EQ(meter.Frame(10016), 0);
    EXPECT_EQ(meter.Frame(10100), 0);  // exactly 100 ms: not yet
    EXPECT_EQ(meter.Frame(10101), 1000.0);  // this one frame of 1 ms, not an average
    EXPECT_EQ(meter.lastCaptionTime, 10101);
    EXPECT_EQ(meter.Frame(10150), 0);
    EXPECT_EQ(meter.Frame(10406), 1000.0 / 256);
}

TEST(MeterStep, FramesWithinOneTickRefreshAtMostOnce) {
    Meter meter;
    meter.Frame(5000);
    EXPECT_EQ(meter.Frame(5200), 1000.0 / 200);
    EXPECT_EQ(meter.Frame(5200), 0);
    EXPECT_EQ(meter.Frame(5200), 0);
}

TEST(MeterStep, KeepsRefreshingAcrossTheTickCountsWrap) {
    Meter meter;
    meter.Frame(4294967000.0);
    EXPECT_EQ(meter.Frame(4294967200.0), 5);
    EXPECT_EQ(meter.Frame(4294967280.0), 0);
    EXPECT_EQ(meter.Frame(4), 0);  // exactly 100 ms after the refresh, across the wrap
    EXPECT_EQ(meter.Frame(5), 1000);
    EXPECT_EQ(meter.lastCaptionTime, 5);
    EXPECT_EQ(meter.Frame(105), 0);
    EXPECT_EQ(meter.Frame(106), 1000);
}

}  // namespace
