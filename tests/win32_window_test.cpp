// The Windows window procedure: the system's messages as the form's events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "form_events.h"
#include "win32/win32_window.h"

// Inside our namespace, the system's macros find our DWORD and LONG alone.
namespace platform {
namespace {

// Sends messages straight to the form's window and compares the events the form logs. SendMessageW
// returns only after the window procedure has handled the message, so the log is complete at once.
class WindowMessages : public testing::Test {
protected:
    void SetUp() override { window_ = Native(logged_.form.Handle()); }

    // Packs a position as mouse messages do, 16 bits for each coordinate: -5 becomes 0xFFFB, which
    // the window procedure must read back as signed.
    static LPARAM At(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

    LoggedForm logged_{false};
    // Refers into logged_, which must therefore be declared first.
    std::vector<std::string>& events_ = logged_.events;
    ::HWND window_ = nullptr;
};

TEST_F(WindowMessages, LeftPressHoldsThePointerUntilItsRelease) {
    ::SendMessageW(window_, WM_LBUTTONDOWN, MK_LBUTTON, At(10, 20));
    EXPECT_EQ(::GetCapture(), window_);
    ::SendMessageW(window_, WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, At(11, 21));
    ::SendMessageW(window_, WM_RBUTTONUP, MK_LBUTTON, At(12, 22));
    // The right button's release must not end the hold while the left one is still down.
    EXPECT_EQ(::GetCapture(), window_);
    ::SendMessageW(window_, WM_LBUTTONUP, 0, At(13, 23));
    EXPECT_EQ(::GetCapture(), nullptr);
    EXPECT_EQ(events_, (std::vector<std::string>{"down left 10,20", "down right 11,21", "up right 12,22",
                                                 "up left 13,23"}));
}

TEST_F(WindowMessages, HoldTakenAwayArrivesAsOneLeftRelease) {
    ::SendMessageW(window_, WM_LBUTTONDOWN, MK_LBUTTON, At(10, 20));
    ::ReleaseCapture();
    ::SendMessageW(window_, WM_LBUTTONUP, 0, At(13, 23));
    ASSERT_EQ(events_.size(), 3u);
    // The test sent no position for this release, so only the start of the event is compared.
    EXPECT_EQ(events_[1].rfind("up left ", 0), 0u) << events_[1];
    EXPECT_EQ(events_[2], "up left 13,23");
}

TEST_F(WindowMessages, MovesOutsideTheClientAreaHaveSignedPositions) {
    ::SendMessageW(window_, WM_MOUSEMOVE, MK_LBUTTON, At(-5, -7));
    ::SendMessageW(window_, WM_MOUSEMOVE, MK_LBUTTON, At(900, 300));
    EXPECT_EQ(events_, (std::vector<std::string>{"move -5,-7", "move 900,300"}));
}

TEST_F(WindowMessages, KeysRepeatsAndMenuCommandsReachTheForm) {
    ::SendMessageW(window_, WM_KEYDOWN, VK_ESCAPE, 1);
    ::SendMessageW(window_, WM_KEYDOWN, VK_ESCAPE, 1 | (1 << 30));  // an automatic repeat
    ::SendMessageW(window_, WM_COMMAND, MAKEWPARAM(1, 0), 0);
    ::SendMessageW(window_, WM_COMMAND, MAKEWPARAM(2, 0), 0);  // no such item
    // 27 is VK_ESCAPE. The repeat counts as another key event, while command 2 leaves no trace.
    EXPECT_EQ(events_, (std::vector<std::string>{"key 27", "key 27", "click Item"}));
}

}  // namespace
}  // namespace platform
