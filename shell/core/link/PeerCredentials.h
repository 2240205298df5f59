#pragma once
// Who owns the other end of a loopback TCP connection. Linux lists every
// TCP socket with its owner's user id in /proc/net/tcp; the socket of the
// peer is the one whose local port is the peer's and whose remote port is
// ours. The link uses this to speak only with processes of its own user.
#include <QByteArray>
#include <QtGlobal>
#include <functional>
#include <optional>

namespace peer {

// The owner of the socket 127.0.0.1:<localPort> -> 127.0.0.1:<remotePort>
// in a /proc/net/tcp listing; none when the listing has no such line.
std::optional<quint32> uidInListing(const QByteArray& listing, quint16 localPort, quint16 remotePort);

// The owner of that loopback socket on this machine; none when it cannot
// be found (the connection is gone, or the listing is unreadable).
using UidLookup = std::function<std::optional<quint32>(quint16 localPort, quint16 remotePort)>;
std::optional<quint32> loopbackSocketUid(quint16 localPort, quint16 remotePort);

// Whether the process on the far end of a connection from `peerPort` to
// `ourPort` runs as this process's user.
bool sameUser(quint16 peerPort, quint16 ourPort);

// Replaces the lookup behind sameUser (tests stand in another user); an
// empty function restores the real one.
void setUidLookup(UidLookup lookup);

} // namespace peer
