/*
 * Shows progress on a status bar, either set directly as done of total or gathered from tracked
 * tasks. Tracking a task starts a 500 ms timer. Each tick adds up what the tasks report and paints
 * the sum as a percentage with a text; the first tick that finds nothing left to do empties the
 * list and stops the timer. The list is shared between threads, so it is read and changed only
 * under m_lock.
 */
#include "shell/mainwindow/StatusBarTasks.h"
#include "foundation/threads/OfflineTask.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QStatusBar>
#include <QThread>
#include <QTimerEvent>

MyProgressBar::MyProgressBar(int totalSteps, QWidget* parent) : QProgressBar(parent)
{
    setRange(0, totalSteps);
    setValue(0);
}

void MyProgressBar::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    update();
}

void MyProgressBar::paintEvent(QPaintEvent* event)
{
    QProgressBar::paintEvent(event);
    if (m_text.isEmpty())
        return;
    QPainter p(this);
    p.setFont(textFont);
    p.setPen(Qt::white);
    p.drawText(contentsRect(), Qt::AlignCenter, m_text);
}

StatusBarTasks::StatusBarTasks(QStatusBar* bar, QObject* parent) : QObject(parent), m_bar(bar)
{
    m_statusLabel = new QLabel(QCoreApplication::translate("MainForm", "Ready"), m_bar);
    m_statusLabel->setObjectName(QStringLiteral("statusLabel"));
    m_progressBar = new MyProgressBar(100, m_bar);
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    QFont small(QStringLiteral("Helvetica"));
    small.setPointSize(6);
    m_progressBar->setFont(small);
    QFont text(QStringLiteral("Helvetica"));
    text.setPointSize(8);
    text.setBold(true);
    text.setItalic(true);
    m_progressBar->textFont = text;
    // text() returns m_text, so with the built-in text on, the base class could draw it a second
    // time under paintEvent()'s own.
    m_progressBar->setTextVisible(false);
    m_bar->addWidget(m_statusLabel, 4);
    m_bar->addWidget(m_progressBar, 1);
}

void StatusBarTasks::setStatus(const QString& text)
{
    m_bar->clearMessage();
    m_statusLabel->setText(text);
}

void StatusBarTasks::setProgress(int done, int total)
{
    const int steps = m_progressBar->maximum();
    if (total > 0 && done < total)
        m_progressBar->setValue((done * steps + total / 2) / total);
    else
        m_progressBar->setValue(0);
}

void StatusBarTasks::trackTask(const OfflineTask* task)
{
    // Qt starts a timer only from the thread its object lives in.
    if (QThread::currentThread() != thread())
        return;
    {
        const QMutexLocker locked(&m_lock);
        if (!m_trackedTasks.contains(task))
            m_trackedTasks << task;
    }
    if (!m_progressTimer)
        m_progressTimer = startTimer(500);
}

void StatusBarTasks::untrackTask(const OfflineTask* task)
{
    // timerEvent() holds this lock for its whole poll, so the call waits until no task is being
    // read.
    const QMutexLocker locked(&m_lock);
    m_trackedTasks.removeAll(task);
}

void StatusBarTasks::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_progressTimer || !m_progressTimer) {
        killTimer(event->timerId());
        return;
    }
    QString label = QCoreApplication::translate("MainForm", "Working");
    unsigned done = 0;
    unsigned total = 0;
    const QMutexLocker locked(&m_lock);
    for (const OfflineTask* task : m_trackedTasks) {
        unsigned d = 0, t = 0;
        QString text;
        task->progress(&d, &t, &text);
        done += d;
        total += t;
        if (!text.isEmpty())
            label = text;
    }
    if (done < total) {
        // Rounds to the nearest percent: 2 of 3 gives (200 + 1) / 3 = 67. The ull constant widens
        // the product before it can overflow.
        m_progressBar->setValue(int((done * 100ull + total / 2) / total));
        m_progressBar->setText(label + QStringLiteral("..."));
    } else {
        // An empty list also ends here, as 0 < 0 is false.
        m_progressBar->setValue(0);
        m_progressBar->setText(QString());
        m_trackedTasks.clear();
        killTimer(m_progressTimer);
        m_progressTimer = 0;
    }
}
