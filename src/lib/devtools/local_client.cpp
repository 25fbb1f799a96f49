// The shell's connection: commands go to the host's thread, answers come back through the post function.
#include "devtools/local_client.hpp"

#include <boost/asio/post.hpp>

#include "devtools/host_core.hpp"

namespace nalvo::devtools {

namespace {
// The reason given to waiting replies when the connection ends, and to calls made after that.
constexpr const char* connection_closed = "conexão DevTools encerrada";
}

// Called away from the shell's thread, it hops over through post_. The weak pointer drops messages
// for a client that is already gone.
void LocalSink::deliver(std::string message) {
  post_([client = client_, message = std::move(message)] {
    if (auto alive = client.lock()) alive->receive(message);
  });
}

void LocalSink::close() {
  post_([client = client_] {
    if (auto alive = client.lock()) alive->closed(connection_closed);
  });
}

LocalClient::LocalClient(std::weak_ptr<HostCore> core, std::function<void(std::function<void()>)> post)
    : core_(std::move(core)), post_(std::move(post)) {}

LocalClient::~LocalClient() { forget(); }

// Once forgotten or destroyed, calls are dropped silently, reply and all.
void LocalClient::call(const std::string& method, Json params, const std::string& session, Reply reply) {
  if (!*alive_) return;
  // Ids count up from 1 and are consumed even by calls that fail.
  int id = ++last_id_;
  std::shared_ptr<HostCore> core = core_.lock();
  if (closed_ || !core) {
    if (!reply) return;
    // Later, as any answer: the caller may be in the middle of something the failure undoes.
    post_([alive = alive_, reply = std::move(reply)] {
      if (*alive) reply(fail(connection_closed));
    });
    return;
  }
  Json message = {{"id", id}, {"method", method}, {"params", std::move(params)}};
  if (!session.empty()) message["sessionId"] = session;
  // Only calls with a reply wait in replies_; answers to the others are ignored in receive.
  if (reply) replies_[id] = std::move(reply);
  // Serialized here and handed to the host's io context along with the sink, through which answers
  // come back.
  boost::asio::post(core->io, [core, sink = sink_, text = message.dump()] { core->local_message(*sink, text); });
}

// alive_ is shared with closures already posted, so clearing it silences answers that are still
// queued.
void LocalClient::forget() {
  if (!*alive_) return;
  *alive_ = false;
  replies_.clear();
  on_event_ = nullptr;
  // The host is told the client left only if the connection was still open.
  if (std::shared_ptr<HostCore> core = core_.lock(); core && !closed_)
    boost::asio::post(core->io, [core, sink = sink_] { core->local_left(*sink); });
  closed_ = true;
}

void LocalClient::receive(const std::string& text) {
  if (!*alive_) return;
  // Parsed without exceptions; anything that is not a JSON object is dropped.
  Json message = Json::parse(text, nullptr, false);
  if (!message.is_object()) return;
  if (message.contains("id")) {
    auto found = replies_.find(message.value("id", 0));
    if (found == replies_.end()) return;
    Reply reply = std::move(found->second);
    replies_.erase(found);
    // An error object gives its "message" and another error value its dump. Otherwise the caller
    // gets "result", or an empty object when that is absent.
    const Json& error = message.contains("error") ? message["error"] : Json();
    if (!error.is_null())
      reply(fail(error.is_object() ? error.value("message", std::string("erro DevTools")) : error.dump()));
    else reply(message.value("result", Json::object()));
    return;
  }
  if (on_event_ && message.contains("method"))
    on_event_(message.value("method", std::string()), message.value("params", Json::object()),
              message.value("sessionId", std::string()));
}

// replies_ is swapped out first, so a reply that calls back into this client finds an empty map.
void LocalClient::closed(const std::string& reason) {
  if (!*alive_ || closed_) return;
  closed_ = true;
  std::map<int, Reply> waiting;
  waiting.swap(replies_);
  // Any of these may end the client's owner, and with it this client: the rest go unheard then.
  std::shared_ptr<bool> alive = alive_;
  for (auto& [id, reply] : waiting) {
    if (!*alive) return;
    reply(fail(reason));
  }
}

}  // namespace nalvo::devtools
