// What waits to go into a terminal: bounded while its program does not read, each write answered
// within the bounded wait from the moment it was made, and nothing refused while the program reads.
#include "pty/terminal_input.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "pty/session_commands.hpp"
#include "pty_fixture.hpp"

namespace nalvo::pty::testing {
namespace {

using Clock = std::chrono::steady_clock;

// The answers of asynchronous writes, in the order they came.
class Answers {
 public:
  // A callback for one write; it outlives the test when the write is answered at the close.
  static std::function<void(Status)> into(const std::shared_ptr<Answers>& answers) {
    return [answers](Status status) { answers->record(std::move(status)); };
  }

  void record(Status status) {
    std::lock_guard lock(mutex_);
    errors_.push_back(status ? "" : status.error());
    changed_.notify_all();
  }

  std::size_t count() {
    std::lock_guard lock(mutex_);
    return errors_.size();
  }

  // The error texts ("" for a success) once `expected` answers came; nothing after `timeout`.
  std::optional<std::vector<std::string>> wait_for(std::size_t expected, std::chrono::milliseconds timeout = 30s) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, timeout, [&] { return errors_.size() >= expected; })) return std::nullopt;
    return errors_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> errors_;
};

const std::string not_reading = std::string("Erro ao escrever no PTY: ") + platform::not_reading_text;

struct StuckCase {
  const char* name;
  std::size_t piece_size;
  std::size_t admitted;  // behind the filler that holds the turn
};

class TerminalInputTest : public PtyTest {
 protected:
  // Writes `piece` without waiting; true when it was answered before the call returned.
  bool answered_at_once(const std::string& id, const std::string& piece, const std::shared_ptr<Answers>& answers) {
    std::size_t before = answers->count();
    write_pty(state, id, piece, Answers::into(answers));
    return answers->count() > before;
  }

  static constexpr std::size_t filler = 1 << 20;

  // Fills a terminal whose program never reads, with `wait` as its bound. False, with nothing
  // checked, when the writes took so long that the filler may have given up before the refused
  // ones were made, so one would have been let in.
  bool fills_and_refuses(const StuckCase& c, std::chrono::milliseconds wait) {
    state.input_wait = wait;
    const std::string id = std::string("t-stuck-") + c.name + "-" + std::to_string(wait.count());
    EXPECT_TRUE(start_ready(id, "exec sleep 600"));
    auto answers = std::make_shared<Answers>();
    auto first = Clock::now();
    // More than the terminal holds: it keeps the turn, waiting for a program that never reads.
    bool held = !answered_at_once(id, std::string(filler, 'f'), answers);
    std::size_t admitted = 0;
    while (admitted < c.admitted && !answered_at_once(id, std::string(c.piece_size, 'a'), answers)) ++admitted;
    int refused = 0;
    for (int i = 0; i < 3; ++i) refused += answered_at_once(id, std::string(c.piece_size, 'r'), answers);
    if (Clock::now() - first >= wait) return false;
    EXPECT_TRUE(held);
    EXPECT_EQ(admitted, c.admitted);
    EXPECT_EQ(refused, 3);
    auto at_once = answers->wait_for(3, 0s);
    EXPECT_TRUE(at_once && *at_once == std::vector<std::string>(3, not_reading));

    // Every waiting write gives up at its own bounded wait: one after another they would need a
    // wait each.
    auto all = answers->wait_for(c.admitted + 4, (c.admitted + 1) * wait);
    EXPECT_TRUE(all) << answers->count() << " answers";
    if (all) {
      EXPECT_EQ(*all, std::vector<std::string>(c.admitted + 4, not_reading));
    }
    // The bounds count only what waits: the next writes wait again instead of being refused.
    EXPECT_FALSE(answered_at_once(id, std::string(filler, 'n'), answers));
    EXPECT_FALSE(answered_at_once(id, std::string(c.piece_size, 'n'), answers));
    return true;
  }
};

TEST_F(TerminalInputTest, TerminalThatDoesNotReadKeepsOnlyWhatTheBoundsAllowAndAnswersEachWriteInTime) {
  const StuckCase cases[] = {
      {"bytes", 1 << 20, (TerminalInput::max_waiting_bytes - filler) / (1 << 20)},
      {"pieces", 1, TerminalInput::max_waiting_pieces - 1},
  };
  for (const StuckCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A machine too slow to make the writes within the bound is given a longer one.
    std::chrono::milliseconds wait = TerminalInput::bounded_wait;
    while (!fills_and_refuses(c, wait)) {
      wait *= 2;
      ASSERT_LE(wait, 10min) << "the writes never got done within the bound";
    }
  }
}

TEST_F(TerminalInputTest, TerminalThatReadsTakesBurstsAddingUpToMoreThanTheBounds) {
  struct Case {
    const char* name;
    std::size_t piece_size;
    std::size_t pieces_per_burst;
    int bursts;
  };
  const Case cases[] = {
      {"bytes", 64 << 10, TerminalInput::max_waiting_bytes / (64 << 10) / 4, 5},
      {"pieces", 64, TerminalInput::max_waiting_pieces / 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string id = std::string("t-reader-") + c.name;
    ASSERT_TRUE(start_ready(id, "exec cat > /dev/null"));
    auto answers = std::make_shared<Answers>();
    for (int burst = 1; burst <= c.bursts; ++burst) {
      for (std::size_t i = 0; i < c.pieces_per_burst; ++i)
        write_pty(state, id, std::string(c.piece_size, 'b'), Answers::into(answers));
      auto all = answers->wait_for(burst * c.pieces_per_burst);
      ASSERT_TRUE(all) << "burst " << burst;
      EXPECT_EQ(*all, std::vector<std::string>(all->size(), "")) << "burst " << burst;
    }
  }
}

}  // namespace
}  // namespace nalvo::pty::testing
