#pragma once
// Where the single-instance link meets: a Unix domain socket in a folder
// that only this user may enter, named for the user and for the display the
// program's windows go to, so that starts in two sessions keep to
// themselves. A lock file beside the socket elects the one server.
#include <QByteArray>
#include <QString>

namespace ipc {

// A file-name-safe token for the display session: "x" and the X display
// (without its screen number) when the windows go to X, "w" and the
// Wayland display, or "none" without either. Bytes other than letters,
// digits, "." and "-" are written as "_" and two hex digits, so that two
// displays never share a token; a long name is shortened and a hash of it
// appended.
QByteArray sessionToken(const QByteArray& platform, const QByteArray& waylandDisplay, const QByteArray& x11Display);

// Why `folder` is no private folder of this user (missing, a link, no
// folder, another owner, open to its group or to others); null when it is.
QString privateFolderRefusal(const QString& folder);

struct LinkPlace
{
    QString socketPath; // empty when no place could be had
    QString lockPath;
    QString problem; // why not, when socketPath is empty
    // Why the runtime folder was passed over for the fallback ("<folder>:
    // it belongs to user 1000"); null when it was used or not set.
    QString skipped;
};

// The lock file beside a socket: "x.sock" gives "x.lock", another name
// gets ".lock" appended.
QString lockPathFor(const QString& socketPath);

// The place for this user, session and build: in `runtimeDir` when that is
// a private folder of ours and the socket's name fits an address, else in
// "<fallbackBase>/designer-<uid>", made when missing and checked the same.
LinkPlace linkPlace(const QString& runtimeDir, const QString& fallbackBase, const QByteArray& token, bool beta);
// The same from XDG_RUNTIME_DIR, "/tmp", the display of the running
// application (or of the environment) and this build.
LinkPlace linkPlace();

} // namespace ipc
