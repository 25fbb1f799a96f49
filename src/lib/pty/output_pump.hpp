// The output pump of one session: terminal output into the ring and out as "pty-output" events.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "common/event_sink.hpp"
#include "platform/pty_pair.hpp"
#include "pty/scrollback_ring.hpp"

namespace nalvo::pty {

// The JSON text of one terminal's "pty-output" payloads, {"id", "data"}: the id is written once,
// each chunk's text is decoded and escaped in one pass into a buffer kept between chunks.
class PtyOutputEventWriter {
 public:
  explicit PtyOutputEventWriter(const std::string& id);
  // The payload for `chunk` (raw output; invalid UTF-8 replaced); valid until the next call.
  std::string_view write(std::string_view chunk);

 private:
  std::string buffer_;
  std::size_t prefix_size_;
};

// The payload of "pty-output" for one chunk, as JSON text.
std::string serialize_pty_output_event(const std::string& id, std::string_view chunk);

// Reads until end of output, a read error or a failed emission; each chunk lands in the ring
// before its event leaves, and no lock is held while emitting. `app` must outlive the pump.
void run_pty_output_pump(EventSink& app, std::string id, std::unique_ptr<platform::PtyReader> reader,
                         std::shared_ptr<ScrollbackRing> ring);

}  // namespace nalvo::pty
