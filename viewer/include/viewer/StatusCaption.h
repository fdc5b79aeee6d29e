// The frame-rate meter and the caption text it refreshes: pure
// computations, so that tests drive them without a window or a clock.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Milliseconds from the tick time since to the tick time now on the 32-bit
// tick count, also across its wrap-around.
double TickInterval(double now, double since);

// The meter's step for a frame drawn at tick time now. When more than
// 100 ms have passed since lastCaptionTime it returns true with the rate of
// this one frame in rate, and lastCaptionTime becomes now; lastFrameTime
// becomes now on every frame.
bool MeterStep(double now, double& lastFrameTime, double& lastCaptionTime, double& rate);

// The rate in fixed point with 4 decimals, exact halves rounded up,
// right-aligned with blanks in at least 7 characters and never cut.
std::string FormatFps(double rate);

// The whole caption: credit, contact, triangle count and frame rate.
std::string CaptionText(std::int32_t faceCount, std::string_view fpsText);
