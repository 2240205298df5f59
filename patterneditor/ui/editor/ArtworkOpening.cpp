/*
 * Runs the file reader on a worker and turns what comes back into one of three outcomes, with the
 * reason or the warning handed out only where it applies. Two replaceable hooks let a caller step
 * in before the read and before the result is taken.
 */
#include "patterneditor/ui/editor/ArtworkOpening.h"

#include "foundation/ui/WorkerProgress.h"

#include <QFileInfo>
#include <QObject>

std::function<void(const ProgressReporter&)>& ArtworkOpening::beforeRead()
{
    static std::function<void(const ProgressReporter&)> hook;
    return hook;
}

std::function<void()>& ArtworkOpening::beforeTake()
{
    static std::function<void()> hook;
    return hook;
}

ArtworkOpening::Outcome ArtworkOpening::read(QWidget* parent, const QString& path, artwork::Record& out,
                                             QString* error, QString* warning)
{
    bool ok = false;
    QString why, extra;
    // Copied before the worker starts, so the worker never touches the shared hook.
    const std::function<void(const ProgressReporter&)> hold = beforeRead();
    const WorkerOutcome outcome = runOnWorker(
        parent, QStringLiteral("Tessellan"), QObject::tr("Opening %1...").arg(QFileInfo(path).fileName()),
        "artworkProgress",
        [&](ProgressReporter* progress) {
            if (hold)
                hold(*progress);
            artwork::ReadControl control;
            control.progress = progress;
            ok = artwork::readFile(path, out, &why, &extra, control);
        },
        QObject::tr("Not enough memory to open the artwork."));
    // Unfinished without a reason means cancelled; unfinished with one, such as lack of memory, is
    // a failure.
    if (!outcome.finished && outcome.failure.isEmpty())
        return Cancelled;
    if (!outcome.failure.isEmpty() || !ok) {
        if (error)
            *error = outcome.failure.isEmpty() ? why : outcome.failure;
        return Failed;
    }
    if (warning)
        *warning = extra;
    return Read;
}
