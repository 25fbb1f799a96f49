// The host with a stand-in browser: how the browser is started and ended, a taken port, and the
// shell's connection when the browser dies under it.
#include "devtools/devtools_host.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "devtools/overlay_session.hpp"

namespace nalvo::devtools {
namespace {

// The owner's thread in these tests: posted work waits here until the test runs it.
class OwnerQueue {
 public:
  DevToolsHost::Post post() {
    return [this](std::function<void()> work) {
      std::lock_guard lock(mutex_);
      work_.push_back(std::move(work));
      ready_.notify_one();
    };
  }
  // Runs posted work until `done` holds; false after a generous deadline.
  bool run_until(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(30)) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      std::unique_lock lock(mutex_);
      if (!ready_.wait_until(lock, deadline, [this] { return !work_.empty(); })) return false;
      std::function<void()> work = std::move(work_.front());
      work_.pop_front();
      lock.unlock();
      work();
    }
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> work_;
};

std::string fake_browser() { return std::string(NALVO_TEST_DATA_DIR) + "/fake_browser.py"; }

bool running(pid_t pid) { return kill(pid, 0) == 0; }

class DevToolsHostTest : public ::testing::Test {
 protected:
  DevToolsHost::Launch launch(const std::string& mode, std::optional<std::uint16_t> port = std::nullopt) {
    return {"/usr/bin/python3", {fake_browser(), mode, marker_.string()}, port, [](int) { return true; }};
  }
  // Starts the stand-in and waits for its answer.
  Result<std::uint32_t> start(const std::string& mode, std::optional<std::uint16_t> port = std::nullopt) {
    std::optional<Result<std::uint32_t>> started;
    host_.start(launch(mode, port), [&](Result<std::uint32_t> pid) { started = std::move(pid); },
                [this](const std::string& how) { ended_ = how; });
    EXPECT_TRUE(owner_.run_until([&] { return started.has_value(); }));
    return started ? std::move(*started) : Result<std::uint32_t>(fail("no answer"));
  }
  Result<Json> call(LocalClient& client, const std::string& method, Json params = Json::object()) {
    std::optional<Result<Json>> answer;
    client.call(method, std::move(params), {}, [&](Result<Json> result) { answer = std::move(result); });
    EXPECT_TRUE(owner_.run_until([&] { return answer.has_value(); }));
    return answer ? std::move(*answer) : Result<Json>(fail("no answer"));
  }

  std::filesystem::path marker_ = std::filesystem::temp_directory_path() / ("nalvo-fake-browser-" + std::to_string(getpid()));
  OwnerQueue owner_;
  std::optional<std::string> ended_;
  DevToolsHost host_{owner_.post()};
  void TearDown() override { std::filesystem::remove(marker_); }
};

TEST_F(DevToolsHostTest, StartsTheBrowserOnItsPipeWithNothingElseOfOurs) {
  Result<std::uint32_t> pid = start("");
  ASSERT_TRUE(pid) << pid.error();
  std::shared_ptr<LocalClient> client = host_.connect();
  Result<Json> seen = call(*client, "Test.describe");
  ASSERT_TRUE(seen) << seen.error();
  EXPECT_EQ((*seen)["pdeathsig"], SIGKILL);
  EXPECT_EQ((*seen)["stdout"], "/dev/null");
  std::vector<int> fds = (*seen)["fds"];
  // 0 to 4, and the one the listing itself opened.
  ASSERT_EQ(fds.size(), 6u) << (*seen)["fds"].dump();
  EXPECT_EQ(std::vector<int>(fds.begin(), fds.begin() + 5), (std::vector<int>{0, 1, 2, 3, 4}));

  call(*client, "Test.exit");
  ASSERT_TRUE(owner_.run_until([&] { return ended_.has_value(); }));
  EXPECT_EQ(*ended_, "o Chromium terminou com o código 3");
  Result<Json> late = call(*client, "Page.navigate");
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error(), "conexão DevTools encerrada");
}

TEST_F(DevToolsHostTest, TellsHowItEndedOrWhyItDidNotStart) {
  Result<std::uint32_t> pid = start("");
  ASSERT_TRUE(pid);
  kill(static_cast<pid_t>(*pid), SIGKILL);
  ASSERT_TRUE(owner_.run_until([&] { return ended_.has_value(); }));
  EXPECT_EQ(*ended_, "o Chromium foi encerrado por um sinal");

  std::optional<Result<std::uint32_t>> missing;
  host_.start({"/nonexistent/chromium", {}, std::nullopt, {}}, [&](Result<std::uint32_t> r) { missing = std::move(r); }, {});
  ASSERT_TRUE(owner_.run_until([&] { return missing.has_value(); }));
  ASSERT_FALSE(*missing);
  EXPECT_EQ(missing->error(), "o Chromium não iniciou: No such file or directory");
}

TEST_F(DevToolsHostTest, AStopReturnsAtOnceAndTheNextStartWaitsForTheOldBrowser) {
  Result<std::uint32_t> first = start("ignore-term");
  ASSERT_TRUE(first);
  pid_t old = static_cast<pid_t>(*first);
  host_.stop();
  // It ignores the request to quit: it is still there when stop() has returned.
  EXPECT_TRUE(running(old));
  Result<std::uint32_t> second = start("");
  ASSERT_TRUE(second);
  // Killed after its grace period, and only then did the new one start on the same profile.
  EXPECT_FALSE(running(old));
  EXPECT_NE(static_cast<pid_t>(*second), old);
  EXPECT_FALSE(ended_.has_value()) << "a stopped browser's end is not reported";
}

TEST_F(DevToolsHostTest, AReplyPastTheFrameLimitIsDroppedAndThePipeGoesOn) {
  ASSERT_TRUE(start(""));
  std::shared_ptr<LocalClient> client = host_.connect();
  Result<Json> under = call(*client, "Test.huge", {{"bytes", 1 << 20}});
  ASSERT_TRUE(under) << under.error();
  EXPECT_EQ((*under)["value"].get<std::string>().size(), 1u << 20);
  Result<Json> past = call(*client, "Test.huge", {{"bytes", (256 << 20) + 1}});
  ASSERT_FALSE(past);
  EXPECT_EQ(past.error(), "a resposta do navegador passou do limite de 256 MiB e foi descartada");
  Result<Json> after = call(*client, "Browser.getVersion");
  ASSERT_TRUE(after) << after.error();
  EXPECT_EQ((*after)["product"], "Fake/1");
  EXPECT_FALSE(ended_.has_value());
}

TEST_F(DevToolsHostTest, ATakenPortStartsNoBrowser) {
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor squatter(io, {boost::asio::ip::address_v4::loopback(), 0});
  std::uint16_t port = squatter.local_endpoint().port();
  Result<std::uint32_t> started = start("", port);
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), "a porta " + std::to_string(port) + " (DevTools) já está em uso por outro programa");
  EXPECT_FALSE(std::filesystem::exists(marker_)) << "no browser was started";
}

TEST_F(DevToolsHostTest, ASessionEndedByTheFirstFailedReplyHearsNoMore) {
  ASSERT_TRUE(start("die-at-discovery"));
  std::shared_ptr<LocalClient> client = host_.connect();
  auto session = std::make_unique<OverlaySession>(*client);
  bool failed = false;
  // As the overlay does when its start fails: the session goes at once, with replies still waiting.
  session->start([&](Result<std::string> first_page) {
    failed = !first_page;
    session.reset();
  });
  ASSERT_TRUE(owner_.run_until([&] { return failed; }));
  EXPECT_FALSE(session);
  // Whatever else was queued for it runs now, and must not reach it.
  owner_.run_until([] { return false; }, std::chrono::seconds(1));
}

}  // namespace
}  // namespace nalvo::devtools
