// Remote-debugging argument and engine flags, set before the engine starts.
#include "shell/engine_environment.hpp"

#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "common/log.hpp"

namespace nalvo::app {

namespace {
constexpr const char* engine_flags_variable = "QTWEBENGINE_CHROMIUM_FLAGS";
std::optional<std::string> original_engine_flags;
bool prepared = false;
bool chose_x11 = false;
}  // namespace

bool prepare_engine_environment() {
  std::string argument = "--remote-debugging-port=" + std::to_string(remote_debugging_port);
  if (setenv("WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", argument.c_str(), 1) != 0) return false;

  if (!prepared) {
    if (const char* flags = std::getenv(engine_flags_variable)) original_engine_flags = flags;
    prepared = true;
  }
  // The remote-debugging flags belong to the overlay browser: the main window's page holds the
  // command channel and DevTools has no authentication, so this engine never gets them.
  if (geteuid() != 0) return true;
  std::string flags = original_engine_flags ? *original_engine_flags + " --no-sandbox" : "--no-sandbox";
  log_error("[shell] executando como root: sandbox do motor web desativado (--no-sandbox)\n");
  return setenv(engine_flags_variable, flags.c_str(), 1) == 0;
}

void restore_engine_environment() {
  if (original_engine_flags) setenv(engine_flags_variable, original_engine_flags->c_str(), 1);
  else unsetenv(engine_flags_variable);
}

void choose_x11_platform() {
  chose_x11 = !std::getenv("QT_QPA_PLATFORM") && std::getenv("WAYLAND_DISPLAY");
  if (chose_x11) setenv("QT_QPA_PLATFORM", "xcb", 1);
}

void forget_x11_platform_choice() {
  if (chose_x11) unsetenv("QT_QPA_PLATFORM");
  chose_x11 = false;
}

}  // namespace nalvo::app
