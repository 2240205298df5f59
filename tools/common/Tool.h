#pragma once
// What every command-line tool shares:
// - `--help` (or `-h`) prints the usage and the description on standard
//   output and exits 0; a usage error prints one line on standard error and
//   exits 2;
// - every other error is one line on standard error, "<tool>: <file>:
//   <reason>", and exits 1;
// - no exception leaves main: the last catch names the file being worked on;
// - inputs are read whole, refusing folders, devices, pipes and sockets;
//   outputs go through SafeFile;
// - standard output is flushed and checked at the end: output that did not
//   all arrive (a full disk, a closed pipe) is an error, status 1.
#include "foundation/io/InputFile.h"
#include "foundation/io/SafeFile.h"
#include "foundation/messages/StandardOutput.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <utility>

namespace tool {

class Tool
{
public:
    // usage: the synopsis after "usage: "; help: the description that
    // follows it under --help (lines ending in '\n').
    Tool(const char* name, const char* usage, const char* help) : m_name(name), m_usage(usage), m_help(help) { }

    const char* name() const { return m_name; }

    // True (after printing the help) when one of the arguments asks for it.
    bool help(int argc, char** argv) const
    {
        for (int i = 1; i < argc; ++i)
            if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
                std::printf("usage: %s\n%s", m_usage, m_help);
                if (outputFailed())
                    std::exit(1);
                return true;
            }
        return false;
    }

    // The usage line on standard error; status 2.
    int usage() const
    {
        std::fprintf(stderr, "usage: %s\n", m_usage);
        return 2;
    }
    // What was wrong with the command line and where to look; status 2.
    int usage(const QString& problem) const
    {
        std::fprintf(stderr, "%s: %s (see %s --help)\n", m_name, problem.toLocal8Bit().constData(), m_name);
        return 2;
    }

    // "<tool>: <file>: <reason>"; status 1.
    int fail(const QString& file, const QString& reason) const
    {
        std::fprintf(stderr, "%s: %s: %s\n", m_name, file.toLocal8Bit().constData(),
                     oneLine(reason).toLocal8Bit().constData());
        return 1;
    }
    // A message that names its file itself; status 1.
    int fail(const QString& message) const
    {
        std::fprintf(stderr, "%s: %s\n", m_name, oneLine(message).toLocal8Bit().constData());
        return 1;
    }
    int fail(const SafeFile& out) const { return fail(out.target(), out.errorString()); }

    // Reads a whole input file; false with *reason set (a folder, a device,
    // pipe or socket, a file that cannot be opened or read, one larger than
    // `limit` bytes). Nothing waits on a pipe or reads a device without end.
    static bool read(const QString& path, QByteArray* bytes, QString* reason, qint64 limit = qint64(1) << 31)
    {
        return readRegularFile(path, bytes, reason, limit);
    }

    // Reads a whole input file and makes it the file an escaping exception
    // is reported against; false after printing the error (the tool then
    // exits with 1).
    bool input(const QString& path, QByteArray* bytes, qint64 limit = qint64(1) << 31)
    {
        file = path;
        QString reason;
        if (read(path, bytes, &reason, limit))
            return true;
        fail(path, reason);
        return false;
    }

    // Tools that read fonts and images inside records need the GUI module,
    // never a window: the offscreen platform unless one is asked for.
    static void headless()
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }

    // Runs the tool's body; an exception that escapes it is reported
    // against the file named in `file` (status 1).
    // Standard output is checked once the body has returned.
    template <class Body> int run(Body&& body) noexcept
    {
        const int status = guarded(std::forward<Body>(body));
        return outputFailed() ? 1 : status;
    }

    // The file being worked on, for the last catch.
    QString file;

private:
    template <class Body> int guarded(Body&& body) noexcept
    {
        try {
            return std::forward<Body>(body)();
        } catch (const std::bad_alloc&) {
            return escaped("not enough memory");
        } catch (const std::exception& e) {
            return escaped(QString::fromLocal8Bit(e.what()));
        } catch (...) {
            return escaped(QStringLiteral("an unexpected failure"));
        }
    }

    bool outputFailed() const { return ::standardOutputFailed(m_name); }

    // Line breaks and control characters (from a damaged file's text)
    // would break the one line.
    static QString oneLine(QString text)
    {
        for (QChar& c : text)
            if (c == QLatin1Char('\n') || c == QLatin1Char('\t'))
                c = QLatin1Char(' ');
            else if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                c = QLatin1Char('?');
        return text.trimmed();
    }
    int escaped(const QString& what) const noexcept
    {
        try {
            return file.isEmpty() ? fail(what) : fail(file, what);
        } catch (...) {
            std::fputs("tool failed\n", stderr);
            return 1;
        }
    }

    const char* m_name;
    const char* m_usage;
    const char* m_help;
};

} // namespace tool
