#include "foundation/io/SafeFile.h"

#include "foundation/io/InputFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// The path a file is known by once links and "." / ".." are resolved; for a
// file that does not exist yet, its resolved folder and its name.
QString resolved(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists())
        return info.canonicalFilePath();
    const QString folder = info.absoluteDir().canonicalPath();
    return folder.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : folder + QLatin1Char('/') + info.fileName();
}

// The temporary file's name beside a target called `name`: ".<name>.<8 hex
// digits>.part", with the name cut short where the whole would pass the
// folder's limit on a name's length (a legal target name of 241 bytes or
// more would otherwise leave no room for the temporary one).
QByteArray temporaryName(const QByteArray& name, const QByteArray& folder)
{
    const QByteArray tail = '.' + QByteArray::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, '0')
                          + ".part";
    long limit = ::pathconf(folder.constData(), _PC_NAME_MAX);
    if (limit <= 0)
        limit = NAME_MAX;
    const qsizetype room = std::max<qsizetype>(1, qsizetype(limit) - 1 - tail.size());
    return '.' + name.left(room) + tail;
}

// Makes a rename in `folder` last: the folder's own entry list reaches the
// disk. File systems that cannot sync a folder say so with EINVAL; that is
// no failure of ours. Nor is a folder that cannot be opened for it: one the
// user may write in but not list (mode 0733) refuses to be opened for
// reading, the only way to sync it, and by then the rename has replaced the
// file; its entry reaches the disk with the system's own write-back.
int syncFolder(const QByteArray& folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    int code = 0;
    if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP)
        code = errno;
    ::close(fd);
    return code;
}

bool sameFile(const QString& a, const QString& b)
{
    if (resolved(a) == resolved(b))
        return true;
    struct stat sa, sb;
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0
        && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

} // namespace

SafeFile::SafeFile(QString target, QStringList inputs) : m_target(std::move(target)), m_inputs(std::move(inputs)) { }

SafeFile::~SafeFile()
{
    discard();
}

bool SafeFile::fail(const QString& reason)
{
    m_error = reason;
    discard();
    return false;
}

QString SafeFile::refusal(const QString& target, const QStringList& inputs)
{
    if (target.isEmpty())
        return QStringLiteral("no file name");
    for (const QString& in : inputs)
        if (!in.isEmpty() && sameFile(target, in))
            return QStringLiteral("it is also an input; choose another output");
    const QByteArray name = QFile::encodeName(target);
    struct stat st;
    if (::lstat(name.constData(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? QString() : systemError(errno);
    if (S_ISLNK(st.st_mode) && ::stat(name.constData(), &st) != 0)
        return QStringLiteral("it is a link to a file that cannot be reached");
    if (S_ISDIR(st.st_mode))
        return folderRefusal();
    if (!S_ISREG(st.st_mode))
        return notRegularRefusal();
    return QString();
}

bool SafeFile::open()
{
    discard();
    m_error.clear();
    m_finished = false;
    const QString refused = refusal(m_target, m_inputs);
    if (!refused.isNull())
        return fail(refused);
    // A link to a file is replaced through the link.
    const QFileInfo info(m_target);
    const QString finalPath = info.isSymLink() ? info.canonicalFilePath() : m_target;
    const QFileInfo finalInfo(finalPath);
    const QString folder = finalInfo.absolutePath();
    if (!QFileInfo(folder).isDir())
        return fail(QStringLiteral("its folder does not exist"));
    m_finalPath = QFile::encodeName(finalPath);

    struct stat old;
    const bool replacing = ::stat(m_finalPath.constData(), &old) == 0;
    m_folder = QFile::encodeName(folder);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray tempName = m_folder + '/' + temporaryName(QFile::encodeName(finalInfo.fileName()), m_folder);
        // Created as any new file is (the process's mask applies); a
        // replaced file keeps its permissions.
        m_fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd >= 0) {
            m_tempPath = tempName;
            break;
        }
        if (errno != EEXIST)
            return fail(systemError(errno));
    }
    if (m_fd < 0)
        return fail(QStringLiteral("no temporary file could be made beside it"));
    if (replacing && ::fchmod(m_fd, old.st_mode & 07777) != 0)
        return fail(systemError(errno));
    return true;
}

bool SafeFile::write(const void* data, qint64 size)
{
    if (m_fd < 0 || m_finished)
        return m_error.isEmpty() ? fail(QStringLiteral("the file is not open")) : false;
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(m_fd, p, size_t(std::min<qint64>(size, qint64(1) << 30)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(systemError(errno));
        }
        if (n == 0)
            return fail(QStringLiteral("nothing could be written"));
        p += n;
        size -= n;
    }
    return true;
}

bool SafeFile::finish()
{
    if (m_finished)
        return true;
    if (m_fd < 0)
        return m_error.isEmpty() ? fail(QStringLiteral("the file is not open")) : false;
    // Some file systems report a full disk only when the data reaches it.
    if (::fsync(m_fd) != 0)
        return fail(systemError(errno));
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        return fail(systemError(errno));
    m_finished = true;
    return true;
}

bool SafeFile::commit()
{
    if (!finish())
        return false;
    if (::rename(m_tempPath.constData(), m_finalPath.constData()) != 0)
        return fail(systemError(errno));
    m_tempPath.clear();
    m_finished = false;
    // The new file is in place; without this a power cut could still bring
    // back the old entry (or none).
    if (const int code = syncFolder(m_folder); code != 0)
        return fail(QStringLiteral("its folder could not be written to disk: %1").arg(systemError(code)));
    return true;
}

void SafeFile::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tempPath.isEmpty()) {
        ::unlink(m_tempPath.constData());
        m_tempPath.clear();
    }
    m_finished = false;
}

bool writeFileSafely(const QString& target, const QByteArray& bytes, QString* error, const QStringList& inputs)
{
    SafeFile file(target, inputs);
    const bool ok = file.open() && file.write(bytes) && file.commit();
    if (!ok && error)
        *error = file.errorString();
    return ok;
}
