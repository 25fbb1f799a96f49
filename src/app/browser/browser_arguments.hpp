// The command line the overlay browser (Debian's chromium) is started with.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nalvo::app {

inline constexpr const char* browser_program = "/usr/bin/chromium";
// The language of the application's own texts, which the overlay's pages are offered in.
inline constexpr const char* overlay_language = "pt-BR";

struct BrowserLaunch {
  std::string user_data_folder;
  std::string window_class;     // WM_CLASS class of its windows, so the shell finds them
  std::string debugging_flags;  // WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS, blank-separated
  bool as_root = false;         // the browser's sandbox refuses to run as root
};

// Every argument after the program name. The browser opens on about:blank and is driven over the
// pipe only: a TCP endpoint of its own, asked for among the debugging flags, is left out, since the
// application serves the agents' endpoint itself.
std::vector<std::string> browser_arguments(const BrowserLaunch& launch);

// The port of a "--remote-debugging-port=N" among `flags`; nothing when absent or not a port.
std::optional<std::uint16_t> debugging_port(const std::string& flags);

}  // namespace nalvo::app
