/*
 * Asks the kernel for a connection's recorded credentials; sameUser() relies on uidOf(), so a peer
 * without a known user id counts as a stranger.
 */
#include "shell/core/link/PeerCredentials.h"

#include <sys/socket.h>
#include <unistd.h>

namespace peer {

std::optional<uid_t> uidOf(int fd)
{
    ucred cred{};
    socklen_t len = sizeof cred;
    // An unconnected Unix socket can answer successfully with pid 0.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred || cred.pid == 0)
        return std::nullopt;
    return cred.uid;
}

pid_t pidOf(int fd)
{
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
        return 0;
    return cred.pid;
}

bool sameUser(int fd)
{
    const std::optional<uid_t> uid = uidOf(fd);
    return uid && *uid == geteuid();
}

} // namespace peer
