// The process environment the web engine starts with: the remote-debugging endpoint and the sandbox.
#pragma once

#include <cstdint>

namespace nalvo::app {

inline constexpr std::uint16_t remote_debugging_port = 9333;

// Sets WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS to the remote-debugging argument (the overlay
// browser's flags); as root it also switches the engine's sandbox off (QTWEBENGINE_CHROMIUM_FLAGS)
// and says so on standard error. Answers false when the environment cannot be set.
bool prepare_engine_environment();

// Puts QTWEBENGINE_CHROMIUM_FLAGS back as the process found it, before the program re-executes itself.
void restore_engine_environment();

// On a Wayland session Qt would draw natively, where no other program's window can be embedded:
// there the application runs through XWayland, as its overlay browser does, unless QT_QPA_PLATFORM
// says otherwise. Call right before the QApplication is made and `forget_x11_platform_choice`
// right after, so that terminals never inherit the choice.
void choose_x11_platform();
void forget_x11_platform_choice();

}  // namespace nalvo::app
