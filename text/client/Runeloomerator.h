#pragma once
// The designer's side of the font outline helper: a process-wide client
// that starts the helper program with two exchange files in the library
// folder, checks its version and then runs one job at a time: a font query
// on the caller's thread when the font changed, then the glyph job on its
// own worker thread, whose records become a SplineData. Finished results
// wait in a queue; an asynchronous caller is told by an event of type 1000.
//
// The helper is a peer: every wait has a time limit and notices a helper
// that died, every reply is checked, and a helper that fails (does not
// start, answers with another version, dies, or sends what cannot be read)
// never ends the program: the job is dropped, the failure logged, the
// helper started afresh for the next job, and the asynchronous caller gets
// an error event saying what happened.
#include "relief/pattern/GlyphGenerator.h"
#include "runeloom/protocol/GlyphProtocol.h"

#include <QEvent>
#include <QList>
#include <QMutex>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <deque>
#include <memory>

class HelperProcess;
class SplineData;

// Posted to an asynchronous caller when a job could not be done.
class FontHelperErrorEvent : public QEvent
{
public:
    explicit FontHelperErrorEvent(const QString& message);
    static QEvent::Type eventType();
    const QString message;
};

class Runeloomerator : public QThread
{
    Q_OBJECT
public:
    // The event posted to an asynchronous caller when a result is queued.
    static constexpr QEvent::Type ResultEvent = QEvent::Type(1000);
    static const char* const HALT;

    struct Limits
    {
        int startMs = 20000;    // the version line after starting
        int replyMs = 15000;    // silence allowed while a reply is due
        int handshakeMs = 5000; // an echo of a token
        int segments = 1 << 20; // outline segments of one text
    };
    struct Config
    {
        QString program; // empty: "runeloom" beside the running program
        QString folder;  // empty: the library folder
        Limits limits;
    };
    // Settings for the client made next (tests; the program keeps the
    // defaults).
    static void setConfig(const Config& config);
    static Config config();

    // The client, made on first use (which starts the helper), locked for
    // the caller; waits while another user holds it.
    static Runeloomerator* getAndLockInstance();
    // The same, waiting at most `ms`; null (nothing locked) when another
    // user kept it that long.
    static Runeloomerator* tryLockInstance(int ms);
    static void unlockInstance();
    // Makes the pattern readers use this client for text records stored
    // without outlines (start-up does it once).
    static void installGlyphGenerator();

    // Starts an asynchronous job; call with the instance locked. A running
    // job is aborted first. Nothing starts for an empty text. The receiver
    // gets an event of type 1000 when a result is queued, or a
    // FontHelperErrorEvent when the job failed; it must call stop() before
    // it is deleted.
    void genFontGlyphs(QObject* receiver, const QString& text, const QList<QPoint>& spacing,
                       const QString& family, int pointSize, int weight, const QString& style,
                       bool underline, bool strikeOut, int alignment, int arcDegrees);
    // The same, waiting for the result: the newest queued result (owned by
    // the caller) or null.
    SplineData* genFontGlyphs(const QString& text, const QList<QPoint>& spacing, const QString& family,
                              int pointSize, int weight, const QString& style, bool underline,
                              bool strikeOut, int alignment, int arcDegrees);
    // Takes every queued result, deletes all but the newest and returns it
    // (owned by the caller); null when none is queued.
    SplineData* fontSplines();
    // Aborts the running job (if any) and waits for the worker.
    void stop();

    // Deletes the client (stopping its helper) and then stops a helper left
    // running by an earlier run of the program. Start-up and shutdown call
    // it; it is safe to call when no client exists.
    static void kill();
    // Stops a stale helper of an earlier run (by its remembered process id,
    // only when that process is still our helper).
    static void cleanup();

    // Whether the helper answered the version check and still runs.
    bool helperAvailable();
    // The last failure, for the log and for synchronous callers.
    QString lastError() const;
    // What the user is told when the helper cannot serve.
    static QString unavailableMessage();
    // What the user is told when a job fails: the helper stopped, or its
    // outlines were dropped (`why` as the log has it).
    static QString stoppedMessage(const QString& why);
    static QString droppedMessage(const QString& why);

    // Alignment as the helper takes it (48 left, 49 right, 50 centred) from
    // the toolkit's flags that text patterns store (1 left, 2 right, 68
    // centred; anything else counts as left), and back.
    static int alignmentCode(int flags);
    static int alignmentFlags(int code);

    // Exchange file and helper paths of this client.
    QString commandPath() const { return m_commandPath; }
    QString replyPath() const { return m_replyPath; }
    qint64 helperPid() const;

protected:
    void run() override;

private:
    friend class RuneloomGlyphs;
    explicit Runeloomerator(const Config& config);
    ~Runeloomerator() override;
    static Runeloomerator* instance();

    enum Wait { Got, Aborted, Dead, TimedOut, Broken };

    bool launchProcess();
    bool ensureHelper();
    void dropHelper(const QString& why);
    void noteDeath();
    QString query(const QString& family, const QString& style, int pointSize);
    bool write(const QByteArray& lines, bool flush);
    Wait readReply(QByteArray* line, int ms, bool abortable);
    Wait waitFor(const char* token);
    bool abortHandshake();
    void fail(const QString& why);
    QString waitText(Wait w) const;

    Config m_config;
    QString m_commandPath;
    QString m_replyPath;
    QString m_pidPath;
    std::unique_ptr<HelperProcess> m_process;
    FILE* m_commandFile = nullptr;
    FILE* m_replyFile = nullptr;
    GlyphLineReader m_reader;
    std::unique_ptr<GlyphFileWaiter> m_waiter;
    bool m_versionMismatch = false;
    qint64 m_retryAfter = 0;

    // The job (set on the caller's thread while the worker is idle).
    QPointer<QObject> m_receiver;
    QString m_text;
    QString m_family;
    int m_pointSize = 96;
    int m_weight = 50;
    QString m_style;
    bool m_underline = false;
    bool m_strikeOut = false;
    QList<QPoint> m_spacing;
    int m_alignment = 50;
    int m_arcDegrees = 0;
    QString m_queriedFamily;
    QString m_queriedStyle;
    int m_familyWeight = -1;
    bool m_queried = false;

    std::atomic<bool> m_abortRequested{false};
    mutable QMutex m_resultsLock;
    std::deque<std::unique_ptr<SplineData>> m_results;
    mutable QMutex m_errorLock;
    QString m_lastError;
};
