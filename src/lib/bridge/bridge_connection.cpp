// One connection's answer: valid UTF-8 in, one compact reply line out, then a clean close.
#include "bridge/bridge_connection.hpp"

#include <chrono>

#include "bridge/line_budget.hpp"
#include "bridge/protocol/bridge_reply.hpp"
#include "common/log.hpp"
#include "platform/memory_heap.hpp"
#include "platform/socket_stream.hpp"
#include "store/text_files.hpp"

namespace nalvo::bridge {
namespace {

constexpr std::chrono::milliseconds kReplyTimeout{30'000};
constexpr std::size_t kKeptReplyBytes = 256 * 1024;
// From this size on the handling's copies come from the heap's large blocks, which glibc keeps once
// a block of that size has been freed (its mapping threshold follows the largest one).
constexpr std::size_t kLargeRequestBytes = LineBudget::short_line;

// Each handler thread writes its replies into one buffer: a large reply's memory, freed and taken
// back at every request, would be handed to the system and faulted in again each time.
thread_local std::string reply_buffer;

// Closes after the reply without resetting it away: bytes the client sent after its line
// would otherwise make the close a reset that can overtake the reply.
void close_after_reply(platform::SocketFd& socket) {
  platform::discard_pending_input(socket.get(), 1 << 20);
  socket.reset();
}

}  // namespace

void serve_request_line(platform::SocketFd socket, LineBuffer line, const BridgeContext& context) {
  try {
    if (!is_valid_utf8(line.view())) {
      log_error(std::string(kConnectionErrorFormat) + "stream did not contain valid UTF-8\n");
      return;
    }
    const bool large = line.size() >= kLargeRequestBytes;
    // The line's memory goes once it is decoded: the handling of a large request needs its copy alone.
    write_reply_line(handle_request_line(std::move(line), context), reply_buffer);
    // What the handling copied from a large request would otherwise stay with the process.
    if (large) platform::give_free_heap_back();
    Status sent = platform::send_all(socket.get(), reply_buffer, kReplyTimeout);
    if (reply_buffer.capacity() > kKeptReplyBytes) std::string().swap(reply_buffer);
    if (!sent) {
      log_error(std::string(kConnectionErrorFormat) + sent.error() + "\n");
      return;
    }
    close_after_reply(socket);
  } catch (const std::exception& error) {
    log_error(std::string(kConnectionErrorFormat) + error.what() + "\n");
  }
}

void refuse_request(const platform::SocketFd& socket, const std::string& error) {
  // The reply is short and nothing was written before it, so it fits the empty send buffer at once.
  if (Status sent = platform::send_all(socket.get(), reply_line(ErrorReply{error}), std::chrono::milliseconds(0)); !sent)
    log_error(std::string(kConnectionErrorFormat) + sent.error() + "\n");
  platform::shutdown_sending(socket.get());
}

}  // namespace nalvo::bridge
