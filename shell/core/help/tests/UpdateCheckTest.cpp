/*
 * Checks the once-a-day rule and the text helpers directly, then runs whole update checks against
 * a small web server on the loopback address. The fixture points the settings at a temporary
 * directory, so a test starts with nothing stored and can read back what a check wrote. Full
 * checks go through run(), which turns the finished signal into a list the test can inspect.
 */
#include "foundation/help/HelpLinks.h"
#include "shell/core/help/UpdateCheck.h"
#include "foundation/settings/QelSettings.h"
#include "shell/core/help/tests/FakeSite.h"
#include "shell/core/link/tests/LinkTestUtil.h"
#include "tests/common/Wait.h"

#include <QCoreApplication>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using linktest::FakeSite;

namespace {

class UpdateCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // setPath affects only QSettings objects created afterwards, so it must come before
        // anything here reads or writes a setting.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
        QelSettings::resetCaches();
    }
    // Runs while m_dir still exists, since the fixture's members are destroyed after TearDown.
    void TearDown() override { QelSettings::resetCaches(); }
    void set(const char* key, const QVariant& v)
    {
        QelSettings s;
        s.writeEntry(QString::fromLatin1(key), v);
    }
    qint64 lastCheck() { return QelSettings().readEntry(QString::fromLatin1(UpdateCheck::kLastCheckKey)).toLongLong(); }

    // Runs one check against the root and returns the signal's arguments.
    QList<QVariant> run(const QString& root, int timeoutMs = testutil::patience)
    {
        UpdateCheck check;
        // The spy is attached before the start so that an early signal is not missed. On a timeout
        // the result is an empty list, which the callers' size check of 2 turns into a failure.
        QSignalSpy spy(&check, &UpdateCheck::finished);
        check.start(QUrl(root));
        if (!spy.wait(timeoutMs))
            return {};
        return spy.takeFirst();
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST(UpdateCheckRules, AtMostOncePerCalendarDay)
{
    // One minute past midnight separates calendar days from elapsed time: a check at 23:59 the day
    // before is two minutes old and due, one at 00:00:30 today is not.
    const QDateTime now(QDate(2024, 5, 10), QTime(0, 1));
    auto secs = [](QDate d, QTime t) { return QDateTime(d, t).toSecsSinceEpoch(); };
    EXPECT_TRUE(UpdateCheck::isDue(0, now));
    EXPECT_TRUE(UpdateCheck::isDue(secs(QDate(2024, 5, 9), QTime(23, 59)), now));
    EXPECT_FALSE(UpdateCheck::isDue(secs(QDate(2024, 5, 10), QTime(0, 0, 30)), now));
    EXPECT_FALSE(UpdateCheck::isDue(secs(QDate(2024, 5, 10), QTime(0, 0, 30)), QDateTime(QDate(2024, 5, 10), QTime(23, 59))));
    // A stored time in the future, as after the clock was set back, is not due either.
    EXPECT_FALSE(UpdateCheck::isDue(secs(QDate(2024, 5, 11), QTime(8, 0)), now));
    EXPECT_EQ(UpdateCheck::requestPath(), QStringLiteral("/check.php/?major=3&minor=102&os=linux"));
    EXPECT_EQ(UpdateCheck::runningVersion(), 3.102);
    EXPECT_EQ(UpdateCheck::replyVersion("3.103\n"), 3.103);
    EXPECT_EQ(UpdateCheck::replyVersion("<html>"), 0.0);
}

TEST_F(UpdateCheckTest, NewerVersionOffersTheUpdatePage)
{
    FakeSite site(200, "3.103");
    const QList<QVariant> r = run(site.root());
    ASSERT_EQ(r.size(), 2);
    EXPECT_TRUE(r[0].toBool());
    EXPECT_EQ(r[1].toUrl(), QUrl(site.root() + QStringLiteral("/update.php/?major=3&minor=102&os=linux")));
    EXPECT_EQ(site.paths, QStringList{"/check.php/?major=3&minor=102&os=linux"});
    EXPECT_LE(qAbs(lastCheck() - QDateTime::currentSecsSinceEpoch()), 5);
}

TEST_F(UpdateCheckTest, SameOrUnreadableAnswersOfferNothing)
{
    struct Case
    {
        int status;
        QByteArray body;
    };
    // 3.1 counts as older than 3.102 because versions compare as decimal numbers. The 404 case
    // carries a higher number, which must be ignored because of its status.
    const Case cases[] = {{200, "3.102"}, {200, "3.1"}, {200, "not a number"}, {404, "9.9"}, {200, ""}};
    for (const Case& c : cases) {
        FakeSite site(c.status, c.body);
        const QList<QVariant> r = run(site.root());
        ASSERT_EQ(r.size(), 2) << c.body.constData();
        EXPECT_FALSE(r[0].toBool()) << c.body.constData();
    }
}

TEST_F(UpdateCheckTest, OfflineEndsQuietlyAndStillCountsAsTheDaysCheck)
{
    const quint16 closed = linktest::freePorts(1).first();
    const QList<QVariant> r = run(QStringLiteral("http://127.0.0.1:%1").arg(closed));
    ASSERT_EQ(r.size(), 2);
    EXPECT_FALSE(r[0].toBool());
    // The settings began empty, so a time above 0 was written by this failed check.
    EXPECT_GT(lastCheck(), 0);
}

TEST_F(UpdateCheckTest, NeverHoldsUpItsCaller)
{
    // A site that never answers: the start returns with the check still
    // under way (it did not wait for the reply, nor for its time limit).
    FakeSite silent(200, "9.0", true);
    UpdateCheck check;
    QSignalSpy finished(&check, &UpdateCheck::finished);
    check.start(QUrl(silent.root()));
    EXPECT_TRUE(check.isRunning());
    // No event loop has run since the start, so even a quick reply could not have been delivered
    // yet.
    EXPECT_EQ(finished.count(), 0);
}

TEST_F(UpdateCheckTest, RunsOnlyWhenSwitchedOnAndDue)
{
    FakeSite site(200, "3.102");
    set(kSupportSiteKey, site.root());
    UpdateCheck check;
    EXPECT_FALSE(check.startIfDue()); // off by default

    set(UpdateCheck::kEnabledKey, true);
    set(UpdateCheck::kLastCheckKey, QString::number(QDateTime::currentSecsSinceEpoch()));
    EXPECT_FALSE(check.startIfDue()); // already checked today

    // Switched on and never checked: the first start checks at once.
    {
        // The inner scope ends this settings object before startIfDue() looks for the key.
        QelSettings s;
        s.remove(QString::fromLatin1(UpdateCheck::kLastCheckKey));
    }
    QSignalSpy spy(&check, &UpdateCheck::finished);
    EXPECT_TRUE(check.startIfDue());
    ASSERT_TRUE(spy.wait(8000));
    // A single request in total also shows that the two refused starts sent nothing.
    EXPECT_EQ(site.paths.size(), 1);
}
