// Decoding of the page's messages: JSON arrays whose first member names their kind.
#include "page/page_message.hpp"

namespace nalvo::app {

// This never throws: bad JSON or a wrong shape yields a PageMessageError with its reason. Each
// kind checks its exact size and member types. For example, ["received", 120, 480] becomes a
// receipt of 120 characters and 480 bytes, while ["received", -1, 5] is refused because -1 is not
// an unsigned number.
PageMessage decode_page_message(std::string_view text) {
  Json message = Json::parse(text, nullptr, false);
  if (message.is_discarded() || !message.is_array() || message.empty() || !message[0].is_string())
    return PageMessageError{"not a JSON array that starts with its kind"};
  const std::string& kind = message[0].get_ref<const std::string&>();
  if (kind == "call") {
    if (message.size() != 4 || !message[1].is_string() || !message[2].is_string())
      return PageMessageError{"a call is [\"call\", id, name, arguments]"};
    // The arguments are moved out as any JSON value; route_page_call rejects a non-object later.
    return PageCall{message[1].get<std::string>(), message[2].get<std::string>(), std::move(message[3])};
  }
  if (kind == "ack") {
    if (message.size() != 3 || !message[1].is_string() || !message[2].is_number_unsigned())
      return PageMessageError{"an acknowledgement is [\"ack\", terminal id, characters]"};
    return PageAcknowledgement{message[1].get<std::string>(), message[2].get<std::uint64_t>()};
  }
  if (kind == "received") {
    if (message.size() != 3 || !message[1].is_number_unsigned() || !message[2].is_number_unsigned())
      return PageMessageError{"a receipt is [\"received\", characters, bytes]"};
    return PageReceipt{message[1].get<std::uint64_t>(), message[2].get<std::uint64_t>()};
  }
  if (kind == "flushed") {
    if (message.size() != 1) return PageMessageError{"a flush notice is [\"flushed\"]"};
    return PageFlushed{};
  }
  if (kind == "drawn") {
    if (message.size() != 3 || !message[1].is_string() || !message[2].is_boolean())
      return PageMessageError{"a drawing notice is [\"drawn\", terminal id, true or false]"};
    return PageDrawn{message[1].get<std::string>(), message[2].get<bool>()};
  }
  // An unrecognised kind is reported with its own text.
  return PageMessageError{"unknown kind " + kind};
}

}  // namespace nalvo::app
