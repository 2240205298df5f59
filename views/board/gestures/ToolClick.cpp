/*
 * Passes a click of an editing tool to the canvas's commands and, when that click leaves an
 * attachment pending, runs its drag. The attachment follows the mouse once it has moved far enough
 * and is over a face, and the release finishes it there. Control with the outline tool toggles the
 * selection instead.
 */
#include "views/board/gestures/ToolClick.h"

#include "model/board/Board.h"
#include "views/board/CanvasCommands.h"
#include "views/board/InputContext.h"
#include "views/board/InputModes.h"
#include "views/gl/GLWin.h"

#include <QMouseEvent>

using IM = ViewObject::InputMode;

IM ToolClick::press(int A, Vertex* v, void*)
{
    if (A == InputModes::OutlineTool && in.control())
        return IM(InputModes::PressToggle);
    const BoardPixel& p = in.press;
    Carving* c = A == InputModes::OutlineTool
                     ? p.board->pathAt(Face(p.face), int(p.x.value()), int(p.y.value()), in.pickTolerance(), true)
                     : nullptr;
    // A click of an editing tool where it finds nothing to edit does
    // nothing.
    in.view->commands()->toolClick(in.tool(), in.pickKind(p), v, c, in.pressPos, p.x, p.y);
    // Read after toolClick, since the click itself is what can begin an attachment.
    return IM(in.attachPending ? InputModes::PressAttach : 0);
}

bool ToolClick::move(QMouseEvent* e, IM& mode)
{
    if (mode == InputModes::DragAttach) {
        in.view->glWin()->updateGL();
        return true;
    }
    const QPoint pos = e->position().toPoint();
    if (!in.movedFar(pos))
        return true;
    const BoardPixel at = in.view->mapCoord(pos.x(), pos.y(), in.press.board, in.press.face);
    if (InputContext::onFace(at))
        mode = IM(InputModes::DragAttach);
    return true;
}

bool ToolClick::release(QMouseEvent* e, IM mode)
{
    if (mode == InputModes::DragAttach) {
        in.view->commands()->finishAttach(e->position().toPoint());
        return true;
    }
    // An attachment press that never became a drag ends here too, with the window's ordinary
    // release.
    return in.view->glWin()->GLWin::mouseRelease(e, mode);
}
