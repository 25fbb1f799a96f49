// The overlay browser as a child process: started with the DevTools socket as fds 3 and 4, ended with the application.
#pragma once

#include <QObject>
#include <functional>
#include <string>
#include <vector>

#include "common/result.hpp"

class QProcess;

namespace nalvo::app {

class DevToolsPipe;

class BrowserProcess : public QObject {
 public:
  // `on_exit` gets a description of how the process ended; it runs on the GUI thread.
  explicit BrowserProcess(std::function<void(const std::string& how)> on_exit, QObject* parent = nullptr);
  ~BrowserProcess() override;

  // GUI thread: the spawning thread must live as long as the application, for the parent-death signal.
  Status start(const std::string& program, const std::vector<std::string>& arguments);
  // Ends the browser now: asks it to quit and kills it after 3 s; its exit is no longer reported.
  // Before it returns the browser has let go of its profile, so another one may start on it.
  void stop();
  DevToolsPipe& pipe() { return *pipe_; }
  std::uint32_t pid() const;

 private:
  QProcess* process_;
  DevToolsPipe* pipe_ = nullptr;
  std::function<void(const std::string& how)> on_exit_;
};

}  // namespace nalvo::app
