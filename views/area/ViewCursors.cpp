/*
 * Picks the mouse cursor for a role, from an installed provider or else from Qt's stock shapes,
 * and the role for an interaction mode. The provider is one pointer shared by the whole program
 * and read at each call, so a new one affects later lookups only.
 */
#include "views/area/ViewCursors.h"

namespace {
ViewCursorProvider s_provider = nullptr;
}

QCursor viewCursor(ViewCursor role)
{
    if (s_provider)
        return s_provider(role);
    switch (role) {
    case ViewCursor::Move: return QCursor(Qt::SizeAllCursor);
    case ViewCursor::Attach: return QCursor(Qt::UpArrowCursor);
    case ViewCursor::Vertex: return QCursor(Qt::PointingHandCursor);
    case ViewCursor::Forbidden: return QCursor(Qt::ForbiddenCursor);
    // Without a provider, the zoom, pan, rotate, query and tangent roles end here too.
    default: return QCursor(Qt::ArrowCursor);
    }
}

void setViewCursorProvider(ViewCursorProvider provider)
{
    s_provider = provider;
}

bool cursorForMode(ViewObject::InputMode mode, ViewCursor* role)
{
    switch (mode) {
    case ViewObject::MoveInput:
        *role = ViewCursor::Move;
        return true;
    case ViewObject::ZoomDrag:
        *role = ViewCursor::MagZoom;
        return true;
    case ViewObject::PanDrag:
        *role = ViewCursor::Pan;
        return true;
    case ViewObject::RotatePress:
        *role = ViewCursor::Rotate;
        return true;
    // The role is left unwritten, so the caller must test the result before using it.
    case ViewObject::RotateDrag:
        return false;
    default:
        *role = ViewCursor::Arrow;
        return true;
    }
}
