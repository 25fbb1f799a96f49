// The shell's own DevTools connection to the overlay browser, over the socket it gave the child as fds 3 and 4.
#pragma once

#include <QObject>
#include <functional>
#include <map>
#include <string>

#include "common/json.hpp"
#include "common/result.hpp"
#include "browser/devtools_frames.hpp"

class QSocketNotifier;

namespace nalvo::app {

class DevToolsPipe : public QObject {
 public:
  using Reply = std::function<void(Result<Json> result)>;
  using EventHandler = std::function<void(const std::string& method, const Json& params, const std::string& session)>;

  // Takes over `socket`, the shell's end of the pair; GUI thread. Replies and events may ask for the
  // pipe's end, but only with deleteLater: it is still reading when they run.
  explicit DevToolsPipe(int socket, QObject* parent = nullptr);
  ~DevToolsPipe() override;

  // Sends one command, to the browser or to an attached `session`; `reply` gets its result or error text.
  void call(const std::string& method, Json params, const std::string& session = {}, Reply reply = {});
  void on_event(EventHandler handler) { on_event_ = std::move(handler); }
  // Stops reading and drops every handler and waiting reply unheard: their owner is going away.
  void forget();

 private:
  void read_available();
  void write_pending();
  void receive(const std::string& text);
  void disconnect(const std::string& reason);

  int socket_;
  QSocketNotifier* reader_;
  QSocketNotifier* writer_;
  DevToolsFrames frames_;
  std::string outgoing_;
  int last_id_ = 0;
  std::map<int, Reply> replies_;
  EventHandler on_event_;
};

}  // namespace nalvo::app
