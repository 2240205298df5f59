// Turning carved results into reliefs and outlines: a group's carving as a
// new pattern, the traced outline of some carvings' area, and the board's
// relief patterns copied into the library. Each renders one face alone into
// its maps as scratch space (no feathering, drafting or bits) and leaves the
// board as it was: hidden flags are put back without undo, whatever the
// render recorded is rolled back, and the next render rebuilds the maps.
#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/carving/Carving.h"
#include "model/property/CarvingCommands.h"
#include "model/property/PropertyEdits.h"
#include "relief/paths/Path.h"

#include <algorithm>
#include <unordered_set>

namespace {

// The carved area of a face: the smallest and largest column and row that
// hold a non-zero depth. False when nothing is carved.
bool carvedArea(const Board& b, Face face, int* left, int* top, int* right, int* bottom)
{
    const int w = b.faceWidth(face), h = b.faceHeight(face);
    int l = w, t = h, r = -1, btm = -1;
    for (int y = 0; y < h; ++y) {
        const int16_t* row = b.depthRow(face, y);
        for (int x = 0; x < w; ++x) {
            if (!row[x])
                continue;
            l = std::min(l, x);
            r = std::max(r, x);
            t = std::min(t, y);
            btm = std::max(btm, y);
        }
    }
    if (r < 0)
        return false;
    *left = l;
    *top = t;
    *right = r;
    *bottom = btm;
    return true;
}

FaceView faceView(const Board& b, Face face)
{
    FaceView v;
    v.width = b.faceWidth(face);
    v.height = b.faceHeight(face);
    v.heights = b.depthRows(face);
    // Only whether a cell is owned matters to the pattern.
    v.owners = reinterpret_cast<const int16_t* const*>(b.ownerRows(face));
    v.unitsPerInch = b.unitsPerInch;
    return v;
}

// Renders `face` with only the carvings in `keep` (and the vector groups
// below `keepGroup`, when given) into cleared maps, then puts the hidden
// flags and vector groups back. The undo stack is rolled back to where it
// was.
void renderAlone(Board& b, Face face, const std::unordered_set<const Carving*>& keep,
                 const CarvingNode* keepGroup)
{
    Undo* u = b.undoStack();
    const int before = u ? u->cursor() : 0;
    UndoEvent* mark = u && before > 0 ? u->eventAt(before - 1) : nullptr;
    b.cancelTasks();
    QList<Carving*> hidden;
    QList<VectorGroupRegions*> excluded;
    CarvingNodeIterator it(b.nodes(face));
    for (CarvingNode* n = it.toFirst(); n; n = it.next()) {
        if (n->isCarving()) {
            auto* c = static_cast<Carving*>(n);
            if (!keep.count(c) && !c->isHidden()) {
                c->hide(true, false);
                hidden.append(c);
            }
        } else if (auto* vg = dynamic_cast<CarvingVectorGroup*>(n)) {
            const bool inside = keepGroup && (vg == keepGroup || vg->isChildOf(keepGroup));
            if (!inside && vg->data() && !vg->data()->exclusion) {
                vg->data()->exclusion = true;
                excluded.append(vg->data());
            }
        }
    }
    const int w = b.faceWidth(face), h = b.faceHeight(face);
    if (b.hasMaps()) {
        std::fill(b.depthMap(face), b.depthMap(face) + size_t(w) * size_t(h), int16_t(0));
        std::fill(b.ownerMap(face), b.ownerMap(face) + size_t(w) * size_t(h), uint16_t(0));
    }
    const bool force = b.forceRender;
    b.forceRender = true;
    b.render(face, true, nullptr);
    b.forceRender = force;
    for (Carving* c : hidden)
        c->hide(false, false);
    for (VectorGroupRegions* d : excluded)
        d->exclusion = false;
    // Whatever the render recorded (it brings carvings up to date) goes.
    if (u && mark && u->cursor() > before)
        u->undo(mark, true);
}

} // namespace

Pattern makePatternFromGroup(Board& board, CarvingCommands* commands)
{
    board.cancelTasks();
    // The first group (not a vector group's carving) met in the selection.
    CarvingGroup* group = nullptr;
    for (int f = 0; f < faceCount && !group; ++f) {
        CarvingNodeIterator it(board.nodes(Face(f)), CarvingNodeIterator::SelectedOnly | CarvingNodeIterator::GroupsOnly);
        group = static_cast<CarvingGroup*>(it.toFirst());
    }
    if (!group || !board.hasMaps())
        return Pattern();
    const Face face = group->face();
    const int w = board.faceWidth(face), h = board.faceHeight(face);
    std::unordered_set<const Carving*> keep;
    CarvingIterator leaves(group->children());
    for (Carving* c = leaves.toFirst(); c; c = leaves.next())
        keep.insert(c);
    renderAlone(board, face, keep, group);

    // The group's rectangle (kept for its buffers, corners inclusive).
    QRect r = group->bufferRect;
    if (r.isValid()) {
        r.setLeft(std::max(r.left(), 0));
        r.setTop(std::max(r.top(), 0));
        if (r.right() + 1 >= w)
            r.setRight(w - 2);
        if (r.bottom() + 1 >= h)
            r.setBottom(h - 2);
        if (r.right() - r.left() < 1 || r.bottom() - r.top() < 1)
            return Pattern();
    }
    int left = 0, top = 0, right = 0, bottom = 0;
    if (!carvedArea(board, face, &left, &top, &right, &bottom))
        return Pattern();
    // Widen by a cell and clamp; the clamped edge row and column belong to
    // the pattern.
    const int l = std::max(left - 1, 0), t = std::max(top - 1, 0);
    const int rr = std::min(right + 1, w - 1), bb = std::min(bottom + 1, h - 1);
    Pattern p(faceView(board, face), l, t, rr - l + 1, bb - t + 1);
    p.name = group->name();
    if (commands && commands->savePattern(Pattern(p, true), QString()))
        commands->rescanPatterns();
    return p;
}

PathList vectorize(Board& board, const QList<Carving*>& carvings)
{
    if (carvings.isEmpty() || !board.hasMaps())
        return PathList();
    const Face face = carvings.first()->face();
    std::unordered_set<const Carving*> keep(carvings.begin(), carvings.end());
    renderAlone(board, face, keep, nullptr);
    int left = 0, top = 0, right = 0, bottom = 0;
    carvedArea(board, face, &left, &top, &right, &bottom);
    Pattern p(faceView(board, face), left, top, right - left + 1, bottom - top + 1);
    PathList paths = p.trace(1, left, top);
    board.requestRender();
    return paths;
}

bool extractPatterns(Board& board, CarvingCommands* commands)
{
    if (!commands)
        return false;
    const QString category = commands->askCategory(board.name);
    if (category.isEmpty())
        return false;
    QStringList seen;
    for (int f = 0; f < faceCount; ++f) {
        CarvingIterator it(board.nodes(Face(f)));
        for (Carving* c = it.toFirst(); c; c = it.next()) {
            if (!isReliefKind(c->type) || c->isHidden())
                continue;
            const Pattern& p = c->pattern;
            // One relief used by several carvings is saved once: the key is
            // the relief's content, or its name when it has no data.
            const QString key = p.data ? p.md5Sum() : p.name;
            if (seen.contains(key))
                continue;
            seen.append(key);
            commands->savePatternTo(Pattern(p, true), p.name, category);
        }
    }
    commands->rescanPatterns();
    return true;
}
