// libFuzzer target: any bytes as a reply to the companion, read and rendered for every verb.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bridge_reply.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const nlohmann::json reply = nalvo::cli::parse_bridge_reply(text);
  if (nalvo::cli::reply_failure(reply)) return 0;
  for (std::string_view verb : {"list", "send", "reply", "note", "html", "diagram", "browser"})
    (void)nalvo::cli::render_bridge_reply(verb, reply);
  return 0;
}
