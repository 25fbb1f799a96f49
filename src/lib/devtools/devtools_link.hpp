// A DevTools connection as the shell's code uses it: commands with replies, and events.
#pragma once

#include <functional>
#include <string>

#include "common/json.hpp"
#include "common/result.hpp"

namespace nalvo::devtools {

class DevToolsLink {
 public:
  using Reply = std::function<void(Result<Json> result)>;
  using EventHandler = std::function<void(const std::string& method, const Json& params, const std::string& session)>;

  virtual ~DevToolsLink() = default;
  // Sends one command, to the browser or to an attached `session`; `reply` gets its result or error
  // text later, never from inside this call.
  virtual void call(const std::string& method, Json params, const std::string& session = {}, Reply reply = {}) = 0;
  virtual void on_event(EventHandler handler) = 0;
  // Nothing more is heard, not even the replies still waiting.
  virtual void forget() = 0;
};

}  // namespace nalvo::devtools
