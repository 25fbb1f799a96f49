// The page link: the main window's page talks to the shell over a WebSocket on 127.0.0.1, served from
// a thread of its own, so neither its calls nor the shell's answers and events wait for the GUI thread.
// Only the page that presents the per-start secret, from loopback, from a process of this user, is
// admitted; one page at a time, a newer one (a reload) replacing the older.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/command.hpp"
#include "common/result.hpp"
#include "page/page_message.hpp"
#include "page/page_outbox.hpp"

class QThread;

namespace nalvo::app {

// The WebSocket subprotocol the link speaks; the page offers it beside the one carrying the secret.
inline constexpr std::string_view page_link_protocol = "nalvo-link";
// The subprotocol that carries `secret`, as the page offers it.
std::string page_link_secret_protocol(const std::string& secret);

class PageLink {
 public:
  // All run on the link's thread, in the order the page sent its messages.
  struct Handlers {
    std::function<void(PageCall call, CommandAnswer answer)> call;
    std::function<void(const PageAcknowledgement& acknowledgement)> acknowledge;
    std::function<void(const PageReceipt& receipt)> received;
    std::function<void(const PageDrawn& drawn)> drawn;
    std::function<void()> flushed;
    // A page was admitted (true) or the admitted one went away (false).
    std::function<void(bool connected)> connection;
  };

  PageLink(std::string secret, Handlers handlers);
  ~PageLink();
  PageLink(const PageLink&) = delete;
  PageLink& operator=(const PageLink&) = delete;

  // Starts the link's thread and listens on 127.0.0.1 at a port the system chooses; the port.
  Result<std::uint16_t> start();

  // Any thread; delivered in posting order, an answer never ahead of an event posted before it.
  // Without an admitted page they are dropped.
  void post_event(std::string_view name, std::string_view payload_json);

 private:
  class Server;

  std::string secret_;
  Handlers handlers_;
  PageOutbox outbox_;
  std::unique_ptr<QThread> thread_;
  // Lives on `thread_`; kept until the process ends, since a late post may still name it.
  std::atomic<Server*> server_{nullptr};
};

}  // namespace nalvo::app
