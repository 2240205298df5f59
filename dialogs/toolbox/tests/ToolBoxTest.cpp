// The floating tool box's grid and the image view's fit and zoom limits.
#include "tests/common/DialogTestUtil.h"
#include "dialogs/toolbox/ToolBox.h"

#include <QMainWindow>
#include <QToolButton>
#include <QWheelEvent>

namespace {

// The grid as text: "name@row,col" for each button.
QStringList cells(const ToolBox& box)
{
    QStringList out;
    QGridLayout* g = box.grid();
    // Without a grid the loop doesn't run and the list is empty.
    for (int i = 0; g && i < g->count(); ++i) {
        int r, c, rs, cs;
        g->getItemPosition(i, &r, &c, &rs, &cs);
        out << g->itemAt(i)->widget()->objectName() + QStringLiteral("@%1,%2").arg(r).arg(c);
    }
    return out;
}

QStringList line(const ToolBox& box)
{
    // Hidden actions are left out, so this shows what the docked toolbar displays, with "|" for a
    // separator.
    QStringList out;
    for (QAction* a : box.actions())
        if (a->isVisible())
            out << (a->isSeparator() ? QStringLiteral("|") : a->objectName());
    return out;
}

void wheel(ImageView& v, int delta)
{
    QWheelEvent e(QPointF(0, 0), QPointF(0, 0), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    // Wheel events of a scroll area arrive at its viewport, which passes them on to wheelEvent().
    QCoreApplication::sendEvent(v.viewport(), &e);
}

} // namespace

TEST(ToolBoxTest, GridWhileFloating)
{
    QMainWindow window;
    ToolBox box(QStringLiteral("Tools"), &window, Qt::TopToolBarArea);
    for (const char* name : {"A", "B"})
        box.addAction(QLatin1String(name))->setObjectName(QLatin1String(name));
    box.addSeparator();
    box.addAction(QStringLiteral("C"))->setObjectName(QStringLiteral("C"));

    // The slot is called directly, so the window needs neither showing nor dragging.
    box.newPlace(true);
    EXPECT_TRUE(box.isColumned());
    EXPECT_EQ(cells(box), (QStringList{"A_action_button@0,0", "B_action_button@0,1", "C_action_button@1,0"}));
    // An action added while floating joins the grid.
    auto* d = new QAction(QStringLiteral("D"), &box);
    // The name must be set before addAction(), because the grid is rebuilt inside that call and
    // the button takes its name from the action then. A, B and C could be named afterwards since
    // no grid existed yet.
    d->setObjectName(QStringLiteral("D"));
    box.addAction(d);
    EXPECT_EQ(cells(box).last(), QStringLiteral("D_action_button@1,1"));

    box.newPlace(false);
    EXPECT_FALSE(box.isColumned());
    // Docking brings the separator back and leaves D at the end of the line, where it was added.
    EXPECT_EQ(line(box), (QStringList{"A", "B", "|", "C", "D"}));
}

TEST(ToolBoxTest, ImageFitsAndZoomsWithinItsLimits)
{
    ImageView v;
    QImage image(200, 100, QImage::Format_ARGB32);
    image.fill(Qt::red);
    v.setImage(image, QSize(400, 400));
    EXPECT_DOUBLE_EQ(v.fitScale(), 2.0);
    EXPECT_DOUBLE_EQ(v.zoom(), 2.0);
    EXPECT_DOUBLE_EQ(v.transform().m11(), 2.0);
    // Six steps take 2 to 128, which is 64 times the fit; the other four must be refused.
    for (int i = 0; i < 10; ++i)
        wheel(v, 120);
    EXPECT_DOUBLE_EQ(v.zoom(), 128.0);
    EXPECT_DOUBLE_EQ(v.transform().m11(), 128.0);
    // Six steps return to 2, and halving further would fall below the fit.
    for (int i = 0; i < 10; ++i)
        wheel(v, -120);
    EXPECT_DOUBLE_EQ(v.zoom(), 2.0);
    EXPECT_DOUBLE_EQ(v.transform().m11(), 2.0);
    // The checkerboard: 8-pixel squares in two blues.
    const QImage tile = ImageView::checkerboard().toImage();
    EXPECT_EQ(tile.pixelColor(0, 0), QColor(150, 180, 220));
    EXPECT_EQ(tile.pixelColor(8, 0), QColor(180, 200, 230));
}
