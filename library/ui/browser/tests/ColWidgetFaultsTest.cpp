// The library browser over collection files that another program locks or
// that are damaged: the browser names the file and the trouble below its
// lists, shows a locked collection once the lock ends, and never changes a
// damaged file.
#include "library/tests/LibraryTestUtil.h"
#include "library/ui/browser/tests/LibraryFixture.h"
#include "tests/common/Screenshot.h"
#include "tests/common/Wait.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

namespace {

using namespace libui;
using libtest::bytesOf;

// Finds the label by its object name, so that name must stay as it is for these tests to see it.
QLabel* statusOf(ColWidget& w)
{
    return w.findChild<QLabel*>("statusLabel");
}

// The retries of a busy collection's reading, counted as they come.
struct Retries
{
    // Needs a child timer of this object name in the browser. Timeouts before this point are not
    // counted.
    explicit Retries(ColWidget& w) : spy(w.findChild<QTimer*>(QStringLiteral("busyRetry")), &QTimer::timeout) {}
    // Waits for `n` more retries than were counted.
    bool more(int n = 1)
    {
        // Counts on from the present total: with 3 seen and n at 2 it waits for the fifth, so
        // retries that came earlier cannot satisfy it.
        const qsizetype want = spy.count() + n;
        return testutil::waitFor([&] { return spy.count() >= want; });
    }
    QSignalSpy spy;
};

// busyRetryMsecs hands out a reference to a setting shared by the browsers. The destructor puts
// the old value back even when a failed ASSERT leaves the test early, so later tests keep the
// normal interval.
struct RetryQuickly
{
    // Initialised before the constructor's body runs, so it holds the value from before the change
    // to 100.
    int kept = ColWidget::busyRetryMsecs();
    RetryQuickly() { ColWidget::busyRetryMsecs() = 100; }
    ~RetryQuickly() { ColWidget::busyRetryMsecs() = kept; }
};

} // namespace

TEST(ColWidgetFaults, ALockedFavouritesCollectionIsBusyAndShownOnceTheLockEnds)
{
    Library l;
    RetryQuickly quick;
    // Taken before the browser is made, so that its first reading already meets the lock.
    libtest::LockHolder holder(l.favorites);
    ASSERT_TRUE(holder.locked());
    ColWidget w;
    w.resize(260, 360);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(rowNamed(w.itemList, "Favorites"), nullptr);
    EXPECT_EQ(rowNamed(w.itemList, "Leaf"), nullptr);
    EXPECT_TRUE(w.problems().contains(l.favorites) && w.problems().contains("busy")) << w.problems().toStdString();
    EXPECT_FALSE(w.problems().contains("not a collection"));
    EXPECT_TRUE(statusOf(w)->isVisible());
    EXPECT_NE(rowNamed(w.itemList, "Eagle"), nullptr) << "the other collections list as ever";
    EXPECT_FALSE(screenshot::save(w.grab().toImage(), "library_browser_busy").isEmpty());

    // Retried while shown: the rows come once the other program lets go.
    Retries retries(w);
    // Two further retries under the lock must pass without bringing the rows; only the release
    // below may do that.
    ASSERT_TRUE(retries.more(2));
    EXPECT_EQ(rowNamed(w.itemList, "Favorites"), nullptr);
    ASSERT_TRUE(holder.release());
    EXPECT_TRUE(testutil::waitFor([&] { return rowNamed(w.itemList, "Leaf") != nullptr; }));
    EXPECT_TRUE(w.problems().isEmpty()) << w.problems().toStdString();
    EXPECT_FALSE(statusOf(w)->isVisible());
}

TEST(ColWidgetFaults, AHiddenBrowserReadsTheUnlockedCollectionWhenShownAgain)
{
    Library l;
    RetryQuickly quick;
    ColWidget w;
    {
        // The browser has not been shown yet, so this rescan meets the lock while hidden. The lock
        // ends before the block does, and the retry that follows may only mark the browser as
        // unscanned.
        libtest::LockHolder holder(l.favorites);
        ASSERT_TRUE(holder.locked());
        w.rescan();
        EXPECT_EQ(rowNamed(w.itemList, "Leaf"), nullptr);
        ASSERT_TRUE(holder.release());
    }
    EXPECT_TRUE(testutil::waitFor([&] { return !w.isScanned(); })) << "the retry asks for a scan at the next show";
    // The check after this does not wait: show itself must have read the collection by the time it
    // returns.
    w.show();
    EXPECT_NE(rowNamed(w.itemList, "Leaf"), nullptr);
}

TEST(ColWidgetFaults, DamagedFavouritesAreNamedWithTheReasonAndLeftAsTheyWere)
{
    Library l;
    {
        // Enough rows for the file to span several pages.
        CollectionRef f(Collection::open(l.favorites, false));
        for (int i = 0; i < 30; ++i)
            ASSERT_GT(f->addItem(ramp(QStringLiteral("Leaf %1").arg(i), 500), 1), 0);
    }
    const QByteArray whole = bytesOf(l.favorites);
    // Makes sure that the scrambled range ends well inside the file and that the half kept by the
    // truncated case is still more than 4096 bytes.
    ASSERT_GT(whole.size(), 8192);
    QByteArray scrambled = whole;
    // The first 100 bytes stay as they were, so the file is still taken for a collection and the
    // trouble reported is damage. The noise case keeps nothing of the start and gets the other
    // message.
    for (int i = 100; i < 4096 && i < scrambled.size(); ++i)
        scrambled[i] = char(i * 37);
    const struct
    {
        const char* what;
        QByteArray bytes;
        const char* says;
    } cases[] = {
        {"noise", QByteArray(3000, 'x'), "not a collection file"},
        {"scrambled", scrambled, "damaged"},
        {"truncated", whole.left(whole.size() / 2), "damaged"},
    };
    for (const auto& c : cases) {
        {
            // WriteOnly empties the file first, so it holds just the bytes of this case. The block
            // closes it, and so flushes it, before the browser reads.
            QFile f(l.favorites);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.bytes);
        }
        ColWidget w;
        w.resize(260, 360);
        w.show();
        w.rescan();
        EXPECT_EQ(rowNamed(w.itemList, "Favorites"), nullptr) << c.what;
        EXPECT_TRUE(w.problems().contains(l.favorites) && w.problems().contains(c.says))
            << c.what << ": " << w.problems().toStdString();
        // Asks only whether the label is shown relative to the browser, so there is no need to
        // wait for the window to be exposed.
        EXPECT_TRUE(statusOf(w)->isVisibleTo(&w));
        EXPECT_NE(rowNamed(w.itemList, "Rose"), nullptr);
        if (QByteArray(c.what) == "scrambled") {
            EXPECT_FALSE(screenshot::save(w.grab().toImage(), "library_browser_damaged").isEmpty());
        }
        EXPECT_EQ(bytesOf(l.favorites), c.bytes) << c.what << ": the damaged file is never changed";
    }
}

TEST(ColWidgetFaults, AnItemWhoseStoredDataIsDamagedSaysSoWhenPicked)
{
    Library l;
    {
        // Heights enough for the detail to run over several pages.
        std::vector<uint16_t> h(96 * 96);
        // 7919 is odd and so shares no factor with 16384: the 9216 heights all differ, and the
        // added 1 keeps them above zero. For i = 3 it is 23757 % 16384 + 1 = 7374.
        for (size_t i = 0; i < h.size(); ++i)
            h[i] = uint16_t(i * 7919 % 16384 + 1);
        auto* big = new Pattern("Big", 96, 96, h.data());
        big->setItemName("Big", false);
        CollectionRef f(Collection::open(l.favorites, false));
        // Leaf already has ID 1, so the new item gets 2.
        ASSERT_EQ(f->addItem(big, 1), 2);
    }
    const QString detail = libtest::rows(l.favorites, "SELECT Detail FROM Item WHERE Name='Big'").value(0);
    ASSERT_GT(detail.size(), 20000);
    // A piece from the middle of the detail picks a page that holds detail only, so that the row's
    // name still reads. With 20002 characters the piece starts at 10001.
    ASSERT_TRUE(libtest::zeroPageHolding(l.favorites, detail.mid(detail.size() / 2, 64).toLatin1()));
    // Taken after the damage was done: the comparison at the end shows that listing and picking
    // wrote nothing.
    const QByteArray damaged = bytesOf(l.favorites);

    ColWidget w;
    w.rescan();
    ASSERT_NE(rowNamed(w.itemList, "Big"), nullptr) << "the row itself still lists";
    QSignalSpy picked(&w, &ColWidget::itemSelected);
    w.itemList->itemPressed(rowNamed(w.itemList, "Big"), 0);
    EXPECT_EQ(picked.count(), 0);
    EXPECT_TRUE(w.problems().contains(l.favorites) && w.problems().contains("\"Big\"") &&
                w.problems().contains("damaged"))
        << w.problems().toStdString();
    w.itemList->itemPressed(rowNamed(w.itemList, "Leaf"), 0);
    EXPECT_EQ(picked.count(), 1) << "the other items still read";
    EXPECT_EQ(bytesOf(l.favorites), damaged);
}

TEST(ColWidgetFaults, TheRetryWaitsWhileAMenuHoldsARowAndItsCollection)
{
    Library l;
    RetryQuickly quick;
    // Held in an optional so that the holder itself can be destroyed in mid-test, not only its
    // lock released.
    std::optional<libtest::LockHolder> holder(std::in_place, l.favorites);
    ASSERT_TRUE(holder->locked());
    ColWidget w;
    w.show();
    ColWidgetItem* eagle = rowNamed(w.itemList, "Eagle");
    ASSERT_NE(eagle, nullptr);
    QMenu menu;
    // Filling a menu for a row opens that row's collection and keeps it as the current one until
    // fillMenu is called with a null row.
    w.fillMenu(&menu, eagle);
    ASSERT_NE(w.currentCollection(), nullptr);
    ASSERT_TRUE(holder->release());
    holder.reset();
    // The retries come and go without reading while the menu holds it.
    Retries retries(w);
    ASSERT_TRUE(retries.more(2));
    // Compares the pointer and not just the name: a rebuilt list would have an Eagle too, but the
    // menu would be left with a row that no longer exists.
    EXPECT_EQ(rowNamed(w.itemList, "Eagle"), eagle) << "the rows stay while the menu's collection is held";
    EXPECT_EQ(rowNamed(w.itemList, "Leaf"), nullptr);
    w.fillMenu(&menu, nullptr); // the menu done: its collection let go
    EXPECT_TRUE(testutil::waitFor([&] { return rowNamed(w.itemList, "Leaf") != nullptr; }));
}
