/*
 * Turns the display settings and the user id into a socket path with a lock path beside it.
 * sessionToken() reduces the display to a short token, socketName() builds the file name from it,
 * and placeIn() yields paths only if the folder and the name's length pass. linkPlace() tries the
 * runtime folder, then the fallback, keeping the first refusal in `skipped`. Nothing is stored
 * between calls: starts meet because equal inputs give equal names.
 */
#include "shell/core/link/LinkPlace.h"
#include "foundation/settings/Version.h"

#include <QCryptographicHash>
#include <QFile>
#include <QGuiApplication>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Past this length a token is cut and a hash of the whole appended.
constexpr qsizetype kMaxToken = 40;
// 23 kept bytes, "_" and 16 hash digits make exactly kMaxToken.
constexpr qsizetype kKeptOfLongToken = 23;

// "_" is not plain: it marks an escape, so a raw "_" must itself become "_5F".
bool plainByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

// ":0.1" and "host:10.0" name the displays ":0" and "host:10".
QByteArray withoutScreen(const QByteArray& display)
{
    const qsizetype colon = display.lastIndexOf(':');
    const qsizetype dot = display.lastIndexOf('.');
    // At least one digit must stand between colon and dot, and something after the dot;
    // "my.host:10" has its dot too early and stays whole.
    if (colon < 0 || dot < colon + 2 || dot == display.size() - 1)
        return display;
    for (qsizetype i = colon + 1; i < display.size(); ++i)
        if (i != dot && (display[i] < '0' || display[i] > '9'))
            return display;
    return display.left(dot);
}

QByteArray escaped(const QByteArray& raw)
{
    QByteArray out;
    for (char c : raw) {
        if (plainByte(c))
            out += c;
        else
            out += '_' + QByteArray(1, c).toHex().toUpper();
    }
    return out;
}

bool fitsAnAddress(const QString& path)
{
    // Counted in encoded bytes, not characters; the strict "<" leaves room for the terminating
    // null.
    return QFile::encodeName(path).size() < qsizetype(sizeof(sockaddr_un{}.sun_path));
}

QString socketName(const QByteArray& token, bool beta)
{
    return QStringLiteral("designer-%1-%2%3.sock")
        .arg(geteuid())
        .arg(QString::fromLatin1(token), beta ? QStringLiteral("-beta") : QString());
}

ipc::LinkPlace placeIn(const QString& folder, const QString& name)
{
    ipc::LinkPlace p;
    // Null, not merely empty, means no objection; on any objection both paths stay empty, which
    // linkPlace() tests.
    p.problem = ipc::privateFolderRefusal(folder);
    const QString path = folder + QLatin1Char('/') + name;
    if (p.problem.isNull() && !fitsAnAddress(path))
        p.problem = QStringLiteral("%1: the name is too long for a socket").arg(path);
    if (p.problem.isNull()) {
        p.socketPath = path;
        p.lockPath = ipc::lockPathFor(path);
    }
    return p;
}

} // namespace

namespace ipc {

QByteArray sessionToken(const QByteArray& platform, const QByteArray& waylandDisplay, const QByteArray& x11Display)
{
    QByteArray raw;
    // With both displays set, X counts only if the platform is "xcb"; an unknown platform goes to
    // Wayland.
    if (!x11Display.isEmpty() && (platform == "xcb" || waylandDisplay.isEmpty()))
        raw = 'x' + withoutScreen(x11Display);
    else if (!waylandDisplay.isEmpty())
        raw = 'w' + waylandDisplay;
    else
        return "none";
    const QByteArray token = escaped(raw);
    if (token.size() <= kMaxToken)
        return token;
    // The cut may split an escape; the hash, taken over the unescaped name, tells long names with
    // the same beginning apart.
    return token.left(kKeptOfLongToken) + '_'
           + QCryptographicHash::hash(raw, QCryptographicHash::Sha256).toHex().left(16);
}

QString privateFolderRefusal(const QString& folder)
{
    // lstat() examines a link itself; stat() would judge its target and the link test below could
    // never match.
    struct stat st{};
    if (::lstat(QFile::encodeName(folder).constData(), &st) != 0)
        return QStringLiteral("%1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("%1: it is a link").arg(folder);
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("%1: it is no folder").arg(folder);
    if (st.st_uid != geteuid())
        return QStringLiteral("%1: it belongs to user %2").arg(folder).arg(st.st_uid);
    // A single group or other bit is enough: 0710 is refused, 0700 passes.
    if (st.st_mode & (S_IRWXG | S_IRWXO))
        return QStringLiteral("%1: others may enter it").arg(folder);
    return QString();
}

QString lockPathFor(const QString& socketPath)
{
    return socketPath.endsWith(QLatin1String(".sock")) ? socketPath.chopped(4) + QStringLiteral("lock")
                                                       : socketPath + QStringLiteral(".lock");
}

LinkPlace linkPlace(const QString& runtimeDir, const QString& fallbackBase, const QByteArray& token, bool beta)
{
    const QString name = socketName(token, beta);
    QString skipped;
    // A relative path would depend on each process's working directory, so two starts could miss
    // each other.
    if (runtimeDir.startsWith(QLatin1Char('/'))) {
        const LinkPlace p = placeIn(runtimeDir, name);
        if (!p.socketPath.isEmpty())
            return p;
        skipped = p.problem;
    } else if (!runtimeDir.isEmpty()) {
        skipped = QStringLiteral("%1: not an absolute path").arg(runtimeDir);
    }
    const QString folder = fallbackBase + QStringLiteral("/designer-%1").arg(geteuid());
    // Made private; one that is there already is only used when it is ours
    // and private, which placeIn checks without following a link.
    ::mkdir(QFile::encodeName(folder).constData(), 0700);
    // mkdir()'s result is not needed: a folder that could not be made fails lstat() in here and
    // ends up in `problem`.
    LinkPlace p = placeIn(folder, name);
    p.skipped = skipped;
    return p;
}

LinkPlace linkPlace()
{
    // Without a QGuiApplication the platform stays empty, and sessionToken() decides by the
    // variables alone.
    const QByteArray platform =
        qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::platformName().toLatin1()
                                                                      : QByteArray();
    const QByteArray token = sessionToken(platform, qgetenv("WAYLAND_DISPLAY"), qgetenv("DISPLAY"));
    return linkPlace(QFile::decodeName(qgetenv("XDG_RUNTIME_DIR")), QStringLiteral("/tmp"), token,
                     Version::isBeta());
}

} // namespace ipc
