/*
 * Holds the state of a board document: units and sizes, the depth and owner maps of the six faces,
 * the top-level node lists, the anchors and the undo stack. A new size runs through resize, which
 * checks it, records it, drops the old maps, sets face sizes and anchors, and then lays out new
 * maps, in that order. Nodes come and go through addNode and takeNode, and undo replays those same
 * calls with recording switched off. Notices and selection changes are gathered and signalled from
 * the event loop. Point lookups read the owner map and so depend on a render, while the other
 * searches walk the node lists.
 */
#include "model/board/Board.h"
#include "foundation/io/SystemConstants.h"
#include "model/board/CarvingNode.h"
#include "model/carving/Carving.h"
#include "model/cut/Cut.h"
#include "model/board/RenderEngine.h"
#include "bits/Bit.h"
#include <QTimer>
#include <QtDebug>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_map>

namespace {
// One row per face, in face order; the columns are what topSide to backSide ask for. The last
// column pairs row n with row n + 3, the same pairing that gives equal sizes in setFaceSizes, so a
// change of face order must be made in both tables.
constexpr Face neighbours[faceCount][5] = {
    // top, bottom, left, right, back
    {LongEdge1, LongEdge2, EndEdge1, EndEdge2, BackFace},
    {TopFace, BackFace, EndEdge2, EndEdge1, LongEdge2},
    {TopFace, BackFace, LongEdge1, LongEdge2, EndEdge2},
    {LongEdge1, LongEdge2, EndEdge2, EndEdge1, TopFace},
    {TopFace, BackFace, EndEdge1, EndEdge2, LongEdge1},
    {TopFace, BackFace, LongEdge2, LongEdge1, EndEdge1},
};

// A value that is no face comes back unchanged, but the column is not checked: callers must pass 0
// to 4.
Face neighbour(Face f, int which)
{
    if (f < 0 || f >= faceCount)
        return f;
    return neighbours[f][which];
}
} // namespace

Board::Board(int upm_, int length, int width, int thickness, MeasureSystem ms,
             const QString& name_, bool co2Car_, bool profileBoard_, bool envelopeBoard_,
             bool trajectoryBoard_)
    : m_renderer(makeRenderEngine(*this))
{
    init(upm_, ms, name_);
    QString error;
    // A false answer alone is no failure, since a board with a zero dimension also gives false;
    // only an error text means that the size was refused. The board then stays without maps.
    if (!resize(ms, upm_, length, width, thickness, false, &error) && !error.isNull())
        qWarning("Board: %s", qPrintable(error));
    authorId = ownerId = localUserId();
    boardId = Base32::createUuid();
    reservedNumber = 1;
    fileKey = QLatin1String(SystemConstants::defaultBoardKey);
    defaultMinimumTabs = 3;
    defaultTabSpacing = 1;
    defaultTabHeight = 1;
    co2Car = co2Car_;
    profileBoard = profileBoard_;
    envelopeBoard = envelopeBoard_;
    trajectoryBoard = trajectoryBoard_;
    // Three eighths of an inch in board units, cut down to a whole number: 128 units per inch give
    // 48, and 127 (50 per centimetre) give 47.625, so 47. It has to follow init, which sets the
    // field to 0.
    partOffDepth = int(std::trunc(double(unitsPerInch) * 3 * 0.125));
}

// The anchors are placed even without a size, which marks them read-only from the start.
Board::Board() : m_renderer(makeRenderEngine(*this))
{
    init(0, Inches, QString());
    setFaceSizes(0, 0, 0);
    setAnchors();
}

Board::~Board()
{
    // A render task may still be writing the maps: stop it and wait.
    m_renderer->stopTasks(false);
    // The history refers to nodes; it goes first, then every node the board
    // ever had, in or out of its trees.
    if (m_undo) {
        m_undo->clear();
        delete m_undo;
        m_undo = nullptr;
    }
    // From here on adopt(CarvingNode*) ignores nodes, so nothing joins the set while it is being
    // emptied.
    m_destroying = true;
    for (auto& list : m_nodes)
        list.clear();
    for (auto& list : m_renderLists)
        list.clear();
    // A copy is walked because release erases from m_owned, which would upset a loop over the set
    // itself.
    std::vector<CarvingNode*> owned(m_owned.begin(), m_owned.end());
    for (CarvingNode* n : owned) {
        // Parent and child links are cut on both sides first, so that deleting one node cannot
        // reach another, perhaps already deleted, through the tree.
        n->m_parent = nullptr;
        if (n->isGroup())
            static_cast<CarvingGroup*>(n)->m_children.clear();
    }
    // Carvings first: their destructors may still look at their cuts and
    // vertices, never at groups.
    std::stable_partition(owned.begin(), owned.end(), [](CarvingNode* n) { return n->isCarving(); });
    for (CarvingNode* n : owned) {
        // The copy may name a node that has been released since it was taken. Only nodes still in
        // the set are deleted, which keeps each from being freed twice.
        if (m_owned.count(n)) {
            m_owned.erase(n);
            n->m_board = nullptr;
            delete n;
        }
    }
    // The modifiers once no carving of this board refers to them, the
    // latest first.
    while (!m_adopted.empty())
        m_adopted.pop_back();
    freeBoard();
}

namespace {

// Every adopted object and its shares, so that a second board taking one
// shares it instead of freeing it a second time. Boards live on several
// threads (the preview builder's).
std::mutex g_adoptedMutex;
// Weak entries, so the table itself keeps no object alive; the boards' own shares do that.
std::unordered_map<const void*, std::weak_ptr<void>> g_adoptedShares;

} // namespace

// The first board to take an object creates the share, and its destroy function serves every later
// holder while that share lives. A null object or function is ignored, as is an object this board
// already holds.
void Board::adopt(void* object, void (*destroy)(void*))
{
    if (!object || !destroy || adopted(object))
        return;
    std::lock_guard<std::mutex> lock(g_adoptedMutex);
    std::shared_ptr<void> share = g_adoptedShares[object].lock();
    if (!share) {
        share = std::shared_ptr<void>(object, [destroy](void* p) {
            {
                // The lock covers only the table entry and is gone before destroy runs. The mutex
                // is not recursive, so a destroy that led to another adopted object's release
                // would otherwise deadlock.
                std::lock_guard<std::mutex> l(g_adoptedMutex);
                g_adoptedShares.erase(p);
            }
            destroy(p);
        });
        g_adoptedShares[object] = share;
    }
    m_adopted.push_back(std::move(share));
}

bool Board::adopted(const void* object) const
{
    return std::any_of(m_adopted.begin(), m_adopted.end(), [object](const auto& a) { return a.get() == object; });
}

// Resets the plain settings but leaves sizes, maps and nodes alone. An existing undo stack is
// kept, so a second call does not lose history.
void Board::init(int upm_, MeasureSystem ms, const QString& name_)
{
    name = name_;
    setUpm(upm_, ms);
    patternBit = prefs.patternBit;
    if (!m_undo)
        m_undo = new Undo(2);
    selectionPending = false;
    selectState = 0;
    undoChanged = false;
    reserved = 0;
    reservedNumber = 1;
    finish = 0;
    transitionDepth1 = transitionDepth2 = 0;
    maxCarveDepth = 0;
    defaultMinimumTabs = 3;
    defaultTabSpacing = 1;
    defaultTabHeight = 1;
    partOffDepth = 0;
    authorId = ownerId = localUserId();
}

Base32 Board::localUserId()
{
    // The local user has no identity of their own yet: a fixed number.
    return Base32(1u);
}

// Clearing m_depth is also what makes hasMaps answer false. Face sizes stay as they were, so
// makeMaps can build the maps again.
void Board::freeBoard()
{
    if (!m_depth.empty()) {
        // Stop the render tasks and wait for them before the maps go.
        m_renderer->stopTasks(true);
    }
    // The row pointers lead into the map blocks, so they go first. Swapping with an empty vector
    // gives the memory back, which clear alone would not do.
    for (auto& rows : m_depthRows)
        std::vector<int16_t*>().swap(rows);
    for (auto& rows : m_ownerRows)
        std::vector<uint16_t*>().swap(rows);
    std::vector<int16_t>().swap(m_depth);
    std::vector<uint16_t>().swap(m_owner);
}

void Board::setUpm(int upm_, MeasureSystem ms)
{
    upm = upm_;
    measureSystem = ms;
    if (ms == Centimeters) {
        unitsPerInch = float(upm * 2.54);
        unitsPerCm = float(upm);
    } else {
        unitsPerInch = float(upm);
        unitsPerCm = float(upm / 2.54);
    }
}

// Three pairs of opposite faces: a 10 x 4 x 2 board needs 2 * (20 + 8 + 40) = 136 cells.
int64_t Board::mapCells(int64_t l, int64_t w, int64_t t)
{
    return 2 * (l * t + w * t + l * w);
}

QString Board::checkSize(int upm_, int l, int w, int t)
{
    if (upm_ < 0 || upm_ > maxUpm)
        return QStringLiteral("Board units per measure %1 outside 0..%2").arg(upm_).arg(maxUpm);
    if (l < 0 || w < 0 || t < 0 || l > maxDimension || w > maxDimension || t > maxDimension)
        return QStringLiteral("Board size %1 x %2 x %3 outside 0..%4 cells")
            .arg(l)
            .arg(w)
            .arg(t)
            .arg(maxDimension);
    // The edge limit alone is not enough: 200000 x 1000 x 0 passes it, yet would need 400,000,000
    // cells against the 268,435,456 allowed.
    int64_t cells = mapCells(l, w, t);
    if (cells > maxMapCells)
        return QStringLiteral("Board size %1 x %2 x %3 needs %4 map cells, more than the %5 allowed")
            .arg(l)
            .arg(w)
            .arg(t)
            .arg(cells)
            .arg(maxMapCells);
    return QString();
}

// Nodes are neither moved nor scaled by a new size. New maps start out as zeros and hold no
// carving until a render fills them.
bool Board::resize(MeasureSystem ms, int upm_, int l, int w, int t, bool undoable, QString* error, bool withMaps)
{
    if (error)
        *error = QString();
    // Equal values are not enough to stop here: a sized board whose maps were left out goes on, so
    // that this call builds them.
    if (upm_ == upm && ms == measureSystem && l == m_width[0] && w == m_height[0] &&
        t == m_thickness[0] && (hasMaps() || l == 0 || w == 0 || t == 0))
        return true;
    // Refuse before anything changes: sizes come from files and dialogs.
    QString why = checkSize(upm_, l, w, t);
    if (!why.isNull()) {
        qWarning("Board::resize: %s", qPrintable(why));
        if (error)
            *error = why;
        return false;
    }
    // Recorded after the check, so a refused size leaves no undo step, and before setUpm, while
    // the fields still hold the old values.
    if (undoable && m_undo)
        m_undo->add(new ResizeEvent(this, ms, upm_, l, w, t, measureSystem, upm, m_width[0],
                                    m_height[0], m_thickness[0]),
                    true);
    setUpm(upm_, ms);
    // Only the units differ, so the maps and anchors, which are counted in cells, stay valid.
    if (hasMaps() && l == m_width[0] && w == m_height[0] && t == m_thickness[0])
        return false;
    // This stops the render tasks as well, so it must come before the face sizes change.
    freeBoard();
    setFaceSizes(l, w, t);
    setAnchors();
    if (l == 0 || w == 0 || t == 0)
        return false;
    if (withMaps)
        makeMaps();
    return true;
}

// Each map is one block with the faces laid end to end, and the row tables point into it. On a 10
// x 4 x 2 board face 0 takes cells 0 to 39, face 1 starts at 40 with rows of 10, face 2 at 60 and
// face 3 at 68. The pointers hold only as long as the blocks are not resized, so the maps are
// replaced through freeBoard.
void Board::makeMaps()
{
    if (hasMaps())
        return;
    const size_t cells = size_t(mapCells(m_width[0], m_height[0], m_thickness[0]));
    if (cells == 0)
        return;
    m_depth.assign(cells, 0);
    m_owner.assign(cells, 0);
    size_t offset = 0;
    for (int f = 0; f < faceCount; ++f) {
        int fw = m_width[size_t(f)], fh = m_height[size_t(f)];
        m_depthRows[size_t(f)].resize(size_t(fh));
        m_ownerRows[size_t(f)].resize(size_t(fh));
        for (int y = 0; y < fh; ++y) {
            m_depthRows[size_t(f)][size_t(y)] = m_depth.data() + offset;
            m_ownerRows[size_t(f)][size_t(y)] = m_owner.data() + offset;
            offset += size_t(fw);
        }
    }
    // The new maps are blank, so what the carvings drew before is gone and they must count as
    // changed.
    setDirty();
}

void Board::setFaceSizes(int l, int w, int t)
{
    // Width, height and thickness as seen from each face, thickness being the board's extent
    // behind it. The areas add up to mapCells, which makeMaps relies on when it hands out rows.
    const int sizes[faceCount][3] = {{l, w, t}, {l, t, w}, {w, t, l}, {l, w, t}, {l, t, w}, {w, t, l}};
    for (int f = 0; f < faceCount; ++f) {
        m_width[size_t(f)] = sizes[f][0];
        m_height[size_t(f)] = sizes[f][1];
        m_thickness[size_t(f)] = sizes[f][2];
    }
}

// Reads the face sizes, so it must run after setFaceSizes. It also puts a vertical axis moved by
// setMirrorVertAxis back to the middle.
void Board::setAnchors()
{
    auto put = [](ConsPoint* p, Dim x, Dim y) {
        p->x = x;
        p->y = y;
        p->readOnly = true;
    };
    for (int f = 0; f < faceCount; ++f) {
        Dim w = m_width[size_t(f)], h = m_height[size_t(f)];
        Face face = Face(f);
        put(anchor(face, Origin), 0, 0);
        put(anchor(face, Centre), w / 2, h / 2);
        put(anchor(face, FarCorner), w, h);
        put(anchor(face, VertAxisBottom), w / 2, 0);
        put(anchor(face, VertAxisTop), w / 2, h);
        put(anchor(face, HorizAxisLeft), 0, h / 2);
        put(anchor(face, HorizAxisRight), w, h / 2);
    }
    put(boardOrigin(), 0, 0);
}

// Moves both ends of the axis together, which keeps it upright over the full height of the face.
// The new place lasts until setAnchors runs again.
void Board::setMirrorVertAxis(int x, Face face)
{
    if (face < 0 || face >= faceCount)
        return;
    anchor(face, VertAxisBottom)->x = Dim(x);
    anchor(face, VertAxisBottom)->y = Dim(0);
    anchor(face, VertAxisTop)->x = Dim(x);
    anchor(face, VertAxisTop)->y = Dim(m_height[size_t(face)]);
}

// The rows of a face are contiguous, so the first row pointer is the start of its whole map. The
// height test guards faces without rows, whose table is empty; the face itself is not checked.
int16_t* Board::depthMap(Face f) const
{
    return hasMaps() && m_height[size_t(f)] > 0 ? m_depthRows[size_t(f)][0] : nullptr;
}

uint16_t* Board::ownerMap(Face f) const
{
    return hasMaps() && m_height[size_t(f)] > 0 ? m_ownerRows[size_t(f)][0] : nullptr;
}

Face Board::topSide(Face f) { return neighbour(f, 0); }
Face Board::bottomSide(Face f) { return neighbour(f, 1); }
Face Board::leftSide(Face f) { return neighbour(f, 2); }
Face Board::rightSide(Face f) { return neighbour(f, 3); }
Face Board::backSide(Face f) { return neighbour(f, 4); }

// The board owns the stack and deletes the one it replaces, hence the early return when handed the
// same one. Null is accepted, and edits then go unrecorded.
void Board::setUndo(Undo* undo)
{
    if (m_undo == undo)
        return;
    if (m_undo) {
        m_undo->clear();
        delete m_undo;
    }
    m_undo = undo;
}

void Board::clearUndo()
{
    if (m_undo)
        m_undo->clear();
}

bool Board::undo(UndoEvent* event, bool redo)
{
    switch (event->code) {
    case NodeAdded:
    case NodeTaken: {
        auto* e = static_cast<UndoEv2<CarvingNode*, int>*>(event);
        // Redoing an add and undoing a take both insert; the other two pairings remove. For an
        // undone take, the code is not NodeAdded and redo is false, so the comparison is true and
        // the node goes back in at its recorded index.
        bool add = (event->code == NodeAdded) == redo;
        // Recording is off, or replaying a step would push a new one onto the stack being
        // replayed.
        bool ok = add ? addNode(e->v1, e->v2, false) : takeNode(e->v1, e->v2, false);
        if (ok)
            undoChanged = true;
        return ok;
    }
    case Resized: {
        auto* e = static_cast<ResizeEvent*>(event);
        if (redo)
            resize(e->ms, e->upm, e->l, e->w, e->t, false);
        else
            resize(e->oldMs, e->oldUpm, e->oldL, e->oldW, e->oldT, false);
        undoChanged = true;
        return true;
    }
    default:
        return false;
    }
}

Bit* Board::reliefBit() const { return patternBit ? patternBit : prefs.patternBit; }

void Board::requestRender()
{
    ++renderRequests;
    emit renderRequested();
}

// A snapshot: later changes to the board do not reach it. The pattern bit is passed as it stands,
// without the fallback that reliefBit applies.
NodeHost::Terms Board::terms() const
{
    Terms t;
    t.unitsPerInch = unitsPerInch;
    t.upm = upm;
    t.maxCarveDepth = maxCarveDepth;
    t.co2Car = co2Car;
    t.patternBit = patternBit;
    t.defaultMinimumTabs = defaultMinimumTabs;
    t.defaultTabSpacing = defaultTabSpacing;
    t.defaultTabHeight = defaultTabHeight;
    return t;
}

void Board::postNotice(const Notice& notice)
{
    m_notices.append(notice);
    if (!m_noticesPending) {
        // Announced from the event loop: a listener that opens a box must
        // never run inside the pass that raised the notice.
        m_noticesPending = true;
        QTimer::singleShot(0, this, &Board::announceNotices);
    }
}

void Board::postNotices(const Notices& notices)
{
    for (const Notice& n : notices)
        postNotice(n);
}

// The swap empties the board's list, so each notice is handed out once.
Notices Board::takeNotices()
{
    Notices out;
    out.swap(m_notices);
    return out;
}

void Board::announceNotices()
{
    // Cleared before the signal, so that a notice posted by a listener schedules an announcement
    // of its own. If the notices were taken in the meantime, no signal is sent.
    m_noticesPending = false;
    if (!m_notices.isEmpty())
        emit noticesPosted();
}

// The counter moves at once, while the signal waits for the event loop: ten changes in one pass
// raise selectState by ten but emit selectionChanged once.
void Board::incSelectState()
{
    ++selectState;
    if (!selectionPending) {
        selectionPending = true;
        QTimer::singleShot(0, this, &Board::doSelectionChanged);
    }
}

void Board::doSelectionChanged()
{
    selectionPending = false;
    emit selectionChanged();
}

// The node's face picks the list, so it must be set beforehand. A negative index appends, and an
// index equal to the list size is still valid.
bool Board::addNode(CarvingNode* node, int index, bool undoable)
{
    if (!node || node->m_face < 0 || node->m_face >= faceCount)
        return false;
    QList<CarvingNode*>& list = m_nodes[size_t(node->m_face)];
    if (index > list.size())
        return false;
    if (index < 0)
        index = int(list.size());
    list.insert(index, node);
    // By now a negative index has become the real position, which undo needs to find the node
    // again.
    if (undoable && m_undo)
        m_undo->add(new UndoEv2<CarvingNode*, int>(this, NodeAdded, node, index), true);
    postAdd(node);
    return true;
}

// Index and node must agree, so a stale index is refused instead of removing a neighbour. The node
// is not deleted: it stays in m_owned, and the undo step can put it back.
bool Board::takeNode(CarvingNode* node, int index, bool undoable)
{
    if (!node || node->m_face < 0 || node->m_face >= faceCount)
        return false;
    QList<CarvingNode*>& list = m_nodes[size_t(node->m_face)];
    if (index < 0 || index >= list.size() || list[index] != node)
        return false;
    list.removeAt(index);
    if (undoable && m_undo)
        m_undo->add(new UndoEv2<CarvingNode*, int>(this, NodeTaken, node, index), true);
    postTake(node);
    return true;
}

CarvingNode* Board::nodeAt(Face face, int index) const
{
    if (face < 0 || face >= faceCount)
        return nullptr;
    const QList<CarvingNode*>& list = m_nodes[size_t(face)];
    return index >= 0 && index < list.size() ? list[index] : nullptr;
}

// Searches only the top level of the node's face; a node held inside a group gives -1.
int Board::findNode(const CarvingNode* node) const
{
    if (!node || node->m_face < 0 || node->m_face >= faceCount)
        return -1;
    return int(m_nodes[size_t(node->m_face)].indexOf(const_cast<CarvingNode*>(node)));
}

// A selected carving that arrives or leaves alters the selection, so the counter moves, but
// selectionChanged is not scheduled here.
void Board::postAdd(CarvingNode* node)
{
    if (node->isCarving() && node->isSelected())
        ++selectState;
    emit nodeInserted(node);
}

void Board::postTake(CarvingNode* node)
{
    if (node->isCarving() && node->isSelected())
        ++selectState;
    emit nodeRemoved(node);
}

void Board::adopt(CarvingNode* node)
{
    if (!m_destroying)
        m_owned.insert(node);
}

void Board::release(CarvingNode* node)
{
    m_owned.erase(node);
    m_renderer->forget(node);
}

void Board::setDirty()
{
    for (int f = 0; f < faceCount; ++f) {
        CarvingIterator it(m_nodes[size_t(f)]);
        for (Carving* c = it.toFirst(); c; c = it.next())
            c->setDirty();
    }
}

bool Board::hasCutOut() const
{
    for (int f = 0; f < faceCount; ++f) {
        CarvingIterator it(m_nodes[size_t(f)]);
        for (Carving* c = it.toFirst(); c; c = it.next())
            if (c->isCutOut())
                return true;
    }
    return false;
}

Carving* Board::getEdgeRout() const
{
    CarvingIterator it(m_nodes[TopFace]);
    for (Carving* c = it.toFirst(); c; c = it.next())
        if (routesBoardEdge(c->type))
            return c;
    return nullptr;
}

Bit* Board::edgeBit() const
{
    Carving* c = getEdgeRout();
    Cut* cut = c ? c->effectiveCut() : nullptr;
    return cut ? cut->bit : nullptr;
}

// A null bit means no edge rout: an existing one is removed, and the answer is null whether or not
// there was one.
Carving* Board::setEdgeBit(Bit* bit)
{
    Carving* rout = getEdgeRout();
    if (!bit) {
        if (rout && rout->remove(true))
            return nullptr;
        return nullptr;
    }
    if (!rout) {
        rout = new Carving(this, TopFace, Carving::EdgeRout);
        rout->setName(QStringLiteral("EdgeRout"));
    }
    Cut* cut = rout->effectiveCut();
    if (!cut)
        return nullptr;
    cut->setBit(bit);
    return rout;
}

// The scan stops at the first cell at or below 0, so the result is the true minimum only while it
// is positive: 32, 16, 0, -8 gives 0. INT_MAX stands for no maps or a row off the face.
int Board::minZRowDepth(int row) const
{
    if (!hasMaps() || row < 0 || row >= m_height[0])
        return INT_MAX;
    const int16_t* d = m_depthRows[0][size_t(row)];
    int best = INT_MAX;
    for (int x = 0; x < m_width[0]; ++x) {
        best = std::min(best, int(d[x]));
        if (d[x] <= 0)
            break;
    }
    return best;
}

Carving* Board::carvingAt(Face face, int x, int y) const
{
    if (!hasMaps() || face < 0 || face >= faceCount)
        return nullptr;
    if (x < 0 || y < 0 || x >= m_width[size_t(face)] || y >= m_height[size_t(face)])
        return nullptr;
    // Owner values count from 1 into the face's render list, with 0 for no owner: a 3 means entry
    // 2. The size test covers a list shorter than the map's values expect.
    unsigned v = m_ownerRows[size_t(face)][size_t(y)][x];
    const QList<Carving*>& list = m_renderLists[size_t(face)];
    if (v == 0 || int(v) > list.size())
        return nullptr;
    return list[int(v) - 1];
}

// Counts only carvings lying wholly inside, edges included; the corners may come in any order.
// Finds are appended, so whatever the list already held stays, and the answer counts just the new
// ones.
int Board::carvingsIn(Face face, int x1, int y1, int x2, int y2, QList<Carving*>& list) const
{
    if (face < 0 || face >= faceCount)
        return 0;
    int n = 0;
    CarvingIterator it(m_nodes[size_t(face)]);
    for (Carving* c = it.toFirst(); c; c = it.next()) {
        Dim x, y, w, h;
        c->dimensions(&x, &y, &w, &h);
        if (std::min(x1, x2) <= x && x.value() + w.value() <= std::max(x1, x2) && std::min(y1, y2) <= y &&
            y.value() + h.value() <= std::max(y1, y2)) {
            list.append(c);
            ++n;
        }
    }
    return n;
}

Carving* Board::selectionAt(Face face, int x, int y, int tol, Carving* after) const
{
    if (face < 0 || face >= faceCount)
        return nullptr;
    CarvingIterator it(m_nodes[size_t(face)]);
    Carving* c = it.toFirst();
    // Passing the previous hit continues the search behind it, which lets a caller step through
    // overlapping selections. The search does not wrap round, and a carving not found on this face
    // gives null.
    if (after) {
        while (c && c != after)
            c = it.next();
        if (!c)
            return nullptr;
        c = it.next();
    }
    for (; c; c = it.next()) {
        if (!c->isSelected())
            continue;
        Dim cx, cy, cw, ch;
        c->dimensions(&cx, &cy, &cw, &ch);
        double X = x, Y = y;
        // The bounds grow by the tolerance on all sides: a carving from x = 10 to 30 with a
        // tolerance of 2 is hit from 8 to 32.
        if (cx.value() - tol <= X && X <= cx.value() + cw.value() + tol && cy.value() - tol <= Y &&
            Y <= cy.value() + ch.value() + tol)
            return c;
    }
    return nullptr;
}

Carving* Board::pathAt(Face face, int x, int y, int tol, bool selectedOnly) const
{
    if (face < 0 || face >= faceCount)
        return nullptr;
    CarvingIterator it(m_nodes[size_t(face)]);
    for (Carving* c = it.toFirst(); c; c = it.next()) {
        if (selectedOnly && !c->isSelected())
            continue;
        if (c->isNear(x, y, tol))
            return c;
    }
    return nullptr;
}

int Board::numSelected(Face face) const
{
    if (face < 0 || face >= faceCount)
        return 0;
    int n = 0;
    CarvingNodeIterator it(m_nodes[size_t(face)], CarvingNodeIterator::SelectedOnly);
    for (CarvingNode* c = it.toFirst(); c; c = it.next())
        ++n;
    return n;
}

int Board::numSelected() const
{
    int n = 0;
    for (int f = 0; f < faceCount; ++f)
        n += numSelected(Face(f));
    return n;
}

bool Board::clearSelected(Face face)
{
    if (face < 0 || face >= faceCount)
        return false;
    // Collected first, because deselecting during the walk would change the very property the
    // iterator filters by.
    QList<CarvingNode*> selected;
    CarvingNodeIterator it(m_nodes[size_t(face)], CarvingNodeIterator::SelectedOnly);
    for (CarvingNode* c = it.toFirst(); c; c = it.next())
        selected.append(c);
    for (CarvingNode* c : selected)
        c->setSelected(false, true);
    return !selected.isEmpty();
}

bool Board::clearSelected()
{
    bool any = false;
    for (int f = 0; f < faceCount; ++f)
        any = clearSelected(Face(f)) || any;
    return any;
}

// ------------------------------------------------------------ BoardVertexSide

double BoardVertexSide::unitsPerInch() const { return m_board->unitsPerInch; }
Undo* BoardVertexSide::undoStack() const { return m_board->undoStack(); }
int BoardVertexSide::faceWidth(int face) const { return m_board->faceWidth(face); }
int BoardVertexSide::faceHeight(int face) const { return m_board->faceHeight(face); }

ConsPoint* BoardVertexSide::mirrorAnchor(int face, Anchor which) const
{
    if (face < 0 || face >= faceCount)
        return nullptr;
    // The vertical axis runs through its bottom and top points, the
    // horizontal one through its left and right points.
    static const Board::Anchor map[4] = {Board::VertAxisBottom, Board::VertAxisTop, Board::HorizAxisLeft,
                                         Board::HorizAxisRight};
    // The mask keeps the index within the four entries whatever value arrives.
    return m_board->anchor(Face(face), map[which & 3]);
}

ConsPoint* BoardVertexSide::originPoint() const { return m_board->boardOrigin(); }
void BoardVertexSide::setChangedSinceRender() { m_board->undoChanged = true; }
bool BoardVertexSide::holdsDerivedVertices() const { return m_board->trajectoryBoard; }
