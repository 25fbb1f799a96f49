// The overlay browser as a child process, with a stand-in browser that answers on the DevTools pipe.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <csignal>
#include <functional>
#include <optional>
#include <string>

#include "browser/browser_process.hpp"
#include "browser/devtools_pipe.hpp"

namespace nalvo::app {
namespace {

// argc and argv are static because QCoreApplication keeps using them for its whole life. It is
// created once for the whole test binary and never deleted, so later tests reuse it.
void ensure_application() {
  static int argc = 1;
  static char name[] = "nalvo_shell_tests";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// Runs the event loop until `done` holds; false after a generous deadline.
bool run_until(const std::function<bool()>& done) {
  // This gives 30 seconds in all; each round lets queued events and reads on the pipe run for up
  // to 20 ms, then checks again.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// Answers the first command with what it sees of itself, the second with an error, then exits 3.
constexpr const char* stand_in_browser = R"(
import ctypes, json, os
def read_message(pending=[b'']):
    while b'\0' not in pending[0]:
        chunk = os.read(3, 65536)
        if not chunk: raise SystemExit(0)
        pending[0] += chunk
    message, pending[0] = pending[0].split(b'\0', 1)
    return json.loads(message)
def send(reply):
    os.write(4, json.dumps(reply).encode() + b'\0')
signal = ctypes.c_int()
ctypes.CDLL(None).prctl(2, ctypes.byref(signal))  # PR_GET_PDEATHSIG
first = read_message()
send({'id': first['id'], 'result': {'method': first['method'], 'params': first['params'],
      'pdeathsig': signal.value, 'fds': sorted(int(fd) for fd in os.listdir('/proc/self/fd'))}})
second = read_message()
send({'id': second['id'], 'error': {'code': -32000, 'message': 'nope'}})
raise SystemExit(3)
)";

// exit_ holds the text that BrowserProcess passes to its exit callback, and stays empty until the
// child ends.
class BrowserProcessTest : public ::testing::Test {
 protected:
  void SetUp() override { ensure_application(); }
  std::optional<std::string> exit_;
  // This is declared after exit_, so exit_ already exists when the callback that writes to it is
  // stored.
  BrowserProcess process_{[this](const std::string& how) { exit_ = how; }};
};

TEST_F(BrowserProcessTest, NamesAMissingBrowser) {
  // A path that does not exist fails at once with a message that names the path and the package to
  // install; no process is left running.
  Status started = process_.start("/nonexistent/chromium", {});
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), "Chromium não encontrado em /nonexistent/chromium (instale o pacote chromium)");
}

TEST_F(BrowserProcessTest, TalksOverFdsThreeAndFourAndEndsWithTheApplication) {
  // A descriptor the application holds open across exec must still not reach the browser.
  int leaked = open("/dev/null", O_RDONLY);
  ASSERT_GE(leaked, 0);
  ASSERT_TRUE(process_.start("/usr/bin/python3", {"-c", stand_in_browser}));
  ::close(leaked);

  std::optional<Result<Json>> first, second;
  // Both calls are queued before the event loop runs. Replies are matched by id, and the second
  // call carries the session "session-1".
  process_.pipe().call("Target.setAutoAttach", {{"autoAttach", true}}, {}, [&](Result<Json> r) { first = std::move(r); });
  process_.pipe().call("Browser.getVersion", Json::object(), "session-1", [&](Result<Json> r) { second = std::move(r); });
  ASSERT_TRUE(run_until([&] { return first && second; }));

  ASSERT_TRUE(*first) << first->error();
  const Json& seen = first->value();
  EXPECT_EQ(seen["method"], "Target.setAutoAttach");
  EXPECT_EQ(seen["params"], (Json{{"autoAttach", true}}));
  // prctl PR_GET_PDEATHSIG in the child reports SIGKILL, so the browser is killed if this process
  // dies first.
  EXPECT_EQ(seen["pdeathsig"], SIGKILL);
  std::vector<int> fds = seen["fds"];
  // 0 to 4, and the one the listing itself opened.
  ASSERT_EQ(fds.size(), 6u) << seen["fds"].dump();
  EXPECT_EQ(std::vector<int>(fds.begin(), fds.begin() + 5), (std::vector<int>{0, 1, 2, 3, 4}));

  // A DevTools error reply becomes a failed Result that carries the reply's message text.
  ASSERT_FALSE(*second);
  EXPECT_EQ(second->error(), "nope");

  ASSERT_TRUE(run_until([&] { return exit_.has_value(); }));
  EXPECT_EQ(*exit_, "o Chromium terminou com o código 3");
  std::optional<Result<Json>> late;
  // A call made after the child has gone still gets an answer, a connection-closed error, but not
  // necessarily right away, hence run_until.
  process_.pipe().call("Page.navigate", Json::object(), {}, [&](Result<Json> r) { late = std::move(r); });
  ASSERT_TRUE(run_until([&] { return late.has_value(); }));
  ASSERT_FALSE(*late);
  EXPECT_EQ(late->error(), "conexão DevTools encerrada");
}

TEST_F(BrowserProcessTest, TellsABrowserKilledBySignal) {
  // The shell sends SIGKILL to itself, so the child ends by a signal rather than an exit code, and
  // the message names no number.
  ASSERT_TRUE(process_.start("/bin/sh", {"-c", "kill -9 $$"}));
  ASSERT_TRUE(run_until([&] { return exit_.has_value(); }));
  EXPECT_EQ(*exit_, "o Chromium foi encerrado por um sinal");
}

}  // namespace
}  // namespace nalvo::app
