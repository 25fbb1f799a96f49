// Message framing of the browser's DevTools pipe: each message is one JSON text followed by a NUL byte.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nalvo::devtools {

// A message that grew past the limit: only its start is kept, enough to tell whose reply it was.
struct DroppedFrame {
  std::optional<std::string> id;  // the top-level id, when the message starts with it as the browser writes
};

class PipeFrames {
 public:
  // A message longer than `limit` bytes is not held: the rest of it is skipped up to its separator.
  explicit PipeFrames(std::size_t limit) : limit_(limit) {}

  // Takes the next bytes read from the pipe and appends the messages they complete, in order, to
  // `messages`, and to `dropped` those that ended past the limit.
  void add(std::string_view bytes, std::vector<std::string>& messages, std::vector<DroppedFrame>& dropped);

  std::size_t limit() const { return limit_; }

 private:
  std::size_t limit_;
  std::string partial_;
  bool skipping_ = false;  // inside a message past the limit; `partial_` holds its start
};

// `message` as it goes on the pipe.
inline std::string pipe_frame(std::string_view message) {
  std::string frame;
  frame.reserve(message.size() + 1);
  frame.append(message);
  frame.push_back('\0');
  return frame;
}

}  // namespace nalvo::devtools
