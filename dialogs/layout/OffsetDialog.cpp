/*
 * Turns the fields of the copy offset form into a list of cell displacements and paints a scaled
 * picture of the result. One static function does the layout arithmetic, and both the preview and
 * the accepted result go through it, so what is painted matches what is handed out. The opener
 * gives the face and its cells per unit first, then the carvings, because adding a carving derives
 * the starting spacings from that scale. After that, changes in the form end in a repaint request,
 * and the preview's paint event is caught by an event filter that reads the fields afresh.
 */
#include "dialogs/layout/OffsetDialog.h"
#include "dialogs/common/DialogUtil.h"
#include "foundation/ui/LengthField.h"
#include "foundation/settings/QelSettings.h"
#include "model/board/Board.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>
#include <cmath>

namespace {

// Whole cells from a length: rounded half up, then cut toward zero.
int cells(double length, int upm)
{
    return int(std::trunc(length * upm + 0.5));
}

// Pixel rounding for the preview, in float like the scale it is used with: 2.5 gives 3.
int r(float v)
{
    return int(std::trunc(v + 0.5f));
}

} // namespace

// Two copies along x, one row along y, spacings of 10 and 20 cells and an indent of 5 give (10,0)
// (20,0), then (5,20) (15,20) (25,20): two rows of three places less the source's own.
QList<OffsetDialog::CopyInfo> OffsetDialog::offsets(const Layout& l, int upm)
{
    // Lengths become whole cells before they are multiplied, so that the steps stay equal: 0.33 at
    // 128 cells per unit is 42, and the third column lies at 126, not at 127 as 0.99 rounded by
    // itself would.
    const int a = cells(l.hSpacing, upm);
    const int b = cells(l.vSpacing, upm);
    const int c = cells(l.indent, upm);
    const int sx = l.hReverse ? -1 : 1;
    const int sy = l.vReverse ? -1 : 1;
    QList<CopyInfo> list;
    for (int i = 0; i <= l.vCopies; ++i) {
        // The source's row has no indent in either mode. With an indent of 5, rows 1, 2 and 3 get
        // 5, 0, 5 when alternating and 5, 10, 15 when adding up.
        const int indent = l.alternate ? (i % 2 ? c : 0) : i * c;
        // Row 0 starts at column 1 because column 0 there is the source itself; later rows start
        // at 0. The sign covers indent and column together, so a reversed layout is a true mirror
        // image.
        for (int j = i == 0 ? 1 : 0; j <= l.hCopies; ++j)
            list.append(CopyInfo{sx * (indent + j * a), sy * (i * b)});
    }
    return list;
}

bool OffsetDialog::ask(const CarvingCommands::OffsetRequest& request, const Board* board,
                       std::vector<std::pair<Dim, Dim>>* offsets, QWidget* parent,
                       const std::function<int(QDialog&)>& run)
{
    OffsetDialog d(board, parent);
    // Must come before the carvings are added: their sizes are divided by this scale to raise the
    // spacings.
    d.setPreviewSize(request.face.width(), request.face.height(), request.upm);
    for (const QRect& r : request.objects)
        d.addPreviewObject(r.x(), r.y(), r.width(), r.height());
    QPixmap tile;
    // A texture that fails to load leaves the pixmap null, and the preview then falls back to a
    // plain colour.
    tile.load(QelSettings::texturePath(QelSettings::defaultTexture()));
    d.setPreviewTile(tile);
    if ((run ? run(d) : d.exec()) != QDialog::Accepted)
        return false;
    // The list is computed from the fields after the dialog has ended, and replaces what the
    // caller's vector held. On Cancel the vector is left as it was; a null pointer asks for the
    // answer alone.
    if (offsets) {
        offsets->clear();
        for (const CopyInfo& c : d.copyList())
            offsets->emplace_back(Dim(c.x), Dim(c.y));
    }
    return true;
}

OffsetDialog::OffsetDialog(const Board* board, QWidget* parent, const char* name, bool modal)
    : VOffsetDialog(parent, name, modal)
{
    // Without a board the labels keep the inch text that the base form gave them.
    if (board) {
        const QString unit = dialogutil::unitName(board->measureSystem == Centimeters);
        for (QLabel* l : {hSpacingUnits, vSpacingUnits, vIndentUnits})
            l->setText(unit);
    }
    // The preview is a plain widget with no painting of its own, so its paint events are handled
    // in eventFilter(). The first activate() call always repaints, as the remembered state starts
    // at -1, which no combination of boxes gives.
    preview->installEventFilter(this);
    activate();
}

OffsetDialog::~OffsetDialog() = default;

void OffsetDialog::setPreviewSize(int width, int height, int unitsPerUnit)
{
    m_previewWidth = width;
    m_previewHeight = height;
    m_unitsPerUnit = unitsPerUnit;
    drawPreview();
}

void OffsetDialog::addPreviewObject(int x, int y, int width, int height)
{
    // QRect's second corner is inclusive, hence the -1: x 10 and width 5 cover cells 10 to 14.
    m_objects.append(QRect(QPoint(x, y), QPoint(x + width - 1, y + height - 1)));
    // The spacings grow to the largest width and height seen and never shrink here. A carving 256
    // cells wide at 128 per unit asks for at least 2.0, where neighbouring copies touch without
    // overlapping.
    if (m_unitsPerUnit > 0) {
        const double w = double(width) / m_unitsPerUnit;
        const double h = double(height) / m_unitsPerUnit;
        if (w > lengthField::value(hSpacingBox))
            lengthField::setValue(hSpacingBox, w, 3);
        if (h > lengthField::value(vSpacingBox))
            lengthField::setValue(vSpacingBox, h, 3);
    }
    drawPreview();
}

void OffsetDialog::setPreviewTile(const QPixmap& tile)
{
    m_tile = tile;
    drawPreview();
}

// On failure the tile set before stays in use.
bool OffsetDialog::setPreviewTile(const QString& name)
{
    QPixmap tile;
    if (!tile.load(QStringLiteral(":/") + name))
        return false;
    setPreviewTile(tile);
    return true;
}

// The count box cannot show 0, so an unticked direction is what yields 0 copies; the box keeps its
// number for when the direction is ticked again.
int OffsetDialog::hCopies() const
{
    return hCheckbox->isChecked() ? hCountBox->value() : 0;
}

int OffsetDialog::vCopies() const
{
    return vCheckbox->isChecked() ? vCountBox->value() : 0;
}

double OffsetDialog::hSpacing() const
{
    return lengthField::value(hSpacingBox);
}

double OffsetDialog::vSpacing() const
{
    return lengthField::value(vSpacingBox);
}

// Does not look at the vertical check box: with no vertical copies there is just the source's row,
// which has no indent.
double OffsetDialog::vIndent() const
{
    return vIndentCheckbox->isChecked() ? lengthField::value(vIndentBox) : 0;
}

bool OffsetDialog::vIndentAlt() const
{
    return vIndentAltCheckbox->isChecked();
}

bool OffsetDialog::hReverse() const
{
    return hReverseCheckbox->isChecked();
}

bool OffsetDialog::vReverse() const
{
    return vReverseCheckbox->isChecked();
}

OffsetDialog::Layout OffsetDialog::layout() const
{
    return Layout{hCopies(), vCopies(), hSpacing(), vSpacing(), vIndent(), vIndentAlt(), hReverse(), vReverse()};
}

// The reference is to a member that the next call overwrites, so copy the list to keep it.
// Painting computes its own list and leaves this one alone.
const QList<OffsetDialog::CopyInfo>& OffsetDialog::copyList()
{
    m_copies = offsets(layout(), m_unitsPerUnit);
    return m_copies;
}

void OffsetDialog::activate()
{
    const bool h = hCheckbox->isChecked();
    const bool v = vCheckbox->isChecked();
    // The indent fields need both boxes ticked. The indent box keeps its tick while the vertical
    // copies are off, so the fields come back with them.
    const bool indent = v && vIndentCheckbox->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{hCountLabel, hCountBox, hSpacingLabel, hSpacingBox,
                                                      hSpacingUnits, hReverseCheckbox})
        w->setEnabled(h);
    for (QWidget* w : std::initializer_list<QWidget*>{vCountLabel, vCountBox, vSpacingLabel, vSpacingBox,
                                                      vSpacingUnits, vIndentCheckbox, vReverseCheckbox})
        w->setEnabled(v);
    for (QWidget* w : std::initializer_list<QWidget*>{vIndentBox, vIndentUnits, vIndentAltCheckbox})
        w->setEnabled(indent);
    buttonOk->setEnabled(h || v);
    // One bit for each condition: horizontal 1, vertical 2, indent 4, so vertical copies with an
    // indent give 6.
    const int state = int(h) | int(v) << 1 | int(indent) << 2;
    if (state != m_groupState) {
        m_groupState = state;
        update();
        drawPreview();
    }
}

void OffsetDialog::drawPreview()
{
    preview->update();
}

void OffsetDialog::help()
{
    dialogutil::openHelp(HelpTopic::CopyOffset);
}

// A painter may be opened on the preview here because the filter runs during that widget's own
// paint event; returning true ends the event.
bool OffsetDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == preview && event->type() == QEvent::Paint) {
        QPainter p(preview);
        paintPreview(p, preview->size());
        return true;
    }
    return VOffsetDialog::eventFilter(watched, event);
}

void OffsetDialog::paintPreview(QPainter& p, const QSize& size)
{
    if (m_previewWidth <= 0 || m_previewHeight <= 0)
        return;
    // The smaller ratio fits the whole face in and the rest is split into equal margins: a 400 by
    // 200 face in 200 by 200 pixels gets scale 0.5, is 200 by 100 and starts at y 50.
    const float s = std::min(float(size.width()) / m_previewWidth, float(size.height()) / m_previewHeight);
    const float ox = (size.width() - m_previewWidth * s) / 2;
    const float oy = (size.height() - m_previewHeight * s) / 2;
    const QRect face(r(ox), r(oy), std::max(1, r(m_previewWidth * s)), std::max(1, r(m_previewHeight * s)));
    p.save();
    // Copies that lie beyond the face are cut at its edge. The save and restore around this keep
    // the clip from staying on the caller's painter.
    p.setClipRect(face);
    if (!m_tile.isNull())
        p.drawTiledPixmap(face, m_tile);
    else
        p.fillRect(face, QColor(85, 34, 0));
    const QList<CopyInfo> copies = offsets(layout(), m_unitsPerUnit);
    for (const QRect& o : m_objects) {
        // At least one pixel, so that a tiny carving still shows on a large face.
        const int w = std::max(1, r(o.width() * s));
        const int h = std::max(1, r(o.height() * s));
        p.fillRect(QRect(r(o.left() * s + ox), r(o.top() * s + oy), w, h), Qt::green);
        for (const CopyInfo& c : copies)
            p.fillRect(QRect(r((o.left() + c.x) * s + ox), r((o.top() + c.y) * s + oy), w, h), Qt::yellow);
    }
    p.restore();
}
