// Message framing of a DevTools pipe: each message is one JSON text followed by a NUL byte.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nalvo::app {

class DevToolsFrames {
 public:
  // Takes the next bytes read from the pipe; answers the messages they complete, in order.
  std::vector<std::string> add(std::string_view bytes);

 private:
  std::string partial_;
};

// `message` as it goes on the pipe.
inline std::string devtools_frame(std::string message) {
  message.push_back('\0');
  return message;
}

}  // namespace nalvo::app
