/*
 * Hosts one child widget and the view object that draws in it, keeping the scale, the pan and two
 * scroll bars in step with the child's size. Input and resize events of the child arrive through
 * eventFilter, which updates the button and key state and hands the event to the view or turns it
 * into a zoom. Changes of scale or pan end in setMinMaxPan, which derives pan limits and bar
 * ranges from the object's rectangle, and layoutChild, which places the bars and sizes the child.
 * A curScale of 0 means that nothing has been fitted yet.
 */
#include "views/area/ViewArea.h"

#include "views/area/ViewCursors.h"

#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {

// Halves go away from zero on both sides, so 2.5 gives 3 and -2.5 gives -3; opposite pans stay
// opposite after scaling.
int roundHalfAway(double v)
{
    return int(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5));
}

// The result 0 doubles as "not a modifier", which the key handlers use to tell these keys from
// those meant for the view.
int modifierBit(int key)
{
    switch (key) {
    case Qt::Key_Shift:
        return ViewKeys::ShiftButton;
    case Qt::Key_Control:
        return ViewKeys::ControlButton;
    case Qt::Key_Meta:
        return ViewKeys::MetaButton;
    case Qt::Key_Alt:
        return ViewKeys::AltButton;
    default:
        return 0;
    }
}

} // namespace

ViewArea::ViewArea(QWidget* parent, const char* name, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    setObjectName(QString::fromUtf8(name));
    setCursor(viewCursor(ViewCursor::Arrow));
    m_hBar = makeBar(Qt::Horizontal);
    m_vBar = makeBar(Qt::Vertical);
    // The thicknesses are kept as numbers because layout and minimum sizes still use them after
    // allowHBar or allowVBar has deleted a bar.
    m_hBarHeight = m_hBar->sizeHint().height();
    m_vBarWidth = m_vBar->sizeHint().width();
    if (!(minimumWidth() > 0 && minimumHeight() > 0))
        setMinimumSize(m_vBarWidth + 10, m_hBarHeight + 10);
    setWindowTitle(QUrl(QString::fromUtf8(name)).fileName());
}

ViewArea::~ViewArea()
{
    // The child may outlive this part of the container (QWidget deletes
    // its children later): it must not reach the members gone by then.
    QObject::disconnect(m_childGone);
    if (m_child)
        m_child->removeEventFilter(this);
    // Views deleted after this (QWidget deletes its children later) must
    // not call back into it.
    if (m_view)
        m_view->m_owner = nullptr;
    // A view that setChild replaced may still be a child object with m_owner set to this area, so
    // all children are searched, not just m_view.
    for (QObject* o : children())
        if (auto* view = dynamic_cast<ViewObject*>(o); view && view->m_owner == this)
            view->m_owner = nullptr;
}

// Does nothing for a view that is no longer the current one, so a replaced view cannot detach its
// successor. The child widget is released, not deleted.
void ViewArea::forgetView(ViewObject* view)
{
    if (view != m_view)
        return;
    QObject::disconnect(m_childGone);
    if (m_child)
        m_child->removeEventFilter(this);
    m_child = nullptr;
    m_view = nullptr;
}

QScrollBar* ViewArea::makeBar(Qt::Orientation o)
{
    auto* bar = new QScrollBar(o, this);
    // Qt shows child widgets together with their parent unless they were hidden explicitly;
    // layoutChild decides when a bar appears.
    bar->hide();
    connect(bar, &QScrollBar::valueChanged, this, &ViewArea::slide);
    return bar;
}

// Swaps the hosted pair; a null child drops the view as well. The previous child only loses its
// filter and connection, and is neither hidden nor deleted. The new one is moved to the origin but
// gets its size from the next layoutChild.
void ViewArea::setChild(QWidget* child, ViewObject* view)
{
    QObject::disconnect(m_childGone);
    if (m_child)
        m_child->removeEventFilter(this);
    m_child = child;
    m_view = child ? view : nullptr;
    if (!child)
        return;
    child->installEventFilter(this);
    // The view object is the child itself (or lives with it): forget it
    // when the child goes, so no later resize or event reaches it.
    m_childGone = connect(child, &QObject::destroyed, this, [this] { m_view = nullptr; });
    child->move(0, 0);
    const QSize m = child->minimumSize();
    if (m.width() >= 0 && m.height() >= 0) {
        // Room for both bars is added: a child minimum of 100x80 with bars 15 thick asks for
        // 115x95. The area's minimum only grows, so a smaller child later does not lower it.
        const QSize want(m.width() + m_vBarWidth, m.height() + m_hBarHeight);
        setMinimumSize(minimumSize().expandedTo(want));
    }
}

// Removing the bar must clear both the pointer and the in-use flag, as layoutChild takes space off
// according to them. A bar made again after removal stays hidden until setMinMaxPan gives it a
// range and marks it in use.
void ViewArea::allowHBar(bool allow)
{
    if (allow && !m_hBar)
        m_hBar = makeBar(Qt::Horizontal);
    if (!allow) {
        delete m_hBar;
        m_hBar = nullptr;
        m_hBarInUse = false;
    }
    layoutChild(false);
}

void ViewArea::allowVBar(bool allow)
{
    if (allow && !m_vBar)
        m_vBar = makeBar(Qt::Vertical);
    if (!allow) {
        delete m_vBar;
        m_vBar = nullptr;
        m_vBarInUse = false;
    }
    layoutChild(false);
}

// ---- fitting ----

void ViewArea::childResize(QResizeEvent* e)
{
    // Without a view or a valid object rectangle everything returns to 0, so the next resize that
    // finds an object goes through to fit() instead of rescaling stale values.
    const QRect r = m_view ? m_view->objectRect(1.0f, 0, 0) : QRect();
    if (!m_view || !r.isValid()) {
        curScale = minScale = maxScale = 0;
        panX = minPanX = maxPanX = panY = minPanY = maxPanY = 0;
        return;
    }
    // The size the container gave the view keeps scale and pan, however
    // late the resize reaches it: a hidden view hears of its sizes only
    // when shown, as one resize from no size at all.
    if (e && curScale != 0 && e->size() == m_laidOutSize)
        return;
    if (e && e->oldSize().width() > 0 && e->oldSize().height() > 0 && curScale != 0) {
        // A size from elsewhere keeps the picture: scale by the square
        // root of the area ratio.
        const double ratioD = std::sqrt((double(e->size().width()) * e->size().height()) /
                                        (double(e->oldSize().width()) * e->oldSize().height()));
        // Going from 400x300 to 800x600 gives sqrt(4) = 2. Both scale limits take the same ratio,
        // which leaves the zoom range relative to the current scale unchanged.
        const float ratio = float(ratioD);
        curScale *= ratio;
        minScale *= ratio;
        maxScale *= ratio;
        panX = roundHalfAway(panX * double(ratio));
        panY = roundHalfAway(panY * double(ratio));
        setMinMaxPan();
        layoutChild(false);
        return;
    }
    fit();
}

// Needs both m_child and m_view. Chooses the scale at which the object, enlarged by half, just
// fits the child, so it fills about two thirds of the tighter side.
void ViewArea::fit()
{
    const int W = m_child->width(), H = m_child->height();
    float s = 1.0f;
    QRect r = m_view->objectRect(s, 0, 0);
    // Each pass measures the object at the latest scale and corrects it, as its size need not grow
    // exactly with the scale. A 100x100 object in a 400x300 child is padded to 150x150 and gets
    // min(2.67, 2) = 2; if it then measures 200x200, the next factor is 1 and the scale settles.
    for (int i = 0; i < 3 && r.isValid(); ++i) {
        const int w = r.right() - r.left() + 1, h = r.bottom() - r.top() + 1;
        const int fw = std::max(1, 3 * w / 2), fh = std::max(1, 3 * h / 2);
        s *= std::min(float(W) / float(fw), float(H) / float(fh));
        r = m_view->objectRect(s, 0, 0);
    }
    curScale = s;
    maxScale = 20 * s;
    minScale = s / 10;
    // Very small fitted scales still get a useful upper limit: with a shorter side of 300 the
    // limit is at least 3, which matters once s is below 0.15.
    if (std::min(W, H) / 100 > maxScale)
        maxScale = float(std::min(W, H) / 100);
    if (r.isValid()) {
        // The rectangle was measured at pan 0, so the distance from its middle to the child's
        // middle is the pan itself.
        panX = W / 2 - (r.left() + r.right()) / 2;
        panY = H / 2 - (r.top() + r.bottom()) / 2;
    }
    setMinMaxPan();
    layoutChild(false);
}

// The first call on a visible area fits the object, replacing the current scale and pan, and
// records the result as the default. While no fit succeeds defScale stays 0, so a later call tries
// again.
float ViewArea::scale()
{
    if (defScale == 0 && isVisible() && m_child) {
        childResize(nullptr);
        if (curScale > 0)
            defScale = curScale;
    }
    return curScale;
}

float ViewArea::defaultScale()
{
    return defScale != 0 ? defScale : scale();
}

// The view resets first, so the fit measures its rectangle afterwards. With defScale back at 0,
// the next scale() on a visible area fits again and stores the new default.
void ViewArea::resetView()
{
    if (m_view)
        m_view->resetView();
    defScale = 0;
    if (m_child)
        childResize(nullptr);
}

// ---- pan limits and layout ----

void ViewArea::setMinMaxPan()
{
    const QRect r = m_view && m_child && curScale > 0 ? m_view->objectRect(curScale, 0, 0) : QRect();
    if (!r.isValid()) {
        panX = minPanX = maxPanX = panY = minPanY = maxPanY = 0;
        m_hBarInUse = m_vBarInUse = false;
        return;
    }
    const int W = m_child->width(), H = m_child->height();
    const int mx = W / 10, my = H / 10;
    // A tenth of the child is the margin the object must still reach. In a child 400 wide, an
    // object from -100 to 99 at pan 0 gets limits 40 - 99 = -59 and 360 + 100 = 460, which put its
    // right edge at 40 or its left edge at 360.
    minPanX = mx - r.right();
    maxPanX = W - mx - r.left();
    minPanY = my - r.bottom();
    maxPanY = H - my - r.top();
    // The limits widen to take the pan in; the pan is never moved.
    minPanX = std::min(minPanX, panX);
    maxPanX = std::max(maxPanX, panX);
    minPanY = std::min(minPanY, panY);
    maxPanY = std::max(maxPanY, panY);
    m_hBarInUse = m_hBar != nullptr;
    m_vBarInUse = m_vBar != nullptr;
    const bool guard = m_barGuard;
    // setRange can change a bar's value and so call slide(), which would overwrite the pan from a
    // half-updated bar. The former guard value is restored at the end, so nested use keeps the
    // outer guard.
    m_barGuard = true;
    if (m_hBar) {
        m_hBar->setRange(minPanX, maxPanX);
        // The added 1 keeps the step above zero when the range is short; a range of 519 gives 519
        // / 33 + 1 = 16.
        m_hBar->setSingleStep((maxPanX - minPanX) / 33 + 1);
        m_hBar->setPageStep(r.width());
    }
    if (m_vBar) {
        m_vBar->setRange(minPanY, maxPanY);
        m_vBar->setSingleStep((maxPanY - minPanY) / 33 + 1);
        m_vBar->setPageStep(r.height());
    }
    m_barGuard = guard;
}

// Returns true only if the child was resized. With repaint set, the view is asked to redraw only
// when the size stayed the same.
bool ViewArea::layoutChild(bool repaint)
{
    if (!m_child)
        return false;
    int W = width(), H = height();
    if (m_hBar || m_vBar) {
        const bool guard = m_barGuard;
        m_barGuard = true;
        if (m_hBar) {
            if (m_hBarInUse) {
                H -= m_hBarHeight;
                // The horizontal bar already leaves the corner free, and the vertical one below
                // uses the reduced H. A 400x300 area with bars 15 thick gives a bar 385 wide at y
                // 285, one 285 high at x 385, and a 385x285 child.
                m_hBar->setGeometry(0, H, W - (m_vBar && m_vBarInUse ? m_vBarWidth : 0), m_hBarHeight);
                // The bar runs opposite to the pan: with limits -59 and 460, a pan of 460 puts it
                // at -59, its start. slide() applies the same formula in reverse.
                m_hBar->setValue(maxPanX + minPanX - panX);
                m_hBar->show();
            } else if (!m_hBar->isHidden()) {
                m_hBar->hide();
            }
        }
        if (m_vBar) {
            if (m_vBarInUse) {
                W -= m_vBarWidth;
                m_vBar->setGeometry(W, 0, m_vBarWidth, H);
                m_vBar->setValue(maxPanY + minPanY - panY);
                m_vBar->show();
            } else if (!m_vBar->isHidden()) {
                m_vBar->hide();
            }
        }
        m_barGuard = guard;
    }
    // Must be stored before the resize below: the child's resize event comes back through
    // eventFilter to childResize, which recognises this size and leaves scale and pan alone.
    m_laidOutSize = QSize(W, H);
    if (m_child->size() == m_laidOutSize) {
        if (repaint && m_view)
            m_view->updateView();
        return false;
    }
    m_child->resize(m_laidOutSize);
    return true;
}

bool ViewArea::updateArea(bool repaint)
{
    setMinMaxPan();
    return layoutChild(repaint);
}

void ViewArea::resizeEvent(QResizeEvent*)
{
    setMinMaxPan();
    layoutChild(false);
}

// Takes the pan from the bars when the user moves them. A hidden bar is skipped, since its value
// may be out of date, and the child's size cannot change here, so a redraw is enough.
void ViewArea::slide()
{
    if (!m_view || m_barGuard)
        return;
    if (m_hBar && m_hBar->isVisible())
        panX = maxPanX + minPanX - m_hBar->value();
    if (m_vBar && m_vBar->isVisible())
        panY = maxPanY + minPanY - m_vBar->value();
    m_view->updateView();
}

// ---- zoom and pan ----

void ViewArea::pan(int dx, int dy)
{
    // The inner max keeps the upper bound from falling below the lower one, for which std::clamp
    // is undefined.
    const int x = std::clamp(panX + dx, minPanX, std::max(minPanX, maxPanX));
    const int y = std::clamp(panY + dy, minPanY, std::max(minPanY, maxPanY));
    if (x == panX && y == panY)
        return;
    panX = x;
    panY = y;
    layoutChild(true);
}

void ViewArea::zoom(float factor, bool repaint)
{
    if (!(curScale > 0 && factor > 0))
        return;
    float s = curScale * factor;
    if (s < minScale)
        s = minScale;
    else if (s > maxScale)
        s = maxScale;
    // The pan follows the ratio really applied, not the requested factor: at scale 2 with a limit
    // of 3, a factor of 2 gives 3, and a pan of 100 becomes 150. curScale must therefore be
    // replaced only afterwards.
    panX = roundHalfAway(double(panX) * s / curScale);
    panY = roundHalfAway(double(panY) * s / curScale);
    curScale = s;
    setMinMaxPan();
    if (repaint)
        layoutChild(true);
}

void ViewArea::zoom(float factor, const QPoint& centre, bool repaint)
{
    // The shift that brings the given point to the child's middle is made before scaling, so it is
    // scaled too. A negative coordinate means no centre.
    if (centre.x() >= 0 && centre.y() >= 0 && m_child) {
        panX += m_child->width() / 2 - centre.x();
        panY += m_child->height() / 2 - centre.y();
    }
    zoom(factor, repaint);
}

// The new limits last until the next fit(), which sets both afresh.
void ViewArea::scaleZoomExtents(float minFactor, float maxFactor)
{
    minScale *= minFactor;
    maxScale *= maxFactor;
    if (curScale < minScale)
        curScale = minScale;
    else if (curScale > maxScale)
        curScale = maxScale;
    layoutChild(false);
}

// ---- forwarding ----

void ViewArea::updateView()
{
    if (m_view)
        m_view->updateView();
}

void ViewArea::updateView(int x, int y, int w, int h)
{
    if (m_view)
        m_view->updateView(x, y, w, h);
}

void ViewArea::updateView(const QRect& r)
{
    if (r.isValid())
        updateView(r.left(), r.top(), r.width(), r.height());
}

ObjectPoint ViewArea::objectCoord(int x, int y)
{
    return m_view ? m_view->objectCoord(x, y) : ObjectPoint();
}

QPoint ViewArea::screenCoord(int x, int y)
{
    return m_view ? m_view->screenCoord(x, y) : QPoint(0, 0);
}

QPixmap ViewArea::getPixmap()
{
    return m_view ? m_view->getPixmap() : QPixmap();
}

QSize ViewArea::sizeHint() const
{
    return m_child ? m_child->sizeHint() : QWidget::sizeHint();
}

void ViewArea::setWindowName(const QUrl& url)
{
    setWindowTitle(url.fileName());
}

// QWidget::show is not virtual, so this check applies only to calls made through ViewArea.
void ViewArea::show()
{
    if (!isVisible())
        QWidget::show();
}

namespace {

QWidget* documentFrame(QWidget* area)
{
    // Inside an MDI area window() would return the main window, so the enclosing subwindow is
    // looked for first.
    for (QWidget* p = area->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<QMdiSubWindow*>(p))
            return p;
    return area->window();
}

} // namespace

void ViewArea::cacheGeometry()
{
    QWidget* w = documentFrame(this);
    m_cachedState = int(w->windowState());
    m_cachedGeometry = w->geometry();
    m_geometryCached = true;
}

// Returns the cached state bits, or 0 if nothing was cached. A maximized state is only reported,
// for the caller to act on, and keepGeometry matters only for a window that was neither maximized
// nor minimized.
int ViewArea::applyCachedGeometry(bool keepGeometry)
{
    if (!m_geometryCached)
        return 0;
    QWidget* w = documentFrame(this);
    const Qt::WindowStates state = Qt::WindowStates(m_cachedState);
    if (state & Qt::WindowMaximized) {
        // left as it is
    } else if (state & Qt::WindowMinimized) {
        w->showMinimized();
    } else if (!keepGeometry) {
        w->setGeometry(m_cachedGeometry);
    }
    return m_cachedState;
}

void ViewArea::setKeyState(int bits)
{
    if (bits == keyState)
        return;
    // Stored before the call, so a view that reads keyState while handling the change sees the new
    // bits.
    keyState = bits;
    if (m_view)
        m_view->keyButtonUpdate(bits);
}

void ViewArea::checkButtons(int qtButtonState)
{
    buttonState = qtButtonState & ViewKeys::ButtonMask;
    setKeyState(qtButtonState & ViewKeys::KeyMask);
}

bool ViewArea::childOverCanvas(QEvent* e)
{
    return m_view && m_view->overCanvas(e);
}

// ---- input ----

void ViewArea::takeMouseState(QMouseEvent* e)
{
    const int s = ViewKeys::state(e->buttons(), e->modifiers());
    buttonState = s & ViewKeys::ButtonMask;
    setKeyState(s & ViewKeys::KeyMask);
}

void ViewArea::childMousePress(QMouseEvent* e)
{
    takeMouseState(e);
    // A second button pressed during a gesture changes neither its mode nor lastPos; the mode
    // chosen by the first press holds until a release.
    if (inputMode != ViewObject::NoInput)
        return;
    lastPos = e->position().toPoint();
    inputMode = m_view ? m_view->mousePress(e) : ViewObject::NoInput;
}

void ViewArea::childMouseDblPress(QMouseEvent* e)
{
    takeMouseState(e);
    inputMode = m_view ? m_view->mouseDblPress(e) : ViewObject::NoInput;
}

void ViewArea::childMouseMove(QMouseEvent* e)
{
    takeMouseState(e);
    // The view gets the previous position to work out the movement, so lastPos moves on only after
    // the call.
    if (m_view)
        m_view->mouseMove(e, inputMode, lastPos);
    lastPos = e->position().toPoint();
}

// The release of any button ends the gesture, after the view has seen the mode it ran in.
void ViewArea::childMouseRelease(QMouseEvent* e)
{
    takeMouseState(e);
    if (m_view)
        m_view->mouseRelease(e, inputMode);
    inputMode = ViewObject::NoInput;
}

// Modifier keys only change keyState and never reach the view's keyPress. For other keys the
// accepted flag set here becomes eventFilter's result, so a key the view declines goes on to the
// child itself.
void ViewArea::childKeyPress(QKeyEvent* e)
{
    if (const int bit = modifierBit(e->key())) {
        setKeyState(keyState | bit);
        e->accept();
        return;
    }
    keyInputMode = m_view ? m_view->keyPress(e) : ViewObject::NoInput;
    if (keyInputMode == ViewObject::NoInput)
        e->ignore();
    else
        e->accept();
}

void ViewArea::childKeyRelease(QKeyEvent* e)
{
    if (const int bit = modifierBit(e->key())) {
        setKeyState(keyState & ~bit);
        e->accept();
        return;
    }
    const bool handled = m_view && m_view->keyRelease(e, keyInputMode);
    keyInputMode = ViewObject::NoInput;
    if (handled)
        e->accept();
    else
        e->ignore();
}

void ViewArea::childWheelEvent(QWheelEvent* e)
{
    if (m_view && m_view->mouseWheel(e))
        return;
    setKeyState(ViewKeys::state(Qt::NoButton, e->modifiers()));
    // One usual wheel notch of 120 gives 0.88 and shrinks the picture; -120 gives 1.12 and
    // enlarges it.
    const float f = 1.0f + e->angleDelta().y() * -0.001f;
    const int hw = (width() - (m_vBar && m_vBar->isVisible() ? m_vBar->width() : 0)) / 2;
    const int hh = (height() - (m_hBar && m_hBar->isVisible() ? m_hBar->height() : 0)) / 2;
    const QPoint at = e->position().toPoint();
    const int dx = hw - at.x(), dy = hh - at.y();
    // Only the part of the cursor's offset that the zoom adds goes into the centre: with hw 200,
    // the cursor at 110 and f 1.12, dx is 90 and the centre 200 + 90 - 100 = 190.
    const QPoint centre(hw + dx - int(dx * f), hh + dy - int(dy * f));
    // At a scale limit nothing may happen, because zoom() would shift the pan towards the centre
    // even though the scale stayed put.
    if ((f > 1 && curScale < maxScale) || (f < 1 && curScale > minScale))
        zoom(f, centre, true);
}

// Returning true keeps the event from the child's own handlers.
bool ViewArea::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_child)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        childMousePress(static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::MouseButtonRelease:
        childMouseRelease(static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::MouseButtonDblClick:
        childMouseDblPress(static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::MouseMove:
        childMouseMove(static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::KeyPress:
        childKeyPress(static_cast<QKeyEvent*>(event));
        return event->isAccepted();
    case QEvent::KeyRelease:
        childKeyRelease(static_cast<QKeyEvent*>(event));
        return event->isAccepted();
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        return true;
    case QEvent::Enter:
    case QEvent::Leave:
        if (m_view)
            m_view->overCanvas(event);
        return true;
    case QEvent::Resize:
        childResize(static_cast<QResizeEvent*>(event));
        // The child still handles its own resize, with scale and pan already brought up to date.
        return false;
    case QEvent::Wheel:
        childWheelEvent(static_cast<QWheelEvent*>(event));
        return true;
    default:
        return false;
    }
}
