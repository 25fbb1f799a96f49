// The shell's own browser-level connection to the multiplexer, used from the shell's thread: its
// replies and events come through the host's post function, never from inside `call`, and stop
// for good once the client is forgotten or destroyed, even halfway through a batch of them.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "common/json.hpp"
#include "common/result.hpp"
#include "devtools/devtools_link.hpp"

namespace nalvo::devtools {

class HostCore;
class LocalSink;

class LocalClient : public DevToolsLink, public std::enable_shared_from_this<LocalClient> {
 public:
  ~LocalClient() override;

  void call(const std::string& method, Json params, const std::string& session = {}, Reply reply = {}) override;
  void on_event(EventHandler handler) override { on_event_ = std::move(handler); }
  // Also leaves the connection: the browser detaches its session.
  void forget() override;

 private:
  friend class DevToolsHost;
  friend class LocalSink;
  LocalClient(std::weak_ptr<HostCore> core, std::function<void(std::function<void()>)> post);
  void receive(const std::string& message);
  void closed(const std::string& reason);

  std::weak_ptr<HostCore> core_;
  std::function<void(std::function<void()>)> post_;
  std::shared_ptr<LocalSink> sink_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool closed_ = false;
  int last_id_ = 0;
  std::map<int, Reply> replies_;
  EventHandler on_event_;
};

}  // namespace nalvo::devtools
