/*
 * Drives the font helper and turns its answers into outlines, through a command file that is
 * appended to and a reply file that is read as it grows. genFontGlyphs ends a running job,
 * resolves a changed font with query, stores the job's values and starts the thread. run sends
 * them, reads records up to the end mark and queues the outline for fontSplines. Both query and
 * run begin with ensureHelper, which launches a helper if none is usable; one that stops answering
 * is dropped, and the next job starts another. Callers share the single client under
 * GlyphGenerator's instance lock.
 */
#include "text/client/Runeloomerator.h"
#include "foundation/messages/QelMessageBox.h"
#include "foundation/runtime/AppHooks.h"
#include "foundation/settings/QelSettings.h"
#include "foundation/settings/Version.h"
#include "relief/vector/SplineData.h"
#include "text/client/GlyphReply.h"
#include "text/client/HelperProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QtDebug>
#include <chrono>

using namespace Glyph;

// What query returns after an abort, to tell it from the empty string of a failure.
const char* const Runeloomerator::HALT = "halt";

namespace {

// Read without a lock in instance; s_createLock covers making the client and taking it away.
std::atomic<Runeloomerator*> s_instance{nullptr};
QMutex s_createLock;
QMutex s_configLock;
Runeloomerator::Config s_config;

// Results a caller has not taken yet; older ones beyond this are dropped.
constexpr size_t maxQueuedResults = 8;
// After a helper that would not start, the next attempt waits this long.
constexpr int relaunchPauseMs = 10000;

QString folderOf(const Runeloomerator::Config& c)
{
    return c.folder.isEmpty() ? QelSettings::libraryDir() : c.folder;
}

QString programOf(const Runeloomerator::Config& c)
{
    // Without a configured program the helper is looked for beside the application's own
    // executable.
    return c.program.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/runeloom")
                               : c.program;
}

QString inFolder(const Runeloomerator::Config& c, const char* name)
{
    return folderOf(c) + QDir::separator() + QLatin1String(name);
}

} // namespace

// The pattern readers' view of the client.
class RuneloomGlyphs : public GlyphGenerator
{
public:
    SplineData* genFontGlyphs(const QString& text, const QList<QPoint>& spacing, const QString& family,
                              int pointSize, int weight, const QString& style, bool underline,
                              bool strikeOut, int alignment, int arcDegrees) override
    {
        // Patterns keep the toolkit's alignment flags; the helper takes codes.
        return Runeloomerator::instance()->genFontGlyphs(text, spacing, family, pointSize, weight, style,
                                                        underline, strikeOut,
                                                        Runeloomerator::alignmentCode(alignment), arcDegrees);
    }
};

FontHelperErrorEvent::FontHelperErrorEvent(const QString& message)
    : QEvent(eventType())
    , message(message)
{
}

QEvent::Type FontHelperErrorEvent::eventType()
{
    // The type is registered on first use and then kept, so every event of this class carries the
    // same number.
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

void Runeloomerator::setConfig(const Config& config)
{
    // The client copies the configuration when it is made, so a change reaches only a client made
    // afterwards. cleanup reads the current one.
    QMutexLocker l(&s_configLock);
    s_config = config;
}

Runeloomerator::Config Runeloomerator::config()
{
    QMutexLocker l(&s_configLock);
    return s_config;
}

QString Runeloomerator::unavailableMessage()
{
    return QCoreApplication::translate("Runeloomerator", "The font helper is unavailable");
}

QString Runeloomerator::stoppedMessage(const QString& why)
{
    return QCoreApplication::translate("Runeloomerator",
                                       "The font helper stopped (%1); it is started afresh for the next change")
        .arg(why);
}

QString Runeloomerator::droppedMessage(const QString& why)
{
    // Errors travel as text, so this case is recognised by comparing with the very string the
    // assembler reports.
    if (why == OutlineAssembler::tooManySegments())
        return QCoreApplication::translate("Runeloomerator",
                                           "The text has too many outline segments to carve: use fewer letters "
                                           "or a smaller size");
    return QCoreApplication::translate("Runeloomerator", "The font helper sent outlines that cannot be read (%1)")
        .arg(why);
}

// The two functions undo each other for the three known pairs: 2 and 49, 68 and 50, 1 and 48.
// Other flags become 48, and other codes become 1.
int Runeloomerator::alignmentCode(int flags)
{
    return flags == 2 ? 49 : flags == 68 ? 50 : 48;
}

int Runeloomerator::alignmentFlags(int code)
{
    return code == 49 ? 2 : code == 50 ? 68 : 1;
}

Runeloomerator* Runeloomerator::instance()
{
    // The acquire pairs with the release below: a thread that sees the pointer also sees the
    // finished object behind it.
    if (Runeloomerator* r = s_instance.load(std::memory_order_acquire))
        return r;
    // Made once, however many threads ask at the same moment.
    QMutexLocker l(&s_createLock);
    Runeloomerator* r = s_instance.load(std::memory_order_acquire);
    if (!r) {
        // The constructor launches the helper, so other threads asking for the first time wait
        // here until that attempt is over.
        r = new Runeloomerator(config());
        s_instance.store(r, std::memory_order_release);
    }
    return r;
}

// The caller must give the lock back with unlockInstance.
Runeloomerator* Runeloomerator::getAndLockInstance()
{
    Runeloomerator* r = instance();
    GlyphGenerator::instanceLock().lock();
    return r;
}

Runeloomerator* Runeloomerator::tryLockInstance(int ms)
{
    Runeloomerator* r = instance();
    // On a null result the lock is not held, so unlockInstance must not be called then.
    if (!GlyphGenerator::instanceLock().tryLock(ms))
        return nullptr;
    return r;
}

void Runeloomerator::unlockInstance()
{
    GlyphGenerator::instanceLock().unlock();
}

void Runeloomerator::installGlyphGenerator()
{
    static RuneloomGlyphs generator;
    GlyphGenerator::install(&generator);
}

Runeloomerator::Runeloomerator(const Config& config)
    : m_config(config)
{
    m_commandPath = inFolder(config, "guitoruneloom.txt");
    m_replyPath = inFolder(config, "runeloomtogui.txt");
    m_pidPath = inFolder(config, "runeloom.pid");
    // The result is not needed here: if the launch fails, later jobs call ensureHelper again.
    ensureHelper();
}

Runeloomerator::~Runeloomerator()
{
    // The thread uses the process and both files, so it must have ended before they are taken
    // down.
    m_abortRequested = true;
    wait();
    if (m_process) {
        m_process->kill();
        QFile::remove(m_pidPath);
    }
    if (m_replyFile)
        std::fclose(m_replyFile);
    if (m_commandFile)
        std::fclose(m_commandFile);
}

void Runeloomerator::fail(const QString& why)
{
    {
        // The error is written by the worker as well as by the calling thread, and lastError may
        // read it from another one.
        QMutexLocker l(&m_errorLock);
        m_lastError = why;
    }
    qWarning("%s", qPrintable(why));
}

QString Runeloomerator::lastError() const
{
    QMutexLocker l(&m_errorLock);
    return m_lastError;
}

qint64 Runeloomerator::helperPid() const
{
    return m_process ? qint64(m_process->pid()) : -1;
}

// Starts a helper and waits for its version line. ensureHelper calls it with m_commandFile already
// open. On failure m_process stays null, so no half-started helper is ever used.
bool Runeloomerator::launchProcess()
{
    if (m_replyFile) {
        std::fclose(m_replyFile);
        m_replyFile = nullptr;
    }
    // The reader may hold part of a line from the old reply file, which must not be joined to the
    // new one.
    m_reader.reset();
    m_waiter.reset();
    // The helper reads the command file from its start: empty it first (the
    // append handle keeps writing at its new end).
    FILE* f = std::fopen(QFile::encodeName(m_commandPath).constData(), "we");
    if (!f || std::fclose(f) != 0) {
        fail(QStringLiteral("Error creating %1").arg(m_commandPath));
        return false;
    }
    auto process = std::make_unique<HelperProcess>();
    QString why;
    if (!process->start(programOf(m_config), {m_commandPath, m_replyPath}, true, &why)) {
        fail(QStringLiteral("Error starting RuneloomProc. (%1)").arg(why));
        return false;
    }
    // The id is noted as soon as the child exists, so a later run can find it even if this program
    // ends during the start. The failure paths below remove the file again.
    StaleHelper::remember(m_pidPath, process->pid());
    QByteArray line;
    const HelperProcess::LineResult got = process->readLine(&line, m_config.limits.startMs);
    // Standard output carries only the version line; the answers come through the reply file.
    process->closeOutput();
    // An end with some text still counts as a version line, one that merely lacks its line feed.
    if (got == HelperProcess::TimedOut || (got == HelperProcess::Ended && line.isEmpty())) {
        // kill also collects the child, which has to happen before exitCode is read below.
        process->kill();
        QFile::remove(m_pidPath);
        fail(got == HelperProcess::TimedOut
                 ? QStringLiteral("Error starting RuneloomProc. (no version line within %1 ms)")
                       .arg(m_config.limits.startMs)
                 : QStringLiteral("Error starting RuneloomProc. (exit code %1)").arg(process->exitCode()));
        return false;
    }
    const QString got8 = line.isEmpty() ? QStringLiteral("NONE") : QString::fromUtf8(line);
    const QString want = QLatin1String(Version::s_fullVersion);
    if (got8 != want) {
        process->kill();
        QFile::remove(m_pidPath);
        // Another launch would run the same program, so ensureHelper gives up for good once this
        // is set.
        m_versionMismatch = true;
        QelMessageBox::critical(mainForm(), QStringLiteral("Version Mismatch"),
                                QStringLiteral("Error: Font Generator version does not match Vedaravi "
                                               "version\n Got: ")
                                    + got8 + QStringLiteral(" s.b. ") + want + QStringLiteral("\n"));
        fail(QStringLiteral("Runeloom version mismatch: got %1, s.b. %2").arg(got8, want));
        return false;
    }
    // Opening for reading does not create the file, so a helper that made none is caught here.
    m_replyFile = std::fopen(QFile::encodeName(m_replyPath).constData(), "re");
    if (!m_replyFile) {
        process->kill();
        QFile::remove(m_pidPath);
        fail(QStringLiteral("Open failed on %1").arg(m_replyPath));
        return false;
    }
    m_waiter = std::make_unique<GlyphFileWaiter>(m_replyPath);
    // Set last, so that a non-null m_process stands for a helper with matching version and an open
    // reply file.
    m_process = std::move(process);
    return true;
}

// Needs a non-null m_process. The exit values are read before the object holding them is reset.
void Runeloomerator::noteDeath()
{
    qDebug("Runeloom died");
    qDebug("runeloom exited %s", m_process->exitedNormally() ? "normally" : "abnormally");
    m_process.reset();
    QFile::remove(m_pidPath);
}

// Returns at once when the helper is usable. Otherwise it clears away a dead one and launches
// another, unless the version was wrong or the pause after a failed launch still runs.
bool Runeloomerator::ensureHelper()
{
    if (m_process && m_process->isRunning() && m_replyFile)
        return true;
    if (m_process)
        noteDeath();
    if (m_versionMismatch)
        return false;
    const qint64 now = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
    // No new error is set here, so lastError still tells why the earlier launch failed.
    if (now < m_retryAfter)
        return false;
    // Opened once and kept across launches. In append mode each write goes to the current end, so
    // after launchProcess empties the file the next command lands at its start.
    if (!m_commandFile)
        m_commandFile = std::fopen(QFile::encodeName(m_commandPath).constData(), "ae");
    if (!m_commandFile) {
        fail(QStringLiteral("Open failed on %1").arg(m_commandPath));
        return false;
    }
    if (launchProcess())
        return true;
    // The pause counts from before the launch: an attempt that took 3000 ms leaves 7000 ms to
    // wait.
    m_retryAfter = now + relaunchPauseMs;
    return false;
}

bool Runeloomerator::helperAvailable()
{
    return m_process && m_process->isRunning() && m_replyFile;
}

// For a helper that may still run but can no longer be relied on. No pause is set, so the next
// ensureHelper may launch at once.
void Runeloomerator::dropHelper(const QString& why)
{
    fail(why);
    if (m_process) {
        m_process->kill();
        m_process.reset();
        QFile::remove(m_pidPath);
    }
}

bool Runeloomerator::write(const QByteArray& lines, bool flush)
{
    if (!m_commandFile)
        return false;
    const size_t n = std::fwrite(lines.constData(), 1, size_t(lines.size()), m_commandFile);
    // A short write counts as failure. The helper reads the file from another process, so it sees
    // the lines only after they have left this program's buffer.
    return n == size_t(lines.size()) && (!flush || std::fflush(m_commandFile) == 0);
}

Runeloomerator::Wait Runeloomerator::readReply(QByteArray* line, int ms, bool abortable)
{
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        // Reading comes before the other tests, so a line that has already arrived is returned
        // even when an abort is pending or the time is up.
        switch (m_reader.read(m_replyFile, line)) {
        case GlyphLineReader::Line:
            return Got;
        case GlyphLineReader::Overflow:
            return Broken;
        case GlyphLineReader::None:
            break;
        }
        if (abortable && m_abortRequested)
            return Aborted;
        if (!m_process || !m_process->isRunning()) {
            // What it wrote before it ended still counts.
            return m_reader.read(m_replyFile, line) == GlyphLineReader::Line ? Got : Dead;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now());
        if (left.count() <= 0)
            return TimedOut;
        // The wait is cut to 20 ms, so an abort or a dead helper is noticed soon even when the
        // file does not change.
        m_waiter->wait(int(std::min<qint64>(left.count(), 20)));
    }
}

// Skips lines without the token, such as the rest of an answer nobody wants any more. The time
// limit holds for each line, not for the whole wait, and an abort does not cut it short.
Runeloomerator::Wait Runeloomerator::waitFor(const char* token)
{
    for (;;) {
        QByteArray line;
        const Wait w = readReply(&line, m_config.limits.handshakeMs, false);
        if (w != Got || line.contains(token))
            return w;
    }
}

// Sends an abort and then a restart, each answered by the same word. Once both answers are in, the
// old reply has been read past and the next job starts on a fresh line. If any step fails the
// helper is dropped, so the caller need not act on a false result.
bool Runeloomerator::abortHandshake()
{
    if (!write(frame(QEL_ABORT), true) || waitFor(QEL_ABORT) != Got || !write(frame(QEL_RESTART), true)
        || waitFor(QEL_RESTART) != Got) {
        dropHelper(QStringLiteral("The font helper did not finish an abort; it is started afresh"));
        return false;
    }
    return true;
}

// Must be called before dropHelper, because the case of a dead helper looks at m_process for the
// exit code.
QString Runeloomerator::waitText(Wait w) const
{
    switch (w) {
    case Dead:
        // The helper ends by itself, with status 1, only when its answer
        // cannot be written (a full disk); it says so on standard error.
        if (m_process && m_process->exitedNormally() && m_process->exitCode() == 1)
            return QStringLiteral("it could not write its answer to %1").arg(m_replyPath);
        return QStringLiteral("the font helper died");
    case TimedOut:
        return QStringLiteral("no answer from the font helper within %1 ms").arg(m_config.limits.replyMs);
    default:
        return QStringLiteral("an unreadable reply from the font helper");
    }
}

// Runs on the calling thread and shares the files with run, so no job may be running. The result
// is empty on failure, HALT after an abort, and otherwise the answer's lines.
QString Runeloomerator::query(const QString& family, const QString& style, int pointSize)
{
    if (!ensureHelper())
        return QString();
    if (!m_abortRequested) {
        if (!write(frame(QEL_START), true) || waitFor(QEL_START) != Got) {
            dropHelper(QStringLiteral("Font query: the font helper did not answer"));
            return QString();
        }
    }
    QByteArray lines;
    lines += frame(command("queryFont", " "));
    lines += frame(command("family", " " + escape(family)));
    lines += frame(command("pointSize", " " + QByteArray::number(pointSize)));
    lines += frame(command("fontStyle", " " + escape(style)));
    lines += frame(QEL_EOF);
    if (!write(lines, true)) {
        dropHelper(QStringLiteral("Font query: the command file cannot be written"));
        return QString();
    }
    QString reply;
    for (;;) {
        if (m_abortRequested) {
            abortHandshake();
            return QLatin1String(HALT);
        }
        QByteArray line;
        const Wait w = readReply(&line, m_config.limits.replyMs, true);
        if (w == Aborted)
            continue;
        if (w != Got) {
            dropHelper(QStringLiteral("Font query: ") + waitText(w));
            return QString();
        }
        if (line.contains(QEL_EOF))
            return reply;
        // Each line gets its line feed back, because parseFontQuery splits the text there.
        if (!line.isEmpty())
            reply += QString::fromUtf8(line) + QLatin1Char('\n');
    }
}

void Runeloomerator::genFontGlyphs(QObject* receiver, const QString& text, const QList<QPoint>& spacing,
                                   const QString& family, int pointSize, int weight, const QString& style,
                                   bool underline, bool strikeOut, int alignment, int arcDegrees)
{
    // The job's fields have no lock: they are written here only while the thread is stopped. The
    // wait also keeps query from reading the reply file together with run.
    if (isRunning()) {
        m_abortRequested = true;
        wait();
    }
    // An empty text still stops the earlier job but starts no new one.
    if (text.isEmpty())
        return;
    // The comparison uses the names last asked for, not those sent, since fontToSend may have
    // changed the latter. An unchanged font thus costs no second query.
    if (family.trimmed() != m_queriedFamily.trimmed() || style != m_queriedStyle) {
        m_family = m_queriedFamily = family;
        m_style = m_queriedStyle = style;
        // -1 means that the family names no weight, so the requested one is used.
        m_familyWeight = -1;
        QString reply;
        // Another thread may call stop during the query. The flag is cleared and the query
        // repeated, three times at most.
        for (int tries = 0; tries < 3; ++tries) {
            m_abortRequested = false;
            reply = query(family, style, pointSize);
            if (reply != QLatin1String(HALT))
                break;
        }
        if (reply.isEmpty() || reply == QLatin1String(HALT)) {
            // Unresolved: ask again with the next job.
            m_queriedFamily.clear();
        } else {
            // For example, "Foo Bold" resolved to another family gives the weight 75, which later
            // jobs with this family keep even if they ask for 50.
            const SentFont sent = fontToSend(family, style, weight, parseFontQuery(reply));
            m_family = sent.family;
            m_style = sent.style;
            if (sent.weightFromFamily)
                m_familyWeight = sent.weight;
        }
    }
    // Cleared right before the start; the request that ended the previous job would otherwise end
    // this one too.
    m_abortRequested = false;
    m_receiver = receiver;
    m_text = text;
    m_pointSize = pointSize;
    // A weight named by the family's style words holds for as long as the
    // family does.
    m_weight = m_familyWeight >= 0 ? m_familyWeight : weight;
    m_underline = underline;
    m_strikeOut = strikeOut;
    m_spacing = spacing;
    m_alignment = alignment;
    m_arcDegrees = arcDegrees;
    start();
}

SplineData* Runeloomerator::genFontGlyphs(const QString& text, const QList<QPoint>& spacing,
                                          const QString& family, int pointSize, int weight,
                                          const QString& style, bool underline, bool strikeOut,
                                          int alignment, int arcDegrees)
{
    // Without a receiver no event is posted; the result is fetched directly once the thread has
    // ended.
    genFontGlyphs(nullptr, text, spacing, family, pointSize, weight, style, underline, strikeOut, alignment,
                  arcDegrees);
    wait();
    return fontSplines();
}

// Hands over the newest outline, which the caller then owns, and discards older ones. Null when no
// result is waiting.
SplineData* Runeloomerator::fontSplines()
{
    QMutexLocker l(&m_resultsLock);
    if (m_results.empty())
        return nullptr;
    std::unique_ptr<SplineData> newest = std::move(m_results.back());
    m_results.clear();
    return newest.release();
}

void Runeloomerator::stop()
{
    // The thread finishes the abort exchange first, so this can take as long as the handshake
    // limits allow. The helper stays up for the next job if the exchange succeeds.
    m_abortRequested = true;
    wait();
}

// The body of one job on the worker thread. Each way out leaves the helper either idle or dropped,
// so the next job does not meet leftovers of this reply.
void Runeloomerator::run()
{
    QObject* receiver = m_receiver.data();
    // The user is told what happened; the log keeps the details.
    auto tell = [&](const QString& text) {
        if (receiver)
            QCoreApplication::postEvent(receiver, new FontHelperErrorEvent(text));
    };
    // The helper is dropped (and started afresh for the next job).
    auto failed = [&](const QString& why) {
        dropHelper(QStringLiteral("Glyph job: ") + why);
        tell(stoppedMessage(why));
    };
    auto dropped = [&](const QString& why) {
        fail(QStringLiteral("Glyph job dropped: ") + why);
        tell(droppedMessage(why));
    };
    if (!ensureHelper()) {
        const QString why = lastError();
        tell(why.isEmpty() ? unavailableMessage() : unavailableMessage() + QStringLiteral(": ") + why);
        return;
    }
    if (!m_abortRequested) {
        // A failed write is treated like a missing answer, since nothing can come back for it.
        const Wait w = write(frame(QEL_START), true) ? waitFor(QEL_START) : Broken;
        if (w != Got) {
            failed(w == Dead ? waitText(w) : QStringLiteral("the font helper did not answer"));
            return;
        }
    }
    // Each number gets a blank in front: the points 3,0 and 5,1 give "3 0 5 1" behind two leading
    // blanks.
    QByteArray spacing(" ");
    for (const QPoint& p : m_spacing) {
        spacing += ' ' + QByteArray::number(p.x());
        spacing += ' ' + QByteArray::number(p.y());
    }
    QByteArray lines;
    lines += frame(command("spacing", spacing));
    lines += frame(command("family", " " + escape(m_family)));
    lines += frame(command("pointSize", " " + QByteArray::number(m_pointSize)));
    lines += frame(command("fontWeight", " " + QByteArray::number(m_weight)));
    lines += frame(command("fontStyle", " " + escape(m_style)));
    if (m_underline)
        lines += frame(command("underline", " "));
    if (m_strikeOut)
        lines += frame(command("strikeout", " "));
    lines += frame(command("alignment", " " + QByteArray::number(m_alignment)));
    lines += frame(command("arcDegrees", " " + QByteArray::number(m_arcDegrees)));
    // Empty lines of the text are not sent: "A", an empty line and "B" go out as two lines.
    for (const QString& t : m_text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        lines += frame(escape(t));
    lines += frame(QEL_EOF);
    if (!write(lines, true)) {
        failed(QStringLiteral("the command file cannot be written"));
        return;
    }

    // The assembler only points to the outline, which is owned here, so every early return below
    // frees an unfinished one.
    auto current = std::make_unique<SplineData>();
    OutlineAssembler assembler(current.get(), m_config.limits.segments);
    for (;;) {
        if (m_abortRequested) {
            abortHandshake();
            return;
        }
        QByteArray line;
        const Wait w = readReply(&line, m_config.limits.replyMs, true);
        if (w == Aborted)
            continue;
        if (w != Got) {
            failed(waitText(w));
            return;
        }
        if (line.isEmpty())
            continue;
        if (line.contains(QEL_EOF))
            break;
        GlyphRecord record;
        QString why;
        // The record reaches the assembler only if it parsed. An empty `why` therefore means that
        // the assembler refused it and holds the reason.
        if (!parseGlyphRecord(line, &record, &why) || !assembler.add(record)) {
            // The rest of this reply is of no use: skip it through an abort
            // (which also brings the helper back to idle).
            dropped(why.isEmpty() ? assembler.error() : why);
            abortHandshake();
            return;
        }
    }
    // The reply has been read to its end mark here, so no abort exchange is needed.
    if (!assembler.finish()) {
        dropped(assembler.error());
        return;
    }
    // Markers and spacers alone (a text of blanks) make no result.
    bool drawn = false;
    for (const VSplineBase* seg : *current->splines())
        drawn = drawn || (seg->order() >= 1 && seg->order() <= 3);
    // An abort that came after the last line still discards the outline, as the caller no longer
    // wants it.
    if (m_abortRequested || !drawn)
        return;
    {
        QMutexLocker l(&m_resultsLock);
        // Queued before the event is posted, so the receiver finds the result when the event
        // arrives. A ninth waiting result pushes out the oldest.
        m_results.push_back(std::move(current));
        while (m_results.size() > maxQueuedResults)
            m_results.pop_front();
    }
    if (receiver)
        QCoreApplication::postEvent(receiver, new QEvent(ResultEvent));
}

void Runeloomerator::kill()
{
    {
        QMutexLocker l(&s_createLock);
        // The pointer is cleared first, and s_createLock keeps other threads from making a new
        // client until this one is dealt with.
        Runeloomerator* r = s_instance.exchange(nullptr);
        if (r) {
            // A user still holding the client (only a job that outlived its
            // time limits could) keeps the object; its helper still stops.
            const Config c = r->m_config;
            // Room for one reply wait plus the abort and restart answers: limits of 5000 and 1000
            // ms give 7000 ms.
            const int ms = c.limits.replyMs + 2 * c.limits.handshakeMs;
            if (GlyphGenerator::instanceLock().tryLock(ms)) {
                // The destructor waits for the thread, kills the helper and removes its pid file,
                // all under the instance lock.
                delete r;
                GlyphGenerator::instanceLock().unlock();
            } else {
                qWarning("The font client is still in use at exit; its helper is stopped");
                // The object is left in place for its user; the flag makes its thread end at the
                // next check.
                r->m_abortRequested = true;
                if (r->m_process)
                    r->m_process->kill();
            }
        }
    }
    // Comes after the client's own helper is gone, so a pid file still present belongs to an
    // earlier run or to a client left in use above.
    cleanup();
}

void Runeloomerator::cleanup()
{
    // Uses the current configuration and needs no client, so it can also run before one is made.
    const Config c = config();
    if (StaleHelper::stop(inFolder(c, "runeloom.pid"), programOf(c), inFolder(c, "guitoruneloom.txt")))
        qDebug("Stopped a font helper left from an earlier run");
}
