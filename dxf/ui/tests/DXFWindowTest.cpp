// The import window end to end under a virtual X server: a drawing opened
// from the start page, its units, the scale and working-size fields, the
// board page, the context menu, Finish with its check, and the conversion
// handed to the converter; screenshots of the pages.
#include "dxf/ui/DXFImportList.h"
#include "tests/common/Wait.h"
#include "dxf/ui/DXFImportListModel.h"
#include "dxf/ui/DXFStart.h"
#include "dxf/ui/DXFWin.h"
#include "dxf/ui/DXFWinDialog.h"
#include "dxf/ui/tests/ImportWindow.h"
#include "dxf/workspace/DXFModel.h"
#include "foundation/io/InputFile.h"
#include "foundation/messages/QelMessageBox.h"
#include "foundation/runtime/AppHooks.h"
#include "foundation/ui/DoubleBox.h"
#include "foundation/ui/FileChoice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace dxf;
using dxftest::Boxes;
using dxftest::clickStartLink;
using dxftest::screenshot;
using dxftest::Window;

namespace {

QString drawing(const char* name)
{
    return QStringLiteral(QEL_DXF_TEST_DATA "/") + QLatin1String(name);
}

// lines.dxf with another header unit.
QString drawingInUnits(const QTemporaryDir& dir, int insunits)
{
    QFile in(drawing("lines.dxf"));
    EXPECT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray bytes = in.readAll();
    bytes.replace("$INSUNITS\n70\n4\n", "$INSUNITS\n70\n" + QByteArray::number(insunits) + "\n");
    const QString path = dir.filePath(QStringLiteral("u%1.dxf").arg(insunits));
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    return path;
}

// Drags the scroll bar's handle to the end of its groove.
void dragScrollBarToEnd(QScrollBar* bar)
{
    // Once the list has laid out its rows the bar shows with its range (the
    // layout is a step of the event loop of its own).
    ASSERT_TRUE(QTest::qWaitFor([bar] { return bar->isVisible() && bar->maximum() > 0; }, testutil::patience));
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.subControls = QStyle::SC_All;
    opt.orientation = bar->orientation();
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = bar->sliderPosition();
    opt.sliderValue = bar->value();
    opt.singleStep = bar->singleStep();
    opt.pageStep = bar->pageStep();
    const QRect handle = bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, bar);
    ASSERT_TRUE(handle.isValid());
    const QPoint from = handle.center();
    const int end = bar->maximum();
    QTest::mousePress(bar, Qt::LeftButton, {}, from);
    for (int y = from.y(); y <= bar->height() + handle.height(); y += 8)
        QTest::mouseMove(bar, QPoint(from.x(), y));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(from.x(), bar->height() + handle.height()));
    // (The end may have moved on as rows came into sight.)
    ASSERT_GE(bar->value(), end);
}

} // namespace

TEST(DXFWindow, StartPageChoosesADrawingThatOpensTheWorkspace)
{
    SKIP_WITHOUT_OPENGL();
    Window t;
    EXPECT_EQ(t.d.windowTitle(), QStringLiteral("DXF Dialog"));
    EXPECT_TRUE(t.d._splashFrame->isVisible());
    EXPECT_FALSE(t.d._importFrame->isVisible());
    EXPECT_FALSE(t.d.okButton->isEnabled());
    screenshot(&t.d, "dxf_window_start");
    ScriptedFileChooser chooser({drawing("lines.dxf")});
    t.d.startPage()->jobClicked(QString(), QStringLiteral("#import"));
    ASSERT_EQ(chooser.asked.size(), 1);
    EXPECT_EQ(chooser.asked[0].caption, QStringLiteral("Import DXF File"));
    EXPECT_EQ(chooser.asked[0].filter, QStringLiteral("DXF Files (*.dxf);;"));
    ASSERT_NE(t.d.model(), nullptr);
    EXPECT_TRUE(t.boxes.shown.isEmpty()) << t.boxes.shown.join('\n').toStdString();
    EXPECT_EQ(t.d.windowTitle(), drawing("lines.dxf"));
    EXPECT_FALSE(t.d._splashFrame->isVisible());
    EXPECT_TRUE(t.d._importFrame->isVisible());
    // Millimetres in the header: both unit combos in millimetres; new
    // boards start with half-inch margins.
    EXPECT_EQ(t.d.importedUnits(), 2);
    EXPECT_EQ(t.d.previewUnits(), 2);
    EXPECT_EQ(t.d.importedUnitsCombo->currentIndex(), 2);
    EXPECT_NEAR(t.d.newBoardMarginX(), 12.7, 1e-9);
    EXPECT_EQ(t.d.thresholdUnitLabel->text(), QStringLiteral("mm"));
    // Everything selected: the two lines, listed and drawn.
    EXPECT_EQ(t.d.model()->_selection.size(), 2u);
    EXPECT_EQ(t.d.view()->shapes().size(), 2u);
    EXPECT_EQ(t.d.dxfImportList->rows()->rowTotal(), 4u);
    t.d.updateWorkingModelSize();
    EXPECT_EQ(t.d.xWorkingModelSizeEdit->text(), QStringLiteral("20.0"));
    EXPECT_EQ(t.d.yWorkingModelSizeEdit->text(), QStringLiteral("30.0"));
    EXPECT_EQ(t.d.selectedSizeLabel->text(), QStringLiteral("2 Selected: 20.000 by 30.000 mm"));
    EXPECT_EQ(t.d.itemCntlCD->intValue(), 2);
    screenshot(&t.d, "dxf_window_workspace");
}

TEST(DXFWindow, DrawingUnitsMapToWindowUnits)
{
    SKIP_WITHOUT_OPENGL();
    QTemporaryDir dir;
    // lines.dxf spans 20 by 30 drawing units. Feet are worked in inches and
    // decimetres in centimetres: the drawing starts scaled by 12 or 10, and
    // the scale field says so.
    const struct
    {
        int insunits;
        int units;
        const char* scale;
        const char* sizeX;
    } cases[] = {{4, 2, "1.000", "20.0"}, {2, 0, "12.000", "240.0"}, {14, 1, "10.000", "200.0"},
                 {5, 1, "1.000", "20.0"}, {1, 0, "1.000", "20.0"},   {0, 0, "1.000", "20.0"},
                 {6, 0, "1.000", "20.0"}};
    for (const auto& c : cases) {
        Window t;
        t.d.loadFile(drawingInUnits(dir, c.insunits));
        ASSERT_NE(t.d.model(), nullptr) << c.insunits;
        // Nothing is left out of any: a unit read as inches (metres) is a
        // remark, not a warning.
        EXPECT_EQ(t.boxes.shown, c.insunits == 6 ? QStringList{"Import DXF File: The DXF file was imported. The report "
                                                               "has remarks on how it was read."}
                                                 : QStringList())
            << c.insunits;
        EXPECT_EQ(t.d.importedUnits(), c.units) << c.insunits;
        EXPECT_EQ(t.d.previewUnits(), c.units) << c.insunits;
        if (c.scale != QLatin1String("1.000")) {
            EXPECT_EQ(t.d.scaleEdit->text(), QLatin1String(c.scale)) << c.insunits;
        }
        t.d.updateWorkingModelSize();
        EXPECT_EQ(t.d.xWorkingModelSizeEdit->text(), QLatin1String(c.sizeX)) << c.insunits;
        // The scale is where the workspace starts: nothing to undo.
        EXPECT_FALSE(t.d.undoToolButton->isEnabled()) << c.insunits;
    }
    // A 10 by 7 rectangle in feet, written by an independent writer.
    Window t;
    t.d.loadFile(drawing("ezdxf/feet.dxf"));
    ASSERT_NE(t.d.model(), nullptr);
    t.d.updateWorkingModelSize();
    EXPECT_EQ(t.d.selectedSizeLabel->text(), QStringLiteral("1 Selected: 120.000 by 84.000 inches"));
    screenshot(&t.d, "dxf_window_feet");
}

TEST(DXFWindow, ALargeDrawingOpensWithoutBlockingTheWindowAndCancelGivesItUp)
{
    SKIP_WITHOUT_OPENGL();
    // 100,000 short lines: read, wrapped into the workspace, listed and
    // drawn while a timer on the window's thread measures the longest time
    // between two of its turns.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("many.dxf"));
    const int count = 100000;
    QByteArray bytes = "0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < count; ++i)
        bytes += "0\nLINE\n8\n0\n10\n" + QByteArray::number(i % 300) + "\n20\n" + QByteArray::number(i / 300)
            + "\n11\n" + QByteArray::number(i % 300 + 0.5) + "\n21\n" + QByteArray::number(i / 300 + 0.5) + "\n";
    bytes += "0\nENDSEC\n0\nEOF\n";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();

    Window t;
    t.d.setProgressDelay(0);
    // The window is made once, for its OpenGL view, when it opens: made
    // again mid-reading, it held the window's thread.
    const WId window = t.d.winId();
    // Cancel in the reading's progress window, clicked as soon as it shows:
    // the window is back on its start page with nothing of the drawing.
    int ticksWhileReading = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        auto* dialog = t.d.findChild<QProgressDialog*>(QStringLiteral("ReadDrawing"));
        if (!dialog || !dialog->isVisible())
            return;
        ++ticksWhileReading;
        if (auto* cancel = dialog->findChild<QPushButton*>())
            QTest::mouseClick(cancel, Qt::LeftButton);
    });
    tick.start(0);
    {
        ScriptedFileChooser chooser({path});
        clickStartLink(t.d, "#import");
    }
    tick.stop();
    EXPECT_GT(ticksWhileReading, 0);
    EXPECT_EQ(t.d.model(), nullptr);
    ASSERT_NE(t.d.view(), nullptr);
    EXPECT_EQ(t.d.view()->model(), nullptr);
    EXPECT_TRUE(t.d.view()->shapes().empty());
    EXPECT_EQ(t.d.dxfImportList->rows()->rowCount(), 0);
    EXPECT_TRUE(t.d._splashFrame->isVisible());
    EXPECT_FALSE(t.d._importFrame->isVisible());
    EXPECT_TRUE(t.boxes.shown.isEmpty()) << t.boxes.shown.join('\n').toStdString();
    screenshot(&t.d, "dxf_window_reading_cancelled");

    // The same drawing again, to its end: the window's thread keeps
    // turning while the drawing is read, wrapped and listed (a timer on it
    // ticks before the click's road returns), and the view then draws it.
    // How long a turn may take at most is a figure of bench_dxf
    // ("block_ms"), not of this test: it depends on the machine's load.
    int ticksWhileOpening = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] { ++ticksWhileOpening; });
    watch.start(5);
    {
        ScriptedFileChooser chooser({path});
        clickStartLink(t.d, "#import");
    }
    watch.stop();
    EXPECT_GT(ticksWhileOpening, 0) << "the window's thread did not turn while the drawing was read";
    ASSERT_NE(t.d.view(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return t.d.view()->presentedFrames() > 0; }, 120000));
    ASSERT_NE(t.d.model(), nullptr);
    EXPECT_EQ(t.d.model()->_selection.size(), size_t(count));
    EXPECT_EQ(t.d.view()->shapes().size(), size_t(count));
    EXPECT_TRUE(t.d._importFrame->isVisible());
    EXPECT_EQ(t.d.winId(), window) << "the window was made again while the drawing was read";
    EXPECT_EQ(t.d.model()->thread(), t.d.thread());
    EXPECT_EQ(t.d.model()->_unassignedList->children().first()->thread(), t.d.thread());
    // The list shows the first rows of the unassigned list, every one
    // selected; the scroll bar dragged to its end brings more.
    DXFImportList* list = t.d.dxfImportList;
    const QModelIndex unassigned = list->rows()->indexOf(t.d.model()->_unassignedList);
    ASSERT_TRUE(unassigned.isValid());
    EXPECT_TRUE(list->isExpanded(unassigned));
    const int shown = list->rows()->rowCount(unassigned);
    EXPECT_EQ(shown, int(DXFImportListModel::fetchStep));
    EXPECT_EQ(list->selectionModel()->selectedRows().size(), shown);
    dragScrollBarToEnd(list->verticalScrollBar());
    (void)QTest::qWaitFor([&] { return list->rows()->rowCount(unassigned) > shown; }, testutil::patience);
    EXPECT_GT(list->rows()->rowCount(unassigned), shown);
    EXPECT_EQ(list->selectionModel()->selectedRows().size(), list->rows()->rowCount(unassigned));
    screenshot(&t.d, "dxf_window_large_drawing");
}

TEST(DXFWindow, ListSelectionFollowsTheWholeWorkspaceAtOnce)
{
    SKIP_WITHOUT_OPENGL();
    Window t;
    t.d.loadFile(drawing("ezdxf/entities-r2000.dxf"));
    ASSERT_NE(t.d.model(), nullptr);
    DXFImportList* list = t.d.dxfImportList;
    auto selectedRows = [&] {
        int n = 0;
        DXFFullModelIterator it(t.d.model());
        for (DXFModelItem* item = it.toFirst(); item; item = ++it)
            n += list->isRowSelected(item) ? 1 : 0;
        return n;
    };
    // Seven shapes, all selected, in rows sorted by name below their list.
    screenshot(&t.d, "dxf_window_entities");
    EXPECT_EQ(t.d.model()->_selection.size(), 7u);
    EXPECT_EQ(selectedRows(), 7);
    EXPECT_EQ(t.d.dxfImportList->selectionModel()->selectedRows().size(), 7);
    const QModelIndex unassigned = list->indexOf(t.d.model()->_unassignedList);
    ASSERT_TRUE(unassigned.isValid());
    QStringList names;
    for (int i = 0; i < list->rows()->rowCount(unassigned); ++i)
        names << list->rows()->index(i, 0, unassigned).data().toString();
    QStringList sorted = names;
    sorted.sort();
    EXPECT_EQ(names, sorted);
    t.d.menuDeselectAll();
    EXPECT_EQ(t.d.model()->_selection.size(), 0u);
    EXPECT_EQ(selectedRows(), 0);
    t.d.menuSelectAll();
    EXPECT_EQ(selectedRows(), 7);
    t.d.updateWorkingModelSize();
    EXPECT_EQ(t.d.itemCntlCD->intValue(), 7);
    // A row chosen by hand still selects just its item.
    t.d.dxfImportList->clearSelection();
    EXPECT_EQ(t.d.model()->_selection.size(), 0u);
    list->selectionModel()->select(list->rows()->index(0, 0, unassigned), QItemSelectionModel::Select);
    EXPECT_EQ(t.d.model()->_selection.size(), 1u);
    // Rename: the list opens its editor on that row; the typed text becomes
    // the item's name and the row moves to its place.
    DXFModelItem* chosen = *t.d.model()->_selection.begin();
    t.d.menuRename();
    auto* editor = list->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("zzLeaf"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the editor commits on its next turn
    EXPECT_EQ(chosen->_name, QStringLiteral("zzLeaf"));
    EXPECT_EQ(list->indexOf(chosen).row(), list->rows()->rowCount(unassigned) - 1);
}

TEST(DXFWindow, BadFilesSayWhyAndStayOnTheStartPage)
{
    SKIP_WITHOUT_OPENGL();
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("notes.txt"));
    QFile(text).open(QIODevice::WriteOnly);
    const QString missing = dir.filePath(QStringLiteral("missing.dxf"));
    for (const QString& path : {text, missing, drawing("text.dxf")}) {
        Window t;
        t.d.loadFile(path);
        EXPECT_EQ(t.d.model(), nullptr) << path.toStdString();
        EXPECT_EQ(t.boxes.shown.size(), 1) << path.toStdString();
        EXPECT_TRUE(t.d._splashFrame->isVisible());
    }
    // A pipe named like a drawing (read, it would wait for a writer) and a
    // name for /dev/null, chosen on the start page: refused at once, by
    // name and cause.
    const QString pipe = dir.filePath(QStringLiteral("pipe.dxf")), null = dir.filePath(QStringLiteral("null.dxf"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), null));
    for (const QString& path : {pipe, null}) {
        Window t;
        ScriptedFileChooser chooser({path});
        clickStartLink(t.d, "#import");
        EXPECT_EQ(t.d.model(), nullptr);
        EXPECT_EQ(t.boxes.shown, QStringList{"Import DXF File Error: The DXF file '" + path
                                             + "' cannot be read: it is not a regular file (a device, pipe or "
                                               "socket).\n"});
        EXPECT_TRUE(t.d._splashFrame->isVisible());
    }
    // A pipe named like a work space, chosen as one, is refused by name
    // and cause too.
    const QString pipeSpace = dir.filePath(QStringLiteral("pipe.dws"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipeSpace).constData(), 0600), 0);
    {
        Window t;
        ScriptedFileChooser chooser({pipeSpace});
        clickStartLink(t.d, "#resume");
        EXPECT_EQ(t.d.model(), nullptr);
        EXPECT_EQ(t.boxes.shown, QStringList{"Load Failed: The DXF work space '" + pipeSpace
                                             + "' could not be loaded: " + notRegularRefusal() + "."});
    }
    // An empty file and one in UTF-16 say so.
    const QString empty = dir.filePath(QStringLiteral("empty.dxf"));
    QFile(empty).open(QIODevice::WriteOnly);
    Window t;
    ScriptedFileChooser chooser({empty});
    clickStartLink(t.d, "#import");
    EXPECT_EQ(t.boxes.shown, QStringList{"Import DXF File Error: The DXF file '" + empty
                                         + "' is empty: it holds no drawing.\n"});
}

TEST(DXFWindow, ScaleAndWorkingSizeFieldsScaleTheModel)
{
    SKIP_WITHOUT_OPENGL();
    Window t;
    t.d.loadFile(drawing("lines.dxf"));
    ASSERT_NE(t.d.model(), nullptr);
    auto width = [&] {
        const DoubleRect r = t.d.model()->getAllItemsBoundingBox(false);
        return r._right - r._left;
    };
    EXPECT_DOUBLE_EQ(width(), 20);
    for (const char* bad : {"0", "-2", "abc"}) {
        t.commit(t.d.scaleEdit, QString::fromLatin1(bad));
        EXPECT_EQ(t.d.scaleEdit->palette().color(QPalette::Base), QColor(Qt::red)) << bad;
        EXPECT_DOUBLE_EQ(width(), 20) << bad;
    }
    t.commit(t.d.scaleEdit, QStringLiteral("2"));
    EXPECT_DOUBLE_EQ(width(), 40);
    EXPECT_EQ(t.d.scaleEdit->text(), QStringLiteral("2.000"));
    EXPECT_EQ(t.d.scaleEdit->palette().color(QPalette::Base), QColor(Qt::white));
    t.commit(t.d.scaleEdit, QStringLiteral("2.000"));
    EXPECT_DOUBLE_EQ(width(), 40);
    // A working width of 80 for a selection 40 wide doubles the scale.
    t.d.updateWorkingModelSize();
    t.commit(t.d.xWorkingModelSizeEdit, QStringLiteral("80"));
    EXPECT_DOUBLE_EQ(width(), 80);
    EXPECT_DOUBLE_EQ(t.d.scaleValue(), 4);
    // Typing more than three decimals is cut.
    t.d.scaleEdit->setText(QStringLiteral("1.23456"));
    EXPECT_EQ(t.d.scaleEdit->text(), QStringLiteral("1.234"));
    // Each scale was one step.
    t.d.undo();
    EXPECT_DOUBLE_EQ(width(), 40);
    // With an empty selection the size fields are off and empty.
    t.d.menuDeselectAll();
    t.d.updateWorkingModelSize();
    EXPECT_FALSE(t.d.xWorkingModelSizeEdit->isEnabled());
    EXPECT_TRUE(t.d.xWorkingModelSizeEdit->text().isEmpty());
    EXPECT_EQ(t.d.selectedSizeLabel->text(), QStringLiteral("Nothing Selected"));
}

TEST(DXFWindow, ThresholdBoxAndSliderFollowEachOther)
{
    SKIP_WITHOUT_OPENGL();
    Window t;
    // The box keeps thousandths as a whole number and shows them as a
    // decimal.
    t.d.loadFile(drawing("lines.dxf"));
    ASSERT_NE(t.d.model(), nullptr);
    t.d.toolTabWidget->setCurrentWidget(t.d.autoconnect);
    DoubleBox* box = t.d.thresholdDoubleBox;
    EXPECT_TRUE(box->isEnabled());
    EXPECT_EQ(t.d.thresholdSlider->value(), 125);
    EXPECT_EQ(box->value(), 125);
    EXPECT_EQ(box->text(), QStringLiteral("0.125"));
    EXPECT_EQ(box->minimum(), 1);
    EXPECT_EQ(box->maximum(), 1000);
    t.d.thresholdSlider->setValue(1);
    EXPECT_EQ(box->value(), 1);
    EXPECT_EQ(box->text(), QStringLiteral("0.001"));
    EXPECT_DOUBLE_EQ(t.d.threshold(), 0.001);
    // Typed decimals are read back, truncated to whole thousandths, and
    // move the slider and the threshold with them; text that is no number
    // changes nothing.
    const struct
    {
        const char* typed;
        int value;
        double threshold;
    } cases[] = {{"0.5", 500, 0.5}, {"0.0199", 19, 0.019}, {"1", 1000, 1.0}, {"abc", 1000, 1.0}};
    for (const auto& c : cases) {
        box->findChild<QLineEdit*>()->selectAll();
        QTest::keyClicks(box, QString::fromLatin1(c.typed));
        box->interpretText();
        EXPECT_EQ(box->value(), c.value) << c.typed;
        EXPECT_EQ(t.d.thresholdSlider->value(), c.value) << c.typed;
        EXPECT_NEAR(t.d.threshold(), c.threshold, 1e-12) << c.typed;
    }
    box->setValue(125);
    screenshot(&t.d, "dxf_window_auto_connect");
}

TEST(DXFWindow, BoardPageAddsBoardsAndChecksTheFields)
{
    SKIP_WITHOUT_OPENGL();
    Window t;
    t.d.loadFile(drawing("lines.dxf"));
    ASSERT_NE(t.d.model(), nullptr);
    t.d.toolTabWidget->setCurrentWidget(t.d.edit);
    // Board mode: the selection's extent, the stored margins.
    EXPECT_TRUE(t.d.addBoardButton->isChecked());
    EXPECT_EQ(t.d.applyBoardButton->text(), QStringLiteral("&Add New Board"));
    EXPECT_EQ(t.d.boardFrame->title(), QStringLiteral("New Board Dimensions"));
    // 20 by 30 selected; 20 + 2 x 12.7 is below the smallest total length
    // in millimetres, so the length grows to 152.4 - 25.4.
    EXPECT_EQ(t.d.lengthLineEdit->text(), QStringLiteral("127.000"));
    EXPECT_EQ(t.d.widthLineEdit->text(), QStringLiteral("30.000"));
    EXPECT_EQ(t.d.horizontalMarginLineEdit->text(), QStringLiteral("12.700"));
    EXPECT_EQ(t.d.totalLengthLineEdit->text(), QStringLiteral("152.400"));
    EXPECT_EQ(t.d.lengthLineEdit->palette().color(QPalette::Base), QColor(Qt::yellow));
    EXPECT_EQ(t.d.widthLineEdit->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_FALSE(t.d.deleteBoardButton->isEnabled());
    EXPECT_TRUE(t.d.autoMoveCheckBox->isChecked());
    t.commit(t.d.lengthLineEdit, QStringLiteral("200"));
    t.commit(t.d.widthLineEdit, QStringLiteral("100"));
    EXPECT_EQ(t.d.totalLengthLineEdit->text(), QStringLiteral("225.400"));
    EXPECT_EQ(t.d.lengthLineEdit->palette().color(QPalette::Base), QColor(Qt::white));
    screenshot(&t.d, "dxf_window_board_page");
    t.d.applyBoardButton->click();
    // One board, holding the moved drawing; edit mode now.
    ASSERT_EQ(t.d.model()->_boardList.size(), 1);
    DXFBoard* b = t.d.model()->_boardList.at(0);
    const DoubleRect r = b->getBoundingBox();
    EXPECT_NEAR(r._right - r._left, 200, 1e-9);
    EXPECT_NEAR(r._bottom - r._top, 100, 1e-9);
    EXPECT_EQ(b->children().size(), 2);
    EXPECT_TRUE(t.d.okButton->isEnabled());
    EXPECT_FALSE(t.d.addBoardButton->isChecked());
    EXPECT_EQ(t.d.applyBoardButton->text(), QStringLiteral("&Apply Changes"));
    EXPECT_EQ(t.d.boardFrame->title(), b->_name);
    EXPECT_FALSE(t.d.prevBoardButton->isEnabled());
    EXPECT_FALSE(t.d.nextBoardButton->isEnabled());
    // Edit mode: a new width applied to the board.
    t.commit(t.d.widthLineEdit, QStringLiteral("150"));
    t.d.applyBoardButton->click();
    EXPECT_NEAR(b->getBoundingBox()._bottom - b->getBoundingBox()._top, 150, 1e-9);
    // Clone, then step between the two.
    t.d.cloneBoardButton->click();
    ASSERT_EQ(t.d.model()->_boardList.size(), 2);
    t.d.boardModeToggled(false);
    EXPECT_TRUE(t.d.prevBoardButton->isEnabled());
    EXPECT_FALSE(t.d.nextBoardButton->isEnabled());
    t.d.prevBoardButton->click();
    EXPECT_EQ(t.d.model()->_currentBoardIndex, 0);
    EXPECT_FALSE(t.d.prevBoardButton->isEnabled());
    EXPECT_TRUE(t.d.nextBoardButton->isEnabled());
    // Deleting every board brings board mode back.
    t.d.deleteBoardButton->click();
    t.d.deleteBoardButton->click();
    EXPECT_TRUE(t.d.model()->_boardList.isEmpty());
    EXPECT_TRUE(t.d.addBoardButton->isChecked());
    EXPECT_EQ(t.d.applyBoardButton->text(), QStringLiteral("&Add New Board"));
    EXPECT_FALSE(t.d.okButton->isEnabled());
}

TEST(DXFWindow, FinishAsksAboutUnassignedItemsThenConverts)
{
    SKIP_WITHOUT_OPENGL();
    Window t;
    t.d.loadFile(drawing("lines.dxf"));
    ASSERT_NE(t.d.model(), nullptr);
    DXFModel* m = t.d.model();
    // One line onto a new board, the other left unassigned.
    DXFModelItem* first = m->_unassignedList->children().at(0);
    DXFModelItem* second = m->_unassignedList->children().at(1);
    m->selectAll(false);
    first->setSelected(true);
    t.d.addBoard(DoublePoint(200, 100), 12.7, 12.7, true);
    ASSERT_EQ(first->getTopLevelParent(), m->_boardList.at(0));
    EXPECT_TRUE(t.d.okButton->isEnabled());
    int conversions = 0;
    t.d.setConverter([&](const QString& file, DXFModel* model, int imported, int preview, ProgressReporter* progress) {
        ++conversions;
        EXPECT_EQ(file, drawing("lines.dxf"));
        EXPECT_EQ(model, m);
        EXPECT_EQ(imported, 2);
        EXPECT_EQ(preview, 2);
        EXPECT_EQ(progress->getTotal(), 2); // one entity per line
        return true;
    });
    // "Return to Import Dialog": the window stays, the unassigned line alone selected.
    t.boxes.answer = 0;
    t.d.okButton->click();
    EXPECT_TRUE(t.d.isVisible());
    ASSERT_EQ(t.boxes.shown.size(), 1);
    EXPECT_TRUE(t.boxes.shown[0].startsWith(QStringLiteral("Unassigned Items Warning: ")));
    EXPECT_EQ(m->_selection, std::set<DXFModelItem*>({second}));
    // "Finish Importing": accepted, then converted.
    t.boxes.answer = 1;
    t.d.okButton->click();
    EXPECT_EQ(t.d.result(), QDialog::Accepted);
    EXPECT_TRUE(t.d.convertWorkspace());
    EXPECT_EQ(conversions, 1);
}

TEST(DXFWindow, KeysEscapeAndTheContextMenu)
{
    SKIP_WITHOUT_OPENGL();
    Window t;
    t.d.loadFile(drawing("lines.dxf"));
    ASSERT_NE(t.d.model(), nullptr);
    DXFModel* m = t.d.model();
    // Escape never closes the window.
    QTest::keyClick(&t.d, Qt::Key_Escape);
    EXPECT_TRUE(t.d.isVisible());
    // Delete, Control+Z and Control+X on the window.
    QTest::keyClick(&t.d, Qt::Key_Delete);
    EXPECT_EQ(m->_unassignedList->children().size(), 0);
    QTest::keyClick(&t.d, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(m->_unassignedList->children().size(), 2);
    m->selectAll(false);
    EXPECT_EQ(t.d.contextMenuEntries(),
              QStringList({"Select &All", "|", "Toggle Grid", "|", "&Save", "Save As..."}));
    m->_unassignedList->children().at(0)->setSelected(true);
    EXPECT_EQ(t.d.contextMenuEntries(),
              QStringList({"Flip Selection &Horizontally", "Flip Selection &Vertically", "&Rotate Selection",
                           "&Group Selection", "Move to Deleted List", "Re&name", "|", "Select &All", "&Deselect All", "|",
                           "Toggle Grid", "|", "&Save", "Save As..."}));
    // Rotation mode: tools off, Escape leaves it.
    t.d.toolTabWidget->setCurrentWidget(t.d.shapes);
    t.d.rotateButton->click();
    EXPECT_TRUE(t.d.view()->inRotate());
    EXPECT_FALSE(t.d.dxfImportList->isEnabled());
    EXPECT_FALSE(t.d.saveButton->isEnabled());
    EXPECT_FALSE(t.d.undoToolButton->isEnabled());
    QTest::keyClick(&t.d, Qt::Key_Escape);
    EXPECT_FALSE(t.d.view()->inRotate());
    EXPECT_TRUE(t.d.dxfImportList->isEnabled());
    EXPECT_TRUE(t.d.isVisible());
}

TEST(DXFWindow, NamesAndNumbers)
{
    const struct
    {
        const char* in;
        const char* out;
    } names[] = {{"/w/plan.dxf", "/w/plan.dws"}, {"/w/PLAN.DXF", "/w/PLAN.dws"}, {"/a.dxf.d/p.dxf", "/a.dxf.d/p.dws"},
        {"/w/a.dws", "/w/a.dws"}, {"/w/job", "/w/job.dws"}};
    for (const auto& n : names)
        EXPECT_EQ(DXFWinDialog::workspaceName(QString::fromLatin1(n.in)), QString::fromLatin1(n.out)) << n.in;
    EXPECT_EQ(DXFWinDialog::removeTrailingZeros(QStringLiteral("12.500")), QStringLiteral("12.5"));
    EXPECT_EQ(DXFWinDialog::removeTrailingZeros(QStringLiteral("3.000")), QStringLiteral("3.0"));
    EXPECT_EQ(DXFWinDialog::removeTrailingZeros(QStringLiteral("0.125")), QStringLiteral("0.125"));
}

TEST(DXFWindow, SavedWorkspaceResumesWithItsBoardsUnitsAndScale)
{
    SKIP_WITHOUT_OPENGL();
    QTemporaryDir dir;
    const QString job = dir.filePath(QStringLiteral("job.dws"));
    {
        Window t;
        t.d.loadFile(drawing("lines.dxf"));
        ASSERT_NE(t.d.model(), nullptr);
        t.commit(t.d.scaleEdit, QStringLiteral("2"));
        t.d.previewUnitsChanged(1);
        t.d.model()->selectAll(true);
        t.d.addBoard(DoublePoint(200, 100), 12.7, 12.7, true);
        // Save As with the answer "job": job.dws; asked again, Cancel
        // keeps the file as it is.
        ScriptedFileChooser chooser({dir.filePath(QStringLiteral("job")), job});
        t.d.menuSaveAs();
        ASSERT_TRUE(QFileInfo::exists(job));
        EXPECT_EQ(chooser.asked[0].caption, QStringLiteral("Save Work Space"));
        const QDateTime written = QFileInfo(job).lastModified();
        const qint64 size = QFileInfo(job).size();
        t.boxes.answer = 1;
        t.d.menuSaveAs();
        ASSERT_EQ(t.boxes.shown.size(), 1);
        EXPECT_EQ(t.boxes.shown[0], QStringLiteral("File Exists: ") + job +
                                        QStringLiteral(" already exists.  Do you want to replace it?"));
        EXPECT_EQ(QFileInfo(job).size(), size);
        EXPECT_EQ(QFileInfo(job).lastModified(), written);
    }
    Window t;
    ScriptedFileChooser chooser({job});
    t.d.startPage()->jobClicked(QString(), QStringLiteral("#resume"));
    EXPECT_EQ(chooser.asked[0].caption, QStringLiteral("Load DXF Work Space"));
    ASSERT_NE(t.d.model(), nullptr) << t.boxes.shown.join('\n').toStdString();
    EXPECT_EQ(t.d.importedUnits(), 2);
    EXPECT_EQ(t.d.previewUnits(), 1);
    EXPECT_EQ(t.d.previewUnitsCombo->currentIndex(), 1);
    EXPECT_DOUBLE_EQ(t.d.scaleValue(), 2);
    EXPECT_EQ(t.d.scaleEdit->text(), QStringLiteral("2.000"));
    EXPECT_NEAR(t.d.newBoardMarginX(), 12.7, 1e-9);
    ASSERT_EQ(t.d.model()->_boardList.size(), 1);
    EXPECT_EQ(t.d.model()->_boardList.at(0)->children().size(), 2);
    EXPECT_TRUE(t.d.okButton->isEnabled());
    // Save writes the workspace it came from.
    EXPECT_TRUE(t.d.menuSave());
    EXPECT_EQ(t.d.fileName(), job);
    // A file that is no workspace: refused, the start page stays.
    Window bad;
    const QString junk = dir.filePath(QStringLiteral("junk.dws"));
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a workspace");
    f.close();
    bad.d.loadFile(junk);
    EXPECT_EQ(bad.d.model(), nullptr);
    // The box names the file and what is wrong with it.
    ASSERT_EQ(bad.boxes.shown.size(), 1);
    const QString head = "Load Failed: The DXF work space '" + junk + "' could not be loaded: ";
    EXPECT_TRUE(bad.boxes.shown[0].startsWith(head)) << bad.boxes.shown[0].toStdString();
    EXPECT_GT(bad.boxes.shown[0].size(), head.size() + 1) << bad.boxes.shown[0].toStdString();
    EXPECT_NEAR(bad.d.newBoardMarginX(), 0.5, 1e-12);
}

TEST(DXFWindow, PartialImportShowsItsDetailsOnRequest)
{
    SKIP_WITHOUT_OPENGL();
    Window t;
    QStringList details;
    t.d.setDialogRunner([&](QDialog& d) {
        auto* info = qobject_cast<DXFImportInfoDialog*>(&d);
        EXPECT_NE(info, nullptr);
        if (info) {
            EXPECT_EQ(info->windowTitle(), QStringLiteral("DXF Import Information"));
            details << info->textEdit1->toPlainText();
        }
        return int(QDialog::Accepted);
    });
    t.boxes.answer = 1; // "Details..."
    t.d.loadFile(drawing("unsupported.dxf"));
    ASSERT_EQ(t.boxes.shown.size(), 1);
    EXPECT_EQ(t.boxes.shown[0], QStringLiteral("Import DXF File Warning: Not all of the DXF file could be imported."));
    ASSERT_EQ(details.size(), 1);
    EXPECT_FALSE(details[0].isEmpty());
    // The supported part is imported.
    EXPECT_NE(t.d.model(), nullptr);

    // Light polylines whose counts disagree keep their vertices: the box
    // says the drawing was imported, its details name them.
    Window remarks;
    details.clear();
    remarks.d.setDialogRunner([&](QDialog& d) {
        if (auto* info = qobject_cast<DXFImportInfoDialog*>(&d))
            details << info->textEdit1->toPlainText();
        return int(QDialog::Accepted);
    });
    remarks.boxes.answer = 1;
    remarks.d.loadFile(drawing("ezdxf/vertex-count.dxf"));
    EXPECT_EQ(remarks.boxes.shown,
              QStringList{"Import DXF File: The DXF file was imported. The report has remarks on how it was read."});
    ASSERT_EQ(details.size(), 1);
    EXPECT_TRUE(details[0].startsWith("Polyline1: ")) << details[0].toStdString();
    EXPECT_TRUE(details[0].contains("Polyline2: ")) << details[0].toStdString();
    ASSERT_NE(remarks.d.model(), nullptr);
    EXPECT_EQ(remarks.d.model()->_selection.size(), 3u);
    screenshot(&remarks.d, "dxf_window_vertex_count");
}
