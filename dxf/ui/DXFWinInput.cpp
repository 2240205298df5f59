// The drawing view's input: which shape a click hits, the selection by
// clicks and by a rubber band, dragging, turning and zooming with the mouse
// and the keys, and the context menu.
#include "dxf/ui/DXFWin.h"

#include "dxf/workspace/DXFModel.h"
#include "views/area/ViewArea.h"
#include "views/area/ViewCursors.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <set>

namespace dxf {

namespace {

// True when inner lies within outer after outer is grown by slack on each side. The slack absorbs
// rounding: with outer._left at 10 and a slack of 1e-6, an inner._left of 9.9999995 still passes.
bool insideWithSlack(const DoubleRect& inner, const DoubleRect& outer, double slack)
{
    return inner._left >= outer._left - slack && inner._right <= outer._right + slack &&
           inner._top >= outer._top - slack && inner._bottom <= outer._bottom + slack;
}

} // namespace

// ---- hit testing and selection ----

DXFWinShape* DXFWin::hitShape(const DoublePoint& w)
{
    const double s = viewScale();
    if (s == 0)
        return nullptr;
    // The tolerance is constant on the screen, so in drawing units it shrinks as the view is
    // enlarged: a scale of 10 gives t = 0.5 and a starting limit of 1.0.
    const double t = 5 / s;
    double best = 2 * t;
    DXFWinShape* found = nullptr;
    // The nearest hit wins. As d must be strictly below best, the first of two equally near shapes
    // in the order of _shapes is kept. Boards and disabled items are passed over.
    for (auto& [item, shape] : _shapes) {
        if (!item->_enabled || qobject_cast<const DXFBoard*>(item))
            continue;
        const DoubleRect& b = shape->bounds();
        const double g = t + 1e-6;
        // A cheap rejection before the item's own test. The bounds are grown by the tolerance and
        // a hair more, so that a near miss still reaches hit().
        if (w.x < b._left - g || w.x > b._right + g || w.y < b._top - g || w.y > b._bottom + g)
            continue;
        double d = 0;
        if (item->hit(w, &d, t) && d < best) {
            best = d;
            found = shape;
        }
    }
    return found;
}

// Applies one click to the selection. Without control everything is deselected first, so the
// toggle at the end amounts to selecting the hit shape, and a click on nothing just clears. With
// control the other items stay as they are and only the hit shape flips.
void DXFWin::selectionStep(const DoublePoint& w, bool control)
{
    if (!_model)
        return;
    if (!control)
        _model->selectAll(false);
    if (DXFWinShape* hit = hitShape(w))
        hit->item()->setSelected(!hit->item()->_selected);
}

// ---- input ----

ViewObject::InputMode DXFWin::mousePress(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    const DoublePoint w = objectCoord(p);
    const bool L = e->buttons() & Qt::LeftButton, R = e->buttons() & Qt::RightButton;
    const bool shift = e->modifiers() & Qt::ShiftModifier, control = e->modifiers() & Qt::ControlModifier;
    // The order of these branches decides which gesture wins: shift with the right button pans
    // from whatever mode is set, while shift with the left button zooms unless the pan tool has
    // already claimed the press in SelectMode.
    if (R && shift) {
        // The mode has to be saved before it is changed, since mouseRelease goes back to it with
        // restoreMode.
        saveMode();
        _panAnchor = p;
        setMode(PanMode);
        _rightPan = _suppressContextMenu = true;
    } else if (R && !control && _mode == SelectMode) {
        // An earlier pan leaves the suppression on, so it is cleared before the menu is asked for.
        // _ownContextMenu is true only during the direct call, which is how contextMenuEvent tells
        // this request from the toolkit's.
        _suppressContextMenu = false;
        QContextMenuEvent ce(QContextMenuEvent::Mouse, p, QCursor::pos(), e->modifiers());
        _ownContextMenu = true;
        contextMenuEvent(&ce);
        _ownContextMenu = false;
    } else if (L && _mode == SelectMode && _panTool) {
        _panAnchor = p;
        setMode(PanMode);
    } else if (L && shift) {
        _zoomAnchor = w;
        _shiftZoom = true;
        saveMode();
        setMode(ZoomMode);
    } else if (_mode == ZoomMode) {
        // The two factors are reciprocals, so a left click and then a right click return to about
        // the same scale.
        area()->zoom(L ? 1.4142135f : 0.70710677f, false);
        keepPointAt(w, p);
        computeGridSteps();
        refreshArea();
    } else if (!L) {
        // nothing more
    } else if (_mode == SelectMode) {
        // _overSelection was set by the last mouseMove. A press on a selected shape therefore
        // starts a drag and leaves the selection alone; with control it goes on to toggle the
        // shape instead.
        if (_overSelection && !control) {
            _dragLast = w;
            setMode(MoveMode);
            if (_model)
                _model->startTranslate();
        } else {
            if (!_rubberBandPending) {
                _bandAnchor = _bandCorner = w;
                setMode(SelectMode);
                _rubberBandPending = true;
            }
            selectionStep(w, control);
        }
    } else if (_mode == RotateMode) {
        // Only the turn not yet applied starts again from zero; _rotateApplied carries on from one
        // press to the next.
        _rotateLast = w;
        _rotateAccum = 0;
    } else if (_mode == BandMode) {
        selectionStep(w, control);
    } else {
        _bandAnchor = _bandCorner = w;
        setMode(SelectMode);
        _rubberBandPending = true;
        selectionStep(w, control);
    }
    return InputMode(_mode);
}

bool DXFWin::mouseMove(QMouseEvent* e, InputMode&, const QPoint&)
{
    const double s = viewScale();
    if (s == 0)
        return false;
    const QPoint p = e->position().toPoint();
    const DoublePoint w = objectCoord(p);
    const bool L = e->buttons() & Qt::LeftButton;
    const bool control = e->modifiers() & Qt::ControlModifier;
    switch (_mode) {
    case SelectMode: {
        if (L && _panTool) {
            const QPoint d = p - _panAnchor;
            // This is a squared distance in pixels: a move of (8, 6) gives exactly 100 and does
            // not start the pan, (8, 7) gives 113 and does.
            if (_rightPan || d.x() * d.x() + d.y() * d.y() > 100) {
                _panAnchor = p;
                setMode(PanMode);
            }
        }
        DXFWinShape* hit = _panTool ? nullptr : hitShape(w);
        if (hit && hit->item()->_selected) {
            setCursor(viewCursor(ViewCursor::Move));
            _overSelection = true;
        } else {
            setCursor(Qt::ArrowCursor);
            _overSelection = false;
            const double dx = w.x - _bandAnchor.x, dy = w.y - _bandAnchor.y;
            // A press becomes a rubber band only after more than 10 pixels of travel, which is 5
            // drawing units at a scale of 2, so a slight shake of the hand remains a click.
            if (_rubberBandPending && dx * dx + dy * dy > (10 / s) * (10 / s)) {
                // With control, the selection at this moment is kept aside, and BandMode will not
                // deselect its members when the band moves off them.
                if (control && _model)
                    _bandBaseSelection = std::make_unique<std::set<DXFModelItem*>>(_model->_selection);
                _bandCorner = w;
                setMode(BandMode);
            }
        }
        break;
    }
    case MoveMode:
        // The model gets only the step since the previous move, so _dragLast has to follow the
        // pointer each time.
        if (_model)
            _model->translateSelectedItemsBy(w.x - _dragLast.x, w.y - _dragLast.y, true);
        _dragLast = w;
        refreshArea();
        break;
    case ZoomMode:
        if (_shiftZoom) {
            const double dy = w.y - _zoomAnchor.y;
            if (std::abs(dy) > 1 / s) {
                const QPoint centre(area()->width() / 2, area()->height() / 2);
                const DoublePoint c0 = objectCoord(centre);
                area()->zoom(dy > 0 ? 1.02f : 0.98039216f, false);
                keepPointAt(c0, centre);
                // The zoom changed which drawing point lies under the pointer, so the anchor is
                // computed anew; dy then measures only further travel.
                _zoomAnchor = objectCoord(p);
                computeGridSteps();
                refreshArea();
            }
        }
        break;
    case PanMode: {
        const QPoint d = p - _panAnchor;
        area()->panX += d.x();
        area()->panY += d.y();
        _panAnchor = p;
        refreshArea();
        break;
    }
    case RotateMode:
        if (L) {
            // Direction from _guideCenter in radians, taken as 0 at the centre itself, where there
            // is none.
            auto angle = [this](const DoublePoint& q) {
                const double dx = q.x - _guideCenter.x, dy = q.y - _guideCenter.y;
                return dx == 0 && dy == 0 ? 0.0 : std::atan2(dy, dx);
            };
            _rotateAccum += angle(w) - angle(_rotateLast);
            double target = _rotateApplied + _rotateAccum;
            // Control snaps the total turn to steps of 15 degrees, once more than 1 degree is
            // pending. From 0 applied, 20 pending degrees give round(20 / 15) = 1, so 15 are
            // applied and 5 stay in _rotateAccum; at 8 pending the total of 23 rounds to 30.
            if (control) {
                if (std::abs(_rotateAccum) <= M_PI / 180)
                    target = _rotateApplied;
                else
                    target = std::round(target / (M_PI / 12)) * (M_PI / 12);
            }
            if (target != _rotateApplied) {
                const double delta = target - _rotateApplied;
                _rotateApplied = target;
                _rotateAccum -= delta;
                if (_model)
                    _model->rotateSelectedItemsBy(delta, true);
            }
            _rotateLast = w;
            refreshArea();
        }
        break;
    case BandMode: {
        _bandCorner = w;
        const DoubleRect band(_bandAnchor, _bandCorner);
        if (_model) {
            // A copy of the selection, from which the items inside the band are removed. What is
            // left lies outside and is deselected, except for boards and the items kept in
            // _bandBaseSelection.
            std::set<DXFModelItem*> rest = _model->_selection;
            for (auto& [item, shape] : _shapes) {
                if (!item->_enabled || !insideWithSlack(shape->bounds(), band, 1e-6))
                    continue;
                rest.erase(item);
                if (!item->_selected)
                    item->setSelected(true);
            }
            for (DXFModelItem* item : rest)
                if (!(_bandBaseSelection && _bandBaseSelection->count(item)) && !qobject_cast<const DXFBoard*>(item))
                    item->setSelected(false);
        }
        setViewDirty();
        refreshArea();
        break;
    }
    default:
        break;
    }
    return true;
}

bool DXFWin::mouseRelease(QMouseEvent*, InputMode)
{
    switch (_mode) {
    case SelectMode:
        _rubberBandPending = false;
        break;
    case MoveMode:
        if (_model)
            _model->endTranslate();
        setMode(SelectMode);
        break;
    case ZoomMode:
        if (_shiftZoom) {
            _shiftZoom = false;
            restoreMode();
        } else {
            _suppressContextMenu = true;
        }
        break;
    case PanMode:
        // A pan with the right button returns to the mode saved at its start; one with the pan
        // tool began in SelectMode and goes back there.
        if (_rightPan) {
            _suppressContextMenu = true;
            _rightPan = false;
            restoreMode();
        } else {
            setMode(SelectMode);
        }
        break;
    case RotateMode:
        if (_model)
            emit _model->selectionChanged();
        break;
    case BandMode:
        _bandBaseSelection.reset();
        _rubberBandActive = _rubberBandPending = false;
        setMode(SelectMode);
        break;
    default:
        break;
    }
    return true;
}

bool DXFWin::mouseWheel(QWheelEvent* e)
{
    if (!area() || viewScale() == 0)
        return true;
    const QPoint p = e->position().toPoint();
    // Taken before the zoom, because afterwards the same pixel stands for another drawing point.
    const DoublePoint w0 = objectCoord(p);
    area()->zoom(e->angleDelta().y() < 0 ? 1.2f : 0.8333333f, false);
    keepPointAt(w0, p);
    computeGridSteps();
    refreshArea();
    return true;
}

ViewObject::InputMode DXFWin::keyPress(QKeyEvent* e)
{
    // Keys are refused during such a gesture, so that the mode changes below cannot cut it short.
    if (inDragOrRotate())
        return NoInput;
    const Qt::KeyboardModifiers mods = e->modifiers();
    const Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
    if (mods & Qt::ShiftModifier) {
        saveMode();
        if (buttons & Qt::LeftButton) {
            setMode(ZoomMode);
            return Taken;
        }
        if (buttons & Qt::RightButton) {
            _suppressContextMenu = _rightPan = true;
            return Taken;
        }
        return NoInput;
    }
    if (e->key() == Qt::Key_A && (mods & Qt::ControlModifier) && _model) {
        _model->selectAll(true);
        return Taken;
    }
    return NoInput;
}

bool DXFWin::keyRelease(QKeyEvent* e, InputMode)
{
    if (_mode == RotateMode || !(e->modifiers() & Qt::ShiftModifier))
        return false;
    _rightPan = _suppressContextMenu = false;
    restoreMode();
    return true;
}

void DXFWin::contextMenuEvent(QContextMenuEvent* e)
{
    e->accept();
    // The toolkit's own menu request for a right press arrives besides the
    // one the press handler makes: only the latter counts.
    if (e->reason() == QContextMenuEvent::Mouse && !_ownContextMenu)
        return;
    // The menu opens at the pointer even when the request came from the keyboard, as the event's
    // own position is not used.
    if (!_suppressContextMenu)
        emit createContextMenu(QCursor::pos());
}

} // namespace dxf
