// Decoding of the page's arguments, with the shell's own rejection texts.
#include "common/command.hpp"

#include <limits>

namespace nalvo {
namespace {

// Builds the "found ..." part of rejection texts. Numbers show their value, so 70000 reads "the
// number 70000", while other kinds are named only by kind.
std::string describe(const Json& value) {
  if (value.is_null()) return "null";
  if (value.is_boolean()) return "a boolean";
  if (value.is_number()) return "the number " + value.dump();
  if (value.is_string()) return "a string";
  if (value.is_array()) return "an array";
  return "an object";
}

}  // namespace

// Arguments that are not an object make every key look missing. The pointer refers into `args_`,
// so it is valid only while the page's argument object lives.
const Json* CommandArgs::member(const char* key) const {
  if (!args_.is_object()) return nullptr;
  auto found = args_.find(key);
  return found == args_.end() ? nullptr : &*found;
}

// `outcome_of` catches the `CommandDecodeError` and turns its text into the call's rejection. For
// example, key `rows` on command `resize_pty` gives "invalid args `rows` for command `resize_pty`:
// ...".
void CommandArgs::reject(const char* key, const std::string& reason) const {
  throw CommandDecodeError{"invalid args `" + std::string(key) + "` for command `" + command_ + "`: " + reason};
}

// A member holding null counts as present, so it is rejected as "found null", not as missing.
std::string CommandArgs::text(const char* key) const {
  const Json* value = member(key);
  if (!value) reject(key, "missing required key " + std::string(key));
  if (!value->is_string()) reject(key, "expected a string, found " + describe(*value));
  return value->get<std::string>();
}

// An absent key and an explicit null both give nullopt. Any other non-string value rejects the
// call.
std::optional<std::string> CommandArgs::optional_text(const char* key) const {
  const Json* value = member(key);
  if (!value || value->is_null()) return std::nullopt;
  if (!value->is_string()) reject(key, "expected a string or null, found " + describe(*value));
  return value->get<std::string>();
}

// A float such as 3.0 fails `is_number_integer`. For example, 65535 is accepted, while -1 and
// 65536 are rejected.
std::uint16_t CommandArgs::u16(const char* key) const {
  const Json* value = member(key);
  if (!value) reject(key, "missing required key " + std::string(key));
  const bool in_range = value->is_number_integer() && value->get<std::int64_t>() >= 0 &&
                        value->get<std::uint64_t>() <= std::numeric_limits<std::uint16_t>::max();
  if (!in_range) reject(key, "expected a whole number from 0 to 65535, found " + describe(*value));
  return static_cast<std::uint16_t>(value->get<std::uint64_t>());
}

// The first non-string member stops decoding. The result is a `std::map`, so it comes out sorted
// by key, not in the page's member order.
TextMap CommandArgs::text_map(const char* key) const {
  const Json* value = member(key);
  if (!value) reject(key, "missing required key " + std::string(key));
  if (!value->is_object()) reject(key, "expected an object, found " + describe(*value));
  TextMap result;
  for (const auto& [name, item] : value->items()) {
    if (!item.is_string()) reject(key, "member `" + name + "`: expected a string, found " + describe(item));
    result.emplace(name, item.get<std::string>());
  }
  return result;
}

// Each member must be an array whose elements are all strings. An empty array yields an empty
// list, and any non-string element rejects the whole call.
TextListMap CommandArgs::text_list_map(const char* key) const {
  const Json* value = member(key);
  if (!value) reject(key, "missing required key " + std::string(key));
  if (!value->is_object()) reject(key, "expected an object, found " + describe(*value));
  TextListMap result;
  for (const auto& [name, item] : value->items()) {
    if (!item.is_array()) reject(key, "member `" + name + "`: expected an array, found " + describe(item));
    std::vector<std::string> texts;
    for (const auto& element : item) {
      if (!element.is_string()) reject(key, "member `" + name + "`: expected strings, found " + describe(element));
      texts.push_back(element.get<std::string>());
    }
    result.emplace(name, std::move(texts));
  }
  return result;
}

}  // namespace nalvo
