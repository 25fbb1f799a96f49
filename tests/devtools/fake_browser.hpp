// A stand-in for the browser's end of the pipe: it records what reaches it and answers the commands
// the multiplexer and its clients send, as the browser would, when pumped.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/json.hpp"

namespace nalvo::devtools::testing {

class FakeBrowser {
 public:
  // Messages the browser got, parsed, in order.
  std::vector<Json> received;
  // Answers to send back, filled by pump().
  std::function<void(std::string message)> to_multiplexer;
  // Commands left unanswered (for tests that answer by hand); by method.
  std::vector<std::string> silent_methods;

  // What the multiplexer writes to the pipe.
  void take(std::string message) { inbox_.push_back(std::move(message)); }

  // Answers every message that came in, and those their answers bring about.
  void pump() {
    while (!inbox_.empty()) {
      std::string text = std::move(inbox_.front());
      inbox_.pop_front();
      answer(Json::parse(text));
    }
  }

  // A message the browser sends of its own accord.
  void send(const Json& message) { to_multiplexer(message.dump()); }

  // The last command of `method` the browser got.
  Json last(const std::string& method) const {
    for (auto it = received.rbegin(); it != received.rend(); ++it)
      if (it->value("method", std::string()) == method) return *it;
    return nullptr;
  }
  int count(const std::string& method) const {
    int n = 0;
    for (const Json& message : received) n += message.value("method", std::string()) == method;
    return n;
  }

  std::map<std::string, std::string> page_targets = {{"PAGE-1", "http://a/"}};

 private:
  void reply(const Json& command, Json result) {
    Json message = {{"id", command["id"]}, {"result", std::move(result)}};
    if (command.contains("sessionId")) message["sessionId"] = command["sessionId"];
    send(message);
  }

  void answer(const Json& command) {
    received.push_back(command);
    std::string method = command.value("method", std::string());
    for (const std::string& silent : silent_methods)
      if (silent == method) return;
    const Json params = command.value("params", Json::object());
    if (method == "Target.attachToBrowserTarget") {
      std::string session = "BROWSER-SESSION-" + std::to_string(++sessions_);
      send({{"method", "Target.attachedToTarget"},
            {"params", {{"sessionId", session}, {"targetInfo", {{"targetId", "BROWSER"}, {"type", "browser"}}}, {"waitingForDebugger", false}}}});
      return reply(command, {{"sessionId", session}});
    }
    if (method == "Target.attachToTarget") {
      std::string target = params.value("targetId", std::string());
      if (!page_targets.count(target)) {
        Json error = {{"id", command["id"]}, {"error", {{"code", -32602}, {"message", "No target with given id found"}}}};
        return send(error);
      }
      std::string session = "PAGE-SESSION-" + std::to_string(++sessions_);
      send({{"method", "Target.attachedToTarget"},
            {"params", {{"sessionId", session}, {"targetInfo", {{"targetId", target}, {"type", "page"}}}, {"waitingForDebugger", false}}}});
      return reply(command, {{"sessionId", session}});
    }
    if (method == "Target.setDiscoverTargets") {
      for (const auto& [id, url] : page_targets)
        send({{"method", "Target.targetCreated"}, {"params", {{"targetInfo", {{"targetId", id}, {"type", "page"}, {"title", "t"}, {"url", url}}}}}});
      send({{"method", "Target.targetCreated"}, {"params", {{"targetInfo", {{"targetId", "UI"}, {"type", "browser_ui"}, {"url", "chrome://x/"}}}}}});
      return reply(command, Json::object());
    }
    if (method == "Browser.getVersion")
      return reply(command, {{"protocolVersion", "1.3"}, {"product", "Chrome/1.2.3"}, {"revision", "@abc"},
                             {"userAgent", "Mozilla/5.0 Test"}, {"jsVersion", "9.9"}});
    if (method == "Target.getTargetInfo") return reply(command, {{"targetInfo", {{"targetId", "BROWSER-ID"}, {"type", "browser"}}}});
    if (method == "Target.createTarget") {
      std::string id = "NEW-" + std::to_string(++targets_);
      page_targets[id] = params.value("url", std::string());
      send({{"method", "Target.targetCreated"}, {"params", {{"targetInfo", {{"targetId", id}, {"type", "page"}, {"title", ""}, {"url", page_targets[id]}}}}}});
      return reply(command, {{"targetId", id}});
    }
    if (method == "Target.createBrowserContext") return reply(command, {{"browserContextId", "CONTEXT-" + std::to_string(++contexts_)}});
    if (method == "Runtime.evaluate") return reply(command, {{"result", {{"type", "string"}, {"value", params.value("expression", std::string())}}}});
    reply(command, Json::object());
  }

  std::deque<std::string> inbox_;
  int sessions_ = 0;
  int targets_ = 0;
  int contexts_ = 0;
};

}  // namespace nalvo::devtools::testing
