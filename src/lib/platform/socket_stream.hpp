// Reading and writing connected sockets, for the bridge and for its clients.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "platform/socket_fd.hpp"

namespace nalvo::platform {

enum class ReadStatus { data, end, would_block, failed };

struct ReadOutcome {
  ReadStatus status;
  std::size_t bytes = 0;
  int error = 0;
};

// One read of at most `size` bytes; never waits on a non-blocking socket.
ReadOutcome read_some(int fd, char* buffer, std::size_t size);

// Writes all of `bytes`, waiting at most `timeout` for room; never raises SIGPIPE.
Status send_all(int fd, std::string_view bytes, std::chrono::milliseconds timeout);

// Ends the sending side: the peer reads the end of the stream.
void shutdown_sending(int fd);

// Reads and drops what has already arrived, up to `limit` bytes, without waiting.
void discard_pending_input(int fd, std::size_t limit);

// A blocking connection to 127.0.0.1:`port`.
Result<SocketFd> connect_loopback(std::uint16_t port);

// Reads until the peer closes, waiting at most `timeout` for each read; the error is the system's text.
Result<std::string> read_to_end(int fd, std::chrono::milliseconds timeout);

}  // namespace nalvo::platform
