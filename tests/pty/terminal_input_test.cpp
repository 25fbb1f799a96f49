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

class TerminalInputTest : public PtyTest {
 protected:
  // Writes `piece` without waiting; true when it was answered before the call returned.
  bool answered_at_once(const std::string& id, const std::string& piece, const std::shared_ptr<Answers>& answers) {
    std::size_t before = answers->count();
    write_pty(state, id, piece, Answers::into(answers));
    return answers->count() > before;
  }
};

TEST_F(TerminalInputTest, TerminalThatDoesNotReadKeepsOnlyWhatTheBoundsAllowAndAnswersEachWriteInTime) {
  struct Case {
    const char* name;
    std::size_t piece_size;
    std::size_t admitted;  // behind the filler that holds the turn
  };
  const std::size_t filler = 1 << 20;
  const Case cases[] = {
      {"bytes", 1 << 20, (TerminalInput::max_waiting_bytes - filler) / (1 << 20)},
      {"pieces", 1, TerminalInput::max_waiting_pieces - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string id = std::string("t-stuck-") + c.name;
    ASSERT_TRUE(start_ready(id, "exec sleep 600"));
    auto answers = std::make_shared<Answers>();
    auto first = Clock::now();
    // More than the terminal holds: it keeps the turn, waiting for a program that never reads.
    ASSERT_FALSE(answered_at_once(id, std::string(filler, 'f'), answers));
    for (std::size_t i = 0; i < c.admitted; ++i)
      ASSERT_FALSE(answered_at_once(id, std::string(c.piece_size, 'a'), answers)) << "piece " << i;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(answered_at_once(id, std::string(c.piece_size, 'r'), answers));
    auto refused = answers->wait_for(3, 0s);
    ASSERT_TRUE(refused);
    EXPECT_EQ(*refused, std::vector<std::string>(3, not_reading));

    // Every waiting write gives up at its own bounded wait, not one after another.
    auto all = answers->wait_for(c.admitted + 4);
    ASSERT_TRUE(all) << answers->count() << " answers";
    EXPECT_LT(Clock::now() - first, 3 * TerminalInput::bounded_wait);
    EXPECT_EQ(*all, std::vector<std::string>(c.admitted + 4, not_reading));
    // The bounds count only what waits: the next writes wait again instead of being refused.
    EXPECT_FALSE(answered_at_once(id, std::string(filler, 'n'), answers));
    EXPECT_FALSE(answered_at_once(id, std::string(c.piece_size, 'n'), answers));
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
