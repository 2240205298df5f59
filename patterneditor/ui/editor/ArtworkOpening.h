#pragma once
// Reading an artwork file off the window's thread: the file is read on a
// worker while the window goes on drawing; a progress box with Cancel
// shows once the read takes longer than a moment (runOnWorker). The call
// still returns the result.
#include "patterneditor/file/ArtworkFile.h"

#include <QString>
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

    // Run on the worker before it reads (tests hold the worker there until
    // the read is cancelled); unset, nothing.
    static std::function<void(const ProgressReporter& progress)>& beforeRead();
    // Run on the window's thread once a file is read, before its tab takes
    // it (tests make memory run out there); unset, nothing.
    static std::function<void()>& beforeTake();
};
