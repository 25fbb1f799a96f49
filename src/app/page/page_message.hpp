// What the main window's page sends over its link: a call of a named command or shell operation, or
// how much of a terminal's output it took in.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "common/json.hpp"

namespace nalvo::app {

// ["call", id, name, arguments]: answered under `id`; `arguments` as the page gave them.
struct PageCall {
  std::string id;
  std::string name;
  Json arguments;
};

// ["ack", terminal id, characters]: the page took in that many more characters of the terminal's output.
struct PageAcknowledgement {
  std::string terminal_id;
  std::uint64_t characters = 0;
};

// ["received", characters, bytes]: a message of that many bytes reached the page, holding that many
// characters of terminal output.
struct PageReceipt {
  std::uint64_t characters = 0;
  std::uint64_t bytes = 0;
};

// ["drawn", terminal id, whether]: the page draws that terminal's view, or stopped drawing it.
struct PageDrawn {
  std::string terminal_id;
  bool drawn = false;
};

// ["flushed"]: asked before the window closes, the page sent every pending write and has their answers.
struct PageFlushed {};

// Anything else; the text says what was wrong, for the log.
struct PageMessageError {
  std::string reason;
};

using PageMessage = std::variant<PageCall, PageAcknowledgement, PageReceipt, PageDrawn, PageFlushed,
                                 PageMessageError>;

PageMessage decode_page_message(std::string_view text);

}  // namespace nalvo::app
