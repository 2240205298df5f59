/*
 * Checks the shared cursors: their XPM pictures and hot spots, the standard shapes of those
 * without a picture, how a cursor spreads over a widget tree, and what the views show. Each test
 * starts with initCursors, so none depends on another having run first. The last one also installs
 * the cursors for the views and takes the provider away again at its end.
 */
#include "widgets/Cursors.h"
#include "shell/window/tests/ShellTestUtil.h"
#include "views/area/ViewCursors.h"

#include <QDialog>
#include <QDockWidget>
#include <QLineEdit>
#include <QMainWindow>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>
#include <cstring>

TEST(Cursors, ImagesSizesColoursAndHotSpots)
{
    initCursors();
    struct Case
    {
        // A reference, so the table looks at the shared cursor itself and not at a copy.
        const SharedCursor& cursor;
        const char* const* image;
        int size, colours, hotX, hotY; // hot spot -1: the centre
    };
    const Case cases[] = {
        {magCursor, mag_xpm, 32, 4, 11, 11},
        {magMinusCursor, magminus_xpm, 32, 3, 11, 11},
        {magPlusCursor, magplus_xpm, 32, 3, 11, 11},
        {magZoomCursor, magzoom_xpm, 32, 5, 11, 11},
        {mergeCursor, mergeptr_xpm, 32, 3, 3, 4},
        {badPtrCursor, badptr_xpm, 32, 3, 3, 4},
        {dropperCursor, dropper_xpm, 32, 3, 8, 22},
        {moveCursor, movecursor_xpm, 32, 3, 15, 15},
        {attachCursor, uparrowcursor_xpm, 32, 3, 15, 6},
        {crosshairCursor, crosshair_xpm, 32, 3, -1, -1},
        {crosshair_plusCursor, crosshair_plus_xpm, 32, 3, -1, -1},
        {crosshair_minusCursor, crosshair_minus_xpm, 32, 3, -1, -1},
        {magicwandCursor, magicwandtool_xpm, 32, 4, 6, 8},
        {magicwand_plusCursor, magicwandtool_plus_xpm, 32, 5, 6, 8},
        {magicwand_minusCursor, magicwandtool_minus_xpm, 32, 4, 6, 8},
        {filltoolCursor, filltool_xpm, 32, 3, 2, 20},
        {rotateCursor, rotate_xpm, 32, 3, -1, -1},
        {panCursor, pan_tilt_xpm, 32, 3, -1, -1},
        {smallPanCursor, small_pan_tilt_xpm, 32, 4, -1, -1},
        {queryCursor, queryselectcursor_xpm, 32, 3, -1, -1},
        {toggleTangentCursor, toggletangentcursor_xpm, 16, 19, 8, 0},
    };
    for (const Case& c : cases) {
        // Adds the image's header to a failure message, which would otherwise not tell which row
        // of the table failed.
        SCOPED_TRACE(c.image[0]);
        int w = 0, h = 0, n = 0, cpp = 0, hx = -1, hy = -1;
        // An XPM's first string gives width, height, number of colours, characters per pixel and,
        // optionally, the hot spot. The magCursor row therefore expects six fields, 32 32 4 1 11
        // 11, while crosshairCursor with its -1 expects four, 32 32 3 1.
        const int fields = std::sscanf(c.image[0], "%d %d %d %d %d %d", &w, &h, &n, &cpp, &hx, &hy);
        EXPECT_EQ(fields, c.hotX < 0 ? 4 : 6);
        EXPECT_EQ(w, c.size);
        EXPECT_EQ(h, c.size);
        // The count also locates the pixel rows: string 0 is the header and strings 1 to n are the
        // colours. With n = 3 and h = 32 the rows are strings 4 to 35.
        EXPECT_EQ(n, c.colours);
        // One character per pixel is what lets a row's string length be compared with the width
        // below.
        EXPECT_EQ(cpp, 1);
        const QCursor& cur = c.cursor;
        EXPECT_EQ(cur.shape(), Qt::BitmapCursor);
        EXPECT_EQ(cur.pixmap().size(), QSize(c.size, c.size));
        // No hot spot in the image: the centre.
        const QPoint want = c.hotX < 0 ? QPoint(c.size / 2, c.size / 2) : QPoint(c.hotX, c.hotY);
        // For a 32-pixel image without a hot spot the expected point is 32 / 2 = 16 both ways; the
        // 16-pixel toggleTangentCursor names its own, (8, 0).
        EXPECT_EQ(cur.hotSpot(), want);
        // Every colour the header promises is defined and the rows are whole.
        for (int i = 0; i < h; ++i)
            EXPECT_EQ(int(std::strlen(c.image[1 + n + i])), w);
    }
}

TEST(Cursors, CursorsWithoutImagesKeepTheirShapes)
{
    initCursors();
    // Pointers, so that the pairs do not copy the cursors.
    const std::pair<const SharedCursor*, Qt::CursorShape> cases[] = {
        {&fDiagCursor, Qt::SizeFDiagCursor}, {&bDiagCursor, Qt::SizeBDiagCursor},
        {&horCursor, Qt::SizeHorCursor},     {&verCursor, Qt::SizeVerCursor},
        {&vertexCursor, Qt::PointingHandCursor}, {&myArrowCursor, Qt::ArrowCursor},
        {&busyCursor, Qt::WaitCursor},       {&myForbiddenCursor, Qt::ForbiddenCursor},
    };
    for (auto [cursor, shape] : cases)
        EXPECT_EQ(cursor->shape(), shape);
}

TEST(Cursors, WidgetTreesKeepTheirOwnCursors)
{
    initCursors();
    QDialog d;
    auto* layout = new QVBoxLayout(&d);
    auto* edit = new QLineEdit(&d); // shows an I-beam of its own
    auto* button = new QPushButton(QStringLiteral("OK"), &d);
    auto* inner = new QWidget(&d);
    auto* innerEdit = new QLineEdit(inner);
    inner->setCursor(Qt::CrossCursor); // neither it nor its children change
    layout->addWidget(edit);
    layout->addWidget(button);
    layout->addWidget(inner);
    setWidgetCursors(&d, busyCursor);
    EXPECT_EQ(d.cursor().shape(), Qt::WaitCursor);
    // In Qt a child widget without a cursor of its own reports its parent's, so this holds whether
    // the call sets the button or only the dialog.
    EXPECT_EQ(button->cursor().shape(), Qt::WaitCursor);
    EXPECT_EQ(edit->cursor().shape(), Qt::IBeamCursor);
    EXPECT_EQ(inner->cursor().shape(), Qt::CrossCursor);
    // The I-beam is the line edit's own, so it shows neither the dialog's wait cursor nor the
    // cross of its parent.
    EXPECT_EQ(innerEdit->cursor().shape(), Qt::IBeamCursor);

    QMainWindow main;
    auto* dock = new QDockWidget(QStringLiteral("Carvings"), &main);
    auto* dockButton = new QPushButton(dock);
    dock->setWidget(dockButton);
    // The dock is attached, not floating. A floating dock is a window, and a window without a
    // cursor of its own reports the arrow, not its parent's cursor.
    main.addDockWidget(Qt::LeftDockWidgetArea, dock);
    setMainCursors(&main, panCursor);
    // BitmapCursor says only that the cursor is a picture; which picture it is is not compared
    // here.
    EXPECT_EQ(main.cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(dockButton->cursor().shape(), Qt::BitmapCursor);
}

TEST(Cursors, TheViewsShowTheProgramsCursors)
{
    initCursors();
    installViewCursors();
    EXPECT_EQ(viewCursor(ViewCursor::Pan).shape(), Qt::BitmapCursor);
    // The hot spots here agree with the table in the first test: pan has none in its image, so it
    // gets the centre, (16, 16).
    EXPECT_EQ(viewCursor(ViewCursor::Pan).hotSpot(), QPoint(16, 16));
    EXPECT_EQ(viewCursor(ViewCursor::MagZoom).hotSpot(), QPoint(11, 11));
    EXPECT_EQ(viewCursor(ViewCursor::Move).hotSpot(), QPoint(15, 15));
    EXPECT_EQ(viewCursor(ViewCursor::Arrow).shape(), Qt::ArrowCursor);
    // The board canvas's editing cursors: three pictures, two standard
    // shapes.
    EXPECT_EQ(viewCursor(ViewCursor::Attach).shape(), Qt::BitmapCursor);
    EXPECT_EQ(viewCursor(ViewCursor::Attach).hotSpot(), QPoint(15, 6));
    EXPECT_EQ(viewCursor(ViewCursor::Query).shape(), Qt::BitmapCursor);
    EXPECT_EQ(viewCursor(ViewCursor::Query).hotSpot(), QPoint(16, 16));
    EXPECT_EQ(viewCursor(ViewCursor::ToggleTangent).shape(), Qt::BitmapCursor);
    EXPECT_EQ(viewCursor(ViewCursor::ToggleTangent).hotSpot(), QPoint(8, 0));
    EXPECT_EQ(viewCursor(ViewCursor::Vertex).shape(), Qt::PointingHandCursor);
    EXPECT_EQ(viewCursor(ViewCursor::Forbidden).shape(), Qt::ForbiddenCursor);
    // Without a provider the views fall back to standard shapes, so Move changes from a picture to
    // SizeAllCursor. The reset also keeps the provider from reaching later tests, and since EXPECT
    // does not leave the test, it runs even after a failed check above.
    setViewCursorProvider(nullptr);
    EXPECT_EQ(viewCursor(ViewCursor::Move).shape(), Qt::SizeAllCursor);
}
