#include "viewer/StatusCaption.h"

#include <charconv>
#include <cmath>

namespace {

constexpr double kTickWrap = 4294967296.0;  // the tick count is 32 bits wide
constexpr double kCaptionPeriod = 100;      // ms between refreshes, at least
constexpr int kFpsDecimals = 4;
constexpr std::size_t kFpsWidth = 7;
// Fixed notation of any double with every digit of its exact value: at most
// 309 integer digits and 1074 decimals, a sign and a point.
constexpr int kExactDecimals = 1074;
constexpr std::size_t kExactLength = 1 + 309 + 1 + kExactDecimals;

// Adds one unit at the last digit of a run of decimal digits and the point,
// carrying leftward; a carry out of the first digit prepends a 1.
void IncrementLastDigit(std::string& number, std::size_t firstDigit) {
    for (std::size_t i = number.size(); i-- > firstDigit;) {
        if (number[i] == '.') continue;
        if (number[i] != '9') {
            ++number[i];
            return;
        }
        number[i] = '0';
    }
    number.insert(firstDigit, 1, '1');
}

}  // namespace

double TickInterval(double now, double since) {
    const double interval = now - since;
    return interval < 0 ? interval + kTickWrap : interval;
}

bool MeterStep(double now, double& lastFrameTime, double& lastCaptionTime, double& rate) {
    const bool refresh = TickInterval(now, lastCaptionTime) > kCaptionPeriod;
    if (refresh) {
        rate = 1000 / TickInterval(now, lastFrameTime);
        lastCaptionTime = now;
    }
    lastFrameTime = now;
    return refresh;
}

std::string FormatFps(double rate) {
    // The library rounds a value exactly halfway to even; from the exact
    // expansion the fifth decimal alone decides, and a 5 rounds up.
    char exact[kExactLength];
    const auto written =
        std::to_chars(exact, exact + sizeof exact, rate, std::chars_format::fixed, kExactDecimals).ptr;
    std::string text(exact, written);
    if (std::isfinite(rate)) {
        const std::size_t point = text.find('.');
        const bool roundUp = text[point + kFpsDecimals + 1] >= '5';
        text.resize(point + kFpsDecimals + 1);
        if (roundUp) IncrementLastDigit(text, text[0] == '-' ? 1 : 0);
    }
    if (text.size() < kFpsWidth) text.insert(0, kFpsWidth - text.size(), ' ');
    return text;
}

std::string CaptionText(std::int32_t faceCount, std::string_view fpsText) {
    std::string caption = "3D Prog by Tarquent (spinview@example.org)  Triangles: ";
    caption += std::to_string(faceCount);
    caption += "  Fps: ";
    caption += fpsText;
    return caption;
}
