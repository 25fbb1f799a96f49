// libFuzzer target: the DevTools routing-field scanner on any text, and its rewrites read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/json.hpp"
#include "devtools/message_fields.hpp"

using nalvo::devtools::MessageFields;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::optional<MessageFields> fields = nalvo::devtools::scan_message(text);
  if (!fields) return 0;
  // Where a JSON parser reads the text too, it reads the same id and session.
  nalvo::Json parsed = nalvo::Json::parse(text, nullptr, false);
  if (parsed.is_object()) {
    if (fields->has_id && parsed["id"] != nalvo::Json::parse(fields->id)) std::abort();
    if (fields->has_session && parsed["sessionId"] != std::string(fields->session)) std::abort();
  }
  if (!fields->has_id && fields->method.empty()) return 0;  // never rewritten
  std::string moved = nalvo::devtools::rewrite_message(text, *fields, "7", std::string_view("S"));
  std::optional<MessageFields> again = nalvo::devtools::scan_message(moved);
  if (!again || again->session != "S" || (fields->has_id && again->id != "7")) std::abort();
  std::string bare = nalvo::devtools::rewrite_message(moved, *again, {}, std::string_view());
  std::optional<MessageFields> stripped = nalvo::devtools::scan_message(bare);
  if (!stripped || stripped->has_session) std::abort();
  return 0;
}
