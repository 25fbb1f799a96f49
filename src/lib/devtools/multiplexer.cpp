// Routing between the browser's pipe and its clients; see the header for the model.
#include "devtools/multiplexer.hpp"

#include <charconv>

namespace nalvo::devtools {

namespace {

// A client that floods its connection before its session exists is dropped past these.
constexpr std::size_t early_message_limit = 1000;
constexpr std::size_t early_byte_limit = 16u << 20;

Json parse(std::string_view text) { return Json::parse(text.begin(), text.end(), nullptr, false); }

std::string text_of(const Json& object, const char* key) {
  if (!object.is_object()) return {};
  auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

const Json& member(const Json& object, const char* key) {
  static const Json none;
  if (!object.is_object()) return none;
  auto found = object.find(key);
  return found == object.end() ? none : *found;
}

}  // namespace

Multiplexer::Multiplexer(std::function<void(std::string message)> to_browser) : to_browser_(std::move(to_browser)) {}

bool Multiplexer::call(const std::string& method, Json params, Reply reply, const std::string& session) {
  if (gone_) return false;
  std::int64_t id = ++last_id_;
  Json message = {{"id", id}, {"method", method}, {"params", std::move(params)}};
  if (!session.empty()) message["sessionId"] = session;
  pending_[id] = Pending{0, {}, Purpose::own, {}, std::move(reply)};
  to_browser_(message.dump());
  return true;
}

void Multiplexer::discover_targets(Reply reply) {
  discovering_ = true;
  call("Target.setDiscoverTargets", {{"discover", true}}, std::move(reply));
}

ClientId Multiplexer::connect_browser_client(std::shared_ptr<ClientSink> sink) {
  return connect("Target.attachToBrowserTarget", Json::object(), std::move(sink));
}

ClientId Multiplexer::connect_page_client(const std::string& target_id, std::shared_ptr<ClientSink> sink) {
  return connect("Target.attachToTarget", {{"targetId", target_id}, {"flatten", true}}, std::move(sink));
}

ClientId Multiplexer::connect(const std::string& method, Json params, std::shared_ptr<ClientSink> sink) {
  ClientId id = ++last_client_;
  clients_[id].sink = std::move(sink);
  if (!call(method, std::move(params), [this, id](Result<Json> result) { attached(id, std::move(result)); }))
    close_client(id);
  return id;
}

void Multiplexer::attached(ClientId id, Result<Json> result) {
  std::string session = result ? text_of(*result, "sessionId") : std::string();
  auto found = clients_.find(id);
  if (found == clients_.end()) {
    // It left while its session was being made.
    if (!session.empty()) call("Target.detachFromTarget", {{"sessionId", session}});
    return;
  }
  if (session.empty()) return close_client(id);
  Client& client = found->second;
  client.root = session;
  client.sessions.insert(session);
  owners_[session] = id;
  std::deque<std::string> early = std::move(client.early);
  client.early_bytes = 0;
  for (const std::string& message : early) {
    if (!clients_.count(id)) break;
    from_client(id, message);
  }
}

void Multiplexer::from_client(ClientId id, std::string_view text) {
  auto found = clients_.find(id);
  if (found == clients_.end()) return;
  Client& client = found->second;
  if (client.root.empty()) {
    client.early_bytes += text.size();
    client.early.emplace_back(text);
    if (client.early.size() > early_message_limit || client.early_bytes > early_byte_limit) close_client(id);
    return;
  }
  std::optional<MessageFields> fields = scan_message(text);
  if (!fields || !fields->has_id || fields->method.empty()) {
    MessageFields none;
    none.id = fields && fields->has_id ? fields->id : std::string_view("0");
    return answer(client, none, {{"error", {{"code", -32600}, {"message", "Message must be a JSON object with an integer 'id' and a 'method'"}}}});
  }
  std::string session = fields->has_session ? std::string(fields->session) : client.root;
  if (!client.sessions.count(session))
    return answer(client, *fields, {{"error", {{"code", -32001}, {"message", "Session with given id not found."}}}});
  forward(id, client, text, *fields);
}

void Multiplexer::forward(ClientId id, Client& client, std::string_view text, const MessageFields& fields) {
  std::string session = fields.has_session ? std::string(fields.session) : client.root;
  Pending pending{id, std::string(fields.id), Purpose::forward, {}, {}};
  if (fields.method == "Target.createBrowserContext") {
    pending.purpose = Purpose::create_context;
  } else if (fields.method == "Target.disposeBrowserContext") {
    pending.purpose = Purpose::dispose_context;
    pending.context = text_of(member(parse(text), "params"), "browserContextId");
  }
  std::int64_t pipe_id = ++last_id_;
  pending_[pipe_id] = std::move(pending);
  std::optional<std::string_view> named = fields.has_session ? std::nullopt : std::optional<std::string_view>(session);
  std::string out = rewrite_message(text, fields, std::to_string(pipe_id), named);
  if (fields.method == "Runtime.runIfWaitingForDebugger" && hold_back(session, out)) return;
  to_browser_(std::move(out));
}

// An answer of the multiplexer's own to a client's command, in the form the browser would give it.
void Multiplexer::answer(Client& client, const MessageFields& fields, Json body) {
  std::int64_t id = 0;
  std::from_chars(fields.id.data(), fields.id.data() + fields.id.size(), id);
  Json message = {{"id", id}};
  message.update(body);
  if (fields.has_session) message["sessionId"] = std::string(fields.session);
  client.sink->deliver(message.dump());
}

void Multiplexer::from_browser(std::string_view text) {
  std::optional<MessageFields> fields = scan_message(text);
  if (!fields) return;
  if (fields->has_id) return on_reply(text, *fields);
  if (!fields->has_session) return on_root_event(fields->method, text);
  auto owner = owners_.find(std::string(fields->session));
  if (owner == owners_.end()) return;
  ClientId id = owner->second;
  Client& client = clients_.at(id);
  if (fields->method == "Target.attachedToTarget") on_child_attached(id, client, text);
  bool root = fields->session == client.root;
  client.sink->deliver(root ? rewrite_message(text, *fields, {}, "") : std::string(text));
  if (fields->method == "Target.detachedFromTarget") on_child_detached(client, text);
}

void Multiplexer::on_reply(std::string_view text, const MessageFields& fields) {
  std::int64_t pipe_id = 0;
  std::from_chars(fields.id.data(), fields.id.data() + fields.id.size(), pipe_id);
  auto found = pending_.find(pipe_id);
  if (found == pending_.end()) return;
  Pending pending = std::move(found->second);
  pending_.erase(found);
  if (pending.purpose == Purpose::own) {
    if (!pending.reply) return;
    Json message = parse(text);
    const Json& error = member(message, "error");
    if (!error.is_null()) {
      std::string why = text_of(error, "message");
      return pending.reply(fail(why.empty() ? error.dump() : why));
    }
    const Json& result = member(message, "result");
    return pending.reply(result.is_null() ? Json::object() : result);
  }
  auto client = clients_.find(pending.client);
  if (pending.purpose == Purpose::create_context) {
    std::string context = text_of(member(parse(text), "result"), "browserContextId");
    if (!context.empty() && client == clients_.end()) call("Target.disposeBrowserContext", {{"browserContextId", context}});
    else if (!context.empty()) client->second.contexts.insert(context);
  } else if (pending.purpose == Purpose::dispose_context && client != clients_.end()) {
    if (member(parse(text), "error").is_null()) client->second.contexts.erase(pending.context);
  }
  if (client == clients_.end()) return;
  bool root = fields.has_session && fields.session == client->second.root;
  client->second.sink->deliver(rewrite_message(text, fields, pending.id, root ? std::optional<std::string_view>("") : std::nullopt));
}

void Multiplexer::on_root_event(std::string_view method, std::string_view text) {
  if (method == "Target.targetCreated" || method == "Target.targetInfoChanged") {
    const Json message = parse(text);
    const Json& info = member(member(message, "params"), "targetInfo");
    std::string target = text_of(info, "targetId");
    if (discovering_ && !target.empty()) targets_[target] = info;
  } else if (method == "Target.targetDestroyed") {
    targets_.erase(text_of(member(parse(text), "params"), "targetId"));
  } else if (method == "Target.detachedFromTarget") {
    // A client's own session ended in the browser: its page closed, or the browser let it go.
    auto owner = owners_.find(text_of(member(parse(text), "params"), "sessionId"));
    if (owner == owners_.end()) return;
    auto client = clients_.find(owner->second);
    if (client != clients_.end() && client->second.root == owner->first) close_client(owner->second, false);
  }
}

void Multiplexer::on_child_attached(ClientId id, Client& client, std::string_view text) {
  const Json params = member(parse(text), "params");
  std::string session = text_of(params, "sessionId");
  if (session.empty()) return;
  owners_[session] = id;
  client.sessions.insert(session);
  const Json& waiting = member(params, "waitingForDebugger");
  std::string target = text_of(member(params, "targetInfo"), "targetId");
  if (waiting.is_boolean() && waiting.get<bool>() && !target.empty()) {
    holds_[target].waiting.insert(session);
    held_[session] = target;
  }
}

void Multiplexer::on_child_detached(Client& client, std::string_view text) {
  std::string session = text_of(member(parse(text), "params"), "sessionId");
  if (session.empty() || session == client.root) return;
  client.sessions.erase(session);
  owners_.erase(session);
  let_go(session);
}

bool Multiplexer::hold_back(const std::string& session, std::string& resume) {
  auto held = held_.find(session);
  if (held == held_.end()) return false;
  std::string target = held->second;
  held_.erase(held);
  Hold& hold = holds_[target];
  hold.waiting.erase(session);
  if (!hold.waiting.empty()) {
    hold.resumes.push_back(std::move(resume));
    return true;
  }
  release(target);
  return false;
}

void Multiplexer::let_go(const std::string& session) {
  auto held = held_.find(session);
  if (held == held_.end()) return;
  std::string target = held->second;
  held_.erase(held);
  Hold& hold = holds_[target];
  hold.waiting.erase(session);
  if (hold.waiting.empty()) release(target);
}

void Multiplexer::release(const std::string& target) {
  std::vector<std::string> resumes = std::move(holds_[target].resumes);
  holds_.erase(target);
  for (std::string& resume : resumes) to_browser_(std::move(resume));
}

void Multiplexer::disconnect(ClientId id) { drop(id, true); }

void Multiplexer::drop(ClientId id, bool detach) {
  auto found = clients_.find(id);
  if (found == clients_.end()) return;
  Client client = std::move(found->second);
  clients_.erase(found);
  for (const std::string& session : client.sessions) {
    owners_.erase(session);
    let_go(session);
  }
  if (!detach) return;
  for (const std::string& context : client.contexts) call("Target.disposeBrowserContext", {{"browserContextId", context}});
  if (!client.root.empty()) call("Target.detachFromTarget", {{"sessionId", client.root}});
}

void Multiplexer::close_client(ClientId id, bool detach) {
  auto found = clients_.find(id);
  if (found == clients_.end()) return;
  std::shared_ptr<ClientSink> sink = found->second.sink;
  drop(id, detach);
  sink->close();
}

void Multiplexer::browser_gone(const std::string& reason) {
  gone_ = true;
  std::map<ClientId, Client> clients = std::move(clients_);
  std::unordered_map<std::int64_t, Pending> pending = std::move(pending_);
  clients_.clear();
  pending_.clear();
  owners_.clear();
  holds_.clear();
  held_.clear();
  targets_.clear();
  for (auto& [id, client] : clients) client.sink->close();
  for (auto& [id, waiting] : pending)
    if (waiting.purpose == Purpose::own && waiting.reply) waiting.reply(fail(reason));
}

}  // namespace nalvo::devtools
