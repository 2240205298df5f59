#pragma once
// The mouse cursors the views show. The program's own cursor images belong
// to the application shell, which installs a provider at start-up; until it
// does (and in tests) each role has the shape the program starts with.
#include "views/area/ViewObject.h"

#include <QCursor>

enum class ViewCursor {
    Arrow, Move, MagZoom, Pan, Rotate, MagPlus, MagMinus,
    // The board canvas's editing cursors: a pending attachment, query
    // select, toggling a join's tangent, a handle to drag, nothing to do.
    Attach, Query, ToggleTangent, Vertex, Forbidden,
};

using ViewCursorProvider = QCursor (*)(ViewCursor role);

QCursor viewCursor(ViewCursor role);
// Null puts the starting shapes back.
void setViewCursorProvider(ViewCursorProvider provider);

// The cursor of a view with a fixed interaction mode: move, zoom, pan and
// rotate have theirs, a rotation in progress keeps the cursor (false),
// anything else shows the arrow.
bool cursorForMode(ViewObject::InputMode mode, ViewCursor* role);
