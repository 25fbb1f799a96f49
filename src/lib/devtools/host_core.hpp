// The host's state on its own thread: the browser that runs, those still ending, and the shell's sinks.
#pragma once

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <deque>
#include <memory>
#include <thread>
#include <vector>

#include "devtools/devtools_host.hpp"
#include "devtools/multiplexer.hpp"
#include "devtools/pipe_frames.hpp"
#include "platform/process_child.hpp"

namespace nalvo::devtools {

// Shared by every asynchronous handler that touches it, so it lives until the last read, write,
// wait or timer handler has run.
struct RunningBrowser : std::enable_shared_from_this<RunningBrowser> {
  explicit RunningBrowser(boost::asio::io_context& io) : exit_watch(io), pipe(io), kill_timer(io) {}

  platform::ChildProcess child;
  boost::asio::posix::stream_descriptor exit_watch;
  boost::asio::local::stream_protocol::socket pipe;
  // As large as the clients' own WebSocket libraries take (Playwright, puppeteer: 256 MiB).
  PipeFrames frames{256u << 20};
  // The read chunk is 1 MiB; a single message may grow to the 256 MiB frame limit.
  std::vector<char> buffer = std::vector<char>(1u << 20);
  struct Frame {
    // Already framed for the pipe, and kept as is until the write of it completes.
    std::string bytes;
    ClientId from = 0;
  };
  std::deque<Frame> outgoing;
  // While true, outgoing.front() is being written and must not be removed.
  bool writing = false;
  std::unique_ptr<Multiplexer> multiplexer;
  std::unique_ptr<Endpoint> endpoint;
  // Null once answered.
  std::function<void(Result<std::uint32_t>)> started;
  std::function<void(const std::string&)> ended;
  BrowserFacts facts;
  // The fact replies still awaited; at zero the endpoint is served.
  int facts_missing = 2;
  bool stopped = false;
  boost::asio::steady_timer kill_timer;
};

// The owner-thread client's other half, on the host's thread.
class LocalSink : public ClientSink {
 public:
  LocalSink(std::weak_ptr<LocalClient> client, DevToolsHost::Post post) : client_(std::move(client)), post_(std::move(post)) {}
  void deliver(std::string message) override;
  void close() override;

  // Set by local_joins; only messages for the current browser are passed on.
  std::weak_ptr<RunningBrowser> browser;
  // The multiplexer's id for this sink, given when it joins.
  ClientId id = 0;

 private:
  std::weak_ptr<LocalClient> client_;
  DevToolsHost::Post post_;
};

class HostCore : public std::enable_shared_from_this<HostCore> {
 public:
  explicit HostCore(DevToolsHost::Post post) : post(std::move(post)) {}

  void begin(DevToolsHost::Launch launch, std::function<void(Result<std::uint32_t>)> started,
             std::function<void(const std::string&)> ended);
  void stop_current();
  void shut_down();
  void local_message(LocalSink& sink, const std::string& message);
  void local_left(LocalSink& sink);
  void local_joins(const std::shared_ptr<LocalSink>& sink);

  boost::asio::io_context io;
  // Keeps io.run() from returning while idle; only io.stop() ends the thread.
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work = boost::asio::make_work_guard(io);
  DevToolsHost::Post post;
  std::thread thread;

 private:
  void spawn(std::shared_ptr<RunningBrowser> browser, DevToolsHost::Launch launch);
  void read_pipe(std::shared_ptr<RunningBrowser> browser);
  void write_pipe(std::shared_ptr<RunningBrowser> browser);
  void watch_exit(std::shared_ptr<RunningBrowser> browser);
  void learn_facts(std::shared_ptr<RunningBrowser> browser);
  void fact_known(const std::shared_ptr<RunningBrowser>& browser);
  void ended(const std::shared_ptr<RunningBrowser>& browser, const std::string& how);
  void disconnect(RunningBrowser& browser);
  // Forgets the frames `from` queued that are not being written yet.
  void discard(RunningBrowser& browser, ClientId from);
  void stop_soon();

  // The browser that begin set up last; null after a stop, an end or a failed start.
  std::shared_ptr<RunningBrowser> current_;
  // Stopped browsers whose exit has not been seen yet; starts wait until this is empty.
  std::vector<std::shared_ptr<RunningBrowser>> ending_;
  // Starts deferred until ending_ empties; each checks that its browser is still current.
  std::deque<std::function<void()>> after_ending_;
  // Once set, the end of the last browser stops the io_context.
  bool shutting_down_ = false;
};

}  // namespace nalvo::devtools
