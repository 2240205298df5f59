/*
 * Shows the progress of long work in two ways: DXFProgress turns counts reported on the calling
 * thread into a window-modal dialog, while runWithProgress hands a job to runOnWorker and shows
 * its failure text, if there is one, in a message box.
 */
#include "dxf/ui/DXFProgress.h"

#include "foundation/messages/QelMessageBox.h"
#include "foundation/ui/WorkerProgress.h"

#include <QObject>

namespace dxf {

DXFProgress::DXFProgress(QWidget* parent, const QString& objectName, const QString& caption, const QString& label,
                         const QString& cancelText, int total)
    : _dialog(label, cancelText, 0, total, parent)
{
    _dialog.setObjectName(objectName);
    _dialog.setWindowModality(Qt::WindowModal);
    _dialog.setWindowTitle(caption);
    _dialog.setAutoClose(false);
    _dialog.setAutoReset(false);
}

// With a total of 100, a count of 130 sets 100; a negative maximum is taken as 0. The value is set
// first, so a window that appears here already shows it.
void DXFProgress::setCount(int count)
{
    // Values beyond the total would reset the bar.
    _dialog.setValue(std::min(count, std::max(_dialog.maximum(), 0)));
    // Work on this thread lets no timer fire: a delayed window shows here.
    _dialog.showIfDue();
}


bool runWithProgress(QWidget* parent, const QString& caption, const QString& label, const char* name,
                     const std::function<void(ProgressReporter*)>& job, int showAfterMs)
{
    const WorkerOutcome outcome = runOnWorker(parent, caption, label, name, job,
                                              QObject::tr("There is not enough memory for this drawing."), showAfterMs);
    if (!outcome.failure.isEmpty())
        QelMessageBox::critical(parent, caption, outcome.failure, QObject::tr("dismiss"));
    return outcome.finished;
}

} // namespace dxf
