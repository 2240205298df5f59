/*
 * Shows a picture scaled to the widget and lets the user drag a rectangle over it to choose a part
 * of it. The rectangle is kept in pixels of the scaled picture, its far corner exclusive, and the
 * two scale factors convert it to source pixels only when it is reported or set from outside. A
 * press fixes what is grabbed and the proportions to hold, each move passes through the drag step,
 * and a step that is accepted emits the new area and repaints. Loading a picture resets selection
 * and drag alike, so a resize, which loads it again, has to save and restore the selection around
 * that.
 */
#include "patterneditor/ui/crop/ImageEdit.h"

#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

namespace {

int roundAway(double v)
{
    return int(std::lround(v));
}

} // namespace

ImageEdit::ImageEdit(QWidget* parent, const char* name)
    : QWidget(parent)
    , m_pen(QColor(255, 255, 0, 100), 5, Qt::DashLine)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    // Without tracking, moves arrive only while a button is down, and the cursor could not follow
    // the handles on hover.
    setMouseTracking(true);
    // Everything is painted here: the picture, and the margins in the
    // widget's own background.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Both limits at zero mean that any ratio is accepted; otherwise the bounds are inclusive.
bool ImageEdit::ratioAllowed(double k) const
{
    return (m_minRatio == 0 && m_maxRatio == 0) || (m_minRatio <= k && k <= m_maxRatio);
}

// Selects the whole picture, or the largest centred part that meets the ratio limits. Returns
// false when it had to cut. No areaChanged is emitted, so a caller reads selectedArea itself.
bool ImageEdit::setImage(const QImage& image, QSize size, double minRatio, double maxRatio)
{
    m_source = image;
    m_minRatio = minRatio;
    m_maxRatio = maxRatio;
    m_dragging = false;
    m_active = NoPoint;
    if (image.isNull()) {
        m_display = QImage();
        m_x1 = m_y1 = m_x2 = m_y2 = 0;
        m_sx = m_sy = 0;
        update();
        return true;
    }
    // A widget not laid out yet shows the picture at its own size.
    if (size.width() < 1 || size.height() < 1)
        size = image.size();
    m_display = image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (m_display.isNull())
        m_display = image;
    // RGB32 drops any alpha, so the drawn picture covers its whole rectangle, as the opaque paint
    // attribute requires.
    m_display = m_display.convertToFormat(QImage::Format_RGB32);

    m_x1 = m_y1 = 0;
    m_x2 = m_display.width();
    m_y2 = m_display.height();
    // Source pixels per shown pixel. Each axis has its own factor because rounding the scaled size
    // to whole pixels can make them differ slightly.
    m_sx = double(float(m_source.width()) / float(m_display.width()));
    m_sy = double(float(m_source.height()) / float(m_display.height()));

    const double k = calculateAspect(QPoint(m_x1, m_y1), QPoint(m_x2, m_y2));
    const bool fits = ratioAllowed(k);
    if (!fits) {
        const double t = k > m_maxRatio ? m_maxRatio : m_minRatio;
        // The side that is too long for the limit is cut, centred, so the
        // selection stays inside the picture.
        if (k > t) {
            // A 400 x 200 picture has ratio 2; with a limit of 1.5 the width becomes 300, so x
            // runs from 50 to 350 about the centre 200.
            const double w = (m_y2 - m_y1) * t;
            const int cx = (m_x1 + m_x2) / 2;
            m_x1 = int(cx - w / 2);
            m_x2 = int(cx + w / 2);
        } else {
            const double h = (m_x2 - m_x1) / t;
            const int cy = (m_y1 + m_y2) / 2;
            m_y1 = int(cy - h / 2);
            m_y2 = int(cy + h / 2);
        }
    }
    update();
    return fits;
}

// The size is rounded from the span and not from the two rounded corners, so moving the selection
// without resizing it never changes the reported size.
QRect ImageEdit::selectedArea() const
{
    const int left = roundAway(m_x1 * m_sx);
    const int top = roundAway(m_y1 * m_sy);
    const int width = roundAway((m_x2 - m_x1) * m_sx);
    const int height = roundAway((m_y2 - m_y1) * m_sy);
    return QRect(left, top, width, height);
}

// Takes a size in source pixels and keeps the top left corner. The size is capped at what remains
// to the right and below: with factor 2, left edge 50 and a source 400 wide, at most 300 remain,
// which puts the right edge at 200.
void ImageEdit::updateSelection(double width, double height)
{
    if (m_display.isNull() || m_sx <= 0 || m_sy <= 0)
        return;
    m_x2 = m_x1 + roundAway(std::min(width, m_source.width() - m_x1 * m_sx) / m_sx);
    m_y2 = m_y1 + roundAway(std::min(height, m_source.height() - m_y1 * m_sy) / m_sy);
    emit areaChanged(selectedArea());
    update();
}

// Width over height; a zero height gives 0, which dragTo replaces by 1.
double ImageEdit::calculateAspect(const QPoint& a, const QPoint& b) const
{
    const int h = b.y() - a.y();
    return h != 0 ? double(b.x() - a.x()) / h : 0.0;
}

ImageEdit::ControlPoint ImageEdit::whichControlPoint(QMouseEvent* e) const
{
    return controlPointAt(e->position().toPoint());
}

// Points up to ten pixels outside the selection still count, as the nearest handle, so a border at
// the picture's edge is easy to grab.
ImageEdit::ControlPoint ImageEdit::controlPointAt(const QPoint& p) const
{
    const int x = p.x(), y = p.y();
    if (x < m_x1 - 10 || x > m_x2 + 10 || y < m_y1 - 10 || y > m_y2 + 10)
        return NoPoint;
    // Each side is split in tenths: the first tenth is the near handle, the
    // last the far one. A side shorter than ten pixels is split in thirds.
    auto band = [](int v, int lo, int hi) {
        if (v < lo)
            return 0;
        if (v > hi)
            return 2;
        // For a side from 0 to 200 a zone is 20: 0 to 19 is near, 20 to 179 the middle, 180 and up
        // far.
        const int zone = (hi - lo) / 10;
        if (zone == 0)
            return std::clamp((v - lo) * 3 / std::max(hi - lo, 1), 0, 2);
        const int t = (v - lo) / zone;
        return t == 0 ? 0 : (t >= 9 ? 2 : 1);
    };
    // Rows go by the vertical band, columns by the horizontal one.
    static const ControlPoint table[3][3] = {
        {TopLeft, TopEdge, TopRight},
        {LeftEdge, Inside, RightEdge},
        {BottomLeft, BottomEdge, BottomRight},
    };
    return table[band(y, m_y1, m_y2)][band(x, m_x1, m_x2)];
}

void ImageEdit::changeCursor(ControlPoint point)
{
    // Indexed by the numeric value of ControlPoint, so the order here must follow the enum.
    static const Qt::CursorShape shapes[] = {
        Qt::SizeFDiagCursor, Qt::SizeBDiagCursor, Qt::SizeBDiagCursor, Qt::SizeFDiagCursor, Qt::SizeAllCursor,
        Qt::SizeHorCursor,   Qt::SizeHorCursor,   Qt::SizeVerCursor,   Qt::SizeVerCursor,   Qt::ArrowCursor,
    };
    setCursor(shapes[std::clamp(int(point), 0, int(NoPoint))]);
}

void ImageEdit::mousePressEvent(QMouseEvent* e)
{
    m_dragging = true;
    m_reference = e->position().toPoint();
    // Corner drags hold this ratio until release. Recomputing it at each step would let the
    // truncation to whole pixels add up.
    m_ratio = calculateAspect(QPoint(m_x1, m_y1), QPoint(m_x2, m_y2));
    m_active = whichControlPoint(e);
}

void ImageEdit::mouseMoveEvent(QMouseEvent* e)
{
    if (!m_dragging) {
        m_active = whichControlPoint(e);
        changeCursor(m_active);
        return;
    }
    if (m_display.isNull())
        return;
    QPoint p = e->position().toPoint();
    p.setX(std::clamp(p.x(), 0, m_display.width() - 1));
    p.setY(std::clamp(p.y(), 0, m_display.height() - 1));
    if (dragTo(p)) {
        emit areaChanged(selectedArea());
        update();
    }
}

// Applies one pointer move to the grabbed handle and returns whether the selection changed. A
// refused step leaves the selection and the reference point alone, so the distance adds up until a
// later move gives a valid step.
bool ImageEdit::dragTo(const QPoint& p)
{
    const int dx = p.x() - m_reference.x(), dy = p.y() - m_reference.y();
    if (dx == 0 && dy == 0)
        return false;
    const int w = m_display.width(), h = m_display.height();
    const double k = m_ratio > 0 ? m_ratio : 1.0;
    const double c2 = 1.0 / (k * k + 1);
    // A corner is inside when it lies on the picture; the selection's far
    // corner is exclusive, so it may reach the picture's width and height.
    auto nearInside = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h; };
    auto farInside = [&](int x, int y) { return x >= 0 && y >= 0 && x <= w && y <= h; };
    switch (m_active) {
    case TopLeft: {
        // Both deltas move x, and y then follows from the fixed opposite corner and the ratio. For
        // a square selection, 10 right and 10 down moves x by 10, while 10 right alone moves it by
        // 5.
        const double nx = m_x1 + (dx * k + dy) * c2;
        const int x1 = int(nx), y1 = int(m_y2 - (m_x2 - nx) / k);
        if (m_x2 - x1 < MinSide || m_y2 - y1 < MinSide || !nearInside(x1, y1))
            return false;
        m_x1 = x1;
        m_y1 = y1;
        m_reference = QPoint(x1, y1);
        return true;
    }
    case TopRight: {
        const double nx = m_x2 + (dx * k - dy) * c2;
        const int x2 = int(nx), y1 = int(m_y2 - (nx - m_x1) / k);
        // This corner mixes an exclusive x with an inclusive y: x2 may equal the width, but y1
        // must stay below the height, hence the extra test.
        if (x2 - m_x1 < MinSide || m_y2 - y1 < MinSide || !farInside(x2, y1) || y1 >= h)
            return false;
        m_x2 = x2;
        m_y1 = y1;
        m_reference = QPoint(x2, y1);
        return true;
    }
    case BottomLeft: {
        const double nx = m_x1 + (dx * k - dy) * c2;
        const int x1 = int(nx), y2 = int(m_y1 + (m_x2 - nx) / k);
        if (m_x2 - x1 < MinSide || y2 - m_y1 < MinSide || !farInside(x1, y2) || x1 >= w)
            return false;
        m_x1 = x1;
        m_y2 = y2;
        m_reference = QPoint(x1, y2);
        return true;
    }
    case BottomRight: {
        const double nx = m_x2 + (dx * k + dy) * c2;
        const int x2 = int(nx), y2 = int(m_y1 + (nx - m_x1) / k);
        if (x2 - m_x1 < MinSide || y2 - m_y1 < MinSide || !farInside(x2, y2))
            return false;
        m_x2 = x2;
        m_y2 = y2;
        m_reference = QPoint(x2, y2);
        return true;
    }
    case Inside: {
        // The move is cut at the borders, so the selection slides along them at its full size.
        const int mx = std::clamp(dx, -m_x1, w - m_x2);
        const int my = std::clamp(dy, -m_y1, h - m_y2);
        if (mx == 0 && my == 0)
            return false;
        m_x1 += mx;
        m_x2 += mx;
        m_y1 += my;
        m_y2 += my;
        // Advances by the distance really moved. With the left edge at 5 and a pull of -20, only
        // -5 is used and the other -15 stays pending, so the pointer must come back that far
        // before the selection follows.
        m_reference += QPoint(mx, my);
        return true;
    }
    case LeftEdge:
    case RightEdge:
    case TopEdge:
    case BottomEdge: {
        int x1 = m_x1, x2 = m_x2, y1 = m_y1, y2 = m_y2;
        if (m_active == LeftEdge)
            x1 += dx;
        else if (m_active == RightEdge)
            x2 += dx;
        else if (m_active == TopEdge)
            y1 += dy;
        else
            y2 += dy;
        if (x2 - x1 < MinSide || y2 - y1 < MinSide || x1 < 0 || y1 < 0 || x2 > w || y2 > h)
            return false;
        // An edge changes the proportions, so unlike a corner it is tested against the limits, and
        // the accepted ratio becomes the current one.
        const double ratio = calculateAspect(QPoint(x1, y1), QPoint(x2, y2));
        if (!ratioAllowed(ratio))
            return false;
        m_x1 = x1;
        m_x2 = x2;
        m_y1 = y1;
        m_y2 = y2;
        m_ratio = ratio;
        if (m_active == LeftEdge)
            m_reference.setX(x1);
        else if (m_active == RightEdge)
            m_reference.setX(x2);
        else if (m_active == TopEdge)
            m_reference.setY(y1);
        else
            m_reference.setY(y2);
        return true;
    }
    case NoPoint:
        break;
    }
    return false;
}

void ImageEdit::mouseReleaseEvent(QMouseEvent*)
{
    m_dragging = false;
    m_active = NoPoint;
    changeCursor(NoPoint);
    update();
}

void ImageEdit::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (m_display.isNull())
        return;
    // Saved first, because setImage replaces the factors and the selection. It also ends a drag in
    // progress.
    const double oldSx = m_sx, oldSy = m_sy;
    const int x1 = m_x1, y1 = m_y1, x2 = m_x2, y2 = m_y2;
    setImage(m_source, size(), m_minRatio, m_maxRatio);
    if (m_sx <= 0 || m_sy <= 0)
        return;
    // The same part of the picture stays selected.
    m_x1 = roundAway(x1 * oldSx / m_sx);
    m_y1 = roundAway(y1 * oldSy / m_sy);
    m_x2 = roundAway(x2 * oldSx / m_sx);
    m_y2 = roundAway(y2 * oldSy / m_sy);
    if (m_x1 < 1)
        m_x1 = 0;
    if (m_y1 < 1)
        m_y1 = 0;
    // Rounding may carry the far corner past the new picture, so it is held to its size.
    m_x2 = std::min(m_x2, m_display.width());
    m_y2 = std::min(m_y2, m_display.height());
    update();
}

void ImageEdit::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (m_source.isNull()) {
        p.fillRect(rect(), Qt::black);
        return;
    }
    const QBrush background = palette().brush(backgroundRole());
    const int w = m_display.width(), h = m_display.height();
    // Two strips, right of the picture at full height and below it at the picture's width, cover
    // the rest of the widget; Qt does not erase it beforehand.
    p.fillRect(QRect(w, 0, std::max(0, width() - w), height()), background);
    p.fillRect(QRect(0, h, w, std::max(0, height() - h)), background);
    p.drawImage(0, 0, m_display);
    p.setPen(m_pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(QPoint(m_x1, m_y1), QPoint(m_x2, m_y2)));
}
