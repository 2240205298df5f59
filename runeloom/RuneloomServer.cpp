/*
 * Carries lines from the command stream through a small state machine and back out as replies.
 * step() or drain() takes a line from the reader, handle() acts on it according to m_state, the
 * job's settings and text collect in m_job, and reply() turns the finished job into bytes for
 * send(). Each return to Idle wipes the job. m_error links writing to the main loop: once send()
 * sets it, later replies are dropped and serve() returns, which ends the worker thread.
 */
#include "runeloom/RuneloomServer.h"
#include "foundation/settings/Version.h"
#include "runeloom/FontGlyph.h"
#include "foundation/messages/StandardOutput.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>
#include <thread>

using namespace Glyph;

RuneloomServer::RuneloomServer(FILE* in, FILE* out, const QString& commandPath, int pollMs)
    : RuneloomServer(in, out, standardServices(), commandPath, pollMs)
{
}

RuneloomServer::RuneloomServer(FILE* in, FILE* out, Services services, const QString& commandPath,
                               int pollMs)
    : m_in(in)
    , m_out(out)
    , m_services(std::move(services))
    , m_pollMs(pollMs)
{
    // Without a path m_waiter stays null and step() falls back to a plain sleep. Creating the
    // waiter before the first read lets it note changes that arrive between a read and the next
    // wait.
    if (!commandPath.isEmpty())
        m_waiter = std::make_unique<GlyphFileWaiter>(commandPath);
}

RuneloomServer::~RuneloomServer() = default;

RuneloomServer::Services RuneloomServer::standardServices()
{
    Services s;
    s.makeFont = [](const RuneloomJob& j) {
        return std::make_unique<FontGlyph>(j.spacing, j.family, int(j.pointSize), int(j.weight),
                                           j.style, j.underline, j.strikeOut, j.alignment,
                                           j.arcDegrees);
    };
    s.queryFont = [](const RuneloomJob& j) {
        const QFont font = QFontDatabase::font(j.family, j.style, int(j.pointSize));
        // QFontInfo describes the font that was really matched, so the family and style sent back
        // can differ from those asked for.
        const QFontInfo info(font);
        QByteArray out("family ");
        out.append(escape(info.family()));
        out.append(" EOL\n");
        out.append("fontStyle ");
        out.append(QByteArray::number(int(info.style())));
        out.append(" EOL\n");
        out.append("AllStyles ");
        // A raw tab separates the names, while a tab inside a name is escaped to %09, so the two
        // cannot be confused.
        const QStringList styles = QFontDatabase::styles(j.family);
        for (qsizetype i = 0; i < styles.size(); ++i) {
            if (i)
                out.append('\t');
            out.append(escape(styles[i]));
        }
        out.append(" EOL\n");
        return out;
    };
    return s;
}

void RuneloomServer::applyCommand(RuneloomJob& job, const QString& line)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList parts = line.split(blanks);
    // Part 0 is the prefix and part 1 the key. A flag needs a trailing blank to pass:
    // "QEL_CMD_PREFIX underline " splits into three parts, the last one empty; without the blank
    // there are two and the command is ignored.
    if (parts.size() < 3)
        return;
    const QString& key = parts[1];
    const QString& value = parts[2];
    // A malformed or out-of-range number becomes 0, not the job's default.
    auto integer = [](const QString& s) {
        bool ok = false;
        const int v = s.toInt(&ok);
        return ok ? v : 0;
    };
    auto unsignedValue = [](const QString& s) {
        bool ok = false;
        const unsigned v = s.toUInt(&ok);
        return ok ? v : 0u;
    };
    if (key == QLatin1String("spacing")) {
        // Numbers pair up as x and y: "1 0 2" gives (1, 0) and (2, 0), the missing y counting as
        // 0. Points are appended, so a second spacing command extends the list.
        const qsizetype n = parts.size();
        for (qsizetype i = 2; i < n; i += 2)
            job.spacing.append(QPoint(integer(parts[i]), i + 1 < n ? integer(parts[i + 1]) : 0));
    } else if (key == QLatin1String("family")) {
        // Taken from the whole line because a family name may hold blanks, at which the split
        // would cut it. The 7 skips the six letters of the key and one blank.
        const qsizetype at = line.indexOf(QLatin1String("family"));
        job.family = unescape(line.mid(at + 7).toUtf8());
    } else if (key == QLatin1String("pointSize")) {
        job.pointSize = unsignedValue(value);
    } else if (key == QLatin1String("fontWeight")) {
        job.weight = unsignedValue(value);
    } else if (key == QLatin1String("fontStyle")) {
        job.style = unescape(value.toUtf8());
    } else if (key == QLatin1String("underline")) {
        job.underline = true;
    } else if (key == QLatin1String("strikeout")) {
        job.strikeOut = true;
    } else if (key == QLatin1String("alignment")) {
        job.alignment = integer(value);
    } else if (key == QLatin1String("arcDegrees")) {
        job.arcDegrees = integer(value);
    } else if (key == QLatin1String("queryFont")) {
        job.queryFont = true;
    }
}

void RuneloomServer::writeToken(const char* token)
{
    send(frame(token));
}

void RuneloomServer::send(const QByteArray& bytes)
{
    if (!m_error.isEmpty())
        return;
    // A reply that does not reach the file whole (a full disk) is no reply:
    // the other side is told by the helper's end, never by silence.
    errno = 0;
    // errno is copied straight after the write, before another call can change it. A short write
    // skips the flush; after a full one the bytes may still sit in the buffer, so a full disk can
    // first show up in fflush().
    const bool written = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), m_out) == size_t(bytes.size());
    const int writeError = errno;
    if (written && std::fflush(m_out) == 0)
        return;
    const int code = written ? errno : writeError;
    m_error = code ? QString::fromLocal8Bit(std::strerror(code)) : QStringLiteral("the reply could not be written");
}

void RuneloomServer::enterIdle()
{
    m_state = Idle;
    m_job = RuneloomJob();
}

// Echoes the token as the acknowledgement. The unfinished job stays in place until the restart
// token leads to enterIdle(); other lines are ignored until then.
void RuneloomServer::enterAborting()
{
    m_state = Aborting;
    writeToken(QEL_ABORT);
}

void RuneloomServer::reply()
{
    QByteArray out;
    // A query wins over text lines, and a job with neither is answered by the end token alone.
    // Reply and end token share one buffer, so send() checks them together.
    if (m_job.queryFont) {
        out = m_services.queryFont(m_job);
    } else if (!m_job.lines.isEmpty()) {
        const std::unique_ptr<FontGlyph> font = m_services.makeFont(m_job);
        font->printGlyphs(out, m_job.lines);
    }
    out.append(frame(QEL_EOF));
    send(out);
    enterIdle();
}

bool RuneloomServer::handle(const QByteArray& line)
{
    // Tokens are looked for anywhere in the line, so one is still seen when the reader has joined
    // it to a cut-off line, as in "QEL_CMD_PREFIX faQEL_ABORT". Abort is tested first and
    // therefore wins over whatever else such a line holds.
    switch (m_state) {
    case Idle:
        if (line.contains(QEL_ABORT)) {
            enterAborting();
        } else if (line.contains(QEL_START)) {
            writeToken(QEL_START);
            m_job = RuneloomJob();
            m_state = Commands;
        }
        break;
    case Commands:
        if (line.contains(QEL_ABORT))
            enterAborting();
        else if (line.contains(QEL_EOF))
            reply();
        else if (line.contains(QEL_CMD_PREFIX))
            applyCommand(m_job, QString::fromUtf8(line));
        else if (!line.isEmpty()) {
            // The first line that is neither token nor command starts the text. From then on a
            // command prefix is plain text and an empty line counts as a text line, whereas here
            // it is skipped.
            m_job.lines.append(unescape(line));
            m_state = Text;
        }
        break;
    case Text:
        if (line.contains(QEL_ABORT))
            enterAborting();
        else if (line.contains(QEL_EOF))
            reply();
        else
            m_job.lines.append(unescape(line));
        break;
    case Aborting:
        if (line.contains(QEL_RESTART)) {
            writeToken(QEL_RESTART);
            enterIdle();
        }
        break;
    }
    return true;
}

bool RuneloomServer::step()
{
    QByteArray line;
    const GlyphLineReader::Result r = m_reader.read(m_in, &line);
    if (r == GlyphLineReader::Line)
        return handle(line);
    // An overflow goes on to the wait below and returns false, just as an empty read does.
    if (r == GlyphLineReader::Overflow)
        std::fprintf(stderr, "runeloom: a command line without an end marker was dropped\n");
    // Nothing to read: idle and aborting states poll, a job waits for more
    // without spinning (the wait ends as soon as the file grows).
    const int ms = m_state == Idle || m_state == Aborting ? m_pollMs : std::min(m_pollMs, 20);
    if (m_waiter)
        m_waiter->wait(ms);
    else if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return false;
}

void RuneloomServer::drain()
{
    // An overflow costs one line only, so the loop carries on with what follows it.
    for (;;) {
        QByteArray line;
        const GlyphLineReader::Result r = m_reader.read(m_in, &line);
        if (r == GlyphLineReader::Line)
            handle(line);
        else if (r == GlyphLineReader::None)
            return;
    }
}

void RuneloomServer::serve()
{
    // End of file does not stop this loop, since the reader reports it as None; only a failed
    // write does.
    while (m_error.isEmpty())
        step();
}

RuneloomThread::RuneloomThread(FILE* in, FILE* out, const QString& commandPath, const QString& replyPath)
    : m_in(in)
    , m_out(out)
    , m_commandPath(commandPath)
    , m_replyPath(replyPath)
{
}

void RuneloomThread::run()
{
    std::fputs(Version::s_fullVersion, stdout);
    std::fputc('\n', stdout);
    // The other side waits for this line: without it there is nobody to serve.
    if (standardOutputFailed("runeloom")) {
        m_status = 1;
        return;
    }
    // serve() comes back only with m_error set, so the message below has a reason to print.
    RuneloomServer server(m_in, m_out, m_commandPath);
    server.serve();
    std::fprintf(stderr, "runeloom: %s: %s\n", m_replyPath.toLocal8Bit().constData(),
                 server.error().toLocal8Bit().constData());
    // Set before run() returns, and so before finished() is emitted, on which main() reads it as
    // the exit status.
    m_status = 1;
}
