// The page's acknowledgements of terminal output: how far each terminal's output may run ahead of
// what the page has taken in, which paces the output pump of a terminal the page draws. One it does
// not draw is never held: past a bound its output stays in the ring only, and the page is told.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace nalvo::pty {

// In characters of "pty-output" data (UTF-16 code units, as the page's strings count them). A pump
// stops reading once the page owes it more than the high mark and reads again below the low mark; the
// gap lets the program run ahead while the page parses what it has.
inline constexpr std::uint64_t output_high_mark = 512 * 1024;
inline constexpr std::uint64_t output_low_mark = 64 * 1024;
// Output of all terminals on its way to the page, not yet received there. The way is first come, first
// served, so what waits on it waits ahead of every key's echo: past this, pumps wait for the page to
// receive, and the rest of a flood waits in the terminals' own buffers instead.
inline constexpr std::uint64_t output_transport_window = 256 * 1024;
// Output of terminals the page does not draw is sent while the way holds less than this, and kept in
// the ring only past it, so a page that does not read costs them nothing and holds nothing in memory.
inline constexpr std::uint64_t undrawn_transport_limit = 4 * output_transport_window;

struct CreditLedger;

// What one session's pump sent that the page has not acknowledged.
class TerminalCredit {
 public:
  TerminalCredit(std::shared_ptr<CreditLedger> ledger, std::string id);
  ~TerminalCredit();
  TerminalCredit(const TerminalCredit&) = delete;
  TerminalCredit& operator=(const TerminalCredit&) = delete;

  enum class Admission { send, skip, skip_first };
  // Whether the pump sends its next chunk of `units` or keeps it in the ring only: only output the
  // page does not draw is kept back, once the way holds too much, until it holds half of that.
  // `skip_first` starts such a run, which the pump tells the page of, so a view it shows later is
  // drawn again from the ring.
  Admission admit(std::uint64_t units);
  // The pump sent `units` more. While a page is connected, draws this terminal and owes more than the
  // high mark, waits until it owes less than the low mark, then while the way to the page is full; a
  // page that goes away or stops drawing it, or the session's closing, ends either wait.
  void spend(std::uint64_t units);
  // The session was released: no wait holds its pump any more, now or later.
  void close();

 private:
  friend class OutputCredits;
  std::shared_ptr<CreditLedger> ledger_;
  std::string id_;
  std::condition_variable room_;
  bool drawn() const;
  std::uint64_t owed_ = 0;  // under the ledger's mutex, as are `closed_` and `skipping_`
  bool closed_ = false;
  bool skipping_ = false;
};

// Every terminal's credit, by id, and whether a page is there to pace the pumps at all.
class OutputCredits {
 public:
  OutputCredits();

  // The credit of a new session of `id`; acknowledgements for `id` go to it from now on.
  std::shared_ptr<TerminalCredit> open(const std::string& id);
  // The page took in `units` more characters of `id`'s output. Unknown ids are ignored.
  void acknowledge(const std::string& id, std::uint64_t units);
  // The page received `units` more characters of terminal output, whichever terminals they came from.
  void received(std::uint64_t units);
  // Whether the page draws `id`'s view; until it says so, it does not.
  void set_drawn(const std::string& id, bool drawn);
  // A page connection came (true) or went (false): nothing sent before is owed any more, and nothing is
  // drawn. Without a page no pump waits, so a page that went away never holds a program back.
  void set_paced(bool paced);

 private:
  std::shared_ptr<CreditLedger> ledger_;
};

struct PtyState;

// The same, for the table's credits; they return at once, from any thread, and never wait on a command.
void acknowledge_pty_output(PtyState& state, const std::string& id, std::uint64_t count);
void pty_output_received(PtyState& state, std::uint64_t count);
void set_pty_output_drawn(PtyState& state, const std::string& id, bool drawn);
void set_pty_output_pacing(PtyState& state, bool page_connected);

}  // namespace nalvo::pty
