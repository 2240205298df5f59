// The board settings dialog and its texture grid: the grid's cells and
// clicks, the fields a board fills, the pattern-bit list, textures for the
// surface and the core, and what OK says and works out.
#include "dialogs/board/BoardSettingsDialog.h"
#include "dialogs/board/ImageGridView.h"
#include "foundation/ui/LengthField.h"
#include "tests/common/DialogTestUtil.h"
#include "bits/Bit.h"
#include "views/gl/GLWin.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>

using namespace dialogtest;

namespace {

class BoardSettingsDialogTest : public DialogTest
{
protected:
    // A picture file of the given size and colour in the test's folder; its
    // full path serves as the texture's name.
    QString texture(const QString& name, QSize size = QSize(32, 32), QColor colour = Qt::darkYellow)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    QStringList textures(int count)
    {
        QStringList names;
        for (int i = 0; i < count; ++i)
            names << texture(QStringLiteral("t%1.png").arg(i));
        return names;
    }

    static void press(ImageGridView& grid, int x, int y)
    {
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, QPoint(x, y));
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(BoardSettingsDialogTest, TextureGridCellsAndClicks)
{
    QWidget host;
    host.resize(256, 128);
    QStringList names = textures(10);
    ImageGridView grid(&host, names);
    grid.resize(256, 128);
    EXPECT_EQ(grid.numCols(), 4);
    EXPECT_EQ(grid.numRows(), 3);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QSignalSpy clicked(&grid, &ImageGridView::imageClicked);
    press(grid, 70, 10); // second cell
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.takeFirst().at(0).toString(), names[1]);
    // The third cell of the last row is past the tenth thumbnail.
    grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
    const int lastRowY = 2 * 64 - grid.verticalScrollBar()->value() + 10;
    press(grid, 140, lastRowY);
    EXPECT_EQ(clicked.count(), 0);
    press(grid, 70, lastRowY);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.takeFirst().at(0).toString(), names[9]);

    // Wider: the same thumbnails in 6 columns and 2 rows; a press right of
    // the last column reports nothing.
    grid.resize(384, 128);
    EXPECT_EQ(grid.numCols(), 6);
    EXPECT_EQ(grid.numRows(), 2);
    grid.resize(400, 128);
    grid.verticalScrollBar()->setValue(0);
    press(grid, 390, 10);
    EXPECT_EQ(clicked.count(), 0);
}

TEST_F(BoardSettingsDialogTest, MissingFilesTakeNoCellAndPicturesFillTheirCell)
{
    QWidget host;
    host.resize(256, 128);
    const QString a = texture(QStringLiteral("a.png"));
    // Wide and short: reduced to 64 x 16, then drawn over the whole cell.
    const QString wide = texture(QStringLiteral("wide.png"), QSize(128, 32), Qt::blue);
    ImageGridView grid(&host, {a, m_dir.filePath(QStringLiteral("missing.png")), wide});
    EXPECT_EQ(grid.thumbnailCount(), 2);
    EXPECT_EQ(grid.nameAt(1), wide);
    grid.resize(256, 128);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QSignalSpy clicked(&grid, &ImageGridView::imageClicked);
    press(grid, 70, 10);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.takeFirst().at(0).toString(), wide);
    const QImage shot = grid.viewport()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(64 + 32, 60), QColor(Qt::blue));
}

TEST_F(BoardSettingsDialogTest, FieldsFromTheBoard)
{
    const float glVersion = GLWin::s_glVersion;
    GLWin::s_glVersion = 3.0f;
    BoardSettingsDialog d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Board Settings"));
    EXPECT_FALSE(d.isSizeGripEnabled());
    EXPECT_GE(d.size().width(), 500);
    EXPECT_GE(d.size().height(), 379);

    Board b(128, 3072, 768, 96, Inches, QStringLiteral("flat"));
    b.transitionDepth1 = 0.125;
    b.transitionDepth2 = 0.5;
    d.setBoard(&b, 2);
    d.patternBit = bn16;
    d.show();
    EXPECT_EQ(d.widthBox->text(), QStringLiteral("24.000"));
    EXPECT_EQ(d.heightBox->text(), QStringLiteral("6.000"));
    EXPECT_EQ(d.depthBox->text(), QStringLiteral("0.750"));
    EXPECT_EQ(d.skinThicknessBox->text(), QStringLiteral("0.125"));
    EXPECT_EQ(d.coreThicknessBox->text(), QStringLiteral("0.375"));
    EXPECT_TRUE(d.boardFrame->isVisible());
    EXPECT_FALSE(d.rotaryFrame->isVisible());
    EXPECT_EQ(d.finishComboBox->currentIndex(), 2);
    EXPECT_EQ(d.unitsLabel8->text(), QStringLiteral("in"));
    // Only small ballnose bits are offered; the board's bit is chosen.
    ASSERT_GT(d.patBitBox->count(), 0);
    for (Bit* bit : BoardSettingsDialog::patternBits()) {
        EXPECT_EQ(bit->type, Bit::Ballnose);
        EXPECT_LT(bit->width(), 0.26f);
        EXPECT_FALSE(bit->hidden);
    }
    EXPECT_EQ(d.getPatBit(), d.patternBit);
    // The surface button is down: only the skin thickness can be typed.
    EXPECT_TRUE(d.skinThicknessBox->isEnabled());
    EXPECT_FALSE(d.coreThicknessBox->isEnabled());
    d.coreButton->click();
    EXPECT_FALSE(d.skinThicknessBox->isEnabled());
    EXPECT_TRUE(d.coreThicknessBox->isEnabled());
    // With the core button down a texture goes to the core only.
    const QString oak = texture(QStringLiteral("oak.png"), QSize(32, 32), Qt::red);
    const QString surfaceBefore = d.surfaceTexture;
    d.textureClicked(oak);
    EXPECT_EQ(d.coreTexture, oak);
    EXPECT_EQ(d.surfaceTexture, surfaceBefore);
    d.textureClicked(m_dir.filePath(QStringLiteral("none.png")));
    EXPECT_EQ(d.coreTexture, oak);
    d.tabWidget2->setCurrentIndex(1);
    picture(d, QStringLiteral("dialogs-board-settings"));
    d.hide();

    // Metric and rotary: every unit "cm", one decimal, the rotary frame.
    Board r(50, 1206, 600, 100, Centimeters, QStringLiteral("rotary"));
    r.rotary = true;
    r.partOffDepth = 25;
    d.setBoard(&r, 0);
    d.show();
    for (QLabel* l : {d.unitsLabel1, d.unitsLabel2, d.unitsLabel3, d.unitsLabel4, d.unitsLabel5, d.unitsLabel6,
                      d.unitsLabel7, d.unitsLabel8})
        EXPECT_EQ(l->text(), QStringLiteral("cm"));
    EXPECT_FALSE(d.rotaryFrame->isHidden());
    EXPECT_TRUE(d.boardFrame->isHidden());
    EXPECT_EQ(d.lengthBox->text(), QStringLiteral("12.0"));
    EXPECT_EQ(d.diameterBox->text(), QStringLiteral("4.0"));
    EXPECT_EQ(d.partOffBox->text(), QStringLiteral("1.0"));
    d.hide();
    GLWin::s_glVersion = glVersion;
}

TEST_F(BoardSettingsDialogTest, OldOpenGLShowsOnlyTheSurface)
{
    const float glVersion = GLWin::s_glVersion;
    GLWin::s_glVersion = 1.4f;
    BoardSettingsDialog d;
    EXPECT_FALSE(d.skinThicknessBox->isEnabled());
    EXPECT_FALSE(d.coreThicknessBox->isEnabled());
    EXPECT_FALSE(d.coreButton->isEnabled());
    GLWin::s_glVersion = glVersion;
}

// OK: an untouched size beyond the limits goes through without a word, a
// changed one is refused with its message; the new grid keeps the board's
// resolution and is worked out from the values shown.
TEST_F(BoardSettingsDialogTest, OkChecksOnlyAChangedSize)
{
    BoardSettingsDialog d;
    d.thruCutCheck = [](float, const Bit*) { return true; };
    Board b(128, 150 * 128, 768, 96, Inches, QStringLiteral("long"));
    const auto open = [&] {
        d.setBoard(&b, 0);
        d.measureSystem = 0;
        d.keepResolution = true;
        d.unitsPerMeasure = 128;
        d.width = 150 * 128;
        d.height = 768;
        d.depth = 96;
        d.patternBit = BoardSettingsDialog::patternBits().value(0);
        d.show();
    };
    open();
    d.buttonOk->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_EQ(d.width, 150 * 128);

    open();
    lengthField::setValue(d.widthBox, 160, 3);
    d.buttonOk->click();
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown[0].buttons.contains(QStringLiteral("Retry")));
    EXPECT_TRUE(d.isVisible());
    d.hide();

    // A metric board 7501 cells long shows 150.0 and comes back as 7500.
    Board m(50, 7501, 600, 100, Centimeters, QStringLiteral("metric"));
    d.setBoard(&m, 0);
    d.measureSystem = 1;
    d.unitsPerMeasure = 50;
    d.width = 7501;
    d.height = 600;
    d.depth = 100;
    d.show();
    EXPECT_EQ(d.widthBox->text(), QStringLiteral("150.0"));
    d.buttonOk->click();
    EXPECT_EQ(d.width, 7500);
    EXPECT_EQ(d.height, 600);
    EXPECT_EQ(d.depth, 100);

    // A failed through-cut check keeps the dialog open.
    d.thruCutCheck = [](float, const Bit*) { return false; };
    d.show();
    d.buttonOk->click();
    EXPECT_TRUE(d.isVisible());
    d.hide();
}
