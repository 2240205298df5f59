// The memory-card dialog and the card roads of the window, against the
// emulated programmer, offscreen, with screenshots.
#include "foundation/messages/QelMessageBox.h"
#include "foundation/settings/Version.h"
#include "machine/program/ProgramReader.h"
#include "machine/program/Script.h"
#include "machineroads/ui/FlashDialog.h"
#include "machineroads/ui/MachineRoads.h"
#include "machineroads/ui/SendTraceDialog.h"
#include "machineroads/upload/CardRoads.h"
#include "machineroads/upload/ScanData.h"
#include "machineroads/upload/tests/RoadFixture.h"
#include "machineroads/upload/tests/StubServer.h"
#include "views/gl/GlRecorder.h"
#include "model/board/Board.h"
#include "model/compile/DemoBoard.h"
#include "dialogs/board/VezozOvEridDialog.h"
#include "tests/common/HeldQuestion.h"
#include "tests/common/Screenshot.h"
#include "tests/common/Wait.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLabel>
#include <QLCDNumber>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>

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

// File › Upload of a small demo board as the window starts it.
void uploadSmallDemoBoard(MachineRoads& roads, const char* path)
{
    DemoBoardOptions options;
    options.cellsPerInch = 16;
    options.reliefs = 2;
    auto board = buildDemoBoard(options);
    roads.fileUpload(board.get(), path);
}

int putTyped(const char* name, const QByteArray& data, char type, quint32 time = 1700000000u)
{
    file_info info = makeInfo(name, type, time);
    file_handle fh;
    int rc = flash_create(&info, &fh);
    if (rc == 0 && !data.isEmpty())
        rc = flash_write(&fh, data.constData(), int(data.size()));
    return rc != 0 ? rc : flash_close(&fh);
}

QByteArray scanBytes(int rows, int perRow, bool complete)
{
    QByteArray b = QByteArray::fromHex("000600000400") + QByteArray::fromHex("03e800");
    b += char(rows >> 8);
    b += char(rows);
    b += char(perRow >> 8);
    b += char(perRow);
    const int n = complete ? rows * perRow : rows * perRow / 2;
    for (int i = 0; i < n; ++i) {
        const int v = 100 + (i % perRow) * 3 + (i / perRow);
        b += char(v >> 8);
        b += char(v);
    }
    return b;
}

const QByteArray& demoProgram()
{
    static const QByteArray program = [] {
        DemoBoardOptions options;
        options.cellsPerInch = 16;
        options.reliefs = 2;
        auto board = buildDemoBoard(options);
        board->synchronousRender = true;
        QString error;
        QByteArray p = board->compile(false, &error);
        const unsigned times[4] = {125, 3725, 7000, 9000};
        Script::setMetaData(p, times, 0);
        return p;
    }();
    return program;
}

QStringList rowNames(QTreeWidget* list)
{
    QStringList names;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        names << list->topLevelItem(i)->text(0);
    return names;
}

// The status or date column of a row the card cannot read, spelled out:
// "Read Error", and what tells the row from another of its name.
QString readErrorRow(quint32 time, qint64 size, bool partDeleted = false)
{
    const QString date = FlashDialog::dateText(time, QDateTime::currentSecsSinceEpoch());
    return partDeleted ? QStringLiteral("Read Error (part deleted, %1, %2 bytes)").arg(date).arg(size)
                       : QStringLiteral("Read Error (%1, %2 bytes)").arg(date).arg(size);
}

QTreeWidgetItem* rowStarting(QTreeWidget* list, const QString& start)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0).startsWith(start))
            return list->topLevelItem(i);
    return nullptr;
}

// A click (or double click) on a row of the shown list, where the user
// points at it.
void clickRow(QTreeWidget* list, QTreeWidgetItem* row, bool twice = false)
{
    list->scrollToItem(row);
    const QPoint at = list->visualItemRect(row).center();
    // A double click is a click, then a press the window system reports as
    // a double click, and its release.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    if (twice) {
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
    }
}

} // namespace

TEST(FlashDialog, TimesAndDates)
{
    EXPECT_EQ(FlashDialog::timeText(3725), "1:02:05");
    // Under an hour too, the figure reads as the label's hours:minutes:seconds.
    EXPECT_EQ(FlashDialog::timeText(125), "0:02:05");
    EXPECT_EQ(FlashDialog::timeText(806), "0:13:26");
    EXPECT_EQ(FlashDialog::timeText(0), "0:00:00");
    const qint64 now = 1700000000;
    const quint32 days299 = quint32(now - 299 * 86400), days301 = quint32(now - 301 * 86400);
    const QDateTime a = QDateTime::fromSecsSinceEpoch(days299), b = QDateTime::fromSecsSinceEpoch(days301);
    EXPECT_EQ(FlashDialog::dateText(days299, now), QStringLiteral("%1 %2 %3").arg(a.date().day()).arg(QLocale::c().monthName(a.date().month(), QLocale::ShortFormat)).arg(a.time().toString("hh:mm")));
    EXPECT_EQ(FlashDialog::dateText(days301, now), QStringLiteral("%1 %2 %3").arg(b.date().day()).arg(QLocale::c().monthName(b.date().month(), QLocale::ShortFormat)).arg(b.date().year()));
    EXPECT_EQ(FlashDialog::dateText(0, now), "Unknown");
}

// F1 on the shown Flash Manager opens its help, as its Help button does.
TEST(FlashDialog, F1OpensHelp)
{
    FormattedCard card;
    ASSERT_EQ(flash_mount(), 0);
    Boxes boxes;
    QList<int> topics;
    const auto before = FlashDialog::showHelpTopic;
    FlashDialog::showHelpTopic = [&](int topic) { topics << topic; };
    {
        FlashDialog dialog(0);
        dialog.reloadFiles();
        dialog.setType('9');
        dialog.configDisplay(DisplayType::Manage);
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        EXPECT_EQ(dialog.buttonHelp->text(), QStringLiteral("Help"));
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && dialog.isAncestorOf(focus) ? focus : &dialog, Qt::Key_F1);
        // A button's shortcut clicks it after its short press animation.
        QTest::qWaitFor([&] { return !topics.isEmpty(); }, 60000);
        EXPECT_EQ(topics, QList<int>{2});
        QTest::mouseClick(dialog.buttonHelp, Qt::LeftButton);
        EXPECT_EQ(topics, QList<int>({2, 2}));
    }
    FlashDialog::showHelpTopic = before;
    flash_unmount();
}

TEST(FlashDialog, ManagerListsSortsShowsDetailsAndDeletes)
{
    FormattedCard card;
    ASSERT_EQ(flash_mount(), 0);
    ASSERT_EQ(putTyped("tray", demoProgram(), '9', 1700000300u), 0);
    ASSERT_EQ(putTyped("bare", QByteArray(3000, 'x'), '9', 1700000100u), 0);
    ASSERT_EQ(putTyped("face", scanBytes(8, 10, true), 'S', 1700000200u), 0);
    ASSERT_EQ(putTyped("half", scanBytes(8, 10, false), 'S', 1700000200u), 0);
    ASSERT_EQ(putTyped("err", "short", 'l'), 0);
    Boxes boxes;
    FlashDialog dialog(0);
    dialog.reloadFiles();
    dialog.setType('9');
    dialog.configDisplay(DisplayType::Manage);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Flash Manager");
    // "None": every type but traces.
    QStringList names = rowNames(dialog.fileList);
    names.sort();
    EXPECT_EQ(names, QStringList({"bare", "face 2D 4.00\" x 6.00\"", "half 2D 4.00\" x 6.00\"", "tray"}));
    // Sorted by size, then by date key (scans: complete 0, incomplete 1).
    dialog.fileList->sortByColumn(1, Qt::AscendingOrder);
    EXPECT_EQ(dialog.fileList->topLevelItem(0)->text(0).left(4), "half");
    EXPECT_EQ(dialog.fileList->topLevelItem(3)->text(0), "bare");
    dialog.fileList->sortByColumn(2, Qt::DescendingOrder);
    EXPECT_EQ(dialog.fileList->topLevelItem(0)->text(0), "tray");
    dialog.fileList->sortByColumn(0, Qt::AscendingOrder);
    EXPECT_EQ(rowNames(dialog.fileList).first(), "bare");
    QStringList statuses;
    for (int i = 0; i < 4; ++i)
        statuses << dialog.fileList->topLevelItem(i)->text(2);
    EXPECT_EQ(statuses.mid(1, 2), QStringList({"Complete", "Incomplete"}));

    // Details of a project with metadata and one without.
    auto pick = [&](const QString& name) {
        for (int i = 0; i < dialog.fileList->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = dialog.fileList->topLevelItem(i);
            if (item->text(0) == name) {
                dialog.fileList->setCurrentItem(item);
                item->setSelected(true);
                dialog.delayInput(item);
                dialog.itemClicked();
                return;
            }
        }
        FAIL() << name.toStdString();
    };
    pick("tray");
    EXPECT_EQ(dialog.nameBox->text(), "tray");
    EXPECT_EQ(dialog.qualityBox->currentIndex(), 1);
    EXPECT_EQ(dialog.time(0, 1), 3725);
    EXPECT_EQ(dialog.timeLCDBox->intValue(), 0); // text, not a number
    EXPECT_FALSE(dialog.timeUnavailableLabel->isVisible());
    EXPECT_EQ(dialog.typeLabel->text(), "Normal");
    EXPECT_EQ(dialog.guivBox->text(), QString::fromLatin1(Version::s_version).left(6));
    screenshot::save(dialog.grab().toImage(), "flash_manager");
    pick("bare");
    EXPECT_EQ(dialog.guivBox->text(), "<1.132, Some info unavailable.");
    EXPECT_TRUE(dialog.timeUnavailableLabel->isVisible());
    EXPECT_FALSE(dialog.qualityBox->isVisible());
    pick("face 2D 4.00\" x 6.00\"");
    EXPECT_EQ(dialog.timeUnavailableLabel->text(), "Time does not apply to Scans");
    EXPECT_TRUE(dialog.downloadBtn->isEnabled());

    // Deleting three rows asks once, for "the 3 selected files".
    dialog.fileList->selectAll();
    dialog.fileList->topLevelItem(0)->setSelected(false);
    boxes.answers["Confirm Delete"] = 0; // Cancel
    dialog.fileDelete();
    EXPECT_EQ(boxes.seen.last(), "Confirm Delete: Are you sure you want to delete the 3 selected files from the flash card?");
    EXPECT_EQ(dialog.fileList->topLevelItemCount(), 4);
    boxes.answers["Confirm Delete"] = 1;
    dialog.fileDelete();
    EXPECT_EQ(rowNames(dialog.fileList), QStringList({"bare"}));
    EXPECT_EQ(listFiles(), (std::vector<std::string>{"bare", "err"}));
    dialog.close();
    flash_unmount();
}

TEST(FlashDialog, UploadArrangementAsksBeforeOverwritingAndKeepsTheOldFile)
{
    FormattedCard card;
    ASSERT_EQ(flash_mount(), 0);
    ASSERT_EQ(putTyped("tray", QByteArray(flash_freespace() - 1000, 'x'), '9'), 0);
    Boxes boxes;
    FlashDialog dialog(int(demoProgram().size()));
    dialog.nameBox->setText("tray");
    dialog.setType('9');
    dialog.configDisplay(DisplayType::Upload);
    dialog.setTime(0, 1, 125);
    EXPECT_TRUE(dialog.testTimes());
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Upload Project");
    EXPECT_EQ(dialog.buttonOk->text(), "Upload");
    EXPECT_FALSE(dialog.formatBtn->isVisible());
    EXPECT_TRUE(dialog.deleteBtn->isVisible());
    EXPECT_TRUE(dialog.freeSpaceLabel->styleSheet().contains("red")) << "the card is too full";
    screenshot::save(dialog.grab().toImage(), "flash_upload");
    boxes.answers["Confirm Overwrite File"] = 0;
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible()) << "Cancel keeps the dialog open";
    EXPECT_EQ(boxes.seen.last(), "Confirm Overwrite File: Are you sure you want to overwrite \"tray\".");
    boxes.answers["Confirm Overwrite File"] = 1;
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_NE(dialog.replaceAddress(), 0);
    EXPECT_EQ(listFiles(), std::vector<std::string>{"tray"}) << "deleted only after the new file is written";
    flash_unmount();
}

TEST(MachineRoads, UploadFromABoardToTheEmulatedCardThroughTheWindow)
{
    QTemporaryDir home;
    const QString image = home.filePath("card.img");
    qputenv("QEL_CARD_IMAGE", QFile::encodeName(image));
    flash_reset();
    ASSERT_TRUE(useEmulatedCardIfConfigured());
    Boxes boxes;
    QWidget window;
    window.resize(900, 700);
    MachineRoads roads(&window);
    QStringList shown;
    QObject::connect(&roads, &MachineRoads::dialogShown, [&](QWidget* d) {
        shown << d->windowTitle();
        QTimer::singleShot(0, d, [d, &shown] {
            screenshot::save(d->grab().toImage(), shown.size() == 1 ? "road_upload_dialog" : "road_manager");
            if (auto* f = qobject_cast<FlashDialog*>(d); f && f->displayType() == DisplayType::Upload) {
                f->qualityBox->setCurrentIndex(2);
                f->accept();
            } else {
                d->close();
            }
        });
    });
    uploadSmallDemoBoard(roads, "/projects/demo.mpc");
    EXPECT_EQ(shown, QStringList({"Upload Project"}));
    EXPECT_TRUE(boxes.seen.isEmpty()) << boxes.seen.join('\n').toStdString();
    EXPECT_FALSE(flash_mounted());

    // The card image on disk holds the program: open it as the next
    // session would.
    flash_reset();
    qunsetenv("QEL_CARD_IMAGE");
    auto reloaded = EmulatedCard::load(image);
    ASSERT_TRUE(reloaded);
    EmulatedCard* raw = reloaded.get();
    FLS_setTransportFactory([raw] { return raw->transport(); });
    ASSERT_EQ(flash_mount(), 0);
    const int address = findFile("demo");
    ASSERT_NE(address, 0);
    std::vector<char> data;
    ASSERT_EQ(getFile(address, data), 0);
    cutprogram::Program program;
    QString error;
    ASSERT_TRUE(cutprogram::readProgram(QByteArray(data.data(), qsizetype(data.size())), &program, &error))
        << error.toStdString();
    EXPECT_EQ(uint8_t(data[42]), 3) << "quality Best";
    EXPECT_GT(program.metadata.times[2], 0u);
    flash_unmount();

    // The manager on the same card.
    roads.fileFlashManager();
    EXPECT_EQ(shown.last(), "Flash Manager");
    forgetEmulatedCard();
    FLS_setTransportFactory({});
    flash_reset();
}

// File › Upload through the window onto a card where one cleared bit in a
// header's name ("y00", 0x79, made "x00", 0x78) left two projects named
// x00: the board x00.mpc is uploaded with the dialog's Upload button (and
// the overwrite confirmed, should the dialog ask). Nothing tells which x00
// the upload would replace, so nothing is written or deleted: a "Flash
// Error" box gives the card's words, each copy by its date and size, and
// what to do; the card image stays as it was. Done as it says, in the
// Flash Manager, the upload goes through.
TEST(MachineRoads, UploadOverANameTwoFilesShareChangesNothingAndSaysWhichRowToDelete)
{
    QTemporaryDir home;
    const QString image = home.filePath("card.img");
    {
        EmulatedCardScope scope(1 << 20, 64 << 10);
        ASSERT_EQ(flash_format(nullptr), 0);
        ASSERT_EQ(flash_mount(), 0);
        ASSERT_EQ(putTyped("x00", QByteArray(3000, 'x'), '9'), 0);
        ASSERT_EQ(putTyped("y00", QByteArray(10321, 'y'), '9'), 0);
        flash_unmount();
        // On a fresh card x00's header is block 1 of the first sector
        // (0x40000), its data blocks 2 to 4; y00's header is block 5.
        ASSERT_EQ(scope.card->bytes()[0x40000 + 5 * 1024], 'y');
        scope.card->bytes()[0x40000 + 5 * 1024] = 'x';
        ASSERT_TRUE(scope.card->save(image));
    }
    QFile file(image);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    qputenv("QEL_CARD_IMAGE", QFile::encodeName(image));
    flash_reset();
    ASSERT_TRUE(useEmulatedCardIfConfigured());
    Boxes boxes;
    boxes.answers["Confirm Overwrite File"] = 1;
    QWidget window;
    window.resize(900, 700);
    MachineRoads roads(&window);
    QObject::connect(&roads, &MachineRoads::dialogShown, [&](QWidget* d) {
        QTimer::singleShot(0, d, [d] {
            auto* f = qobject_cast<FlashDialog*>(d);
            ASSERT_TRUE(f);
            ASSERT_EQ(f->nameBox->text(), "x00");
            QTest::mouseClick(f->buttonOk, Qt::LeftButton);
        });
    });
    uploadSmallDemoBoard(roads, "/projects/x00.mpc");
    // The box says which rows of the Flash Manager are the copies, and
    // what to do.
    const QString date = FlashDialog::dateText(1700000000u, QDateTime::currentSecsSinceEpoch());
    const QString advice = QStringLiteral(
        "Flash Error: Error writing to flash device: Two files of that name: nothing tells them apart\n\n"
        "The memory card holds 2 projects named \"x00\":\n"
        "    written %1, 3000 bytes\n"
        "    written %1, 10321 bytes\n"
        "Nothing was written. In the Flash Manager (File menu), delete the row of the copy you do not want to "
        "keep (its date and size in bytes are shown there), then upload again.").arg(date);
    EXPECT_TRUE(boxes.seen.contains(advice)) << boxes.seen.join('\n').toStdString();
    EXPECT_FALSE(flash_mounted());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == before) << "the card image changed";
    file.close();

    // The user does so: in the Flash Manager the two x00 rows read "Read
    // Error" with each copy's date and size; the row of 10321 bytes (the
    // renamed y00) is picked and deleted with the Delete key. The x00 put
    // as x00 then reads whole, the details of the deleted row are gone,
    // and the upload over x00 goes through.
    QObject::disconnect(&roads, &MachineRoads::dialogShown, nullptr, nullptr);
    boxes.answers["Confirm Delete"] = 1;
    QStringList rows, after;
    QString pane;
    QObject::connect(&roads, &MachineRoads::dialogShown, [&](QWidget* d) {
        QTimer::singleShot(0, d, [&, d] {
            auto* f = qobject_cast<FlashDialog*>(d);
            ASSERT_TRUE(f);
            for (int i = 0; i < f->fileList->topLevelItemCount(); ++i)
                rows << f->fileList->topLevelItem(i)->text(0) + " | " + f->fileList->topLevelItem(i)->text(2);
            QTreeWidgetItem* renamed = nullptr;
            for (int i = 0; i < f->fileList->topLevelItemCount(); ++i)
                if (f->fileList->topLevelItem(i)->text(2).contains("10321 bytes"))
                    renamed = f->fileList->topLevelItem(i);
            ASSERT_TRUE(renamed);
            screenshot::save(d->grab().toImage(), "road_manager_same_name");
            clickRow(f->fileList, renamed);
            EXPECT_TRUE(QTest::qWaitFor([&] { return f->qualityUnavailableLabel->isVisible(); }, 60000));
            QTest::keyClick(f->fileList, Qt::Key_Delete);
            QApplication::processEvents();
            for (int i = 0; i < f->fileList->topLevelItemCount(); ++i)
                after << f->fileList->topLevelItem(i)->text(0) + " | " + f->fileList->topLevelItem(i)->text(2);
            pane = f->qualityUnavailableLabel->isVisible() ? f->qualityUnavailableLabel->text() : QStringLiteral("-");
            screenshot::save(d->grab().toImage(), "road_manager_same_name_deleted");
            QTest::mouseClick(f->buttonCancel, Qt::LeftButton);
        });
    });
    roads.fileFlashManager();
    rows.sort();
    EXPECT_EQ(rows.join('\n').toStdString(),
              ("x00 | " + readErrorRow(1700000000u, 10321) + "\nx00 | " + readErrorRow(1700000000u, 3000)).toStdString());
    EXPECT_EQ(after.join('\n').toStdString(), ("x00 | " + date).toStdString());
    EXPECT_EQ(pane, "-") << "the details of the deleted file stayed";
    QObject::disconnect(&roads, &MachineRoads::dialogShown, nullptr, nullptr);
    QObject::connect(&roads, &MachineRoads::dialogShown, [&](QWidget* d) {
        QTimer::singleShot(0, d, [d] { QTest::mouseClick(qobject_cast<FlashDialog*>(d)->buttonOk, Qt::LeftButton); });
    });
    boxes.seen.clear();
    uploadSmallDemoBoard(roads, "/projects/x00.mpc");
    EXPECT_EQ(boxes.seen, QStringList{"Confirm Overwrite File: Are you sure you want to overwrite \"x00\"."});
    ASSERT_EQ(flash_mount(), 0);
    EXPECT_EQ(listFiles(), std::vector<std::string>{"x00"});
    std::vector<char> data;
    ASSERT_EQ(getFile(findFile("x00"), data), 0);
    cutprogram::Program program;
    QString error;
    EXPECT_TRUE(cutprogram::readProgram(QByteArray(data.data(), qsizetype(data.size())), &program, &error))
        << "the x00 read is the program uploaded: " << error.toStdString();
    flash_unmount();
    qunsetenv("QEL_CARD_IMAGE");
    forgetEmulatedCard();
    FLS_setTransportFactory({});
    flash_reset();
}

// File › Upload of "Plaque" over the old Plaque, the power cut while the
// old copy is deleted (the new one written and closed, two of the old
// one's blocks freed): the Flash Manager lists both rows told apart, the
// new one by its date as a sound file, the old one as "Read Error (part
// deleted, ...)" with its date and size in bytes; its details say it is
// part deleted. The row picked with a click and deleted with the Delete
// key is exactly the copy deleted: the old one leaves the new program read
// by its name, the new one (a user's mistake) leaves only the old copy,
// still part deleted, and never the other way round. The details of the
// deleted row are gone.
TEST(MachineRoads, TheFlashManagerTellsTheCopiesOfACutReplaceApartAndDeletesTheRowPicked)
{
    const quint32 oldTime = 1700000000u, newTime = 1700000300u;
    const QByteArray old(9000, 'o');
    for (const bool pickOld : {true, false}) {
        SCOPED_TRACE(pickOld ? "the old copy's row deleted" : "the new copy's row deleted");
        FormattedCard card;
        ASSERT_EQ(flash_mount(), 0);
        ASSERT_EQ(putTyped("Plaque", old, '9', oldTime), 0);
        const int oldAt = findFile("Plaque");
        const int blk = flash_geometry().blksize;
        flash_unmount();
        const std::vector<std::uint8_t> base = card.card->bytes();
        const file_info record = makeInfo("Plaque", '9', newTime);
        // The window's replace uncut: what it programs.
        ASSERT_EQ(flash_mount(), 0);
        const long before = card.card->bytesProgrammed;
        ASSERT_EQ(writeProjectFile(record, demoProgram(), oldAt), 0);
        const long total = card.card->bytesProgrammed - before;
        flash_unmount();
        // Cut after the dead marks (two bytes each, from the end of the
        // file back, the header last) of two of the old copy's blocks.
        card.card->bytes() = base;
        ASSERT_EQ(flash_mount(), 0);
        const long oldMarks = 1 + (old.size() + blk - 1) / blk;
        card.card->powerCutAfter = total - 2 * oldMarks + 4;
        EXPECT_NE(writeProjectFile(record, demoProgram(), oldAt), 0);
        card.card->restorePower();
        flash_unmount();

        Boxes boxes;
        boxes.answers["Confirm Delete"] = 1;
        QWidget window;
        window.resize(900, 700);
        MachineRoads roads(&window);
        QStringList rows, details, after;
        QObject::connect(&roads, &MachineRoads::dialogShown, [&](QWidget* d) {
            QTimer::singleShot(0, d, [&, d] {
                auto* f = qobject_cast<FlashDialog*>(d);
                ASSERT_TRUE(f);
                QTreeWidgetItem* pick = nullptr;
                for (int i = 0; i < f->fileList->topLevelItemCount(); ++i) {
                    QTreeWidgetItem* row = f->fileList->topLevelItem(i);
                    rows << row->text(0) + " | " + row->text(1) + " | " + row->text(2);
                    if (row->text(2).startsWith("Read Error") == pickOld)
                        pick = row;
                }
                ASSERT_TRUE(pick);
                if (pickOld)
                    screenshot::save(d->grab().toImage(), "road_manager_cut_replace");
                clickRow(f->fileList, pick);
                EXPECT_TRUE(QTest::qWaitFor([&] { return f->nameBox->text() == "Plaque"; }, 60000));
                details << f->guivBox->text() << f->qualityUnavailableLabel->text();
                if (pickOld)
                    screenshot::save(d->grab().toImage(), "road_manager_cut_replace_details");
                QTest::keyClick(f->fileList, Qt::Key_Delete);
                QApplication::processEvents();
                for (int i = 0; i < f->fileList->topLevelItemCount(); ++i) {
                    const QTreeWidgetItem* row = f->fileList->topLevelItem(i);
                    after << row->text(0) + " | " + row->text(2);
                }
                after << (f->qualityUnavailableLabel->isVisible() ? f->qualityUnavailableLabel->text() : "-");
                QTest::mouseClick(f->buttonCancel, Qt::LeftButton);
            });
        });
        roads.fileFlashManager();
        const QString newDate = FlashDialog::dateText(newTime, QDateTime::currentSecsSinceEpoch());
        const QString newSize = QString::number((demoProgram().size() + 1023) / 1024) + "K";
        rows.sort();
        EXPECT_EQ(rows.join('\n').toStdString(), ("Plaque | " + newSize + " | " + newDate + "\nPlaque | 9K | "
                                                  + readErrorRow(oldTime, old.size(), true))
                                                     .toStdString());
        if (pickOld) {
            EXPECT_EQ(details.join('\n').toStdString(), "Cannot be read: File data invalid or corrupted; it is part "
                                                        "deleted (a delete of it was cut off)\nPart deleted");
            EXPECT_EQ(after.join('\n').toStdString(), ("Plaque | " + newDate + "\n-").toStdString());
        } else {
            EXPECT_EQ(details.size(), 2);
            EXPECT_EQ(after.join('\n').toStdString(),
                      ("Plaque | " + readErrorRow(oldTime, old.size(), true) + "\n-").toStdString());
        }
        EXPECT_EQ(boxes.seen, QStringList{"Confirm Delete: Are you sure you want to delete \"Plaque\" from the "
                                          "flash card?"});
        // The card: what the name reads now.
        ASSERT_EQ(flash_mount(), 0);
        EXPECT_EQ(listFiles(), std::vector<std::string>{"Plaque"});
        int at = 0;
        ASSERT_EQ(flash_findname("Plaque", FLASH_TYPE_PROJECT, &at), 0);
        std::vector<char> data;
        if (pickOld) {
            ASSERT_EQ(getFile(at, data), 0);
            EXPECT_EQ(QByteArray(data.data(), qsizetype(data.size())), demoProgram());
        } else {
            EXPECT_EQ(at, oldAt);
            EXPECT_EQ(getFile(at, data), FLASH_EDATA);
        }
        flash_unmount();
    }
}

// A card where one cleared bit makes a block of B repeat the sequence
// number of A's header in another sector (the low byte at 0x50090, 0x41
// made 0x01): the manager, opened and closed with its OK button, lists A, B
// and C and leaves the card image as it was.
TEST(MachineRoads, FlashManagerOnACardWithARepeatedSequenceNumberChangesNothing)
{
    QTemporaryDir home;
    const QString image = home.filePath("card.img");
    {
        EmulatedCardScope scope(1 << 20, 64 << 10);
        ASSERT_EQ(flash_format(nullptr), 0);
        ASSERT_EQ(flash_mount(), 0);
        ASSERT_EQ(putTyped("A", QByteArray(40000, 'a'), '9'), 0);
        ASSERT_EQ(putTyped("B", QByteArray(40000, 'b'), '9'), 0);
        ASSERT_EQ(putTyped("C", QByteArray(3000, 'c'), '9'), 0);
        flash_unmount();
        ASSERT_EQ(scope.card->bytes()[0x50090], 0x41);
        ASSERT_EQ(scope.card->bytes()[0x40000 + 128 + 6 + 4], 0x01); // A's header
        scope.card->bytes()[0x50090] = 0x01;
        ASSERT_TRUE(scope.card->save(image));
    }
    QFile file(image);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    qputenv("QEL_CARD_IMAGE", QFile::encodeName(image));
    flash_reset();
    ASSERT_TRUE(useEmulatedCardIfConfigured());
    Boxes boxes;
    QWidget window;
    window.resize(900, 700);
    MachineRoads roads(&window);
    QStringList listed;
    QObject::connect(&roads, &MachineRoads::dialogShown, [&](QWidget* d) {
        QTimer::singleShot(0, d, [d, &listed] {
            auto* f = qobject_cast<FlashDialog*>(d);
            ASSERT_TRUE(f);
            listed = rowNames(f->fileList);
            ASSERT_EQ(f->buttonCancel->text(), "OK");
            QTest::mouseClick(f->buttonCancel, Qt::LeftButton);
        });
    });
    roads.fileFlashManager();
    listed.sort();
    EXPECT_EQ(listed, QStringList({"A", "B", "C"}));
    EXPECT_TRUE(boxes.seen.isEmpty()) << boxes.seen.join('\n').toStdString();
    EXPECT_FALSE(flash_mounted());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == before) << "the card image changed";
    qunsetenv("QEL_CARD_IMAGE");
    forgetEmulatedCard();
    FLS_setTransportFactory({});
    flash_reset();
}

TEST(MachineRoads, ScanFromTheCardOpensAsItsReliefAndFromDiskToo)
{
    FormattedCard card;
    ASSERT_EQ(flash_mount(), 0);
    // 3 rows of 2 samples, row 1 stored backwards, no spikes (threshold 20).
    const QByteArray scan = QByteArray::fromHex("000200000100" "03e800" "0003" "0002" "0064006e" "006e0064" "0064006e");
    ASSERT_EQ(putTyped("probe", scan, 'S'), 0);
    flash_unmount();
    Boxes boxes;
    QWidget window;
    MachineRoads roads(&window);
    std::vector<int> heights;
    bool editor = false;
    QObject::connect(&roads, &MachineRoads::patternDownloaded, [&](const Pattern& p, bool e) {
        editor = e;
        heights.clear();
        for (size_t i = 0; i < p.data->sampleCount(); ++i)
            heights.push_back(p.data->heights[i]);
    });
    QObject::connect(&roads, &MachineRoads::dialogShown, [&](QWidget* d) {
        QTimer::singleShot(0, d, [d] {
            auto* f = static_cast<FlashDialog*>(d);
            screenshot::save(d->grab().toImage(), "road_scan_download");
            ASSERT_EQ(f->fileList->topLevelItemCount(), 1);
            f->itemDoubleClicked(f->fileList->topLevelItem(0));
        });
    });
    roads.fileDownload(true);
    // 100 is the shallowest reading (16384), 110 the deepest (1).
    EXPECT_EQ(heights, (std::vector<int>{16384, 1, 16384, 1, 16384, 1}));
    EXPECT_TRUE(editor);
    EXPECT_FALSE(flash_mounted());
    EXPECT_TRUE(boxes.seen.isEmpty()) << boxes.seen.join('\n').toStdString();

    QTemporaryDir dir;
    QFile file(dir.filePath("probe.scn"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(scan);
    file.close();
    heights.clear();
    EXPECT_TRUE(roads.scanDownload(file.fileName()));
    EXPECT_EQ(heights, (std::vector<int>{16384, 1, 16384, 1, 16384, 1}));
    QFile bad(dir.filePath("bad.scn"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(scan.left(8));
    bad.close();
    EXPECT_FALSE(roads.scanDownload(bad.fileName()));
    EXPECT_EQ(boxes.seen.last(), "Read Error: The scan data is corrupted or in an unrecognized format.");
}

namespace {

// A trace the machine left on the mounted card ("trace1", "Spindle
// stalled").
void putTrace()
{
    QByteArray trace(176, '\0');
    std::memcpy(trace.data() + 2, "Spindle stalled", 15);
    trace += QByteArray(500, 'z');
    file_info info = makeInfo("trace1", 'l');
    file_handle fh;
    ASSERT_EQ(flash_create(&info, &fh), 0);
    ASSERT_EQ(flash_write(&fh, trace.constData(), int(trace.size())), 0);
    ASSERT_EQ(flash_close(&fh), 0);
}

} // namespace

TEST(MachineRoads, PendingTraceIsSentToTheServerAndDeletedOn200)
{
    FormattedCard card;
    ASSERT_EQ(flash_mount(), 0);
    putTrace();
    ASSERT_EQ(putTyped("keep", "abc", '9'), 0);
    flash_unmount();
    Boxes boxes;
    boxes.answers["Machine Error Trace"] = 0; // View/Send Errors
    StubServer server;
    QWidget window;
    MachineRoads roads(&window);
    QStringList shown;
    QObject::connect(&roads, &MachineRoads::dialogShown, [&](QWidget* d) {
        shown << d->windowTitle();
        if (auto* s = qobject_cast<SendTraceDialog*>(d)) {
            s->sender().setUrl(QUrl(server.url()));
            return;
        }
        QTimer::singleShot(0, d, [d, &shown] {
            auto* f = static_cast<FlashDialog*>(d);
            if (shown.size() == 1) {
                screenshot::save(d->grab().toImage(), "road_machine_errors");
                EXPECT_EQ(f->fileList->topLevelItemCount(), 1);
                EXPECT_EQ(f->fileList->topLevelItem(0)->text(0), "Spindle stalled");
                EXPECT_EQ(f->fileList->topLevelItem(0)->text(2), "Unsent");
                f->notesBox->setPlainText("after\nthe bit change");
                f->accept();
            } else {
                d->close();
            }
        });
    });
    roads.fileFlashManager();
    EXPECT_EQ(shown, QStringList({"Machine Errors", "Sending Trace To Tessellan", "Flash Manager"}));
    ASSERT_EQ(server.bodies.size(), 1);
    EXPECT_TRUE(server.bodies[0].contains("\nDESC=Spindle stalled\n"));
    EXPECT_TRUE(server.bodies[0].endsWith("\nNOTE=after the bit change\n"));
    ASSERT_EQ(flash_mount(), 0);
    EXPECT_EQ(listFiles(), std::vector<std::string>{"keep"});
    flash_unmount();
}

namespace {

// The card holds two scans: "withref" with its reference point, "noref"
// without one.
void putScans()
{
    ASSERT_EQ(flash_mount(), 0);
    const QByteArray trailer = QByteArray::fromHex("e33e20df00000000e33e21de000102000304" "1234");
    ASSERT_EQ(putTyped("withref", scanBytes(8, 10, true) + trailer, 'S'), 0);
    ASSERT_EQ(putTyped("noref", scanBytes(8, 10, true), 'S'), 0);
    flash_unmount();
}

// The card dialog's rows whose names start with `pick`, double-clicked.
void pickRow(FlashDialog* f, const QString& pick)
{
    for (int i = 0; i < f->fileList->topLevelItemCount(); ++i)
        if (f->fileList->topLevelItem(i)->text(0).startsWith(pick))
            f->itemDoubleClicked(f->fileList->topLevelItem(i));
}

} // namespace

TEST(MachineRoads, TheCardManagersTraceQuestionReadPastTheProgressDelayTakesItsAnswer)
{
    // The card manager asks about the machine's trace after its progress
    // window showed the card being read: read for a while, the question
    // still takes the click, and the manager opens with the trace kept.
    FormattedCard card;
    ASSERT_EQ(flash_mount(), 0);
    putTrace();
    flash_unmount();
    QWidget window;
    window.resize(600, 400);
    window.show();
    MachineRoads roads(&window);
    QStringList shown;
    QObject::connect(&roads, &MachineRoads::dialogShown, [&](QWidget* d) {
        shown << d->windowTitle();
        // The manager closed by its button ("OK" in this display).
        QTimer::singleShot(
            0, d, [d] { QTest::mouseClick(static_cast<FlashDialog*>(d)->buttonCancel, Qt::LeftButton); });
    });
    testutil::HeldQuestions held;
    held.answers = {{Qt::Key_unknown, QStringLiteral("Ignore For Now")}};
    roads.fileFlashManager();
    ASSERT_EQ(held.seen.size(), 1);
    EXPECT_EQ(held.seen[0].caption, QStringLiteral("Machine Error Trace"));
    EXPECT_TRUE(held.seen[0].onTop);
    EXPECT_TRUE(held.seen[0].progressShown.isEmpty()) << held.seen[0].progressShown.join(", ").toStdString();
    EXPECT_TRUE(held.seen[0].closedByAnswer);
    EXPECT_EQ(shown, QStringList{"Flash Manager"});
    EXPECT_FALSE(flash_mounted());
    ASSERT_EQ(flash_mount(), 0);
    EXPECT_EQ(listFiles(), std::vector<std::string>{"trace1"});
    flash_unmount();
}

TEST(MachineRoads, CarveOnScanBoardFromACardScan)
{
    FormattedCard card;
    putScans();
    Boxes boxes;
    QWidget window;
    MachineRoads roads(&window);
    roads.glApi = [] { return std::make_unique<GlRecorder>(); };
    std::unique_ptr<Board> made;
    QObject::connect(&roads, &MachineRoads::boardCreated, [&](Board* b) { made.reset(b); });
    QString pick;
    QObject::connect(&roads, &MachineRoads::dialogShown, [&](QWidget* d) {
        QTimer::singleShot(0, d, [d, &pick] {
            if (auto* f = qobject_cast<FlashDialog*>(d)) {
                pickRow(f, pick);
            } else {
                static_cast<QDialog*>(d)->accept();
            }
        });
    });
    pick = "withref";
    roads.importVezozOvEridFile();
    ASSERT_TRUE(made) << boxes.seen.join('\n').toStdString();
    // A scan 6 inches by 4 inches is a board of 768 x 512 cells.
    EXPECT_EQ(made->faceWidth(0), 768);
    EXPECT_EQ(made->faceHeight(0), 512);
    EXPECT_TRUE(made->scanBoard);
    EXPECT_EQ(made->scanReference[0], 0x102);
    EXPECT_EQ(made->scanReference[1], 0x304);
    EXPECT_EQ(made->scanReference[2], 0x1234);
    ASSERT_TRUE(made->scanSource.data);
    EXPECT_EQ(made->scanSource.data->w, 768);
    EXPECT_EQ(made->scanSource.data->h, 512);
    EXPECT_FALSE(flash_mounted());

    made.reset();
    pick = "noref";
    roads.importVezozOvEridFile();
    EXPECT_FALSE(made);
    EXPECT_EQ(boxes.seen.last(), "Error: The scan data does not contain a valid Reference Point");
}

TEST(MachineRoads, CarveOnScanQuestionsReadPastTheProgressDelayTakeTheirAnswers)
{
    // The scan's read ends with its progress window hidden but kept: the
    // box after it and the board dialog, each left open past the window's
    // delay, are never covered by it and take the user's key or click.
    FormattedCard card;
    putScans();
    QWidget window;
    window.resize(600, 400);
    window.show();
    MachineRoads roads(&window);
    roads.glApi = [] { return std::make_unique<GlRecorder>(); };
    std::unique_ptr<Board> made;
    QObject::connect(&roads, &MachineRoads::boardCreated, [&](Board* b) { made.reset(b); });
    QString pick;
    bool dialogOnTop = false;
    QStringList progressWithDialog;
    QObject::connect(&roads, &MachineRoads::dialogShown, [&](QWidget* d) {
        if (auto* f = qobject_cast<FlashDialog*>(d)) {
            QTimer::singleShot(0, f, [f, &pick] {
                pickRow(f, pick);
            });
            return;
        }
        // The board dialog: read a while, then its OK clicked.
        auto* scan = qobject_cast<VezozOvEridDialog*>(d);
        ASSERT_TRUE(scan);
        auto held = std::make_shared<QElapsedTimer>();
        held->start();
        auto* poll = new QTimer(scan);
        QObject::connect(poll, &QTimer::timeout, scan, [=, &dialogOnTop, &progressWithDialog] {
            if (!scan->isVisible() || held->elapsed() < testutil::HeldQuestions::holdPastProgressDelay())
                return;
            poll->stop();
            dialogOnTop = QApplication::activeModalWidget() == scan;
            progressWithDialog = testutil::HeldQuestions::shownProgress();
            QTest::mouseClick(scan->buttonOk, Qt::LeftButton);
        });
        poll->start(30);
    });

    {
        // No reference point: said in a box, answered by Return.
        testutil::HeldQuestions held;
        held.answers = {{Qt::Key_Return, {}}};
        pick = "noref";
        roads.importVezozOvEridFile();
        EXPECT_FALSE(made);
        ASSERT_EQ(held.seen.size(), 1);
        EXPECT_EQ(held.seen[0].text, QStringLiteral("The scan data does not contain a valid Reference Point"));
        EXPECT_TRUE(held.seen[0].onTop);
        EXPECT_TRUE(held.seen[0].progressShown.isEmpty()) << held.seen[0].progressShown.join(", ").toStdString();
        EXPECT_TRUE(held.seen[0].closedByAnswer);
    }
    {
        // The board dialog's OK makes the board.
        testutil::HeldQuestions held;
        pick = "withref";
        roads.importVezozOvEridFile();
        EXPECT_TRUE(held.seen.isEmpty());
        EXPECT_TRUE(dialogOnTop);
        EXPECT_TRUE(progressWithDialog.isEmpty()) << progressWithDialog.join(", ").toStdString();
        ASSERT_TRUE(made);
        EXPECT_EQ(made->faceWidth(0), 768);
        EXPECT_TRUE(made->scanBoard);
    }
    EXPECT_FALSE(flash_mounted());
    EXPECT_TRUE(testutil::HeldQuestions::shownProgress().isEmpty());
}

TEST(MachineRoads, TurnedScanIsAQuarterTurnAtBoardSizeAndHugeScansAreRefused)
{
    ScanData scan;
    // 2 rows of 3 samples: row 0 = 100 105 110, row 1 (stored 105 100 110) = 110 100 105.
    ASSERT_TRUE(scan.readBytes(QByteArray::fromHex("000180000100" "03e800" "0002" "0003" "0064" "0069" "006e" "0069" "0064" "006e"), true));
    Pattern turned;
    QString error;
    ASSERT_TRUE(MachineRoads::turnedScan(scan, &turned, &error)) << error.toStdString();
    EXPECT_EQ(turned.data->w, 192);
    EXPECT_EQ(turned.data->h, 128);
    // Turned: the first row runs from row 1's first reading (110, the
    // deepest) to row 0's (100, the shallowest); the last row starts with
    // row 1's last reading (105).
    const uint16_t* h = turned.data->heights.get();
    EXPECT_EQ(h[0], 1);
    EXPECT_EQ(h[191], 16384);
    EXPECT_LT(h[0], h[127 * 192]);
    EXPECT_LT(h[127 * 192], h[191]);
    scan.xExtent = 70000;
    EXPECT_FALSE(MachineRoads::turnedScan(scan, &turned, &error));
    EXPECT_FALSE(error.isEmpty());
}


// A scan the card holds damaged (one cleared bit in its samples, which no
// other block can mend) is listed for download as a read error, not as a
// complete scan; its download, picked by a double click, says "Read Error"
// as for a scan the card cannot tell apart, and opens nothing. The whole
// scan beside it downloads as before.
TEST(MachineRoads, ADamagedScanIsListedAsAReadErrorAndItsDownloadSaysSo)
{
    FormattedCard card;
    ASSERT_EQ(flash_mount(), 0);
    ASSERT_EQ(putTyped("good", scanBytes(8, 10, true), 'S'), 0);
    ASSERT_EQ(putTyped("bad", scanBytes(8, 10, true), 'S'), 0);
    ASSERT_EQ(putTyped("half", scanBytes(8, 10, false), 'S'), 0);
    flash_unmount();
    ASSERT_TRUE(damageFile(*card.card, "bad", 13 + 2 * 41 + 1));
    Boxes boxes;
    QWidget window;
    window.resize(900, 700);
    MachineRoads roads(&window);
    int downloads = 0;
    QObject::connect(&roads, &MachineRoads::patternDownloaded, [&](const Pattern&, bool) { ++downloads; });
    QString pick;
    QMap<QString, QString> status;
    QObject::connect(&roads, &MachineRoads::dialogShown, [&](QWidget* d) {
        QTimer::singleShot(0, d, [d, &pick, &status] {
            auto* f = static_cast<FlashDialog*>(d);
            status.clear();
            for (int i = 0; i < f->fileList->topLevelItemCount(); ++i) {
                const QTreeWidgetItem* row = f->fileList->topLevelItem(i);
                status[row->text(0).section(' ', 0, 0)] = row->text(2);
            }
            screenshot::save(d->grab().toImage(), "road_scan_damaged");
            QTreeWidgetItem* row = rowStarting(f->fileList, pick);
            ASSERT_TRUE(row);
            clickRow(f->fileList, row, true);
        });
    });
    pick = "bad";
    roads.fileDownload(false);
    EXPECT_EQ(status.value("bad"), readErrorRow(1700000000u, scanBytes(8, 10, true).size()));
    EXPECT_EQ(status.value("good"), "Complete");
    EXPECT_EQ(status.value("half"), "Incomplete");
    EXPECT_EQ(downloads, 0);
    EXPECT_EQ(boxes.seen, QStringList{"Read Error: The scan data could not be read from the memory card, or is "
                                      "corrupted or in an unrecognized format."});
    EXPECT_FALSE(flash_mounted());
    pick = "good";
    roads.fileDownload(false);
    EXPECT_EQ(downloads, 1);
    EXPECT_EQ(boxes.seen.size(), 1) << boxes.seen.join('\n').toStdString();
}

// The Flash Manager on a card holding a project damaged (one cleared bit
// in its middle): its row says it cannot be read where a sound one shows
// its date, and its details, after a click on it, say so too, never the
// words for a program too old to carry details. The whole project beside
// it shows its details as before.
TEST(MachineRoads, TheFlashManagerSaysADamagedProjectCannotBeRead)
{
    FormattedCard card;
    ASSERT_EQ(flash_mount(), 0);
    ASSERT_EQ(putTyped("tray", demoProgram(), '9', 1700000300u), 0);
    ASSERT_EQ(putTyped("worn", demoProgram(), '9', 1700000300u), 0);
    flash_unmount();
    ASSERT_TRUE(damageFile(*card.card, "worn", int(demoProgram().size()) / 2));
    Boxes boxes;
    QWidget window;
    window.resize(900, 700);
    MachineRoads roads(&window);
    QStringList dates, version, quality, wholeVersion;
    QObject::connect(&roads, &MachineRoads::dialogShown, [&](QWidget* d) {
        QTimer::singleShot(0, d, [&, d] {
            auto* f = static_cast<FlashDialog*>(d);
            QTreeWidgetItem* worn = rowStarting(f->fileList, "worn");
            QTreeWidgetItem* tray = rowStarting(f->fileList, "tray");
            ASSERT_TRUE(worn && tray);
            dates = {worn->text(2), tray->text(2)};
            clickRow(f->fileList, worn);
            // The details follow a click after a short pause (a double
            // click does not read them twice).
            EXPECT_TRUE(QTest::qWaitFor([&] { return f->nameBox->text() == "worn"; }, 60000));
            version << f->guivBox->text();
            quality << f->qualityUnavailableLabel->text() << f->timeUnavailableLabel->text();
            quality << (f->qualityUnavailableLabel->isVisible() ? "shown" : "hidden");
            screenshot::save(d->grab().toImage(), "road_manager_damaged");
            clickRow(f->fileList, tray);
            EXPECT_TRUE(QTest::qWaitFor([&] { return f->nameBox->text() == "tray"; }, 60000));
            wholeVersion << f->guivBox->text();
            QTest::mouseClick(f->buttonCancel, Qt::LeftButton);
        });
    });
    roads.fileFlashManager();
    ASSERT_EQ(dates.size(), 2);
    EXPECT_EQ(dates[0], readErrorRow(1700000300u, demoProgram().size()));
    EXPECT_EQ(dates[1], FlashDialog::dateText(1700000300u, QDateTime::currentSecsSinceEpoch()));
    EXPECT_EQ(version, QStringList{"Cannot be read: File data invalid or corrupted"});
    EXPECT_EQ(quality, QStringList({"File damaged", "File damaged", "shown"}));
    EXPECT_EQ(wholeVersion, QStringList{QString::fromLatin1(Version::s_version).left(6)});
    EXPECT_TRUE(boxes.seen.isEmpty()) << boxes.seen.join('\n').toStdString();
    EXPECT_FALSE(flash_mounted());
}

// An upload through the window onto a card whose spare state byte wore
// part way through a compaction: the Upload button clicked, the put must
// compact and cannot; the box names the worn card, not the link ("I/O
// Error" sent the user to the cable), and the card keeps only its files.
TEST(MachineRoads, AnUploadOntoACardWithAWornSpareSaysTheCardIsWorn)
{
    EmulatedCardScope scope(history::kTotal, history::kSector);
    ASSERT_EQ(flash_format(nullptr), 0);
    ASSERT_EQ(flash_mount(), 0);
    const history::Made made = history::makeStructuredHistory(*scope.card);
    wearSpareState(*scope.card);
    Boxes boxes;
    QWidget window;
    window.resize(900, 700);
    MachineRoads roads(&window);
    QStringList shown;
    QObject::connect(&roads, &MachineRoads::dialogShown, [&](QWidget* d) {
        shown << d->windowTitle();
        QTimer::singleShot(0, d, [d] {
            auto* f = qobject_cast<FlashDialog*>(d);
            ASSERT_TRUE(f);
            ASSERT_EQ(f->buttonOk->text(), "Upload");
            QTest::mouseClick(f->buttonOk, Qt::LeftButton);
        });
    });
    uploadSmallDemoBoard(roads, "/projects/demo.mpc");
    EXPECT_EQ(shown, QStringList{"Upload Project"});
    ASSERT_FALSE(boxes.seen.isEmpty());
    EXPECT_EQ(boxes.seen.last(),
              "Flash Error: Error writing to flash device: The memory card is worn or damaged: it has no spare "
              "sector left to move its files into, so files that need one cannot be written. The connection to "
              "the card is working.");
    EXPECT_FALSE(boxes.seen.last().contains("I/O Error"));
    EXPECT_FALSE(flash_mounted());
    ASSERT_EQ(flash_mount(), 0);
    EXPECT_EQ(listFiles().size(), made.files.size());
    flash_unmount();
}

// Carve on Scan reads the same card scans: one the card holds damaged (a
// cleared bit in its reference point) is listed as a read error and, picked
// by a double click, makes no board; the box says "Read Error".
TEST(MachineRoads, CarveOnScanFromADamagedCardScanMakesNoBoard)
{
    FormattedCard card;
    putScans();
    ASSERT_TRUE(damageFile(*card.card, "withref", 13 + 160 + 13));
    Boxes boxes;
    QWidget window;
    window.resize(900, 700);
    MachineRoads roads(&window);
    roads.glApi = [] { return std::make_unique<GlRecorder>(); };
    std::unique_ptr<Board> made;
    QObject::connect(&roads, &MachineRoads::boardCreated, [&](Board* b) { made.reset(b); });
    QString status;
    QObject::connect(&roads, &MachineRoads::dialogShown, [&](QWidget* d) {
        QTimer::singleShot(0, d, [d, &status] {
            auto* f = qobject_cast<FlashDialog*>(d);
            ASSERT_TRUE(f);
            QTreeWidgetItem* row = rowStarting(f->fileList, "withref");
            ASSERT_TRUE(row);
            status = row->text(2);
            clickRow(f->fileList, row, true);
        });
    });
    roads.importVezozOvEridFile();
    EXPECT_TRUE(status.startsWith("Read Error (")) << status.toStdString();
    EXPECT_FALSE(made);
    EXPECT_EQ(boxes.seen, QStringList{"Read Error: The scan data could not be read from the memory card, or is "
                                      "corrupted or in an unrecognized format."});
    EXPECT_FALSE(flash_mounted());
}

// The Flash Manager on a card with a history where one cleared bit of a
// block's number leaves a project impossible to tell from another's bytes:
// that row, and only the rows of files that do not read whole, say "Read
// Error"; a click on the refused one says it cannot be read, never the
// words for an old program.
TEST(MachineRoads, TheFlashManagerSaysAnAmbiguousProjectCannotBeRead)
{
    EmulatedCardScope scope(0x40000 + 12 * (64 << 10), 64 << 10);
    scope.card->strict = false;
    ASSERT_EQ(flash_format(nullptr), 0);
    ASSERT_EQ(flash_mount(), 0);
    history::makeStructuredHistory(*scope.card);
    const history::Layouts files = history::layouts(*scope.card);
    const int blk = flash_geometry().blksize;
    flash_unmount();
    const Ambiguity made = makeAmbiguous(*scope.card, files, blk);
    ASSERT_FALSE(made.refused.empty()) << "no cleared bit makes a file impossible to tell apart";
    // Which files read whole, by the fixture's own whole read.
    ASSERT_EQ(flash_mount(), 0);
    QMap<QString, bool> whole;
    for (const auto& [name, file] : files) {
        std::vector<char> data;
        whole[QString::fromStdString(name)] = getFile(findFile(name.c_str()), data) == 0;
    }
    flash_unmount();
    ASSERT_FALSE(whole.value(QString::fromStdString(made.refused)));

    Boxes boxes;
    QWidget window;
    window.resize(900, 700);
    MachineRoads roads(&window);
    QMap<QString, bool> listedAsError;
    QString details;
    const QString refused = QString::fromStdString(made.refused);
    QObject::connect(&roads, &MachineRoads::dialogShown, [&](QWidget* d) {
        QTimer::singleShot(0, d, [&, d] {
            auto* f = static_cast<FlashDialog*>(d);
            for (int i = 0; i < f->fileList->topLevelItemCount(); ++i)
                listedAsError[f->fileList->topLevelItem(i)->text(0)] =
                    f->fileList->topLevelItem(i)->text(2).startsWith("Read Error (");
            QTreeWidgetItem* row = rowStarting(f->fileList, refused);
            ASSERT_TRUE(row);
            clickRow(f->fileList, row);
            EXPECT_TRUE(QTest::qWaitFor([&] { return f->nameBox->text() == refused; }, 60000));
            details = f->guivBox->text();
            screenshot::save(d->grab().toImage(), "road_manager_ambiguous");
            QTest::mouseClick(f->buttonCancel, Qt::LeftButton);
        });
    });
    roads.fileFlashManager();
    EXPECT_EQ(listedAsError.size(), whole.size());
    for (auto it = whole.begin(); it != whole.end(); ++it)
        EXPECT_EQ(listedAsError.value(it.key()), !it.value()) << it.key().toStdString();
    EXPECT_TRUE(details.startsWith("Cannot be read: ")) << details.toStdString();
    EXPECT_TRUE(boxes.seen.isEmpty()) << boxes.seen.join('\n').toStdString();
    EXPECT_FALSE(flash_mounted());
}

// The list of machine error traces: a trace the card holds damaged past
// its header (which alone still reads) says "Read Error" (with its date
// and size in bytes) where a sound one says "Unsent".
TEST(FlashDialog, ATraceTheCardHoldsDamagedIsListedAsAReadError)
{
    FormattedCard card;
    ASSERT_EQ(flash_mount(), 0);
    putTrace();
    flash_unmount();
    ASSERT_TRUE(damageFile(*card.card, "trace1", 400));
    ASSERT_EQ(flash_mount(), 0);
    Boxes boxes;
    {
        FlashDialog dialog(0);
        dialog.setType('l');
        dialog.reloadFiles();
        dialog.show();
        ASSERT_EQ(dialog.fileList->topLevelItemCount(), 1);
        EXPECT_EQ(dialog.fileList->topLevelItem(0)->text(2), readErrorRow(1700000000u, 676));
        EXPECT_TRUE(boxes.seen.isEmpty()) << boxes.seen.join('\n').toStdString();
    }
    flash_unmount();
}
