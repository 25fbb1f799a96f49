// The output pump: one 4096-byte buffer, one event per read, no batching.
#include "pty/output_pump.hpp"

#include <exception>

#include "common/log.hpp"
#include "pty/utf8_lossy.hpp"

namespace nalvo::pty {

Json serialize_pty_output_event(const std::string& id, std::string data) {
  Json payload = Json::object();
  payload["id"] = id;
  payload["data"] = std::move(data);
  return payload;
}

void run_pty_output_pump(EventSink& app, std::string id, std::unique_ptr<platform::PtyReader> reader,
                         std::shared_ptr<ScrollbackRing> ring) {
  char buffer[4096];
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
    try {
      app.emit("pty-output", serialize_pty_output_event(id, utf8_lossy(chunk)));
    } catch (const std::exception& error) {
      log_error("[reader:" + id + "] erro ao emitir evento: " + error.what() + "\n");
      return;
    }
  }
}

}  // namespace nalvo::pty
