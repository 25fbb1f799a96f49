// The browser's life on the host's thread: bind, spawn, learn its facts, serve, and end it.
#include "devtools/devtools_host.hpp"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <algorithm>
#include <cerrno>
#include <utility>

#include "common/log.hpp"
#include "devtools/host_core.hpp"
#include "platform/socket_fd.hpp"

namespace nalvo::devtools {

namespace asio = boost::asio;

namespace {

// The delay between the SIGTERM that stop_current sends and the SIGKILL that follows if the
// browser has not exited by then.
constexpr auto kill_after = std::chrono::seconds(3);

// Builds the text passed to `started` or `ended`: a signal end gets the signal wording, otherwise
// the exit code is appended, for example code 1 gives the code text ending in "1".
std::string exit_description(const platform::ChildEnd& end) {
  return end.by_signal ? "o Chromium foi encerrado por um sinal"
                       : "o Chromium terminou com o código " + std::to_string(end.code);
}

}  // namespace

// The thread runs the io_context until stop_soon stops it; HostCore's work guard keeps run() from
// returning while there is nothing queued.
DevToolsHost::DevToolsHost(Post to_owner) : core_(std::make_shared<HostCore>(std::move(to_owner))) {
  core_->thread = std::thread([core = core_.get()] { core->io.run(); });
}

// shut_down runs on the host thread and the join waits until io stops, which happens only after
// every ending browser has exited, so this can take up to kill_after and then the SIGKILL.
DevToolsHost::~DevToolsHost() {
  asio::post(core_->io, [core = core_.get()] { core->shut_down(); });
  core_->thread.join();
}

// Everything moves to the host thread; the lambda is mutable so that the moved-in callbacks can be
// moved again into begin.
void DevToolsHost::start(Launch launch, std::function<void(Result<std::uint32_t>)> started,
                         std::function<void(const std::string&)> ended) {
  asio::post(core_->io, [core = core_.get(), launch = std::move(launch), started = std::move(started),
                         ended = std::move(ended)]() mutable {
    core->begin(std::move(launch), std::move(started), std::move(ended));
  });
}

void DevToolsHost::stop() {
  asio::post(core_->io, [core = core_.get()] { core->stop_current(); });
}

// The client is built on the caller's thread, but whether its sink joins the browser or is closed
// is decided later, in local_joins on the host thread.
std::shared_ptr<LocalClient> DevToolsHost::connect() {
  std::shared_ptr<LocalClient> client(new LocalClient(core_, core_->post));
  client->sink_ = std::make_shared<LocalSink>(client, core_->post);
  asio::post(core_->io, [core = core_.get(), sink = client->sink_] { core->local_joins(sink); });
  return client;
}

void HostCore::begin(DevToolsHost::Launch launch, std::function<void(Result<std::uint32_t>)> started,
                     std::function<void(const std::string&)> ended) {
  // A running browser is stopped first, which puts it in ending_ so that the new one waits for its
  // profile.
  if (current_) stop_current();
  auto browser = std::make_shared<RunningBrowser>(io);
  browser->started = std::move(started);
  browser->ended = std::move(ended);
  // The raw pointer is used because the multiplexer and its callbacks are owned by this browser
  // and cannot outlive it; write_pipe takes a shared pointer from it.
  RunningBrowser* raw = browser.get();
  browser->multiplexer = std::make_unique<Multiplexer>(
      [this, raw](std::string message, ClientId from) {
        // Frames are queued with their sender and a write chain starts only when none runs, so
        // frames reach the pipe one at a time and in order.
        raw->outgoing.push_back({pipe_frame(message), from});
        if (!raw->writing) write_pipe(raw->shared_from_this());
      },
      [this, raw](ClientId from) { discard(*raw, from); });
  if (launch.port) {
    browser->endpoint = std::make_unique<Endpoint>(io, *browser->multiplexer, launch.admit);
    Status bound = browser->endpoint->listen(*launch.port);
    if (!bound) {
      // Exchanging `started` for null marks it answered; nothing has been made current, so this
      // browser is simply dropped.
      post([started = std::exchange(browser->started, nullptr), bound] { started(fail(bound.error())); });
      return;
    }
  }
  current_ = browser;
  // The earlier browser may still hold the profile: this one starts once it has let go.
  if (!ending_.empty()) {
    // By the time the queued task runs, another start or a stop may have replaced this browser, so
    // it is spawned only if it is still current.
    after_ending_.push_back([this, browser, launch = std::move(launch)]() mutable {
      if (browser == current_) spawn(browser, std::move(launch));
    });
    return;
  }
  spawn(browser, std::move(launch));
}

void HostCore::spawn(std::shared_ptr<RunningBrowser> browser, DevToolsHost::Launch launch) {
  // pair[0] stays with the host as the pipe, and pair[1] is handed to the child; the host closes
  // its copy of pair[1] whatever the spawn returned.
  int pair[2] = {-1, -1};
  // Starts as a failure, so every path below either replaces it or reports its error.
  Result<platform::ChildProcess> child = fail("");
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    child = fail(platform::system_error_text(errno));
  } else {
    child = platform::spawn_with_socket(launch.program, launch.arguments, pair[1]);
    ::close(pair[1]);
  }
  // On failure, the host end is closed, the browser stops being current, its endpoint is closed
  // and `started` is answered with the reason.
  if (!child) {
    if (pair[0] >= 0) ::close(pair[0]);
    current_.reset();
    if (browser->endpoint) browser->endpoint->close();
    post([started = std::exchange(browser->started, nullptr), why = child.error()] { started(fail("o Chromium não iniciou: " + why)); });
    return;
  }
  browser->child = *child;
  browser->pipe.assign(asio::local::stream_protocol(), pair[0]);
  browser->exit_watch.assign(child->exit_watch);
  // Reading starts before learn_facts sends its calls, so that their replies are read.
  read_pipe(browser);
  watch_exit(browser);
  learn_facts(browser);
}

// Sends two calls whose replies each count down facts_missing, which starts at 2. The weak pointer
// keeps a stopped browser from being held alive by its pending replies. A failed reply never
// counts down, so the endpoint is not served and `started` is answered only when the browser ends.
void HostCore::learn_facts(std::shared_ptr<RunningBrowser> browser) {
  Multiplexer& multiplexer = *browser->multiplexer;
  multiplexer.discover_targets();
  std::weak_ptr<RunningBrowser> weak = browser;
  multiplexer.call("Browser.getVersion", Json::object(), [this, weak](Result<Json> version) {
    auto browser = weak.lock();
    if (!browser || !version) return;
    browser->facts.version = *version;
    fact_known(browser);
  });
  multiplexer.call("Target.getTargetInfo", Json::object(), [this, weak](Result<Json> info) {
    auto browser = weak.lock();
    if (!browser || !info) return;
    // A missing targetInfo or targetId gives an empty id.
    browser->facts.browser_id = info->value("targetInfo", Json::object()).value("targetId", std::string());
    fact_known(browser);
  });
}

void HostCore::fact_known(const std::shared_ptr<RunningBrowser>& browser) {
  // The count goes 2, 1, 0; only at zero, and only for the current browser, is the endpoint served
  // and the pid reported.
  if (--browser->facts_missing > 0 || browser != current_) return;
  if (browser->endpoint) browser->endpoint->serve(browser->facts);
  post([started = std::exchange(browser->started, nullptr), pid = static_cast<std::uint32_t>(browser->child.pid)] { started(pid); });
}

void HostCore::read_pipe(std::shared_ptr<RunningBrowser> browser) {
  // Reads up to one buffer, 1 MiB, at a time; PipeFrames splits the bytes into whole messages and
  // reports those that exceed its limit.
  browser->pipe.async_read_some(asio::buffer(browser->buffer), [this, browser](boost::system::error_code error, std::size_t got) {
    if (error) return disconnect(*browser);
    std::vector<std::string> messages;
    std::vector<DroppedFrame> dropped;
    browser->frames.add(std::string_view(browser->buffer.data(), got), messages, dropped);
    for (const DroppedFrame& frame : dropped) {
      // The limit is in bytes; shifting by 20 gives MiB, so 256 MiB prints as 256.
      log_error("[devtools] mensagem do navegador descartada: passou do limite de " +
                std::to_string(browser->frames.limit() >> 20) + " MiB\n");
      browser->multiplexer->dropped_from_browser(frame.id, browser->frames.limit());
    }
    for (std::string& message : messages) {
      browser->multiplexer->from_browser(message);
      std::string().swap(message);  // a large reply is let go as soon as it is passed on
      // Passing a message on can lead to disconnect, and then no more messages are passed and no
      // further read is started.
      if (!browser->pipe.is_open()) return;
    }
    read_pipe(browser);
  });
}

// Writes only the front frame and calls itself again when it completes; `writing` is true from the
// start of a write until the queue is found empty or the pipe closed.
void HostCore::write_pipe(std::shared_ptr<RunningBrowser> browser) {
  if (browser->outgoing.empty() || !browser->pipe.is_open()) {
    browser->writing = false;
    return;
  }
  browser->writing = true;
  asio::async_write(browser->pipe, asio::buffer(browser->outgoing.front().bytes),
                    [this, browser](boost::system::error_code error, std::size_t) {
                      if (error || !browser->pipe.is_open()) return disconnect(*browser);
                      RunningBrowser::Frame sent = std::move(browser->outgoing.front());
                      browser->outgoing.pop_front();
                      // The sender's byte count is reported only after the frame has been fully
                      // written.
                      browser->multiplexer->written(sent.from, sent.bytes.size());
                      write_pipe(browser);
                    });
}

void HostCore::discard(RunningBrowser& browser, ClientId from) {
  // Frames from client id 0 are never dropped here.
  if (from == 0) return;
  auto first = browser.outgoing.begin();
  if (browser.writing && first != browser.outgoing.end()) ++first;  // in flight: the write points into it
  browser.outgoing.erase(std::remove_if(first, browser.outgoing.end(), [from](const RunningBrowser::Frame& frame) { return frame.from == from; }),
                         browser.outgoing.end());
}

// The pipe broke or closed: the browser is gone for every client, whatever its process does next.
void HostCore::disconnect(RunningBrowser& browser) {
  // Closing twice does nothing: read errors, write errors, ended and stop_current can all reach
  // this.
  if (!browser.pipe.is_open()) return;
  // What waits to go out stays until the browser goes: a write in flight may still point into it.
  boost::system::error_code ignored;
  browser.pipe.close(ignored);
  if (browser.endpoint) browser.endpoint->close();
  browser.multiplexer->browser_gone("conexão DevTools encerrada");
}

void HostCore::watch_exit(std::shared_ptr<RunningBrowser> browser) {
  // The descriptor becomes readable when the child ends; operation_aborted comes from ended
  // closing it.
  browser->exit_watch.async_wait(asio::posix::stream_descriptor::wait_read, [this, browser](boost::system::error_code error) {
    if (error == asio::error::operation_aborted) return;
    std::optional<platform::ChildEnd> end = platform::reap_child(browser->child.pid);
    // Not reaped yet, so the wait is armed again.
    if (!end) return watch_exit(browser);
    ended(browser, exit_description(*end));
  });
}

// A browser that is no longer current, because it was stopped or replaced, ends silently. A
// current one answers a pending `started` with a failure, or else calls `ended`.
void HostCore::ended(const std::shared_ptr<RunningBrowser>& browser, const std::string& how) {
  browser->kill_timer.cancel();
  boost::system::error_code ignored;
  browser->exit_watch.close(ignored);
  disconnect(*browser);
  if (browser == current_) {
    current_.reset();
    if (browser->started) post([started = std::exchange(browser->started, nullptr), how] { started(fail(how + " ao iniciar")); });
    else post([ended = browser->ended, how] { ended(how); });
  }
  std::erase(ending_, browser);
  if (!ending_.empty()) return;
  // The queue is moved out before its tasks run, and then cleared, because the moved-from deque is
  // valid but its contents are unspecified.
  std::deque<std::function<void()>> waiting = std::move(after_ending_);
  after_ending_.clear();
  for (auto& task : waiting) task();
  // During shutdown, the last browser to end is what stops the io_context.
  if (shutting_down_ && !current_) stop_soon();
}

// Taking current_ first means replies, joins and messages that arrive later no longer reach this
// browser.
void HostCore::stop_current() {
  std::shared_ptr<RunningBrowser> browser = std::move(current_);
  current_.reset();
  if (!browser) return;
  browser->stopped = true;
  disconnect(*browser);
  if (browser->endpoint) browser->endpoint->close();
  // A browser still waiting in after_ending_ is dropped here; its queued task then finds that it
  // is not current and does nothing.
  if (browser->child.pid <= 0) return;  // still waiting for an earlier one: nothing was spawned
  ending_.push_back(browser);
  kill(browser->child.pid, SIGTERM);
  // ended() cancels this timer once the exit is seen, so SIGKILL is sent only to a browser still
  // running after kill_after.
  browser->kill_timer.expires_after(kill_after);
  // The pid, not the browser: a handler that owned the timer's owner could not be destroyed safely.
  browser->kill_timer.async_wait([pid = browser->child.pid](boost::system::error_code error) {
    if (!error) kill(pid, SIGKILL);
  });
}

void HostCore::shut_down() {
  shutting_down_ = true;
  stop_current();
  // Queued starts are dropped so that no browser is spawned during shutdown.
  after_ending_.clear();
  if (ending_.empty()) stop_soon();
}

// After the handlers already queued, those of the operations just cancelled among them: each runs
// and lets go of what it holds, rather than being destroyed with the io_context.
void HostCore::stop_soon() {
  asio::post(io, [this] { io.stop(); });
}

void HostCore::local_joins(const std::shared_ptr<LocalSink>& sink) {
  // With no running browser, the sink is closed at once.
  if (!current_ || !current_->pipe.is_open()) return sink->close();
  sink->browser = current_;
  sink->id = current_->multiplexer->connect_shell_client(sink);
}

void HostCore::local_message(LocalSink& sink, const std::string& message) {
  std::shared_ptr<RunningBrowser> browser = sink.browser.lock();
  // Messages from a sink that joined an earlier browser are dropped.
  if (browser && browser == current_) browser->multiplexer->from_client(sink.id, message);
}

void HostCore::local_left(LocalSink& sink) {
  std::shared_ptr<RunningBrowser> browser = sink.browser.lock();
  // The client is still disconnected from a browser that is no longer current, as long as that
  // browser is alive.
  if (browser && browser->multiplexer) browser->multiplexer->disconnect(sink.id);
}

}  // namespace nalvo::devtools
