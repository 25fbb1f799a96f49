// The output pump of one session: terminal output into the ring and out as "pty-output" events.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "common/event_sink.hpp"
#include "platform/pty_pair.hpp"
#include "pty/output_credit.hpp"
#include "pty/scrollback_ring.hpp"
#include "pty/terminal_screen.hpp"

namespace nalvo::pty {

// The JSON text of one terminal's "pty-output" payloads, {"id", "data"}: the id is written once,
// each chunk's text is decoded and escaped in one pass into a buffer kept between chunks.
class PtyOutputEventWriter {
 public:
  explicit PtyOutputEventWriter(const std::string& id);
  // The payload for `chunk` (raw output; invalid UTF-8 replaced); valid until the next call.
  std::string_view write(std::string_view chunk);
  // The length of the last payload's "data" in UTF-16 code units: what the page will acknowledge of it.
  std::size_t data_units() const { return data_units_; }

 private:
  std::string buffer_;
  std::size_t prefix_size_;
  std::size_t data_units_ = 0;
};

// The payload of "pty-output" for one chunk, as JSON text.
std::string serialize_pty_output_event(const std::string& id, std::string_view chunk);

// Reads until end of output, a read error or a failed emission; each chunk lands in the ring
// before its event leaves, and no lock is held while emitting. After each event the pump waits, while
// the page is owed too much of its output, on `credit` (none: never paced). Before its event,
// each chunk goes into `screen` (none: no screen is kept). `app` must outlive the pump.
void run_pty_output_pump(EventSink& app, std::string id, std::unique_ptr<platform::PtyReader> reader,
                         std::shared_ptr<ScrollbackRing> ring, std::shared_ptr<TerminalCredit> credit,
                         std::shared_ptr<TerminalScreen> screen = nullptr);

}  // namespace nalvo::pty
