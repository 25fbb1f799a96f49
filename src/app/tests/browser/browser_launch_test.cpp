// The overlay browser's pure pieces: its command line and finding its window.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "browser/browser_arguments.hpp"
#include "browser/x11_windows.hpp"

namespace nalvo::app {
namespace {

using namespace std::string_literals;

// The only debugging flag here is the port, and it is dropped, so the result is exactly the fixed
// list: the profile and window class from the launch, the pipe, kiosk and quiet-start flags, the
// pt-BR language, and about:blank last; as_root is false, so there is no --no-sandbox.
TEST(BrowserArguments, GiveTheBrowserItsProfileWindowClassLanguageAndThePipeOnly) {
  // The fields are, in order: the profile folder, the window class, the extra debugging flags and
  // whether the process runs as root.
  BrowserLaunch launch{"/home/u/.local/share/nalvo/nalvo-browser", "nalvo-browser", "--remote-debugging-port=9333", false};
  std::vector<std::string> arguments = browser_arguments(launch);
  std::vector<std::string> expected = {
      "--remote-debugging-pipe",
      "--user-data-dir=/home/u/.local/share/nalvo/nalvo-browser",
      "--class=nalvo-browser",
      "--kiosk",
      "--ozone-platform=x11",
      "--no-first-run",
      "--no-default-browser-check",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--hide-crash-restore-bubble",
      "--disable-features=Translate",
      "--accept-lang=pt-BR",
      "about:blank",
  };
  EXPECT_EQ(arguments, expected);
}

TEST(BrowserArguments, PassTheOtherDebuggingFlagsButNoEndpointAndTurnTheSandboxOffOnlyForRoot) {
  // The flags come padded with spaces and a tab, so the test also checks that they are split on
  // any whitespace and that blanks yield no empty arguments.
  BrowserLaunch launch{"/d", "c", "  --remote-debugging-port=9333\t--flag-b --remote-debugging-address=0.0.0.0 ", true};
  std::vector<std::string> arguments = browser_arguments(launch);
  // The passed flags come after the fixed ones, then --no-sandbox, then the start page. --flag-b
  // is the last flag passed, although --remote-debugging-address came after it in the input, so
  // that endpoint flag does not end the list.
  std::vector<std::string> tail(arguments.end() - 3, arguments.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"--flag-b", "--no-sandbox", "about:blank"}));
  // This searches for the text inside each argument, so even "--remote-debugging-port=9333" with
  // any value counts as a failure.
  for (const std::string& argument : arguments) EXPECT_EQ(argument.find("--remote-debugging-port"), std::string::npos);
  // The same launch without root and without flags must leave out --no-sandbox and still end on
  // about:blank.
  launch.as_root = false;
  launch.debugging_flags.clear();
  arguments = browser_arguments(launch);
  EXPECT_EQ(std::count(arguments.begin(), arguments.end(), "--no-sandbox"), 0);
  EXPECT_EQ(arguments.back(), "about:blank");
}

// The last port flag wins, even when its value is bad: in the last case "nope" gives nullopt
// instead of falling back to 9333. Only 1 to 65535 made of digits alone is accepted.
TEST(DebuggingPort, ReadsTheLastPortFlag) {
  struct Case {
    const char* flags;
    std::optional<std::uint16_t> port;
  };
  const Case cases[] = {
      {"--remote-debugging-port=9333", 9333},
      {"--a --remote-debugging-port=1 --remote-debugging-port=65535", 65535},
      {"", std::nullopt},
      {"--remote-debugging-pipe", std::nullopt},
      {"--remote-debugging-port=", std::nullopt},
      {"--remote-debugging-port=0", std::nullopt},
      {"--remote-debugging-port=65536", std::nullopt},
      {"--remote-debugging-port=93x3", std::nullopt},
      {"--remote-debugging-port=9333 --remote-debugging-port=nope", std::nullopt},
  };
  for (const Case& each : cases) EXPECT_EQ(debugging_port(each.flags), each.port) << each.flags;
}

// A WM_CLASS value holds the instance and then the class, each ended by a NUL; the name is the
// text after the first NUL, with or without a final NUL, and empty when there is no NUL.
TEST(WmClassName, IsThePartAfterTheInstance) {
  // The s suffix keeps the embedded NULs in the std::string; a plain literal would end at the
  // first one.
  EXPECT_EQ(wm_class_name("chromium (/tmp/profile)\0nalvo-browser\0"s), "nalvo-browser");
  EXPECT_EQ(wm_class_name("chromium\0nalvo-browser"s), "nalvo-browser");
  EXPECT_EQ(wm_class_name("no separator"), "");
  EXPECT_EQ(wm_class_name(""), "");
}

// Each window is given as {id, WM_CLASS bytes, process id or nullopt, viewable}.
TEST(PickBrowserWindow, TakesTheViewableWindowOfItsClassAndProcess) {
  const std::string ours = "chromium\0nalvo-browser\0"s;
  const std::vector<X11Window> windows = {
      {0x10, "nalvo\0com.orvendel.nalvo\0"s, 40, true},  // the application's own window
      {0x20, ours, 77, false},                          // the browser's unmapped group leader
      {0x30, ours, 99, true},                           // another process's window of the same class
      {0x40, "chromium\0chromium\0"s, 77, true},        // the person's own chromium
      {0x50, ours, 77, true},
  };
  // For process 77: 0x20 is skipped because it is not viewable, 0x40 has the wrong class, and 0x50
  // is the one left.
  EXPECT_EQ(pick_browser_window(windows, "nalvo-browser", 77), 0x50u);
  EXPECT_EQ(pick_browser_window(windows, "nalvo-browser", 99), 0x30u);
  // No window of process 5 has the class, so nothing is picked; the window with no process id
  // appears only in the next check.
  EXPECT_EQ(pick_browser_window(windows, "nalvo-browser", 5), std::nullopt);
  EXPECT_EQ(pick_browser_window(windows, "other", 77), std::nullopt);
  // A window that names no process is taken on its class alone.
  EXPECT_EQ(pick_browser_window({{0x60, ours, std::nullopt, true}}, "nalvo-browser", 77), 0x60u);
  EXPECT_EQ(pick_browser_window({}, "nalvo-browser", 77), std::nullopt);
}

}  // namespace
}  // namespace nalvo::app
