// One terminal's screen as the back end sees it (the emulator's cells and the paste mode, fed by its
// output pump), the deliveries that wait for its user's decision, and the watcher that judges each
// terminal's screen once its output has been quiet a while.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>

#include "common/event_sink.hpp"
#include "pty/paste_mode.hpp"
#include "pty/screen_model.hpp"

namespace nalvo::pty {

// A terminal is judged once its output has been quiet this long, as the page marks its status.
inline constexpr std::chrono::milliseconds screen_quiet_time{900};
// What may wait for one terminal's user; past either bound a delivery is refused.
inline constexpr std::size_t max_held_deliveries = 16;
inline constexpr std::size_t max_held_bytes = 256 * 1024;
// The emulator is fed apart from the pump, by the watcher and whoever reads the screen, at most this
// much per screen and watch. Output it has not taken yet is kept up to the first bound; past it, only
// the newest of it (the second bound), which decides what a screen shows after a flood.
inline constexpr std::size_t screen_feed_slice = 256 * 1024;
inline constexpr std::size_t max_unfed_bytes = 4 * 1024 * 1024;
inline constexpr std::size_t kept_unfed_bytes = 512 * 1024;

// How a delivery to a terminal goes.
enum class Admission {
  type,   // typed now, as a paste
  show,   // the shell is at its prompt: shown in the view, not typed
  held,   // waits, in arrival order, until the question on the screen is gone
  refused // would wait, but the terminal's waiting deliveries are at their bound
};

struct AdmissionResult {
  Admission admission;
  bool bracketed = false;  // for `type`: the program asked for bracketed paste
  std::string question;    // for `held`: the line that asks (or why it waits behind others)
};

// The judgement of a quiet terminal.
struct QuietVerdict {
  bool newly_asking = false;  // the screen asks, and the page has not been told since the last output
  bool release = false;       // nothing asks and deliveries wait
};

class TerminalScreen {
 public:
  // `events` (the pages) must outlive the screen.
  TerminalScreen(std::string id, int rows, int cols, EventSink& events)
      : id_(std::move(id)), events_(events), model_(rows, cols) {}

  const std::string& id() const { return id_; }
  EventSink& events() const { return events_; }
  // The terminal's output, in order: the paste mode follows it at once, the emulator takes it later.
  void feed(std::string_view output);
  // Gives the emulator up to `limit` bytes of the output it has not taken yet.
  void catch_up(std::size_t limit = screen_feed_slice);
  void resize(int rows, int cols);
  bool bracketed_paste();

  // Decides one delivery of `text`; a delivery that waits is kept here.
  AdmissionResult admit(std::string_view text, bool shell_at_prompt);
  // Quiet long enough since output that has not been judged yet.
  bool quiet_due(std::chrono::steady_clock::time_point now);
  QuietVerdict judge(bool shell_at_prompt);
  // The oldest waiting delivery, taken out, when nothing asks the user now (or the shell is at its
  // prompt, where it is shown); with `bracketed` set to the paste mode.
  std::optional<std::string> take_released(bool shell_at_prompt, bool& bracketed);
  std::size_t held_count();
  // The page was told the screen asks, and no output came since: a view shown again gets the mark.
  bool told_asking();
  // The terminal closed: what waits is dropped, with a log line, and nothing waits again.
  void close();

 private:
  // With `model_mutex_` held: the emulator takes everything not fed yet.
  void catch_up_fully_locked();
  std::optional<std::string> question_locked() const;

  const std::string id_;
  EventSink& events_;
  // Taken before `mutex_` when both are needed; the pump takes only `mutex_`, so it never waits for
  // the emulator.
  std::mutex model_mutex_;
  ScreenModel model_;
  std::mutex mutex_;
  std::string unfed_;
  PasteModeTracker paste_;
  std::chrono::steady_clock::time_point last_output_{};
  bool unjudged_ = false;   // output since the last judgement
  bool told_asking_ = false;  // the page was told the screen asks, and no output came since
  std::deque<std::string> held_;
  std::size_t held_bytes_ = 0;
  bool closed_ = false;
};

// Tells the pages that terminal `id`'s screen asks its user for a decision ("pty-attention").
void emit_screen_asks(EventSink& events, const std::string& id);

// Every terminal's screen, and one thread that hands each quiet terminal to `on_quiet` (with no
// lock held), so a mark and a held delivery follow a screen whether or not the page draws it.
class TerminalScreens {
 public:
  using QuietHandler = std::function<void(const std::shared_ptr<TerminalScreen>&)>;

  TerminalScreens() = default;
  ~TerminalScreens();
  TerminalScreens(const TerminalScreens&) = delete;
  TerminalScreens& operator=(const TerminalScreens&) = delete;

  // A new screen for a session of `id`; the watcher starts with the first, calling `on_quiet`.
  std::shared_ptr<TerminalScreen> open(const std::string& id, int rows, int cols, EventSink& events,
                                       QuietHandler on_quiet);

 private:
  void watch();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::unordered_map<std::string, std::weak_ptr<TerminalScreen>> screens_;
  QuietHandler on_quiet_;
  bool stopping_ = false;
  std::thread watcher_;
};

}  // namespace nalvo::pty
