#pragma once
// The canvases of the modifier editors: a board canvas on the editor's
// temporary board, in orthographic projection without progressive
// refinement, that opens no context menu and hides the main window's
// carving list while it exists. EditWin2d is the base of the flat editors
// (the middle button does nothing there); EditWin3d keeps the middle button
// for turning the view.
#include "views/board/BoardWin.h"

class EditorHost;

class EditWinBase : public BoardWin
{
    Q_OBJECT
public:
    ~EditWinBase() override;

    // The carving list is shown again while the canvas is hidden (when it
    // was visible before), and hidden again when it shows.
    void setShown(bool shown) override;
    bool carvListWasVisible() const { return m_carvListVisible; }
    EditorHost* editorHost() const { return m_editorHost; }
    // Context-menu events are consumed; a resize lets the container fit
    // its view again.
    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    EditWinBase(ViewArea* area, EditorHost* host, const char* name, Qt::WindowFlags flags,
                std::unique_ptr<GlApi> gl);

private:
    EditorHost* m_editorHost;
    bool m_carvListVisible = false;
};

class EditWin2d : public EditWinBase
{
    Q_OBJECT
public:
    EditWin2d(ViewArea* area, EditorHost* host, const char* name, Qt::WindowFlags flags = {},
              std::unique_ptr<GlApi> gl = {});
    InputMode mousePress(QMouseEvent* e) override;
};

class EditWin3d : public EditWinBase
{
    Q_OBJECT
public:
    EditWin3d(ViewArea* area, EditorHost* host, const char* name, Qt::WindowFlags flags = {},
              std::unique_ptr<GlApi> gl = {});
};
