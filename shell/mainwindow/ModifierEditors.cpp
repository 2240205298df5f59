// The main window's side of the modifier editors: the envelope editor, the
// pattern trajectory editor and the bicubic patch panel open on the first
// selected carving of the active board and take the place of the document
// windows until OK or Cancel; the profile editor docks beside them.
#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/carving/Carving.h"
#include "modifiers/ui/bicubic/BicubicPatchWidget.h"
#include "modifiers/ui/canvas/EditorHost.h"
#include "modifiers/ui/envelope/EnvelopeEditWidget.h"
#include "modifiers/ui/profile/ProfileEditWidget.h"
#include "modifiers/ui/trajectory/PatternTrajectoryWidget.h"
#include "modifiers/ui/vectorgroup/VectorGroupWidget.h"
#include "relief/pattern/Pattern.h"
#include "views/board/CanvasCommands.h"
#include "shell/mainwindow/MainForm.h"

#include <QAction>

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
    void hideWindow(QWidget* panel) override { m_window->hideWindow(panel); }
    void showWindow() override { m_window->showWindow(); }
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

} // namespace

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
    new EnvelopeEditWidget(carving, editorHost(this), centralWidget());
}

void MainForm::openTrajectoryEditorOn(Carving* carving)
{
    new PatternTrajectoryWidget(carving, editorHost(this), centralWidget());
}

void MainForm::openProfileEditorOn(int kind, const QList<Carving*>& carvings)
{
    if (carvings.isEmpty())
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
    if (carvings.isEmpty())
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
    new BicubicPatchWidget(carving, editorHost(this), centralWidget());
}

// Make Vector Group: the canvas groups the selection (or takes the selected
// vector group) and the panel opens on it.
void MainForm::makeVectorGroup()
{
    BoardWin* canvas = activeWin();
    if (canvas && canvas->board())
        canvas->commands()->makeVectorGroup();
}

void MainForm::openVectorGroup(CarvingVectorGroup* group)
{
    if (group)
        new VectorGroupWidget(group, nullptr, editorHost(this), centralWidget());
}
