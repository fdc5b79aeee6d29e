// The Qt backend's event translation: synthetic Qt events as the form's events.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QExposeEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <initializer_list>
#include <string>
#include <vector>

#include "form_events.h"
#include "qt/qt_window.h"
#include "qt/qt_x11.h"

namespace platform {
namespace {

class QtEvents : public testing::Test {
protected:
    void SetUp() override { window_ = logged_.form.Handle(); }

    // With no main form this only shuts the toolkit down, as the program
    // does, before static destruction, which Qt's state does not survive.
    static void TearDownTestSuite() { Application.Run(); }

    void Mouse(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, QPointF at,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QMouseEvent event(type, at, at, button, buttons, modifiers);
        QCoreApplication::sendEvent(window_->client, &event);
    }

    void Move(Qt::MouseButtons buttons, QPointF at) { Mouse(QEvent::MouseMove, Qt::NoButton, buttons, at); }

    void Key(QObject* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool repeat = false) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, QString(), repeat);
        QCoreApplication::sendEvent(target, &event);
    }

    LoggedForm logged_{true};
    std::vector<std::string>& events_ = logged_.events;
    HWND window_ = nullptr;
};

TEST_F(QtEvents, KeysArriveAsVirtualKeysWithTheirModifiers) {
    const struct {
        int qtKey;
        WORD virtualKey;
    } keys[] = {{Qt::Key_Escape, 27}, {Qt::Key_A, 65},     {Qt::Key_Z, 90},     {Qt::Key_0, 48},
                {Qt::Key_9, 57},      {Qt::Key_F1, 112},   {Qt::Key_F24, 135},  {Qt::Key_Return, 13},
                {Qt::Key_Enter, 13},  {Qt::Key_Left, 37},  {Qt::Key_Down, 40},  {Qt::Key_Space, 32},
                {Qt::Key_Delete, 46}};
    for (const auto& key : keys) {
        events_.clear();
        Key(window_->client, key.qtKey);
        EXPECT_EQ(events_, (std::vector<std::string>{"key " + std::to_string(key.virtualKey)})) << key.qtKey;
    }
    events_.clear();
    Key(window_->client, Qt::Key_Escape, Qt::NoModifier, true);  // an automatic repeat
    Key(window_->client, Qt::Key_A, Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    Key(window_->client, Qt::Key_Control);  // a modifier's own press already holds it
    Key(window_->client, Qt::Key_Eacute);  // no virtual key of its own: not passed on
    Key(window_->frame.get(), Qt::Key_Escape);  // the frame has the focus while the menu bar is used
    EXPECT_EQ(events_, (std::vector<std::string>{"key 27", "key 65 SAC", "key 17 C", "key 27"}));
}

TEST_F(QtEvents, ButtonsArriveAtTheirPixelWithTheButtonsHeld) {
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {10.7, 20.2});
    Mouse(QEvent::MouseButtonPress, Qt::RightButton, Qt::LeftButton | Qt::RightButton, {11, 21}, Qt::ShiftModifier);
    Mouse(QEvent::MouseButtonRelease, Qt::RightButton, Qt::LeftButton, {12, 22});
    Mouse(QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, {12, 22});  // its press came already
    Mouse(QEvent::MouseButtonPress, Qt::BackButton, Qt::LeftButton | Qt::BackButton, {12, 22});  // no such button
    Mouse(QEvent::MouseButtonPress, Qt::MiddleButton, Qt::LeftButton | Qt::MiddleButton, {12, 22});
    Mouse(QEvent::MouseButtonRelease, Qt::MiddleButton, Qt::LeftButton, {12, 22});
    // Outside the client area while held, to the pixel left of and above it.
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {-0.5, -7.25});
    EXPECT_EQ(events_, (std::vector<std::string>{"down left 10,20 L", "down right 11,21 SLR", "up right 12,22 L",
                                                 "down middle 12,22 LM", "up middle 12,22 L", "up left -1,-8"}));
}

TEST_F(QtEvents, MovesArriveAtTheirPixelWithTheButtonsHeld) {
    Move(Qt::NoButton, {3.9, 4});
    Move(Qt::RightButton | Qt::MiddleButton, {900.5, 300});
    Move(Qt::RightButton, {-5.2, -0.1});
    EXPECT_EQ(events_, (std::vector<std::string>{"move 3,4", "move 900,300 RM", "move -6,-1 R"}));
}

TEST_F(QtEvents, HoldTakenAwayArrivesAsOneLeftReleaseWhereThePointerWasLast) {
    QHideEvent hide;
    QEvent blocked(QEvent::WindowBlocked);
    QExposeEvent unexposed{QRegion()};  // the window is not shown, so not exposed
    for (QEvent* cancel : std::initializer_list<QEvent*>{&hide, &blocked, &unexposed}) {
        events_.clear();
        Mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {10, 20});
        Move(Qt::LeftButton, {30, 40});
        QCoreApplication::sendEvent(window_->client, cancel);
        QCoreApplication::sendEvent(window_->client, cancel);
        EXPECT_EQ(events_, (std::vector<std::string>{"down left 10,20 L", "move 30,40 L", "up left 30,40"}))
            << cancel->type();
    }
}

TEST_F(QtEvents, MoveWithoutTheLeftButtonEndsAHoldWhoseReleaseWasNotSeen) {
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {10, 20});
    Move(Qt::NoButton, {15, 25});
    Move(Qt::NoButton, {16, 26});
    EXPECT_EQ(events_, (std::vector<std::string>{"down left 10,20 L", "up left 10,20", "move 15,25", "move 16,26"}));
}

TEST_F(QtEvents, MenuActionsClickTheirItems) {
    ASSERT_NE(window_->menuBar, nullptr);
    const QList<QAction*> actions = window_->menuBar->actions();
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions[0]->text(), "&Item");
    actions[0]->trigger();
    EXPECT_EQ(events_, (std::vector<std::string>{"click Item"}));
}

// What the window manager is told: functions, then decorations.
TEST(MotifHints, OfferOnlyWhatTheFormsBorderAllows) {
    struct Case {
        TBorderStyle style;
        TBorderIcons icons;
        std::uint32_t functions;
        std::uint32_t decorations;
    };
    const Case cases[] = {
        // Fixed, no system menu: move only; border and caption, no buttons.
        {TBorderStyle::bsSingle, biMinimize | biMaximize, 0x04, 0x0A},
        // Fixed with the system menu: close and minimise, never maximise.
        {TBorderStyle::bsSingle, biSystemMenu | biMinimize | biMaximize, 0x2C, 0x3A},
        {TBorderStyle::bsSizeable, biSystemMenu | biMinimize | biMaximize, 0x3E, 0x7E},
        {TBorderStyle::bsNone, biSystemMenu, 0x24, 0x00},
    };
    for (const Case& c : cases) {
        TForm form;
        form.BorderStyle = c.style;
        form.BorderIcons = c.icons;
        const std::array<std::uint32_t, 5> hints = x11::MotifHints(form);
        EXPECT_EQ(hints, (std::array<std::uint32_t, 5>{3, c.functions, c.decorations, 0, 0}))
            << "style " << static_cast<int>(c.style) << ", icons " << c.icons;
    }
}

}  // namespace
}  // namespace platform
