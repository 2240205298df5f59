#pragma once
// Who is at the other end of a connected Unix domain socket. The kernel
// records the peer's user id when the connection is made (for the server's
// end, when the peer called connect; for the client's, when the server
// called listen); the peer can neither choose it nor change it afterwards,
// not even by closing at once. The link speaks only with processes of its
// own user.
#include <optional>
#include <sys/types.h>

namespace peer {

// The peer's user id; none when the descriptor is no connected Unix socket
// (or the peer's process lies outside this process's view, as the kernel
// then names no process).
std::optional<uid_t> uidOf(int fd);

// The peer's process id as the connection was made; 0 when unknown.
pid_t pidOf(int fd);

// Whether the peer runs as this process's effective user.
bool sameUser(int fd);

} // namespace peer
