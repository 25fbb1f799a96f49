// The peer's owner through sock_diag: an exact lookup of the peer's own socket (its local end is our
// remote one), which the kernel answers with the socket's uid.
#include "platform/socket_peer.hpp"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/socket_fd.hpp"

namespace nalvo::platform {

namespace {

struct Connection {
  sockaddr_storage local{};
  sockaddr_storage peer{};
};

Result<Connection> connection_of(int connected) {
  Connection connection;
  socklen_t local_size = sizeof connection.local;
  socklen_t peer_size = sizeof connection.peer;
  if (getsockname(connected, reinterpret_cast<sockaddr*>(&connection.local), &local_size) != 0 ||
      getpeername(connected, reinterpret_cast<sockaddr*>(&connection.peer), &peer_size) != 0)
    return fail(system_error_text(errno));
  if (connection.local.ss_family != connection.peer.ss_family ||
      (connection.peer.ss_family != AF_INET && connection.peer.ss_family != AF_INET6))
    return fail("not a TCP connection over IP");
  return connection;
}

bool is_loopback(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    return (ntohl(v4.sin_addr.s_addr) >> 24) == 127;
  }
  const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
  if (IN6_IS_ADDR_LOOPBACK(&v6.sin6_addr)) return true;
  return IN6_IS_ADDR_V4MAPPED(&v6.sin6_addr) && v6.sin6_addr.s6_addr[12] == 127;
}

// Address and port of one end, as inet_diag's socket id holds them (network order).
void fill_end(const sockaddr_storage& address, __be16& port, __be32 (&words)[4]) {
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    port = v4.sin_port;
    words[0] = v4.sin_addr.s_addr;
  } else {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    port = v6.sin6_port;
    std::memcpy(words, &v6.sin6_addr, sizeof words);
  }
}

Result<uid_t> ask_socket_table(const Connection& connection) {
  SocketFd diag(socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
  if (!diag.valid()) return fail("sock_diag: " + system_error_text(errno));
  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } message{};
  message.header.nlmsg_len = sizeof message;
  message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  message.header.nlmsg_flags = NLM_F_REQUEST;
  message.request.sdiag_family = static_cast<__u8>(connection.peer.ss_family);
  message.request.sdiag_protocol = IPPROTO_TCP;
  message.request.idiag_states = ~0U;
  // The peer's socket: its local end is our remote one and the other way round.
  fill_end(connection.peer, message.request.id.idiag_sport, message.request.id.idiag_src);
  fill_end(connection.local, message.request.id.idiag_dport, message.request.id.idiag_dst);
  message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (sendto(diag.get(), &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0)
    return fail("sock_diag: " + system_error_text(errno));

  alignas(nlmsghdr) char reply[8192];
  ssize_t got = recv(diag.get(), reply, sizeof reply, 0);
  if (got < 0) return fail("sock_diag: " + system_error_text(errno));
  auto* header = reinterpret_cast<nlmsghdr*>(reply);
  if (!NLMSG_OK(header, static_cast<unsigned>(got))) return fail("sock_diag: short answer");
  if (header->nlmsg_type == NLMSG_ERROR) {
    auto* error = static_cast<nlmsgerr*>(NLMSG_DATA(header));
    return fail("sock_diag: " + system_error_text(-error->error));
  }
  if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY || header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
    return fail("sock_diag: unexpected answer");
  auto* found = static_cast<inet_diag_msg*>(NLMSG_DATA(header));
  if (found->id.idiag_sport != message.request.id.idiag_sport || found->id.idiag_dport != message.request.id.idiag_dport)
    return fail("sock_diag: another socket answered");
  // A socket its process has closed (orphaned, or turned into a time-wait entry) has no inode, and a
  // time-wait entry reports uid 0 whoever owned it: only a socket still open in a process says who.
  if (found->idiag_inode == 0) return fail("the peer closed its socket");
  return static_cast<uid_t>(found->idiag_uid);
}

}  // namespace

Result<uid_t> loopback_peer_uid(int connected) {
  Result<Connection> connection = connection_of(connected);
  if (!connection) return std::move(connection).take_error();
  if (!is_loopback(connection->peer)) return fail("peer not on a loopback address");
  return ask_socket_table(*connection);
}

bool peer_is_same_user(int connected) {
  Result<uid_t> owner = loopback_peer_uid(connected);
  return owner && *owner == geteuid();
}

}  // namespace nalvo::platform
