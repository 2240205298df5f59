// The drawing view: each item's drawing, the view's model, repaint
// coalescing, its modes, zoom and drawing. Its input is in DXFWinInput.cpp.
#include "dxf/ui/DXFWin.h"

#include "dxf/workspace/DXFModel.h"
#include "foundation/runtime/AppHooks.h"
#include "foundation/settings/QelSettings.h"
#include "views/area/ViewArea.h"
#include "views/area/ViewCursors.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QFontMetrics>

#include <algorithm>
#include <cmath>

namespace dxf {

namespace {

long roundAway(double v)
{
    return std::lround(v); // halves away from zero
}

bool isBoard(const DXFModelItem* item)
{
    return qobject_cast<const DXFBoard*>(item) != nullptr;
}

int segmentCount(double span, double step)
{
    if (!(step > 0) || !std::isfinite(step))
        return 0;
    const double n = std::ceil(span / step);
    if (!(n > 0))
        return 0;
    return int(std::min(n, double(DXFWin::MAX_SEGMENTS)));
}

// The angle of the chords that follow a circle of that radius in pixels to
// within a tenth of a pixel, at most a sixteenth of a turn.
double arcStep(double radiusPixels)
{
    const double r = std::fabs(radiusPixels);
    if (!(r > DXFWin::CHORD_TOLERANCE))
        return M_PI / 8;
    return std::min(M_PI / 8, 2 * std::acos(1 - DXFWin::CHORD_TOLERANCE / r));
}

// The chords that follow a cubic Bezier to within a tenth of a pixel: its
// second differences bound how far a chord of 1/n of it strays.
int bezierSegments(const DoublePoint* p, double scale)
{
    const double d1 = std::hypot(p[0].x - 2 * p[1].x + p[2].x, p[0].y - 2 * p[1].y + p[2].y);
    const double d2 = std::hypot(p[1].x - 2 * p[2].x + p[3].x, p[1].y - 2 * p[2].y + p[3].y);
    const double n = std::ceil(std::sqrt(0.75 * std::max(d1, d2) * std::fabs(scale) / DXFWin::CHORD_TOLERANCE));
    if (!(n >= 1))
        return 1;
    return int(std::min(n, double(DXFWin::MAX_SEGMENTS)));
}

// Consecutive points of a curve as line segments in the open batch.
struct Chords
{
    GlApi& g;
    float z;
    float x = 0, y = 0;

    void start(double px, double py)
    {
        x = float(px);
        y = float(py);
    }
    void to(double px, double py)
    {
        g.vertex(x, y, z);
        x = float(px);
        y = float(py);
        g.vertex(x, y, z);
    }
};

} // namespace

// ---- one drawing ----

DXFWinShape::DXFWinShape(DXFWin* win, DXFModelItem* item)
    : _win(win), _item(item), _shapeZ(DXFWin::SHAPE_Z_VALUE), _boardZ(DXFWin::BOARD_Z_VALUE)
{
}

void DXFWinShape::refreshBounds()
{
    _bounds = _item->getBoundingBox();
}

void DXFWinShape::drawBoard(double)
{
    GlApi& g = _win->gl();
    const auto* board = static_cast<const DXFBoard*>(_item);
    const DoubleRect& r = _bounds;
    const bool current = _item->_selected;
    // Both faces filled.
    g.begin(GL_QUADS);
    if (current)
        g.color(0.8f, 0.4f, 0.4f, 1.0f);
    else
        g.color(0.6f, 0.4f, 0.2f, 1.0f);
    g.vertex(float(r._left), float(r._top), float(_boardZ));
    g.vertex(float(r._right), float(r._top), float(_boardZ));
    g.vertex(float(r._right), float(r._bottom), float(_boardZ));
    g.vertex(float(r._left), float(r._bottom), float(_boardZ));
    g.end();
    if (current) {
        g.lineStipple(4, 0x3333);
        g.enable(GL_LINE_STIPPLE);
        g.color(0.0f, 0.0f, 0.8f, 1.0f);
        const float z = float(_boardZ + 1);
        g.begin(GL_LINE_LOOP);
        g.vertex(float(r._left - board->_marginX), float(r._top - board->_marginY), z);
        g.vertex(float(r._right + board->_marginX), float(r._top - board->_marginY), z);
        g.vertex(float(r._right + board->_marginX), float(r._bottom + board->_marginY), z);
        g.vertex(float(r._left - board->_marginX), float(r._bottom + board->_marginY), z);
        g.end();
        g.disable(GL_LINE_STIPPLE);
    }
    g.color(0.45f, 0.29f, 0.15f, 1.0f);
    g.begin(GL_LINE_LOOP);
    g.vertex(float(r._left), float(r._top), float(_boardZ));
    g.vertex(float(r._right), float(r._top), float(_boardZ));
    g.vertex(float(r._right), float(r._bottom), float(_boardZ));
    g.vertex(float(r._left), float(r._bottom), float(_boardZ));
    g.end();
}

void DXFWinShape::drawShape(double scale)
{
    if (!_item->_enabled)
        return;
    GlApi& g = _win->gl();
    _win->setLineWidth(float(std::clamp(scale, 0.5, 1.0)));
    if (_item->_selected)
        g.color(1, 0, 0, 1);
    else
        g.color(0, 0, 1, 1);
    if (isBoard(_item)) {
        _win->endLines(true);
        drawBoard(scale);
        return;
    }
    const auto* shape = qobject_cast<const DXFShape*>(_item);
    if (!shape)
        return;
    // Every member goes into the view's batch of line segments, curves as
    // runs of chords: a drawing of many shapes reaches the driver in few
    // draws.
    _win->beginLines();
    Chords chords{g, float(_shapeZ)};
    for (const DXFEntity* e : shape->_entityList) {
        switch (e->_dxfEntityType) {
        case E_DXF_ENTITY_TYPE_LINE: {
            const auto* l = static_cast<const DXFLine*>(e);
            chords.start(l->_startPoint.x, l->_startPoint.y);
            chords.to(l->_endPoint.x, l->_endPoint.y);
            break;
        }
        case E_DXF_ENTITY_TYPE_CIRCULAR_ARC: {
            const auto* a = static_cast<const DXFCircularArc*>(e);
            const DoublePoint& c = a->_centerPoint;
            const double r = a->_radius;
            const double a0 = a->_angles._startAngle, a1 = a->_angles._endAngle;
            const int n = std::max(1, segmentCount(a1 - a0, arcStep(r * scale)));
            chords.start(c.x + r * std::cos(a0), c.y + r * std::sin(a0));
            for (int i = 1; i <= n; ++i) {
                const double t = a0 + (a1 - a0) * i / n;
                chords.to(c.x + r * std::cos(t), c.y + r * std::sin(t));
            }
            break;
        }
        case E_DXF_ENTITY_TYPE_ELLIPSE: {
            const auto* el = static_cast<const DXFEllipse*>(e);
            const DoublePoint& c = el->_centerPoint;
            const double mx = el->_majorAxisEndPoint.x - c.x, my = el->_majorAxisEndPoint.y - c.y;
            const double A = std::hypot(mx, my);
            const double t0 = std::atan2(my, mx);
            const double B = A * el->_ratio;
            const int n = std::max(1, segmentCount(2 * M_PI, arcStep(std::max(A, std::fabs(B)) * scale)));
            const double ct = std::cos(t0), st = std::sin(t0);
            chords.start(c.x + A * ct, c.y + A * st);
            for (int i = 1; i <= n; ++i) {
                const double t = 2 * M_PI * i / n;
                const double u = A * std::cos(t), v = B * std::sin(t);
                chords.to(c.x + u * ct - v * st, c.y + u * st + v * ct);
            }
            break;
        }
        case E_DXF_ENTITY_TYPE_BEZIER_SPLINE: {
            const auto* b = static_cast<const DXFBezierSpline*>(e);
            const DoublePoint* p = b->_cpts;
            const int n = bezierSegments(p, scale);
            chords.start(p[0].x, p[0].y);
            for (int i = 1; i <= n; ++i) {
                const double u = double(i) / n, v = 1 - u;
                const double w0 = v * v * v, w1 = 3 * u * v * v, w2 = 3 * u * u * v, w3 = u * u * u;
                chords.to(w0 * p[0].x + w1 * p[1].x + w2 * p[2].x + w3 * p[3].x,
                          w0 * p[0].y + w1 * p[1].y + w2 * p[2].y + w3 * p[3].y);
            }
            break;
        }
        default:
            break;
        }
    }
    _win->endLines(false);
}

// ---- the view ----

DXFWin::DXFWin(ViewArea* area, const char* name, Qt::WindowFlags flags, std::unique_ptr<GlApi> gl)
    : GLWin(area, name, flags, std::move(gl))
{
    endDraw();
    {
        QelSettings settings;
        _ambientLight = settings.readNumEntry(QStringLiteral("/state/view/ambient"), 2);
        _lightPos = settings.readNumEntry(QStringLiteral("/state/view/pos"), 0);
        setSurfaceProperties(settings.readNumEntry(QStringLiteral("defaultFinish"), 0));
    }
    enableOrtho(true);
    enableRender(false);
    enableTexture(false);
    connect(&_refreshTimer, &QTimer::timeout, this, &DXFWin::viewTimerUpdate);
    _refreshTimer.start(30);
    setMouseTracking(true);
    _labelFont.setPointSize(16);
    _labelFont.setWeight(QFont::DemiBold);
}

DXFWin::~DXFWin()
{
    _refreshTimer.stop();
    cutWatch();
    for (auto& [item, shape] : _shapes)
        delete shape;
    _shapes.clear();
    ++_shapesVersion;
}

double DXFWin::viewScale() const
{
    return area() ? double(area()->curScale) : 0.0;
}

DoublePoint DXFWin::objectCoord(const QPoint& p) const
{
    const double s = viewScale();
    if (s == 0 || !area())
        return DoublePoint(0, 0);
    return DoublePoint((p.x() - area()->panX) / s, (p.y() - area()->panY) / s);
}

QPoint DXFWin::screenCoord(const DoublePoint& w) const
{
    const double s = viewScale();
    const int px = area() ? area()->panX : 0, py = area() ? area()->panY : 0;
    return QPoint(int(roundAway(w.x * s)) + px, int(roundAway(w.y * s)) + py);
}

double DXFWin::unitFactor() const
{
    const int units = _model ? _model->_units : 0;
    return DXFCommon::s_rInstance().getMeasurementUnitConversionFactor(units, _previewUnits);
}

void DXFWin::refreshArea()
{
    if (area())
        area()->updateArea(true);
}

// ---- model ----

void DXFWin::setModel(DXFModel* model)
{
    if (_model)
        disconnect(_model, nullptr, this, nullptr);
    // The items of another model no longer reach this view.
    if (model != _model)
        cutWatch();
    _model = model;
    if (!model)
        return;
    connect(model, &DXFModel::created, this, &DXFWin::created);
    connect(model, &DXFModel::removed, this, &DXFWin::removed);
    connect(model, &DXFModel::updateAll, this, &DXFWin::updateAll);
    // A changed selection is repainted: one connection for every item
    // rather than one per item.
    connect(model, &DXFModel::itemSelectionChanged, this, &DXFWin::setViewDirty);
    connect(model, &DXFModel::updateScale, this, [this](double) { resetZoom(); });
}

namespace {

// A drawing that follows its item: its box when it moves (through the
// link), and for a board its being made current (the model tells of other
// items' selection; boards are few).
DXFWinShape* followingShape(DXFWin* view, DXFModelItem* item, const std::shared_ptr<DXFItemWatch>& watch)
{
    auto* shape = new DXFWinShape(view, item);
    item->_watch = watch;
    if (isBoard(item))
        QObject::connect(item, &DXFModelItem::updateSelection, view, &DXFWin::setViewDirty, Qt::UniqueConnection);
    shape->refreshBounds();
    return shape;
}

std::shared_ptr<DXFItemWatch> watchBy(DXFWin* view)
{
    auto watch = std::make_shared<DXFItemWatch>();
    watch->watcher = view;
    return watch;
}

} // namespace

void DXFWin::cutWatch()
{
    if (_watch)
        _watch->watcher = nullptr;
    _watch.reset();
}

void DXFWin::itemChanged(DXFModelItem* item)
{
    if (auto it = _shapes.find(item); it != _shapes.end())
        it->second->refreshBounds();
    setDirty();
}

void DXFWin::created(DXFModelItem* item)
{
    if (!item || !(isBoard(item) || qobject_cast<DXFShape*>(item)))
        return;
    ++_shapesVersion;
    auto it = _shapes.find(item);
    if (it != _shapes.end()) {
        delete it->second;
        _shapes.erase(it);
    }
    if (!_watch)
        _watch = watchBy(this);
    // Items are mostly announced in the order they were made, which is
    // mostly the order of their addresses.
    _shapes.emplace_hint(_shapes.end(), item, followingShape(this, item, _watch));
    setDirty();
}

void DXFWin::PreparedShapes::clear()
{
    // Items never shown tell nobody.
    if (watch)
        watch->watcher = nullptr;
    watch.reset();
    for (auto& [item, shape] : shapes)
        delete shape;
    shapes.clear();
}

bool DXFWin::prepareShapes(DXFWin* view, const DXFModel* model, ProgressReporter* progress,
                           PreparedShapes* prepared)
{
    if (!prepared->watch)
        prepared->watch = watchBy(view);
    DXFFullModelIterator it(model);
    int done = 0;
    for (DXFModelItem* item = it.toFirst(); item; item = ++it) {
        if (!(isBoard(item) || qobject_cast<DXFShape*>(item)))
            continue;
        DXFWinShape* shape = followingShape(view, item, prepared->watch);
        if (prepared->shapes.empty())
            prepared->bounds = shape->bounds();
        else
            prepared->bounds.unionRect(shape->bounds());
        prepared->shapes.emplace_hint(prepared->shapes.end(), item, shape);
        if (progress && ++done % 4096 == 0) {
            progress->setCount(done);
            if (progress->wasCancelled()) {
                prepared->clear();
                return false;
            }
        }
    }
    return true;
}

void DXFWin::adoptShapes(PreparedShapes& prepared)
{
    ++_shapesVersion;
    for (auto& [item, shape] : _shapes)
        delete shape;
    _shapes = std::move(prepared.shapes);
    prepared.shapes = {};
    cutWatch();
    _watch = std::move(prepared.watch);
    prepared.watch.reset();
    // The box of them all came with them.
    _viewBounds = _shapes.empty() ? DoubleRect() : prepared.bounds;
    _boundsDirty = false;
    _viewDirty = true;
}

void DXFWin::removed(DXFModelItem* item)
{
    auto it = _shapes.find(item);
    if (it != _shapes.end()) {
        ++_shapesVersion;
        delete it->second;
        _shapes.erase(it);
    }
    setDirty();
}

void DXFWin::updateAll()
{
    for (auto& [item, shape] : _shapes)
        shape->refreshBounds();
    setDirty();
}

// ---- repaint coalescing ----

void DXFWin::updateView()
{
    _viewDirty = true;
}

void DXFWin::setViewDirty()
{
    _viewDirty = true;
}

void DXFWin::setDirty()
{
    _viewDirty = true;
    _boundsDirty = true;
}

void DXFWin::beginLines()
{
    if (!_linesOpen) {
        gl().begin(GL_LINES);
        _linesOpen = true;
    }
}

void DXFWin::endLines(bool always)
{
    // Outside a whole-scene pass every line is closed at once.
    if (_linesOpen && (always || !_batchLines)) {
        gl().end();
        _linesOpen = false;
    }
}

void DXFWin::viewTimerUpdate()
{
    if (!_viewDirty)
        return;
    _viewDirty = false;
    GLWin::updateView();
}

void DXFWin::updateBoundingBox()
{
    if (!_boundsDirty)
        return;
    _boundsDirty = false;
    if (_shapes.empty()) {
        _viewBounds = DoubleRect();
        return;
    }
    auto it = _shapes.begin();
    _viewBounds = it->second->bounds();
    for (++it; it != _shapes.end(); ++it)
        _viewBounds.unionRect(it->second->bounds());
}

QRect DXFWin::objectRect(float zoom, int, int)
{
    updateBoundingBox();
    const DoubleRect& b = _viewBounds;
    if (_shapes.empty() || !(b._right > b._left || b._bottom > b._top))
        return QRect();
    auto pixels = [zoom](double v) { return std::clamp(v * zoom, -1e9, 1e9); };
    const DoubleRect r(DoublePoint(pixels(b._left), pixels(b._top)), DoublePoint(pixels(b._right), pixels(b._bottom)));
    // A drawing thinner than a pixel at this zoom (a line along an axis, or
    // any drawing under one unit wide or high at the zoom of 1 from which
    // the area starts its fit) still covers one: an empty rectangle would
    // tell the area that there is nothing to fit.
    QRect q = r.qRect();
    q.setWidth(std::max(q.width(), 1));
    q.setHeight(std::max(q.height(), 1));
    return q;
}

// ---- modes ----

bool DXFWin::inDragOrRotate() const
{
    return _mode == MoveMode || _mode == RotateMode;
}

bool DXFWin::inRotate() const
{
    return _mode == RotateMode;
}

void DXFWin::saveMode()
{
    _savedMode = _mode;
}

void DXFWin::restoreMode()
{
    setMode(_savedMode);
}

void DXFWin::setMode(int m)
{
    if (m != _mode) {
        const int old = _mode;
        if (old == RotateMode) {
            if (_model)
                _model->endRotate();
            _rotateGuide = false;
        }
        _mode = m;
        if (old == RotateMode)
            emit rotateChanged(false);
        if (m == RotateMode) {
            const DoubleRect r = _model ? _model->startRotate() : DoubleRect();
            _guideCenter = DoublePoint((r._left + r._right) / 2, (r._top + r._bottom) / 2);
            _guideRadius = std::max((r._right - r._left) / 2, (r._bottom - r._top) / 2);
            _rotateGuide = true;
            _rotateAccum = _rotateApplied = 0;
            emit rotateChanged(true);
        }
    }
    _rubberBandActive = (m == BandMode);
    switch (_mode) {
    case MoveMode:
        setCursor(viewCursor(ViewCursor::Move));
        break;
    case ZoomMode:
        setCursor(viewCursor(_shiftZoom ? ViewCursor::MagZoom : ViewCursor::MagPlus));
        break;
    case PanMode:
        setCursor(viewCursor(ViewCursor::Pan));
        break;
    case RotateMode:
        setCursor(viewCursor(ViewCursor::Rotate));
        break;
    default:
        setCursor(_overSelection ? QCursor(Qt::SizeAllCursor) : QCursor(Qt::ArrowCursor));
        break;
    }
    refreshArea();
}

void DXFWin::pointerButtonClicked()
{
    setMode(SelectMode);
    _panTool = _rightPan = _rubberBandPending = _overSelection = false;
}

void DXFWin::panButtonClicked()
{
    _panTool = true;
    _rightPan = _rubberBandPending = _overSelection = false;
    setMode(SelectMode);
}

void DXFWin::zoomButtonClicked()
{
    _panTool = _rightPan = _rubberBandPending = _overSelection = false;
    setMode(ZoomMode);
}

void DXFWin::rotateMode(bool on)
{
    setMode(on ? RotateMode : SelectMode);
}

void DXFWin::toggleGrid()
{
    _showGrid = !_showGrid;
    setViewDirty();
}

void DXFWin::setSupressContextMenu(bool on)
{
    _suppressContextMenu = on;
}

void DXFWin::setPreviewUnits(E_DXF_MEASUREMENT_UNITS_COMBOBOX_VALUE units)
{
    _previewUnits = units;
    computeGridSteps();
    refreshArea();
}

// ---- zoom ----

void DXFWin::resetZoom()
{
    if (area())
        area()->resetView();
    updateBoundingBox();
    zoomToBoundingBox(_viewBounds);
}

void DXFWin::keepPointAt(const DoublePoint& before, const QPoint& pixel)
{
    const DoublePoint after = objectCoord(pixel);
    const double s = viewScale();
    area()->panX += int(roundAway((after.x - before.x) * s));
    area()->panY += int(roundAway((after.y - before.y) * s));
}

void DXFWin::zoomToBoundingBox(const DoubleRect& r)
{
    if (!area() || area()->scale() == 0)
        return;
    const double s = viewScale();
    const int aw = width(), ah = height();
    const double rw = r._right - r._left, rh = r._bottom - r._top;
    double f = 0;
    if (rw > 0 && rh > 0)
        f = std::min(aw / s / rw, ah / s / rh);
    else if (rw > 0)
        f = aw / s / rw;
    else if (rh > 0)
        f = ah / s / rh;
    if (f > 0 && std::isfinite(f))
        area()->zoom(float(f * 0.8), false);
    const QPoint c = screenCoord(DoublePoint((r._left + r._right) / 2, (r._top + r._bottom) / 2));
    area()->panX += aw / 2 - c.x();
    area()->panY += ah / 2 - c.y();
    computeGridSteps();
    refreshArea();
}

void DXFWin::computeGridSteps()
{
    _gridStep = 1.0;
    const double s = viewScale();
    const double f = unitFactor();
    if (s != 0) {
        const int side = area() ? std::max(area()->width(), area()->height()) : std::max(width(), height());
        const double E = side * f / s;
        static const double m[3] = {2, 2, 2.5};
        int i = 1;
        double g = 1;
        if (E > 0 && std::isfinite(E)) {
            while (E / g > MAX_DIVISIONS * 5) {
                g *= m[i];
                i = (i + 1) % 3;
            }
            while (E / g < MIN_DIVISIONS * 5) {
                g /= m[i];
                i = (i + 1) % 3;
            }
        }
        _gridStep = g / f;
    }
    _majorGridStep = 5 * _gridStep;
}

void DXFWin::initializeGL()
{
    GLWin::initializeGL();
    // White from the first frame on.
    gl().clearColor(1, 1, 1, 1);
}

void DXFWin::resizeGL(int w, int h)
{
    GLWin::resizeGL(w, h);
    computeGridSteps();
    // The first real size fits the workspace into the view, once the
    // window's layout has settled.
    if (!_fitted && w > 1 && h > 1 && !_shapes.empty()) {
        _fitted = true;
        QTimer::singleShot(0, this, &DXFWin::resetZoom);
    }
}

// ---- drawing ----

QString DXFWin::gridLabel() const
{
    const QString unit = DXFCommon::s_rInstance().getMeasurementUnitName(_previewUnits);
    return QString::asprintf("%4.2f %s / Major Division", unitFactor() * _majorGridStep, unit.toUtf8().constData());
}

bool DXFWin::drawScene(int, int, bool, bool* labels)
{
    *labels = false;
    // This frame shows every change asked for so far: the view's timer
    // need not draw it all again (a 100,000-line drawing opened was drawn
    // twice, once for its first frame and once for the fit that came
    // before it). A change made while it draws marks the view again.
    if (!renderingToImage())
        _viewDirty = false;
    endDraw();
    GlApi& g = gl();
    g.clearColor(1, 1, 1, 1);
    setLighting(false);
    g.enable(GL_LINE_SMOOTH);
    g.hint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    pushMatrix();
    rotate(180, 1, 0, 0);
    const double s = viewScale();
    if (s != 0) {
        const int W = viewport()[2], H = viewport()[3];
        translate(-W / (2 * s), -H / (2 * s), 0);
        recordDrawingMatrix(false);
        if (!drawShapes(s)) {
            popMatrix();
            m_currentColor = -1;
            m_lineType = -1;
            return false;
        }
        if (_showGrid) {
            drawGrid();
            if (_showGridLabel) {
                drawGridLabel();
                *labels = true;
            }
        }
        if (_rubberBandActive)
            drawRubberBand();
        if (_rotateGuide)
            drawRotateGuide();
    }
    popMatrix();
    m_currentColor = -1;
    m_lineType = -1;
    return true;
}

bool DXFWin::drawShapes(double s)
{
    GlApi& g = gl();
    const bool smooth = _shapes.size() <= SMOOTH_SHAPES_LIMIT;
    auto state = [&] {
        if (smooth) {
            g.enable(GL_LINE_SMOOTH);
            g.hint(GL_LINE_SMOOTH_HINT, GL_NICEST);
        } else {
            g.disable(GL_LINE_SMOOTH);
        }
        // Every shape is drawn at the same width: lines in a row go to the
        // driver as one batch, a drawing of a million lines in few passes.
        setLineWidth(float(std::clamp(s, 0.5, 1.0)));
    };
    state();
    ++_startedDraws;
    _batchLines = true;
    // A drawing of a million lines takes more than a second to send: the
    // window's events are let through about every 40 ms (the clock is read
    // every few shapes), and the draw is given up when a newer one was
    // asked for or the drawings changed.
    const quint64 version = _shapesVersion;
    QElapsedTimer slice;
    slice.start();
    int sinceLook = 0;
    for (auto it = _shapes.begin(); it != _shapes.end(); ++it) {
        it->second->drawShape(s);
        if (++sinceLook < SHAPES_BETWEEN_LOOKS)
            continue;
        sinceLook = 0;
        if (slice.elapsed() < SLICE_MS)
            continue;
        endLines(true);
        const bool goOn = betweenRows(true, true);
        if (!goOn || version != _shapesVersion) {
            // Drawn anew by the view's own timer: the view draws only when
            // asked, so the newer request may have come and gone.
            _batchLines = false;
            _viewDirty = true;
            return false;
        }
        state();
        slice.restart();
    }
    endLines(true);
    g.enable(GL_LINE_SMOOTH);
    _batchLines = false;
    ++_completeDraws;
    return true;
}

void DXFWin::drawGrid()
{
    GlApi& g = gl();
    const DoublePoint a = objectCoord(QPoint(0, 0));
    const DoublePoint b = objectCoord(QPoint(width() - 1, height() - 1));
    g.lineStipple(2, 0x5555);
    g.disable(GL_LINE_SMOOTH);
    setLineWidth(1);
    const float z = float(GRID_Z_VALUE);
    auto lines = [&](double from, double to, bool vertical) {
        const long k0 = long(std::ceil(from / _gridStep)), k1 = long(std::floor(to / _gridStep));
        if (k1 - k0 > 100000)
            return;
        for (long k = k0; k <= k1; ++k) {
            const bool major = k % 5 == 0;
            if (major) {
                g.disable(GL_LINE_STIPPLE);
                g.color(0, 0.5f, 0, 1);
            } else {
                g.enable(GL_LINE_STIPPLE);
                g.color(0.3f, 0.3f, 0.3f, 1);
            }
            const float v = float(k * _gridStep);
            g.begin(GL_LINES);
            if (vertical) {
                g.vertex(v, float(a.y), z);
                g.vertex(v, float(b.y), z);
            } else {
                g.vertex(float(a.x), v, z);
                g.vertex(float(b.x), v, z);
            }
            g.end();
        }
    };
    lines(a.x, b.x, true);
    lines(a.y, b.y, false);
    g.disable(GL_LINE_STIPPLE);
    g.enable(GL_LINE_SMOOTH);
    g.hint(GL_LINE_SMOOTH_HINT, GL_NICEST);
}

namespace {
// The grid label ends this far from the view's right edge, and keeps a few
// pixels from its left one.
constexpr int LabelRightMargin = 20, LabelLeftMargin = 4, SmallestLabelPoints = 6;
} // namespace

QFont DXFWin::gridLabelFont() const
{
    const QString text = gridLabel();
    const int room = width() - LabelRightMargin - LabelLeftMargin;
    QFont font = _labelFont;
    while (font.pointSize() > SmallestLabelPoints && QFontMetrics(font).horizontalAdvance(text) > room)
        font.setPointSize(font.pointSize() - 1);
    return font;
}

void DXFWin::drawGridLabel()
{
    const QString text = gridLabel();
    const QFont font = gridLabelFont();
    const int tw = QFontMetrics(font).horizontalAdvance(text);
    const int x = std::max(0, width() - tw - LabelRightMargin);
    // 21 pixels below the top edge is the baseline, counted from the bottom.
    const DoublePoint at = objectCoord(QPoint(x, 21));
    drawLabel(font, Qt::black, text, at.x, at.y, TEXT_Z_VALUE, 0, nullptr);
}

void DXFWin::drawRubberBand()
{
    GlApi& g = gl();
    g.lineStipple(4, 0x3333);
    g.enable(GL_LINE_STIPPLE);
    setLineWidth(2);
    g.color(0.1f, 0.1f, 0.1f, 1);
    const float z = float(EDIT_Z_VALUE);
    g.begin(GL_LINE_LOOP);
    g.vertex(float(_bandAnchor.x), float(_bandAnchor.y), z);
    g.vertex(float(_bandCorner.x), float(_bandAnchor.y), z);
    g.vertex(float(_bandCorner.x), float(_bandCorner.y), z);
    g.vertex(float(_bandAnchor.x), float(_bandCorner.y), z);
    g.end();
    g.disable(GL_LINE_STIPPLE);
}

void DXFWin::drawRotateGuide()
{
    GlApi& g = gl();
    const double s = viewScale();
    const double r = _guideRadius;
    const DoublePoint& c = _guideCenter;
    setLineWidth(2);
    g.color(0, 0.71f, 0.97f, 1);
    const float z = float(EDIT_Z_VALUE);
    const double step = r > 0 && s > 0 ? 1.0 / (s * r) : 2 * M_PI;
    const int n = segmentCount(2 * M_PI, step);
    g.begin(GL_LINE_STRIP);
    for (int i = 0; i <= n; ++i) {
        const double a = i * step;
        g.vertex(float(c.x + r * std::cos(a)), float(c.y + r * std::sin(a)), z);
    }
    g.end();
    const double ca = std::cos(_rotateApplied), sa = std::sin(_rotateApplied);
    g.begin(GL_LINES);
    g.vertex(float(c.x - r * ca), float(c.y - r * sa), z);
    g.vertex(float(c.x + r * ca), float(c.y + r * sa), z);
    g.end();
}

} // namespace dxf
