// A form whose events, and its menu item's, are logged one line each: for
// the tests of the backends' event translation.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/forms.h"

class LoggedForm {
public:
    // 200 x 100 with a menu of one item, "Item"; the application is set up,
    // the window not yet created. With shift, each line of a key or pointer
    // event ends with the flags of its shift state, as letters of "SACLRM".
    explicit LoggedForm(bool shift) : shift_(shift) {
        using namespace platform;
        Application.Initialize();
        form.ClientWidth = 200;
        form.ClientHeight = 100;
        menu.Items = {&item};
        form.Menu = &menu;
        form.OnMouseDown = [this](TMouseButton button, TShiftState state, int x, int y) {
            Button("down", button, state, x, y);
        };
        form.OnMouseUp = [this](TMouseButton button, TShiftState state, int x, int y) {
            Button("up", button, state, x, y);
        };
        form.OnMouseMove = [this](TShiftState state, int x, int y) {
            events.push_back("move " + Position(x, y) + Flags(state));
        };
        form.OnKeyDown = [this](WORD& key, TShiftState state) {
            events.push_back("key " + std::to_string(key) + Flags(state));
        };
        item.OnClick = [this] { events.push_back("click " + item.Caption); };
    }
    LoggedForm(const LoggedForm&) = delete;  // the handlers hold this one
    LoggedForm& operator=(const LoggedForm&) = delete;

    platform::TForm form;
    platform::TMenuItem item{"Item", nullptr};
    platform::TMainMenu menu;
    std::vector<std::string> events;

private:
    static std::string Position(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

    std::string Flags(platform::TShiftState state) const {
        using namespace platform;
        std::string flags;
        const std::pair<TShiftFlag, char> names[] = {{ssShift, 'S'}, {ssAlt, 'A'},   {ssCtrl, 'C'},
                                                     {ssLeft, 'L'},  {ssRight, 'R'}, {ssMiddle, 'M'}};
        for (const auto& [flag, name] : names)
            if (state & flag) flags += name;
        return !shift_ || flags.empty() ? std::string() : " " + flags;
    }

    void Button(const char* what, platform::TMouseButton button, platform::TShiftState state, int x, int y) {
        const char* names[] = {"left", "right", "middle"};
        events.push_back(std::string(what) + " " + names[static_cast<int>(button)] + " " + Position(x, y) +
                         Flags(state));
    }

    bool shift_;
};
