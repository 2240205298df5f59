#pragma once
// The protocol side of the font outline helper: reads the command file,
// runs the protocol states (idle, commands, text, aborting), parses
// commands into the job settings and answers font queries and glyph jobs in
// the reply file.
#include "runeloom/protocol/GlyphProtocol.h"

#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QThread>
#include <cstdio>
#include <functional>
#include <memory>

class FontGlyph;

// The settings of one job, with their defaults.
struct RuneloomJob
{
    QList<QPoint> spacing;
    QString family = QStringLiteral("Courier");
    unsigned pointSize = 96;
    unsigned weight = 87;
    QString style;
    bool underline = false;
    bool strikeOut = false;
    int alignment = 132;
    int arcDegrees = 0;
    bool queryFont = false;
    QStringList lines;
};

class RuneloomServer
{
public:
    enum State { Idle, Commands, Text, Aborting };

    struct Services
    {
        // The glyph font of a job (the toolkit's fonts unless replaced).
        std::function<std::unique_ptr<FontGlyph>(const RuneloomJob&)> makeFont;
        // The reply lines of a font query, framed, without "QEL_EOF".
        std::function<QByteArray(const RuneloomJob&)> queryFont;
    };

    // Reads commands from `in`, writes replies to `out`; neither is owned.
    // `commandPath` names the command file so that idle waits can block on
    // its changes (empty: plain sleeps). Idle and aborting polls wait at
    // most `pollMs`.
    RuneloomServer(FILE* in, FILE* out, const QString& commandPath = QString(), int pollMs = 100);
    RuneloomServer(FILE* in, FILE* out, Services services, const QString& commandPath = QString(),
                   int pollMs = 100);
    ~RuneloomServer();

    // Reads and handles one line (or finds none and, when idle or
    // aborting, waits up to the poll time). Returns whether a line was read.
    bool step();
    // Handles every complete line the command file holds now; never waits.
    void drain();
    // Serves until a reply cannot be written.
    void serve();
    // Why a reply could not be written ("No space left on device"); empty
    // while every reply arrived whole.
    const QString& error() const { return m_error; }

    State state() const { return m_state; }
    const RuneloomJob& job() const { return m_job; }

    // The standard services: the toolkit's font database and raw fonts.
    static Services standardServices();
    // A command line applied to the job (exposed for tests).
    static void applyCommand(RuneloomJob& job, const QString& line);

private:
    bool handle(const QByteArray& line);
    void enterIdle();
    void enterAborting();
    void reply();
    void writeToken(const char* token);
    void send(const QByteArray& bytes);

    FILE* m_in;
    FILE* m_out;
    Services m_services;
    GlyphLineReader m_reader;
    std::unique_ptr<GlyphFileWaiter> m_waiter;
    int m_pollMs;
    State m_state = Idle;
    RuneloomJob m_job;
    QString m_error;
};

// The helper's one worker thread: writes the version line to standard
// output, then serves the protocol until a reply cannot be written; then it
// says why on standard error and ends with status 1.
class RuneloomThread : public QThread
{
public:
    RuneloomThread(FILE* in, FILE* out, const QString& commandPath, const QString& replyPath);
    // The program's exit status once the thread has ended.
    int status() const { return m_status; }

protected:
    void run() override;

private:
    FILE* m_in;
    FILE* m_out;
    QString m_commandPath;
    QString m_replyPath;
    int m_status = 0;
};
