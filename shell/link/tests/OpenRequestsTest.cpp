/*
 * Feeds the request handler raw mode numbers and checks what comes out: the calls the fake window
 * recorded, the message boxes, the log and the files in a private home. The card programmer is
 * replaced by one that cannot be opened and counts the attempts, so a test can tell whether a burn
 * got as far as the card. The last test also goes through the request queue, to cover the
 * notification that follows a request.
 */
#include "machine/card/CardLink.h"
#include "machine/card/FlashFs.h"
#include "relief/pattern/Pattern.h"
#include "shell/core/link/tests/LinkTestUtil.h"
#include "shell/link/OpenRequests.h"
#include "shell/window/tests/ShellTestUtil.h"

#include "tests/common/Fixture.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <vector>

using namespace shelltest;

namespace {

// A card programmer that is never there.
class AbsentProgrammer : public HidTransport
{
public:
    // The counter belongs to the fixture, so it adds up over every programmer the factory makes
    // and can be read after they are gone.
    explicit AbsentProgrammer(int* opens) : m_opens(opens) {}
    int open(std::uint16_t, std::uint16_t) override
    {
        ++*m_opens;
        return -1;
    }
    int write(const std::uint8_t[65]) override { return -1; }
    int read(std::uint8_t[65], int) override { return -1; }
    void close() override {}

private:
    int* m_opens;
};

class OpenRequestsTest : public ::testing::Test
{
protected:
    OpenRequestsTest()
    {
        FLS_setTransportFactory([this] { return std::make_unique<AbsentProgrammer>(&m_opens); });
    }
    // The factory holds `this`, so it is taken away before the fixture's members are destroyed.
    ~OpenRequestsTest() override { FLS_setTransportFactory({}); }

    // Members are built in this order and destroyed in reverse, so the private home is there for
    // as long as the others.
    PrivateHome m_home;
    FakeWindow m_window;
    BoxRecorder m_boxes;
    linktest::LogCapture m_log;
    ShellRequestHandler m_handler;
    int m_opens = 0;
};

} // namespace

TEST_F(OpenRequestsTest, OpensEveryFileWithoutMaximising)
{
    m_handler.processIpcOpenRequest(0, {"/w/a.mpc", "/w/b.mpc"});
    // The 0 after each path is the `false` that the handler passes to fileOpen.
    EXPECT_EQ(m_window.calls, (QStringList{"open /w/a.mpc 0", "open /w/b.mpc 0"}));
    EXPECT_TRUE(m_log.contains(QStringLiteral("processIpcOpenRequest: called with mode: 0")));
    m_handler.userNotify();
    EXPECT_EQ(m_window.calls.last(), QStringLiteral("notify"));
}

TEST_F(OpenRequestsTest, InstallsCollections)
{
    m_handler.processIpcOpenRequest(2, {fixture::path("collection", "garden.mpn"),
                                        fixture::path("collection", "text.mpn")});
    EXPECT_TRUE(QFile::exists(QelSettings::libraryDir() + QStringLiteral("/garden.mpn")));
    EXPECT_FALSE(QFile::exists(QelSettings::libraryDir() + QStringLiteral("/text.mpn")));
    // One rescan for two files: only the collection that was installed causes it.
    EXPECT_EQ(m_window.calls, QStringList{"rescan"});
    EXPECT_TRUE(m_boxes.boxes.isEmpty()); // a file that is no collection is passed over quietly
}

TEST_F(OpenRequestsTest, FirmwareOnlyWhenTheUserSaysSo)
{
    // Declined: the card programmer is never touched.
    m_boxes.answer = 1;
    m_handler.processIpcOpenRequest(3, {"/w/control.duz"});
    ASSERT_EQ(m_boxes.boxes.size(), 1);
    EXPECT_EQ(m_boxes.boxes[0], QStringLiteral("Burn Firmware: Another start of the program asks to burn the firmware "
                                               "image\n/w/control.duz\nonto the memory card. Burn it now?"));
    // The mount comes after the question, so a declined request never reaches flash_mount.
    EXPECT_EQ(m_opens, 0);
    EXPECT_TRUE(m_log.contains(QStringLiteral("processIpcOpenRequest: firmware burning declined.")));

    // Accepted: the card is mounted, here without a programmer.
    m_boxes.answer = 0;
    m_boxes.boxes.clear();
    // Answer 0 is "Burn". The mount fails on the absent programmer before the image file is
    // opened, so it does not matter that no such file was made here.
    m_handler.processIpcOpenRequest(3, {"/w/control.duz"});
    EXPECT_GT(m_opens, 0);
    // The question and then the error of the failed mount.
    ASSERT_EQ(m_boxes.boxes.size(), 2);
    EXPECT_EQ(m_boxes.boxes[1], QStringLiteral("Flash Error: Please verify that the flash programmer is connected\n"
                                               "and the memory card is inserted\n"));
}

TEST_F(OpenRequestsTest, ConvertsAPatternButNeverOverItsInput)
{
    const QString dir = m_home.path();
    const QString in = dir + QStringLiteral("/in.ptn");
    const QString out = dir + QStringLiteral("/out.ptn");
    // 8 x 8 samples with the values 1, 101, 201 and so on up to 6301, all different and none zero.
    std::vector<uint16_t> samples(64);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = uint16_t(1 + i * 100);
    ASSERT_TRUE(Pattern(QStringLiteral("rosette"), 8, 8, samples.data()).save(in));
    QFile inFile(in);
    ASSERT_TRUE(inFile.open(QIODevice::ReadOnly));
    // Kept to show below that the refused conversion left the input as it was, byte for byte.
    const QByteArray before = inFile.readAll();
    inFile.close();

    m_handler.processIpcOpenRequest(4, {in, out});
    Pattern back;
    ASSERT_TRUE(back.load(out, true));
    EXPECT_EQ(back.boundsRect(), QRect(0, 0, 8, 8));
    EXPECT_TRUE(m_boxes.boxes.isEmpty());

    // The pattern reads well, but both canonical paths are equal, so save is never called and the
    // "Save to" box appears.
    m_handler.processIpcOpenRequest(4, {in, in});
    EXPECT_EQ(m_boxes.boxes, QStringList{QStringLiteral("Failed: Save to %1 failed.").arg(in)});
    ASSERT_TRUE(inFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(inFile.readAll(), before);

    // Nothing but the output is written: a link beside it, named as the
    // temporary file of a save once was, and the file it points to stay.
    m_boxes.boxes.clear();
    const QString victim = dir + QStringLiteral("/victim.txt");
    QFile victimFile(victim);
    ASSERT_TRUE(victimFile.open(QIODevice::WriteOnly) && victimFile.write("keep") == 4);
    victimFile.close();
    const QString other = dir + QStringLiteral("/other.ptn");
    ASSERT_TRUE(QFile::link(victim, other + QStringLiteral(".part")));
    m_handler.processIpcOpenRequest(4, {in, other});
    EXPECT_TRUE(m_boxes.boxes.isEmpty());
    ASSERT_TRUE(back.load(other, true));
    ASSERT_TRUE(victimFile.open(QIODevice::ReadOnly));
    // A save that wrote through the link would have replaced these four bytes.
    EXPECT_EQ(victimFile.readAll(), QByteArray("keep"));
    victimFile.close();
    EXPECT_EQ(QFileInfo(other + QStringLiteral(".part")).symLinkTarget(), victim);

    m_boxes.boxes.clear();
    // The output exists from the first conversion, but a failed read returns before the output is
    // looked at, so there is one box and it names the input.
    m_handler.processIpcOpenRequest(4, {dir + QStringLiteral("/missing.ptn"), out});
    EXPECT_EQ(m_boxes.boxes, QStringList{QStringLiteral("Failed: Read of %1/missing.ptn failed.").arg(dir)});

    m_boxes.boxes.clear();
    m_handler.processIpcOpenRequest(4, {in}); // one file: nothing happens
    // Three names are ignored as well, although the first two alone would make a valid conversion.
    m_handler.processIpcOpenRequest(4, {in, out, out});
    EXPECT_TRUE(m_boxes.boxes.isEmpty());
}

TEST_F(OpenRequestsTest, OtherModesAreOnlyLogged)
{
    // 5 is the compile mode and 7 matches no mode; both branches only log, so the window records
    // no call.
    m_handler.processIpcOpenRequest(5, {"/w/a.mpc"});
    m_handler.processIpcOpenRequest(7, {"/w/a.mpc"});
    EXPECT_TRUE(m_log.contains(QStringLiteral("processIpcOpenRequest: a compile request (-t) from another start is not carried out.")));
    EXPECT_TRUE(m_log.contains(QStringLiteral("processIpcOpenRequest: invalid mode.")));
    EXPECT_TRUE(m_window.calls.isEmpty());

    // From the queue: an invalid mode is logged, and the window still comes forward.
    IpcRequestQueue queue;
    // The queue is local and the handler a fixture member, so the handler outlives it.
    queue.setHandler(&m_handler);
    queue.enqueue(QStringLiteral("TSclient,open,7,/w/a.mpc"));
    // Called by hand, so the test needs no running event loop to have the queued request handled.
    queue.timeout();
    // Just the notification: mode 7 opened nothing, so there is no file to show after it.
    EXPECT_EQ(m_window.calls, QStringList{"notify"});
}
