/*
 * Gives views their default zoom and pan drags and turns Qt's buttons and modifiers into ViewKeys
 * bits. The mode mousePress returns comes back to mouseMove with the previous position, and
 * mouseMove drives the host, if there is one.
 */
#include "views/area/ViewObject.h"

#include <QMouseEvent>

int ViewKeys::state(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    int s = 0;
    if (buttons & Qt::LeftButton)
        s |= LeftButton;
    if (buttons & Qt::RightButton)
        s |= RightButton;
    if (buttons & Qt::MiddleButton)
        s |= MidButton;
    if (modifiers & Qt::ShiftModifier)
        s |= ShiftButton;
    if (modifiers & Qt::ControlModifier)
        s |= ControlButton;
    if (modifiers & Qt::AltModifier)
        s |= AltButton;
    if (modifiers & Qt::MetaModifier)
        s |= MetaButton;
    return s;
}

int ViewKeys::button(Qt::MouseButton b)
{
    return state(b, Qt::NoModifier);
}

ViewObject::~ViewObject()
{
    // The derived view is already destroyed here, so the host may compare this pointer but not
    // call the view's pure virtual methods.
    if (m_owner)
        m_owner->forgetView(this);
}

ViewObject::InputMode ViewObject::mousePress(QMouseEvent* e)
{
    const int keys = ViewKeys::state(Qt::NoButton, e->modifiers());
    if (e->button() == Qt::LeftButton && (keys & ViewKeys::ShiftButton) && !(keys & ViewKeys::ControlButton))
        return ZoomDrag;
    if (e->button() == Qt::RightButton && (keys & ViewKeys::ShiftButton))
        return PanDrag;
    return NoInput;
}

bool ViewObject::mouseMove(QMouseEvent* e, InputMode& mode, const QPoint& last)
{
    const QPoint d = e->position().toPoint() - last;
    switch (mode) {
    case ZoomDrag:
        if (m_owner) {
            const float s = m_owner->scale();
            if (s != 0) {
                // The host takes a ratio, not a sum: at scale 2 and sensitivity 300, 30 pixels
                // down give 2.1 / 2 = 1.05.
                const float factor = (s + d.y() / m_owner->dragZoomSensitivity()) / s;
                // A long upward move at a small scale would reach zero or below: 0.2 less 90 / 300
                // is negative, so that move is dropped.
                if (factor > 0)
                    m_owner->zoom(factor, true);
            }
        }
        return true;
    case PanDrag:
        if (m_owner)
            m_owner->pan(d.x(), d.y());
        return true;
    case Taken:
        return true;
    default:
        return false;
    }
}
