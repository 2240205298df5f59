/*
 * Checks which answer a message box call gives its caller in four settings: a fake service on the
 * GUI thread, worker threads, real Qt boxes, and no service at all. A service is installed for the
 * length of one test, and QelMessageBox reaches it through MessageService. Answers are button
 * positions counted from 0.
 */
#include "foundation/messages/QelMessageBox.h"
#include "foundation/ui/WidgetMessageService.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Answers every box with a fixed button and remembers what it was asked.
class FakeService : public MessageService
{
public:
    int show(Kind kind, QWidget*, const QString& caption, const QString&, const QString& b0,
             const QString&, const QString&, int, int) override
    {
        ++calls;
        lastKind = kind;
        lastCaption = caption;
        lastButton0 = b0;
        return answer;
    }
    // Differs from the 0 and 1 expected without a service, so a 2 shows that this object was
    // asked.
    int answer = 2;
    int calls = 0;
    Kind lastKind = Critical;
    QString lastCaption, lastButton0;
};

// Installs a service for one scope. Declare it after the service, so that it is destroyed first
// and takes the pointer back while the service still exists. It puts back null, not an earlier
// service, so guards do not nest.
class ServiceGuard
{
public:
    explicit ServiceGuard(MessageService* s) { MessageService::install(s); }
    ~ServiceGuard() { MessageService::install(nullptr); }
};

TEST(QelMessageBox, GuiThreadAsksTheService)
{
    FakeService fake;
    ServiceGuard guard(&fake);
    EXPECT_EQ(QelMessageBox::warning(nullptr, "Unknown Bit", "text", "Yes", "No"), 2);
    EXPECT_EQ(fake.lastKind, MessageService::Warning);
    EXPECT_EQ(QelMessageBox::question(nullptr, "Q", "text"), 2);
    EXPECT_EQ(fake.lastKind, MessageService::Question);
    EXPECT_EQ(fake.calls, 2);
}

TEST(QelMessageBox, WorkerThreadsAnswerFirstButtonSilently)
{
    FakeService fake;
    ServiceGuard guard(&fake);
    int registered = -1, unregistered = -1;
    std::thread silent([&] {
        QelMessageBox::setSupressWidgetThread(QThread::currentThread());
        registered = QelMessageBox::critical(nullptr, "Save Error", "text", "A", "B");
    });
    silent.join();
    std::thread plain([&] { unregistered = QelMessageBox::information(nullptr, "Info", "text", "A", "B"); });
    plain.join();
    EXPECT_EQ(registered, 0);
    EXPECT_EQ(unregistered, 0);
    // The fake would have answered 2 and counted the call. Both threads are joined by now, so the
    // counter is read without a race.
    EXPECT_EQ(fake.calls, 0);
    EXPECT_FALSE(QelMessageBox::isSupressWidgetThread());
}

// The widget service's box, answered by clicking a button once it is shown.
TEST(QelMessageBox, WidgetServiceReturnsClickedButton)
{
    WidgetMessageService widgets;
    ServiceGuard guard(&widgets);
    struct Case
    {
        const char* click;
        int expected;
    } const cases[] = {{"Yes", 0}, {"No", 1}, {"Cancel", 2}};
    for (const Case& c : cases) {
        QString seenTitle;
        // Queued before the call because warning() returns only once the box is closed; the timer
        // fires inside the box's own event loop.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            seenTitle = box->windowTitle();
            for (QAbstractButton* b : box->buttons())
                if (b->text() == c.click)
                    b->click();
        });
        EXPECT_EQ(QelMessageBox::warning(nullptr, "Font Not Found", "text", "Yes", "No", "Cancel"), c.expected)
            << c.click;
        EXPECT_EQ(seenTitle, "Font Not Found");
    }

    QTimer::singleShot(0, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        ASSERT_EQ(box->buttons().size(), 1);
        EXPECT_EQ(box->buttons()[0]->text(), QMessageBox::tr("OK"));
        box->buttons()[0]->click();
    });
    EXPECT_EQ(QelMessageBox::information(nullptr, "Read Error", "text"), 0);
}

TEST(QelMessageBox, HeadlessDefaultTakesTheDefaultButton)
{
    // No guard here: with no service the last argument picks the answer. 7 lies beyond the buttons
    // and gives 0.
    EXPECT_EQ(QelMessageBox::question(nullptr, "Q", "text", "Yes", "No", QString(), 1), 1);
    EXPECT_EQ(QelMessageBox::question(nullptr, "Q", "text", "Yes", "No", QString(), 7), 0);
}

} // namespace
