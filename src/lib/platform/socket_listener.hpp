// The loopback listening socket and non-blocking accepts on it.
#pragma once

#include <cstdint>

#include "common/result.hpp"
#include "platform/socket_fd.hpp"

namespace nalvo::platform {

// The longest queue of connections waiting for an accept that the system allows (net.core.somaxconn).
// A storm of connects beyond a shorter queue drops handshakes, and their clients wait a second for
// the retry.
int maximum_listen_backlog();

// A non-blocking TCP listener on 127.0.0.1 with a port the system picks; the error is the system's text.
Result<SocketFd> listen_loopback(int backlog = maximum_listen_backlog());

// The port the socket is bound to.
Result<std::uint16_t> local_port(const SocketFd& socket);

// One accept: a connected non-blocking socket, or nothing pending (error 0), or a failure (errno).
// Failures that concern only the connection being accepted are reported as nothing pending.
struct AcceptOutcome {
  SocketFd socket;
  int error = 0;
};
AcceptOutcome accept_connection(const SocketFd& listener);

}  // namespace nalvo::platform
