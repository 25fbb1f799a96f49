// A single pass over the top level of a message; nested values are skipped, strings with memchr.
#include "devtools/message_fields.hpp"

#include <algorithm>
#include <cstring>

namespace nalvo::devtools {

namespace {

class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  std::size_t at() const { return at_; }
  bool done() const { return at_ >= text_.size(); }
  char peek() const { return done() ? '\0' : text_[at_]; }

  void skip_blanks() {
    while (!done() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) ++at_;
  }

  bool take(char expected) {
    skip_blanks();
    if (peek() != expected) return false;
    ++at_;
    return true;
  }

  // At an opening quote: moves past the closing one; `escaped` tells whether a backslash came inside.
  bool skip_string(bool& escaped) {
    escaped = false;
    ++at_;
    for (;;) {
      const void* found = std::memchr(text_.data() + at_, '"', text_.size() - at_);
      if (!found) return false;
      std::size_t quote = static_cast<const char*>(found) - text_.data();
      std::size_t backslashes = 0;
      while (quote - backslashes > at_ && text_[quote - backslashes - 1] == '\\') ++backslashes;
      if (!escaped && std::memchr(text_.data() + at_, '\\', quote - at_)) escaped = true;
      at_ = quote + 1;
      if (backslashes % 2 == 0) return true;
    }
  }

  // Any JSON value; only its extent is checked, the browser checks the rest.
  bool skip_value() {
    skip_blanks();
    if (done()) return false;
    bool escaped = false;
    char first = text_[at_];
    if (first == '"') return skip_string(escaped);
    if (first != '{' && first != '[') {
      std::size_t start = at_;
      while (!done() && std::strchr(",}] \t\n\r", text_[at_]) == nullptr) ++at_;
      return at_ > start;
    }
    int depth = 0;
    while (!done()) {
      char c = text_[at_];
      if (c == '"') {
        if (!skip_string(escaped)) return false;
        continue;
      }
      ++at_;
      if (c == '{' || c == '[') ++depth;
      else if ((c == '}' || c == ']') && --depth == 0) return true;
    }
    return false;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

bool is_number(std::string_view text) {
  if (text.empty()) return false;
  std::size_t start = text[0] == '-' ? 1 : 0;
  if (start == text.size()) return false;
  for (std::size_t i = start; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

}  // namespace

std::optional<MessageFields> scan_message(std::string_view text) {
  if (std::memchr(text.data(), '\0', text.size())) return std::nullopt;
  Scanner scan(text);
  MessageFields fields;
  scan.skip_blanks();
  fields.opening_brace = scan.at();
  if (!scan.take('{')) return std::nullopt;
  bool has_method = false;
  std::size_t previous_end = scan.at();  // just past '{' or the last member
  bool first = true;
  scan.skip_blanks();
  if (!scan.take('}')) {
    for (;;) {
      scan.skip_blanks();
      std::size_t member_begin = scan.at();
      if (scan.peek() != '"') return std::nullopt;
      bool escaped = false;
      if (!scan.skip_string(escaped) || escaped) return std::nullopt;
      std::string_view key = text.substr(member_begin + 1, scan.at() - member_begin - 2);
      if (!scan.take(':')) return std::nullopt;
      scan.skip_blanks();
      std::size_t value_begin = scan.at();
      if (!scan.skip_value()) return std::nullopt;
      std::size_t value_end = scan.at();
      std::string_view value = text.substr(value_begin, value_end - value_begin);
      // No client or browser escapes a method or a session id; one that does would be read apart.
      auto string_contents = [&]() -> std::optional<std::string_view> {
        if (value.size() < 2 || value.front() != '"' || value.find('\\') != std::string_view::npos) return std::nullopt;
        return value.substr(1, value.size() - 2);
      };
      if (key == "id") {
        if (fields.has_id || !is_number(value)) return std::nullopt;
        fields.has_id = true;
        fields.id = value;
        fields.id_begin = value_begin;
        fields.id_end = value_end;
      } else if (key == "method") {
        std::optional<std::string_view> contents = string_contents();
        if (has_method || !contents) return std::nullopt;
        has_method = true;
        fields.method = *contents;
      } else if (key == "sessionId") {
        std::optional<std::string_view> contents = string_contents();
        if (fields.has_session || !contents) return std::nullopt;
        fields.has_session = true;
        fields.session = *contents;
        // With the comma before it, or after it when it is the first member.
        fields.session_begin = first ? member_begin : previous_end;
        fields.session_end = value_end;
      }
      scan.skip_blanks();
      if (first && fields.has_session && fields.session_begin == member_begin && scan.peek() == ',')
        fields.session_end = scan.at() + 1;
      first = false;
      previous_end = value_end;
      if (scan.take(',')) continue;
      if (!scan.take('}')) return std::nullopt;
      break;
    }
  }
  scan.skip_blanks();
  if (!scan.done()) return std::nullopt;
  return fields;
}

std::string rewrite_message(std::string_view text, const MessageFields& fields, std::string_view id,
                            std::optional<std::string_view> session) {
  // The new session member goes first where two edits start at the same place.
  struct Edit {
    std::size_t begin, end;
    std::string with;
  };
  Edit edits[3];
  int count = 0;
  if (session && !session->empty()) {
    // Every message routed has an id or a method besides its session, so a comma always follows.
    std::string member = "\"sessionId\":\"" + std::string(*session) + "\",";
    edits[count++] = {fields.opening_brace + 1, fields.opening_brace + 1, std::move(member)};
  }
  if (!id.empty() && fields.has_id) edits[count++] = {fields.id_begin, fields.id_end, std::string(id)};
  if (session && fields.has_session) edits[count++] = {fields.session_begin, fields.session_end, std::string()};
  std::stable_sort(edits, edits + count, [](const Edit& a, const Edit& b) { return a.begin < b.begin; });
  std::size_t extra = 0;
  for (int i = 0; i < count; ++i) extra += edits[i].with.size();
  std::string out;
  out.reserve(text.size() + extra);
  std::size_t from = 0;
  for (int i = 0; i < count; ++i) {
    out.append(text.substr(from, edits[i].begin - from));
    out.append(edits[i].with);
    from = edits[i].end;
  }
  out.append(text.substr(from));
  return out;
}

}  // namespace nalvo::devtools
