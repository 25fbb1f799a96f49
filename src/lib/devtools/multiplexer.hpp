// One DevTools pipe shared by many clients, each of which sees what a connection of its own would
// carry: a browser client speaks on a browser session of its own (Target.attachToBrowserTarget), so
// its auto-attach, discovery, child sessions and message ids are its own; a page client speaks on a
// session attached to its page. Message ids are renumbered on the way in and back on the way out,
// and messages are routed by session. The browser stays the user's: a client's Browser.close ends
// only that client, and no client closes the overlay's own page or another client's pages and
// contexts. Single-threaded: every call comes from one thread.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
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
  // The client is dropped (the browser ended, its page or session went away, it broke the protocol,
  // it closed its browser) and already forgotten: nothing more comes.
  virtual void close() = 0;
  // What the client queued toward the browser fell back under the bound: it may send again.
  virtual void resume() {}
};

using ClientId = std::uint64_t;

// Bytes a client may have waiting for the pipe before it should stop sending.
inline constexpr std::size_t client_pipe_limit = 16u << 20;

class Multiplexer {
 public:
  using Reply = std::function<void(Result<Json> result)>;

  // `to_browser` queues one message (without its separator) for the pipe on behalf of `from` (0 for
  // the multiplexer's own); `discard` forgets what `from` has queued and is not being written yet.
  explicit Multiplexer(std::function<void(std::string message, ClientId from)> to_browser,
                       std::function<void(ClientId from)> discard = {});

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
  // The shell's own browser client: the pages it opens are the user's, as the browser's first one is.
  ClientId connect_shell_client(std::shared_ptr<ClientSink> sink);
  // One message from a client, a JSON text.
  void from_client(ClientId client, std::string_view message);
  // True while what `client` queued toward the browser is over the bound: its sink's resume() comes
  // once it is back under it.
  bool reading_paused(ClientId client) const;
  // `bytes` that `from` queued went out on the pipe.
  void written(ClientId from, std::size_t bytes);
  // The client went away: the browser contexts it made are disposed and its session is detached,
  // which detaches its child sessions and lets go of the new targets it held.
  void disconnect(ClientId client);

  // One message from the browser.
  void from_browser(std::string_view message);
  // A message from the browser past the pipe's frame limit, dropped: its requester gets an error.
  void dropped_from_browser(const std::optional<std::string>& id, std::size_t limit);
  // The pipe is closed: every client is closed and every own command fails with `reason`.
  void browser_gone(const std::string& reason);

  std::size_t client_count() const { return clients_.size(); }
  // Commands sent to the browser and not answered yet, the multiplexer's own among them.
  std::size_t pending_count() const { return pending_.size(); }

 private:
  struct Client {
    std::shared_ptr<ClientSink> sink;
    std::string root;  // the session the client speaks on when it names none; empty until attached
    std::deque<std::string> early;  // messages that came before the root session
    std::size_t early_bytes = 0;
    std::map<std::string, std::string> sessions;  // the root and each child session: its target
    std::set<std::string> contexts;                // browser contexts it made and has not disposed
    bool user = false;                             // the shell's: its pages are the user's
    std::size_t pending = 0;                       // its commands the browser has not answered
    std::size_t queued = 0;                        // bytes of it waiting for the pipe
    bool paused = false;                           // told to stop sending until resume()
  };
  enum class Purpose { forward, create_context, dispose_context, create_target, own };
  struct Pending {
    ClientId client = 0;
    std::string id;       // the client's own id, as it wrote it
    std::string session;  // the session the client named; empty for its root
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

  ClientId connect(const std::string& method, Json params, std::shared_ptr<ClientSink> sink, bool user,
                   const std::string& target);
  void attached(ClientId id, Result<Json> result);
  void forward(ClientId id, Client& client, std::string_view text, const MessageFields& fields);
  // Sends a client's message to the browser on its behalf.
  void send(ClientId id, Client& client, std::string out);
  // The refusal text when `client` may not send this command, or nothing.
  std::optional<std::string> refusal(ClientId id, const Client& client, const MessageFields& fields,
                                     std::string_view text) const;
  // A Target.createTarget of a page in one of the client's contexts, in a window out of the user's
  // sight; empty when it stays as it is.
  std::string placed_out_of_sight(const Client& client, std::string_view text) const;
  // The client that holds `target`: its creator, the owner of its context or of its opener; 0 for none.
  ClientId holder_of(const std::string& target, int depth = 0) const;
  // Whether `target` may be closed by `id`.
  std::optional<std::string> close_refusal(ClientId id, const std::string& target) const;
  // A client's Browser.close: its answer, then its pages and contexts go and it is let go.
  void close_browser_of(ClientId id, Client& client, const MessageFields& fields);
  void on_reply(std::string_view text, const MessageFields& fields);
  void on_root_event(std::string_view method, std::string_view text);
  void on_child_attached(ClientId id, Client& client, std::string_view text);
  void on_child_detached(Client& client, std::string_view text);
  void answer(Client& client, const MessageFields& fields, Json body);
  void refuse(Client& client, const MessageFields& fields, const std::string& why);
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

  std::function<void(std::string, ClientId)> to_browser_;
  std::function<void(ClientId)> discard_;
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
  std::unordered_map<std::string, ClientId> page_holders_;     // target → the client that created it
  std::unordered_map<std::string, ClientId> context_holders_;  // context → the client that made it
  std::set<std::string> user_pages_;  // the browser's first page and those the shell opened
  bool first_page_seen_ = false;
};

}  // namespace nalvo::devtools
