// Message framing of the browser's DevTools pipe: each message is one JSON text followed by a NUL byte.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace nalvo::devtools {

class PipeFrames {
 public:
  // A message longer than `limit` bytes breaks the stream: the browser never sends one.
  explicit PipeFrames(std::size_t limit) : limit_(limit) {}

  // Takes the next bytes read from the pipe and appends the messages they complete, in order, to
  // `messages`; false once a message has grown past the limit.
  bool add(std::string_view bytes, std::vector<std::string>& messages);

 private:
  std::size_t limit_;
  std::string partial_;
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
