#pragma once
// Reading a whole input file that must be a regular file.
//
// A pipe opened for reading waits for a writer, and a device may never end
// (/dev/zero) or say nothing (/dev/null): anything that is not a regular
// file is refused by name before a byte is read. The file is opened without
// waiting, and its kind is taken from the open file itself, so that the
// check and the read concern the same file.
#include <QByteArray>
#include <QString>

// The reason given for a folder, and for a device, pipe or socket (the same
// words the safe writer uses for such an output).
QString folderRefusal();
QString notRegularRefusal();

// Reads the file whole into *bytes; false with *reason (without the file
// name) when it cannot be opened or read, is not a regular file, or holds
// more than `limit` bytes.
bool readRegularFile(const QString& path, QByteArray* bytes, QString* reason, qint64 limit = qint64(1) << 31);
