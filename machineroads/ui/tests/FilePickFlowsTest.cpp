// The card commands that start by asking for a file: the file-choice seam
// answers as the user would (a path, or Cancel), and the chosen file is
// read, burned or made the default, on the emulated card.
#include "foundation/messages/QelMessageBox.h"
#include "foundation/settings/QelSettings.h"
#include "foundation/ui/FileChoice.h"
#include "machine/card/Firmware.h"
#include "machine/card/FlashFs.h"
#include "machine/card/tests/FirmwareImages.h"
#include "machineroads/ui/ChooseFirmwareDialog.h"
#include "machineroads/ui/FlashDialog.h"
#include "machineroads/ui/MachineRoads.h"
#include "machineroads/upload/tests/RoadFixture.h"
#include "tests/common/HeldQuestion.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Answers boxes by caption and records "caption: text".
class Boxes : public MessageService
{
public:
    Boxes() { MessageService::install(this); }
    ~Boxes() override { MessageService::install(nullptr); }
    int show(Kind, QWidget*, const QString& caption, const QString& text, const QString&, const QString&,
             const QString&, int def, int) override
    {
        seen << caption + QStringLiteral(": ") + text;
        return answers.contains(caption) ? answers.value(caption) : def;
    }
    QStringList seen;
    QMap<QString, int> answers;
};

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush();
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The first bytes of the card hold the burned image.
bool cardHolds(EmulatedCardScope& card, const std::vector<unsigned char>& image)
{
    return std::equal(image.begin(), image.end(), card.card->bytes().begin());
}

} // namespace

TEST(FilePickFlows, AControlImagePickedFromDiskIsBurnedOnTheCard)
{
    QTemporaryDir dir;
    const auto image = makeImage(100000, 0x0366, 12440);
    const QString path = dir.filePath(QStringLiteral("control.duz"));
    ASSERT_TRUE(writeFile(path, duzFile(image)));
    QWidget window;
    MachineRoads roads(&window);

    {
        // Cancelled: nothing is burned and nothing is said.
        FormattedCard card;
        Boxes boxes;
        ScriptedFileChooser pick;
        roads.flashControl();
        ASSERT_EQ(pick.asked.size(), 1);
        EXPECT_EQ(pick.asked.value(0).caption, QStringLiteral("Select Control Image"));
        EXPECT_EQ(pick.asked[0].filter, QStringLiteral("DUZ File (*.duz *.s19)"));
        EXPECT_EQ(pick.asked[0].mode, FileChooser::Open);
        EXPECT_TRUE(boxes.seen.isEmpty()) << boxes.seen.join('\n').toStdString();
        EXPECT_FALSE(cardHolds(card, image));
    }
    {
        FormattedCard card;
        Boxes boxes;
        ScriptedFileChooser pick({path});
        roads.flashControl();
        ASSERT_EQ(pick.asked.size(), 1);
        EXPECT_EQ(boxes.seen, QStringList{QStringLiteral("Operation Succeeded: The flash operation succeeded!")});
        EXPECT_TRUE(cardHolds(card, image));
    }
    {
        // A name typed without its extension is the ".duz" file.
        FormattedCard card;
        Boxes boxes;
        ScriptedFileChooser pick({dir.filePath(QStringLiteral("control"))});
        roads.flashControl();
        EXPECT_EQ(boxes.seen, QStringList{QStringLiteral("Operation Succeeded: The flash operation succeeded!")});
        EXPECT_TRUE(cardHolds(card, image));
    }
    {
        // A file that is no machine image: said, nothing burned.
        const QString junk = dir.filePath(QStringLiteral("junk.duz"));
        ASSERT_TRUE(writeFile(junk, QByteArray("not an image")));
        FormattedCard card;
        Boxes boxes;
        ScriptedFileChooser pick({junk});
        roads.flashControl();
        ASSERT_EQ(boxes.seen.size(), 1);
        EXPECT_TRUE(boxes.seen[0].startsWith(QStringLiteral("Unrecognized Format: ") + junk
                                             + QStringLiteral(": Not a valid machine image file")))
            << boxes.seen[0].toStdString();
        EXPECT_FALSE(cardHolds(card, image));
    }
}

TEST(FilePickFlows, ANewerFirmwareChosenInTheChooserBecomesTheDefaultAndIsBurned)
{
    QTemporaryDir dir;
    const auto installed = makeImage(60000, 0x0366, 12440);
    const auto newer = makeImage(70000, 0x0366, 12441);
    const QString def = dir.filePath(QStringLiteral("default.duz"));
    const QString chosen = dir.filePath(QStringLiteral("newer.duz"));
    ASSERT_TRUE(writeFile(def, duzFile(installed)));
    ASSERT_TRUE(writeFile(chosen, duzFile(newer)));
    const QString before = ChooseFirmwareDialog::defaultImage();
    ChooseFirmwareDialog::setDefaultImage(def);

    {
        // The file question cancelled: nothing asked or burned, and the
        // chooser closes all the same.
        FormattedCard card;
        Boxes boxes;
        ChooseFirmwareDialog chooser;
        ScriptedFileChooser pick;
        chooser.chooseFirmware();
        ASSERT_EQ(pick.asked.size(), 1);
        EXPECT_EQ(pick.asked[0].startDir, QStringLiteral("."));
        EXPECT_TRUE(pick.asked[0].caption.isEmpty());
        EXPECT_TRUE(boxes.seen.isEmpty());
        EXPECT_FALSE(cardHolds(card, newer));
        EXPECT_EQ(chooser.result(), QDialog::Accepted);
    }
    {
        // "Cancel" at the question: the default stays, nothing is burned.
        FormattedCard card;
        Boxes boxes;
        boxes.answers[QStringLiteral("Firmware Update")] = 2;
        ChooseFirmwareDialog chooser;
        ScriptedFileChooser pick({chosen});
        chooser.chooseFirmware();
        ASSERT_EQ(pick.asked.size(), 1);
        EXPECT_EQ(pick.asked[0].filter, QStringLiteral("*.duz"));
        ASSERT_EQ(boxes.seen.size(), 1);
        EXPECT_TRUE(boxes.seen[0].startsWith(QStringLiteral("Firmware Update: You have chosen \"") + chosen));
        EXPECT_EQ(readFile(def), duzFile(installed));
        EXPECT_FALSE(cardHolds(card, newer));
        EXPECT_EQ(chooser.result(), QDialog::Accepted);
    }
    {
        // "Yes, make it the default", but the burn fails (no card linked):
        // the old default comes back and nothing of the new one is left.
        FormattedCard card;
        Boxes boxes;
        boxes.answers[QStringLiteral("Firmware Update")] = 1;
        ChooseFirmwareDialog chooser;
        ScriptedFileChooser pick({chosen});
        chooser.chooseFirmware();
        ASSERT_EQ(boxes.seen.size(), 2) << boxes.seen.join('\n').toStdString();
        EXPECT_TRUE(boxes.seen[1].startsWith(QStringLiteral("Operation Failed: ")));
        EXPECT_EQ(readFile(def), duzFile(installed));
        EXPECT_FALSE(QFile::exists(def + QStringLiteral(".old")));
    }
    {
        // The same from the card manager, which holds the card mounted:
        // copied over the default (the old one kept only until the burn
        // succeeded), then burned.
        FormattedCard card;
        ASSERT_EQ(flash_mount(), 0);
        Boxes boxes;
        boxes.answers[QStringLiteral("Firmware Update")] = 1;
        ChooseFirmwareDialog chooser;
        ScriptedFileChooser pick({chosen});
        chooser.chooseFirmware();
        flash_unmount();
        EXPECT_EQ(boxes.seen.size(), 1) << boxes.seen.join('\n').toStdString();
        EXPECT_EQ(readFile(def), duzFile(newer));
        EXPECT_FALSE(QFile::exists(def + QStringLiteral(".old")));
        EXPECT_TRUE(cardHolds(card, newer));
    }
    ChooseFirmwareDialog::setDefaultImage(before);
}

TEST(FilePickFlows, AFailedBurnIsSaidInABoxThatTakesItsAnswerAfterAnyWait)
{
    // The burn fails (no card linked); its box, read past the progress
    // window's delay, still takes the click, and nothing shows over it.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("control.duz"));
    ASSERT_TRUE(writeFile(path, duzFile(makeImage(60000, 0x0366, 12440))));
    FormattedCard card;
    QWidget window;
    window.resize(400, 300);
    window.show();
    testutil::HeldQuestions held;
    held.answers = {{Qt::Key_unknown, QStringLiteral("OK")}};
    EXPECT_NE(ChooseFirmwareDialog::flashBurn(&window, QStringLiteral("control.duz"), path, true), 0);
    ASSERT_EQ(held.seen.size(), 1);
    EXPECT_EQ(held.seen[0].caption, QStringLiteral("Operation Failed"));
    EXPECT_TRUE(held.seen[0].onTop);
    EXPECT_TRUE(held.seen[0].progressShown.isEmpty()) << held.seen[0].progressShown.join(", ").toStdString();
    EXPECT_TRUE(held.seen[0].closedByAnswer);
    EXPECT_TRUE(testutil::HeldQuestions::shownProgress().isEmpty());
}

TEST(FilePickFlows, AScanPickedFromDiskOpensAsItsRelief)
{
    QTemporaryDir dir;
    // 3 rows of 2 samples, row 1 stored backwards (as in the card test).
    const QByteArray scan = QByteArray::fromHex("000200000100" "03e800" "0003" "0002" "0064006e" "006e0064" "0064006e");
    const QString path = dir.filePath(QStringLiteral("probe.scn"));
    ASSERT_TRUE(writeFile(path, scan));
    Boxes boxes;
    QWidget window;
    MachineRoads roads(&window);
    int patterns = 0;
    QObject::connect(&roads, &MachineRoads::patternDownloaded, [&](const Pattern& p, bool) {
        ++patterns;
        EXPECT_EQ(p.data->sampleCount(), 6u);
    });
    // A private settings store whose last artwork folder is `dir`: the
    // question starts there. (The store stays private for the rest of the
    // run.)
    static QTemporaryDir config;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config.path());
    QelSettings::resetCaches();
    ASSERT_TRUE(QelSettings().setLastFile(QFileInfo(path), QelSettings::FileArtwork));
    {
        ScriptedFileChooser pick;
        roads.fileDownloadFromDisk();
        ASSERT_EQ(pick.asked.size(), 1);
        EXPECT_EQ(pick.asked[0].caption, QStringLiteral("Download Scan"));
        EXPECT_EQ(pick.asked[0].filter, QStringLiteral("All Files (*.*);;"));
        EXPECT_EQ(QDir(pick.asked[0].startDir), QDir(dir.path()));
        EXPECT_EQ(patterns, 0);
    }
    {
        ScriptedFileChooser pick({path});
        roads.fileDownloadFromDisk();
        ASSERT_EQ(pick.asked.size(), 1);
        EXPECT_EQ(patterns, 1);
    }
    EXPECT_TRUE(boxes.seen.isEmpty()) << boxes.seen.join('\n').toStdString();
    {
        // A file that is no scan: said, nothing opened.
        const QString junk = dir.filePath(QStringLiteral("junk.scn"));
        ASSERT_TRUE(writeFile(junk, QByteArray(10, '\0')));
        ScriptedFileChooser pick({junk});
        roads.fileDownloadFromDisk();
        EXPECT_EQ(boxes.seen, QStringList{QStringLiteral("Read Error: The scan data is corrupted or in an "
                                                         "unrecognized format.")});
        EXPECT_EQ(patterns, 1);
    }
    QelSettings::resetCaches();
}
