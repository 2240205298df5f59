// The main window's side of the modifier editors: the envelope editor, the
// pattern trajectory editor and the bicubic patch panel open on the first
// selected carving of the active board and take the place of the document
// windows until OK or Cancel; the profile editor docks beside them.
#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/carving/Carving.h"
#include "modifiers/ui/bicubic/BicubicPatchWidget.h"
#include "modifiers/ui/canvas/EditorHost.h"
#include "modifiers/ui/canvas/EditorSession.h"
#include "modifiers/ui/envelope/EnvelopeEditWidget.h"
#include "modifiers/ui/profile/ProfileEditWidget.h"
#include "modifiers/ui/trajectory/PatternTrajectoryWidget.h"
#include "modifiers/ui/vectorgroup/VectorGroupWidget.h"
#include "relief/pattern/Pattern.h"
#include "views/board/CanvasCommands.h"
#include "shell/mainwindow/MainForm.h"

#include <QAction>
#include <QActionGroup>
#include "dialogs/lists/VCarvListDialog.h"
#include "views/area/ViewArea.h"

namespace {

// The pattern chosen in the window's pattern library dock, which the
// trajectory editor places along its path (without data: none).
Pattern selectedLibraryPattern(MainForm* window)
{
    Pattern p;
    window->selectedPattern(&p);
    return p;
}

void clearLibraryPattern(MainForm* window)
{
    window->clearSelectedPattern();
}

// The pattern library dock itself, found by its name (null: none yet).
QWidget* libraryDock(const MainForm* window)
{
    return window->findChild<QWidget*>(QStringLiteral("patternTools"));
}

// The window as the editors see it. It lives as a child of the window.
class WindowEditorHost : public QObject, public EditorHost
{
public:
    explicit WindowEditorHost(MainForm* window) : QObject(window), m_window(window)
    {
        setObjectName(QStringLiteral("modifierEditorHost"));
    }

    BoardWin* activeWin() const override { return m_window->activeWin(); }
    void setActiveWin(BoardWin* win) override
    {
        if (win)
            m_window->setActiveWin(win);
    }
    void setTool(int tool) override { m_window->setTool(tool); }

    // The panel takes the whole central area until it closes.
    void hideWindow(QWidget* panel) override { m_window->windows().hideWindow(panel); }
    void showWindow() override { m_window->windows().showWindow(); }
    QMainWindow* mainWindow() const override { return m_window; }
    bool actionChecked(const QString& name) const override
    {
        const QAction* a = m_window->findChild<QAction*>(name);
        return a && a->isChecked();
    }
    void setActionChecked(const QString& name, bool on) override
    {
        QAction* a = m_window->findChild<QAction*>(name);
        if (a && a->isCheckable() && a->isChecked() != on)
            a->trigger();
    }
    bool selectedPattern(Pattern* out) override
    {
        const Pattern p = selectedLibraryPattern(m_window);
        if (!p.data)
            return false;
        *out = p;
        return true;
    }
    void clearSelectedPattern() override { clearLibraryPattern(m_window); }
    bool patternLibraryVisible() const override
    {
        const QWidget* dock = libraryDock(m_window);
        return dock && dock->isVisible();
    }
    void setPatternLibraryVisible(bool visible) override
    {
        if (QWidget* dock = libraryDock(m_window))
            dock->setVisible(visible);
    }
    void setNoTexture(bool on) override
    {
        if (on && !m_window->noTextureAction->isChecked())
            m_window->noTextureAction->trigger();
    }
    bool hideCarvList() override { return m_window->hideCarvList(); }
    void showCarvList(bool show) override { m_window->showCarvList(show); }
    void setSurrogate(BoardWin* editor) override { m_window->setSurrogate(editor); }
    // The editor's board is in place (or gone): the window's actions, undo
    // and redo and the property bar follow the canvas now active.
    void updateActions() override { emit m_window->winChanged(m_window->activeWin()); }
    void setBoardWinOptions(BoardWin* canvas, const QString&) override
    {
        if (canvas == m_window->activeWin())
            m_window->setBoardWinOptions();
    }
    void saveBoardWinOptions(BoardWin* canvas, const QString&) override
    {
        if (canvas == m_window->activeWin())
            m_window->saveBoardWinOptions();
    }

private:
    MainForm* m_window;
};

EditorHost* editorHost(MainForm* window)
{
    if (auto* host = window->findChild<QObject*>(QStringLiteral("modifierEditorHost"), Qt::FindDirectChildrenOnly))
        return static_cast<WindowEditorHost*>(host);
    return new WindowEditorHost(window);
}

// The first selected carving of the active board, face by face.
Carving* firstSelected(BoardWin* canvas, bool (Carving::*can)() const)
{
    Board* board = canvas ? canvas->board() : nullptr;
    if (!board)
        return nullptr;
    for (int f = 0; f < faceCount; ++f) {
        CarvingIterator it(board->nodes(Face(f)));
        for (Carving* c = it.toFirst(); c; c = it.next())
            if (c->isSelected() && (!can || (c->*can)()))
                return c;
    }
    return nullptr;
}

// The view actions whose states an editor may change while it is open.
std::vector<QAction*> viewActions(MainForm* w)
{
    return {w->woodTextureAction,  w->lithoTextureAction,  w->noTextureAction,     w->glPerspectiveAction,
            w->viewLinesAction,    w->viewGridAction,      w->viewControlPtAction, w->hideConnectedAction,
            w->snapGridAction,     w->centerGridAction,    w->snapEdgeAction,      w->viewLabelsAction};
}

} // namespace

BoardWin* MainForm::documentWin() const
{
    ViewArea* area = m_windows ? m_windows->activeArea() : nullptr;
    return area ? dynamic_cast<BoardWin*>(area->view()) : nullptr;
}

bool MainForm::editorOpen() const
{
    const BoardWin* canvas = documentWin();
    return canvas && canvas->surrogate();
}

void MainForm::endOpenEditor()
{
    // The outermost marked widget first (a dock holds its editor's panel).
    for (QWidget* panel : findChildren<QWidget*>())
        if (panel->property(EditorSession::kPanelProperty).toBool()) {
            delete panel;
            return;
        }
}

void MainForm::setSurrogate(BoardWin* editor)
{
    if (editor) {
        BoardWin* canvas = documentWin();
        if (!canvas)
            return;
        if (!m_surrogateOf) {
            m_viewActionsBefore.clear();
            for (QAction* a : viewActions(this))
                m_viewActionsBefore.emplace_back(a, a->isChecked());
        }
        if (m_surrogateOf && m_surrogateOf != canvas)
            m_surrogateOf->setSurrogate(nullptr);
        m_surrogateOf = canvas;
        canvas->setSurrogate(editor);
        // The editor's canvas works with the window's tools, labels and
        // status bar, as the document canvas does.
        editor->setHost(this);
        disconnect(m_editorToolLink);
        m_editorToolLink = connect(this, &MainForm::toolChanged, editor, &BoardWin::toolChanged);
    } else {
        disconnect(m_editorToolLink);
        const bool was = m_surrogateOf != nullptr;
        if (m_surrogateOf)
            m_surrogateOf->setSurrogate(nullptr);
        m_surrogateOf = nullptr;
        if (was) {
            // The document canvas never took the editor's view options: the
            // actions show its own again.
            m_restoringViewActions = true;
            for (auto [a, on] : m_viewActionsBefore) {
                const QActionGroup* group = a->actionGroup();
                if (group && group->isExclusive() ? on : a->isChecked() != on)
                    a->setChecked(on);
            }
            m_restoringViewActions = false;
            m_viewActionsBefore.clear();
            updateBoardOptions();
        }
    }
    emit winChanged(activeWin());
}

bool MainForm::hideCarvList()
{
    const bool visible = m_carvList && m_carvList->isVisible();
    if (visible)
        m_carvList->hide();
    return visible;
}

void MainForm::showCarvList(bool show)
{
    if (m_carvList)
        m_carvList->setVisible(show);
}

QString MainForm::boardWinKind(const BoardWin* canvas)
{
    static const std::pair<const char*, const char*> kinds[] = {
        {"ProfileEditWin", "profile"}, {"EnvelopeEditWin", "envelope"}, {"PatternTrajectoryWin", "trajectory"}};
    for (auto [cls, kind] : kinds)
        if (canvas && canvas->inherits(cls))
            return QString::fromLatin1(kind);
    return QString();
}

void MainForm::editEnvelopeActivated()
{
    Carving* carving = firstSelected(activeWin(), &Carving::canEnvelope);
    if (!carving) {
        setStatus(tr("Select a carving whose pattern can take an envelope."));
        return;
    }
    openEnvelopeEditorOn(carving);
}

void MainForm::openEnvelopeEditorOn(Carving* carving)
{
    // One editor at a time: the commands reach the open editor's board.
    if (editorOpen())
        return;
    new EnvelopeEditWidget(carving, editorHost(this), centralWidget());
}

void MainForm::openTrajectoryEditorOn(Carving* carving)
{
    if (editorOpen())
        return;
    new PatternTrajectoryWidget(carving, editorHost(this), centralWidget());
}

void MainForm::openProfileEditorOn(int kind, const QList<Carving*>& carvings)
{
    if (carvings.isEmpty() || editorOpen())
        return;
    new ProfileEditDockWin(Surface::Type(kind), carvings, editorHost(this), this);
}

bool MainForm::editSurface(int kind, const QList<Carving*>& carvings)
{
    if (kind == Surface::Puff) {
        // The double-clicked carvings are the selection: the puffing
        // options act on them as the menu command does.
        puffing();
        return true;
    }
    if (carvings.isEmpty() || editorOpen())
        return false;
    openProfileEditorOn(kind, carvings);
    return true;
}

void MainForm::bicubicPatchActivated()
{
    Carving* carving = firstSelected(activeWin(), nullptr);
    if (!carving) {
        setStatus(tr("Select a carving first."));
        return;
    }
    openBicubicPatchOn(carving);
}

void MainForm::openBicubicPatchOn(Carving* carving)
{
    if (editorOpen())
        return;
    new BicubicPatchWidget(carving, editorHost(this), centralWidget());
}

// Make Vector Group: the canvas groups the selection (or takes the selected
// vector group) and the panel opens on it.
void MainForm::makeVectorGroup()
{
    BoardWin* canvas = activeWin();
    if (canvas && canvas->board() && !editorOpen())
        canvas->commands()->makeVectorGroup();
}

void MainForm::openVectorGroup(CarvingVectorGroup* group)
{
    if (group && !editorOpen())
        new VectorGroupWidget(group, nullptr, editorHost(this), centralWidget());
}
