/*
 * Puts things on a board face: drill holes, keyholes, text and library patterns at a click, and
 * patterns, carvings or pictures at a drop. Placing and editing ask the window's host first and
 * change the board only inside a document edit, so a cancelled dialog opens no step. Patterns from
 * the dock, the text dialog and drops all end in placePattern. A drag shares state between its
 * events: dragEnter fills m_dropPattern and m_dropNotices, dragMove reads the pattern, and drop
 * uses both and empties them. Dialogs a drop needs are queued to run after its event.
 */
#include "views/board/CanvasPlacement.h"

#include "bits/StandardBits.h"
#include "geometry/solver/Constraint.h"
#include "model/board/Board.h"
#include "model/board/Clipboard.h"
#include "model/carving/Carving.h"
#include "model/cut/Cut.h"
#include "model/document/DocumentController.h"
#include "relief/pattern/Pattern.h"
#include "relief/pattern/PatternDrag.h"
#include "relief/surface/Surface.h"
#include "views/board/CanvasHost.h"
#include "views/board/CanvasTools.h"
#include "views/board/InputContext.h"
#include "views/board/InputModes.h"
#include "views/gl/GLWin.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>

using namespace CanvasTool;

// The drop pattern is allocated once and only its content is replaced later, so "nothing dragged"
// is told by a null data, not by a null pointer.
CanvasPlacement::CanvasPlacement(InputContext& in) : in(in), m_dropPattern(std::make_unique<Pattern>()) {}

CanvasPlacement::~CanvasPlacement() = default;

// ------------------------------------------------------------ holes

bool CanvasPlacement::placeDrill(const BoardPixel& at)
{
    CanvasHost* h = in.view->host();
    CanvasHost::DrillChoice d;
    if (!h || !in.doc() || !h->chooseDrill(at.board, at.face, &d, false))
        return false;
    return in.doc()->edit(QStringLiteral("Drill Hole"), [&] {
        // The carving first: a selection change that opens a step would
        // be filed under the step before.
        auto* c = new Carving(at.board, Face(at.face), Carving::DrillHole);
        at.board->clearSelected();
        c->setName(DrawingTool::forTool(Drill)->name);
        // The hole is a single vertex at the clicked point; its size and depth live in the cut.
        c->addVertex(at.x, at.y, Vertex::VDimension, Vertex::LineForm, Vertex::Corner, nullptr);
        if (c->cut) {
            // The bit first, so that the depth chosen for it stands.
            if (d.bit)
                c->cut->setBit(d.bit);
            c->cut->setDepth(Dim(d.depth));
            c->cut->setDiameter(Dim(d.diameter));
            c->cut->setCutMaxPassDepth(Dim(d.maxPassDepth));
        }
        in.doSelection(c, false, nullptr);
        return true;
    });
}

// Makes a keyhole of two vertices, the clicked point and the slot's end, which editKeyhole later
// reads back in the same order.
bool CanvasPlacement::placeKeyhole(const BoardPixel& at)
{
    CanvasHost* h = in.view->host();
    CanvasHost::KeyholeChoice k;
    if (!h || !in.doc() || !h->chooseKeyhole(at.board, at.face, &k, false))
        return false;
    return in.doc()->edit(QStringLiteral("Cut Keyhole"), [&] {
        auto* c = new Carving(at.board, Face(at.face), Carving::Keyhole);
        at.board->clearSelected();
        c->setName(QStringLiteral("Keyhole"));
        Vertex* a = c->addVertex(at.x, at.y, Vertex::VDimension, Vertex::LineForm, Vertex::Corner, nullptr);
        // The slot is an offset from the click: a click at x 2 with slotX 0.5 puts the end at x
        // 2.5.
        Vertex* b = c->addVertex(Dim(at.x.value() + k.slotX), Dim(at.y.value() + k.slotY), Vertex::VDimension,
                                 Vertex::LineForm, Vertex::Corner, nullptr);
        // The slot keeps its direction: a slot along x holds its ends at
        // one y, any other at one x.
        if (a && b) {
            // The zero distance works on the axis across the slot. With slotX 0.75 and slotY 0 it
            // is Y, so both ends keep one y; with slotX 0 it is X. Only slotX is tested, so any
            // nonzero slotX counts as a slot along x.
            auto* tie = new DistanceCons(a, b, ConsValue::zero(), k.slotX != 0 ? Constraint::Y : Constraint::X, nullptr);
            tie->activate(SolveFull, at.board->undoStack());
        }
        if (c->cut) {
            // A keyhole's cut takes two bits. A standard bit that is null leaves the cut's own in
            // place, and both are set before the depth, as for a drill hole.
            if (keyhole3_8)
                c->cut->setBit(keyhole3_8);
            if (keyholeNeck3_8)
                c->cut->setCutBit(keyholeNeck3_8);
            c->cut->setDepth(Dim(k.depth));
        }
        in.doSelection(c, false, nullptr);
        return true;
    });
}

// Changes the cut of an existing hole without touching its position or the selection. The carving
// must have a cut, as it is read before anything is checked.
void CanvasPlacement::editDrill(Carving* c)
{
    CanvasHost* h = in.view->host();
    Cut* cut = c->cut;
    // The values follow the field order of DrillChoice: depth, diameter, bit, pass depth. Swapping
    // two of the doubles there would still compile and mix them up here.
    CanvasHost::DrillChoice d{cut->depth.value(), cut->diameter.value(), cut->bit, cut->cutMaxPassDepth.value()};
    if (!h || !in.doc() || !h->chooseDrill(c->board(), int(c->face()), &d, true))
        return;
    in.doc()->edit(QStringLiteral("Drill Hole"), [&] {
        if (d.bit)
            cut->setBit(d.bit);
        cut->setDepth(Dim(d.depth));
        cut->setDiameter(Dim(d.diameter));
        cut->setCutMaxPassDepth(Dim(d.maxPassDepth));
        return true;
    });
    in.view->update(true);
}

// Changes a keyhole's depth and slot while its first vertex stays put. A carving without a second
// dimension vertex is left alone.
void CanvasPlacement::editKeyhole(Carving* c)
{
    CanvasHost* h = in.view->host();
    Vertex* a = c->first(Vertex::VDimension);
    Vertex* b = a ? a->next(Vertex::VDimension) : nullptr;
    if (!b)
        return;
    // The slot is not stored but worked out from the vertices: ends at (2, 3) and (2, 3.5) give
    // slotX 0 and slotY 0.5.
    CanvasHost::KeyholeChoice k{c->cut->depth.value(), b->x().value() - a->x().value(), b->y().value() - a->y().value()};
    if (!h || !in.doc() || !h->chooseKeyhole(c->board(), int(c->face()), &k, true))
        return;
    in.doc()->edit(QStringLiteral("Cut Keyhole"), [&] {
        Undo* u = c->board()->undoStack();
        if (keyhole3_8)
            c->cut->setBit(keyhole3_8);
        if (keyholeNeck3_8)
            c->cut->setCutBit(keyholeNeck3_8);
        c->cut->setDepth(Dim(k.depth));
        // The old tie has to go before the move. If a slot along x is turned along y, it would
        // still hold b at a's y and work against the new position.
        b->removeConstraints(true);
        // The qualified name calls ConsPoint's own moveTo, passing by any override in Vertex.
        b->ConsPoint::moveTo(Dim(a->x().value() + k.slotX), Dim(a->y().value() + k.slotY), SolveFull, u);
        // The new tie is chosen from the new slot by the same rule as in placeKeyhole, so the two
        // must change together.
        auto* tie = new DistanceCons(a, b, ConsValue::zero(), k.slotX != 0 ? Constraint::Y : Constraint::X, nullptr);
        tie->activate(SolveFull, u);
        return true;
    });
    in.view->update(true);
}

// Places the pattern chosen in the dock. The choice is cleared before the placement, so it is
// spent even when placePattern returns null.
bool CanvasPlacement::placeLibraryPattern(const BoardPixel& at)
{
    CanvasHost* h = in.view->host();
    Pattern pattern;
    if (!h || !in.doc() || !h->selectedPattern(&pattern) || !pattern.data)
        return false;
    // The dock's choice is used once.
    h->clearSelectedPattern();
    return in.doc()->edit(QStringLiteral("Add Pattern"), [&] {
        Carving* c = placePattern(pattern, at);
        if (!c)
            return false;
        at.board->clearSelected();
        in.doSelection(c, false, nullptr);
        return true;
    });
}

bool CanvasPlacement::placeText(const BoardPixel& at)
{
    CanvasHost* h = in.view->host();
    if (!h || !in.doc())
        return false;
    CanvasHost::TextAsk ask;
    ask.canvas = in.view->boardWin();
    ask.board = at.board;
    ask.face = at.face;
    // The click is the centre of the text, both for the dialog and in placePattern, which moves
    // text back by half its size.
    ask.x = at.x.value();
    ask.y = at.y.value();
    Pattern pattern;
    // Nothing is recorded unless the user accepts: a cancelled dialog
    // leaves the board and its undo stack as they were.
    if (!h->askText(ask, &pattern) || !pattern.data || !pattern.data->isText())
        return false;
    return in.doc()->edit(QStringLiteral("Add Text"), [&] {
        Carving* c = placePattern(pattern, at);
        if (!c)
            return false;
        at.board->clearSelected();
        in.doSelection(c, false, nullptr);
        return true;
    });
}

// Makes the carving of a pattern, without selecting it; each caller runs it inside its own edit
// and selects the result. Null, with nothing created, when there is no board, face or data, or the
// resolution is not positive.
Carving* CanvasPlacement::placePattern(const Pattern& pattern, const BoardPixel& at)
{
    Board* b = at.board;
    const Pattern::Data* data = pattern.data;
    if (!b || at.face < 0 || !data || data->resolution <= 0)
        return nullptr;
    const double upi = b->unitsPerInch;
    // Size in samples becomes board units: 300 samples at a resolution of 100 are 3 inches, times
    // the units per inch. The cast keeps the division from dropping fractions.
    double w = double(data->w) / data->resolution * upi, h = double(data->h) / data->resolution * upi;
    double x = at.x.value(), y = at.y.value();
    if (data->isText()) {
        x -= w / 2;
        y -= h / 2;
    } else if (in.inMainWindow() && in.view->host()->scaleToFitBoard()) {
        const double fw = b->faceWidth(at.face), fh = b->faceHeight(at.face);
        // The 1.0 keeps small patterns from being enlarged, and one factor for both sides keeps
        // the proportions. A 24 by 6 pattern on a 12 by 8 face gets min(1, 0.5, 1.33) = 0.5 and
        // becomes 12 by 3.
        const float s = float(std::min({1.0, fw / w, fh / h}));
        w *= s;
        h *= s;
        // Fitted patterns are centred on the click and then pushed back onto the face. The 12 by 3
        // pattern clicked at (2, 7) starts at (-4, 5.5); its top would reach 8.5, so y becomes 5,
        // and x is raised to 0.
        x -= w / 2;
        y -= h / 2;
        if (x + w > fw)
            x = fw - w;
        if (y + h > fh)
            y = fh - h;
        // Comes last so that the low edge wins: the float factor can round up and leave the
        // pattern a hair wider than the face, which makes fw - w slightly negative.
        x = std::max(x, 0.0);
        y = std::max(y, 0.0);
    }
    auto* c = new Carving(b, Face(at.face), pattern, Dim(x), Dim(y), Dim(w), Dim(h), Dim(0));
    if (data->fullDepth && c->cut) {
        // One board unit more than the thickness, so a thickness of 0.75 gives a depth of 1.75.
        c->cut->setDepth(Dim(b->faceThickness(0) + 1));
        c->cut->setFullDepth(true);
    }
    if (!data->isText()) {
        if (data->thumbnail)
            c->setIcon(data->thumbnail->scaled(16, 16));
    } else {
        c->setName(data->text);
    }
    if (data->renderMode != Pattern::Raster && c->cut) {
        if (vg90)
            c->cut->setBit(vg90);
        // A sixteenth of an inch in board units. Coming after the full-depth lines, this depth
        // replaces theirs for a pattern that is both.
        c->cut->setDepth(Dim(0.0625 * upi));
    }
    // A pattern deeper than the board or its bit reaches lands as it is;
    // the user hears of it now, not first at the upload.
    if (c->tooDeepToCut())
        b->postNotice(Carving::maxDepthNotice());
    return c;
}

// Rows dragged from the pattern library dock (a widget of class
// "PatternTools" holds the list they came from) carry the dock's chosen
// pattern, which becomes the drop pattern.
bool CanvasPlacement::dockRowsPattern(QDragEnterEvent* e)
{
    const QMimeData* m = e->mimeData();
    bool rows = false;
    for (const QString& f : m->formats())
        rows = rows || f.startsWith(QLatin1String("application/vnd.qeltech.listitem."));
    // The order matters: selectedPattern writes into m_dropPattern, so it is asked only once the
    // rows are known to come from the dock.
    return rows && in.inMainWindow() && fromPatternDock(e->source())
           && in.view->host()->selectedPattern(m_dropPattern.get()) && m_dropPattern->data;
}

// Walks up the parents, since a drag starts at a widget inside the dock. A drag from another
// application has a null source and gives false.
bool CanvasPlacement::fromPatternDock(const QObject* source)
{
    for (const QObject* o = source; o; o = o->parent())
        if (qstrcmp(o->metaObject()->className(), "PatternTools") == 0)
            return true;
    return false;
}

void CanvasPlacement::dragEnter(QDragEnterEvent* e)
{
    *m_dropPattern = Pattern();
    m_dropNotices.clear();
    const QMimeData* m = e->mimeData();
    // Carvings are tried first, so for them m_dropPattern stays empty, which drop relies on to
    // tell the cases apart. A pattern is decoded here without answers, and the notices it raises
    // are kept for drop. Pictures are only recognised, not read.
    if (CarvingDrag::canDecode(m)
        || (PatternDrag::canDecode(m) && PatternDrag::decode(m, m_dropPattern.get(), Answers(), &m_dropNotices))
        || m->hasImage() || dockRowsPattern(e))
        e->acceptProposedAction();
    else
        e->ignore();
}

void CanvasPlacement::dragMove(QDragMoveEvent* e)
{
    const QMimeData* m = e->mimeData();
    const QPoint p = e->position().toPoint();
    // Rows from the dock have no format of their own here; they count through the pattern
    // dragEnter stored.
    const bool carries = m_dropPattern->data || CarvingDrag::canDecode(m) || m->hasImage();
    if (carries && InputContext::onFace(in.view->mapCoord(p.x(), p.y(), nullptr, -1)))
        e->acceptProposedAction();
    else
        e->ignore();
}

// One step for a pattern whose content is already settled, used at once by drop and later by the
// queued calls.
void CanvasPlacement::dropPatternAt(const Pattern& pattern, const BoardPixel& at)
{
    if (DocumentController* d = in.doc())
        d->edit(QStringLiteral("Drop Pattern"), [&] {
            Carving* c = placePattern(pattern, at);
            if (c) {
                at.board->clearSelected();
                in.doSelection(c, false, nullptr);
            }
            return c != nullptr;
        });
}

// Finishes a drop whose content raises questions. It takes the raw bytes because the event's mime
// data is gone by the time the queued call runs; `pattern` tells which decoder reads them.
void CanvasPlacement::dropAfterAsking(const QByteArray& payload, bool pattern, const BoardPixel& at)
{
    // The placement lives as long as the canvas, whose end drops the call.
    QPointer<GLWin> canvas(in.view->glWin());
    QMetaObject::invokeMethod(
        in.view->glWin(),
        [this, canvas, payload, pattern, at] {
            // Asked before and again after each dialog, since the board can change or the canvas
            // close while one is open. The canvas is tested first, so nothing else is touched once
            // it is gone.
            const auto stillThere = [&] { return canvas && in.view->board() == at.board && in.doc(); };
            if (!stillThere())
                return;
            Answers answers;
            if (!pattern) {
                askQuestions(canvas, CarvingDrag::questions(payload, *at.board, Face(at.face)), answers);
                if (stillThere())
                    in.doc()->edit(QStringLiteral("Drop Carving"), [&] {
                        if (in.view->selectedBoard())
                            in.view->selectedBoard()->clearSelected();
                        return CarvingDrag::decode(payload, at.board, Face(at.face), nullptr, answers);
                    });
            } else {
                Pattern dropped;
                const Notices warnings = readAsking(canvas, answers, [&](const Answers& given) {
                    Notices met;
                    // Each reading starts from an empty pattern, so nothing read with earlier
                    // answers remains.
                    dropped = Pattern();
                    PatternDrag::decode(payload, &dropped, given, &met);
                    return met;
                });
                if (!stillThere() || !dropped.data)
                    return;
                dropPatternAt(dropped, at);
                at.board->postNotices(warnings);
            }
            in.view->update(true);
        },
        Qt::QueuedConnection);
}

void CanvasPlacement::drop(QDropEvent* e)
{
    const QPoint p = e->position().toPoint();
    const BoardPixel at = in.view->mapCoord(p.x(), p.y(), nullptr, -1);
    DocumentController* d = in.doc();
    if (!InputContext::onFace(at) || !d)
        return;
    const QMimeData* m = e->mimeData();
    // A picture counts only when the drag carries neither a pattern nor carvings, as a drag may
    // offer an image beside its real content.
    if (!m_dropPattern->data && m->hasImage() && !CarvingDrag::canDecode(m)) {
        // Images are made into patterns by the window's import dialog, run
        // once the drop has ended (never inside the drag's own event).
        const QImage image = qvariant_cast<QImage>(m->imageData());
        if (image.isNull())
            return;
        // The placement lives as long as the canvas, whose end drops the
        // call.
        QPointer<GLWin> canvas(in.view->glWin());
        QMetaObject::invokeMethod(
            in.view->glWin(),
            [this, canvas, image, at] {
                CanvasHost* h = canvas ? in.view->host() : nullptr;
                Pattern relief;
                // The canvas is tested again because the import dialog may outlast it, and the
                // board must still be the one dropped on.
                if (h && h->importDroppedImage(image, &relief) && canvas && in.view->board() == at.board) {
                    dropPatternAt(relief, at);
                    in.view->update(true);
                }
            },
            Qt::QueuedConnection);
        return;
    }
    const QByteArray carvings = m->data(QString::fromLatin1(CarvingDrag::mimeType));
    const bool carvingsAsk = !m_dropPattern->data && CarvingDrag::canDecode(m)
        && !CarvingDrag::questions(carvings, *at.board, Face(at.face)).isEmpty();
    // Fewer warnings than notices means some notice needs an answer. With three notices of which
    // two are warnings, the payload is read again after asking; with three warnings the pattern is
    // placed at once and they are posted.
    if (m_dropPattern->data && PatternDrag::canDecode(m) && warningsOf(m_dropNotices).size() < m_dropNotices.size()) {
        dropAfterAsking(m->data(QString::fromLatin1(PatternDrag::mimeType)), true, at);
        *m_dropPattern = Pattern();
        m_dropNotices.clear();
    } else if (m_dropPattern->data) {
        dropPatternAt(*m_dropPattern, at);
        at.board->postNotices(warningsOf(m_dropNotices));
        m_dropNotices.clear();
        *m_dropPattern = Pattern();
        // Otherwise the dock's choice would remain and the next click could place it once more.
        if (in.inMainWindow())
            in.view->host()->clearSelectedPattern();
    } else if (carvingsAsk) {
        dropAfterAsking(carvings, false, at);
    } else if (CarvingDrag::canDecode(m)) {
        d->edit(QStringLiteral("Drop Carving"), [&] {
            if (in.view->selectedBoard())
                in.view->selectedBoard()->clearSelected();
            return CarvingDrag::decode(m, at.board, Face(at.face));
        });
    }
    e->acceptProposedAction();
    in.view->update(true);
}

bool CanvasPlacement::editSurface(const QList<Carving*>& sel)
{
    // Not while an editor works in this canvas's place.
    CanvasHost* h = in.view->host();
    if (!h || in.view->isReadOnly())
        return false;
    // Every selected carving must carry a generated surface that one and the
    // same editor handles: the profile editor or the puff dialog.
    const auto profileKind = [](int t) { return (t >= Surface::Extrude && t <= Surface::SweepRound) || t == Surface::SweepRail; };
    int kind = Surface::None;
    QList<Carving*> listed;
    for (Carving* c : sel) {
        const Surface* s = c->surface.data();
        const int t = s && s->isGeneratedSurface() ? s->type : Surface::None;
        // The first carving settles the editor and the others must suit it: an extrusion followed
        // by a rail sweep passes, as both use the profile editor, while an extrusion followed by a
        // puff is refused.
        const bool fits = kind == Surface::None
            ? (profileKind(t) || t == Surface::Puff)
            : (profileKind(kind) ? profileKind(t) : t == Surface::Puff);
        if (!fits)
            return false;
        if (kind == Surface::None)
            kind = t;
        // A mirror copy is edited through the carving it mirrors; a rail
        // sweep whose mirror source is its own rail is edited itself.
        Carving* edited = c->isMirrorCopy() && c->master ? c->master : c;
        if (t == Surface::SweepRail && c->master && c->master == c->sweepMate)
            edited = c;
        // A copy and the carving it mirrors may both be selected; they lead to one entry.
        if (!listed.contains(edited))
            listed.append(edited);
    }
    // kind is that of the first carving, so this runs only when a rail sweep leads. Its rail is
    // selected too and moved to second place, where the editor expects it: sweep, other, rail
    // becomes sweep, rail, other.
    if (kind == Surface::SweepRail) {
        if (Carving* mate = listed.first()->sweepMate) {
            mate->setSelected(true, true);
            listed.removeAll(mate);
            listed.insert(1, mate);
        }
    }
    return h->editSurface(kind, listed);
}

