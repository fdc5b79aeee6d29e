/*
 * Turns a form's border style and icons into a window property and writes it straight to the X
 * server over the connection Qt already holds. MotifHints is pure bit arithmetic and needs no
 * display; SendFrameHints looks up the property's atom, then stores those words on the top-level
 * window. On another window system the native interface is null, so Running gives false and
 * SendFrameHints does nothing.
 */
#include "qt_x11.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace platform::x11 {

namespace {

constexpr std::uint32_t kHintFunctions = 1;
constexpr std::uint32_t kHintDecorations = 2;

constexpr std::uint32_t kFunctionResize = 2;
constexpr std::uint32_t kFunctionMove = 4;
constexpr std::uint32_t kFunctionMinimize = 8;
constexpr std::uint32_t kFunctionMaximize = 16;
constexpr std::uint32_t kFunctionClose = 32;

constexpr std::uint32_t kDecorBorder = 2;
constexpr std::uint32_t kDecorResizeHandle = 4;
constexpr std::uint32_t kDecorTitle = 8;
constexpr std::uint32_t kDecorMenu = 16;
constexpr std::uint32_t kDecorMinimize = 32;
constexpr std::uint32_t kDecorMaximize = 64;

// Waits for the server's answer, creating the atom if it doesn't exist yet. A failed request gives
// XCB_ATOM_NONE; the reply is heap memory the caller must free.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (!reply) return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

}  // namespace

// A sizeable form with all three icons gives {3, 62, 126, 0, 0}; a fixed-size one with the same
// icons gives {3, 44, 58, 0, 0}.
std::array<std::uint32_t, 5> MotifHints(const TForm& form) {
    const bool sizeable = form.BorderStyle == TBorderStyle::bsSizeable;
    const bool systemMenu = form.BorderIcons & biSystemMenu;
    std::uint32_t functions = kFunctionMove;
    std::uint32_t decorations = kDecorBorder | kDecorTitle;
    if (sizeable) {
        functions |= kFunctionResize;
        decorations |= kDecorResizeHandle;
    }
    // Managers show a button for each function offered: without the system
    // menu there are none, and a fixed size is never maximised.
    if (systemMenu) {
        functions |= kFunctionClose;
        decorations |= kDecorMenu;
        if (form.BorderIcons & biMinimize) {
            functions |= kFunctionMinimize;
            decorations |= kDecorMinimize;
        }
        if (sizeable && (form.BorderIcons & biMaximize)) {
            functions |= kFunctionMaximize;
            decorations |= kDecorMaximize;
        }
    }
    // Only the decorations go: the functions gathered above stay on offer.
    if (form.BorderStyle == TBorderStyle::bsNone) decorations = 0;
    // Both flags are set even when decorations is 0, so that zero is read as a request for none.
    return {kHintFunctions | kHintDecorations, functions, decorations, 0, 0};
}

bool Running() { return qGuiApp->nativeInterface<QNativeInterface::QX11Application>() != nullptr; }

void SendFrameHints(QWindow& topLevel, const TForm& form) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) return;
    xcb_connection_t* connection = x11->connection();
    const xcb_atom_t motif = Atom(connection, "_MOTIF_WM_HINTS");
    if (motif == XCB_ATOM_NONE) return;
    const std::array<std::uint32_t, 5> hints = MotifHints(form);
    // The atom serves as both property name and type; the length counts 32-bit items, not bytes.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(topLevel.winId()), motif, motif,
                        32, static_cast<std::uint32_t>(hints.size()), hints.data());
    // xcb buffers requests, so without this the property could reach the server late.
    xcb_flush(connection);
}

}  // namespace platform::x11
