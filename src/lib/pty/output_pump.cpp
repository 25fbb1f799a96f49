// The output pump: one 4096-byte buffer, one event per read, no batching, paced by the page's acknowledgements.
#include "pty/output_pump.hpp"

#include <exception>

#include "common/json.hpp"
#include "common/log.hpp"
#include "pty/utf8_lossy.hpp"

namespace nalvo::pty {

constexpr std::string_view payload_end = "\"}";

PtyOutputEventWriter::PtyOutputEventWriter(const std::string& id)
    : buffer_("{\"id\":" + Json(id).dump(-1, ' ', false, Json::error_handler_t::replace) + ",\"data\":\""),
      prefix_size_(buffer_.size()) {}

std::string_view PtyOutputEventWriter::write(std::string_view chunk) {
  std::size_t room = prefix_size_ + lossy_json_room(chunk.size()) + payload_end.size();
  if (buffer_.size() < room) buffer_.resize(room);
  LossyJsonText text = write_lossy_json_string(chunk, buffer_.data() + prefix_size_);
  data_units_ = text.utf16_units;
  char* end = std::copy(payload_end.begin(), payload_end.end(), text.end);
  return {buffer_.data(), static_cast<std::size_t>(end - buffer_.data())};
}

std::string serialize_pty_output_event(const std::string& id, std::string_view chunk) {
  return std::string(PtyOutputEventWriter(id).write(chunk));
}

void run_pty_output_pump(EventSink& app, std::string id, std::unique_ptr<platform::PtyReader> reader,
                         std::shared_ptr<ScrollbackRing> ring, std::shared_ptr<TerminalCredit> credit,
                         std::shared_ptr<TerminalScreen> screen) {
  char buffer[4096];
  PtyOutputEventWriter payload(id);
  while (true) {
    Result<std::size_t> got = reader->read(buffer, sizeof buffer);
    if (!got) {
      log_error("[reader:" + id + "] erro de leitura: " + got.error() + "\n");
      return;
    }
    if (*got == 0) {
      log_info("[reader:" + id + "] EOF — shell encerrou\n");
      return;
    }
    std::string_view chunk(buffer, *got);
    try {
      ring->append(chunk);
    } catch (const std::exception&) {
      // The ring marked itself broken; the chunk still reaches the page.
    }
    // Before the page sees a chunk, so a delivery never judges a screen older than the page's.
    if (screen) screen->feed(chunk);
    try {
      app.emit_serialized("pty-output", payload.write(chunk));
    } catch (const std::exception& error) {
      log_error("[reader:" + id + "] erro ao emitir evento: " + error.what() + "\n");
      return;
    }
    // Not reading while the page is behind leaves the program held by the terminal's own buffer.
    if (credit) credit->spend(payload.data_units());
  }
}

}  // namespace nalvo::pty
