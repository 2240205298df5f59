// The card roads from the main window's actions, on an emulated card image:
// a project opened in its document window goes to the card through "Upload"
// and shows in the card manager.
#include "machine/card/CardLink.h"
#include "machine/card/EmulatedProgrammer.h"
#include "machine/card/FlashFs.h"
#include "machine/program/ProgramReader.h"
#include "machineroads/ui/FlashDialog.h"
#include "machineroads/ui/MachineRoads.h"
#include "machineroads/upload/CardRoads.h"
#include "model/board/Board.h"
#include "model/board/ProjectFile.h"
#include "model/compile/DemoBoard.h"
#include "shell/mainwindow/MainForm.h"
#include "shell/window/tests/ShellTestUtil.h"

#include <QComboBox>
#include <QLabel>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

using namespace shelltest;

// Sends a demo project through the main window's upload to a card kept in an image file, looks it
// up in the card manager, then reads the image back with the flash calls alone. The emulated card
// has to be in place before the window's actions run, and it is dropped before the image is loaded
// a second time, so the last checks see what reached the disk.
TEST(MachineRoadWiring, FromTheWindowsUploadToAFileOnTheEmulatedCard)
{
    // The document window holds OpenGL views: this runs on a (virtual) X server.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "document windows hold OpenGL views (run under xvfb-run)";
    PrivateHome home;
    BoxRecorder boxes;
    QTemporaryDir dir;
    // The path reaches the emulation through the environment, which is needed only for the one
    // call below and is cleared right after it.
    const QString image = dir.filePath("card.img");
    qputenv("QEL_CARD_IMAGE", QFile::encodeName(image));
    flash_reset();
    ASSERT_TRUE(useEmulatedCardIfConfigured());
    qunsetenv("QEL_CARD_IMAGE");

    DemoBoardOptions options;
    options.cellsPerInch = 16;
    options.reliefs = 2;
    // The base name "demo" comes back three times: in the status bar text, as the row in the card
    // manager and as the name looked up on the card.
    const QString project = dir.filePath("demo.mpc");
    {
        std::unique_ptr<Board> demo = buildDemoBoard(options);
        QString error;
        ASSERT_TRUE(ProjectFile::save(*demo, project, &error)) << error.toStdString();
    }
    MainForm w(false);
    w.resize(1000, 750);
    w.show();
    ASSERT_TRUE(w.fileOpen(project, true));
    ASSERT_NE(w.activeWin(), nullptr);
    QStringList shown;
    QStringList rows;
    QObject::connect(w.machineRoads(), &MachineRoads::dialogShown, [&](QWidget* d) {
        shown << d->windowTitle();
        // The zero timer puts the answer off until the dialog's own event loop runs. With the
        // dialog as context, the call is dropped if the dialog is gone by then.
        QTimer::singleShot(0, d, [d, &rows] {
            auto* f = qobject_cast<FlashDialog*>(d);
            ASSERT_TRUE(f);
            if (f->displayType() == DisplayType::Upload) {
                screenshot::save(d->grab().toImage(), "window_upload");
                f->qualityBox->setCurrentIndex(0);
                f->accept();
                return;
            }
            for (int i = 0; i < f->fileList->topLevelItemCount(); ++i)
                rows << f->fileList->topLevelItem(i)->text(0);
            f->fileList->setCurrentItem(f->fileList->topLevelItem(0));
            f->delayInput(f->fileList->topLevelItem(0));
            f->itemClicked();
            screenshot::save(d->grab().toImage(), "window_card_manager");
            d->close();
        });
    });
    // Qt ignores trigger() on a disabled action, so the action is switched on by hand first.
    w.fileUploadAction->setEnabled(true);
    w.fileUploadAction->trigger();
    EXPECT_EQ(shown, QStringList({"Upload Project"}));
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.boxes.join('\n').toStdString();
    // The window says that the program is on the card, with the estimate
    // the dialog showed for the quality chosen.
    EXPECT_TRUE(w.statusBarTasks().label()->text().startsWith(
        QStringLiteral("\"demo\" was written to the memory card (estimated carving time ")))
        << w.statusBarTasks().label()->text().toStdString();
    screenshot::save(w.grab().toImage(), "window_after_upload");
    w.fileFlashAction->setEnabled(true);
    w.fileFlashAction->trigger();
    EXPECT_EQ(shown, QStringList({"Upload Project", "Flash Manager"}));
    EXPECT_EQ(rows, QStringList({"demo"}));

    // The image on disk holds the program with quality 1 ("Draft").
    forgetEmulatedCard();
    flash_reset();
    auto card = EmulatedCard::load(image);
    ASSERT_TRUE(card);
    // The factory holds a plain pointer while `card` keeps ownership, so it must be cleared before
    // `card` goes out of scope.
    EmulatedCard* raw = card.get();
    FLS_setTransportFactory([raw] { return raw->transport(); });
    ASSERT_EQ(flash_mount(), 0);
    int address = 0;
    ASSERT_EQ(flash_findname("demo", FLASH_TYPE_PROJECT, &address), 0);
    file_info info;
    ASSERT_EQ(flash_stat(address, &info), 0);
    // Sized from the file's own record, so that a single read can take the whole program.
    QByteArray bytes(qsizetype(info.size), '\0');
    file_handle fh;
    ASSERT_EQ(flash_open(address, &fh), 0);
    int n = int(bytes.size());
    ASSERT_EQ(flash_read(&fh, bytes.data(), &n), 0);
    flash_close(&fh);
    cutprogram::Program program;
    QString error;
    EXPECT_TRUE(cutprogram::readProgram(bytes, &program, &error)) << error.toStdString();
    // The first entry of the quality box, index 0, is stored as 1 in byte 42.
    EXPECT_EQ(uint8_t(bytes[42]), 1);
    EXPECT_GT(program.metadata.times[0], 0u);
    flash_unmount();
    // Unmounting comes first, while the transport still has its card behind it.
    FLS_setTransportFactory({});
    flash_reset();
}
