/*
 * Keeps one process-wide log stream, `dfp`, that toolkit messages and timing lines are written to,
 * and copies files. Both start-up entry points seed rand() and end in initUtilAt, which swaps the
 * stream and installs msgHandler once; closeUtil undoes both, and output goes to stdout again. The
 * timing functions read hrTimer or time(), and each keeps its own static start and last times, so
 * the laps of one do not disturb another's.
 */
#include "foundation/runtime/Util.h"
#include "foundation/settings/QelSettings.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <utility>

FILE* dfp = stdout;

namespace {

QtMessageHandler oldMsgHandler = nullptr;
bool handlerInstalled = false;

// Formats a printf-style message into a string sized to it.
QByteArray vformat(const char* fmt, va_list ap)
{
    // The first vsnprintf only measures. It uses up the va_list it is given, so it gets a copy and
    // `ap` stays fresh for the real pass.
    va_list copy;
    va_copy(copy, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (n < 0)
        return QByteArray();
    // QByteArray keeps a byte past its size for the terminator, so writing n + 1 bytes fits: "abc"
    // gives n = 3 and four bytes written.
    QByteArray out(n, Qt::Uninitialized);
    std::vsnprintf(out.data(), size_t(n) + 1, fmt, ap);
    return out;
}

// Times between successive calls and since the first one, for timing lines.
struct Lap
{
    uint64_t base = 0;
    uint64_t last = 0;
    // Returns {since the previous call, since the first call}.
    std::pair<uint64_t, uint64_t> step(uint64_t now)
    {
        // A zero base marks the first call. Calls at 100, 130 and 150 return {0, 0}, {30, 30} and
        // {20, 50}.
        if (base == 0)
            base = last = now;
        std::pair<uint64_t, uint64_t> r(now - last, now - base);
        last = now;
        return r;
    }
};

} // namespace

void initUtil()
{
    std::srand(unsigned(std::time(nullptr)));
    initUtilAt(QelSettings::libraryDir() + QDir::separator() + QStringLiteral("tslog.txt"));
}

void initUtilAppend()
{
    std::srand(unsigned(std::time(nullptr)));
    initUtilAt(QelSettings::libraryDir() + QDir::separator() + QStringLiteral("tslog.txt"), true);
}

void initUtilAt(const QString& logPath, bool keep)
{
    FILE* f = std::fopen(QFile::encodeName(logPath).constData(), "a");
    // A log that cannot be emptied is closed again, and the next step falls back to /dev/null.
    if (f && !keep && ftruncate(fileno(f), 0) != 0) {
        std::fclose(f);
        f = nullptr;
    }
    if (!f)
        f = std::fopen("/dev/null", "w");
    if (!f) {
        dfp = stdout;
        return;
    }
    // The old stream is closed only once its replacement is open; stdout is never closed here.
    if (dfp && dfp != stdout)
        std::fclose(dfp);
    dfp = f;
    std::setvbuf(dfp, nullptr, _IONBF, 0);
    // Installing twice would store msgHandler as its own predecessor, and it would then call
    // itself without end.
    if (!handlerInstalled) {
        oldMsgHandler = qInstallMessageHandler(msgHandler);
        handlerInstalled = true;
    }
}

void truncateLog()
{
    if (!dfp || dfp == stdout)
        return;
    struct stat st;
    // The stream is in append mode, so the next line after the cut lands at offset 0. The
    // regular-file test leaves /dev/null alone, where ftruncate would fail.
    if (fstat(fileno(dfp), &st) == 0 && S_ISREG(st.st_mode) && ftruncate(fileno(dfp), 0) != 0)
        std::fprintf(dfp, "log: could not be emptied\n");
}

void closeUtil()
{
    // The handler is taken out before the stream is closed, so that later messages do not arrive
    // here for a closed file.
    if (handlerInstalled) {
        qInstallMessageHandler(oldMsgHandler);
        oldMsgHandler = nullptr;
        handlerInstalled = false;
    }
    if (dfp && dfp != stdout)
        std::fclose(dfp);
    dfp = stdout;
}

void msgHandler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    QByteArray line = text.toLocal8Bit();
    std::fprintf(dfp, "%s\n", line.constData());
    std::fflush(dfp);
    // Ends the process at once: the previous handler, atexit functions and static destructors do
    // not run, which is why the line is flushed first.
    if (type == QtFatalMsg)
        std::_Exit(1);
    if (oldMsgHandler)
        oldMsgHandler(type, context, text);
}

uint64_t hrTimer()
{
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return uint64_t(tv.tv_sec) * 1000000u + uint64_t(tv.tv_usec);
}

uint64_t perfPrintMillis(const char* fmt, ...)
{
    static uint64_t base = 0;
    static uint64_t last = 0;
    static uint64_t ticsPerMilli = 0;

    va_list ap;
    va_start(ap, fmt);
    QByteArray msg = vformat(fmt, ap);
    va_end(ap);

    // The first call sleeps 100 ms and divides the ticks by 100, giving about 1000 per
    // millisecond. `base` and `last` are set afterwards, so the calibration is not counted in the
    // first lap.
    if (base == 0) {
        std::fprintf(dfp, "Calibrating delay loop...\n");
        uint64_t t0 = hrTimer();
        usleep(100000);
        ticsPerMilli = (hrTimer() - t0) / 100;
        if (ticsPerMilli == 0)
            ticsPerMilli = 1;
        std::fprintf(dfp, "Done. %llu tics / msec.\n", (unsigned long long)ticsPerMilli);
        base = last = hrTimer();
    }
    uint64_t now = hrTimer();
    std::fprintf(dfp, "%s: %8.1f msec.\n", msg.constData(), double(now - last) / double(ticsPerMilli));
    last = now;
    return now;
}

int perfPrintInSeconds(const char* fmt, ...)
{
    static Lap lap;

    va_list ap;
    va_start(ap, fmt);
    QByteArray msg = vformat(fmt, ap);
    va_end(ap);

    auto [sinceLast, sinceFirst] = lap.step(uint64_t(std::time(nullptr)));
    return std::fprintf(dfp, "%s: %ld %ld\n", msg.constData(), long(sinceLast), long(sinceFirst));
}

int perfPrint(const char* fmt, ...)
{
    static Lap lap;

    va_list ap;
    va_start(ap, fmt);
    QByteArray msg = vformat(fmt, ap);
    va_end(ap);

    auto [sinceLast, sinceFirst] = lap.step(hrTimer());
    // Prints the total before the lap, in microseconds; perfPrintInSeconds prints the lap first.
    return std::fprintf(dfp, "%s: %-8d %-6d\n", msg.constData(), int(sinceFirst), int(sinceLast));
}

int64_t ticksPerSecond()
{
    static int64_t ticsPerSecond = 0;
    if (ticsPerSecond == 0) {
        uint64_t t0 = hrTimer();
        usleep(100000);
        // A tenth of a second is measured and scaled up: 100,100 ticks give 1,001,000. The result
        // is kept, so only the first call sleeps.
        ticsPerSecond = int64_t(hrTimer() - t0) * 10;
        std::fprintf(dfp, "Done. %lld tics / sec.\n", (long long)ticsPerSecond);
    }
    return ticsPerSecond;
}

QString fileCopy(const QString& source, const QString& destination)
{
    auto fail = [](const QString& path, const QString& reason) {
        return QStringLiteral("%1: %2").arg(path, reason);
    };
    QByteArray src = QFile::encodeName(source);
    QByteArray dst = QFile::encodeName(destination);

    FILE* in = std::fopen(src.constData(), "rb");
    if (!in)
        return fail(source, QString::fromLocal8Bit(std::strerror(errno)));
    // Opening for writing empties the destination, so it waits until the source is known to open.
    FILE* out = std::fopen(dst.constData(), "wb");
    if (!out) {
        // The message is built before fclose, which may change errno.
        QString err = fail(destination, QString::fromLocal8Bit(std::strerror(errno)));
        std::fclose(in);
        return err;
    }
    // Unbuffered, so a full disk shows at the write that meets it.
    std::setvbuf(out, nullptr, _IONBF, 0);

    QString result;
    char buf[4096];
    for (;;) {
        // Zero means either the end or a read error; feof tells them apart after the loop. A
        // 10,000-byte file arrives as 4096, 4096, 1808, then 0.
        size_t got = std::fread(buf, 1, sizeof buf, in);
        if (got == 0)
            break;
        size_t done = 0;
        while (done < got) {
            size_t w = std::fwrite(buf + done, 1, got - done, out);
            if (w == 0)
                break;
            done += w;
        }
        if (done < got) {
            result = fail(destination, QStringLiteral("short write -- disk full?"));
            break;
        }
    }
    if (result.isNull() && !std::feof(in))
        result = fail(source, QStringLiteral("premature end-of-file?"));
    std::fclose(in);
    // fclose stands first in the condition so that it runs even after an earlier error, whose
    // message is then kept.
    if (std::fclose(out) != 0 && result.isNull())
        result = fail(destination, QStringLiteral("short write -- disk full?"));
    if (!result.isNull()) {
        // Remove what was partly written, but never a device or other
        // non-regular file that merely stood at the destination path.
        struct stat st;
        if (stat(dst.constData(), &st) == 0 && S_ISREG(st.st_mode))
            std::remove(dst.constData());
    }
    return result;
}
