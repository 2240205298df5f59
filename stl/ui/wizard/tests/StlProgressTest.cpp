#include "stl/ui/wizard/StlProgress.h"

#include "stl/ui/wizard/tests/WizardTestUtil.h"

#include <QThread>
#include <gtest/gtest.h>
#include <new>
#include <stdexcept>

using stl::runWithProgress;

// A job that fails by an exception, out of memory above all, ends with a
// box on the window's thread instead of ending the program from the
// worker; a job that finishes says so, on a thread of its own.
TEST(StlProgress, FailuresOnTheWorkerAreToldNotThrown)
{
    wizardtest::Boxes boxes;
    struct Case
    {
        const char* what;
        std::function<void()> job;
        bool finished;
        QString box;
    } cases[] = {
        {"out of memory", [] { throw std::bad_alloc(); }, false,
            "Loading|There is not enough memory for this mesh."},
        {"another failure", [] { throw std::runtime_error("disk gone"); }, false, "Loading|disk gone"},
        {"anything else", [] { throw 7; }, false, "Loading|An unexpected failure."},
        {"no failure", [] {}, true, QString()},
    };
    for (const Case& c : cases) {
        boxes.shown.clear();
        QThread* ranOn = nullptr;
        const bool finished
            = runWithProgress(nullptr, QStringLiteral("Loading"), "Stl Test", [&](ProgressReporter*) {
                  ranOn = QThread::currentThread();
                  c.job();
              });
        EXPECT_EQ(finished, c.finished) << c.what;
        EXPECT_NE(ranOn, QThread::currentThread()) << c.what;
        EXPECT_EQ(boxes.shown.value(0), c.box) << c.what;
    }
}
