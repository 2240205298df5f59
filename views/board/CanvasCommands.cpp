#include "views/board/CanvasCommands.h"
#include "views/board/BoardWinUtil.h"

#include "curves/SplineUtil.h"
#include "curves/outline/SmPath.h"
#include "foundation/runtime/QelMessageBox.h"
#include "foundation/runtime/Undo.h"
#include "geometry/solver/Constraint.h"
#include "geometry/vertex/Vertex.h"
#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/board/Clipboard.h"
#include "model/carving/Carving.h"
#include "model/document/DocumentController.h"
#include "model/property/PropertyEdits.h"
#include "relief/paths/Path.h"
#include "views/board/BoardInput.h"
#include "views/board/BoardWin.h"
#include "views/board/CanvasText.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QSet>
#include <QTimerEvent>
#include <cmath>

namespace {

Carving* carvingOf(const Vertex* v)
{
    return v ? static_cast<Carving*>(v->owner()) : nullptr;
}

// The board's units per measure in single precision, as typed values are
// scaled.
float upmOf(const Carving* c)
{
    return c && c->board() ? float(c->board()->upm) : 1.0f;
}

} // namespace

// The shared road of a typed length or angle: what is edited and how a new
// constraint is made.
struct CanvasCommands::ValueEdit
{
    QString stepName;
    Constraint* cons = nullptr; // the existing constraint, or null
    int valueIndex = 2;          // the value variable's slot in cons
    double present = 0;          // cells or degrees
    double shown = 0;
    int precision = 3;
    bool length = true;
    Carving* carving = nullptr; // the carving re-centred
    std::function<Constraint*(ConsValue*, Undo*)> make;
};

CanvasCommands::CanvasCommands(BoardWin* canvas)
    : QObject(canvas), m_w(canvas), m_menu(new QMenu(canvas)), m_formMenu(new QMenu(canvas)),
      m_intersectMenu(new QMenu(canvas)), m_orientMenu(new QMenu(canvas))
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

DocumentController* CanvasCommands::doc() const
{
    return m_w->document();
}

Undo* CanvasCommands::undoStack() const
{
    return doc() ? doc()->undoStack() : nullptr;
}

bool CanvasCommands::command(const QString& name, const std::function<bool()>& change, bool rollback)
{
    DocumentController* d = doc();
    if (!d)
        return false;
    UndoEvent* mark = d->beginGesture(name);
    Undo* u = undoStack();
    return d->gestureStep(mark, [&] {
        const bool ok = change();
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
    return m_w->mapToGlobal(clickPos);
}

void CanvasCommands::constraintError()
{
    QelMessageBox::warning(m_w, tr("Constraint Error"),
                           tr("The constraint you entered could not be completed because it conflicts with another "
                              "constraint."));
}

bool CanvasCommands::cancelAction(bool* stepTakenBack)
{
    BoardInput* in = m_w->input();
    const bool pending = in->m_attachPending || in->m_figure;
    in->endAttach();
    const bool takenBack = in->cancelLineCarving();
    if (stepTakenBack)
        *stepTakenBack = takenBack;
    in->m_dragged = nullptr;
    return pending;
}

// ---------------------------------------------------------------- menu

void CanvasCommands::menuShow()
{
    // The click that closes the menu must not act on the canvas too: the
    // canvas swallows presses until the menu is gone.
    m_w->input()->m_pressLock = true;
    m_w->setCursor(Qt::ArrowCursor);
}

void CanvasCommands::menuHide()
{
    m_w->unsetCursor();
    BoardInput* in = m_w->input();
    if (in->m_lockTimer)
        m_w->killTimer(in->m_lockTimer);
    in->m_lockTimer = m_w->startTimer(0);
}

bool CanvasCommands::menuShown() const
{
    return m_w->input()->m_pressLock;
}

void CanvasCommands::addItem(QMenu* menu, const QString& text, const char* slot, int param)
{
    QAction* a = menu->addAction(text);
    if (param >= 0) {
        a->setData(param);
        const QByteArray name = QByteArray(slot).mid(1);
        connect(a, &QAction::triggered, this, [this, name, param] {
            QMetaObject::invokeMethod(this, name.left(name.indexOf('(')).constData(), Q_ARG(int, param));
        });
    } else {
        connect(a, SIGNAL(triggered()), this, slot);
    }
}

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

void CanvasCommands::setContextMenu(const QPoint& pos, Carving* pressed)
{
    m_menu->clear();
    menuSegVertex = nullptr;
    menuVertex = nullptr;
    menuCarving = nullptr;
    consA = consB = consC = nullptr;
    clickPos = pos;
    const BoardPixel at = m_w->mapCoord(pos.x(), pos.y(), nullptr, -1);
    actionBoard = at.board;
    actionFace = at.board ? at.face : -1;
    clickX = at.x;
    clickY = at.y;
    const auto& picks = m_w->picks();
    const bool picked = at.pickIndex >= 0 && size_t(at.pickIndex) < picks.size();
    const int K = picked ? picks[size_t(at.pickIndex)].id : -1;
    void* data = picked ? picks[size_t(at.pickIndex)].data : nullptr;
    auto* v = static_cast<Vertex*>(data);
    const int tool = m_w->currentTool();

    switch (K) {
    case BoardWin::PickAttachLabel:
    case BoardWin::PickAdvAttachX:
    case BoardWin::PickAdvAttachY:
        menuPick = at.pickIndex;
        addItem(m_menu, tr("Edit Attachment..."), SLOT(edAttach(int)), 0);
        if (K == BoardWin::PickAttachLabel)
            addItem(m_menu, tr("Remove Attachment"), SLOT(edAttach(int)), 1);
        m_menu->addSeparator();
        break;
    case BoardWin::PickLengthLabel:
        if (v) {
            consA = v;
            v->findPeers(nullptr, &consC);
            addItem(m_menu, tr("Edit Length..."), SLOT(editLength(int)), 0);
            if (distConstraint(consA, consC, LengthCons))
                addItem(m_menu, tr("Remove Length Constraint"), SLOT(editLength(int)), 1);
            m_menu->addSeparator();
        }
        break;
    case BoardWin::PickAngleLabel:
        if (v) {
            consB = v;
            v->findPeers(&consA, &consC);
            addItem(m_menu, tr("Edit Angle..."), SLOT(editAngle(int)), 0);
            if (angleConstraint(consA, consB, consC))
                addItem(m_menu, tr("Remove Angle Constraint"), SLOT(editAngle(int)), 1);
            m_menu->addSeparator();
        }
        break;
    case BoardWin::PickRadiusLabel:
        if (v) {
            consA = v;
            addItem(m_menu, tr("Edit Radius..."), SLOT(editRadius(int)), 0);
            if (v->radiusFixed())
                addItem(m_menu, tr("Remove Radius Constraint"), SLOT(editRadius(int)), 1);
            m_menu->addSeparator();
        }
        break;
    case BoardWin::PickVertex:
    case BoardWin::PickArcCentre:
        if (v) {
            menuVertex = v;
            Carving* c = carvingOf(v);
            bool added = false;
            const bool envelopeOwn = c->board() && c->board()->envelopeBoard && c->envelope;
            if (K == BoardWin::PickArcCentre && v->centerPt()) {
                addItem(m_menu, tr("Attach"), SLOT(attach(int)), 1);
                m_menu->addSeparator();
            }
            if (K == BoardWin::PickVertex) {
                if (v->isConstrainable()) {
                    addItem(m_menu, tr("Attach"), SLOT(attach(int)), 0);
                    added = true;
                }
                if (c->type == Carving::VectorOutline) {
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
                    Vertex* p = v->prev();
                    auto curved = [](const Vertex* w) {
                        return w && (w->form() == Vertex::ArcForm || w->form() == Vertex::BezierForm);
                    };
                    if (v->canIntersect() && (curved(v) || curved(p))) {
                        for (QAction* a : m_intersectMenu->actions()) {
                            const auto join = Vertex::Intersect(a->data().toInt());
                            a->setChecked(join == v->intersect());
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
            menuCarving = c;
        }
        break;
    default:
        break;
    }

    // The carving the menu is about, and whether the click is on its outline.
    bool onOutline = false;
    if (menuCarving) {
        if (menuCarving->board() == actionBoard && int(menuCarving->face()) == actionFace)
            onOutline = menuCarving->isSelected()
                        && actionBoard->pathAt(Face(actionFace), int(clickX.value()), int(clickY.value()),
                                               int(3 / m_w->glScale() + 1.5), false)
                               == menuCarving;
    } else if (actionBoard && actionFace >= 0) {
        Carving* c = actionBoard->pathAt(Face(actionFace), int(clickX.value()), int(clickY.value()),
                                         int(3 / m_w->glScale() + 1.5), !m_w->m_lines);
        if (c && c->isSelected()) {
            menuCarving = c;
            onOutline = true;
        }
    }
    if (!menuCarving)
        menuCarving = pressed;

    if (menuCarving && onOutline) {
        bool added = false;
        Carving* c = menuCarving;
        if (tool == 17) {
            if (!menuSegVertex && (c->type == Carving::VectorOutline || c->type == Carving::Circle) && !c->region) {
                addItem(m_menu, tr("Insert Vertex"), SLOT(splitCarving()));
                added = true;
            }
        } else if (!menuVertex && c->type == Carving::VectorOutline) {
            if (c->tabProfile == 0 || c->tabProfile == 1) {
                addItem(m_menu, tr("Insert Vertex"), SLOT(splitCarving()));
                added = true;
                if (!(c->board()->envelopeBoard && c->envelope))
                    addItem(m_menu, tr("Break Figure"), SLOT(breakCarving()));
            }
            int position = 0;
            if (c->distanceAtPoint(clickX, clickY, &position)) {
                Dim x, y;
                Vertex *before = nullptr, *after = nullptr;
                if (c->pointAtDistance(position, &x, &y, &before, &after, Vertex::Outline))
                    menuSegVertex = before;
            }
            if (Vertex* s = menuSegVertex) {
                Vertex* n = s->next();
                if (n && s->form() == Vertex::ArcForm) {
                    addItem(m_menu, tr("Reverse Arc"), SLOT(toggleArcDir()));
                    added = true;
                }
                if (n && s->form() == Vertex::LineForm && s->intersect() != Vertex::Smooth
                    && n->intersect() != Vertex::Smooth) {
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
            }
        }
        if (added)
            m_menu->addSeparator();
    }

    CanvasHost* h = m_w->host();
    if (menuCarving) {
        actionBoard = menuCarving->board();
        actionFace = int(menuCarving->face());
        if (h)
            h->addWindowActions(m_menu, actionBoard && actionBoard->rotary);
        addItem(m_menu, menuCarving->isSelected() ? tr("Deselect") : tr("Select"), SLOT(toggleSelect()));
        addItem(m_menu, tr("Query Select"), SLOT(querySelect()));
        m_menu->addSeparator();
    } else if (actionFace != -1) {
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
    if (h) {
        QAction* save = m_menu->addAction(tr("Save"));
        connect(save, &QAction::triggered, this, [this] { m_w->host()->windowCommand(CanvasHost::WindowCommand::Save); });
        QAction* saveAs = m_menu->addAction(tr("Save As..."));
        connect(saveAs, &QAction::triggered, this,
                [this] { m_w->host()->windowCommand(CanvasHost::WindowCommand::SaveAs); });
    }
}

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
    case BoardWin::PickLengthLabel:
        if (!v)
            return false;
        consA = v;
        v->findPeers(nullptr, &consC);
        editLength(0);
        return true;
    case BoardWin::PickAngleLabel:
        if (!v)
            return false;
        consB = v;
        v->findPeers(&consA, &consC);
        editAngle(0);
        return true;
    case BoardWin::PickRadiusLabel:
        if (!v)
            return false;
        consA = v;
        editRadius(0);
        return true;
    case BoardWin::PickVertex:
        menuVertex = v;
        if (!v)
            return false;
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
    m_w->input()->querySelect();
    m_w->unsetCursor();
}

void CanvasCommands::toggleSelect()
{
    Carving* c = menuCarving;
    if (!c || !doc())
        return;
    doc()->edit(QString(), [&] {
        m_w->input()->doSelection(c, true, nullptr);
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
        if (b->numSelected(Face(f)) == 0) {
            CarvingIterator it(b->nodes(Face(f)));
            for (Carving* c = it.toFirst(); c; c = it.next())
                m_w->input()->doSelection(c, false, nullptr);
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

QList<CarvingNode*> CanvasCommands::selectedNodes(Board* b, int face) const
{
    QList<CarvingNode*> nodes;
    CarvingNodeIterator it(b->nodes(Face(face)), CarvingNodeIterator::SelectedOnly);
    for (CarvingNode* n = it.toFirst(); n; n = it.next())
        nodes.append(n);
    return nodes;
}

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
    if (id == ActDelete)
        changed = cancelAction(&takenBack);
    // Delete over a figure given up at its first point deletes that point
    // only: the selection its step took back is not deleted with it.
    const QList<CarvingNode*> nodes = takenBack ? QList<CarvingNode*>() : selectedNodes(b, f);
    bool result = true;
    switch (id) {
    case ActDelete:
        if (nodes.isEmpty())
            break;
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
                if (g->remove(true) && up && !parents.contains(up))
                    parents.append(up);
            }
            return changed;
        }, false);
        break;
    case ActGroup:
        if (nodes.isEmpty())
            break;
        result = command(name, [&] {
            auto* group = new CarvingGroup(b, Face(f), nodes.first()->parent());
            for (int i = int(nodes.size()) - 1; i >= 0; --i) {
                CarvingNode* n = nodes[i];
                // Members of a selected group move with it.
                if (n->parent() && n->parent()->isSelected() && nodes.contains(n->parent()))
                    continue;
                if (!n->moveTo(group, nullptr))
                    return false;
            }
            changed = true;
            return true;
        });
        break;
    case ActVectorGroup: {
        if (nodes.isEmpty())
            break;
        auto* group = dynamic_cast<CarvingVectorGroup*>(nodes.first());
        if (!group) {
            QList<Carving*> refused;
            const bool made = command(name, [&] {
                group = new CarvingVectorGroup(b, Face(f), nodes.first()->parent());
                refused = group->init(nodes);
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
                QelMessageBox::warning(m_w, QStringLiteral("VectorGroup Error"),
                                       QStringLiteral("Members of a CarvingVectorGroup must be closed, and may not "
                                                      "intersect"));
                result = false;
                break;
            }
            group->setSelected(true, true);
            changed = true;
        }
        if (CanvasHost* h = m_w->host())
            h->openVectorGroup(group);
        break;
    }
    case ActEditText:
        // The dialog draws its preview on this canvas: never inside a
        // paint. The selection is read when the dialogs open.
        runOutsidePaint(this, [this, b, f, name] {
            if (b == m_w->board() && editTexts(selectedNodes(b, f), name))
                refresh(true);
        });
        break;
    case ActVectorize: {
        QList<Carving*> carvings;
        CarvingIterator it(b->nodes(Face(f)), CarvingNodeIterator::SelectedOnly);
        for (Carving* c = it.toFirst(); c; c = it.next())
            carvings.append(c);
        if (carvings.isEmpty())
            break;
        // The trace renders the carvings alone and leaves the board as it
        // was; only the outlines made from it are the step.
        PathList paths = ::vectorize(*b, carvings);
        if (paths.isEmpty()) {
            result = false;
            break;
        }
        command(name, [&] {
            b->clearSelected();
            for (Path* p = paths.first(); p; p = paths.next()) {
                if (float(p->gridLength()) < float(b->upm) * 0.5f)
                    continue;
                auto* made = new Carving(b, Face(f), p, Dim(p->minX()), Dim(p->minY()), Dim(p->maxX() - p->minX()),
                                         Dim(p->maxY() - p->minY()), false);
                m_w->input()->doSelection(made, false, nullptr);
                changed = true;
            }
            return true;
        }, false);
        break;
    }
    }
    if (changed)
        refresh(true);
    return result;
}

// ---------------------------------------------------------------- clipboard

bool CanvasCommands::doCopy(bool cut)
{
    Board* b = nullptr;
    int f = -1;
    if (!m_w->selFace(&b, &f))
        return false;
    QList<CarvingNode*> taken;
    int skipped = 0;
    for (CarvingNode* n : selectedNodes(b, f)) {
        if (n->isCarving()) {
            auto* c = static_cast<Carving*>(n);
            if (c->master && !c->master->isSelected()) {
                ++skipped;
                continue;
            }
        }
        taken.append(n);
    }
    if (skipped)
        QelMessageBox::warning(m_w, tr("Selection Warning"),
                               tr("Mirrored or slaved carvings may be copied to the clipboard only if their master "
                                  "carving is also selected."));
    if (taken.isEmpty())
        return false;
    auto* drag = new CarvingDrag(taken);
    if (drag->payload().isEmpty()) {
        delete drag;
        return false;
    }
    QApplication::clipboard()->setMimeData(drag);
    if (cut && b == m_w->board()) {
        command(QString(), [&] {
            bool any = false;
            for (CarvingNode* n : taken) {
                bool inside = false;
                for (CarvingNode* o : taken)
                    inside = inside || (o != n && o->isGroup() && n->isChildOf(o));
                if (!inside)
                    any = n->remove(true) || any;
            }
            return any;
        }, false);
        refresh(false);
    }
    return true;
}

void CanvasCommands::editCut()
{
    Board* b = nullptr;
    int f = -1;
    if (!m_w->selFace(&b, &f) || !doc())
        return;
    doc()->beginGesture(QStringLiteral("Cut"));
    doCopy(true);
}

void CanvasCommands::editPaste()
{
    Board* b = nullptr;
    int f = -1;
    if (m_w->topFace(&b, &f))
        doPaste(b, f);
}

void CanvasCommands::boardPaste()
{
    if (actionBoard && actionFace >= 0)
        doPaste(actionBoard, actionFace);
}

bool CanvasCommands::doPaste(Board* b, int face)
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!b || face < 0 || (b->rotary && face != 0) || !CarvingDrag::canDecode(data) || !doc())
        return false;
    Undo* u = undoStack();
    // Where the stack stands: a payload that does not read leaves no trace.
    UndoEvent* mark = u && u->cursor() > 0 ? u->eventAt(u->cursor() - 1) : nullptr;
    const QString markName = mark && u->isCheckPoint(mark) ? static_cast<Undo::CheckPoint*>(mark)->v1 : QString();
    QList<CarvingNode*> selected;
    for (int f = 0; f < faceCount; ++f)
        selected += selectedNodes(b, f);
    QString error;
    const bool ok = doc()->edit(QStringLiteral("Paste"), [&] {
        if (!CarvingDrag::decode(data, b, Face(face), &error)) {
            if (u && mark) {
                u->undo(mark, true);
                if (u->isCheckPoint(mark))
                    static_cast<Undo::CheckPoint*>(mark)->v1 = markName;
            } else if (u) {
                u->clear();
            }
            return false;
        }
        // The pasted carvings become the selection.
        for (CarvingNode* n : selected)
            n->setSelected(false, true);
        nameAsCopies(b, face);
        return true;
    });
    if (!ok) {
        QelMessageBox::warning(m_w, tr("Paste Error"),
                               tr("The clipboard's carvings could not be pasted: %1")
                                   .arg(error.isEmpty() ? tr("the data is damaged.") : error));
        m_w->update(false);
        return false;
    }
    m_w->m_selBoard = b;
    m_w->m_selFace = face;
    refresh(true);
    return true;
}

void CanvasCommands::nameAsCopies(Board* b, int face)
{
    // The pasted nodes are the face's selection. Each whose name another
    // node of the face already has becomes "<name> copy" (then "copy 2",
    // ...), so that the carving list tells the copies from their originals.
    const QList<CarvingNode*> pasted = selectedNodes(b, face);
    QSet<QString> taken;
    CarvingNodeIterator all(b->nodes(Face(face)));
    for (CarvingNode* n = all.toFirst(); n; n = all.next())
        if (!pasted.contains(n))
            taken.insert(n->name());
    for (CarvingNode* n : pasted) {
        const QString name = n->name();
        if (name.isEmpty() || !taken.contains(name))
            continue;
        QString copy = tr("%1 copy").arg(name);
        for (int k = 2; taken.contains(copy); ++k)
            copy = tr("%1 copy %2").arg(name).arg(k);
        n->setName(copy);
        taken.insert(copy);
    }
}

void CanvasCommands::editSelectAll()
{
    Board* b = nullptr;
    int f = -1;
    if (!m_w->topFace(&b, &f) || !doc())
        return;
    doc()->edit(QString(), [&] {
        CarvingIterator it(b->nodes(Face(f)));
        for (Carving* c = it.toFirst(); c; c = it.next())
            m_w->input()->doSelection(c, false, nullptr);
        return true;
    });
    m_w->update(true);
}

void CanvasCommands::undoRedo(bool redo)
{
    bool takenBack = false;
    const bool cancelled = cancelAction(&takenBack);
    DocumentController* d = doc();
    // Undo over a figure given up at its first point takes back that point
    // only, not the step before it.
    const bool done = !takenBack && d && (redo ? d->redo() : d->undo());
    if (!done && !cancelled)
        return;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    if (d)
        d->requestRender();
    if (CanvasHost* h = m_w->host())
        h->refreshCarvingList();
    m_w->update(true);
    QApplication::restoreOverrideCursor();
}

// ---------------------------------------------------------------- constraints

DistanceCons* CanvasCommands::distConstraint(ConsPoint* a, ConsPoint* b, VCType kind)
{
    return BoardWinUtil::distConstraint(a, b, BoardWinUtil::VCType(int(kind)));
}

AngleCons* CanvasCommands::angleConstraint(ConsPoint* a, ConsPoint* b, ConsPoint* c)
{
    return BoardWinUtil::angleConstraint(a, b, c);
}

bool CanvasCommands::valueEdit(ValueEdit& e)
{
    CanvasHost* h = m_w->host();
    if (!h)
        return false;
    CanvasHost::ValueAsk ask;
    ask.pos = cursorPos();
    ask.allowVars = true;
    ask.var = e.cons ? e.cons->val(e.valueIndex) : nullptr;
    ask.value = e.shown;
    ask.precision = e.precision;
    ask.defaultValue = e.present;
    if (!h->askValue(ask))
        return false;
    ConsValue* chosen = ask.chosen;
    if (!chosen && !ask.valid)
        return false;
    const float upm = upmOf(e.carving);
    bool ok = command(e.stepName, [&] {
        Undo* u = undoStack();
        Constraint* cons = e.cons;
        if (cons && chosen && chosen != cons->val(e.valueIndex)) {
            cons->remove(u);
            cons = nullptr;
        }
        const double wanted = chosen ? double(chosen->value)
                                     : (e.length ? double(float(ask.typed) * upm) : ask.typed);
        bool done = false;
        if (cons) {
            ConsValue* value = cons->val(e.valueIndex);
            value->setReadOnly(true, u);
            const double present = double(value->value);
            const Dim moved = value->move(Dim(wanted - present), SolveFull, u);
            done = moved != 0.0 || value->value == wanted;
        } else {
            ConsValue* value = chosen ? chosen : ConsValue::global(Dim(wanted), true, u);
            Constraint* made = e.make(value, u);
            done = made && made->activate(SolveFull, u);
        }
        return done && e.carving->recenter();
    });
    if (!ok) {
        constraintError();
        return false;
    }
    refresh(false);
    return true;
}

void CanvasCommands::editLength(int remove)
{
    if (!consA || !consC)
        return;
    Vertex* a = consA;
    Vertex* c = consC;
    DistanceCons* cons = distConstraint(a, c, LengthCons);
    if (remove) {
        if (cons) {
            command(tr("Remove Length"), [&] {
                cons->remove(undoStack());
                return true;
            });
            refresh(false);
        }
        return;
    }
    ValueEdit e;
    e.stepName = tr("Set Length");
    e.cons = cons;
    e.valueIndex = 2;
    e.present = cons ? double(cons->val(2)->value) : double(Vertex::delta(a, c));
    e.shown = double(float(e.present) / upmOf(carvingOf(a)));
    e.carving = carvingOf(a);
    e.make = [a, c](ConsValue* value, Undo* u) -> Constraint* {
        return new DistanceCons(a, c, value, Constraint::Both, u);
    };
    valueEdit(e);
}

void CanvasCommands::editAngle(int remove)
{
    if (!consA || !consB || !consC)
        return;
    Vertex *a = consA, *b = consB, *c = consC;
    AngleCons* cons = angleConstraint(a, b, c);
    if (remove) {
        if (cons) {
            command(tr("Remove Angle"), [&] {
                cons->remove(undoStack());
                return true;
            });
            refresh(false);
        }
        return;
    }
    ValueEdit e;
    e.stepName = tr("Set Angle");
    e.cons = cons;
    e.valueIndex = 3;
    e.precision = 1;
    e.length = false;
    e.carving = carvingOf(b);
    if (cons) {
        e.present = double(cons->val(3)->value);
    } else {
        e.present = double(AngleCons::angle(a, b, c));
        // A new angle constraint measures at most 180 degrees: the other
        // way round when the geometry measures more.
        if (e.present > 180) {
            e.present = 360 - e.present;
            std::swap(a, c);
        }
    }
    e.shown = e.present;
    e.make = [a, b, c](ConsValue* value, Undo* u) -> Constraint* { return new AngleCons(a, b, c, value, u); };
    valueEdit(e);
}

void CanvasCommands::editRadius(int remove)
{
    Vertex* v = consA;
    if (!v)
        return;
    if (remove) {
        command(tr("Remove Radius"), [&] {
            v->setRadius(v->radius(), false);
            return true;
        });
        refresh(false);
        return;
    }
    CanvasHost* h = m_w->host();
    if (!h)
        return;
    const float upm = upmOf(carvingOf(v));
    CanvasHost::ValueAsk ask;
    ask.pos = cursorPos();
    ask.value = double(float(v->radius()) / upm);
    ask.precision = 3;
    // A typed value that is no number leaves the radius as it was (it was
    // once taken as 0 and fixed there).
    if (!h->askValue(ask) || !ask.valid)
        return;
    const bool ok = command(tr("Set Radius"), [&] {
        return v->setRadius(Dim(double(float(ask.typed) * upm)), true) && carvingOf(v)->recenter();
    });
    if (!ok) {
        constraintError();
        return;
    }
    refresh(true);
}

// ---------------------------------------------------------------- vertex commands

void CanvasCommands::setForm(int form)
{
    Vertex* v = menuSegVertex;
    if (!v)
        return;
    if (command(tr("Set Form"), [&] { return v->_setForm(Vertex::Form(form), true); }, false))
        refresh(true);
}

void CanvasCommands::setIntersect(int join)
{
    Vertex* v = menuVertex;
    if (!v)
        return;
    const bool ok = command(tr("Set Intersect"), [&] {
        v->autoCtrlPts = false;
        return v->_setIntersect(Vertex::Intersect(join), true);
    });
    if (ok)
        refresh(true);
    else
        constraintError();
}

void CanvasCommands::toggleArcDir()
{
    Vertex* v = menuSegVertex;
    if (!v)
        return;
    if (command(tr("Toggle Arc"), [&] { return v->reverseArc(!v->arcReversed()); }, false))
        refresh(true);
}

void CanvasCommands::orientSelected(int which)
{
    Vertex* v = menuSegVertex;
    Vertex* n = v ? v->next() : nullptr;
    if (!v || !n)
        return;
    DistanceCons* c = distConstraint(v, n, HeldEither);
    if (which == 3) {
        CanvasHost* h = m_w->host();
        if (!h)
            return;
        CanvasHost::ValueAsk ask;
        ask.pos = cursorPos();
        ask.value = double(v->angle());
        ask.precision = 1;
        if (!h->askValue(ask) || !ask.valid)
            return;
        const bool ok = command(tr("Set Angle"), [&] {
            if (c)
                c->remove(undoStack());
            return v->setAngle(Dim(ask.typed));
        });
        if (ok)
            refresh(true);
        else
            constraintError();
        return;
    }
    if (which == 1 || which == 2) {
        const Constraint::Axis axis = which == 1 ? Constraint::Y : Constraint::X;
        if (c && c->axis == axis)
            return;
        const bool ok = command(tr("Constrain Line"), [&] {
            Undo* u = undoStack();
            if (c)
                c->remove(u);
            if (v->hasAngle())
                v->clrAngle();
            auto* made = new DistanceCons(v, n, ConsValue::zero(), axis, u);
            return made->activate(SolveFull, u) && carvingOf(v)->recenter();
        });
        if (ok)
            refresh(true);
        else
            constraintError();
        return;
    }
    if (c || v->hasAngle())
        command(tr("Remove Constraint"), [&] {
            if (c)
                c->remove(undoStack());
            if (v->hasAngle())
                v->clrAngle();
            return true;
        });
}

Vertex* CanvasCommands::splitCarving(Carving* c, bool distanceVertex)
{
    if (!c)
        c = menuCarving;
    if (!c || !c->getSmPath())
        return nullptr;
    long index = -1;
    double distance = 0;
    c->getSmPath()->nearestPoint(int(clickX.value()), int(clickY.value()), &index, &distance);
    if (index < 0)
        return nullptr;
    Vertex* added = nullptr;
    command(tr("Insert Vertex"), [&] { return insertOnSegment(c, distanceVertex, &added); });
    refresh(true);
    return added;
}

bool CanvasCommands::insertOnSegment(Carving* c, bool distanceVertex, Vertex** out)
{
    Vertex*& added = *out;
    added = nullptr;
    SmPath* path = c ? c->getSmPath() : nullptr;
    if (!path)
        return false;
    long index = -1;
    double distance = 0;
    const QPoint nearest = path->nearestPoint(int(clickX.value()), int(clickY.value()), &index, &distance);
    if (index < 0)
        return false;
    const int n = c->hFlipped == c->vFlipped ? int(index) + 1 : path->count() - int(index);
    Vertex* start = nullptr;
    int seen = 0;
    for (Vertex* v : c->vertices())
        if (v->type() == Vertex::Outline && ++seen == n) {
            start = v;
            break;
        }
    // The control points of the segment being split are remembered and
    // put back before the Bezier split, so that an undo restores them.
    double nx = 0, ny = 0, px = 0, py = 0;
    Vertex* next = start ? start->next() : nullptr;
    const bool bezier = next && start->form() == Vertex::BezierForm;
    if (bezier) {
        start->getNextBezierControlPoint(nx, ny);
        next->getPrevBezierControlPoint(px, py);
    }
    int position = 0;
    if (!c->distanceAtPoint(Dim(nearest.x()), Dim(nearest.y()), &position))
        return false;
    added = c->addVertex(distanceVertex ? Vertex::Placed : Vertex::Outline, position);
    if (!added)
        return false;
    if (added->form() == Vertex::BezierForm && added->prev() && added->next() && bezier) {
        added->prev()->setNextBezierControlPoint(nx, ny, nullptr);
        added->next()->setPrevBezierControlPoint(px, py, nullptr);
        if (!splitBezier(added)) {
            added = nullptr;
            return true; // the vertex stays, as the shape does
        }
    }
    return true;
}

bool CanvasCommands::splitBezier(Vertex* v)
{
    Vertex* p = v ? v->prev(Vertex::Outline) : nullptr;
    Vertex* n = v ? v->next(Vertex::Outline) : nullptr;
    if (!p || !n)
        return false;
    double c1x = 0, c1y = 0, c2x = 0, c2y = 0;
    p->getNextBezierControlPoint(c1x, c1y);
    n->getPrevBezierControlPoint(c2x, c2y);
    DoublePoint b[4] = {{double(p->x()), double(p->y())}, {c1x, c1y}, {c2x, c2y}, {double(n->x()), double(n->y())}};
    DoublePoint second[4];
    if (!SplineUtil::splitBezier(DoublePoint{double(v->x()), double(v->y())}, b, second, 20))
        return false;
    v->move(Dim(b[3].x), Dim(b[3].y), nullptr);
    p->setNextBezierControlPoint(b[1].x, b[1].y, nullptr);
    v->setPrevBezierControlPoint(b[2].x, b[2].y, nullptr);
    v->setNextBezierControlPoint(second[1].x, second[1].y, nullptr);
    n->setPrevBezierControlPoint(second[2].x, second[2].y, nullptr);
    return true;
}

bool CanvasCommands::doBreak(Vertex* v)
{
    Carving* c = carvingOf(v);
    if (!c)
        return false;
    if (c->autoClose)
        return c->reorder(v) && c->setAutoClose(false);
    auto* copy = new Carving(c, MirrorBroken, D<Dim>(Dim(0.0), Dim(0.0)));
    copy->setSelected(false, true);
    Vertex* first = copy->addVertex(v->x(), v->y(), v->type(), v->form(), v->intersect(), nullptr);
    if (!first)
        return false;
    double x = 0, y = 0;
    if (v->getNextBezierControlPoint(x, y)) {
        first->setNextBezierControlPoint(x, y, nullptr);
        v->setNextBezierControlPoint(double(v->x()), double(v->y()), nullptr);
    }
    Vertex* after = v->next();
    return !after || after->sendTo(copy, nullptr, true);
}

void CanvasCommands::splitCarving()
{
    splitCarving(menuCarving, m_w->currentTool() == 17);
}

void CanvasCommands::breakCarving()
{
    Carving* c = menuCarving;
    if (!c)
        return;
    // The point is inserted inside this step: a step of its own would
    // take over the empty "Break Figure" step and its name.
    const bool ok = command(QStringLiteral("Break Figure"), [&] {
        Vertex* v = nullptr;
        return insertOnSegment(c, false, &v) && v && doBreak(v);
    });
    if (ok)
        refresh(true);
}

void CanvasCommands::splitVertex()
{
    Vertex* v = menuVertex;
    Carving* c = carvingOf(v);
    if (!c)
        return;
    const bool ok = command(tr("Insert Vertex"), [&] {
        Vertex* added = nullptr;
        if (v->type() == Vertex::Outline) {
            Vertex* n = v->next(Vertex::Outline);
            Vertex* p = v->prev(Vertex::Outline);
            auto mid = [](const Dim& a, const Dim& b) { return Dim((a.value() + b.value()) / 2); };
            if (n)
                added = c->addVertex(mid(v->x(), n->x()), mid(v->y(), n->y()), Vertex::Outline, v->form(),
                                     v->intersect(), n);
            else if (p)
                added = c->addVertex(mid(p->x(), v->x()), mid(p->y(), v->y()), Vertex::Outline, v->form(),
                                     v->intersect(), v);
            else
                added = c->addVertex(Dim(v->x().value() + c->board()->upm), v->y(), Vertex::Outline, v->form(),
                                     v->intersect(), nullptr);
        } else {
            added = c->addVertex(v->x(), v->y(), Vertex::Outline, Vertex::LineForm, Vertex::Corner, v);
        }
        return added != nullptr;
    }, false);
    if (ok)
        refresh(true);
}

void CanvasCommands::breakVertex()
{
    Vertex* v = menuVertex;
    Carving* c = carvingOf(v);
    if (!c)
        return;
    const bool ok = command(QStringLiteral("Break Figure"), [&] {
        if (v->isConnected()) {
            if (!v->disconnect())
                return false;
            const double step = double(c->board()->unitsPerInch) / 4;
            return v->move(Dim(v->x().value() + step), Dim(v->y().value() + step), nullptr);
        }
        return doBreak(v);
    });
    if (ok)
        refresh(true);
}

void CanvasCommands::delVertex()
{
    Vertex* v = menuVertex;
    Carving* c = carvingOf(v);
    if (!c)
        return;
    menuVertex = nullptr;
    const bool ok = command(QStringLiteral("Remove Vertex"), [&] {
        if (!c->delVertex(v))
            return false;
        int left = 0;
        for (Vertex* w : c->vertices())
            left += w->type() == Vertex::Outline ? 1 : 0;
        if (left <= 1)
            c->remove(true);
        return true;
    }, false);
    if (ok)
        refresh(true);
}

// ---------------------------------------------------------------- attachments

Carving* CanvasCommands::pointToCarving(ConsPoint* p)
{
    if (auto* v = dynamic_cast<Vertex*>(p))
        return carvingOf(v);
    if (auto* c = dynamic_cast<Vertex::CenterPt*>(p))
        return carvingOf(c->vertex);
    return nullptr;
}

Carving* CanvasCommands::distConsCarving(DistanceCons* cons)
{
    if (!cons)
        return nullptr;
    ConsPoint* p = cons->point(0);
    return pointToCarving(p && p->readOnly ? cons->point(1) : p);
}

double CanvasCommands::attachDist(ConsPoint* a, ConsPoint* b, int axis)
{
    Carving* c = pointToCarving(a);
    if (!c)
        c = pointToCarving(b);
    return BoardWinUtil::attachDist(a, b, axis, upmOf(c));
}

ConsPoint* CanvasCommands::closestEdge(Board* b, int face, Dim x, Dim y, int axis, Dim* dist)
{
    ConsPoint* point = nullptr;
    Dim distance = 0.0;
    if (!BoardWinUtil::closestEdge(b, face, x, y, axis, &point, &distance))
        return nullptr;
    if (dist)
        *dist = distance;
    return point;
}

ConsPoint* CanvasCommands::attachmentPoint(Vertex* v, Board* b, int face, Dim x, Dim y, int* axis)
{
    Carving* c = carvingOf(v);
    if (!c || !b || c->board() != b || int(c->face()) != face)
        return nullptr;
    ConsPoint* p = closestEdge(b, face, x, y, 0);
    if (p && axis)
        *axis = std::fabs(double(p->x) - double(x)) < std::fabs(double(p->y) - double(y)) ? 1 : 2;
    return p;
}

void CanvasCommands::attach(int which)
{
    Vertex* v = menuVertex;
    if (!v)
        return;
    Carving* c = carvingOf(v);
    // The target is offered where the command was given: the right click
    // that opened the menu, or the attach tool's press.
    const BoardPixel px = m_w->mapCoord(clickPos.x(), clickPos.y(), c ? c->board() : nullptr, c ? int(c->face()) : -1);
    attachCarving = c;
    attachPoint = which ? static_cast<ConsPoint*>(v->centerPt()) : v;
    attachTarget = attachmentPoint(v, px.board, px.face, px.x, px.y, &attachAxis);
    if (attachPoint && attachTarget) {
        m_w->input()->m_attachPending = true;
        m_w->setAttachPreview({attachCarving, attachPoint, attachTarget, attachAxis});
        m_w->update(false);
    }
}

void CanvasCommands::finishAttach(const QPoint& pos)
{
    BoardInput* in = m_w->input();
    if (!in->m_attachPending)
        return;
    in->endAttach();
    if (setAttachment(pos, attachPoint, attachTarget, attachAxis))
        refresh(true);
    m_w->update(false);
}

bool CanvasCommands::placementAttachment(Carving* c, int axis, const QPoint& pos)
{
    const BoardWin::AdvAttach adv = m_w->advancedAttachment(c, axis);
    if (!adv.vertex || !adv.edge)
        return false;
    if (!setAttachment(pos, adv.vertex, adv.edge, axis))
        return false;
    refresh(true);
    return true;
}

bool CanvasCommands::setAttachment(const QPoint& pos, ConsPoint* a, ConsPoint* b, int axis)
{
    CanvasHost* h = m_w->host();
    if (!h || !a || !b)
        return false;
    Carving* ca = pointToCarving(a);
    Carving* cb = pointToCarving(b);
    const float upm = upmOf(ca ? ca : cb);
    double d = attachDist(a, b, axis);
    // The constraint runs from the lower point to the higher one, so that
    // its value is never negative.
    if (d < 0) {
        d = -d;
        std::swap(a, b);
        std::swap(ca, cb);
    }
    CanvasHost::ValueAsk ask;
    ask.pos = m_w->mapToGlobal(pos);
    ask.allowVars = true;
    ask.value = d;
    ask.precision = 3;
    ask.defaultValue = Dim(d * double(upm));
    if (!h->askValue(ask))
        return false;
    if (!ask.chosen && !ask.valid)
        return false;
    const double wanted = ask.chosen ? double(ask.chosen->value) : double(float(ask.typed) * upm);
    DistanceCons* made = nullptr;
    const bool ok = command(QStringLiteral("Set Attachment"), [&] {
        Undo* u = undoStack();
        const auto along = [axis](ConsPoint* p) { return axis == 1 ? double(p->x) : double(p->y); };
        const double shift = wanted - (along(b) - along(a));
        // Pre-place the carvings so that the solver has little to do: the
        // higher point's carving moves up by the shortfall, the lower one's
        // down.
        const auto place = [&](Carving* c, bool second) {
            if (!c)
                return;
            const double by = second ? shift : -shift;
            c->offset(axis == 1 ? Dim(by) : Dim(0.0), axis == 1 ? Dim(0.0) : Dim(by));
        };
        place(ca, false);
        if (cb != ca)
            place(cb, true);
        ConsValue* value = ask.chosen ? ask.chosen : ConsValue::global(Dim(wanted), true, u);
        made = new DistanceCons(a, b, value, axis == 1 ? Constraint::X : Constraint::Y, u);
        if (!made->activate(SolveFull, u))
            return false;
        return (!ca || ca->recenter()) && (!cb || cb->recenter());
    });
    if (!ok) {
        constraintError();
        return false;
    }
    return true;
}

bool CanvasCommands::editAttachment(const QPoint& pos, DistanceCons* cons)
{
    if (!cons)
        return false;
    ValueEdit e;
    e.stepName = tr("Edit Attachment");
    e.cons = cons;
    e.valueIndex = 2;
    e.carving = distConsCarving(cons);
    e.present = double(cons->val(2)->value);
    e.shown = double(float(e.present) / upmOf(e.carving));
    ConsPoint* a = cons->point(0);
    ConsPoint* b = cons->point(1);
    const Constraint::Axis axis = cons->axis;
    e.make = [a, b, axis](ConsValue* value, Undo* u) -> Constraint* { return new DistanceCons(a, b, value, axis, u); };
    clickPos = pos;
    return e.carving && valueEdit(e);
}

void CanvasCommands::edAttach(int remove)
{
    const auto& picks = m_w->picks();
    if (menuPick < 0 || size_t(menuPick) >= picks.size())
        return;
    const auto& pick = picks[size_t(menuPick)];
    if (pick.id == BoardWin::PickAdvAttachX || pick.id == BoardWin::PickAdvAttachY) {
        if (!remove)
            placementAttachment(static_cast<Carving*>(pick.data), pick.id == BoardWin::PickAdvAttachX ? 1 : 2,
                                clickPos);
        return;
    }
    if (pick.id != BoardWin::PickAttachLabel)
        return;
    auto* cons = static_cast<DistanceCons*>(pick.data);
    if (!cons)
        return;
    if (remove) {
        command(tr("Remove Attachment"), [&] {
            cons->remove(undoStack());
            return true;
        });
        refresh(true);
        return;
    }
    editAttachment(clickPos, cons);
}

// ---------------------------------------------------------------- joins

bool CanvasCommands::isConnected(ConsPoint* a, ConsPoint* b)
{
    if (!a || !b)
        return false;
    QList<ConsPoint*> todo{a};
    QSet<ConsPoint*> seen{a};
    while (!todo.isEmpty()) {
        ConsPoint* p = todo.takeFirst();
        for (int i = 0; i < p->constraints.count(); ++i) {
            Constraint* c = p->constraints.at(i);
            if (!c->active || c->kind != Constraint::Distance || c->varCount < 3 || c->vars[2] != ConsValue::zero()
                || static_cast<DistanceCons*>(c)->axis != Constraint::Both)
                continue;
            ConsVar* o = c->vars[0] == p ? c->vars[1] : c->vars[1] == p ? c->vars[0] : nullptr;
            if (!o || o->type != ConsVar::Point)
                continue;
            auto* q = static_cast<ConsPoint*>(o);
            if (q == b)
                return true;
            if (!seen.contains(q)) {
                seen.insert(q);
                todo.append(q);
            }
        }
    }
    return false;
}

ConsPoint* CanvasCommands::findConnectible(Board* b, int face, ConsPoint* p) const
{
    const auto onFace = [&](Vertex* v) {
        Carving* c = carvingOf(v);
        return c && c->board() == b && int(c->face()) == face;
    };
    const auto& picks = m_w->picks();
    for (const auto& hit : m_w->hits()) {
        if (hit.index < 0 || size_t(hit.index) >= picks.size())
            continue;
        const auto& rec = picks[size_t(hit.index)];
        auto* v = static_cast<Vertex*>(rec.data);
        if (!v)
            continue;
        if (rec.id == BoardWin::PickVertex) {
            if (v != p && onFace(v) && v->type() == Vertex::Outline && v->isEndpoint() && !isConnected(p, v))
                return v;
        } else if (rec.id == BoardWin::PickArcCentre) {
            ConsPoint* centre = v->centerPt();
            if (centre && centre != p && onFace(v) && !isConnected(p, centre))
                return centre;
        }
    }
    return nullptr;
}

bool CanvasCommands::doConnect(ConsPoint* a, ConsPoint* b)
{
    if (!a || !b)
        return false;
    auto* va = dynamic_cast<Vertex*>(a);
    auto* vb = dynamic_cast<Vertex*>(b);
    if (va && vb) {
        Carving* ca = carvingOf(va);
        Carving* cb = carvingOf(vb);
        if (!ca || !cb)
            return false;
        // A mirror copy's ends are its master's: the join is made there and
        // the copies follow.
        if (ca->isMirrorCopy() && ca->master) {
            const MirrorType type = ca->mirrorType;
            va = ca->master->vertices().value(ca->vertices().indexOf(va));
            Carving* mirror = cb->getMirror(type);
            if (mirror == cb && !cb->master)
                mirror = nullptr;
            vb = mirror ? mirror->vertices().value(cb->vertices().indexOf(vb)) : nullptr;
            if (!va || !vb)
                return false;
            ca = carvingOf(va);
            cb = carvingOf(vb);
        }
        const bool neighbours = va->next() == vb || vb->next() == va;
        const bool arc = va->form() == Vertex::ArcForm || vb->form() == Vertex::ArcForm;
        if (ca == cb && arc && neighbours)
            return false;
        return va->connect(vb) != nullptr;
    }
    DistanceCons* existing = distConstraint(a, b, LengthCons);
    if (existing && existing->vars[2] == ConsValue::zero())
        return false;
    Undo* u = undoStack();
    UndoEvent* mark = u ? u->checkPoint(QString()) : nullptr;
    if (existing)
        existing->remove(u);
    auto* made = new DistanceCons(a, b, ConsValue::zero(), Constraint::Both, u);
    if (!made->activate(SolveFull, u)) {
        if (u && mark)
            u->undo(mark, true);
        else
            made->remove(u);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- trim

bool CanvasCommands::doTrim(Carving* c)
{
    if (!c || c->type == Carving::Circle || !c->board())
        return false;
    Board* b = c->board();
    const Face f = c->face();
    const bool ok = command(QStringLiteral("Trim Carving"), [&] {
        SmPath* path = c->getSmPath();
        if (!path)
            return false;
        path->clearIntersectionInfo();
        QList<Carving*> selected;
        CarvingIterator it(b->nodes(f), CarvingNodeIterator::SelectedOnly);
        for (Carving* o = it.toFirst(); o; o = it.next()) {
            selected.append(o);
            if (o != c)
                if (SmPath* cutter = o->getSmPath())
                    path->intersect(cutter);
        }
        path->intersect();
        SmPath before, after;
        if (!path->splitPath(int(clickX.value()), int(clickY.value()), &before, &after))
            return false;
        QList<Carving*> old;
        CarvingIterator all(b->nodes(f));
        for (Carving* o = all.toFirst(); o; o = all.next())
            old.append(o);
        if (!c->split(&before, &after, Carving::BezierStart::Untouched))
            return false;
        CarvingIterator now(b->nodes(f));
        for (Carving* o = now.toFirst(); o; o = now.next())
            if (!old.contains(o) && o->isSelected())
                selected.append(o);
        selected.removeAll(c);
        c->remove(true);
        CanvasHost* h = m_w->host();
        if (!h || h->autoJoinOn()) {
            // The ends the trim left at one place are joined again.
            QList<Vertex*> ends;
            for (Carving* o : std::as_const(selected)) {
                if (Vertex* first = o->first(Vertex::Outline))
                    ends.append(first);
                if (Vertex* last = o->last(Vertex::Outline))
                    ends.append(last);
            }
            while (ends.size() >= 2) {
                Vertex* v = ends.takeFirst();
                for (int i = 0; i < ends.size(); ++i) {
                    Vertex* w = ends[i];
                    if (w == v || w->x() != v->x() || w->y() != v->y())
                        continue;
                    for (Vertex* j : {v, w})
                        if (j->intersect() == Vertex::Tangent)
                            j->_setIntersect(Vertex::Corner, true);
                    v->connect(w);
                    ends.removeAt(i);
                    break;
                }
            }
        }
        return true;
    });
    if (ok)
        refresh(true);
    return ok;
}

// ---------------------------------------------------------------- line tools

void CanvasCommands::undoLastVertex()
{
    BoardInput* in = m_w->input();
    Carving* fig = in->m_figure;
    Vertex* last = fig ? fig->last(Vertex::Outline) : nullptr;
    if (!last)
        return;
    command(tr("Undo Last Vertex"), [&] {
        if (!fig->delVertex(last))
            return false;
        Vertex* now = fig->last(Vertex::Outline);
        in->m_fig.extend = now;
        if (now && now->form() == Vertex::LineForm)
            now->_setForm(Vertex::BezierForm, true);
        return true;
    }, false);
    refresh(false);
}

void CanvasCommands::toggleIntersect()
{
    BoardInput* in = m_w->input();
    Vertex* v = in->m_figure ? in->m_figure->last(Vertex::Outline) : nullptr;
    if (!v || (v->intersect() != Vertex::Corner && v->intersect() != Vertex::Tangent))
        return;
    command(tr("Toggle Intersect"), [&] {
        if (v->intersect() == Vertex::Corner) {
            v->_setIntersect(Vertex::Tangent, true);
        } else {
            v->_setIntersect(Vertex::Corner, true);
            if (m_w->currentTool() == 9)
                v->setNextBezierControlPoint(v->x().value(), v->y().value(), nullptr);
        }
        return true;
    }, false);
    refresh(false);
}

void CanvasCommands::endSmartBezierTool()
{
    cancelAction();
    m_w->input()->endTool(false);
}

void CanvasCommands::toggleKeepOut()
{
    m_w->setKeepOutShown(!m_w->keepOutShown());
    m_w->update(true);
}

void CanvasCommands::setLineToolMenu()
{
    m_menu->clear();
    addItem(m_menu, tr("Toggle Intersect"), SLOT(toggleIntersect()));
    addItem(m_menu, tr("Undo Last Vertex"), SLOT(undoLastVertex()));
    addItem(m_menu, tr("End Tool"), SLOT(endSmartBezierTool()));
}
