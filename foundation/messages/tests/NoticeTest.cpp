#include "foundation/messages/Notice.h"
#include "foundation/messages/QelMessageBox.h"
#include "foundation/runtime/AppHooks.h"
#include <QStringList>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Records the boxes shown and answers with a fixed button.
struct Service : MessageService
{
    Service() { MessageService::install(this); }
    ~Service() override { MessageService::install(nullptr); }
    int show(Kind kind, QWidget*, const QString& caption, const QString& text, const QString& b0,
             const QString& b1, const QString& b2, int def, int esc) override
    {
        kinds << kind;
        shown << caption + "|" + text + "|" + b0 + "|" + b1 + "|" + b2 + "|" + QString::number(def) + "|"
                + QString::number(esc);
        return answer;
    }
    int answer = 2;
    QList<int> kinds;
    QStringList shown;
};

// Counts what the hooks are asked for.
struct Hooks : AppHooks
{
    Hooks() { AppHooks::install(this); }
    ~Hooks() override { AppHooks::install(nullptr); }
    std::unique_ptr<ProgressReporter> createProgress(QWidget*, const char*, bool, bool) override
    {
        ++progressWindows;
        return std::make_unique<ProgressReporter>();
    }
    void processEvents() override { ++eventRuns; }
    int progressWindows = 0, eventRuns = 0;
};

} // namespace

TEST(Notice, ShownWithItsKindTitleTextAndButtons)
{
    Service service;
    Notice n;
    n.kind = MessageService::Warning;
    n.title = "Title";
    n.text = "Text";
    n.buttons = QStringList{"Continue", "Convert"};
    n.defaultButton = 1;
    n.escapeButton = 1;
    EXPECT_EQ(showNotice(n), 2);
    ASSERT_EQ(service.shown.size(), 1);
    EXPECT_EQ(service.kinds[0], MessageService::Warning);
    EXPECT_EQ(service.shown[0], "Title|Text|Continue|Convert||1|1");
    EXPECT_TRUE(n.isQuestion());
    EXPECT_EQ(noticeLine(n), "Title: Text");
}

TEST(NoInteraction, NoBoxNoProgressWindowAndNoEventsInsideAPass)
{
    Service service;
    Hooks hooks;
    AppHooks::progress("outside", true, true);
    AppHooks::letEventsRun();
    EXPECT_EQ(hooks.progressWindows, 1);
    EXPECT_EQ(hooks.eventRuns, 1);
    EXPECT_FALSE(NoInteraction::active());
    {
        NoInteraction pass;
        NoInteraction nested;
        EXPECT_TRUE(NoInteraction::active());
        auto silent = AppHooks::progress("inside", true, true);
        ASSERT_TRUE(silent);
        EXPECT_FALSE(silent->wasCancelled());
        AppHooks::letEventsRun();
        // A box asked for anyway is refused with its default answer.
        EXPECT_EQ(QelMessageBox::warning(nullptr, "Late", "text", "A", "B", QString(), 1, 0), 1);
        // The scope belongs to its thread only.
        bool elsewhere = true;
        std::thread([&] { elsewhere = NoInteraction::active(); }).join();
        EXPECT_FALSE(elsewhere);
    }
    EXPECT_FALSE(NoInteraction::active());
    EXPECT_EQ(hooks.progressWindows, 1);
    EXPECT_EQ(hooks.eventRuns, 1);
    EXPECT_TRUE(service.shown.isEmpty());
    EXPECT_EQ(QelMessageBox::information(nullptr, "After", "text"), 2);
    EXPECT_EQ(service.shown.size(), 1);
}

// A read's questions are asked once, before what it read is kept: an answer
// that differs from the one the read took reads again; an answer given
// earlier is not asked for again; a box closed without a choice keeps the
// answer taken. What comes back is the warnings of the read that stands.
TEST(Notice, AReadsQuestionsAreAskedOnceAndADifferentAnswerReadsAgain)
{
    Service service;
    Notice warning;
    warning.title = "Warning";
    warning.text = "said";
    QList<int> takenByRead;
    const auto read = [&](const Answers& given) {
        Notice question;
        question.kind = MessageService::Warning;
        question.title = "Question";
        question.text = "asked";
        question.buttons = QStringList{"Keep", "Change"};
        question.defaultButton = 1;
        question.answer = given.answer(question);
        takenByRead << question.answer;
        return Notices{question, warning};
    };
    const struct
    {
        int chosen;
        QList<int> reads; // the answer each read took
        int kept;
    } cases[] = {
        {0, {1, 0}, 0},  // the other button: read again with it
        {1, {1}, 1},     // the default: one read
        {-1, {1}, 1},    // closed: the default stands
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        service.answer = c.chosen;
        service.shown.clear();
        takenByRead.clear();
        Answers answers;
        EXPECT_EQ(readAsking(nullptr, answers, read), Notices{warning});
        EXPECT_EQ(service.shown.size(), 1);
        EXPECT_EQ(takenByRead, c.reads);
        // Read again with the answers given: nothing more is asked.
        takenByRead.clear();
        EXPECT_EQ(readAsking(nullptr, answers, read), Notices{warning});
        EXPECT_EQ(service.shown.size(), 1);
        EXPECT_EQ(takenByRead, QList<int>{c.kept});
    }
}
