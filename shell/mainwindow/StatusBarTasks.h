#pragma once
// The main window's status bar: the status text, and a progress bar that
// shows the progress of the background tasks it tracks (polled twice a
// second, with the text the last busy task gives) until all are done.
#include <QList>
#include <QMutex>
#include <QObject>
#include <QProgressBar>

class OfflineTask;
class QLabel;
class QStatusBar;

class MyProgressBar : public QProgressBar
{
    Q_OBJECT
public:
    MyProgressBar(int totalSteps, QWidget* parent);
    void setText(const QString& text);
    QString text() const override { return m_text; }
    QFont textFont;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};

class StatusBarTasks : public QObject
{
public:
    // Puts the label ("Ready") and the progress bar on the status bar.
    StatusBarTasks(QStatusBar* bar, QObject* parent);

    void setStatus(const QString& text);
    // The bar at done of total (empty when done or without a total).
    void setProgress(int done, int total);
    // From the window's thread only (elsewhere: ignored).
    void trackTask(const OfflineTask* task);
    // From any thread: the task is never read again once this returns.
    void untrackTask(const OfflineTask* task);
    QLabel* label() const { return m_statusLabel; }
    MyProgressBar* progressBar() const { return m_progressBar; }

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    QStatusBar* m_bar;
    QLabel* m_statusLabel = nullptr;
    MyProgressBar* m_progressBar = nullptr;
    QMutex m_lock; // guards the tracked tasks
    QList<const OfflineTask*> m_trackedTasks;
    int m_progressTimer = 0;
};
