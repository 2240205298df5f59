#pragma once
// What a trace upload sends: the compressed trace as WebCode text and the
// lines that name the machine, its firmware and this program.
#include <QByteArray>
#include <QString>
#include <QUrl>

class TraceFileHeader;

// The request body. `header` may be null (a trace too short to have one).
// Line breaks in the note and the header texts are folded to spaces, so that
// no text can add lines of its own to the body.
QByteArray traceRequestBody(const QByteArray& trace, const TraceFileHeader* header, const QString& note,
                            int major, int minor);

// The settings key of the upload address and its default (HTTPS).
inline constexpr const char* kTraceUploadUrlKey = "/state/support/traceUploadUrl";
QUrl traceUploadUrl();
