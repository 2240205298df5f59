#pragma once
// The constraint dump (".mcn"): a stream without file header holding exactly
// one constraint-list record, every active constraint of the process-wide
// list, whichever board it belongs to. Big-endian: magic 4A 88, version
// 00 01, the tag of the solver's zero value (0 in a fresh stream), the count,
// then the constraint records.
#include <QByteArray>
#include <QString>

namespace ConstraintDump {

// The bytes of a dump of the current list; empty with *error on failure.
QByteArray encode(QString* error);
// Writes the dump to a temporary file beside `path` and renames it over
// `path`; the earlier file stays whole on failure. False with *error naming
// the file and the reason.
bool save(const QString& path, QString* error);
// Reads a dump: the list record whole and nothing after it. Its constraints
// join the process-wide list. The count is checked against what the bytes
// can hold before anything is made; on failure nothing is left behind.
// Answers the number of constraints read, or -1 with *error.
int decode(const QByteArray& bytes, QString* error);
int load(const QString& path, QString* error);
// The name a dump is saved under: ".mcn" appended to a name without any
// extension.
QString targetName(const QString& name);

// The largest dump file read (bytes).
inline constexpr qint64 maxFileSize = qint64(64) << 20;

} // namespace ConstraintDump
