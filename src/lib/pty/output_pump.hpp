// The output pump of one session: terminal output into the ring and out as "pty-output" events.
#pragma once

#include <memory>
#include <string>

#include "common/event_sink.hpp"
#include "common/json.hpp"
#include "platform/pty_pair.hpp"
#include "pty/scrollback_ring.hpp"

namespace nalvo::pty {

// The payload of "pty-output": {"id", "data"}.
Json serialize_pty_output_event(const std::string& id, std::string data);

// Reads until end of output, a read error or a failed emission; each chunk lands in the ring
// before its event leaves, and no lock is held while emitting. `app` must outlive the pump.
void run_pty_output_pump(EventSink& app, std::string id, std::unique_ptr<platform::PtyReader> reader,
                         std::shared_ptr<ScrollbackRing> ring);

}  // namespace nalvo::pty
