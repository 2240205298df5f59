#include "shell/mainwindow/DialogFocusReturn.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>

DialogFocusReturn::DialogFocusReturn(QWidget* window, std::function<void()> focus)
    : QObject(window), m_window(window), m_focus(std::move(focus))
{
    qApp->installEventFilter(this);
}

DialogFocusReturn::~DialogFocusReturn()
{
    qApp->removeEventFilter(this);
}

bool DialogFocusReturn::watches(const QWidget* dialog) const
{
    if (!qobject_cast<const QDialog*>(dialog) || !dialog->isWindow()
        || qobject_cast<const QMessageBox*>(dialog) || qobject_cast<const QProgressDialog*>(dialog))
        return false;
    const QWidget* over = dialog->parentWidget();
    return over && over->window() == m_window;
}

bool DialogFocusReturn::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Hide || !watched->isWidgetType())
        return false;
    auto* dialog = static_cast<QWidget*>(watched);
    if (!watches(dialog))
        return false;
    // Once the toolkit has handed the focus back (after the dialog's own
    // return from exec()), and only when no other dialog stands over the
    // window then.
    QPointer<QWidget> window(m_window);
    QTimer::singleShot(0, this, [this, window] {
        if (window && window->isVisible() && !QApplication::activeModalWidget())
            m_focus();
    });
    return false;
}
