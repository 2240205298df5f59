#pragma once
// The carving tree of a face: carvings are the leaves, groups and vector
// groups the inner nodes. Lists hold plain pointers; a node taken out of a
// list stays alive so that undo can put it back (its board releases it).
#include "foundation/undo/Undo.h"
#include "model/board/Face.h"
#include "relief/paths/Path.h"
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class Bit;
class Board;
class Carving;
class CarvingGroup;
class CarvingVectorGroup;
class Fio;
class NodeHost;

class CarvingNode : public UndoTarget
{
public:
    enum Type : int32_t { CarvingNodeType = 0, GroupNodeType = 1 };
    enum UndoCode {
        MergeTypeDelta = 300,
        ParentChanged = 301,
        PlacedAfterDetach = 302,
        ChildAdded = 303,
        ChildTaken = 304,
        NodeRemoved = 305,
        Selection = 306,
        ClipTypeDelta = 307,
        Hidden = 308,
    };

    // A node of `host`'s tree (null: of none yet); a Board converts.
    CarvingNode(Type type, NodeHost* host, Face face);
    ~CarvingNode() override;
    CarvingNode(const CarvingNode&) = delete;
    CarvingNode& operator=(const CarvingNode&) = delete;

    bool undo(UndoEvent* event, bool redo) override;
    void finalize(UndoEvent* event, bool undone) override {}
    virtual void setName(const QString& name) { m_name = name; }
    virtual QImage icon() const { return m_icon; }
    virtual bool remove(bool undoable);
    virtual bool canPlaceTabs() const { return false; }
    // Node records: a carving, group or vector group writes its own.
    // `filter` names the nodes written together (null: all).
    virtual bool save(Fio* f) const { return save(f, nullptr); }
    virtual bool save(Fio* f, const QList<CarvingNode*>* filter) const { return false; }
    // Reads the next node record of the stream (carving, and with
    // allowGroups also group or vector group); null on failure with the
    // stream's error set. depth counts the records this one is nested in;
    // records nested deeper than maxNesting fail.
    static CarvingNode* load(Fio* f, Board* board, Face face, bool allowGroups, int depth = 0);
    static constexpr int maxNesting = 64;

    Type nodeType() const { return m_type; }
    bool isCarving() const { return m_type == CarvingNodeType; }
    bool isGroup() const { return m_type == GroupNodeType; }
    Board* board() const { return m_board; }
    // The board as the node, its carving and cuts reach it.
    NodeHost* host() const { return m_host; }
    Face face() const { return m_face; }
    // For readers that build a node before they know its board.
    void setBoard(NodeHost* host, Face face);
    CarvingGroup* parent() const { return m_parent; }
    void setParent(CarvingGroup* g) { m_parent = g; }
    const QString& name() const { return m_name; }
    // The name the window shows: "Unnamed" for a node that has none.
    QString displayName() const { return m_name.isEmpty() ? QStringLiteral("Unnamed") : m_name; }
    void setIcon(const QImage& icon) { m_icon = icon; }
    int mergeType() const { return m_mergeType; }
    int clipType() const { return m_clipType; }
    bool isSelected() const { return m_selected; }
    bool isHidden() const { return m_hidden; }

    void setSelected(bool selected, bool undoable);
    void hide(bool hidden, bool undoable);
    void setMergeType(int type);
    void setClipType(int type);

    bool groupSelected() const;
    bool isChildOf(const CarvingNode* node) const;
    CarvingNode* prevSibling() const;
    CarvingNode* nextSibling() const;

    // Moves the node into `group` (null: the face's top level) just after
    // `after` (null: first). Undoable; on failure the tree and the undo
    // stack are as before.
    bool moveTo(CarvingGroup* group, CarvingNode* after);
    bool moveToTop();
    bool moveToBottom();

    bool selectable = true;

    // Supplies the named images of the program's icon registry (empty when
    // none is installed: headless runs).
    static std::function<QImage(const QString&)>& iconProvider();

protected:
    // Takes the node out of its list without undo; true when it was in one.
    bool detach();
    // The list holding the node, or null.
    const QList<CarvingNode*>* ownerList() const;

    Type m_type;
    NodeHost* m_host;
    Board* m_board; // m_host's board, for the callers above
    Face m_face;
    CarvingGroup* m_parent = nullptr;
    int m_mergeType = 1;
    QString m_name = QStringLiteral("Unnamed");
    QImage m_icon;
    bool m_selected = false;
    int m_clipType = 0;
    bool m_hidden = false;

    friend class Board;
};

class CarvingGroup : public CarvingNode
{
public:
    // With a board the group places itself first in `parent` (or the face's
    // top level), undoably; without one it stays detached.
    CarvingGroup(NodeHost* host, Face face, CarvingGroup* parent = nullptr);
    ~CarvingGroup() override;

    bool remove(bool undoable) override;
    virtual bool addNode(CarvingNode* node, int index, bool undoable);
    bool takeNode(CarvingNode* node, int index, bool undoable);
    CarvingNode* nodeAt(int index) const;
    int findNode(const CarvingNode* node) const;
    const QList<CarvingNode*>& children() const { return m_children; }

    using CarvingNode::save;
    bool save(Fio* f, const QList<CarvingNode*>* filter) const override;
    // Reads the rest of a group record (magic 0x7722) whose magic and
    // version were read; another magic returns null with no error.
    static CarvingGroup* load(Fio* f, unsigned short magic, unsigned short version, Board* board,
                              Face face, int depth);
    // Sets what a record read gives, without undo events or signals.
    void assignLoaded(bool selected, bool isExpanded, int merge, int clip, const QString* name);
    // Prepares the private depth and owner buffers for a rectangle (corners
    // inclusive); the buffers are reused when the area is unchanged.
    void makeBuffer(const QRect& rect);

    bool groupDirty = true;
    std::vector<int16_t> depthBuffer;
    std::vector<uint16_t> ownerBuffer;
    QRect bufferRect;
    bool expanded = true;

protected:
    // For derived groups that place themselves once fully built.
    struct Detached {};
    CarvingGroup(NodeHost* host, Face face, Detached);
    void place(CarvingGroup* parent);

    QList<CarvingNode*> m_children;
    friend class Board;
    friend class CarvingNode;
};

// The region data of a vector group: owned by the group. The carving
// modifiers derive the full data (regions, bits, tool paths) from it and
// install a factory; the model only carries the flags it needs.
class VectorGroupRegions
{
public:
    virtual ~VectorGroupRegions() = default;
    // Moves the given nodes into the group and builds its regions; answers
    // the member carvings that keep the group from being built (open or
    // touching outlines), none on success.
    virtual QList<Carving*> init(class CarvingVectorGroup* group, const QList<CarvingNode*>& nodes)
    {
        return {};
    }
    // Carvings joined the group: the regions must be rebuilt.
    virtual void membersAdded() {}
    // Rebuilds the regions when members changed; the render asks first.
    virtual void refresh() {}
    // What the render pass cuts: the tool paths of each region (x, y, z in
    // cells, at the given grid scale) by region id, 0 to regionCount() - 1
    // (an id without a region gives none), with the group's bit and whether
    // the cuts follow the carved surface.
    virtual int regionCount() const { return 0; }
    virtual PathList regionPaths(int region, int scale) const { return PathList(); }
    virtual Bit* bit() const { return centerBit; }
    virtual bool followsSurface() const { return false; }
    bool exclusion = false; // the group is not rendered while set
    bool changed = false;   // a region's tool choice changed

    // The stored part of the data (record 0x6764): the bit of the
    // centerline paths and each region's tool choice and state. The
    // regions' geometry is rebuilt from the members after loading.
    struct RegionChoice
    {
        int16_t type = 0;
        int16_t state = 0;
        int32_t id = 0;
    };
    Bit* centerBit = nullptr; // not owned
    // The choices as read by load, and as saved unless storedChoices says
    // otherwise.
    std::vector<RegionChoice> choices;
    virtual std::vector<RegionChoice> storedChoices() const { return choices; }
    virtual bool save(Fio* f) const;
    // Reads a record into this object; false on failure (stream error set).
    virtual bool load(Fio* f);
    // Rebuilds what is not stored once the group is read.
    virtual void bind(CarvingVectorGroup* group) {}

    // Makes a new empty one; the modifiers replace the default.
    static std::function<VectorGroupRegions*()>& factory();
};

class CarvingVectorGroup : public CarvingGroup
{
public:
    enum { DataChanged = 325 };

    CarvingVectorGroup(NodeHost* host, Face face, CarvingGroup* parent = nullptr);
    ~CarvingVectorGroup() override;

    bool undo(UndoEvent* event, bool redo) override;
    // Accepts only carvings that can join a vector group.
    bool addNode(CarvingNode* node, int index, bool undoable) override;
    // Hands the nodes to the region data (see VectorGroupRegions::init).
    // A node the data cannot take is logged, and every carving given
    // comes back as refused.
    QList<Carving*> init(const QList<CarvingNode*>& nodes);
    // Installs new region data, undoably; the old data stays with the event.
    void setData(VectorGroupRegions* data);
    VectorGroupRegions* data() const { return m_data; }
    // The loader's rule for a child that cannot join: it stays in the tree
    // right after the group, at the group's level, and the loss is logged.
    bool insertAfterGroup(CarvingNode* node);

    using CarvingNode::save;
    bool save(Fio* f, const QList<CarvingNode*>* filter) const override;
    static CarvingVectorGroup* load(Fio* f, unsigned short magic, unsigned short version,
                                    Board* board, Face face, int depth);
    // Children of a loaded record that could not join the group; whoever
    // places the group in its tree puts them right after it.
    QList<CarvingNode*> refusedOnLoad;
    // Places the refused children after the group (see insertAfterGroup).
    void placeRefused();

    bool carriedFlag = false;
    // Carvings joined since the vector group editor last took the choices.
    bool membersChanged = false;

private:
    VectorGroupRegions* m_data = nullptr;
    // Region data no longer installed but still held by undo events.
    std::vector<VectorGroupRegions*> m_retired;
};

// Visits a tree from a top-level list, forward in pre-order (a group before
// its children) or backward (a group before its children, which it visits
// last to first).
class CarvingNodeIterator
{
public:
    enum Filter { GroupsOnly = 1, CarvingsOnly = 2, SelectedOnly = 4 };

    CarvingNodeIterator(const QList<CarvingNode*>& list, int filter = 0);
    CarvingNode* toFirst();
    CarvingNode* toLast();
    CarvingNode* next() { return nav(true); }
    CarvingNode* prev() { return nav(false); }
    CarvingNode* nav(bool forward);
    CarvingNode* current() const { return m_current; }

private:
    struct Pos
    {
        const QList<CarvingNode*>* list;
        int index;
    };
    bool passes(const CarvingNode* n) const;

    const QList<CarvingNode*>& m_root;
    int m_filter;
    std::vector<Pos> m_stack;
    bool m_started = false;
    CarvingNode* m_current = nullptr;
};

// The same visit with carvings only: the standard way to see every carving of
// a face (leaf order).
class CarvingIterator
{
public:
    CarvingIterator(const QList<CarvingNode*>& list, int filter = 0)
        : m_it(list, filter | CarvingNodeIterator::CarvingsOnly)
    {
    }
    Carving* toFirst();
    Carving* toLast();
    Carving* next();
    Carving* prev();
    Carving* current() const;

private:
    CarvingNodeIterator m_it;
};

// Writes the tree to the debug log.
void dumpTree(const QList<CarvingNode*>& list);

// Nodes in merging order: type-1 merges first, then 3, 8, 2, 4 and 5, 10 and
// the rest; unclipped before clipped; ties keep the list order.
class SortedNodeList : public QList<CarvingNode*>
{
public:
    void sort();
    static int mergeRank(int mergeType);
};

// Widens `image` by w pixels and draws `badge`, scaled to w x h, right of the
// old content.
void addIcon(QImage& image, const QImage& badge, int w, int h);
