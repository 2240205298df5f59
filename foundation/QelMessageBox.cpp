/*
 * Puts up message boxes with up to three buttons through a replaceable service and reports which
 * button was chosen. The four public calls differ only in their kind; each goes to ask, which
 * first checks the calling thread and then hands over to the installed service, or to the default
 * one, which shows a QMessageBox. The installed service and the set of silenced threads are shared
 * by the whole process, the first through an atomic pointer, the second under a mutex.
 */
#include "foundation/QelMessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QThread>
#include <atomic>
#include <mutex>

namespace {

MessageService g_defaultService;
// Null stands for the default service.
std::atomic<MessageService*> g_service{nullptr};

std::mutex g_silentMutex;
QSet<void*> g_silentThreads;

} // namespace

int MessageService::show(Kind kind, QWidget* parent, const QString& caption, const QString& text,
                         const QString& button0Text, const QString& button1Text,
                         const QString& button2Text, int defaultButtonNumber, int escapeButtonNumber)
{
    // Indexed by kind, so the order must follow the values of Kind.
    static const QMessageBox::Icon icons[] = {QMessageBox::Critical, QMessageBox::Question,
                                              QMessageBox::Information, QMessageBox::Warning};
    QMessageBox box(icons[kind], caption, text, QMessageBox::NoButton, parent);
    // Only the first button has a fallback text; an empty second or third text leaves that button
    // out. The slots keep their numbers: with "Yes", "" and "Cancel", a click on Cancel returns 2.
    const QString texts[3] = {button0Text.isEmpty() ? QMessageBox::tr("OK") : button0Text, button1Text,
                              button2Text};
    QPushButton* buttons[3] = {nullptr, nullptr, nullptr};
    for (int i = 0; i < 3; ++i)
        if (!texts[i].isEmpty())
            buttons[i] = box.addButton(texts[i], QMessageBox::ActionRole);
    if (defaultButtonNumber >= 0 && defaultButtonNumber < 3 && buttons[defaultButtonNumber])
        box.setDefaultButton(buttons[defaultButtonNumber]);
    if (escapeButtonNumber >= 0 && escapeButtonNumber < 3 && buttons[escapeButtonNumber])
        box.setEscapeButton(buttons[escapeButtonNumber]);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    for (int i = 0; i < 3; ++i)
        if (clicked && clicked == buttons[i])
            return i;
    // Reached when the box closed without one of our buttons being clicked: the escape number
    // counts only if that button exists, otherwise the answer is -1.
    return escapeButtonNumber >= 0 && escapeButtonNumber < 3 && buttons[escapeButtonNumber]
               ? escapeButtonNumber
               : -1;
}

MessageService* MessageService::instance()
{
    MessageService* s = g_service.load();
    return s ? s : &g_defaultService;
}

// Keeps the bare pointer and never deletes it, so the service must outlive its use here. Passing
// null brings the default service back.
void MessageService::install(MessageService* service)
{
    g_service.store(service);
}

// The value is compared with QThread::currentThread(), so it must be the address of a QThread, not
// a system thread id.
void QelMessageBox::setSupressWidgetThread(void* thread)
{
    std::lock_guard<std::mutex> l(g_silentMutex);
    g_silentThreads.insert(thread);
}

bool QelMessageBox::isSupressWidgetThread()
{
    QThread* current = QThread::currentThread();
    {
        std::lock_guard<std::mutex> l(g_silentMutex);
        if (g_silentThreads.contains(current))
            return true;
    }
    // Widgets may only be used on the application's thread, and only under a QApplication; with a
    // plain QCoreApplication the cast gives null and every thread counts as silent.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    return !app || current != app->thread();
}

int QelMessageBox::ask(MessageService::Kind kind, QWidget* parent, const QString& caption,
                       const QString& text, const QString& b0, const QString& b1, const QString& b2,
                       int def, int esc)
{
    // A silenced call gets the same answer as a click on the first button, so button 0 should be a
    // choice that can be taken unattended.
    if (isSupressWidgetThread())
        return 0;
    return MessageService::instance()->show(kind, parent, caption, text, b0, b1, b2, def, esc);
}

int QelMessageBox::critical(QWidget* parent, const QString& caption, const QString& text,
                            const QString& b0, const QString& b1, const QString& b2, int def, int esc)
{
    return ask(MessageService::Critical, parent, caption, text, b0, b1, b2, def, esc);
}

int QelMessageBox::question(QWidget* parent, const QString& caption, const QString& text,
                            const QString& b0, const QString& b1, const QString& b2, int def, int esc)
{
    return ask(MessageService::Question, parent, caption, text, b0, b1, b2, def, esc);
}

int QelMessageBox::information(QWidget* parent, const QString& caption, const QString& text,
                               const QString& b0, const QString& b1, const QString& b2, int def, int esc)
{
    return ask(MessageService::Information, parent, caption, text, b0, b1, b2, def, esc);
}

int QelMessageBox::warning(QWidget* parent, const QString& caption, const QString& text,
                           const QString& b0, const QString& b1, const QString& b2, int def, int esc)
{
    return ask(MessageService::Warning, parent, caption, text, b0, b1, b2, def, esc);
}
