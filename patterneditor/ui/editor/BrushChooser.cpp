/*
 * Builds one checkable action per brush, with a picture drawn from the brush's own data, and files
 * it in an action group and on a tab of a single pull-down. The position of an action in the list
 * is the brush's index in the collection, and both directions of the lookup rest on that. Choosing
 * an entry triggers its action; showing a brush as current only marks it.
 */
#include "patterneditor/ui/editor/BrushChooser.h"

#include "bits/BitProfilePicture.h"
#include "patterneditor/canvas/EditorPen.h"
#include "widgets/ComboAction.h"

#include <QAction>
#include <QActionGroup>
#include <QPainter>
#include <QToolBar>

namespace {

// The footprint's samples as shades of blue, empty samples transparent.
QPixmap shapePicture(int brush, int side)
{
    const EditorPen pen(brush, side - 3, 16384); // a pixel of margin all round
    const EditorPen::Data* d = pen.data();
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    const int offset = (side - d->side) / 2, r = d->radius();
    // Opacity grows with the sample's height from just over 64 to 255, so that even low samples
    // can be seen: a height of 8192 gives 64 + 95 = 159. Samples outside the footprint or at 0
    // stay clear.
    for (int y = -r; y <= r; ++y)
        for (int x = -r; x <= r; ++x)
            if (d->isInside(x, y) && d->at(x, y) > 0)
                image.setPixel(x + r + offset, y + r + offset, qRgba(0, 0, 255, 64 + d->at(x, y) * 191 / 16384));
    return QPixmap::fromImage(image);
}

// The profile mirrored about the centre, its base at the bottom.
QPixmap carvingPicture(const QPolygon& curve, int side)
{
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(Qt::blue, 1.5);
    // A cosmetic pen keeps its width of 1.5 pixels even if the painter is scaled for the curve.
    pen.setCosmetic(true);
    p.setPen(pen);
    drawBitProfile(p, curve, side);
    return pixmap;
}

} // namespace

QIcon BrushChooser::brushIcon(int brush)
{
    const EditBrush& b = brushCollection()[size_t(brush)];
    QIcon icon;
    // A carving brush with fewer than four curve points has no profile to draw and gets its
    // footprint instead.
    for (int side : {22, 32})
        icon.addPixmap(b.kind == EditBrush::Carving && b.curve.size() >= 4 ? carvingPicture(b.curve, side)
                                                                           : shapePicture(brush, side));
    return icon;
}

BrushChooser::BrushChooser(QWidget* owner, QActionGroup* shapes, QActionGroup* carving, QToolBar* bar)
    : QObject(owner)
{
    // One pull-down on the toolbar, the shapes on one tab and the carving
    // brushes on the other; choosing one triggers it, and its group tells
    // the window.
    m_combo = new ComboAction(owner, "brushCombo", true, true);
    m_combo->setText(tr("Brush tools"));
    m_combo->groupName = m_combo->text();
    m_combo->insertTab(tr("Standard"), shapes);
    m_combo->insertTab(tr("Carving"), carving);
    connect(m_combo, &ComboAction::selected, m_combo, qOverload<QAction*>(&ComboAction::activate));
    const auto& brushes = brushCollection();
    for (size_t i = 0; i < brushes.size(); ++i) {
        const EditBrush& b = brushes[i];
        const bool carve = b.kind == EditBrush::Carving;
        auto* a = new QAction(brushIcon(int(i)), QObject::tr(b.text), owner);
        a->setObjectName(QLatin1String(b.name) + (carve ? QLatin1String("_CarveAction") : QLatin1String("_PaintAction")));
        a->setCheckable(true);
        (carve ? carving : shapes)->addAction(a);
        m_combo->insert(a, -1, carve ? 1 : 0);
        // Pushed for every brush in turn, so the index here equals the collection's; skipping one
        // would shift all later brushes.
        m_actions.push_back(a);
    }
    ComboAction::addToToolBar(bar, m_combo);
    setCurrent(0);
}

int BrushChooser::brushOf(const QAction* action) const
{
    for (size_t i = 0; i < m_actions.size(); ++i)
        if (m_actions[i] == action)
            return int(i);
    return -1;
}

void BrushChooser::setCurrent(int brush)
{
    // An index outside the list is ignored. The action is checked and the pull-down follows
    // without emitting, so nothing is triggered.
    if (brush >= 0 && size_t(brush) < m_actions.size()) {
        m_actions[size_t(brush)]->setChecked(true);
        m_combo->setCurrent(int(brush), ComboAction::EmitNever);
    }
}
