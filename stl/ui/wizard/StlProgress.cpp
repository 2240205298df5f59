#include "stl/ui/wizard/StlProgress.h"

#include "foundation/messages/QelMessageBox.h"
#include "foundation/ui/WorkerProgress.h"

#include <QObject>

namespace stl {

bool runWithProgress(QWidget* parent, const QString& label, const char* name,
                     const std::function<void(ProgressReporter*)>& job)
{
    // A failure (most likely memory running out on a huge mesh) is told on
    // the window's thread once the worker is done.
    const WorkerOutcome outcome = runOnWorker(parent, QStringLiteral("Tessellan"), label, name, job,
                                              QObject::tr("There is not enough memory for this mesh."));
    if (!outcome.failure.isEmpty())
        QelMessageBox::critical(parent, label, outcome.failure, QObject::tr("dismiss"));
    return outcome.finished;
}

} // namespace stl
