// The canvas commands' core: one undo step per command, the context menu
// built from what lies under the click, the editing tools' clicks and the
// selection-wide commands (select, delete, group, vectorize, edit text).
#include "views/board/CanvasCommands.h"
#include "views/board/BoardWinUtil.h"

#include "foundation/messages/QelMessageBox.h"
#include "foundation/undo/Undo.h"
#include "geometry/solver/Constraint.h"
#include "geometry/vertex/Vertex.h"
#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/board/Clipboard.h"
#include "model/carving/Carving.h"
#include "model/document/DocumentController.h"
#include "model/property/PropertyEdits.h"
#include "relief/paths/Path.h"
#include "views/board/BoardCanvas.h"
#include "views/board/CanvasHost.h"
#include "views/board/CanvasText.h"
#include "views/gl/GLWin.h"

#include <QActionGroup>
#include <QApplication>
#include <QMenu>
#include <QTimerEvent>
#include <cmath>

// Every menu is parented to the GL window, which then deletes it. The three submenus are filled
// once here and reused, while m_menu is rebuilt for each click. Clearing m_menu does not destroy
// the submenus' entries, because QMenu::clear deletes only actions that the menu itself owns.
CanvasCommands::CanvasCommands(BoardCanvas* canvas)
    : QObject(canvas->glWin()), m_w(canvas), m_menu(new QMenu(canvas->glWin())),
      m_formMenu(new QMenu(canvas->glWin())), m_intersectMenu(new QMenu(canvas->glWin())),
      m_orientMenu(new QMenu(canvas->glWin()))
{
    m_menu->setObjectName(QStringLiteral("contextMenu"));
    m_menu->setCursor(Qt::ArrowCursor);
    connect(m_menu, &QMenu::aboutToShow, this, &CanvasCommands::menuShow);
    connect(m_menu, &QMenu::aboutToHide, this, &CanvasCommands::menuHide);
    m_formMenu->setTitle(QStringLiteral("Form"));
    m_intersectMenu->setTitle(tr("Intersect"));
    m_orientMenu->setTitle(tr("Orientation"));
    struct Item
    {
        QMenu* menu;
        QString text;
        int param;
    };
    // The last column serves twice: it is passed to the handler when the entry is triggered, and
    // it is stored as the action's data, which is later compared with the vertex's state to set
    // the check mark. A changed number must therefore still match the enum or the result of
    // currentOrient.
    const Item items[] = {
        {m_formMenu, QStringLiteral("Segment"), Vertex::LineForm},
        {m_formMenu, QStringLiteral("Arc"), Vertex::ArcForm},
        {m_formMenu, QStringLiteral("Spline"), Vertex::BezierForm},
        {m_intersectMenu, tr("Free"), Vertex::Corner},
        {m_intersectMenu, tr("Tangent"), Vertex::Tangent},
        {m_orientMenu, tr("None"), 0},
        {m_orientMenu, tr("Set Horizontal"), 1},
        {m_orientMenu, tr("Set Vertical"), 2},
        {m_orientMenu, tr("Set Angle..."), 3},
    };
    for (const Item& it : items) {
        QAction* a = it.menu->addAction(it.text);
        a->setCheckable(true);
        a->setData(it.param);
        // The lambdas outlive the loop, so the parameter is copied into a local and captured by
        // value.
        const int param = it.param;
        if (it.menu == m_formMenu)
            connect(a, &QAction::triggered, this, [this, param] { setForm(param); });
        else if (it.menu == m_intersectMenu)
            connect(a, &QAction::triggered, this, [this, param] { setIntersect(param); });
        else
            connect(a, &QAction::triggered, this, [this, param] { orientSelected(param); });
    }
}

CanvasCommands::~CanvasCommands() = default;

// The carving a vertex belongs to.
Carving* CanvasCommands::carvingOf(const Vertex* v)
{
    // The cast is unchecked: it relies on the owner of a vertex being a Carving. A null vertex
    // gives null.
    return v ? static_cast<Carving*>(v->owner()) : nullptr;
}

// The board's units per measure in single precision, as typed values are
// scaled.
float CanvasCommands::upmOf(const Carving* c)
{
    // Without a carving or a board the factor is 1, so a value scaled by it stays as typed.
    return c && c->board() ? float(c->board()->upm) : 1.0f;
}

DocumentController* CanvasCommands::doc() const
{
    return m_w->document();
}

Undo* CanvasCommands::undoStack() const
{
    return doc() ? doc()->undoStack() : nullptr;
}

// Opens a gesture under the given name and runs the change as its step. The change reports success
// through its return value. With rollback set, a failed change is undone back to the mark, so
// half-done work does not stay; callers that accept partial results, such as deleteNodes, pass
// false.
bool CanvasCommands::command(const QString& name, const std::function<bool()>& change, bool rollback)
{
    DocumentController* d = doc();
    if (!d)
        return false;
    UndoEvent* mark = d->beginGesture(name);
    Undo* u = undoStack();
    return d->gestureStep(mark, [&] {
        const bool ok = change();
        // Undoing needs both the stack and the mark, so the rollback is skipped if either is null.
        if (!ok && rollback && u && mark)
            u->undo(mark, true);
        return ok;
    });
}

void CanvasCommands::refresh(bool properties)
{
    if (DocumentController* d = doc())
        d->requestRender();
    m_w->update(properties);
}

QPoint CanvasCommands::cursorPos() const
{
    // This is the position stored by the last setContextMenu or toolClick, converted from window
    // to screen coordinates. It does not follow the mouse afterwards.
    return m_w->glWin()->mapToGlobal(clickPos);
}

void CanvasCommands::constraintError()
{
    QelMessageBox::warning(m_w->glWin(), tr("Constraint Error"),
                           tr("The constraint you entered could not be completed because it conflicts with another "
                              "constraint."));
}

bool CanvasCommands::cancelAction(bool* stepTakenBack)
{
    CanvasInputControl* in = m_w->inputControl();
    // Read this before the calls below, which end the attach and the figure it asks about. The
    // return value tells whether something was pending; whether a step was taken back is reported
    // separately through the pointer, which may be null.
    const bool pending = in->attachPending() || in->figure();
    in->endAttach();
    const bool takenBack = in->cancelLineCarving();
    if (stepTakenBack)
        *stepTakenBack = takenBack;
    in->dropDragged();
    return pending;
}

// ---------------------------------------------------------------- menu

void CanvasCommands::menuShow()
{
    // The click that closes the menu must not act on the canvas too: the
    // canvas swallows presses until the menu is gone.
    m_w->inputControl()->lockPresses();
    m_w->glWin()->setCursor(Qt::ArrowCursor);
}

void CanvasCommands::menuHide()
{
    m_w->glWin()->unsetCursor();
    m_w->inputControl()->unlockPressesSoon();
}

bool CanvasCommands::menuShown() const
{
    // The answer comes from the press lock that menuShow sets, not from the QMenu, so it holds for
    // as long as presses are locked.
    return m_w->inputControl()->pressLocked();
}

// A negative param connects the action straight to a slot without arguments. Zero or more makes
// the entry call a slot taking one int, so several entries can share a slot, such as 0 for edit
// and 1 for remove. Slots are looked up by name at run time: renaming one still compiles but
// breaks its entry.
void CanvasCommands::addItem(QMenu* menu, const QString& text, const char* slot, int param)
{
    QAction* a = menu->addAction(text);
    if (param >= 0) {
        a->setData(param);
        // SLOT() puts a one-character code before the signature, while invokeMethod wants the bare
        // name. For SLOT(edAttach(int)) the text "1edAttach(int)" becomes "edAttach(int)" here,
        // and the call below cuts it at the bracket to "edAttach".
        const QByteArray name = QByteArray(slot).mid(1);
        connect(a, &QAction::triggered, this, [this, name, param] {
            QMetaObject::invokeMethod(this, name.left(name.indexOf('(')).constData(), Q_ARG(int, param));
        });
    } else {
        connect(a, SIGNAL(triggered()), this, slot);
    }
}

// Returns the code used as data in the orientation submenu. A constraint to the next vertex on the
// X axis gives 2, since equal x means a vertical segment; one on the other axis gives 1. It is
// tested before the angle, so it wins if both exist. A fixed angle gives 3, and nothing gives 0.
int CanvasCommands::currentOrient(Vertex* v)
{
    if (!v)
        return 0;
    if (DistanceCons* c = distConstraint(v, v->next(), HeldEither))
        return c->axis == Constraint::X ? 2 : 1;
    return v->hasAngle() ? 3 : 0;
}

void CanvasCommands::initOrientMenu(Vertex* v)
{
    const int current = currentOrient(v);
    for (QAction* a : m_orientMenu->actions())
        a->setChecked(a->data().toInt() == current);
}

// Rebuilds the menu for one click. The order matters: the pick under the click fills the specific
// entries and may set menuCarving, then the outline is tested, then come the selection entries
// and, with a host, the window entries. The targets are stored in members because the slots run
// later, when an entry is chosen.
void CanvasCommands::setContextMenu(const QPoint& pos, Carving* pressed)
{
    m_menu->clear();
    // Targets of the previous click are dropped first; otherwise an entry could act on a vertex or
    // carving that this click did not hit.
    menuSegVertex = nullptr;
    menuVertex = nullptr;
    menuCarving = nullptr;
    consA = consB = consC = nullptr;
    clickPos = pos;
    const BoardPixel at = m_w->mapCoord(pos.x(), pos.y(), nullptr, -1);
    actionBoard = at.board;
    // The face is -1 whenever there is no board, so a face other than -1 implies a board.
    // selectionItems depends on this when it uses actionBoard without a null test.
    actionFace = at.board ? at.face : -1;
    clickX = at.x;
    clickY = at.y;
    const auto& picks = m_w->glWin()->picks();
    // The index may be negative or past the end of the list. The kind is then -1 and the data
    // null, which leads to the default case below.
    const bool picked = at.pickIndex >= 0 && size_t(at.pickIndex) < picks.size();
    const int K = picked ? picks[size_t(at.pickIndex)].id : -1;
    void* data = picked ? picks[size_t(at.pickIndex)].data : nullptr;
    // The cast only means something for label and vertex picks, where the data is a vertex. The
    // attachment cases leave v alone and keep the pick's index instead.
    auto* v = static_cast<Vertex*>(data);
    const int tool = m_w->currentTool();

    switch (K) {
    case BoardCanvas::PickAttachLabel:
    case BoardCanvas::PickAdvAttachX:
    case BoardCanvas::PickAdvAttachY:
        menuPick = at.pickIndex;
        addItem(m_menu, tr("Edit Attachment..."), SLOT(edAttach(int)), 0);
        if (K == BoardCanvas::PickAttachLabel)
            addItem(m_menu, tr("Remove Attachment"), SLOT(edAttach(int)), 1);
        m_menu->addSeparator();
        break;
    case BoardCanvas::PickLengthLabel:
    case BoardCanvas::PickAngleLabel:
    case BoardCanvas::PickRadiusLabel:
        if (v)
            constraintLabelItems(K, v);
        break;
    case BoardCanvas::PickVertex:
    case BoardCanvas::PickArcCentre:
        if (v) {
            vertexItems(K, v);
            menuCarving = carvingOf(v);
        }
        break;
    default:
        break;
    }

    // This runs before the fallback to the pressed carving. It returns true only with menuCarving
    // set, so a carving taken from the fallback gets selection entries but no outline entries.
    const bool onOutline = findMenuCarving();
    if (!menuCarving)
        menuCarving = pressed;
    if (menuCarving && onOutline)
        outlineItems(menuCarving, tool);
    selectionItems();
    if (m_w->host())
        windowItems();
}

// Stores the vertices the edit slots work on: both ends for a length, with consB as the corner
// between consA and consC for an angle, and consA alone for a radius. The remove entry appears
// only if the constraint exists, as the label may show a value that is merely measured.
void CanvasCommands::constraintLabelItems(int pickKind, Vertex* v)
{
    switch (pickKind) {
    case BoardCanvas::PickLengthLabel:
        consA = v;
        v->findPeers(nullptr, &consC);
        addItem(m_menu, tr("Edit Length..."), SLOT(editLength(int)), 0);
        if (distConstraint(consA, consC, LengthCons))
            addItem(m_menu, tr("Remove Length Constraint"), SLOT(editLength(int)), 1);
        break;
    case BoardCanvas::PickAngleLabel:
        consB = v;
        v->findPeers(&consA, &consC);
        addItem(m_menu, tr("Edit Angle..."), SLOT(editAngle(int)), 0);
        if (angleConstraint(consA, consB, consC))
            addItem(m_menu, tr("Remove Angle Constraint"), SLOT(editAngle(int)), 1);
        break;
    default:
        consA = v;
        addItem(m_menu, tr("Edit Radius..."), SLOT(editRadius(int)), 0);
        if (v->radiusFixed())
            addItem(m_menu, tr("Remove Radius Constraint"), SLOT(editRadius(int)), 1);
        break;
    }
    m_menu->addSeparator();
}

void CanvasCommands::vertexItems(int pickKind, Vertex* v)
{
    menuVertex = v;
    Carving* c = carvingOf(v);
    bool added = false;
    const bool envelopeOwn = c->board() && c->board()->envelopeBoard && c->envelope;
    // An arc centre passes 1 to attach and a vertex passes 0, which is how the slot tells them
    // apart. This branch adds its own separator, so it leaves the added flag alone.
    if (pickKind == BoardCanvas::PickArcCentre && v->centerPt()) {
        addItem(m_menu, tr("Attach"), SLOT(attach(int)), 1);
        m_menu->addSeparator();
    }
    if (pickKind == BoardCanvas::PickVertex) {
        if (v->isConstrainable()) {
            addItem(m_menu, tr("Attach"), SLOT(attach(int)), 0);
            added = true;
        }
        if (hasDrawnPoints(c->type)) {
            if (v->type() == Vertex::Outline || v->type() == Vertex::Placed) {
                // On an envelope's own board the outline keeps its
                // points: the envelope is bound to them.
                if (!envelopeOwn) {
                    addItem(m_menu, tr("Break Figure"), SLOT(breakVertex()));
                    addItem(m_menu, tr("Remove Vertex"), SLOT(delVertex()));
                    added = true;
                }
            } else if (v->type() == Vertex::Midpoint) {
                addItem(m_menu, tr("Insert Vertex"), SLOT(splitVertex()));
                added = true;
            }
            // A vertex holds the form of the segment that leaves it, so the previous vertex is
            // needed for the segment that arrives. The intersect submenu is offered if at least
            // one of the two is an arc or a spline; between two straight segments it is left out.
            Vertex* p = v->prev();
            auto curved = [](const Vertex* w) {
                return w && (w->form() == Vertex::ArcForm || w->form() == Vertex::BezierForm);
            };
            if (v->canIntersect() && (curved(v) || curved(p))) {
                for (QAction* a : m_intersectMenu->actions()) {
                    const auto join = Vertex::Intersect(a->data().toInt());
                    a->setChecked(join == v->intersect());
                    // The submenu is shared between clicks, so both the check mark and the
                    // visibility of each entry have to be set again for this vertex.
                    a->setVisible(v->canIntersect(join));
                }
                m_menu->addMenu(m_intersectMenu);
                added = true;
            }
        } else if (v->type() == Vertex::Placed) {
            addItem(m_menu, tr("Remove"), SLOT(delVertex()));
            added = true;
        }
    }
    if (added)
        m_menu->addSeparator();
}

// Tells whether the click lies on the outline of a selected carving and, if none is set yet,
// stores it in menuCarving. A carving already set by a vertex pick is the only candidate: if it
// fails the test, no other one is tried.
bool CanvasCommands::findMenuCarving()
{
    // About three screen pixels in board units, with 1.5 added before truncation. At scale 1 this
    // gives 4, at scale 2 it gives 3, and at scale 0.5 it gives 7, so the outline stays easy to
    // hit when zoomed out.
    const int tolerance = int(3 / m_w->glWin()->glScale() + 1.5);
    if (menuCarving) {
        if (menuCarving->board() == actionBoard && int(menuCarving->face()) == actionFace)
            return menuCarving->isSelected()
                   && actionBoard->pathAt(Face(actionFace), int(clickX.value()), int(clickY.value()), tolerance,
                                          false)
                          == menuCarving;
        return false;
    }
    if (actionBoard && actionFace >= 0) {
        Carving* c = actionBoard->pathAt(Face(actionFace), int(clickX.value()), int(clickY.value()), tolerance,
                                         !m_w->linesShown());
        if (c && c->isSelected()) {
            menuCarving = c;
            return true;
        }
    }
    return false;
}

void CanvasCommands::outlineItems(Carving* c, int tool)
{
    bool added = false;
    if (tool == 17) {
        if (!menuSegVertex && isOutlineShape(c->type) && !c->region) {
            addItem(m_menu, tr("Insert Vertex"), SLOT(splitCarving()));
            added = true;
        }
    } else if (!menuVertex && hasDrawnPoints(c->type)) {
        if (c->tabProfile == 0 || c->tabProfile == 1) {
            addItem(m_menu, tr("Insert Vertex"), SLOT(splitCarving()));
            added = true;
            // Inserting a point stays possible on an envelope's own board; only breaking the
            // outline is withheld there.
            if (!(c->board()->envelopeBoard && c->envelope))
                addItem(m_menu, tr("Break Figure"), SLOT(breakCarving()));
        }
        int position = 0;
        // Finds the clicked segment in two steps: the click becomes a position along the outline,
        // and that position gives the vertices around it. The vertex before stands for the
        // segment, since it carries the segment's form. The returned point and the vertex after
        // are not used.
        if (c->distanceAtPoint(clickX, clickY, &position)) {
            Dim x, y;
            Vertex *before = nullptr, *after = nullptr;
            if (c->pointAtDistance(position, &x, &y, &before, &after, Vertex::Outline))
                menuSegVertex = before;
        }
        // The call comes first in the condition on purpose. Written the other way round, an added
        // flag that is already true would skip it and lose the segment's entries.
        if (menuSegVertex)
            added = segmentItems(menuSegVertex) || added;
    }
    if (added)
        m_menu->addSeparator();
}

// Adds entries for the segment from s to its next vertex and returns whether there were any, so
// the caller knows if a separator is due. Reversing and orienting need a next vertex, which an
// open outline's last point may lack.
bool CanvasCommands::segmentItems(Vertex* s)
{
    bool added = false;
    Vertex* n = s->next();
    if (n && s->form() == Vertex::ArcForm) {
        addItem(m_menu, tr("Reverse Arc"), SLOT(toggleArcDir()));
        added = true;
    }
    // Orientation is offered for straight segments only, and not if either end is Smooth.
    if (n && s->form() == Vertex::LineForm && s->intersect() != Vertex::Smooth && n->intersect() != Vertex::Smooth) {
        initOrientMenu(s);
        m_menu->addMenu(m_orientMenu);
        added = true;
    }
    if (s->canForm()) {
        for (QAction* a : m_formMenu->actions())
            a->setChecked(a->data().toInt() == s->form());
        m_menu->addMenu(m_formMenu);
        added = true;
    }
    return added;
}

void CanvasCommands::selectionItems()
{
    CanvasHost* h = m_w->host();
    if (menuCarving) {
        // From here on the carving's own board and face replace the clicked ones, so a command
        // chosen from the menu acts where the carving lies.
        actionBoard = menuCarving->board();
        actionFace = int(menuCarving->face());
        if (h)
            h->addWindowActions(m_menu, actionBoard && actionBoard->rotary);
        addItem(m_menu, menuCarving->isSelected() ? tr("Deselect") : tr("Select"), SLOT(toggleSelect()));
        addItem(m_menu, tr("Query Select"), SLOT(querySelect()));
        m_menu->addSeparator();
    } else if (actionFace != -1) {
        // The same count decides in toggleSelectAll what happens, so the label and the action
        // agree: with even one carving selected, both mean deselect.
        addItem(m_menu, actionBoard->numSelected(Face(actionFace)) == 0 ? tr("Select All") : tr("Deselect All"),
                SLOT(toggleSelectAll()));
        addItem(m_menu, tr("Query Select"), SLOT(querySelect()));
        if (h && h->windowCommandEnabled(CanvasHost::WindowCommand::Paste)) {
            QAction* a = m_menu->addAction(tr("Paste"));
            connect(a, &QAction::triggered, this, [this] { boardPaste(); });
        }
        if (h) {
            QAction* a = m_menu->addAction(tr("Board Settings..."));
            connect(a, &QAction::triggered, this,
                    [this] { m_w->host()->windowCommand(CanvasHost::WindowCommand::BoardSettings); });
        }
        m_menu->addSeparator();
    }
}

void CanvasCommands::windowItems()
{
    QAction* save = m_menu->addAction(tr("Save"));
    connect(save, &QAction::triggered, this, [this] { m_w->host()->windowCommand(CanvasHost::WindowCommand::Save); });
    QAction* saveAs = m_menu->addAction(tr("Save As..."));
    connect(saveAs, &QAction::triggered, this,
            [this] { m_w->host()->windowCommand(CanvasHost::WindowCommand::SaveAs); });
}

void CanvasCommands::setLineToolMenu()
{
    // Only the entries are replaced; the stored click and targets keep their values.
    m_menu->clear();
    addItem(m_menu, tr("Toggle Intersect"), SLOT(toggleIntersect()));
    addItem(m_menu, tr("Undo Last Vertex"), SLOT(undoLastVertex()));
    addItem(m_menu, tr("End Tool"), SLOT(endSmartBezierTool()));
}

// Applies an editing tool directly to what was clicked, without a menu, and returns true if the
// click was used up. It fills the same members as setContextMenu, because the tools call the same
// slots. Labels open their editor under every tool except 19, which is handled first.
bool CanvasCommands::toolClick(int tool, int pickKind, Vertex* v, Carving* c, const QPoint& pos, Dim x, Dim y)
{
    clickPos = pos;
    clickX = x;
    clickY = y;
    menuVertex = menuSegVertex = consA = consB = consC = nullptr;
    menuCarving = c;
    // Trimming cuts the carving under the click even where a label of it
    // is drawn there: labels are not edited by the trim tool.
    if (tool == 19) {
        if (!c)
            return false;
        doTrim(c); // a click where nothing crosses cuts nothing
        return true;
    }
    switch (pickKind) {
    case BoardCanvas::PickLengthLabel:
        if (!v)
            return false;
        consA = v;
        v->findPeers(nullptr, &consC);
        editLength(0);
        return true;
    case BoardCanvas::PickAngleLabel:
        if (!v)
            return false;
        consB = v;
        v->findPeers(&consA, &consC);
        editAngle(0);
        return true;
    case BoardCanvas::PickRadiusLabel:
        if (!v)
            return false;
        consA = v;
        editRadius(0);
        return true;
    case BoardCanvas::PickVertex:
        menuVertex = v;
        if (!v)
            return false;
        // A click on a vertex ends here in any case. With a tool not listed it returns false and
        // does not go on to the segment below.
        if (tool == 24)
            attach(0);
        else if (tool == 31)
            delVertex();
        else if (tool == 32)
            setIntersect(v->intersect() == Vertex::Tangent ? Vertex::Corner : Vertex::Tangent);
        else
            return false;
        return true;
    default:
        break;
    }
    if (!c)
        return false;
    // These two tools need just the carving under the click. For the others a missing segment
    // means the click is not used.
    if (tool != 23 && tool != 25) {
        // The segment under the click.
        int position = 0;
        Dim px, py;
        Vertex *before = nullptr, *after = nullptr;
        if (c->distanceAtPoint(x, y, &position) && c->pointAtDistance(position, &px, &py, &before, &after, Vertex::Outline))
            menuSegVertex = before;
        if (!menuSegVertex)
            return false;
    }
    switch (tool) {
    case 23: splitCarving(c, false); return true;
    case 25: breakCarving(); return true;
    case 26: setForm(Vertex::LineForm); return true;
    case 27: setForm(Vertex::ArcForm); return true;
    case 28: setForm(Vertex::BezierForm); return true;
    // The arguments are the orientation submenu's codes: 1 is horizontal and 2 is vertical.
    case 29: orientSelected(1); return true;
    case 33: orientSelected(2); return true;
    default: return false;
    }
}

void CanvasCommands::menuDelete()
{
    doAction(ActDelete, tr("Delete"), 0);
}

void CanvasCommands::querySelect()
{
    m_w->inputControl()->querySelect();
    m_w->glWin()->unsetCursor();
}

void CanvasCommands::toggleSelect()
{
    Carving* c = menuCarving;
    if (!c || !doc())
        return;
    doc()->edit(QString(), [&] {
        m_w->inputControl()->doSelection(c, true, nullptr);
        return true;
    });
    m_w->update(false);
}

void CanvasCommands::toggleSelectAll()
{
    Board* b = actionBoard;
    const int f = actionFace;
    if (!b || f < 0 || !doc())
        return;
    doc()->edit(QString(), [&] {
        // If nothing is selected, every carving of the face is selected. Otherwise the face is
        // cleared: with one of five selected, the result is none, not five.
        if (b->numSelected(Face(f)) == 0) {
            CarvingIterator it(b->nodes(Face(f)));
            for (Carving* c = it.toFirst(); c; c = it.next())
                m_w->inputControl()->doSelection(c, false, nullptr);
        } else {
            b->clearSelected(Face(f));
        }
        return true;
    });
    m_w->update(true);
}

// ---------------------------------------------------------------- selection-wide commands

bool CanvasCommands::selectionAction(ActionId id, const QString& name)
{
    Board* b = nullptr;
    int f = -1;
    if (!m_w->selFace(&b, &f))
        return false;
    // Overwrites the target left by the last menu click, so that doAction works on the face
    // holding the selection. menuDelete skips this step and keeps the clicked face.
    actionBoard = b;
    actionFace = f;
    return doAction(id, name, 0);
}

void CanvasCommands::editText()
{
    selectionAction(ActEditText, tr("Edit Text"));
}

void CanvasCommands::editDelete()
{
    selectionAction(ActDelete, tr("Delete"));
}

void CanvasCommands::makeGroup()
{
    selectionAction(ActGroup, tr("Group Together"));
}

void CanvasCommands::vectorize()
{
    selectionAction(ActVectorize, tr("Vectorize"));
}

void CanvasCommands::makeVectorGroup()
{
    selectionAction(ActVectorGroup, tr("Group Vectors Together"));
}

// Returns a separate list rather than the iterator, so callers can remove or move nodes while they
// walk it.
QList<CarvingNode*> CanvasCommands::selectedNodes(Board* b, int face) const
{
    QList<CarvingNode*> nodes;
    CarvingNodeIterator it(b->nodes(Face(face)), CarvingNodeIterator::SelectedOnly);
    for (CarvingNode* n = it.toFirst(); n; n = it.next())
        nodes.append(n);
    return nodes;
}

// Runs one command on the stored board and face, or on the selection's face if none is stored. It
// returns true also when there is nothing to do, so false means that a command was refused or
// failed. The helpers report through changed whether the canvas needs a refresh.
bool CanvasCommands::doAction(ActionId id, const QString& name, int)
{
    Board* b = actionBoard;
    int f = actionFace;
    if (!b || f == -1) {
        Board* sb = nullptr;
        int sf = -1;
        if (m_w->selFace(&sb, &sf)) {
            b = sb;
            f = sf;
        }
    }
    if (!b || f < 0 || !doc() || b != m_w->board())
        return true;
    bool changed = false;
    bool takenBack = false;
    // A given-up attach or figure counts as a change, so the canvas is refreshed even if no node
    // is deleted afterwards.
    if (id == ActDelete)
        changed = cancelAction(&takenBack);
    // Delete over a figure given up at its first point deletes that point
    // only: the selection its step took back is not deleted with it.
    const QList<CarvingNode*> nodes = takenBack ? QList<CarvingNode*>() : selectedNodes(b, f);
    bool result = true;
    switch (id) {
    case ActDelete:
        result = deleteNodes(nodes, name, changed);
        break;
    case ActGroup:
        result = groupNodes(b, f, nodes, name, changed);
        break;
    case ActVectorGroup:
        result = groupVectors(b, f, nodes, name, changed);
        break;
    case ActEditText:
        // The dialog draws its preview on this canvas: never inside a
        // paint. The selection is read when the dialogs open.
        runOutsidePaint(this, [this, b, f, name] {
            // This may run after doAction has returned, when another board could be showing, so
            // the captured pointer is compared before it is used. It also refreshes by itself, as
            // changed is no longer read by then.
            if (b == m_w->board() && editTexts(selectedNodes(b, f), name))
                refresh(true);
        });
        break;
    case ActVectorize:
        result = vectorizeSelection(b, f, name, changed);
        break;
    }
    if (changed)
        refresh(true);
    return result;
}

// Removes what it can in one undo step. A node that refuses makes the result false, but the others
// stay deleted, as the step is run without rollback.
bool CanvasCommands::deleteNodes(const QList<CarvingNode*>& nodes, const QString& name, bool& changed)
{
    if (nodes.isEmpty())
        return true;
    bool result = true;
    command(name, [&] {
        QList<CarvingGroup*> parents;
        for (CarvingNode* n : nodes) {
            // A node inside a removed group went with it.
            bool inside = false;
            for (CarvingNode* o : nodes)
                inside = inside || (o != n && o->isGroup() && n->isChildOf(o));
            if (inside)
                continue;
            CarvingGroup* parent = n->parent();
            if (n->remove(true)) {
                changed = true;
                // Each parent is listed once, so the cleanup below does not try to remove the same
                // group twice.
                if (parent && !parents.contains(parent))
                    parents.append(parent);
            } else {
                result = false;
            }
        }
        // A group whose members were all deleted goes too (the members of
        // a group just made are selected, the group itself is not): no
        // empty group is left behind.
        for (int i = 0; i < parents.size(); ++i) {
            CarvingGroup* g = parents[i];
            if (!g->children().isEmpty())
                continue;
            CarvingGroup* up = g->parent();
            // The list grows while the loop runs, which is why it goes by index and reads the size
            // each time. If group A holds only group B, and B only the deleted carving, B is
            // removed first, then A is appended, found empty and removed too.
            if (g->remove(true) && up && !parents.contains(up))
                parents.append(up);
        }
        return changed;
    }, false);
    return result;
}

bool CanvasCommands::groupNodes(Board* b, int f, const QList<CarvingNode*>& nodes, const QString& name,
                                bool& changed)
{
    if (nodes.isEmpty())
        return true;
    return command(name, [&] {
        // The new group is placed under the first node's parent, so grouping inside a group stays
        // at that level.
        auto* group = new CarvingGroup(b, Face(f), nodes.first()->parent());
        for (int i = int(nodes.size()) - 1; i >= 0; --i) {
            CarvingNode* n = nodes[i];
            // Members of a selected group move with it.
            if (n->parent() && n->parent()->isSelected() && nodes.contains(n->parent()))
                continue;
            // One refused move fails the whole step, and command then rolls back the new group
            // together with the moves already made.
            if (!n->moveTo(group, nullptr))
                return false;
        }
        changed = true;
        return true;
    });
}

bool CanvasCommands::groupVectors(Board* b, int f, const QList<CarvingNode*>& nodes, const QString& name,
                                  bool& changed)
{
    if (nodes.isEmpty())
        return true;
    // Only the first node is examined. If it is already a vector group, no step is made and the
    // group is just opened in the host.
    auto* group = dynamic_cast<CarvingVectorGroup*>(nodes.first());
    if (!group) {
        QList<Carving*> refused;
        const bool made = command(name, [&] {
            group = new CarvingVectorGroup(b, Face(f), nodes.first()->parent());
            refused = group->init(nodes);
            // Any refused member fails the step, which is then rolled back. The group pointer must
            // not be used after that, so the failure branch returns before the code that selects
            // and opens the group.
            return refused.isEmpty();
        });
        if (!made) {
            // The members that cannot be grouped are shown selected.
            doc()->edit(QString(), [&] {
                for (CarvingNode* n : nodes)
                    n->setSelected(false, true);
                for (Carving* c : refused)
                    c->setSelected(true, true);
                return true;
            });
            m_w->update(true);
            QelMessageBox::warning(m_w->glWin(), QStringLiteral("VectorGroup Error"),
                                   QStringLiteral("Members of a CarvingVectorGroup must be closed, and may not "
                                                  "intersect"));
            return false;
        }
        group->setSelected(true, true);
        changed = true;
    }
    if (CanvasHost* h = m_w->host())
        h->openVectorGroup(group);
    return true;
}

bool CanvasCommands::vectorizeSelection(Board* b, int f, const QString& name, bool& changed)
{
    QList<Carving*> carvings;
    CarvingIterator it(b->nodes(Face(f)), CarvingNodeIterator::SelectedOnly);
    for (Carving* c = it.toFirst(); c; c = it.next())
        carvings.append(c);
    if (carvings.isEmpty())
        return true;
    // The trace renders the carvings alone and leaves the board as it
    // was; only the outlines made from it are the step.
    PathList paths = ::vectorize(*b, carvings);
    if (paths.isEmpty())
        return false;
    command(name, [&] {
        b->clearSelected();
        for (Path* p = paths.first(); p; p = paths.next()) {
            // Outlines shorter than half a measure are dropped as specks. With 1000 units per
            // measure, anything under 500 units long is skipped.
            if (float(p->gridLength()) < float(b->upm) * 0.5f)
                continue;
            // Position and size come from the path's bounding box: x from 10 to 40 gives a
            // position of 10 and a width of 30.
            auto* made = new Carving(b, Face(f), p, Dim(p->minX()), Dim(p->minY()), Dim(p->maxX() - p->minX()),
                                     Dim(p->maxY() - p->minY()), false);
            m_w->inputControl()->doSelection(made, false, nullptr);
            changed = true;
        }
        return true;
    }, false);
    return true;
}

void CanvasCommands::toggleKeepOut()
{
    // This flips a setting of the canvas and does not go through command, so no undo step is
    // opened here.
    m_w->setKeepOutShown(!m_w->keepOutShown());
    m_w->update(true);
}
