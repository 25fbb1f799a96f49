// The overlay browser's flags: its own profile, kiosk window, language, and DevTools on the pipe only.
#include "browser/browser_arguments.hpp"

#include <charconv>
#include <sstream>
#include <string_view>

namespace nalvo::app {

namespace {

std::vector<std::string> split_on_blanks(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream stream(text);
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

bool opens_tcp_endpoint(const std::string& flag) {
  return flag.rfind("--remote-debugging-port=", 0) == 0 || flag.rfind("--remote-debugging-address=", 0) == 0;
}

}  // namespace

std::vector<std::string> browser_arguments(const BrowserLaunch& launch) {
  // --kiosk: one window with no caption or tab strip of its own, which follows its container's size.
  std::vector<std::string> arguments = {
      "--remote-debugging-pipe",
      "--user-data-dir=" + launch.user_data_folder,
      "--class=" + launch.window_class,
      "--kiosk",
      "--ozone-platform=x11",
      "--no-first-run",
      "--no-default-browser-check",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--hide-crash-restore-bubble",  // after a crash the next start just opens the page asked for
      // Pages in the application's language, and no offer to translate them or any other.
      "--disable-features=Translate",
      std::string("--accept-lang=") + overlay_language,
  };
  for (std::string& flag : split_on_blanks(launch.debugging_flags))
    if (!opens_tcp_endpoint(flag)) arguments.push_back(std::move(flag));
  if (launch.as_root) arguments.push_back("--no-sandbox");
  arguments.push_back("about:blank");
  return arguments;
}

std::optional<std::uint16_t> debugging_port(const std::string& flags) {
  constexpr std::string_view prefix = "--remote-debugging-port=";
  std::optional<std::uint16_t> port;
  for (const std::string& flag : split_on_blanks(flags)) {
    if (flag.compare(0, prefix.size(), prefix) != 0) continue;
    std::string_view digits = std::string_view(flag).substr(prefix.size());
    std::uint16_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    port = (error == std::errc() && end == digits.data() + digits.size() && value != 0)
               ? std::optional<std::uint16_t>(value)
               : std::nullopt;
  }
  return port;
}

}  // namespace nalvo::app
