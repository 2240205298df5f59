/*
 * Sets up the board canvas shared by the modifier editors and keeps the host's carving list in
 * step with it. The constructor hides the list and remembers whether it was visible; setShown()
 * and the destructor use that memory to restore it. Events pass through the canvas's own filter
 * before the base class sees them.
 */
#include "modifiers/ui/canvas/EditWin.h"
#include "modifiers/ui/canvas/EditorHost.h"
#include "views/area/ViewArea.h"

#include <QEvent>
#include <QMouseEvent>

EditWinBase::EditWinBase(ViewArea* area, EditorHost* host, const char* name, Qt::WindowFlags flags,
                         std::unique_ptr<GlApi> gl)
    : BoardWin(area, name, flags, std::move(gl)), m_editorHost(host)
{
    installEventFilter(this);
    // A right click never opens a menu here, also once the canvas works
    // with the main window's tools.
    setContextMenus(false);
    enableOrtho(true);
    enableRender(false);
    m_carvListVisible = host ? host->hideCarvList() : false;
}

EditWinBase::~EditWinBase()
{
    // The host is held as a plain pointer, so it must be null or outlive the canvas.
    if (m_editorHost)
        m_editorHost->showCarvList(m_carvListVisible);
}

void EditWinBase::setShown(bool shown)
{
    emit shownChanged(shown);
    // A list that was hidden beforehand stays hidden, since both values of shown then pass false.
    if (m_editorHost)
        m_editorHost->showCarvList(!shown && m_carvListVisible);
}

bool EditWinBase::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ContextMenu)
        return true;
    // Only the canvas's own resize counts, and only while it has a container.
    if (event->type() == QEvent::Resize && watched == this && area())
        area()->resetView();
    return BoardWin::eventFilter(watched, event);
}

EditWin2d::EditWin2d(ViewArea* area, EditorHost* host, const char* name, Qt::WindowFlags flags,
                     std::unique_ptr<GlApi> gl)
    : EditWinBase(area, host, name, flags, std::move(gl))
{
}

ViewObject::InputMode EditWin2d::mousePress(QMouseEvent* e)
{
    // The flat editors keep their view square to the face.
    if (e->button() == Qt::MiddleButton)
        return Taken;
    return BoardWin::mousePress(e);
}

EditWin3d::EditWin3d(ViewArea* area, EditorHost* host, const char* name, Qt::WindowFlags flags,
                     std::unique_ptr<GlApi> gl)
    : EditWinBase(area, host, name, flags, std::move(gl))
{
}
