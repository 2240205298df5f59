/*
 * Shows the canvas's relief in a widget and passes the user's input on to the canvas. Heights
 * become palette indices in an 8-bit image, which is laid over a checkerboard in an off-screen
 * pixmap; painting copies that pixmap and draws selections and guides on top. Changes announced by
 * the canvas lead to a redraw of the pixmap. The container holds the scale and pan, from which the
 * mapping between grid and widget is built; it is handed to the canvas before pointer events. The
 * buffers exist only after the first resize, and until then a redraw does nothing.
 */
#include "patterneditor/ui/canvas/CanvasView.h"

#include "views/area/ViewArea.h"
#include "views/area/ViewCursors.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QPaintEvent>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The checkerboard behind empty areas, made once: squares of 8 x 8 pixels
// alternating by the parity of their column plus row.
const QPixmap& checkerboard()
{
    static const QPixmap board = [] {
        // The pattern repeats every 16 pixels and 128 is a multiple of that, so the tiles join
        // without a seam.
        QImage image(128, 128, QImage::Format_RGB32);
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x)
                image.setPixel(x, y, (x / 8 + y / 8) % 2 ? qRgb(180, 200, 230) : qRgb(150, 180, 220));
        return QPixmap::fromImage(image);
    }();
    return board;
}

// The grid points of a path, in order.
std::vector<QPoint> pointsOf(const Path& path)
{
    std::vector<QPoint> out;
    PathIterator it(path);
    int x, y;
    for (bool more = it.first(x, y); more; more = it.next(x, y))
        out.emplace_back(x, y);
    return out;
}

// Every path of a list as widget points.
std::vector<std::vector<QPoint>> screenPaths(const PathList& list, const CanvasViewport& v)
{
    std::vector<std::vector<QPoint>> out;
    for (int i = 0; i < list.count(); ++i) {
        std::vector<QPoint> pts = pointsOf(*list.at(i));
        for (QPoint& p : pts)
            p = CanvasEdit::obj2scr(p.x(), p.y(), v);
        out.push_back(std::move(pts));
    }
    return out;
}

} // namespace

CanvasView::CanvasView(CanvasEdit* canvas, ViewArea* area)
    : QWidget(area), ViewObject(area), m_canvas(canvas), m_area(area)
{
    setMinimumSize(100, 100);
    // paintEvent covers its whole rectangle with the pixmap, so Qt need not erase the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The cursor and the brush outline follow the pointer without a button held, which needs move
    // events at all times.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    buildColorTable(0);
    connect(canvas, &CanvasEdit::areaChanged, this, &CanvasView::canvasAreaChanged);
    connect(canvas, &CanvasEdit::canvasResized, this, [this] {
        redraw(true);
        // Put off to the event loop, so that fitting, which lays out the view, runs after the
        // canvas's signal has been handled.
        QTimer::singleShot(0, this, &CanvasView::fitIfUnscaled);
    });
    connect(canvas, &CanvasEdit::selectionChanged, this, &CanvasView::selectionChanged);
    connect(canvas, &CanvasEdit::zoomRequested, this, [this](float factor, const QPoint& about) {
        if (m_area)
            m_area->zoom(factor, about, true);
    });
    // A rotated artwork comes back to the middle of the view.
    connect(canvas, &CanvasEdit::rotateRequested, this, [this] { centerView(0, 0); });
    // The same object serves as the container's widget and as its view object.
    if (area)
        area->setChild(this, this);
}

CanvasView::~CanvasView() = default;

// Divides by 64 and keeps index 0 for empty samples: 1 to 191 give 1, 192 gives 2 and 16384 gives
// 255. Greater heights pass 255, so the caller caps the result.
int CanvasView::indexOf(int height)
{
    return height == 0 ? 0 : std::max(1, int(height * 0.015625) - 1);
}

// Fills the palette with greys, or with hues inside the band when colouring is on, rotated by
// offset. The offset must not be negative, as % keeps the sign and would give a negative index.
void CanvasView::buildColorTable(int offset)
{
    m_offset = offset;
    m_palette = QList<QRgb>(256, 0);
    for (int j = 0; j < 256; ++j) {
        QRgb c = qRgb(j, j, j);
        if (m_colorize && j >= m_bandLow && j <= m_bandHigh) {
            const double f = j * 0.020943951023931952;
            c = qRgb(0, int((std::sin(f + M_PI / 2) * 0.5 + 0.5) * 255), int((std::sin(f - M_PI) * 0.5 + 0.5) * 255));
        }
        m_palette[(offset + j) % 256] = c;
    }
    // Set after the loop, because the rotation also puts a colour at index 0, which must stay the
    // one for empty samples: transparent, or a translucent red when highlighted.
    m_palette[0] = m_highlight ? qRgba(255, 0, 0, 100) : qRgba(0, 0, 0, 0);
    m_screen.setColorTable(m_palette);
    if (!m_back.isNull())
        redraw(true);
}

// Both ends belong to the band. Nothing changes on screen until the palette is built again.
void CanvasView::setBand(int low, int high)
{
    m_bandLow = low;
    m_bandHigh = high;
}

void CanvasView::updateHighlight(bool on)
{
    m_highlight = on;
    buildColorTable(m_offset);
}

// Gathers the mapping between grid and widget from the container, the pixmap and the canvas. A
// container without a scale yet counts as scale 1, so the mapping never divides by or multiplies
// with its zero.
CanvasViewport CanvasView::viewport() const
{
    CanvasViewport v;
    if (m_area) {
        v.scale = m_area->curScale > 0 ? m_area->curScale : 1.0f;
        v.panX = m_area->panX;
        v.panY = m_area->panY;
    }
    // The pixmap's size counts once there is one, so the mapping matches the buffer being drawn.
    v.width = m_back.isNull() ? width() : m_back.width();
    v.height = m_back.isNull() ? height() : m_back.height();
    v.originX = m_canvas->viewOrigin().x();
    v.originY = m_canvas->viewOrigin().y();
    return v;
}

void CanvasView::syncViewport()
{
    m_canvas->setViewport(viewport());
}

void CanvasView::fitIfUnscaled()
{
    // A view laid out while its canvas was still empty has no scale yet:
    // once the canvas holds a relief, the container fits it (so that the
    // magnifier has a scale to work on). Not from inside a redraw: fitting
    // lays the view out anew.
    if (m_area && m_area->curScale <= 0 && !m_canvas->canvasRect().isEmpty() && isVisible()) {
        m_area->scale();
        redraw(true);
    }
}

void CanvasView::resizeEvent(QResizeEvent*)
{
    // Replaced before syncViewport, which takes the view's size from this pixmap. The new buffers
    // hold no picture yet, so both branches below end in a redraw.
    m_back = QPixmap(size());
    m_screen = QImage(size(), QImage::Format_Indexed8);
    // A new image has no colour table, so the current palette is set again.
    m_screen.setColorTable(m_palette);
    syncViewport();
    // A resized window shows the relief in the middle of the view again
    // (which draws it).
    if (m_area && !m_canvas->canvasRect().isEmpty())
        centerView(0, 0);
    else
        redraw(false);
}

// Returns the union of all areas redrawn since the last call and starts collecting anew.
QRect CanvasView::takeRedrawn()
{
    const QRect r = m_redrawn;
    m_redrawn = QRect();
    return r;
}

// Rebuilds part of the off-screen pixmap, from the checkerboard up to the brush outline. The area
// is cut to the widget, and with flush the same area is then scheduled for painting.
void CanvasView::redraw(int x, int y, int w, int h, bool flush)
{
    if (m_back.isNull())
        return;
    QRect area = QRect(x, y, w, h) & rect();
    if (area.isEmpty())
        return;
    const CanvasViewport v = viewport();
    // A changed pan moves the whole picture, so the request grows to the full widget. Only the pan
    // is compared: after a change of scale the caller has to ask for the whole view.
    if (QPoint(v.panX, v.panY) != m_lastPan) {
        m_lastPan = QPoint(v.panX, v.panY);
        area = rect();
    }
    syncViewport();
    m_redrawn |= area;
    QPainter p(&m_back);
    // The squares move with the pan.
    const int ox = (area.x() - v.panX) % 16 + 16, oy = (area.y() - v.panY) % 16 + 16;
    p.drawTiledPixmap(area, checkerboard(), QPoint(ox, oy));
    for (int row = area.top(); row <= area.bottom(); ++row)
        std::memset(m_screen.scanLine(row) + area.left(), 0, size_t(area.width()));
    renderObjects(area);
    // Index 0 is transparent: the checkerboard shows through.
    p.drawImage(area.topLeft(), m_screen.copy(area));
    if (m_previewShown && !m_preview.isNull())
        p.drawImage(m_previewAt - QPoint(m_preview.width() / 2, m_preview.height() / 2), m_preview);
    p.end();
    if (flush)
        update(area);
}

// The canvas draws the composite, the one map of the relief that the 3D
// view, the files and the library read too: what shows is what is saved.
void CanvasView::renderObjects(const QRect& area)
{
    const CanvasViewport v = viewport();
    const QRect r = m_canvas->canvasRect();
    if (r.isEmpty())
        return;
    // The far corner is where the next sample would start, less one pixel, so the last column and
    // row get their full width on screen.
    const QRect screen(CanvasEdit::obj2scr(r.left(), r.top(), v),
                       CanvasEdit::obj2scr(r.right() + 1, r.bottom() + 1, v) - QPoint(1, 1));
    mergePattern(screen, area, m_canvas->composite());
}

// Writes the pattern's palette indices into the part of area that ls covers, ls being the whole
// pattern's place on screen. Each pixel takes the nearest sample at or before its position: 100
// samples over 200 pixels make fx 0.5, so pixels 0 and 1 both show sample 0.
void CanvasView::mergePattern(const QRect& ls, const QRect& area, const Pattern& pattern)
{
    const Pattern::Data* d = pattern.data;
    const QRect in = ls & area;
    if (!d || !d->heights || in.isEmpty() || ls.width() <= 0 || ls.height() <= 0)
        return;
    const float fx = float(d->w) / float(ls.width()), fy = float(d->h) / float(ls.height());
    for (int i = in.top(); i <= in.bottom(); ++i) {
        const int sy = int(float(i - ls.top()) * fy);
        if (sy < 0 || sy >= d->h)
            continue;
        uchar* line = m_screen.scanLine(i);
        const uint16_t* src = d->heights.get() + size_t(sy) * d->w;
        // Starts at the cut left edge, not at the pattern's, so a partial redraw picks the samples
        // a full one would.
        float sx = float(in.left() - ls.left()) * fx;
        for (int j = in.left(); j <= in.right(); ++j, sx += fx) {
            const int c = int(sx);
            // sx is a running float sum and may drift past the last sample, hence the range test
            // on every pixel.
            if (c >= 0 && c < d->w)
                line[j] = uchar(std::min(255, indexOf(src[c])));
        }
    }
}

void CanvasView::canvasAreaChanged(const QRect& canvasArea)
{
    const CanvasViewport v = viewport();
    const QPoint a = CanvasEdit::obj2scr(canvasArea.left(), canvasArea.top(), v);
    const QPoint b = CanvasEdit::obj2scr(canvasArea.right() + 1, canvasArea.bottom() + 1, v);
    // One more pixel on each side covers the rounding of the mapping.
    const QRect screen = QRect(a, b).normalized().adjusted(-1, -1, 1, 1);
    redraw(screen.x(), screen.y(), screen.width(), screen.height(), true);
}

// The decorations go onto the widget and not into the pixmap, so the marching ants can move
// without the relief being drawn again.
void CanvasView::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    p.drawPixmap(e->rect(), m_back, e->rect());
    drawDecorations(p);
}

void CanvasView::drawDecorations(QPainter& p)
{
    const CanvasViewport v = viewport();
    drawTweakGuides(p, v);
    p.setPen(QPen(Qt::yellow, 1));
    for (const auto& area : m_canvas->selectAreas())
        for (const auto& pts : screenPaths(area->paths(), v))
            for (size_t i = 1; i < pts.size(); ++i)
                p.drawLine(pts[i - 1], pts[i]);
    if (!m_canvas->hasSelection())
        return;
    // The marching ants: dashes of 8 pixels, black and white, shifted by
    // one pixel on every tick of the timer.
    for (const auto& pts : antPaths()) {
        double along = 0;
        for (size_t i = 1; i < pts.size(); ++i) {
            // A segment has one colour, chosen by the path's length up to its end. Bit 8 flips
            // every 8 pixels: at length 10 with m_dash 0 it is set and gives black, with m_dash 3
            // the value is 7 and gives white.
            along += std::hypot(double(pts[i].x() - pts[i - 1].x()), double(pts[i].y() - pts[i - 1].y()));
            p.setPen(QPen((int(std::lround(along)) - m_dash) & 8 ? Qt::black : Qt::white, 1));
            p.drawLine(pts[i - 1], pts[i]);
        }
    }
    // Painting starts the timer, so ants stopped while the view was hidden run again when it is
    // next painted.
    startSelectTimer();
}

// Draws at most one kind of guide, the levelling rectangle coming first, then the centring line,
// then the guides of the current tool.
void CanvasView::drawTweakGuides(QPainter& p, const CanvasViewport& v)
{
    const CanvasEdit::LevelGuide& level = m_canvas->levelGuide();
    const int tool = m_canvas->editor() ? m_canvas->editor()->toolOptions().tool : -1;
    QPointF start, end;
    if (level.rectShown) {
        p.setPen(QPen(Qt::yellow, 1));
        p.setBrush(Qt::NoBrush);
        // The corners are used as widget positions, whereas the picked points below are grid
        // points and go through obj2scr.
        p.drawRect(QRectF(level.corner1, level.corner2).normalized());
        return;
    }
    p.setPen(QPen(Qt::blue, 1));
    if (m_canvas->centeringLine(start, end)) {
        p.drawLine(start, end);
    } else if (tool == EditorTool::RotateTweak) {
        // Nothing drawn yet: a cross through the middle to line up against.
        p.drawLine(0, height() / 2, width(), height() / 2);
        p.drawLine(width() / 2, 0, width() / 2, height());
    } else if (tool == EditorTool::LevelTweak && (level.stage == 2 || level.stage == 4)) {
        auto screen = [&](int i) { return CanvasEdit::obj2scr(level.picked[i].x(), level.picked[i].y(), v); };
        // Stage 2 has two points to join, stage 4 a third one as well.
        p.drawLine(screen(0), screen(1));
        if (level.stage == 4)
            p.drawLine(screen(1), screen(2));
    }
}

void CanvasView::selectionChanged()
{
    stopSelectTimer();
    m_outlines = m_canvas->selection().paths();
    // A viewport of scale 0 differs from the one in use, so antPaths works out the new outlines at
    // the next paint, which also restarts the timer.
    m_antsView = CanvasViewport{0, 0, 0, 0, 0};
    update();
}

// The selection's outlines in widget points, kept until the selection or
// the view changes: a repaint of the ants only draws them.
const std::vector<std::vector<QPoint>>& CanvasView::antPaths()
{
    const CanvasViewport v = viewport();
    if (v.scale != m_antsView.scale || v.panX != m_antsView.panX || v.panY != m_antsView.panY ||
        v.width != m_antsView.width || v.height != m_antsView.height) {
        m_antsView = v;
        m_antsPaths = screenPaths(m_outlines, v);
        m_antsBounds = QRect();
        for (const auto& pts : m_antsPaths)
            for (const QPoint& p : pts)
                m_antsBounds |= QRect(p, QSize(1, 1));
    }
    return m_antsPaths;
}

void CanvasView::startSelectTimer()
{
    // An id of 0 means that no timer is running, so repeated paints do not start a second one.
    if (!m_antsTimer)
        m_antsTimer = startTimer(100);
}

void CanvasView::stopSelectTimer()
{
    if (m_antsTimer)
        killTimer(m_antsTimer);
    m_antsTimer = 0;
}

// Moves the ants by one pixel and repaints just their bounds. Any other timer started on this
// widget with startTimer is killed at its first tick, so a new one has to be handled here before
// that test.
void CanvasView::timerEvent(QTimerEvent* e)
{
    if (e->timerId() != m_antsTimer) {
        killTimer(e->timerId());
        return;
    }
    if (!isVisible() || !m_canvas->hasSelection()) {
        stopSelectTimer();
        return;
    }
    // 16 is one black and one white dash, so the pattern wraps without a jump.
    m_dash = (m_dash + 1) % 16;
    update(m_antsBounds.adjusted(-1, -1, 1, 1));
}

void CanvasView::setBrushPreview(const QPoint& at, const QImage& outline)
{
    // Taken before the members change, with a few pixels to spare, since it is the place the old
    // outline has to be wiped from.
    const QRect old(m_previewAt - QPoint(m_preview.width() / 2 + 4, m_preview.height() / 2 + 4),
                    m_preview.size() + QSize(10, 10));
    m_previewAt = at;
    m_preview = outline;
    m_previewShown = true;
    // Runs with the new position already set; otherwise the old outline would be drawn again where
    // it was.
    redraw(old.x(), old.y(), old.width(), old.height(), true);
    redraw(at.x() - outline.width() / 2 - 1, at.y() - outline.height() / 2 - 1, outline.width() + 2,
           outline.height() + 2, true);
}

void CanvasView::hideBrushPreview()
{
    // Moves the outline out beyond the top-left corner while it still counts as shown, which
    // redraws the place it leaves; the flag is cleared afterwards.
    setBrushPreview(QPoint(-50, -50), m_preview);
    m_previewShown = false;
}

// Shifts the pan so that the canvas's centre, moved by dx and dy grid points, falls in the middle
// of the widget.
void CanvasView::centerView(int dx, int dy)
{
    const QRect r = m_canvas->canvasRect();
    if (!m_area || r.isEmpty())
        return;
    const QPoint centre(int(r.left() + (r.right() - r.left()) * 0.5) + dx, int(r.top() + (r.bottom() - r.top()) * 0.5) + dy);
    // The pan that brings the point to the middle, wherever it is now (the
    // container's own zoom about a point takes only points on screen).
    const QPoint at = CanvasEdit::obj2scr(centre.x(), centre.y(), viewport());
    // Added to the current pan, because at was measured with it: a width of 400 and a point at 150
    // move the pan by 50.
    m_area->panX += width() / 2 - at.x();
    m_area->panY += height() / 2 - at.y();
    m_area->zoom(1.0f, true);
    redraw(true);
}

// Gives the canvas's place on screen for a scale and pan to be tried out, leaving the view's own
// as they are.
QRect CanvasView::objectRect(float scale, int panX, int panY)
{
    const QRect r = m_canvas->canvasRect();
    if (r.isEmpty())
        return QRect();
    CanvasViewport v = viewport();
    v.scale = scale;
    v.panX = panX;
    v.panY = panY;
    return QRect(CanvasEdit::obj2scr(r.left(), r.top(), v), CanvasEdit::obj2scr(r.right(), r.bottom(), v));
}

ObjectPoint CanvasView::objectCoord(int x, int y)
{
    if (m_canvas->canvasRect().isEmpty())
        return ObjectPoint();
    const QPoint q = CanvasEdit::scr2obj(x, y, viewport());
    return ObjectPoint{0, q.x(), q.y(), true};
}

QPoint CanvasView::screenCoord(int x, int y)
{
    if (m_canvas->canvasRect().isEmpty())
        return QPoint(0, 0);
    return CanvasEdit::obj2scr(x, y, viewport());
}

void CanvasView::updateView()
{
    redraw(true);
}

void CanvasView::updateView(int x, int y, int w, int h)
{
    redraw(x, y, w, h, true);
}

// A result of 0 from the canvas means that it has no use for the key, which then goes to the base
// class; mousePress follows the same rule.
ViewObject::InputMode CanvasView::keyPress(QKeyEvent* e)
{
    const int mode = m_canvas->keyPress(e->key());
    return mode ? InputMode(mode) : ViewObject::keyPress(e);
}

bool CanvasView::keyRelease(QKeyEvent*, InputMode keyMode)
{
    m_canvas->keyRelease(keyMode);
    return true;
}

ViewObject::InputMode CanvasView::mousePress(QMouseEvent* e)
{
    // Synced first, so the canvas reads the position with the scale and pan now on screen.
    syncViewport();
    const int mode = m_canvas->mousePress({e->position().toPoint(), e->button(), e->modifiers()});
    return mode ? InputMode(mode) : ViewObject::mousePress(e);
}

// The cursor of what the current tool does at a point; the brush tools
// show their outline instead (the brush preview).
void CanvasView::setViewCursor(const QPoint& at)
{
    SelectArea* area = nullptr;
    SelectArea::Hit hit;
    // The hit is read only for action 10, where it chooses the direction of the resize cursor.
    const int action = m_canvas->actionAt(CanvasEdit::scr2obj(at.x(), at.y(), viewport()), &area, &hit);
    Qt::CursorShape shape = Qt::ArrowCursor;
    switch (action) {
    case 0:
        setCursor(viewCursor(ViewCursor::Forbidden));
        break;
    case 1:
        setCursor(viewCursor(ViewCursor::MagPlus));
        break;
    case 2:
        setCursor(viewCursor(ViewCursor::Pan));
        break;
    case 5:
    case 9:
    case 11:
        setCursor(Qt::CrossCursor);
        break;
    case 10:
        switch (hit.cursor()) {
        case SelectArea::Hit::DiagonalDown: shape = Qt::SizeFDiagCursor; break;
        case SelectArea::Hit::DiagonalUp: shape = Qt::SizeBDiagCursor; break;
        case SelectArea::Hit::Horizontal: shape = Qt::SizeHorCursor; break;
        case SelectArea::Hit::Vertical: shape = Qt::SizeVerCursor; break;
        default: shape = Qt::PointingHandCursor; break;
        }
        setCursor(shape);
        break;
    default:
        setCursor(viewCursor(ViewCursor::Arrow));
        break;
    }
    if (action == 3 && m_canvas->editor()) {
        const ToolOptions o = m_canvas->editor()->toolOptions();
        // This runs on every hover move, so the outline is made anew only when the brush or its
        // size differs from the last one.
        if (o.brush != m_previewBrush || o.brushSize != m_previewSize) {
            m_previewBrush = o.brush;
            m_previewSize = o.brushSize;
            m_previewOutline = EditorPen(o.brush, o.brushSize, 16384).outline();
        }
        setBrushPreview(at, m_previewOutline);
    } else if (m_previewShown) {
        // Any action other than 3 takes the outline away, so it does not stay behind after a
        // change of tool.
        hideBrushPreview();
    }
}

bool CanvasView::mouseMove(QMouseEvent* e, InputMode& mode, const QPoint& last)
{
    syncViewport();
    // Only while no input is under way, so the cursor does not change in the middle of a drag.
    if (mode == NoInput)
        setViewCursor(e->position().toPoint());
    // The canvas takes the mode as an int it may change, hence the copy and the way back; the base
    // class then sees the changed mode.
    int m = mode;
    m_canvas->mouseMove({e->position().toPoint(), Qt::NoButton, e->modifiers()}, m);
    mode = InputMode(m);
    QPointF start, end;
    if (m_canvas->centeringLine(start, end))
        update(); // the line follows the pointer
    return ViewObject::mouseMove(e, mode, last);
}

bool CanvasView::mouseRelease(QMouseEvent* e, InputMode mode)
{
    syncViewport();
    m_canvas->mouseRelease({e->position().toPoint(), e->button(), e->modifiers()}, mode);
    return true;
}

bool CanvasView::overCanvas(QEvent* e)
{
    // No more moves arrive once the pointer has left, so the outline would otherwise stay at its
    // last place.
    if (e->type() == QEvent::Leave)
        hideBrushPreview();
    return true;
}
