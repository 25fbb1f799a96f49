// One DevTools pipe shared by many clients, each of which sees what a connection of its own would
// carry: a browser client speaks on a browser session of its own (Target.attachToBrowserTarget), so
// its auto-attach, discovery, child sessions and message ids are its own; a page client speaks on a
// session attached to its page. Message ids are renumbered on the way in and back on the way out,
// and messages are routed by session. Single-threaded: every call comes from one thread.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/json.hpp"
#include "common/result.hpp"
#include "devtools/message_fields.hpp"

namespace nalvo::devtools {

// Where the multiplexer hands a client its messages. Neither call may call back into the multiplexer.
class ClientSink {
 public:
  virtual ~ClientSink() = default;
  // One message, as the client's own connection would carry it.
  virtual void deliver(std::string message) = 0;
  // The client is dropped (the browser ended, its page or session went away, it broke the protocol)
  // and already forgotten: nothing more comes.
  virtual void close() = 0;
};

using ClientId = std::uint64_t;

class Multiplexer {
 public:
  using Reply = std::function<void(Result<Json> result)>;

  // `to_browser` writes one message (without its separator) to the pipe.
  explicit Multiplexer(std::function<void(std::string message)> to_browser);

  // A command of the multiplexer's own, on the browser's root session or on `session`; no client
  // sees it or its reply. False (and `reply` is dropped) once the browser is gone.
  bool call(const std::string& method, Json params, Reply reply = {}, const std::string& session = {});
  // Keeps the target list of `targets` up to date from the browser's own announcements.
  void discover_targets(Reply reply = {});
  // Every target the browser has announced, by id: its targetInfo.
  const std::map<std::string, Json>& targets() const { return targets_; }

  // A new client; messages it sends before its session is attached wait for it.
  ClientId connect_browser_client(std::shared_ptr<ClientSink> sink);
  ClientId connect_page_client(const std::string& target_id, std::shared_ptr<ClientSink> sink);
  // One message from a client, a JSON text.
  void from_client(ClientId client, std::string_view message);
  // The client went away: the browser contexts it made are disposed and its session is detached,
  // which detaches its child sessions and lets go of the new targets it held.
  void disconnect(ClientId client);

  // One message from the browser.
  void from_browser(std::string_view message);
  // The pipe is closed: every client is closed and every own command fails with `reason`.
  void browser_gone(const std::string& reason);

  std::size_t client_count() const { return clients_.size(); }

 private:
  struct Client {
    std::shared_ptr<ClientSink> sink;
    std::string root;  // the session the client speaks on when it names none; empty until attached
    std::deque<std::string> early;  // messages that came before the root session
    std::size_t early_bytes = 0;
    std::set<std::string> sessions;  // the root and every child session attached through it
    std::set<std::string> contexts;  // browser contexts it made and has not disposed
  };
  enum class Purpose { forward, create_context, dispose_context, own };
  struct Pending {
    ClientId client = 0;
    std::string id;  // the client's own id, as it wrote it
    Purpose purpose = Purpose::forward;
    std::string context;
    Reply reply;
  };
  // A new target that waits for its debuggers: the browser may run it on the first resume it gets,
  // so resumes are held back here until every session that waits on it has resumed or gone, and then
  // all go out, each answered by the browser.
  struct Hold {
    std::set<std::string> waiting;
    std::vector<std::string> resumes;  // ready for the pipe
  };

  ClientId connect(const std::string& method, Json params, std::shared_ptr<ClientSink> sink);
  void attached(ClientId id, Result<Json> result);
  void forward(ClientId id, Client& client, std::string_view text, const MessageFields& fields);
  void on_reply(std::string_view text, const MessageFields& fields);
  void on_root_event(std::string_view method, std::string_view text);
  void on_child_attached(ClientId id, Client& client, std::string_view text);
  void on_child_detached(Client& client, std::string_view text);
  void answer(Client& client, const MessageFields& fields, Json body);
  // Forgets the client; `detach` also detaches its session in the browser.
  void drop(ClientId id, bool detach);
  // Drops the client and tells it so.
  void close_client(ClientId id, bool detach = true);
  // A held session resumes: true when `resume` is kept back, as others still wait.
  bool hold_back(const std::string& session, std::string& resume);
  // A session goes away: a hold it was the last waiter of is let go.
  void let_go(const std::string& session);
  // Sends the resumes kept back for `target`.
  void release(const std::string& target);

  std::function<void(std::string)> to_browser_;
  bool gone_ = false;
  std::int64_t last_id_ = 0;
  ClientId last_client_ = 0;
  std::map<ClientId, Client> clients_;
  std::unordered_map<std::int64_t, Pending> pending_;
  std::unordered_map<std::string, ClientId> owners_;  // session → client
  std::map<std::string, Hold> holds_;                  // target → hold
  std::unordered_map<std::string, std::string> held_;  // session in a hold → target
  std::map<std::string, Json> targets_;
  bool discovering_ = false;
};

}  // namespace nalvo::devtools
