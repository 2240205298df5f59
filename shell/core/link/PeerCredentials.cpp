#include "shell/core/link/PeerCredentials.h"

#include <QFile>
#include <QList>
#include <arpa/inet.h>
#include <cstdio>
#include <mutex>
#include <unistd.h>

namespace {

std::mutex g_lookupMutex;
peer::UidLookup g_lookup;

// "0100007F:1352": the address as the kernel prints the stored 32-bit
// value, then the port, both in hex.
QByteArray endpoint(quint16 port)
{
    in_addr a{};
    inet_pton(AF_INET, "127.0.0.1", &a);
    char text[32];
    std::snprintf(text, sizeof text, "%08X:%04X", unsigned(a.s_addr), unsigned(port));
    return QByteArray(text);
}

} // namespace

namespace peer {

std::optional<quint32> uidInListing(const QByteArray& listing, quint16 localPort, quint16 remotePort)
{
    const QByteArray local = endpoint(localPort);
    const QByteArray remote = endpoint(remotePort);
    const QList<QByteArray> lines = listing.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) { // the first line names the columns
        const QList<QByteArray> f = lines[i].simplified().split(' ');
        // sl local remote st tx:rx tr:when retrnsmt uid ...
        if (f.size() < 8)
            continue;
        if (f[1].compare(local, Qt::CaseInsensitive) != 0 || f[2].compare(remote, Qt::CaseInsensitive) != 0)
            continue;
        bool ok = false;
        const quint32 uid = f[7].toUInt(&ok);
        if (ok)
            return uid;
    }
    return std::nullopt;
}

std::optional<quint32> loopbackSocketUid(quint16 localPort, quint16 remotePort)
{
    QFile f(QStringLiteral("/proc/net/tcp"));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A file of the proc kind reports no size: read to its end.
    return uidInListing(f.readAll(), localPort, remotePort);
}

bool sameUser(quint16 peerPort, quint16 ourPort)
{
    UidLookup lookup;
    {
        std::lock_guard<std::mutex> l(g_lookupMutex);
        lookup = g_lookup;
    }
    const std::optional<quint32> uid =
        lookup ? lookup(peerPort, ourPort) : loopbackSocketUid(peerPort, ourPort);
    return uid && *uid == quint32(geteuid());
}

void setUidLookup(UidLookup lookup)
{
    std::lock_guard<std::mutex> l(g_lookupMutex);
    g_lookup = std::move(lookup);
}

} // namespace peer
