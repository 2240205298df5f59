/*
 * Drives a progress window that may not exist: on a silent thread the constructor makes none, and
 * the methods that would use it do nothing or return an empty or zero result. The window's label,
 * button and bar start hidden until setLabel and setTotal bring them up. A click on the button
 * only sets m_cancelled.
 */
#include "widgets/ProgressDialog.h"
#include "foundation/messages/QelMessageBox.h"
#include "widgets/VProgressDialog.h"

#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

ProgressDialog::ProgressDialog(QWidget* parent, const char* name, bool modal, bool barOnly)
    : QObject(parent), m_barOnly(barOnly)
{
    // Silent threads share one locked registry with the message boxes; a
    // thread other than the GUI thread never gets a window either.
    if (QelMessageBox::isSupressWidgetThread())
        return;
    m_window = new VProgressDialog(nullptr, name, modal);
    m_window->label->hide();
    m_window->cancelButton->hide();
    m_window->progressBar->hide();
    connect(m_window->cancelButton, &QPushButton::clicked, this, &ProgressDialog::setCancelled);
}

ProgressDialog::~ProgressDialog()
{
    // The window was made without a parent, so Qt does not delete it along with this object.
    delete m_window;
}

void ProgressDialog::setSupressWidgetThread(void* thread)
{
    QelMessageBox::setSupressWidgetThread(thread);
}

void ProgressDialog::setCaption(const QString& caption)
{
    if (m_window)
        m_window->setWindowTitle(caption);
}

QString ProgressDialog::caption() const
{
    return m_window ? m_window->windowTitle() : QString();
}

void ProgressDialog::show()
{
    if (m_window)
        m_window->show();
}

void ProgressDialog::hide()
{
    if (m_window)
        m_window->hide();
}

void ProgressDialog::setLabel(const QString& text)
{
    if (!m_window)
        return;
    m_window->label->setText(text);
    m_window->label->show();
}

void ProgressDialog::setTotal(int total)
{
    if (!m_window)
        return;
    // Without this test a total of 0 would give the range 0 to 0, which QProgressBar shows as a
    // busy indicator.
    if (total <= 0) {
        m_window->progressBar->hide();
        return;
    }
    m_window->progressBar->setRange(0, total);
    m_window->progressBar->show();
    if (m_barOnly)
        m_window->ctrlFrame->hide();
    else
        m_window->cancelButton->show();
}

void ProgressDialog::setCount(int count)
{
    if (m_window)
        m_window->progressBar->setValue(count);
}

int ProgressDialog::getTotal() const
{
    return m_window ? m_window->progressBar->maximum() : 0;
}

int ProgressDialog::getCount() const
{
    // A progress bar holds -1 until its first value is set, and that is reported as 0.
    return m_window ? qMax(0, m_window->progressBar->value()) : 0;
}

void ProgressDialog::setCancelled()
{
    m_cancelled = true;
}
