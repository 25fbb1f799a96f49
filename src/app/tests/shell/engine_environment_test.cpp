// The environment the shell prepares for the engines: the Wayland choice lasts only while Qt starts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "shell/engine_environment.hpp"

namespace nalvo::app {
namespace {

std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

void assign(const char* name, const char* value) {
  if (value) setenv(name, value, 1);
  else unsetenv(name);
}

TEST(X11Platform, IsChosenOnlyOnWaylandAndWhenNobodyChoseAPlatform) {
  struct Case {
    const char* wayland_display;
    const char* platform;
    std::optional<std::string> while_qt_starts;
  };
  const Case cases[] = {
      {"wayland-0", nullptr, "xcb"},
      {"wayland-0", "offscreen", "offscreen"},
      {nullptr, nullptr, std::nullopt},
      {nullptr, "xcb", "xcb"},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(std::string(each.wayland_display ? each.wayland_display : "-") + " " +
                 (each.platform ? each.platform : "-"));
    assign("WAYLAND_DISPLAY", each.wayland_display);
    assign("QT_QPA_PLATFORM", each.platform);
    choose_x11_platform();
    EXPECT_EQ(variable("QT_QPA_PLATFORM"), each.while_qt_starts);
    forget_x11_platform_choice();
    // What the person set stays; the shell's own choice never reaches the terminals.
    EXPECT_EQ(variable("QT_QPA_PLATFORM"), each.platform ? std::optional<std::string>(each.platform) : std::nullopt);
  }
  unsetenv("WAYLAND_DISPLAY");
  setenv("QT_QPA_PLATFORM", "offscreen", 1);  // as the test runner started
}

}  // namespace
}  // namespace nalvo::app
