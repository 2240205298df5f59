#pragma once
// A small file system of its own (tmpfs) that a test fills up, so that a
// save meets a full disk for real: every write that needs a new page fails
// with "No space left on device". Mounting needs root (as in CI); where it
// is not allowed, mounted() is false and reason() says why, for GTEST_SKIP.
//
//   FullDisk disk;
//   if (!disk.mounted()) GTEST_SKIP() << disk.reason();
//   write the old file to disk.path("x.cod"), then disk.fill(), then save.
// setReadOnly() turns it into a read-only file system instead.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

class FullDisk
{
public:
    explicit FullDisk(int kilobytes = 64)
    {
        if (!m_dir.isValid()) {
            m_reason = QStringLiteral("no temporary folder");
            return;
        }
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k";
        if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0, options.constData()) != 0) {
            m_reason = QStringLiteral("a full disk needs a small tmpfs, which cannot be mounted here (%1); "
                                      "run as root to test saves on a full disk")
                           .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        m_mounted = true;
    }
    ~FullDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool mounted() const { return m_mounted; }
    const QString& reason() const { return m_reason; }
    QString folder() const { return m_dir.path(); }
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Takes every free page with a hidden filler file; true when the disk
    // then refuses even one more byte.
    bool fill() const
    {
        const QByteArray filler = QFile::encodeName(path(QStringLiteral(".filler")));
        const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd < 0)
            return false;
        static const char block[4096] = {};
        while (::write(fd, block, sizeof block) > 0) { }
        ssize_t n;
        while ((n = ::write(fd, block, 1)) > 0) { }
        const bool full = n < 0 && errno == ENOSPC;
        ::close(fd);
        return full;
    }

    // Makes the file system read-only: every write fails, also the
    // super-user's (a file's permission bits do not stop root).
    bool setReadOnly() const
    {
        return m_mounted && ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs",
                                    MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

    // The names in the folder, the filler left out: what a failed save
    // must leave as it was.
    QStringList names() const
    {
        QStringList list = QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                            | QDir::NoDotAndDotDot,
                                                        QDir::Name);
        list.removeAll(QStringLiteral(".filler"));
        return list;
    }

private:
    QTemporaryDir m_dir;
    QString m_reason;
    bool m_mounted = false;
};
