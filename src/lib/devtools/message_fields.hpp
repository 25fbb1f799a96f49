// The routing fields of a DevTools message (its id, method and session), found and rewritten without
// parsing the rest: a screenshot's megabytes of base64 pass through untouched.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace nalvo::devtools {

// Positions are offsets into the scanned text.
struct MessageFields {
  std::string_view id;       // the text of the top-level "id" number; empty when absent
  std::string_view method;   // the top-level "method" string, without its quotes; empty when absent
  std::string_view session;  // the top-level "sessionId" string, without its quotes; empty when absent
  std::size_t id_begin = 0, id_end = 0;            // the id's value
  std::size_t session_begin = 0, session_end = 0;  // the whole sessionId member with one separating comma
  std::size_t opening_brace = 0;
  bool has_id = false;
  bool has_session = false;
};

// The fields of a JSON object's top level. Nothing for text that is not one object, for a NUL byte
// anywhere (the pipe's separator), for an escaped top-level key, method or session, or for a routing
// key given twice: the browser would read those differently from us.
std::optional<MessageFields> scan_message(std::string_view text);

// `text` with its id replaced by `id` (when not empty) and its session replaced by `session`:
// nothing keeps it, an empty one removes it.
std::string rewrite_message(std::string_view text, const MessageFields& fields, std::string_view id,
                            std::optional<std::string_view> session);

}  // namespace nalvo::devtools
