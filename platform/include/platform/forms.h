// The form toolkit: the application object with its message loop, forms
// with stored properties and events, and a main menu of clickable items.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/winapi.h"

namespace platform {

enum class TBorderStyle { bsNone, bsSingle, bsSizeable };
enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4 };
using TBorderIcons = unsigned;
enum class TPosition { poDesigned, poScreenCenter };
enum class TMouseButton { mbLeft, mbRight, mbMiddle };
enum TShiftFlag : unsigned { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32 };
using TShiftState = unsigned;
using TColor = std::uint32_t;  // 0x00BBGGRR
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clBtnFace = 0xF0F0F0;

using TNotifyEvent = std::function<void()>;
using TKeyEvent = std::function<void(WORD& key, TShiftState shift)>;
using TMouseEvent = std::function<void(TMouseButton button, TShiftState shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(TShiftState shift, int x, int y)>;

// A command on the menu bar; the bar gives it its access key.
struct TMenuItem {
    std::string Caption;  // UTF-8
    TNotifyEvent OnClick;
};

struct TMainMenu {
    std::vector<TMenuItem*> Items;  // left to right, all on the bar itself
};

class TForm {
public:
    TForm();
    virtual ~TForm();
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;

    // Stored properties, applied when the window is created and shown.
    int ClientWidth = 0;   // at the standard text size
    int ClientHeight = 0;
    TBorderStyle BorderStyle = TBorderStyle::bsSizeable;
    TBorderIcons BorderIcons = biSystemMenu | biMinimize | biMaximize;
    TColor Color = clBtnFace;
    TPosition Position = TPosition::poDesigned;
    TMainMenu* Menu = nullptr;

    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;
    // Every key press reaches OnKeyDown, automatic repeats included, with
    // its virtual-key code.
    TKeyEvent OnKeyDown;
    // From a left-button press until its release the window holds the
    // pointer: moves and buttons arrive also outside the client area, in
    // client coordinates. A hold the window system cancels arrives as a
    // release of the left button.
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;
    // Handles the window's paint message in place of the default painting.
    TNotifyEvent OnPaintMessage;

    // The window; asking for it the first time creates it.
    HWND Handle();
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    // Ends the message loop once the current message has been handled.
    void Close();

private:
    friend class TApplication;
    void DoCreate();
    void DoDestroy();

    HWND window_ = nullptr;
    std::string caption_;
};

class TApplication {
public:
    TApplication();
    ~TApplication();

    void Initialize();
    // Creates a form owned by the application; the first one is the main form.
    template <class Form>
    Form* CreateForm() {
        auto form = std::make_unique<Form>();
        Form* created = form.get();
        Adopt(std::move(form));
        return created;
    }
    // Shows the main form and runs the message loop until it closes, then
    // destroys the forms.
    void Run();
    // The first part of Run alone, for tests that pump messages themselves.
    void ShowMainForm();
    // Handles every pending message without waiting (for tests).
    void ProcessMessages();
    // The program file's name, as the title of the application's boxes.
    std::string Title() const;
    // Reports an error in a modal box with the application's title.
    void ShowException(const std::exception& error);

private:
    friend class TForm;
    void Adopt(std::unique_ptr<TForm> form);
    void DestroyForms();

    std::vector<std::unique_ptr<TForm>> forms_;
    TForm* mainForm_ = nullptr;
    bool terminated_ = false;
};

extern TApplication Application;

// File name without directory and extension, every character after the
// first in lower case.
std::string TitleFromFileName(std::string_view path);

// A size designed at the standard text height of 13 pixels, at another.
int ScaleToTextHeight(int designed, int textHeight);

// For each caption in order, the index of the byte that is its access key:
// the first ASCII digit or letter whose upper case no earlier caption took;
// npos where there is none.
std::vector<std::size_t> AccessKeyPositions(const std::vector<std::string>& captions);

}  // namespace platform
