#pragma once
// Writing a file so that it is either replaced whole or left as it was.
//
// The bytes go to a temporary file in the target's folder; every write, the
// flush to disk and the close are checked, and only then is the temporary
// file renamed over the target; the folder is then synced where it can be
// opened, so that the new entry outlasts a power cut (a folder that may be
// written but not listed cannot be, and its save still succeeds). A target that is one of the inputs of the
// work (the same file under any name: its canonical path or its device and
// inode), a folder, a device, a pipe or a socket is refused before anything
// is written. A target that is a link to a regular file is replaced through
// the link, which stays.
//
// Several outputs of one piece of work are finished first and committed
// together, so that a failure of a later one leaves no earlier one behind:
//   SafeFile a(pathA, inputs), b(pathB, inputs);
//   a.open() && a.write(..) && b.open() && b.write(..) && a.finish() && b.finish()
//   && a.commit() && b.commit()
// A SafeFile destroyed before its commit removes its temporary file.
#include <QByteArray>
#include <QString>
#include <QStringList>

class SafeFile
{
public:
    explicit SafeFile(QString target, QStringList inputs = {});
    ~SafeFile();
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;

    // Checks the target and creates the temporary file.
    bool open();
    bool write(const void* data, qint64 size);
    bool write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }
    // Flushes the temporary file to disk and closes it; the target is not
    // touched yet.
    bool finish();
    // Finishes when needed and renames the temporary file over the target.
    bool commit();
    // Removes the temporary file; the target stays as it was.
    void discard();

    bool isOpen() const { return m_fd >= 0; }
    const QString& target() const { return m_target; }
    // Why the last step failed ("No space left on device", "it is a
    // folder" ...), without the file name.
    const QString& errorString() const { return m_error; }

    // Why `target` may not be written as an output of work that reads
    // `inputs`; a null string when it may.
    static QString refusal(const QString& target, const QStringList& inputs);

private:
    bool fail(const QString& reason);

    QString m_target;
    QStringList m_inputs;
    QByteArray m_finalPath; // the target with a link resolved
    QByteArray m_folder;    // the folder it lies in
    QByteArray m_tempPath;
    QString m_error;
    int m_fd = -1;
    bool m_finished = false;
};

// Writes `bytes` to `target` through a SafeFile. False with *error holding
// the reason (without the file name).
bool writeFileSafely(const QString& target, const QByteArray& bytes, QString* error,
                     const QStringList& inputs = {});
