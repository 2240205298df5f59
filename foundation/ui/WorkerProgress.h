#pragma once
// Long work on a worker thread while the window stays responsive: a modal
// progress window (shown once the work takes longer than a moment) follows
// the job's count, and its Cancel button reaches the job as the reporter's
// cancelled flag. The job may touch only what it owns, never a widget.
#include "foundation/runtime/AppHooks.h"

#include <QString>

#include <functional>

class QWidget;

struct WorkerOutcome
{
    bool finished = false; // ran to its end, not cancelled, not failed
    QString failure;       // why the job ended by an exception, if it did
};

// Runs `job` on a worker thread under a progress window named `name`,
// shown once the job has taken `showAfterMs` and no question asked meanwhile
// is open (ProgressWindow).
// Nothing may leave a worker by an exception (that would end the program):
// an escaping one ends the job, its text in `failure`; a lack of memory,
// and a worker the system refuses to start, read `outOfMemory`.
WorkerOutcome runOnWorker(QWidget* parent, const QString& caption, const QString& label, const char* name,
                          const std::function<void(ProgressReporter*)>& job, const QString& outOfMemory,
                          int showAfterMs = 300);
