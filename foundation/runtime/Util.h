#pragma once
// Process-wide utilities: the debug log "tslog.txt" that receives every
// toolkit message, microsecond timers with timing lines, and a file copy.
#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <cstdio>

// The debug log (unbuffered); standard output until initUtil opens one.
extern FILE* dfp;

// Opens the log in the library folder (falling back to "/dev/null") and
// routes the toolkit's messages into it. Called once at start-up.
void initUtil();
// The same, but keeps what the log holds: a second start that may only hand
// its request to a running instance must not wipe that instance's log.
void initUtilAppend();
// Opens the log at an explicit path; used by initUtil and by tests. The log
// is always written in append mode, so that lines another process appends
// are never overwritten; `keep` leaves the earlier contents in place.
void initUtilAt(const QString& logPath, bool keep = false);
// Empties the open log file (a no-op for standard output and /dev/null).
void truncateLog();
// Closes the log and restores the previous message handler.
void closeUtil();

void msgHandler(QtMsgType type, const QMessageLogContext& context, const QString& text);

uint64_t hrTimer();
uint64_t perfPrintMillis(const char* fmt, ...) Q_ATTRIBUTE_FORMAT_PRINTF(1, 2);
int perfPrintInSeconds(const char* fmt, ...) Q_ATTRIBUTE_FORMAT_PRINTF(1, 2);
int perfPrint(const char* fmt, ...) Q_ATTRIBUTE_FORMAT_PRINTF(1, 2);
int64_t ticksPerSecond();

// Copies a file; a null string on success, else "<path>: <reason>".
QString fileCopy(const QString& source, const QString& destination);
