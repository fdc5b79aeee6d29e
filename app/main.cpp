#include "platform/forms.h"
#include "runtime/system.h"
#include "viewer/frmMain.h"

int main() {
    // Before anything of ours runs: every floating-point exception masked,
    // so that divisions by zero give infinities, not faults; rounding to
    // nearest; extended precision where the processor has it.
    platform::Set8087CW(0x133F);
    platform::Application.Initialize();
    frmGL = platform::Application.CreateForm<TfrmGL>();
    platform::Application.Run();
    return 0;
}
