/*
 * Decides whether a message box may appear and, if so, passes it to the installed service. The
 * four public box functions differ only in the kind they hand to ask(), which answers by itself on
 * a silent thread or inside a model pass. The service pointer and the set of silent threads are
 * shared by all threads, hence the atomic and the mutex.
 */
#include "foundation/messages/QelMessageBox.h"
#include "foundation/runtime/AppHooks.h"

#include <QCoreApplication>
#include <QSet>
#include <QThread>
#include <atomic>
#include <mutex>

namespace {

MessageService g_defaultService;
// Null means that g_defaultService answers. The pointer is not owned: an installed service must
// stay alive until another one, or null, is installed.
std::atomic<MessageService*> g_service{nullptr};

std::mutex g_silentMutex;
QSet<void*> g_silentThreads;

} // namespace

int MessageService::show(Kind kind, QWidget*, const QString& caption, const QString& text,
                         const QString& button0Text, const QString&, const QString&,
                         int defaultButtonNumber, int)
{
    // Without a window system the box cannot be shown: log it and take the
    // default answer. The program installs the widget service at start-up.
    static const char* const names[] = {"critical", "question", "information", "warning"};
    // `kind` indexes the array directly, so the names must stay in the order of the Kind
    // enumerators.
    qWarning("Message box (%s) \"%s\": %s", names[kind], qPrintable(caption), qPrintable(text));
    Q_UNUSED(button0Text);
    // A default outside 0 to 2 falls back to the first button: 1 is returned as 1, but -1 and 3
    // both give 0.
    return defaultButtonNumber >= 0 && defaultButtonNumber < 3 ? defaultButtonNumber : 0;
}

MessageService* MessageService::instance()
{
    // Loaded once, so that the pointer tested is the pointer returned even if another thread
    // installs a service in between.
    MessageService* s = g_service.load();
    return s ? s : &g_defaultService;
}

void MessageService::install(MessageService* service)
{
    g_service.store(service);
}

void QelMessageBox::setSupressWidgetThread(void* thread)
{
    // Any thread may register or ask, and QSet does not synchronise its own access.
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
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is no GUI thread to compare with, so every thread counts
    // as silent.
    return !app || current != app->thread();
}

int QelMessageBox::ask(MessageService::Kind kind, QWidget* parent, const QString& caption,
                       const QString& text, const QString& b0, const QString& b1, const QString& b2,
                       int def, int esc)
{
    // This test comes first, so a silent thread gets 0 whatever its default: with `def` 1, a
    // worker gets 0 while a model pass on the GUI thread gets 1.
    if (isSupressWidgetThread())
        return 0;
    if (NoInteraction::active()) {
        // A box in the middle of a model pass would let user events run
        // there: the pass should have handed its warning back as a notice.
        qWarning("Message box \"%s\" refused inside a model pass: %s", qPrintable(caption), qPrintable(text));
        return def >= 0 && def < 3 ? def : 0;
    }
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
