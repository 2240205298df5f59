/*
 * Editing, undoing and walking a face's carving tree. An undoable edit changes the tree or a field
 * and adds an event to the host's undo stack; undo() later replays that event in either direction
 * through the same take and add calls, with recording off. Moving a node builds on this: it takes
 * the node out, changes its parent and adds it again behind one checkpoint, so a failure can be
 * undone back to that mark. A node's place is held twice, by its parent pointer and by the list of
 * that parent or of the host's face, and the list calls leave the pointer to their callers. Lists
 * do not own their nodes, but a vector group does own its region data, retired data included.
 */
#include "model/board/CarvingNode.h"
#include "foundation/runtime/Util.h"
#include "model/board/NodeHost.h"
#include <QPainter>
#include <QtDebug>
#include <algorithm>
#include <exception>

// ---------------------------------------------------------------- CarvingNode

CarvingNode::CarvingNode(Type type, NodeHost* host, Face face)
    : m_type(type), m_host(host), m_board(host ? host->board() : nullptr), m_face(face)
{
    if (m_host)
        m_host->adopt(this);
}

CarvingNode::~CarvingNode()
{
    // The lookup needs the parent or the host's list, so this comes before the host lets go of the
    // node.
    detach();
    if (m_host)
        m_host->release(this);
}

// Changes only the registration, host and face: the node's parent and the list it may sit in are
// left alone. The old host releases the node before the fields change, and the new one adopts it
// once they are set.
void CarvingNode::setBoard(NodeHost* host, Face face)
{
    if (m_host == host) {
        m_face = face;
        return;
    }
    if (m_host)
        m_host->release(this);
    m_host = host;
    m_board = host ? host->board() : nullptr;
    m_face = face;
    if (m_host)
        m_host->adopt(this);
}

std::function<QImage(const QString&)>& CarvingNode::iconProvider()
{
    static std::function<QImage(const QString&)> provider;
    return provider;
}

// A parent wins over the face: a grouped node is never looked for in the face's top-level list.
// The range check keeps a face outside 0 to faceCount - 1 from reaching the host.
const QList<CarvingNode*>* CarvingNode::ownerList() const
{
    if (m_parent)
        return &m_parent->m_children;
    if (m_host && m_face >= 0 && m_face < faceCount)
        return &m_host->nodes(m_face);
    return nullptr;
}

// Leaves m_parent as it is. A node whose parent does not list it gives false without a look at the
// top level.
bool CarvingNode::detach()
{
    if (m_parent) {
        int i = int(m_parent->m_children.indexOf(this));
        if (i >= 0) {
            m_parent->m_children.removeAt(i);
            m_parent->groupDirty = true;
            return true;
        }
        return false;
    }
    if (m_host && m_face >= 0 && m_face < faceCount) {
        int i = m_host->findNode(this);
        if (i >= 0) {
            m_host->dropNode(m_face, i);
            return true;
        }
    }
    return false;
}

// Redo applies an event's new value, undo its old one. Merge and clip types are stored as
// differences: a change from 1 to 3 stores 2, and undo subtracts it again.
bool CarvingNode::undo(UndoEvent* event, bool redo)
{
    bool done = true;
    switch (event->code) {
    case MergeTypeDelta: {
        int d = static_cast<UndoEv1<int>*>(event)->v1;
        m_mergeType += redo ? d : -d;
        if (m_host)
            m_host->nodeInfoChanged(this);
        break;
    }
    case ParentChanged: {
        auto* e = static_cast<UndoEv2<CarvingGroup*, CarvingGroup*>*>(event);
        m_parent = redo ? e->v1 : e->v2;
        break;
    }
    // Markers only: the take and add events beside them do the actual work.
    case PlacedAfterDetach:
    case NodeRemoved:
        break;
    case ChildAdded:
    case ChildTaken: {
        auto* e = static_cast<UndoEv2<CarvingNode*, int>*>(event);
        auto* g = static_cast<CarvingGroup*>(this);
        // Redoing an add and undoing a take both insert; the other two cases remove. Undoing
        // ChildTaken compares false with false, which gives true: insert.
        bool add = (event->code == ChildAdded) == redo;
        // The group's own insert (not a derived one): a child once accepted
        // goes back where it was.
        done = add ? g->CarvingGroup::addNode(e->v1, e->v2, false) : g->takeNode(e->v1, e->v2, false);
        break;
    }
    case Selection: {
        auto* e = static_cast<UndoEv2<bool, bool>*>(event);
        m_selected = redo ? e->v1 : e->v2;
        if (m_host)
            m_host->incSelectState();
        break;
    }
    case ClipTypeDelta: {
        int d = static_cast<UndoEv1<int>*>(event)->v1;
        m_clipType += redo ? d : -d;
        break;
    }
    case Hidden: {
        // The old value alone is enough, since hide() records an event only when the flag really
        // changes.
        bool old = static_cast<UndoEv1<bool>*>(event)->v1;
        m_hidden = redo ? !old : old;
        break;
    }
    default:
        return false;
    }
    if (done && m_host)
        m_host->markUndoChanged();
    return done;
}

void CarvingNode::setSelected(bool selected, bool undoable)
{
    if (!selectable || selected == m_selected)
        return;
    Undo* u = m_host ? m_host->undoStack() : nullptr;
    if (undoable && u) {
        auto* e = static_cast<UndoEv2<bool, bool>*>(u->find(this, Selection, true));
        // Selection events go in front of a checkpoint that has just been
        // opened, so that is where an earlier one of this step sits.
        int c = u->cursor();
        // With the cursor at 5 and a checkpoint at 4, the search runs from 3 down to the previous
        // checkpoint.
        if (!e && c > 0 && u->isCheckPoint(u->eventAt(c - 1)))
            for (int i = c - 2; i >= 0 && !u->isCheckPoint(u->eventAt(i)); --i)
                if (u->eventAt(i)->target == this && u->eventAt(i)->code == Selection) {
                    e = static_cast<UndoEv2<bool, bool>*>(u->eventAt(i));
                    break;
                }
        // Only the new value is replaced, so the event keeps the state from before its first
        // change. Selecting and then deselecting in one step leaves one event whose undo still
        // restores the original state.
        if (e)
            e->v1 = selected;
        else
            // Choosing what to edit changes nothing that is saved: the
            // stack's modified state stays as it was.
            u->insert(new UndoEv2<bool, bool>(this, Selection, selected, m_selected), false);
    }
    m_selected = selected;
    if (m_host)
        m_host->incSelectState();
}

void CarvingNode::hide(bool hidden, bool undoable)
{
    Undo* u = m_host ? m_host->undoStack() : nullptr;
    if (undoable && u && hidden != m_hidden)
        u->add(new UndoEv1<bool>(this, Hidden, m_hidden), true);
    m_hidden = hidden;
}

void CarvingNode::setMergeType(int type)
{
    if (type == m_mergeType)
        return;
    // The difference must be taken before the field is overwritten.
    if (m_host && m_host->undoStack())
        m_host->undoStack()->add(new UndoEv1<int>(this, MergeTypeDelta, type - m_mergeType), true);
    m_mergeType = type;
    if (m_host)
        m_host->nodeInfoChanged(this);
}

void CarvingNode::setClipType(int type)
{
    if (type == m_clipType)
        return;
    if (m_host && m_host->undoStack())
        m_host->undoStack()->add(new UndoEv1<int>(this, ClipTypeDelta, type - m_clipType), true);
    m_clipType = type;
}

// Looks at the ancestors only; the node's own selection does not count.
bool CarvingNode::groupSelected() const
{
    for (CarvingGroup* g = m_parent; g; g = g->m_parent)
        if (g->m_selected)
            return true;
    return false;
}

bool CarvingNode::isChildOf(const CarvingNode* node) const
{
    // Null stands for the top level, which every node is under. A node is not a child of itself.
    if (!node)
        return true;
    for (CarvingGroup* g = m_parent; g; g = g->m_parent)
        if (g == node)
            return true;
    return false;
}

CarvingNode* CarvingNode::prevSibling() const
{
    const QList<CarvingNode*>* list = ownerList();
    int i = list ? int(list->indexOf(const_cast<CarvingNode*>(this))) : -1;
    return i > 0 ? (*list)[i - 1] : nullptr;
}

CarvingNode* CarvingNode::nextSibling() const
{
    const QList<CarvingNode*>* list = ownerList();
    int i = list ? int(list->indexOf(const_cast<CarvingNode*>(this))) : -1;
    // The test for i >= 0 matters: for an unlisted node i is -1, and i + 1 would pick the first
    // entry.
    return i >= 0 && i + 1 < list->size() ? (*list)[i + 1] : nullptr;
}

bool CarvingNode::moveTo(CarvingGroup* group, CarvingNode* after)
{
    // Refuses a move that would put a group inside itself or one of its own descendants, which
    // would close the tree into a loop.
    if (!m_host || after == this || group == this || (group && group->isChildOf(this)))
        return false;
    Undo* u = m_host->undoStack();
    UndoEvent* mark = u->checkPoint(QString());
    auto rollback = [&]() {
        u->undo(mark, true);
        return false;
    };
    // Set when a top-level node is in no list yet, as with a newly built group placing itself;
    // there is then nothing to take out.
    bool detached = false;
    if (m_parent) {
        int i = m_parent->findNode(this);
        if (i < 0 || !m_parent->takeNode(this, i, true))
            return rollback();
    } else {
        int i = m_host->findNode(this);
        if (i < 0)
            detached = true;
        else if (!m_host->takeNode(this, i, true))
            return rollback();
    }
    // The position is looked up after the node has left its old list, because that shifts its
    // siblings. Moving A behind C in A, B, C leaves B, C; C is at 1, so A goes in at 2.
    int index = 0;
    if (after) {
        int i = group ? group->findNode(after) : m_host->findNode(after);
        // For a top-level target, `after` must itself have no parent.
        if (i < 0 || (!group && after->m_parent))
            return rollback();
        index = i + 1;
    }
    // Recorded between the take and the add, so undo runs backwards through them: out of the new
    // list, old parent back, into the old list. The parent is also right by the time a group's
    // addNode reports the node to the host.
    if (group != m_parent) {
        u->add(new UndoEv2<CarvingGroup*, CarvingGroup*>(this, ParentChanged, group, m_parent), true);
        m_parent = group;
    }
    bool ok = group ? group->addNode(this, index, true) : m_host->addNode(this, index, true);
    if (!ok)
        return rollback();
    if (detached)
        u->add(new UndoEvent(this, PlacedAfterDetach), true);
    return true;
}

bool CarvingNode::moveToTop() { return moveTo(m_parent, nullptr); }

bool CarvingNode::moveToBottom()
{
    const QList<CarvingNode*>* list = ownerList();
    if (!list || list->isEmpty())
        return false;
    // A node that is already last is passed as its own `after`, which moveTo refuses without
    // touching anything.
    return moveTo(m_parent, list->last());
}

// The parent pointer is kept, so undoing the take finds the node still pointing at its group.
bool CarvingNode::remove(bool undoable)
{
    bool wasIn = false;
    if (m_parent) {
        int i = m_parent->findNode(this);
        wasIn = i >= 0 && m_parent->takeNode(this, i, undoable);
    } else if (m_host) {
        int i = m_host->findNode(this);
        wasIn = i >= 0 && m_host->takeNode(this, i, undoable);
    }
    if (undoable && m_host && m_host->undoStack())
        m_host->undoStack()->add(new UndoEvent(this, NodeRemoved), true);
    return wasIn;
}

// --------------------------------------------------------------- CarvingGroup

namespace {
// Each file name is asked for once, and a null result is cached too. The provider therefore has to
// be installed before the first group is built for its icon to appear.
QImage cachedIcon(const QString& file)
{
    static QHash<QString, QImage> cache;
    auto it = cache.find(file);
    if (it != cache.end())
        return *it;
    QImage img;
    if (CarvingNode::iconProvider())
        img = CarvingNode::iconProvider()(file);
    if (!img.isNull())
        img = img.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    cache.insert(file, img);
    return img;
}
} // namespace

CarvingGroup::CarvingGroup(NodeHost* host, Face face, CarvingGroup* parent) : CarvingNode(GroupNodeType, host, face)
{
    m_name = QStringLiteral("Group");
    m_icon = cachedIcon(QStringLiteral("group_22.png"));
    place(parent);
}

// Leaves name, icon and placing to the derived constructor, so the node enters the tree only when
// its own data exists.
CarvingGroup::CarvingGroup(NodeHost* host, Face face, Detached) : CarvingNode(GroupNodeType, host, face) {}

void CarvingGroup::place(CarvingGroup* parent)
{
    if (m_host)
        moveTo(parent, nullptr);
}

CarvingGroup::~CarvingGroup()
{
    // Children outlive the group (undo may still hold them); they simply
    // lose their parent.
    for (CarvingNode* c : m_children)
        if (c->parent() == this)
            c->setParent(nullptr);
}

// A negative index appends, one past the end is refused. The caller sets the node's parent. The
// event stores the resolved position: -1 with three children is recorded as 3.
bool CarvingGroup::addNode(CarvingNode* node, int index, bool undoable)
{
    if (!node || index > m_children.size())
        return false;
    if (index < 0)
        index = int(m_children.size());
    m_children.insert(index, node);
    groupDirty = true;
    if (undoable && m_host && m_host->undoStack())
        m_host->undoStack()->add(new UndoEv2<CarvingNode*, int>(this, ChildAdded, node, index), true);
    if (m_host)
        m_host->postAdd(node);
    return true;
}

bool CarvingGroup::takeNode(CarvingNode* node, int index, bool undoable)
{
    // Index and node must agree, so a stale index cannot remove a different child.
    if (!node || index < 0 || index >= m_children.size() || m_children[index] != node)
        return false;
    m_children.removeAt(index);
    groupDirty = true;
    if (undoable && m_host && m_host->undoStack())
        m_host->undoStack()->add(new UndoEv2<CarvingNode*, int>(this, ChildTaken, node, index), true);
    if (m_host)
        m_host->postTake(node);
    return true;
}

CarvingNode* CarvingGroup::nodeAt(int index) const
{
    return index >= 0 && index < m_children.size() ? m_children[index] : nullptr;
}

int CarvingGroup::findNode(const CarvingNode* node) const
{
    return node ? int(m_children.indexOf(const_cast<CarvingNode*>(node))) : -1;
}

bool CarvingGroup::remove(bool undoable)
{
    // Each child's removal edits m_children, so the loop runs over a copy. Children go before the
    // group, which means undo brings the group back first. A child that fails stops the loop, with
    // those before it already taken.
    const QList<CarvingNode*> copy = m_children;
    for (CarvingNode* c : copy)
        if (!c->remove(undoable))
            return false;
    return CarvingNode::remove(undoable);
}

// ------------------------------------------------------- CarvingVectorGroup

std::function<VectorGroupRegions*()>& VectorGroupRegions::factory()
{
    static std::function<VectorGroupRegions*()> make = [] { return new VectorGroupRegions; };
    return make;
}

CarvingVectorGroup::CarvingVectorGroup(NodeHost* host, Face face, CarvingGroup* parent)
    : CarvingGroup(host, face, Detached{})
{
    m_name = QStringLiteral("VectorGroup");
    m_icon = cachedIcon(QStringLiteral("vectorgroup_22.png"));
    // Built before place(), which makes the group visible to its parent and host.
    m_data = VectorGroupRegions::factory()();
    place(parent);
}

CarvingVectorGroup::~CarvingVectorGroup()
{
    delete m_data;
    for (VectorGroupRegions* d : m_retired)
        delete d;
}

bool CarvingVectorGroup::undo(UndoEvent* event, bool redo)
{
    if (event->code != DataChanged)
        return CarvingGroup::undo(event, redo);
    auto* e = static_cast<UndoEv2<VectorGroupRegions*, VectorGroupRegions*>*>(event);
    VectorGroupRegions* want = redo ? e->v1 : e->v2;
    VectorGroupRegions* other = redo ? e->v2 : e->v1;
    // Data about to be installed leaves the retired list, as the destructor deletes both m_data
    // and everything in that list.
    auto it = std::find(m_retired.begin(), m_retired.end(), want);
    if (it != m_retired.end())
        m_retired.erase(it);
    if (other && std::find(m_retired.begin(), m_retired.end(), other) == m_retired.end() && other == m_data)
        m_retired.push_back(other);
    m_data = want;
    if (m_host) {
        m_host->requestRender();
        m_host->markUndoChanged();
    }
    return true;
}

// Not undoable. With the group at position 2 the node goes in at 3; if the group is not found in
// its list, the node is appended. The parent is set before the add because addNode does not do it.
bool CarvingVectorGroup::insertAfterGroup(CarvingNode* node)
{
    qWarning("CarvingVectorGroup: \"%s\" cannot join vector group \"%s\"; kept after the group",
             qPrintable(node->name()), qPrintable(m_name));
    if (m_parent) {
        int i = m_parent->findNode(this);
        node->setParent(m_parent);
        return m_parent->addNode(node, i < 0 ? -1 : i + 1, false);
    }
    if (!m_host)
        return false;
    int i = m_host->findNode(this);
    node->setParent(nullptr);
    return m_host->addNode(node, i < 0 ? -1 : i + 1, false);
}

void CarvingVectorGroup::setData(VectorGroupRegions* data)
{
    if (data == m_data)
        return;
    // With an undo stack the old data may be wanted again by an event, so it is retired and freed
    // with the group. Without one nothing can bring it back, and it is deleted at once.
    if (m_host && m_host->undoStack()) {
        m_host->undoStack()->add(
            new UndoEv2<VectorGroupRegions*, VectorGroupRegions*>(this, DataChanged, data, m_data), true);
        if (m_data)
            m_retired.push_back(m_data);
    } else {
        delete m_data;
    }
    m_data = data;
}

// ------------------------------------------------------------------ Iterators

CarvingNodeIterator::CarvingNodeIterator(const QList<CarvingNode*>& list, int filter)
    : m_root(list), m_filter(filter)
{
}

// Filter bits combine as "and": CarvingsOnly with SelectedOnly visits selected carvings, and 0
// lets everything through.
bool CarvingNodeIterator::passes(const CarvingNode* n) const
{
    if ((m_filter & GroupsOnly) && !n->isGroup())
        return false;
    if ((m_filter & CarvingsOnly) && !n->isCarving())
        return false;
    if ((m_filter & SelectedOnly) && !n->isSelected())
        return false;
    return true;
}

CarvingNode* CarvingNodeIterator::toFirst()
{
    m_stack.assign(1, Pos{&m_root, 0});
    m_started = false;
    return nav(true);
}

CarvingNode* CarvingNodeIterator::toLast()
{
    // An empty list starts at -1, which nav() finds out of range and ends on.
    m_stack.assign(1, Pos{&m_root, int(m_root.size()) - 1});
    m_started = false;
    return nav(false);
}

// The stack holds one position per open level. m_started is false while the top position is still
// unvisited, so that it is not stepped over. For G(a, b), c the forward order is G, a, b, c and
// the backward order c, G, b, a. A group the filter rejects is still entered.
CarvingNode* CarvingNodeIterator::nav(bool forward)
{
    for (;;) {
        if (m_stack.empty()) {
            m_current = nullptr;
            return nullptr;
        }
        Pos& top = m_stack.back();
        if (m_started)
            top.index += forward ? 1 : -1;
        m_started = true;
        if (top.index < 0 || top.index >= top.list->size()) {
            // m_started is already true here, so the next pass moves the level above past the
            // group just finished.
            m_stack.pop_back();
            continue;
        }
        CarvingNode* n = (*top.list)[top.index];
        if (n->isGroup()) {
            const QList<CarvingNode*>& kids = static_cast<CarvingGroup*>(n)->children();
            // The push may move the stack's storage, so `top` must not be used after it. An empty
            // group gets an out-of-range position and is popped on the next pass.
            m_stack.push_back(Pos{&kids, forward ? 0 : int(kids.size()) - 1});
            m_started = false;
        }
        if (passes(n)) {
            m_current = n;
            return n;
        }
    }
}

namespace {
void dumpLevel(const QList<CarvingNode*>& list, int level)
{
    for (CarvingNode* n : list) {
        // The width argument pads an empty string, indenting two spaces per level.
        fprintf(dfp, "%*sNODE\n", level * 2, "");
        if (n->isGroup())
            dumpLevel(static_cast<CarvingGroup*>(n)->children(), level + 1);
    }
}
} // namespace

void dumpTree(const QList<CarvingNode*>& list)
{
    if (!dfp)
        return;
    fprintf(dfp, "Carving Tree:\n");
    dumpLevel(list, 0);
}

// ------------------------------------------------------------- SortedNodeList

int SortedNodeList::mergeRank(int mergeType)
{
    switch (mergeType) {
    case 1: return 0;
    case 3: return 2;
    case 8: return 4;
    case 2: return 6;
    case 4:
    case 5: return 8;
    case 10: return 10;
    default: return 11;
    }
}

void SortedNodeList::sort()
{
    std::vector<std::pair<long long, CarvingNode*>> keyed;
    keyed.reserve(size_t(size()));
    for (int i = 0; i < size(); ++i) {
        CarvingNode* n = at(i);
        long long rank = mergeRank(n->mergeType()) + (n->clipType() != 0 ? 1 : 0);
        // Rank and list position share one key: a clipped type-3 node at position 4 has rank 2 + 1
        // and key 3000004. This keeps ranks apart as long as the list has fewer than a million
        // nodes.
        keyed.emplace_back(i + 1000000LL * rank, n);
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    clear();
    for (auto& k : keyed)
        append(k.second);
}

// The height stays that of the old image, so a badge taller than it is cut off at the bottom.
void addIcon(QImage& image, const QImage& badge, int w, int h)
{
    int oldW = image.width();
    QImage wide(oldW + w, image.height(), QImage::Format_ARGB32_Premultiplied);
    wide.fill(Qt::transparent);
    QPainter p(&wide);
    if (!image.isNull())
        p.drawImage(0, 0, image);
    if (!badge.isNull())
        p.drawImage(oldW, 0, badge.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    // Painting has to be finished before the image is handed over.
    p.end();
    image = wide;
}
