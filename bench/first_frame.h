// Start-up of a viewer program, timed from the outside the way a user sees
// it: from starting the process to its first picture on screen.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace bench {

struct FirstFrame {
    double seconds;       // from fork to the first drawn picture
    long peakResidentKiB; // the program's peak resident size by then
};

// Runs argv in dir on $DISPLAY and waits (at most timeoutSeconds) for a new
// window of width x height pixels to show a picture that is more than its
// background; then ends the program. Nothing when it never does.
std::optional<FirstFrame> TimeToFirstFrame(const std::vector<std::string>& argv, const std::string& dir, int width,
                                           int height, double timeoutSeconds = 20);

}  // namespace bench
