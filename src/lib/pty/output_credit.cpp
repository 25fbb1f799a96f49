// Output credit under one mutex for all terminals: acknowledgements and pump waits are both short.
#include "pty/output_credit.hpp"

#include <vector>

#include "pty/pty_state.hpp"

namespace nalvo::pty {

struct CreditLedger {
  std::mutex mutex;
  bool paced = false;
  std::unordered_map<std::string, std::weak_ptr<TerminalCredit>> terminals;
  std::unordered_set<std::string> drawn;  // ids whose view the page draws
  std::uint64_t in_transport = 0;  // sent by any pump, not yet received by the page
  std::condition_variable transport_room;
};

TerminalCredit::TerminalCredit(std::shared_ptr<CreditLedger> ledger, std::string id)
    : ledger_(std::move(ledger)), id_(std::move(id)) {}

// A newer session of the same id may own the entry by now; only an entry left to this one goes.
TerminalCredit::~TerminalCredit() {
  std::lock_guard lock(ledger_->mutex);
  auto found = ledger_->terminals.find(id_);
  if (found != ledger_->terminals.end() && found->second.expired()) ledger_->terminals.erase(found);
}

bool TerminalCredit::drawn() const { return ledger_->drawn.count(id_) != 0; }

TerminalCredit::Admission TerminalCredit::admit(std::uint64_t units) {
  std::lock_guard lock(ledger_->mutex);
  // Once kept back, output goes again only when the way has emptied by half: no scraps between the gaps.
  std::uint64_t room = skipping_ ? undrawn_transport_limit / 2 : undrawn_transport_limit;
  if (!ledger_->paced || closed_ || drawn() || ledger_->in_transport + units <= room) {
    skipping_ = false;
    return Admission::send;
  }
  Admission admission = skipping_ ? Admission::skip : Admission::skip_first;
  skipping_ = true;
  return admission;
}

// All output on the way counts, drawn or not, since the page's receipts count all of it.
void TerminalCredit::spend(std::uint64_t units) {
  std::unique_lock lock(ledger_->mutex);
  if (!ledger_->paced || closed_) return;
  ledger_->in_transport += units;
  if (!drawn()) return;
  owed_ += units;
  auto released = [this] { return closed_ || !ledger_->paced || !drawn(); };
  if (owed_ > output_high_mark) room_.wait(lock, [&] { return released() || owed_ < output_low_mark; });
  ledger_->transport_room.wait(lock, [&] { return released() || ledger_->in_transport <= output_transport_window; });
}

void TerminalCredit::close() {
  {
    std::lock_guard lock(ledger_->mutex);
    closed_ = true;
  }
  room_.notify_all();
  ledger_->transport_room.notify_all();
}

OutputCredits::OutputCredits() : ledger_(std::make_shared<CreditLedger>()) {}

std::shared_ptr<TerminalCredit> OutputCredits::open(const std::string& id) {
  auto credit = std::make_shared<TerminalCredit>(ledger_, id);
  std::lock_guard lock(ledger_->mutex);
  ledger_->terminals.insert_or_assign(id, credit);
  return credit;
}

// A connection change may leave a chunk counted on one side only; owing never goes below nothing.
// The credits taken here are let go after the lock, since the last one out takes the lock itself.
void OutputCredits::acknowledge(const std::string& id, std::uint64_t units) {
  std::shared_ptr<TerminalCredit> credit;
  std::lock_guard lock(ledger_->mutex);
  auto found = ledger_->terminals.find(id);
  if (found == ledger_->terminals.end()) return;
  credit = found->second.lock();
  if (!credit) return;
  credit->owed_ = credit->owed_ > units ? credit->owed_ - units : 0;
  if (credit->owed_ < output_low_mark) credit->room_.notify_all();
}

void OutputCredits::received(std::uint64_t units) {
  std::lock_guard lock(ledger_->mutex);
  ledger_->in_transport = ledger_->in_transport > units ? ledger_->in_transport - units : 0;
  if (ledger_->in_transport <= output_transport_window) ledger_->transport_room.notify_all();
}

void OutputCredits::set_drawn(const std::string& id, bool drawn) {
  std::shared_ptr<TerminalCredit> credit;
  std::lock_guard lock(ledger_->mutex);
  if (drawn) {
    ledger_->drawn.insert(id);
    return;
  }
  ledger_->drawn.erase(id);
  auto found = ledger_->terminals.find(id);
  if (found != ledger_->terminals.end() && (credit = found->second.lock())) {
    credit->owed_ = 0;  // the page takes in at once what it does not draw
    credit->room_.notify_all();
  }
  ledger_->transport_room.notify_all();
}

void OutputCredits::set_paced(bool paced) {
  std::vector<std::shared_ptr<TerminalCredit>> credits;
  std::lock_guard lock(ledger_->mutex);
  ledger_->paced = paced;
  ledger_->in_transport = 0;
  ledger_->drawn.clear();
  ledger_->transport_room.notify_all();
  for (auto& [id, weak] : ledger_->terminals) {
    if (std::shared_ptr<TerminalCredit> credit = weak.lock()) {
      credit->owed_ = 0;
      credit->room_.notify_all();
      credits.push_back(std::move(credit));
    }
  }
}

void acknowledge_pty_output(PtyState& state, const std::string& id, std::uint64_t count) {
  state.credits.acknowledge(id, count);
}

void pty_output_received(PtyState& state, std::uint64_t count) { state.credits.received(count); }

void set_pty_output_drawn(PtyState& state, const std::string& id, bool drawn) { state.credits.set_drawn(id, drawn); }

void set_pty_output_pacing(PtyState& state, bool page_connected) { state.credits.set_paced(page_connected); }

}  // namespace nalvo::pty
