#include "modifiers/ui/canvas/EditorSession.h"
#include "model/document/DocumentController.h"
#include "modifiers/ui/canvas/EditorHost.h"
#include "views/area/ViewArea.h"
#include "views/board/BoardWin.h"

EditorSession::EditorSession(EditorHost* host, QWidget* panel, ViewArea* container, BoardWin* canvas,
                             const QString& kind, bool takeWorkspace)
    : m_host(host), m_container(container), m_canvas(canvas), m_kind(kind), m_takeWorkspace(takeWorkspace)
{
    panel->setProperty(kPanelProperty, true);
    canvas->setFace(0);
    container->setChild(canvas, canvas);
    container->show();
    if (m_host) {
        m_active = m_host->activeWin();
        m_host->setTool(0);
    }
    if (m_active)
        m_active->setReadOnly(true);
    if (m_host) {
        m_host->setSurrogate(canvas);
        if (m_takeWorkspace)
            m_host->hideWindow(panel);
        m_host->setNoTexture(true);
    }
}

EditorSession::~EditorSession()
{
    end();
    delete m_canvas;
}

void EditorSession::end()
{
    if (m_ended)
        return;
    m_ended = true;
    if (m_host) {
        m_host->saveBoardWinOptions(m_canvas, m_kind);
        m_host->setSurrogate(nullptr);
    }
    // The temporary board belongs to the editor's model, not to the canvas;
    // the canvas, put aside, gives the carving list back as it was.
    m_canvas->releaseBoard();
    m_canvas->setShown(false);
    m_container->setChild(nullptr, nullptr);
    if (m_host) {
        m_host->setActiveWin(m_active);
        m_host->setTool(0);
        m_host->updateActions();
        if (m_takeWorkspace)
            m_host->showWindow();
    }
    if (m_active) {
        m_active->setReadOnly(false);
        // The keys go to the board again (Ctrl+Z undoes what the editor
        // did), not to the field that follows the closed panel in the focus
        // chain.
        m_active->setFocus(Qt::OtherFocusReason);
        if (DocumentController* doc = m_active->document())
            doc->requestRender();
    }
}

void EditorSession::showBoard(Board* board)
{
    if (m_ended)
        return;
    m_canvas->setBoard(board);
    if (m_host) {
        m_host->updateActions();
        m_host->setBoardWinOptions(m_canvas, m_kind);
    }
}

bool EditorSession::apply(const std::function<bool()>& change)
{
    end();
    DocumentController* doc = m_active ? m_active->document() : nullptr;
    if (!doc)
        return false;
    return doc->edit(m_kind, change);
}
