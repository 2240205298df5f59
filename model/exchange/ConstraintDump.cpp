/*
 * Turns the process-wide constraint list into bytes and back, using Fio over a buffer in memory.
 * save() encodes the whole dump before it touches the disk; load() checks the file size, then
 * passes the bytes to decode(). Both put the path in front of the reason for a failure. The
 * rollback in decode() relies on new constraints and variables being appended at the end of their
 * lists.
 */
#include "model/exchange/ConstraintDump.h"
#include "foundation/io/Fio.h"
#include "foundation/io/SafeFile.h"
#include "geometry/solver/ConsVar.h"
#include "geometry/solver/Constraint.h"
#include <QBuffer>
#include <QFile>
#include <QFileInfo>

namespace ConstraintDump {

namespace {
void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}
} // namespace

QByteArray encode(QString* error)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    Fio f(&buffer, Fio::Write);
    const bool ok = Constraint::saveAll(&f, false);
    const QString text = f.errorText();
    // The stream is closed even when saving failed, and a failure of either step discards the
    // bytes.
    const bool closed = f.close();
    if (!ok || !closed) {
        setError(error, text.isEmpty() ? QStringLiteral("unknown internal error") : text);
        return QByteArray();
    }
    return bytes;
}

bool save(const QString& path, QString* error)
{
    QString why;
    const QByteArray bytes = encode(&why);
    // Empty can stand for failure because a dump without constraints still has its 12-byte head.
    if (bytes.isEmpty()) {
        setError(error, QStringLiteral("%1: %2").arg(path, why));
        return false;
    }
    if (!writeFileSafely(path, bytes, &why)) {
        setError(error, QStringLiteral("%1: %2").arg(path, why));
        return false;
    }
    return true;
}

int decode(const QByteArray& bytes, QString* error)
{
    // The head, the zero value's tag and the count.
    if (bytes.size() < 12) {
        setError(error, QStringLiteral("not a constraint list: too short"));
        return -1;
    }
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    Fio f(&buffer, Fio::Read);
    // The list sizes mark where new entries will start. With 5 constraints before and 8 after, the
    // last 3 were read here and 3 is returned.
    const qsizetype before = Constraint::constraints().size();
    const qsizetype varsBefore = ConsVar::globals().size();
    // Nothing is taken back on this path, so loadAll() must remove its own partial work before it
    // returns false.
    if (!Constraint::loadAll(&f)) {
        setError(error, f.errorText().isEmpty() ? QStringLiteral("not a constraint list") : f.errorText());
        return -1;
    }
    if (f.remaining() != 0) {
        // Take back what was read: the file is not one list.
        const QList<Constraint*> made = Constraint::constraints().mid(before);
        for (Constraint* c : made)
            delete c;
        const QList<ConsVar*> vars = ConsVar::globals().mid(varsBefore);
        for (ConsVar* v : vars)
            delete v;
        setError(error, QStringLiteral("not a constraint list: %1 bytes after its end").arg(f.remaining()));
        return -1;
    }
    return int(Constraint::constraints().size() - before);
}

int load(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("%1: %2").arg(path, file.errorString()));
        return -1;
    }
    // Checked before readAll(), so an oversized file is never brought into memory.
    if (file.size() > maxFileSize) {
        setError(error, QStringLiteral("%1: too large for a constraint list").arg(path));
        return -1;
    }
    const QByteArray bytes = file.readAll();
    QString why;
    const int n = decode(bytes, &why);
    if (n < 0)
        setError(error, QStringLiteral("%1: %2").arg(path, why));
    return n;
}

QString targetName(const QString& name)
{
    // Only the last path part counts: "a.b/c" becomes "a.b/c.mcn". A name ending in a dot has an
    // empty suffix but is kept as it is.
    return QFileInfo(name).suffix().isEmpty() && !name.endsWith(QLatin1Char('.')) ? name + QStringLiteral(".mcn")
                                                                                 : name;
}

} // namespace ConstraintDump
