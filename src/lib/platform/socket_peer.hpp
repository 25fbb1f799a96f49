// Who is at the other end of a loopback TCP connection: the owner of the peer's socket, read from the
// kernel's socket table, so a listener can admit only the programs of its own user.
#pragma once

#include <sys/types.h>

#include "common/result.hpp"

namespace nalvo::platform {

// The user that owns the socket at the other end of `connected`, a TCP socket accepted on a loopback
// address. Fails when the peer is not on a loopback address or its socket is no longer open in a process.
Result<uid_t> loopback_peer_uid(int connected);

// Whether the peer of `connected` is on loopback and runs as this process's effective user. Any doubt
// (a lookup that fails) answers false.
bool peer_is_same_user(int connected);

}  // namespace nalvo::platform
