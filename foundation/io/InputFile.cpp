/*
 * Loads a regular file into memory through one descriptor: open, check kind and size, then read
 * blocks until end of file. Every failure gives a reason and leaves the byte array empty. The
 * limit is applied to the reported size first and to the gathered bytes afterwards.
 */
#include "foundation/io/InputFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Closes the descriptor on every way out.
struct Descriptor
{
    // Negative when the open failed, in which case there is nothing to close.
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

QString folderRefusal()
{
    return QStringLiteral("it is a folder");
}

QString notRegularRefusal()
{
    return QStringLiteral("it is not a regular file (a device, pipe or socket)");
}

bool readRegularFile(const QString& path, QByteArray* bytes, QString* reason, qint64 limit)
{
    bytes->clear();
    // Without O_NONBLOCK, opening a pipe would wait for a writer.
    Descriptor d{::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (d.fd < 0) {
        // Saved at once, because the stat call below may overwrite errno.
        const int code = errno;
        // A socket cannot be opened at all: say what it is.
        struct stat st;
        const bool other = ::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode)
            && !S_ISDIR(st.st_mode);
        *reason = other ? notRegularRefusal() : systemError(code);
        return false;
    }
    struct stat st;
    if (::fstat(d.fd, &st) != 0) {
        *reason = systemError(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        *reason = folderRefusal();
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        *reason = notRegularRefusal();
        return false;
    }
    if (st.st_size > limit) {
        *reason = QStringLiteral("it is larger than %1 bytes").arg(limit);
        return false;
    }
    // Only a hint that avoids regrowth; the loop trusts read, not this size, to find the end.
    bytes->reserve(qsizetype(st.st_size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(d.fd, buffer, sizeof buffer);
        if (n < 0) {
            // A signal interrupted the call before any data arrived, so repeating it loses
            // nothing.
            if (errno == EINTR)
                continue;
            *reason = systemError(errno);
            bytes->clear();
            return false;
        }
        // End of file; an empty file gets here on the first pass and succeeds with no bytes.
        if (n == 0)
            return true;
        // A file that grows while it is read is still bounded.
        if (bytes->size() + n > limit) {
            *reason = QStringLiteral("it is larger than %1 bytes").arg(limit);
            // Drops the earlier blocks: with a limit of 100000, a first block of 65536 is kept,
            // then a second full one would make 131072 and everything is discarded.
            bytes->clear();
            return false;
        }
        bytes->append(buffer, qsizetype(n));
    }
}
