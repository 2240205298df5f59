// Inputs read whole: only regular files, and nothing waits on a pipe or
// reads a device without end.
#include "foundation/io/InputFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

TEST(InputFile, OnlyARegularFileIsRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("plain.txt"), pipe = dir.filePath("pipe"), socket = dir.filePath("socket");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("0\nEOF\n");
    }
    // A pipe without a writer: opened for reading the usual way, it waits.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(socket);
    ASSERT_LT(size_t(name.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    struct Case
    {
        QString path;
        bool read;
        QString reason;
    } cases[] = {
        {file, true, QString()},
        {dir.path(), false, "it is a folder"},
        {pipe, false, "it is not a regular file (a device, pipe or socket)"},
        // Endless, empty and unreadable devices alike.
        {"/dev/zero", false, "it is not a regular file (a device, pipe or socket)"},
        {"/dev/null", false, "it is not a regular file (a device, pipe or socket)"},
        {socket, false, "it is not a regular file (a device, pipe or socket)"},
        {dir.filePath("missing"), false, "No such file or directory"},
    };
    for (const Case& c : cases) {
        QByteArray bytes = "stale";
        QString reason;
        EXPECT_EQ(readRegularFile(c.path, &bytes, &reason), c.read) << qPrintable(c.path);
        EXPECT_EQ(reason, c.reason) << qPrintable(c.path);
        EXPECT_EQ(bytes, c.read ? QByteArray("0\nEOF\n") : QByteArray()) << qPrintable(c.path);
    }
    ::close(s);

    // A file larger than the limit is refused, one at the limit read.
    QByteArray bytes;
    QString reason;
    EXPECT_FALSE(readRegularFile(file, &bytes, &reason, 5));
    EXPECT_EQ(reason, "it is larger than 5 bytes");
    EXPECT_TRUE(readRegularFile(file, &bytes, &reason, 6));
}
