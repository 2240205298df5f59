/*
 * Keeps one path offset on the board in step with the distance, side and fillet chosen in the
 * form. A changed value is stored and then goes through a common path that takes the previous
 * offset back, if the host still calls it the last step, and asks the host for a new one. The step
 * returned by the host is the link between the two halves. OK, Cancel and closing the window share
 * a flag that lets the dialog end once.
 */
#include "dialogs/layout/PathOffsetDialog.h"
#include "dialogs/common/DialogUtil.h"
#include "foundation/runtime/AppHooks.h"

#include <QComboBox>
#include <QDoubleValidator>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>

PathOffsetDialog::PathOffsetDialog(PathOffsetHost* host, QWidget* parent, const char* name, bool modal)
    : VPathOffsetDialog(parent, name, modal), m_host(host)
{
    setCursor(Qt::ArrowCursor);
    bool metric = false;
    // The host's own board decides the unit; the application's active board is asked when the host
    // cannot tell. If neither answers, the defaults stay: not metric, distance 1.
    if (m_host && m_host->knowsUnit(&metric)) {
        m_metric = metric;
        unitsLabel->setText(dialogutil::unitName(metric));
    } else {
        const QString unit = AppHooks::instance()->boardSystem(&metric);
        if (!unit.isEmpty()) {
            m_metric = metric;
            unitsLabel->setText(unit);
        }
    }
    // The same starting length in either unit: one inch is 2.54 cm.
    m_distance = m_metric ? 2.54f : 1.0f;
    auto* validator = new QDoubleValidator(-99, 99, 3, distanceBox);
    validator->setNotation(QDoubleValidator::StandardNotation);
    // The box is checked in the C locale because setDistance() parses it in that locale, with a
    // point as the decimal sign.
    validator->setLocale(QLocale::c());
    distanceBox->setValidator(validator);
    distanceBox->setText(QString::number(double(m_distance), 'g', 6));
    distanceBox->installEventFilter(this);
    installEventFilter(this);
}

PathOffsetDialog::~PathOffsetDialog() = default;

void PathOffsetDialog::start()
{
    apply();
    show();
}

void PathOffsetDialog::apply()
{
    if (!m_host)
        return;
    // A refusal returns an invalid step. Storing it is right, since the earlier offset is already
    // gone and there is then nothing to take back.
    m_step = m_host->applyPathOffset((m_flip ? -1.0 : 1.0) * double(m_distance), m_fillet);
    // Said in the dialog, not in a box: the next value tried may work.
    const QString why = m_step.isValid() ? QString() : m_host->refusal();
    noteLabel->setText(why);
    noteLabel->setVisible(!why.isEmpty());
    adjustSize();
}

// The old offset goes before the new one is applied, so that distances do not add up from change
// to change.
void PathOffsetDialog::applyOffset()
{
    if (m_host && m_host->isLastStep(m_step))
        m_host->undoStep(m_step);
    apply();
}

void PathOffsetDialog::setDistance()
{
    bool ok = false;
    float d = QLocale::c().toFloat(distanceBox->text(), &ok);
    // Text that is no number, an empty box included, counts as distance 0.
    if (!ok)
        d = 0;
    // Leaving the box without a change must not produce another step. The starting text parses
    // back to the same float, so the exact comparison holds.
    if (d == m_distance)
        return;
    m_distance = d;
    applyOffset();
}

void PathOffsetDialog::setFlip()
{
    m_flip = !m_flip;
    applyOffset();
}

void PathOffsetDialog::setFillet()
{
    // The order must match the items of the combo box; an index of -1 means that none is chosen.
    static const QelMath::FilletType types[] = {QelMath::Corner, QelMath::Bevel, QelMath::Radius};
    const int i = filletBox->currentIndex();
    if (i < 0 || i > 2 || types[i] == m_fillet)
        return;
    m_fillet = types[i];
    applyOffset();
}

void PathOffsetDialog::accept()
{
    applyOffset();
    finish(Accepted);
}

void PathOffsetDialog::reject()
{
    if (m_host && m_host->isLastStep(m_step))
        m_host->undoStep(m_step);
    // Cleared so that no later call can refer to the step taken back.
    m_step = {};
    finish(Rejected);
}

void PathOffsetDialog::finish(int result)
{
    if (m_finished)
        return;
    // Set before done(), so that a close event or a second call arriving meanwhile does not end
    // the dialog twice. Deletion is deferred because this runs inside the dialog's own event
    // handling.
    m_finished = true;
    QDialog::done(result);
    deleteLater();
}

bool PathOffsetDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == distanceBox) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                setDistance();
                // Consumed, so that Enter commits the distance and does not go on to the dialog,
                // where it could press a default button.
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            setDistance();
        }
    }
    if ((watched == this || watched == distanceBox) && event->type() == QEvent::Close) {
        // Closing the window keeps the offset on the board.
        if (!m_finished) {
            m_finished = true;
            hide();
            deleteLater();
        }
        // QDialog's own close handling would call reject() and so take the offset back; the event
        // stops here instead.
        return true;
    }
    return VPathOffsetDialog::eventFilter(watched, event);
}
