// The toolkit's shared behaviour; the backends do only the window system's part.
#include <cctype>
#include <cmath>
#include <new>

#include "runtime/errors.h"
#include "platform/forms.h"
#include "backend.h"

namespace platform {

TApplication Application;

namespace {

constexpr int kStandardTextHeight = 13;  // pixels, at 96 dots per inch

}  // namespace

std::string TitleFromFileName(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // The cut is at the first dot, not the last: "/opt/SpinView.x.exe" gives "Spinview", and a
    // name that begins with a dot gives an empty title.
    name = name.substr(0, name.find('.'));
    std::string title(name);
    for (std::size_t i = 1; i < title.size(); ++i)
        title[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(title[i])));
    return title;
}

int ScaleToTextHeight(int designed, int textHeight) {
    // The product is taken in 64 bits so it cannot overflow. Adding 6 before dividing by 13 rounds
    // sizes of 0 and above to the nearest pixel: 640 at height 16 is 10240 / 13 = 787.7, which
    // becomes 788.
    const long long scaled = static_cast<long long>(designed) * textHeight;
    return static_cast<int>((scaled + kStandardTextHeight / 2) / kStandardTextHeight);
}

std::vector<std::size_t> AccessKeyPositions(const std::vector<std::string>& captions) {
    std::vector<std::size_t> positions;
    std::string taken;
    for (const std::string& caption : captions) {
        std::size_t found = std::string::npos;
        for (std::size_t i = 0; i < caption.size() && found == std::string::npos; ++i) {
            const auto c = static_cast<unsigned char>(caption[i]);
            const char key = static_cast<char>(std::toupper(c));
            if (c < 0x80 && std::isalnum(c) && taken.find(key) == std::string::npos) {
                found = i;
                taken += key;
            }
        }
        // Pushed even when npos, so that positions stay parallel to the captions.
        positions.push_back(found);
    }
    return positions;
}

int backend::TextHeightAtDpi(double dpi) { return static_cast<int>(std::lround(kStandardTextHeight * dpi / 96)); }

std::string backend::MarkedMenuCaption(const std::string& caption, std::size_t accessKey) {
    std::string marked;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        // An accessKey of npos equals no index and so adds no mark. "A&B" with key 0 becomes
        // "&A&&B".
        if (i == accessKey) marked += '&';
        if (caption[i] == '&') marked += '&';
        marked += caption[i];
    }
    return marked;
}

std::vector<std::string> backend::MarkedMenuCaptions(const TMainMenu& menu) {
    std::vector<std::string> captions;
    for (const TMenuItem* item : menu.Items) captions.push_back(item->Caption);
    const std::vector<std::size_t> keys = AccessKeyPositions(captions);
    for (std::size_t i = 0; i < captions.size(); ++i) captions[i] = MarkedMenuCaption(captions[i], keys[i]);
    return captions;
}

TForm::TForm() = default;

TForm::~TForm() {
    if (window_) backend::DestroyWindow(window_);
}

HWND TForm::Handle() {
    if (!window_) window_ = backend::CreateWindow(*this);
    return window_;
}

void TForm::SetCaption(const std::string& caption) {
    caption_ = caption;
    if (window_) backend::SetWindowCaption(window_, caption_);
}

void TForm::Close() {
    // Run tests this flag, so a main form closed in its own OnCreate is never shown. The window is
    // only hidden here; it is destroyed with its form.
    if (this == Application.mainForm_) Application.terminated_ = true;
    if (window_) backend::HideWindow(window_);
    backend::QuitMessageLoop();
}

void TForm::DoCreate() {
    if (OnCreate) backend::Guarded(OnCreate);
}

void TForm::DoDestroy() {
    if (OnDestroy) OnDestroy();
}

TApplication::TApplication() = default;

TApplication::~TApplication() {
    // Covers a program that ends without completing Run; after Run the list is already empty and
    // this does nothing.
    DestroyForms();
    backend::FinalizeApplication();
}

void TApplication::Initialize() { backend::InitializeApplication(); }

void TApplication::Adopt(std::unique_ptr<TForm> form) {
    TForm* created = form.get();
    forms_.push_back(std::move(form));
    // Set before DoCreate, so that Close called from OnCreate recognises the main form.
    if (!mainForm_) mainForm_ = created;
    created->DoCreate();
}

void TApplication::ShowMainForm() {
    if (mainForm_) backend::ShowWindow(mainForm_->Handle(), *mainForm_);
}

void TApplication::Run() {
    if (mainForm_ && !terminated_) {
        ShowMainForm();
        backend::RunMessageLoop();
    }
    DestroyForms();
    // Before static destruction, which the window system's own state may not survive.
    backend::FinalizeApplication();
}

void TApplication::ProcessMessages() { backend::ProcessMessages(); }

void TApplication::DestroyForms() {
    // The window still exists while each form's OnDestroy runs.
    while (!forms_.empty()) {
        // Last created goes first. The form leaves the list before its handler runs, and its
        // window is destroyed when this pointer goes out of scope, after OnDestroy.
        std::unique_ptr<TForm> form = std::move(forms_.back());
        forms_.pop_back();
        if (form->window_) backend::HideWindow(form->window_);
        form->DoDestroy();
    }
    mainForm_ = nullptr;
}

std::string TApplication::Title() const { return TitleFromFileName(backend::ProgramFileName()); }

void TApplication::ShowException(const std::exception& error) {
    // The what() text of std::bad_alloc varies between libraries, so it is replaced by the wording
    // EOutOfMemory uses.
    const bool outOfMemory = dynamic_cast<const std::bad_alloc*>(&error) != nullptr;
    const std::string text = (outOfMemory ? EOutOfMemory().Message() : std::string(error.what())) + ".";
    MessageBoxA(nullptr, text.c_str(), Title().c_str(), MB_OK | MB_ICONSTOP);
}

}  // namespace platform
