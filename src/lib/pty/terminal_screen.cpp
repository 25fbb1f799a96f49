// Terminal screens: feeding, judging and the waiting deliveries under one lock per terminal; the
// watcher polls the quiet ones, which costs nothing per chunk of output.
#include "pty/terminal_screen.hpp"

#include <utility>
#include <vector>

#include "common/json.hpp"
#include "common/log.hpp"
#include "pty/screen_attention.hpp"

namespace nalvo::pty {
namespace {

using Clock = std::chrono::steady_clock;
// The watcher's period: every live screen gets at most one slice of unfed output and one quiet
// check this often.
constexpr std::chrono::milliseconds watch_interval{100};
// The question a held delivery reports when others already wait ahead of it, since only a delivery
// that would go first reads the screen.
constexpr const char* behind_others_text = "mensagens anteriores ainda em espera";

// Takes the oldest `limit` bytes of `unfed` out.
std::string take_front(std::string& unfed, std::size_t limit) {
  // When everything fits, the whole buffer moves out and `unfed` is left empty, with no copy.
  if (unfed.size() <= limit) return std::exchange(unfed, std::string());
  std::string front = unfed.substr(0, limit);
  unfed.erase(0, limit);
  return front;
}

}  // namespace

void TerminalScreen::feed(std::string_view output) {
  std::lock_guard lock(mutex_);
  paste_.feed(output);
  unfed_.append(output);
  // Past the bound only the newest output is kept: at 4 MiB plus one byte, the oldest bytes go and
  // 512 KiB remain. The paste mode has already seen all of it, so it stays exact.
  if (unfed_.size() > max_unfed_bytes) unfed_.erase(0, unfed_.size() - kept_unfed_bytes);
  last_output_ = Clock::now();
  unjudged_ = true;
  told_asking_ = false;  // the page clears its mark on output too
}

void TerminalScreen::catch_up(std::size_t limit) {
  std::lock_guard model(model_mutex_);
  std::string slice;
  {
    std::lock_guard lock(mutex_);
    // Only the slice is taken under `mutex_`; the emulator is fed after that lock is released, so
    // the pump's feed never waits on the model.
    slice = take_front(unfed_, limit);
  }
  if (!slice.empty()) model_.feed(slice);
}

void TerminalScreen::catch_up_fully_locked() {
  while (true) {
    std::string slice;
    {
      std::lock_guard lock(mutex_);
      slice = take_front(unfed_, screen_feed_slice);
    }
    if (slice.empty()) return;
    model_.feed(slice);
  }
}

void TerminalScreen::resize(int rows, int cols) {
  std::lock_guard model(model_mutex_);
  // All output seen so far reaches the model before its size changes, so older output is laid out
  // at the size it was written for.
  catch_up_fully_locked();
  model_.resize(rows, cols);
}

bool TerminalScreen::bracketed_paste() {
  std::lock_guard lock(mutex_);
  return paste_.bracketed();
}

std::optional<std::string> TerminalScreen::question_locked() const { return screen_question(model_.text()); }

AdmissionResult TerminalScreen::admit(std::string_view text, bool shell_at_prompt) {
  std::lock_guard model(model_mutex_);
  // The decision reads the screen, so the model first takes all output seen so far.
  catch_up_fully_locked();
  std::lock_guard lock(mutex_);
  // At the prompt with nothing waiting, the text is shown, not typed; with deliveries waiting it
  // falls through and waits behind them, keeping arrival order.
  if (shell_at_prompt && held_.empty()) return {Admission::show, false, {}};
  std::optional<std::string> asking;
  if (held_.empty() && !shell_at_prompt) asking = question_locked();
  if (held_.empty() && !asking) return {Admission::type, paste_.bracketed(), {}};
  // Both bounds are checked before adding: with 250 KiB held, a 10 KiB delivery would make 260 KiB
  // and is refused, as is a 17th one. After `close` every delivery that would wait is refused,
  // while `type` and `show` still pass.
  if (closed_ || held_.size() >= max_held_deliveries || held_bytes_ + text.size() > max_held_bytes)
    return {Admission::refused, false, {}};
  held_.emplace_back(text);
  held_bytes_ += text.size();
  return {Admission::held, false, asking ? *asking : behind_others_text};
}

bool TerminalScreen::quiet_due(Clock::time_point now) {
  std::lock_guard lock(mutex_);
  return unjudged_ && now - last_output_ >= screen_quiet_time;
}

QuietVerdict TerminalScreen::judge(bool shell_at_prompt) {
  std::lock_guard model(model_mutex_);
  catch_up_fully_locked();
  std::lock_guard lock(mutex_);
  unjudged_ = false;
  bool asking = !shell_at_prompt && question_locked().has_value();
  QuietVerdict verdict;
  // `feed` clears `told_asking_`, so the page hears of a question once per stretch of output.
  verdict.newly_asking = asking && !told_asking_;
  if (asking) told_asking_ = true;
  // At the prompt nothing counts as asking, so waiting deliveries are released, to be shown.
  verdict.release = !asking && !held_.empty();
  return verdict;
}

std::optional<std::string> TerminalScreen::take_released(bool shell_at_prompt, bool& bracketed) {
  std::lock_guard model(model_mutex_);
  catch_up_fully_locked();
  std::lock_guard lock(mutex_);
  // The screen is read again here, since output may have come after `judge`, and a question now on
  // it keeps the delivery waiting.
  if (held_.empty() || (!shell_at_prompt && question_locked())) return std::nullopt;
  std::string text = std::move(held_.front());
  held_.pop_front();
  held_bytes_ -= text.size();
  bracketed = paste_.bracketed();
  return text;
}

std::size_t TerminalScreen::held_count() {
  std::lock_guard lock(mutex_);
  return held_.size();
}

bool TerminalScreen::told_asking() {
  std::lock_guard lock(mutex_);
  return told_asking_;
}

void TerminalScreen::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  if (held_.empty()) return;
  log_info("[deliver:" + id_ + "] " + std::to_string(held_.size()) +
           " mensagem(ns) em espera descartada(s): terminal fechado\n");
  held_.clear();
  held_bytes_ = 0;
}

void emit_screen_asks(EventSink& events, const std::string& id) {
  Json payload = Json::object();
  payload["id"] = id;
  payload["attention"] = true;
  events.emit("pty-attention", payload);
}

TerminalScreens::~TerminalScreens() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock so the watcher's wait predicate cannot miss it between its checks.
    stopping_ = true;
  }
  wake_.notify_all();
  if (watcher_.joinable()) watcher_.join();
}

std::shared_ptr<TerminalScreen> TerminalScreens::open(const std::string& id, int rows, int cols, EventSink& events,
                                                      QuietHandler on_quiet) {
  auto screen = std::make_shared<TerminalScreen>(id, rows, cols, events);
  std::lock_guard lock(mutex_);
  // A second open for the same id replaces its entry; only the first handler given is kept, and
  // the watcher thread is started once.
  screens_[id] = screen;
  if (!on_quiet_) on_quiet_ = std::move(on_quiet);
  if (!watcher_.joinable()) watcher_ = std::thread([this] { watch(); });
  return screen;
}

// Every interval, each screen's emulator takes a slice of its output, and the screens whose output went
// quiet are handed over; closed ones are forgotten.
void TerminalScreens::watch() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    // Wakes early only to stop; otherwise each round begins one interval after the last ended.
    wake_.wait_for(lock, watch_interval, [this] { return stopping_; });
    if (stopping_) return;
    std::vector<std::shared_ptr<TerminalScreen>> due;  // every live screen, for its slice
    // Taken once per round, before any slice is fed, so every screen in the round is measured
    // against the same moment.
    const auto now = Clock::now();
    for (auto entry = screens_.begin(); entry != screens_.end();) {
      auto screen = entry->second.lock();
      // A screen no longer owned anywhere else is forgotten here.
      if (!screen) {
        entry = screens_.erase(entry);
        continue;
      }
      due.push_back(std::move(screen));
      ++entry;
    }
    // Copied under the lock so it can be called after the lock is released; with no lock held, the
    // handler may open screens or call into any screen.
    QuietHandler handler = on_quiet_;
    lock.unlock();
    for (const auto& screen : due) {
      screen->catch_up();
      if (screen->quiet_due(now)) handler(screen);
    }
    // References are dropped before the lock is taken again, so a screen whose last other owner
    // let go is destroyed without `mutex_` held.
    due.clear();
    lock.lock();
  }
}

}  // namespace nalvo::pty
