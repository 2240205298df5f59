#pragma once
// Reading an artwork file off the window's thread: the file is read on a
// worker while the window goes on drawing; a progress box with Cancel
// shows once the read takes longer than a moment. The window's thread
// waits in an event loop of its own, so the call still returns the result.
#include "patterneditor/file/ArtworkFile.h"

#include <QString>
#include <atomic>
#include <functional>

class QWidget;

class ArtworkOpening
{
public:
    enum Outcome { Read, Failed, Cancelled };

    // Reads path into out; *error holds the reason of a failure, *warning
    // the extra-data warning of a file read all the same.
    static Outcome read(QWidget* parent, const QString& path, artwork::Record& out, QString* error,
                        QString* warning);

    // The progress box shows after this many milliseconds.
    static constexpr int ShowAfter = 300;
    // Run on the worker before it reads (tests hold the worker there until
    // the read is cancelled); unset, nothing.
    static std::function<void(const std::atomic<bool>& cancel)>& beforeRead();
};
