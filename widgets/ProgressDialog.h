#pragma once
// Progress of a long operation: a window with a label, a Cancel button and a
// progress bar, and whether Cancel was pressed. On a thread registered as
// silent (a worker that may share code with the GUI thread) no window is
// made and every call does nothing.
#include <QObject>
#include <QString>

class VProgressDialog;
class QWidget;

class ProgressDialog : public QObject
{
    Q_OBJECT
public:
    ProgressDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                   bool barOnly = false);
    ~ProgressDialog() override;

    void setCaption(const QString& caption);
    QString caption() const;
    void show();
    void hide();
    void setLabel(const QString& text);
    // A total of 0 or less hides the bar; a positive one shows it, and with
    // it the Cancel button (or, bar only, hides label and button).
    void setTotal(int total);
    void setCount(int count);
    int getTotal() const;
    int getCount() const;
    bool wasCancelled() const { return m_cancelled; }

    // The window; null on a silent thread.
    VProgressDialog* window() const { return m_window; }

    // Registers a thread (its QThread object) as silent; never undone.
    // Safe to call from any thread at any time.
    static void setSupressWidgetThread(void* thread);

public slots:
    void setCancelled();

private:
    VProgressDialog* m_window = nullptr;
    bool m_cancelled = false;
    bool m_barOnly;
};
