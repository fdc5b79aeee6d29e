#include "platform/forms.h"
#include "platform/system.h"
#include "viewer/frmMain.h"

int main() {
    // Every floating-point exception masked, extended precision, before
    // anything of ours runs: divisions by zero give infinities, not faults.
    platform::Set8087CW(0x133F);
    platform::Application.Initialize();
    frmGL = platform::Application.CreateForm<TfrmGL>();
    platform::Application.Run();
    return 0;
}
