// Decoding of one bridge request line into a BridgeRequest, object or eight-value array form.
#include "bridge/protocol/bridge_request.hpp"

#include <array>

#include "bridge/protocol/decoder_text.hpp"
#include "bridge/protocol/json_scanner.hpp"

namespace nalvo::bridge {

namespace {

using detail::DecodeFault;
using detail::JsonScanner;

// The position of each name is its field number: `store_field` switches on it and the array form
// takes values in this order, so reordering changes both forms.
constexpr std::array<std::string_view, 8> kFieldNames = {"token", "from",    "verb",    "target",
                                                         "message", "title", "diagram", "url"};
// Only the first three names, token, from and verb, must appear in the object form; the others
// stay empty optionals when absent.
constexpr std::size_t kRequiredFields = 3;
constexpr const char* kExpectedString = "a string";
constexpr const char* kExpectedRequest = "struct BridgeRequest";

// A fault placed by the enclosing object or array once it is finished with.
[[noreturn]] void fail_unplaced(std::string message) { throw DecodeFault{std::move(message), std::nullopt}; }

// Every failure leaves by throwing a DecodeFault, from the scanner or from `fail_unplaced`, and
// `decode_bridge_request` turns that fault into the error text.
class RequestDecoder {
 public:
  explicit RequestDecoder(std::string_view text) : scanner_(text) {}

  // The whole text: one request value, then only white space.
  BridgeRequest decode() {
    BridgeRequest request = decode_request();
    // White space after the value is allowed; any other byte, such as the start of a second value,
    // fails at that byte.
    if (scanner_.skip_whitespace()) scanner_.fail_peek(detail::kTrailingCharacters);
    return request;
  }

 private:
  BridgeRequest decode_request() {
    auto c = scanner_.skip_whitespace();
    if (!c) scanner_.fail_peek(detail::kEofWhileParsingValue);
    // A scalar at the top is read whole and named in an invalid-type message against
    // `kExpectedRequest`.
    if (*c != '[' && *c != '{') fail_invalid_type(kExpectedRequest);
    bool is_object = *c == '{';
    scanner_.eat();
    BridgeRequest request;
    try {
      // Faults from `fail_unplaced` carry no index yet; they get the position after the closing
      // bracket, or wherever the end check stops, and a fault raised by that end check is dropped
      // so the first message stays.
      request = is_object ? read_members() : read_elements();
    } catch (DecodeFault& fault) {
      // The closing bracket is still looked at (and eaten) before an unplaced fault is placed.
      try {
        is_object ? end_object() : end_array();
      } catch (const DecodeFault&) {
      }
      if (!fault.index) fault.index = scanner_.index();
      throw;
    }
    is_object ? end_object() : end_array();
    return request;
  }

  // Members in any order; unknown keys are skipped whatever their value.
  BridgeRequest read_members() {
    BridgeRequest request;
    std::array<bool, kFieldNames.size()> seen{};
    // `first` marks the first member, which takes no leading comma; every later member must start
    // with one. `{}` breaks at once and then fails on the missing token, and `{"a":1,}` fails as a
    // trailing comma.
    for (bool first = true;; first = false) {
      auto c = scanner_.skip_whitespace();
      if (c == '}') break;
      if (c == ',' && !first) {
        scanner_.eat();
        c = scanner_.skip_whitespace();
      } else if (c && !first) {
        scanner_.fail_peek(detail::kExpectedObjectCommaOrEnd);
      } else if (!c) {
        scanner_.fail_peek(detail::kEofWhileParsingObject);
      }
      if (!c) scanner_.fail_peek(detail::kEofWhileParsingValue);
      if (*c == '}') scanner_.fail_peek(detail::kTrailingComma);
      if (*c != '"') scanner_.fail_peek(detail::kKeyMustBeAString);
      scanner_.eat();
      std::string key = scanner_.parse_string();
      std::size_t field = 0;
      while (field < kFieldNames.size() && kFieldNames[field] != key) ++field;
      if (field < kFieldNames.size()) {
        // A second `from`, for example, fails as duplicate field `from` even when both values
        // agree.
        if (seen[field]) fail_unplaced("duplicate field `" + key + "`");
        seen[field] = true;
      }
      expect_colon();
      if (field == kFieldNames.size()) scanner_.skip_value();
      else store_field(request, field);
    }
    for (std::size_t field = 0; field < kRequiredFields; ++field)
      if (!seen[field]) fail_unplaced("missing field `" + std::string(kFieldNames[field]) + "`");
    return request;
  }

  // Exactly eight values in field order; a shorter array fails on its length.
  BridgeRequest read_elements() {
    BridgeRequest request;
    // A `]` before the eighth value reports how many were read, so two values give "invalid length
    // 2"; a ninth value is left for `end_array` to reject.
    for (std::size_t field = 0; field < kFieldNames.size(); ++field) {
      auto c = scanner_.skip_whitespace();
      if (c == ']')
        fail_unplaced("invalid length " + std::to_string(field) + ", expected struct BridgeRequest with 8 elements");
      if (c == ',' && field > 0) {
        scanner_.eat();
        c = scanner_.skip_whitespace();
        if (!c) scanner_.fail_peek(detail::kEofWhileParsingValue);
      } else if (c && field > 0) {
        scanner_.fail_peek(detail::kExpectedListCommaOrEnd);
      } else if (!c) {
        scanner_.fail_peek(detail::kEofWhileParsingList);
      }
      if (*c == ']') scanner_.fail_peek(detail::kTrailingComma);
      store_field(request, field);
    }
    return request;
  }

  // Cases follow `kFieldNames`; the default takes field 7, `url`.
  void store_field(BridgeRequest& request, std::size_t field) {
    switch (field) {
      case 0: request.token = read_string(); break;
      case 1: request.from = read_string(); break;
      case 2: request.verb = read_string(); break;
      case 3: request.target = read_optional_string(); break;
      case 4: request.message = read_optional_string(); break;
      case 5: request.title = read_optional_string(); break;
      case 6: request.diagram = read_optional_string(); break;
      default: request.url = read_optional_string(); break;
    }
  }

  std::string read_string() {
    auto c = scanner_.skip_whitespace();
    if (!c) scanner_.fail_peek(detail::kEofWhileParsingValue);
    if (*c != '"') fail_invalid_type(kExpectedString);
    scanner_.eat();
    return scanner_.parse_string();
  }

  std::optional<std::string> read_optional_string() {
    // Only `null` makes an optional absent; any other non-string value reaches `read_string` and
    // fails with "expected a string".
    if (scanner_.skip_whitespace() == 'n') {
      scanner_.eat();
      scanner_.parse_ident("ull");
      return std::nullopt;
    }
    return read_string();
  }

  // Reads the value that is not what `expected` names, and fails just after it
  // with "invalid type: <found>, expected <expected>". Arrays and objects are
  // named without being read.
  [[noreturn]] void fail_invalid_type(std::string_view expected) {
    std::string found;
    // A leading `-` is eaten first, so `parse_number(false)` reads a negative number; a byte that
    // starts no value fails at that byte.
    switch (scanner_.peek_or_null()) {
      case 'n': scanner_.eat(); scanner_.parse_ident("ull"); found = "null"; break;
      case 't': scanner_.eat(); scanner_.parse_ident("rue"); found = "boolean `true`"; break;
      case 'f': scanner_.eat(); scanner_.parse_ident("alse"); found = "boolean `false`"; break;
      case '-': scanner_.eat(); found = detail::describe_number(scanner_.parse_number(false)); break;
      case '"': scanner_.eat(); found = detail::describe_string(scanner_.parse_string()); break;
      case '[': found = "sequence"; break;
      case '{': found = "map"; break;
      default:
        if (scanner_.peek_or_null() < '0' || scanner_.peek_or_null() > '9')
          scanner_.fail_peek(detail::kExpectedSomeValue);
        found = detail::describe_number(scanner_.parse_number(true));
    }
    scanner_.fail_here("invalid type: " + found + ", expected " + std::string(expected));
  }

  void expect_colon() {
    auto c = scanner_.skip_whitespace();
    if (!c) scanner_.fail_peek(detail::kEofWhileParsingObject);
    if (*c != ':') scanner_.fail_peek(detail::kExpectedColon);
    scanner_.eat();
  }

  void end_object() {
    auto c = scanner_.skip_whitespace();
    // On the normal path `read_members` has stopped on `}`; the other cases arise only when a
    // fault has left the scanner inside the object.
    if (c == '}') return scanner_.eat();
    if (c == ',') scanner_.fail_peek(detail::kTrailingComma);
    if (c) scanner_.fail_peek(detail::kTrailingCharacters);
    scanner_.fail_peek(detail::kEofWhileParsingObject);
  }

  void end_array() {
    auto c = scanner_.skip_whitespace();
    if (c == ']') return scanner_.eat();
    if (c == ',') {
      scanner_.eat();
      // A comma after the eighth value is looked past: `]` next means a trailing comma, anything
      // else an extra element.
      scanner_.fail_peek(scanner_.skip_whitespace() == ']' ? detail::kTrailingComma : detail::kTrailingCharacters);
    }
    if (c) scanner_.fail_peek(detail::kTrailingCharacters);
    scanner_.fail_peek(detail::kEofWhileParsingList);
  }

  JsonScanner scanner_;
};

}  // namespace

Result<BridgeRequest> decode_bridge_request(std::string_view line) {
  try {
    return RequestDecoder(line).decode();
  } catch (const DecodeFault& fault) {
    // A fault without a position is placed at the end of the line.
    return fail(fault.message + detail::describe_position(line, fault.index.value_or(line.size())));
  }
}

}  // namespace nalvo::bridge
