#include "foundation/ui/ProgressWindow.h"

#include <QApplication>
#include <QScopedValueRollback>

#include <algorithm>

namespace {

// How often a delayed window looks again while another one asks something.
constexpr int kRetryMs = 50;

} // namespace

ProgressWindow::ProgressWindow(
    const QString& label, const QString& cancelText, int minimum, int maximum, QWidget* parent)
    : QProgressDialog(label, cancelText, minimum, maximum, parent)
{
    m_delay.setSingleShot(true);
    connect(&m_delay, &QTimer::timeout, this, &ProgressWindow::showWhenFree);
}

void ProgressWindow::show()
{
    m_delay.stop();
    const QScopedValueRollback<bool> asked(m_showing, true);
    QProgressDialog::show();
}

void ProgressWindow::showAfter(int ms)
{
    if (isVisible())
        return;
    m_due.setRemainingTime(std::max(ms, 0), Qt::PreciseTimer);
    m_delay.start(std::max(ms, 0));
}

void ProgressWindow::showIfDue()
{
    if (m_delay.isActive() && m_due.hasExpired())
        showWhenFree();
}

void ProgressWindow::setVisible(bool visible)
{
    // QProgressDialog's own timer and its setValue() show the window by
    // themselves: only the owner's show() gets through.
    if (visible && !m_showing)
        return;
    if (!visible)
        m_delay.stop();
    QProgressDialog::setVisible(visible);
}

void ProgressWindow::showWhenFree()
{
    if (otherModalOpen()) {
        m_delay.start(kRetryMs);
        return;
    }
    show();
}

bool ProgressWindow::otherModalOpen() const
{
    const QWidget* modal = QApplication::activeModalWidget();
    // The window's own dialog (its parent chain) is the one it is meant to
    // cover.
    for (const QWidget* w = this; w && modal; w = w->parentWidget())
        if (w == modal)
            return false;
    return modal != nullptr;
}
