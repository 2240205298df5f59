// Construction, bundles and the record of a pattern trajectory. The
// placement of the copies is in TrajectoryPlacement.cpp.
#include "modifiers/trajectory/PatternTrajectory.h"

#include "curves/path/SmPath.h"
#include "foundation/io/Fio.h"
#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/board/RecordFilters.h"
#include "model/carving/Carving.h"
#include "model/cut/Cut.h"
#include "relief/paths/MooreTrace.h"
#include "relief/vector/SplineData.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <cstdlib>

const QString PatternTrajectory::TRAJECTORY_NAME = QStringLiteral("Trajectory");

namespace {

// Editing boards and their trajectories (GUI thread only).
QHash<const Board*, PatternTrajectory*>& editingBoards()
{
    // The table owns neither boards nor trajectories. claimBoard makes an entry and the
    // trajectory's destructor takes it out before deleting the board, so that no key is left
    // pointing at a deleted board.
    static QHash<const Board*, PatternTrajectory*> boards;
    return boards;
}

// To be asked before the heights are touched: the code that scans them relies on the pointer and
// on both sizes being positive.
bool hasSamples(const Pattern& p)
{
    return p.data && p.data->heights && p.data->w > 0 && p.data->h > 0;
}

// Whether any sample of the pattern is carved.
bool carvedAnything(const Pattern& p)
{
    if (!hasSamples(p))
        return false;
    const uint16_t* s = p.data->heights.get();
    return std::any_of(s, s + p.data->sampleCount(), [](uint16_t v) { return v != 0; });
}

// Reads a node record that must be a carving of `board` (for the owner:
// `expected` itself). A new node read for nothing is left to the stream.
Carving* loadCarving(Fio* f, Board* board, Carving* expected)
{
    // A count that has grown after the read means that the node was made by this read. Only such a
    // node is retired on failure; one read earlier is still in use elsewhere.
    const int known = f->tagCount();
    CarvingNode* n = CarvingNode::load(f, board, TopFace, false);
    if (!n)
        return nullptr;
    auto* c = n->isCarving() ? static_cast<Carving*>(n) : nullptr;
    // With `expected` given the node must be that very object. Without it the node must lie on
    // `board`, and a null board accepts nothing.
    const bool fits = c && (expected ? c == expected : board && c->board() == board);
    if (!fits) {
        if (f->tagCount() != known)
            retireFailedNode(f, n);
        if (!f->hasError())
            f->setError(QStringLiteral("Pattern trajectory: a carving of the record is not where it belongs"));
        return nullptr;
    }
    return c;
}

} // namespace

// ---------------------------------------------------------- PatternBundle

PatternBundle::PatternBundle(const Pattern& p, SplineData* o, Carving* c)
    : pattern(p), outline(o), width(p.data ? p.data->w : 0), height(p.data ? p.data->h : 0), carving(c)
{
}

// The copy needs an outline object of its own because each bundle deletes its outline. The carving
// stays null until the caller sets one on its own board.
PatternBundle::PatternBundle(const PatternBundle& o)
    : pattern(o.pattern), outline(o.outline ? new SplineData(*o.outline) : nullptr), angle(o.angle),
      width(o.width), height(o.height), count(o.count), spacing(o.spacing), spacingFixed(o.spacingFixed),
      hTilt(o.hTilt), vTilt(o.vTilt), tangentOffset(o.tangentOffset), normalOffset(o.normalOffset),
      centered(o.centered), offsetFirst(o.offsetFirst)
{
}

PatternBundle::~PatternBundle()
{
    delete outline;
    clearPlacements();
}

void PatternBundle::clearPlacements()
{
    for (SplineData* s : placements)
        delete s;
    placements.clear();
}

bool PatternBundle::save(Fio* f) const
{
    if (!outline || !carving) {
        f->setError(QStringLiteral("Pattern trajectory: a bundle without outline or carving"));
        return false;
    }
    // The order of these fields is the record's format and must stay in step with load. The chain
    // stops at the first write that fails.
    return pattern.save(f, nullptr) && outline->save(f) && carving->save(f) && f->writeInt(angle)
        && f->writeInt(width) && f->writeInt(height) && f->writeInt(count) && f->writeFloat(spacing)
        && f->writeInt(spacingFixed) && f->writeInt(hTilt) && f->writeInt(vTilt) && f->writeFloat(tangentOffset)
        && f->writeFloat(normalOffset) && f->writeInt(centered ? 1 : 0) && f->writeInt(offsetFirst ? 1 : 0);
}

PatternBundle* PatternBundle::load(Fio* f, Board* board)
{
    // Held by a unique_ptr so that an early return deletes the half-read bundle together with its
    // outline. The carving is not deleted with it, as it belongs to the board.
    auto b = std::make_unique<PatternBundle>();
    b->pattern = Pattern::load(f);
    bool known = false;
    SplineData* outline = f->hasError() ? nullptr : SplineData::load(f, &known);
    // An outline read earlier belongs to whoever read it first.
    b->outline = known ? new SplineData(*outline) : outline;
    b->carving = f->hasError() ? nullptr : loadCarving(f, board, nullptr);
    if (!hasSamples(b->pattern) || !b->outline || !b->carving) {
        if (!f->hasError())
            f->setError(QStringLiteral("Pattern trajectory: a bundle's pattern has no samples"));
        return nullptr;
    }
    int centered = 0, offsetFirst = 0;
    if (!f->readInt(b->angle) || !f->readInt(b->width) || !f->readInt(b->height) || !f->readInt(b->count)
        || !f->readFloat(b->spacing) || !f->readInt(b->spacingFixed) || !f->readInt(b->hTilt)
        || !f->readInt(b->vTilt) || !f->readFloat(b->tangentOffset) || !f->readFloat(b->normalOffset)
        || !f->readInt(centered) || !f->readInt(offsetFirst))
        return nullptr;
    b->centered = centered != 0;
    b->offsetFirst = offsetFirst != 0;
    return b.release();
}

// ------------------------------------------------------ PatternTrajectory

PatternTrajectory::PatternTrajectory() = default;

PatternTrajectory::PatternTrajectory(Carving* o)
{
    build(o, false, nullptr);
}

PatternTrajectory::PatternTrajectory(const PatternTrajectory& other)
{
    // Not a plain copy: the combined pattern, origin and depth of `other` are left behind, and
    // build sets the dirty flag, so the new object still needs a preview.
    build(other.owner, other.offsetSide, &other);
}

void PatternTrajectory::renew()
{
    if (!needsRenewal())
        return;
    // The replacement is built and previewed in full while this object still holds its old state,
    // which build reads as its source. The members are then exchanged one by one, so the object's
    // address does not change. Board, path carving and bundles must move together because the
    // carvings lie on the board.
    PatternTrajectory fresh(*this);
    fresh.genPreview(true);
    // The old board and bundles leave with `fresh`.
    std::swap(owner, fresh.owner);
    std::swap(pathCarving, fresh.pathCarving);
    std::swap(board, fresh.board);
    std::swap(pattern, fresh.pattern);
    std::swap(originX, fresh.originX);
    std::swap(originY, fresh.originY);
    std::swap(maxDepth, fresh.maxDepth);
    std::swap(dirty, fresh.dirty);
    std::swap(stale, fresh.stale);
    std::swap(bundles, fresh.bundles);
    std::swap(offsetSide, fresh.offsetSide);
    std::swap(m_warning, fresh.m_warning);
    // Building `fresh` registered the new board under `fresh`, so both boards are claimed again
    // after the exchange. Without the second claim the destructor of `fresh` would not find itself
    // as holder of the old board, and the entry would outlive that board.
    claimBoard();
    fresh.claimBoard();
}

void PatternTrajectory::claimBoard()
{
    if (board)
        editingBoards().insert(board, this);
}

PatternTrajectory* PatternTrajectory::ofBoard(const Board* b)
{
    return editingBoards().value(b, nullptr);
}

void PatternTrajectory::checkBundles(Face face)
{
    if (!board)
        return;
    CarvingIterator it(board->nodes(face));
    for (Carving* c = it.toFirst(); c; c = it.next()) {
        const PatternBundle* b = getBundle(c);
        if (!b)
            continue;
        int w = 0, h = 0;
        c->dimensions(nullptr, nullptr, &w, &h);
        // The bundle keeps a flip as the sign of its size: a width of -40 matches a carving 40
        // wide that is flipped horizontally, and the same carving unflipped makes the trajectory
        // dirty.
        if (b->angle != c->angle || std::abs(b->width) != w || std::abs(b->height) != h
            || (b->width < 0) != c->hFlipped || (b->height < 0) != c->vFlipped || !b->pattern.data)
            dirty = true;
    }
}

PatternTrajectory::~PatternTrajectory()
{
    // Removed only while the entry still names this object, as another trajectory may have claimed
    // the board since.
    if (board && ofBoard(board) == this)
        editingBoards().remove(board);
    // The board holds the path carving and the bundle carvings.
    delete board;
    // The bundles' carving pointers are dangling by now. This works because a bundle's destructor
    // deletes its outline and placements and never follows `carving`.
    bundles.clear();
}

int PatternTrajectory::unitsPerMeasure() const
{
    return board && board->upm > 0 ? board->upm : 128;
}

void PatternTrajectory::build(Carving* o, bool side, const PatternTrajectory* source)
{
    owner = o;
    offsetSide = side;
    dirty = true;
    // Without an owner there is no board or path carving, and save refuses such a trajectory.
    if (!o)
        return;
    int x = 0, y = 0, w = 0, h = 0;
    o->dimensions(&x, &y, &w, &h);
    const Board* ob = o->board();
    // Twice the owner's size plus 20 cells, but at least 128: an owner of 100 by 30 gets a board
    // of 220 by 128.
    const int W = std::max(128, 2 * w + 20), H = std::max(128, 2 * h + 20);
    board = new Board(128, W, H, ob ? std::max(1, ob->faceThickness(TopFace)) : 96, ob ? ob->measureSystem : Inches,
                      QString(), false, false, false, false);
    // Both ways out below pass this checkpoint to finalizeAfter, so an added early return has to
    // do the same.
    Undo* undo = board->undoStack();
    UndoEvent* start = undo ? undo->checkPoint(QString()) : nullptr;
    board->trajectoryBoard = true;
    claimBoard();

    pathCarving = new Carving(o, MirrorUnlinked, D<Dim>(Dim(0), Dim(0)), board, TopFace);
    if (source)
        board->fixConstraints();
    // Moves the path to the middle of the board. For w = 100, W = 220 and x = 300 the shift is 110
    // - 50 - 300 = -240, so the left edge lands at 60 and the right at 160. W and H are always
    // even and w / 2 is an integer division, so the shift is a whole number of cells.
    pathCarving->offset(Dim(W * 0.5 - w / 2 - x), Dim(H * 0.5 - h / 2 - y));
    pathCarving->setName(TRAJECTORY_NAME);
    pathCarving->selectable = false;
    // The copy took the owner's trajectory along: the path has none.
    pathCarving->setPatternTrajectory(nullptr, true);
    if (!source) {
        board->fixConstraints();
        if (undo)
            undo->finalizeAfter(start);
        return;
    }
    pathCarving->markOutlineStale();

    // Each bundle's carving is first centred on the path's first sample: for a sample at (110, 40)
    // and a pattern of 30 by 20 its corner is (95, 30). A path without samples leaves the centre
    // at (0, 0).
    double x0 = 0, y0 = 0;
    if (SmPath* path = pathCarving->getSmPath(); path && path->sampleCount() > 0)
        path->getPoint(0, x0, y0);
    for (const auto& b : source->bundles) {
        const Pattern P = b->pattern;
        const int pw = P.data ? P.data->w : 0, ph = P.data ? P.data->h : 0;
        auto* c = new Carving(board, TopFace, P, Dim(x0 - pw * 0.5), Dim(y0 - ph * 0.5), Dim(pw), Dim(ph), Dim(0));
        c->hide(true, false);
        c->setAngle(b->angle);
        // The stored size carries the flips in its signs: the carving takes
        // the magnitudes and the flips the signs stand for, which is what a
        // render of the editing board compares with the bundle.
        c->setHeight(Dim(std::abs(b->height)), true, Vertex::MoveParms);
        c->setWidth(Dim(std::abs(b->width)), true, Vertex::MoveParms);
        // Depth, rise, feathers, draft and inversion are not fields of the bundle, so they have to
        // come from the old carving. If there is none, the new carving keeps what it was
        // constructed with.
        if (const Carving* from = b->carving) {
            if (c->cut && from->cut) {
                c->cut->setDepth(from->cut->depth);
                c->cut->setRise(from->cut->rise);
            }
            c->setInverted(from->inverted);
            c->setFeather(from->feather);
            c->setFloorFeather(from->floorFeather);
            c->setDraft(from->draftLevel);
        }
        c->hFlip(b->width < 0);
        c->vFlip(b->height < 0);
        // The copy constructor leaves the carving null. It must be set to the new one, or
        // getBundle would not find the bundle and its save would fail.
        auto copy = std::make_unique<PatternBundle>(*b);
        copy->carving = c;
        bundles.push_back(std::move(copy));
    }
    if (undo)
        undo->finalizeAfter(start);
}

PatternBundle* PatternTrajectory::addBundle(Carving* c)
{
    if (!c)
        return nullptr;
    const Pattern p = c->pattern;
    // The bundle starts with angle 0 and the pattern's own sample size, not the carving's present
    // angle, size or flips. A difference shows up in checkBundles. A second call for the same
    // carving adds a second bundle, and getBundle returns the first.
    bundles.push_back(std::make_unique<PatternBundle>(p, outlineSplines(p), c));
    dirty = true;
    return bundles.back().get();
}

bool PatternTrajectory::removeBundle(PatternBundle* b)
{
    // Looked up by address, so null or a bundle of another trajectory is refused before `b` is
    // dereferenced.
    auto it = std::find_if(bundles.begin(), bundles.end(), [b](const auto& p) { return p.get() == b; });
    if (it == bundles.end())
        return false;
    // The carving goes first, since erasing the entry deletes `b`.
    if (b->carving)
        b->carving->remove(false);
    bundles.erase(it);
    return true;
}

PatternBundle* PatternTrajectory::getBundle(Carving* c) const
{
    // The test of `c` keeps a null argument from matching a bundle that has no carving.
    for (const auto& b : bundles)
        if (c && b->carving == c)
            return b.get();
    return nullptr;
}

PatternBundle* PatternTrajectory::getWritableBundle(Carving* c)
{
    return getBundle(c);
}

SplineData* PatternTrajectory::outlineSplines(const Pattern& p)
{
    const int w = hasSamples(p) ? p.data->w : 0, h = hasSamples(p) ? p.data->h : 0;
    // Heights are reduced to carved or not: 0, 5 and 900 become 0, 1 and 1. Without samples both
    // sizes are 0, the mask is empty and the loop never touches the pattern's data.
    std::vector<unsigned short> mask(size_t(w) * size_t(h), 0);
    for (size_t i = 0; i < mask.size(); ++i)
        mask[i] = p.data->heights[i] ? 1 : 0;
    const PathList paths = mooreTrace(mask.data(), w, h, 0, 0, 0, -1);
    return new SplineData(paths);
}

// ------------------------------------------------------------- record

bool PatternTrajectory::save(Fio* f) const
{
    if (!owner || !board || !pathCarving) {
        f->setError(QStringLiteral("Pattern trajectory: nothing to save"));
        return false;
    }
    // The board comes before the path carving because load accepts that carving only if it lies on
    // the board just read.
    if (!owner->save(f) || !board->save(f) || !pathCarving->save(f))
        return false;
    // A preview that carved nothing leaves no samples; a record needs some,
    // so a single empty cell stands in, and the reader knows it.
    if (hasSamples(pattern)) {
        if (!pattern.save(f, nullptr))
            return false;
    } else {
        const uint16_t zero = 0;
        const Pattern blank(pattern.name.isNull() ? TRAJECTORY_NAME : pattern.name, 1, 1, &zero);
        if (!blank.save(f, nullptr))
            return false;
    }
    if (!f->writeInt(originX) || !f->writeInt(originY) || !f->writeInt(maxDepth) || !f->writeInt(dirty ? 1 : 0)
        || !f->writeInt(int(bundles.size())))
        return false;
    for (const auto& b : bundles)
        if (!b->save(f))
            return false;
    return true;
}

PatternTrajectory* PatternTrajectory::load(Fio* f, Carving* carving)
{
    auto t = std::make_unique<PatternTrajectory>();
    // What the reader made goes to the stream on failure: points read with
    // it may still be known to the stream until it closes.
    auto fail = [&](const char* why) -> PatternTrajectory* {
        if (!f->hasError())
            f->setError(QStringLiteral("Pattern trajectory: %1").arg(QLatin1String(why)));
        // Taking the board away from `t` keeps the destructor from deleting it; the stream then
        // holds it and deletes it later. Bundles read so far still go with `t`, while their
        // carvings stay with the board.
        if (Board* b = t->board) {
            t->board = nullptr;
            f->own(std::shared_ptr<void>(b, [](void* p) { delete static_cast<Board*>(p); }));
        }
        return nullptr;
    };
    t->owner = f->hasError() ? nullptr : loadCarving(f, nullptr, carving);
    if (!f->hasError()) {
        const int known = f->tagCount();
        Board* b = Board::load(f);
        if (b && f->tagCount() == known)
            return fail("the editing board is not its own"); // read earlier: someone else's
        // Assigned only after the check above: fail hands t->board to the stream, which must not
        // get a board that belongs to someone else.
        t->board = b;
    }
    t->pathCarving = f->hasError() || !t->board ? nullptr : loadCarving(f, t->board, nullptr);
    t->pattern = f->hasError() ? Pattern() : Pattern::load(f);
    if (!t->owner || !t->board || !t->pathCarving || f->hasError())
        return fail("owner, board or path missing");
    t->board->trajectoryBoard = true;
    int dirty = 0, count = 0;
    if (!f->readInt(t->originX) || !f->readInt(t->originY) || !f->readInt(t->maxDepth) || !f->readInt(dirty)
        || !f->readInt(count))
        return fail("record ends early");
    // Each bundle takes at least the heads of its pattern, outline and
    // carving.
    if (count > 0 && !f->checkCount(count, 24))
        return fail("too many bundles");
    for (int i = 0; i < count; ++i) {
        PatternBundle* b = PatternBundle::load(f, t->board);
        if (!b)
            return fail("a bundle cannot be read");
        t->bundles.emplace_back(b);
    }
    t->dirty = dirty != 0;
    // Claimed only when nothing can fail any more. A board claimed earlier and then given to the
    // stream by fail would leave its entry behind, as `t` no longer knows it.
    t->claimBoard();
    // A preview that carved nothing was saved without a relief: the
    // trajectory is kept and makes its preview again at the next render.
    // Its dirty flag stays as stored, so that it is saved as it was read.
    if (!carvedAnything(t->pattern))
        t->pattern = Pattern(t->pattern.name);
    return t.release();
}
