// Routing between the browser's pipe and its clients; see the header for the model.
#include "devtools/multiplexer.hpp"

#include <charconv>

namespace nalvo::devtools {

namespace {

// A client that floods its connection before its session exists is dropped past these.
constexpr std::size_t early_message_limit = 1000;
// 16u << 20 is 16 MiB. from_client checks the message count and the byte total together, so
// passing either one closes the client before its session exists.
constexpr std::size_t early_byte_limit = 16u << 20;
// A client told to stop sending may start again once this little is left of what it queued.
constexpr std::size_t client_pipe_resume = client_pipe_limit / 2;

// Where a page a client opens in a context of its own goes: a window of its own, out of sight, so
// it does not cover the user's overlay and still draws, for screenshots and input.
constexpr int hidden_window_left = -20000;
// Both coordinates are far outside any screen, so the window exists and draws but is not seen.
// placed_out_of_sight adds them only together with newWindow set to true.
constexpr int hidden_window_top = -20000;

// refuse sends each of these texts back as the message of a -32000 error answer. close_refusal
// returns this one when the target is in user_pages_.
constexpr const char* user_page_refusal = "a página do navegador do Nalvo é do usuário: nenhum cliente a fecha";
constexpr const char* other_page_refusal = "esta página é de outro cliente: só ele a fecha";
constexpr const char* other_context_refusal = "este contexto é de outro cliente: só ele o descarta";
constexpr const char* browser_end_refusal = "o navegador do Nalvo é do usuário: nenhum cliente o encerra";

// The false last argument asks for no exception on bad text. Callers must then cope with a result
// that is not an object, and member and text_of do so by returning their empty values.
Json parse(std::string_view text) { return Json::parse(text.begin(), text.end(), nullptr, false); }

// Returns empty both when the key is absent and when its value is not a string. Every caller
// treats empty as "none".
std::string text_of(const Json& object, const char* key) {
  if (!object.is_object()) return {};
  auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Returns a function-local static null whenever something is missing, so chains like
// member(member(m, "params"), "targetInfo") need no checks in between.
const Json& member(const Json& object, const char* key) {
  static const Json none;
  if (!object.is_object()) return none;
  auto found = object.find(key);
  return found == object.end() ? none : *found;
}

}  // namespace

// discard_ may be empty; drop checks it before calling it.
Multiplexer::Multiplexer(std::function<void(std::string message, ClientId from)> to_browser, std::function<void(ClientId from)> discard)
    : to_browser_(std::move(to_browser)), discard_(std::move(discard)) {}

// Own commands draw pipe ids from the same counter as forwarded ones, so one pending_ map holds
// both and Purpose::own tells them apart. They are queued under client 0, outside any client's
// queued count.
bool Multiplexer::call(const std::string& method, Json params, Reply reply, const std::string& session) {
  if (gone_) return false;
  // For example, if a client command last took pipe id 41, this call sends id 42, and on_reply
  // hands its answer to `reply`.
  std::int64_t id = ++last_id_;
  Json message = {{"id", id}, {"method", method}, {"params", std::move(params)}};
  if (!session.empty()) message["sessionId"] = session;
  pending_[id] = Pending{0, {}, {}, Purpose::own, {}, std::move(reply)};
  to_browser_(message.dump(), 0);
  return true;
}

// The flag is set before the command is answered, so on_root_event records targets from the first
// announcement even if it arrives ahead of the reply.
void Multiplexer::discover_targets(Reply reply) {
  discovering_ = true;
  call("Target.setDiscoverTargets", {{"discover", true}}, std::move(reply));
}

ClientId Multiplexer::connect_browser_client(std::shared_ptr<ClientSink> sink) {
  return connect("Target.attachToBrowserTarget", Json::object(), std::move(sink), false, {});
}

// This makes the same attach as connect_browser_client. Only the user flag differs, and it lifts
// the close refusals and the send pause for this client.
ClientId Multiplexer::connect_shell_client(std::shared_ptr<ClientSink> sink) {
  return connect("Target.attachToBrowserTarget", Json::object(), std::move(sink), true, {});
}

// With flatten, the browser addresses this page's messages by sessionId on the shared pipe, and
// from_browser routes them through owners_.
ClientId Multiplexer::connect_page_client(const std::string& target_id, std::shared_ptr<ClientSink> sink) {
  return connect("Target.attachToTarget", {{"targetId", target_id}, {"flatten", true}}, std::move(sink), false, target_id);
}

ClientId Multiplexer::connect(const std::string& method, Json params, std::shared_ptr<ClientSink> sink, bool user,
                              const std::string& target) {
  // last_client_ starts at 0, so ids start at 1 and 0 stays free for the multiplexer's own
  // messages.
  ClientId id = ++last_client_;
  Client& client = clients_[id];
  client.sink = std::move(sink);
  client.user = user;
  client.sessions[{}] = target;  // the root's target, until the root session is known
  // If the browser is already gone, call returns false and the client is closed at once. Its id is
  // still returned, though clients_ no longer holds it.
  if (!call(method, std::move(params), [this, id](Result<Json> result) { attached(id, std::move(result)); }))
    close_client(id);
  return id;
}

void Multiplexer::attached(ClientId id, Result<Json> result) {
  // A failed attach and a reply without sessionId both give an empty session, and that closes the
  // client below.
  std::string session = result ? text_of(*result, "sessionId") : std::string();
  auto found = clients_.find(id);
  if (found == clients_.end()) {
    // It left while its session was being made.
    if (!session.empty()) call("Target.detachFromTarget", {{"sessionId", session}});
    return;
  }
  // close_client tries to detach here, but root is still empty, so no detachFromTarget is sent.
  if (session.empty()) return close_client(id);
  Client& client = found->second;
  client.root = session;
  // The target kept under the empty key is copied to the real session key before that key is
  // erased. Erasing first would lose the target.
  client.sessions[session] = client.sessions[{}];
  client.sessions.erase(std::string());
  // Only from here on does from_browser route this session's events to the client.
  owners_[session] = id;
  // The queue is moved out and its byte count reset before the replay, so from_client, which now
  // sees a root, forwards each message instead of queueing it again. The clients_ check stops the
  // replay once a replayed message, such as Browser.close, has closed the client.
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
  // Before the attach every message is only queued. The 1001st message, or one that pushes the
  // total past 16 MiB, closes the client.
  if (client.root.empty()) {
    client.early_bytes += text.size();
    client.early.emplace_back(text);
    if (client.early.size() > early_message_limit || client.early_bytes > early_byte_limit) close_client(id);
    return;
  }
  std::optional<MessageFields> fields = scan_message(text);
  // When the text does not scan, or lacks an integer id or a method, an error answer goes back. It
  // echoes the id only if one was found and never echoes sessionId.
  if (!fields || !fields->has_id || fields->method.empty()) {
    // Without an id of its own the answer has none, as the browser's.
    MessageFields none;
    if (fields && fields->has_id) none = *fields;
    none.has_session = false;
    return answer(client, none, {{"error", {{"code", -32600}, {"message", "Message must be a JSON object with an integer 'id' and a 'method'"}}}});
  }
  // A message that names no session goes to the client's root. A named session must be one the
  // client owns, so no client can speak on another client's sessions.
  std::string session = fields->has_session ? std::string(fields->session) : client.root;
  if (!client.sessions.count(session))
    return answer(client, *fields, {{"error", {{"code", -32001}, {"message", "Session with given id not found."}}}});
  // Browser.close is handled before the refusal check and never reaches the browser.
  if (fields->method == "Browser.close") return close_browser_of(id, client, *fields);
  if (std::optional<std::string> why = refusal(id, client, *fields, text)) return refuse(client, *fields, *why);
  // If the rewritten placement scans, it is forwarded in place of the original. Otherwise the
  // original goes out unchanged.
  if (fields->method == "Target.createTarget") {
    std::string placed = placed_out_of_sight(client, text);
    if (!placed.empty())
      if (std::optional<MessageFields> placed_fields = scan_message(placed)) return forward(id, client, placed, *placed_fields);
  }
  forward(id, client, text, *fields);
}

bool Multiplexer::reading_paused(ClientId id) const {
  auto found = clients_.find(id);
  return found != clients_.end() && found->second.paused;
}

// The subtraction is clamped, so reporting more bytes than were recorded leaves zero instead of
// wrapping. A paused client resumes only at or below half the limit: with the 16 MiB limit, once 8
// MiB or less remain.
void Multiplexer::written(ClientId from, std::size_t bytes) {
  auto found = clients_.find(from);
  if (found == clients_.end()) return;
  Client& client = found->second;
  client.queued -= std::min(bytes, client.queued);
  if (!client.paused || client.queued > client_pipe_resume) return;
  client.paused = false;
  client.sink->resume();
}

// Browser.crash is refused to every client that is not the user's. Page.close is checked against
// the target of the session it is sent on, and Target.closeTarget against its params.targetId. Any
// other method passes.
std::optional<std::string> Multiplexer::refusal(ClientId id, const Client& client, const MessageFields& fields,
                                                std::string_view text) const {
  std::string_view method = fields.method;
  if (method == "Browser.crash") return client.user ? std::nullopt : std::optional<std::string>(browser_end_refusal);
  if (method == "Page.close") {
    auto session = client.sessions.find(fields.has_session ? std::string(fields.session) : client.root);
    return session == client.sessions.end() ? std::nullopt : close_refusal(id, session->second);
  }
  // The targetId is read from a fresh parse of the whole message. A missing one gives an empty
  // target, which close_refusal lets through.
  if (method == "Target.closeTarget") return close_refusal(id, text_of(member(parse(text), "params"), "targetId"));
  if (method != "Target.disposeBrowserContext") return std::nullopt;
  auto holder = context_holders_.find(text_of(member(parse(text), "params"), "browserContextId"));
  // A context that no client made, or one this client made, may be disposed. So may any context
  // when the user's client asks.
  if (holder != context_holders_.end() && holder->second != id && !client.user) return other_context_refusal;
  return std::nullopt;
}

std::string Multiplexer::placed_out_of_sight(const Client& client, std::string_view text) const {
  Json message = parse(text);
  const Json& params = member(message, "params");
  // Only a page of a context of the client's own, and only when the client did not place it itself.
  if (!client.contexts.count(text_of(params, "browserContextId"))) return {};
  // Any placement the client set itself, whatever its value, leaves the command as it is.
  for (const char* placement : {"newWindow", "left", "top", "windowState", "hidden", "forTab"})
    if (params.contains(placement)) return {};
  // The context check above already needs params.browserContextId, so params exists whenever this
  // line runs.
  message["params"]["newWindow"] = true;
  message["params"]["left"] = hidden_window_left;
  message["params"]["top"] = hidden_window_top;
  return message.dump();
}

// The holder is looked up in order: the target's creator, then the maker of its browser context,
// then, recursively, the holder of its opener. targets_ fills only after discover_targets, so
// without discovery only direct creators are found. The depth cap stops an opener chain after 17
// steps.
ClientId Multiplexer::holder_of(const std::string& target, int depth) const {
  if (auto holder = page_holders_.find(target); holder != page_holders_.end()) return holder->second;
  auto info = targets_.find(target);
  if (info == targets_.end() || depth > 16) return 0;
  if (auto holder = context_holders_.find(text_of(info->second, "browserContextId")); holder != context_holders_.end())
    return holder->second;
  std::string opener = text_of(info->second, "openerId");
  return opener.empty() ? 0 : holder_of(opener, depth + 1);
}

// The user's client and an empty target always pass. A user page is refused to everyone else. A
// page held by another client is refused, while a page with no holder may be closed by any client.
std::optional<std::string> Multiplexer::close_refusal(ClientId id, const std::string& target) const {
  auto client = clients_.find(id);
  if (client == clients_.end() || client->second.user || target.empty()) return std::nullopt;
  if (user_pages_.count(target)) return user_page_refusal;
  ClientId holder = holder_of(target);
  if (holder != 0 && holder != id) return other_page_refusal;
  return std::nullopt;
}

void Multiplexer::refuse(Client& client, const MessageFields& fields, const std::string& why) {
  answer(client, fields, {{"error", {{"code", -32000}, {"message", why}}}});
}

void Multiplexer::close_browser_of(ClientId id, Client& client, const MessageFields& fields) {
  // The browser's own answer comes before it goes; here the browser stays and only this client goes.
  answer(client, fields, {{"result", Json::object()}});
  // The pages are collected first because close_client below erases this client's page_holders_
  // entries. The closes are own commands, so no answer reaches the client, and its contexts are
  // disposed through drop.
  std::vector<std::string> pages;
  for (const auto& [target, holder] : page_holders_)
    if (holder == id && !user_pages_.count(target)) pages.push_back(target);
  for (const std::string& target : pages) call("Target.closeTarget", {{"targetId", target}});
  close_client(id);
}

// The client's id is kept as the text it wrote and replaced by a fresh pipe id. For example, a
// client's id 7 may go out as 58, and on_reply writes 7 back. The session is stored only when the
// client named it.
void Multiplexer::forward(ClientId id, Client& client, std::string_view text, const MessageFields& fields) {
  std::string session = fields.has_session ? std::string(fields.session) : client.root;
  Pending pending{id, std::string(fields.id), fields.has_session ? session : std::string(), Purpose::forward, {}, {}};
  if (fields.method == "Target.createBrowserContext") {
    pending.purpose = Purpose::create_context;
  } else if (fields.method == "Target.disposeBrowserContext") {
    pending.purpose = Purpose::dispose_context;
    pending.context = text_of(member(parse(text), "params"), "browserContextId");
  } else if (fields.method == "Target.createTarget") {
    pending.purpose = Purpose::create_target;
  }
  std::int64_t pipe_id = ++last_id_;
  pending_[pipe_id] = std::move(pending);
  ++client.pending;
  // When the client named no session, the root session is handed to rewrite_message together with
  // the new pipe id. When it named one, nothing is handed over.
  std::optional<std::string_view> named = fields.has_session ? std::nullopt : std::optional<std::string_view>(session);
  std::string out = rewrite_message(text, fields, std::to_string(pipe_id), named);
  // A resume for a target that other sessions still wait on is parked in its Hold and not sent
  // now. pending_ and client.pending already count it, so its answer is routed after release.
  if (fields.method == "Runtime.runIfWaitingForDebugger" && hold_back(session, out)) return;
  send(id, client, std::move(out));
}

void Multiplexer::send(ClientId id, Client& client, std::string out) {
  // The + 1 counts the separator byte that follows each message on the pipe.
  client.queued += out.size() + 1;
  // The user's client is never paused; others are marked paused, but this message is still queued.
  if (client.queued > client_pipe_limit && !client.user) client.paused = true;
  to_browser_(std::move(out), id);
}

// An answer of the multiplexer's own to a client's command, in the form the browser would give it.
void Multiplexer::answer(Client& client, const MessageFields& fields, Json body) {
  Json message = Json::object();
  if (fields.has_id) {
    std::int64_t id = 0;
    // The client's id text is turned back into a number. The body's keys are merged after it, and
    // sessionId is echoed only when the client named one.
    std::from_chars(fields.id.data(), fields.id.data() + fields.id.size(), id);
    message["id"] = id;
  }
  message.update(body);
  if (fields.has_session) message["sessionId"] = std::string(fields.session);
  client.sink->deliver(message.dump());
}

// Replies are matched by id. Events without sessionId are root events. Session events go to the
// client that owns the session, and events on unknown sessions are dropped.
void Multiplexer::from_browser(std::string_view text) {
  std::optional<MessageFields> fields = scan_message(text);
  if (!fields) return;
  if (fields->has_id) return on_reply(text, *fields);
  if (!fields->has_session) return on_root_event(fields->method, text);
  auto owner = owners_.find(std::string(fields->session));
  if (owner == owners_.end()) return;
  ClientId id = owner->second;
  Client& client = clients_.at(id);
  // The child session is registered before delivery, so a message the client sends in reaction
  // already finds it in sessions.
  if (fields->method == "Target.attachedToTarget") on_child_attached(id, client, text);
  bool root = fields->session == client.root;
  // Root-session events go through rewrite_message with an empty session, as root replies do in
  // on_reply. Child-session events go as the browser sent them.
  client.sink->deliver(root ? rewrite_message(text, *fields, {}, "") : std::string(text));
  // The detach is handled after delivery, so the client still gets the event for the session being
  // forgotten.
  if (fields->method == "Target.detachedFromTarget") on_child_detached(client, text);
}

void Multiplexer::on_reply(std::string_view text, const MessageFields& fields) {
  std::int64_t pipe_id = 0;
  std::from_chars(fields.id.data(), fields.id.data() + fields.id.size(), pipe_id);
  auto found = pending_.find(pipe_id);
  // Unknown pipe ids are ignored; drop erases the entries of clients that left.
  if (found == pending_.end()) return;
  Pending pending = std::move(found->second);
  pending_.erase(found);
  // An error becomes a failure carrying its message, or the whole error JSON when it has no
  // message. A missing result becomes an empty object.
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
  if (client != clients_.end()) --client->second.pending;
  if (pending.purpose == Purpose::create_context) {
    std::string context = text_of(member(parse(text), "result"), "browserContextId");
    // A context made for a client that has since left is disposed at once. drop keeps
    // create_context entries for exactly this case.
    if (!context.empty() && client == clients_.end()) call("Target.disposeBrowserContext", {{"browserContextId", context}});
    else if (!context.empty()) {
      client->second.contexts.insert(context);
      context_holders_[context] = pending.client;
    }
  } else if (pending.purpose == Purpose::dispose_context && client != clients_.end()) {
    // The context is forgotten only when the disposal succeeded.
    if (member(parse(text), "error").is_null()) {
      client->second.contexts.erase(pending.context);
      context_holders_.erase(pending.context);
    }
  } else if (pending.purpose == Purpose::create_target && client != clients_.end()) {
    std::string target = text_of(member(parse(text), "result"), "targetId");
    // Pages the user's client creates join user_pages_. Others are recorded with their creator for
    // the close checks.
    if (!target.empty() && client->second.user) user_pages_.insert(target);
    else if (!target.empty()) page_holders_[target] = pending.client;
  }
  if (client == clients_.end()) return;
  // A reply on the client's root session is rewritten with an empty session, and every reply gets
  // the client's id back in place of the pipe id.
  bool root = fields.has_session && fields.session == client->second.root;
  client->second.sink->deliver(rewrite_message(text, fields, pending.id, root ? std::optional<std::string_view>("") : std::nullopt));
}

void Multiplexer::on_root_event(std::string_view method, std::string_view text) {
  if (method == "Target.targetCreated" || method == "Target.targetInfoChanged") {
    const Json message = parse(text);
    const Json& info = member(member(message, "params"), "targetInfo");
    std::string target = text_of(info, "targetId");
    // Announcements before discover_targets, or without a targetId, are ignored. A
    // targetInfoChanged replaces the stored info whole.
    if (!discovering_ || target.empty()) return;
    targets_[target] = info;
    // The browser's first page is the one its first window, the embedded one, shows.
    if (!first_page_seen_ && text_of(info, "type") == "page") {
      first_page_seen_ = true;
      user_pages_.insert(target);
    }
  } else if (method == "Target.targetDestroyed") {
    // Destruction clears every record of the target, including its user-page mark.
    std::string target = text_of(member(parse(text), "params"), "targetId");
    targets_.erase(target);
    page_holders_.erase(target);
    user_pages_.erase(target);
  } else if (method == "Target.detachedFromTarget") {
    // A client's own session ended in the browser: its page closed, or the browser let it go.
    auto owner = owners_.find(text_of(member(parse(text), "params"), "sessionId"));
    if (owner == owners_.end()) return;
    auto client = clients_.find(owner->second);
    // Only the loss of a client's root session closes the client. detach is false because the
    // browser has already ended that session. Child detaches are handled in from_browser.
    if (client != clients_.end() && client->second.root == owner->first) close_client(owner->second, false);
  }
}

// Child sessions are added to owners_ so their events route to this client. A child that waits for
// the debugger starts or joins the Hold of its target, which is keyed by target because sessions
// of several clients can wait on one target.
void Multiplexer::on_child_attached(ClientId id, Client& client, std::string_view text) {
  const Json params = member(parse(text), "params");
  std::string session = text_of(params, "sessionId");
  if (session.empty()) return;
  owners_[session] = id;
  client.sessions[session] = text_of(member(params, "targetInfo"), "targetId");
  const Json& waiting = member(params, "waitingForDebugger");
  std::string target = text_of(member(params, "targetInfo"), "targetId");
  if (waiting.is_boolean() && waiting.get<bool>() && !target.empty()) {
    holds_[target].waiting.insert(session);
    held_[session] = target;
  }
}

void Multiplexer::on_child_detached(Client& client, std::string_view text) {
  std::string session = text_of(member(parse(text), "params"), "sessionId");
  // The root is kept here; its loss goes through on_root_event instead.
  if (session.empty() || session == client.root) return;
  client.sessions.erase(session);
  owners_.erase(session);
  let_go(session);
}

// For example, take a target waited on by sessions A and B. A's resume is parked. B's resume
// empties the waiting set, so release sends A's resume and then forward sends B's.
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

// When the departing session was the last waiter, the parked resumes of the others go out without
// one from this session.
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
  // The parked resumes go out under id 0, so none is added to a client's queued bytes.
  std::vector<std::string> resumes = std::move(holds_[target].resumes);
  holds_.erase(target);
  for (std::string& resume : resumes) to_browser_(std::move(resume), 0);
}

void Multiplexer::disconnect(ClientId id) { drop(id, true); }

void Multiplexer::drop(ClientId id, bool detach) {
  auto found = clients_.find(id);
  if (found == clients_.end()) return;
  // The client is moved out and erased first, so nothing called below finds it any more.
  Client client = std::move(found->second);
  clients_.erase(found);
  // What it still has waiting goes with it; answers that come later find nobody and are dropped.
  if (discard_) discard_(id);
  // create_context entries stay, so on_reply can dispose a context that is made after the client
  // left.
  if (client.pending > 0)
    std::erase_if(pending_, [id](const auto& entry) {
      return entry.second.client == id && entry.second.purpose != Purpose::create_context;
    });
  // sessions holds the root as well as every child, and each one is released from owners_ and from
  // any hold.
  for (const auto& [session, target] : client.sessions) {
    owners_.erase(session);
    let_go(session);
  }
  for (const std::string& context : client.contexts) context_holders_.erase(context);
  std::erase_if(page_holders_, [id](const auto& entry) { return entry.second == id; });
  // Without detach, the contexts stay in the browser too; only the multiplexer forgets them.
  if (!detach) return;
  for (const std::string& context : client.contexts) call("Target.disposeBrowserContext", {{"browserContextId", context}});
  if (!client.root.empty()) call("Target.detachFromTarget", {{"sessionId", client.root}});
}

void Multiplexer::close_client(ClientId id, bool detach) {
  auto found = clients_.find(id);
  if (found == clients_.end()) return;
  // The sink is copied first because drop destroys the Client that owned it. close() comes last,
  // so the sink sees a client that is already forgotten.
  std::shared_ptr<ClientSink> sink = found->second.sink;
  drop(id, detach);
  sink->close();
}

void Multiplexer::dropped_from_browser(const std::optional<std::string>& id, std::size_t limit) {
  std::int64_t pipe_id = 0;
  // Only a numeric id can be matched; a dropped event, or an id that does not parse, is ignored.
  // The text gives the limit in MiB, so a limit of 256 << 20 reads 256.
  if (!id || std::from_chars(id->data(), id->data() + id->size(), pipe_id).ec != std::errc()) return;
  auto found = pending_.find(pipe_id);
  if (found == pending_.end()) return;
  Pending pending = std::move(found->second);
  pending_.erase(found);
  std::string why = "a resposta do navegador passou do limite de " + std::to_string(limit >> 20) + " MiB e foi descartada";
  if (pending.purpose == Purpose::own) {
    if (pending.reply) pending.reply(fail(why));
    return;
  }
  auto client = clients_.find(pending.client);
  if (client == clients_.end()) return;
  --client->second.pending;
  std::int64_t client_id = 0;
  std::from_chars(pending.id.data(), pending.id.data() + pending.id.size(), client_id);
  Json message = {{"id", client_id}, {"error", {{"code", -32000}, {"message", why}}}};
  // An empty stored session means the root, and root replies carry no sessionId.
  if (!pending.session.empty()) message["sessionId"] = pending.session;
  client->second.sink->deliver(message.dump());
}

void Multiplexer::browser_gone(const std::string& reason) {
  gone_ = true;
  // Everything is moved out or cleared before any callback runs. gone_ is already set, so a reply
  // that calls call() gets false.
  std::map<ClientId, Client> clients = std::move(clients_);
  std::unordered_map<std::int64_t, Pending> pending = std::move(pending_);
  clients_.clear();
  pending_.clear();
  owners_.clear();
  page_holders_.clear();
  context_holders_.clear();
  user_pages_.clear();
  holds_.clear();
  held_.clear();
  targets_.clear();
  for (auto& [id, client] : clients) client.sink->close();
  for (auto& [id, waiting] : pending)
    if (waiting.purpose == Purpose::own && waiting.reply) waiting.reply(fail(reason));
}

}  // namespace nalvo::devtools
