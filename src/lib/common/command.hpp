// A named command from the page: its call, its answer, its argument decoding and its entry.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/app_handle.hpp"
#include "common/json.hpp"
#include "common/result.hpp"
#include "common/state_registry.hpp"

namespace nalvo {

// One-shot answer channel: the first answer counts, later ones are dropped.
class CommandAnswer {
 public:
  using Reply = std::function<void(bool resolved, const Json& value)>;
  explicit CommandAnswer(Reply reply)
      : reply_(std::make_shared<Reply>(std::move(reply))), answered_(std::make_shared<std::atomic<bool>>(false)) {}

  void resolve(const Json& value) const { answer(true, value); }
  void reject(const Json& value) const { answer(false, value); }
  bool answered() const { return answered_->load(); }

 private:
  void answer(bool resolved, const Json& value) const {
    if (answered_->exchange(true)) return;
    (*reply_)(resolved, value);
  }
  std::shared_ptr<Reply> reply_;
  std::shared_ptr<std::atomic<bool>> answered_;
};

struct CommandCall {
  std::string name;
  Json args;  // the page's argument object
  CommandAnswer answer;
};

// Raised while decoding a call; the dispatcher turns it into the call's rejection.
struct CommandDecodeError {
  std::string text;
};

using TextMap = std::map<std::string, std::string>;
using TextListMap = std::map<std::string, std::vector<std::string>>;

// Reads the page's arguments by camelCase key; other members are ignored.
class CommandArgs {
 public:
  CommandArgs(std::string command, const Json& args) : command_(std::move(command)), args_(args) {}

  std::string text(const char* key) const;
  std::optional<std::string> optional_text(const char* key) const;
  std::uint16_t u16(const char* key) const;
  TextMap text_map(const char* key) const;
  TextListMap text_list_map(const char* key) const;

  [[noreturn]] void reject(const char* key, const std::string& reason) const;
  const std::string& command() const { return command_; }

 private:
  const Json* member(const char* key) const;
  std::string command_;
  const Json& args_;
};

using CommandOutcome = Result<Json>;

// Runs `body`; a failure raised inside becomes an error outcome with the shell's rejection text.
CommandOutcome outcome_of(const std::string& command, const std::function<CommandOutcome()>& body);
// Resolves with the value, or rejects with the error text.
void answer_with(const CommandAnswer& answer, const CommandOutcome& outcome);

// The answer of a call whose entry left it to later work: sent once, from any thread.
class CommandReply {
 public:
  CommandReply(std::string command, CommandAnswer answer) : command_(std::move(command)), answer_(std::move(answer)) {}
  void send(const CommandOutcome& outcome) const { answer_with(answer_, outcome); }
  // Sends the outcome of `body`; a failure raised inside it is sent as the rejection.
  void run(const std::function<CommandOutcome()>& body) const { send(outcome_of(command_, body)); }

 private:
  std::string command_;
  CommandAnswer answer_;
};

// What one command entry's body sees: the shell, the shared state and the arguments.
class CommandContext {
 public:
  CommandContext(AppHandle& app, const StateRegistry& states, const CommandCall& call)
      : app(app), args(call.name, call.args), states_(states), call_(call) {}

  // Takes the answer away from the dispatcher, for work that answers later or on another thread.
  // The entry then returns `answered_later()`, which the dispatcher drops.
  CommandReply answer_later() {
    answers_later_ = true;
    return CommandReply(call_.name, call_.answer);
  }
  bool answers_later() const { return answers_later_; }
  static CommandOutcome answered_later() { return Json(nullptr); }

  // The registered object of type T, declared under `key`; unregistered state rejects the call.
  template <class T>
  T& state(const char* key) const {
    auto object = states_.get<T>();
    if (!object) {
      throw CommandDecodeError{std::string("state not managed for field `") + key + "` on command `" +
                               args.command() + "`"};
    }
    return *object;
  }

  AppHandle& app;
  CommandArgs args;

 private:
  const StateRegistry& states_;
  const CommandCall& call_;
  bool answers_later_ = false;
};

struct CommandEntry {
  const char* name;
  bool asynchronous;  // runs on the shell's asynchronous pool
  CommandOutcome (*run)(CommandContext& context);
};

// Result kinds: how a body's value becomes the JSON that resolves the call.
inline CommandOutcome as_outcome(Status status) {
  if (!status) return std::move(status).take_error();
  return Json(nullptr);
}
inline CommandOutcome as_outcome(Result<std::optional<std::string>> text) {
  if (!text) return std::move(text).take_error();
  if (!text.value()) return Json(nullptr);
  return Json(*text.value());
}
template <class T>
CommandOutcome as_outcome(Result<T> value) {
  if (!value) return std::move(value).take_error();
  return Json(std::move(value).value());
}

}  // namespace nalvo
