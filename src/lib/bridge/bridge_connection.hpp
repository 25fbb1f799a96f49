// Answering one complete request line on its connection.
#pragma once

#include <string>

#include "bridge/bridge_handler.hpp"
#include "bridge/line_buffer.hpp"
#include "platform/socket_fd.hpp"

namespace nalvo::bridge {

inline constexpr const char* kConnectionErrorFormat = "[bridge] erro ao tratar conexão: ";

// Checks the line's encoding, answers it, writes the reply line and closes the connection.
void serve_request_line(platform::SocketFd socket, LineBuffer line, const BridgeContext& context);

// Writes an error reply on a connection whose request was refused before it was handled.
void refuse_request(const platform::SocketFd& socket, const std::string& error);

}  // namespace nalvo::bridge
