// The overlay browser and the DevTools around it, on a thread of its own: the browser process on its
// pipe, the multiplexer that shares the pipe, the agents' endpoint, and the shell's own connection.
// Nothing here makes the owner's thread wait on a process or a socket.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/result.hpp"
#include "devtools/endpoint.hpp"
#include "devtools/local_client.hpp"

namespace nalvo::devtools {

class HostCore;

class DevToolsHost {
 public:
  // Runs work on the owner's thread, in the order posted.
  using Post = std::function<void(std::function<void()>)>;

  struct Launch {
    std::string program;
    std::vector<std::string> arguments;
    std::optional<std::uint16_t> port;  // the agents' endpoint on 127.0.0.1; none without
    Endpoint::Admit admit;              // who may connect to it
  };

  explicit DevToolsHost(Post to_owner);
  // Asks the browser to quit and waits for it (killed after 3 s), so that its profile is free.
  ~DevToolsHost();
  DevToolsHost(const DevToolsHost&) = delete;
  DevToolsHost& operator=(const DevToolsHost&) = delete;

  // Starts the browser: binds the endpoint's port (a taken port starts nothing), waits for an
  // earlier browser to have ended, spawns it on the pipe, and learns what the endpoint shows of it.
  // `started` gets its pid or the reason it did not start; after a start, `ended` gets how the
  // browser ended, unless it was stopped. Both come through the post function.
  void start(Launch launch, std::function<void(Result<std::uint32_t> pid)> started,
             std::function<void(const std::string& how)> ended);
  // Ends the browser: asks it to quit at once and kills it 3 s later; returns at once. Its end is not
  // reported, and the next start waits for it.
  void stop();
  // A new browser-level connection for the owner's thread, on the browser that runs now.
  std::shared_ptr<LocalClient> connect();

 private:
  std::shared_ptr<HostCore> core_;
};

}  // namespace nalvo::devtools
