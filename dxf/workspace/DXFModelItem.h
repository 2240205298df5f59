#pragma once
// The items of the drawing workspace: shapes (chains of entities), groups,
// boards and the two lists, their geometry and selection, and iterators
// over a container's children and descendants.
#include "dxf/entity/DXFEntity.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <memory>

class Fio;

namespace dxf {

class DXFBoard;
class DXFContainer;
class DXFModelItem;

// What follows items' shapes and places without a connection per item (two
// heap blocks and a signal list each: a view of 10^5 shapes spent more on
// them than on reading the file). Items hold a shared link; the follower
// empties it when it stops following, so neither side can outlive the
// other's pointer.
class DXFItemWatcher
{
public:
    virtual void itemChanged(DXFModelItem* item) = 0;

protected:
    ~DXFItemWatcher() = default;
};

struct DXFItemWatch
{
    DXFItemWatcher* watcher = nullptr;
};

class DXFModelItem : public QObject
{
    Q_OBJECT
public:
    DXFModelItem(DXFModelItem* parent, const QString& name);
    // Copies name, selection, enabled state and the parent pointer; the copy
    // is not entered into the parent's children.
    DXFModelItem(const DXFModelItem& other);
    ~DXFModelItem() override;

    virtual DoubleRect getBoundingBox() const;
    virtual void moveBy(double dx, double dy);
    virtual void resize(double sx, double sy);
    virtual void setSelected(bool selected);
    virtual void scale(double factor) = 0;
    virtual void flip(double value, DoublePoint::Axis axis) = 0;
    virtual void rotate(const DoublePoint& centre, double angle) = 0;
    virtual void sendUpdate();
    virtual bool save(Fio* f) const = 0;
    virtual bool load(Fio* f);
    virtual bool hit(DoublePoint p, double* distance, double tolerance) const;

    // Fields up to the "MI" part of a record; *written tells whether the
    // item had already been written to this stream (the record then ends).
    virtual bool save(Fio* f, unsigned short magic, unsigned short version, bool* written) const;

    // The outermost ancestor; null for an item without parent.
    DXFModelItem* getTopLevelParent() const;

    // Whoever follows this item's shape and place (none for a copy).
    std::shared_ptr<DXFItemWatch> _watch;

    QString _name;
    DXFContainer* _parent = nullptr;
    bool _selected = false;
    bool _enabled = true;

signals:
    void update();
    void updateSelection(DXFModelItem* item);

protected:
    // Tells of a changed shape or place: the signal and the follower.
    void changed();
};

class DXFContainer : public DXFModelItem
{
    Q_OBJECT
public:
    DXFContainer(DXFModelItem* parent, const QString& name);
    ~DXFContainer() override;

    DoubleRect getBoundingBox() const override { return _boundingBox; }
    void scale(double factor) override;
    void flip(double, DoublePoint::Axis) override {}
    void rotate(const DoublePoint&, double) override {}

    // Appends (after null) or inserts right after a child; nothing when
    // after is not a child.
    void insertChildItem(DXFModelItem* item, DXFModelItem* after);
    // Removes without deleting; _parent stays.
    void takeChildItem(DXFModelItem* item);
    // The child before the given one; null for the first, the last child
    // for one that is not a child.
    DXFModelItem* getPreviousSibling(DXFModelItem* item) const;
    void _updateBoundingBox();
    const QList<DXFModelItem*>& children() const { return _childList; }
    bool save(Fio* f) const override;
    bool save(Fio* f, unsigned short magic, unsigned short version, bool* written) const override;
    bool load(Fio* f) override;

    DoubleRect _boundingBox;

protected:
    // Owned.
    QList<DXFModelItem*> _childList;
};

class DXFRootItem : public DXFContainer
{
    Q_OBJECT
public:
    DXFRootItem(DXFModelItem* parent, const QString& name) : DXFContainer(parent, name) {}
    bool save(Fio* f) const override;
    bool save(Fio* f, unsigned short magic, unsigned short version, bool* written) const override;
    bool load(Fio* f) override;
};

class DXFList : public DXFRootItem
{
    Q_OBJECT
public:
    DXFList(DXFModelItem* parent, const QString& name) : DXFRootItem(parent, name) {}
    void moveBy(double, double) override {}
    bool save(Fio* f) const override;
    bool save(Fio* f, unsigned short magic, unsigned short version, bool* written) const override;
    bool load(Fio* f) override;
};

class DXFBoard : public DXFRootItem
{
    Q_OBJECT
public:
    DXFBoard(DXFModelItem* parent, const QString& name, const DoubleRect& area, double marginX, double marginY);

    void moveBy(double dx, double dy) override;
    // Width and height of the work area; left and top stay.
    void resize(double w, double h) override;
    // Only asks the model to make this the current board.
    void setSelected(bool selected) override;
    void scale(double) override {}
    void moveTo(double x, double y);
    bool save(Fio* f) const override;
    bool save(Fio* f, unsigned short magic, unsigned short version, bool* written) const override;
    bool load(Fio* f) override;

    double _marginX = 0.0;
    double _marginY = 0.0;

signals:
    void updateBoardSelection(DXFModelItem* board);
};

class DXFGroup : public DXFContainer
{
    Q_OBJECT
public:
    DXFGroup(DXFModelItem* parent, const QString& name) : DXFContainer(parent, name) {}

    DoubleRect getBoundingBox() const override;
    void setSelected(bool selected) override;
    bool save(Fio* f) const override;
    bool save(Fio* f, unsigned short magic, unsigned short version, bool* written) const override;
    bool load(Fio* f) override;
};

class DXFShape : public DXFModelItem
{
    Q_OBJECT
public:
    // From an imported entity: a polyline gives up its members, a spline is
    // replaced by its Bezier pieces, any other entity is taken over.
    DXFShape(DXFEntity* entity, DXFModelItem* parent);
    DXFShape(const QList<DXFEntity*>& entities, DXFModelItem* parent, const QString& name);
    DXFShape(const DXFShape& other);
    ~DXFShape() override;

    QPair<DoublePoint, DoublePoint> getEndPoints() const;
    bool canAutoConnect() const;
    // Moves the first entity's start or the last one's end to p; where that
    // entity keeps its end (an arc that would change far more than the
    // distance moved), a line from it to p joins the chain.
    void setEndPoint(bool start, DoublePoint p);
    void swapEndPoints();
    // Takes the entity over, at the end of the chain or at its front.
    void addEntity(DXFEntity* entity, bool atFront);

    DoubleRect getBoundingBox() const override;
    void moveBy(double dx, double dy) override;
    void resize(double sx, double sy) override;
    void scale(double factor) override;
    void flip(double value, DoublePoint::Axis axis) override;
    void rotate(const DoublePoint& centre, double angle) override;
    bool hit(DoublePoint p, double* distance, double tolerance) const override;
    bool save(Fio* f) const override;
    bool save(Fio* f, unsigned short magic, unsigned short version, bool* written) const override;
    bool load(Fio* f) override;

    bool itemIsOnBoard(DXFBoard* board) const;
    // One shape from the entities of both (which are left empty), in the
    // first one's container.
    static DXFShape* combine(DXFShape* first, DXFShape* second);

    // Owned, in chain order.
    QList<DXFEntity*> _entityList;
    bool _closed = false;

private:
    void updateClosed();
    static int s_NEXT_COMPOSITE_NUMBER;
};

// Whether two points coincide: both coordinates within 1e-6 (strictly).
bool pointsCoincide(const DoublePoint& a, const DoublePoint& b);

class DXFModelItemLoader
{
public:
    // The deepest nesting of item records (each parent reference counts as
    // one level too) that is read.
    static constexpr int maxItemNesting = 256;

    // One item record: a new item the caller owns, the item already read
    // under the same tag (isNew false), or null on failure. Items are known
    // to the stream's tag table under one key of their own, so that a
    // reference can never name an entity or another kind of record.
    static DXFModelItem* load(Fio* f, bool* isNew = nullptr);

    // While an undo history is read, an item that only the history holds
    // may name a container that only the history holds too, written in full
    // at that reference. Within the scope of a LooseItems such containers
    // are accepted and appended to its list, like the items the history's
    // events read in full; the history's reader checks that each of them is
    // held by exactly one event.
    class LooseItems
    {
    public:
        explicit LooseItems(QList<DXFModelItem*>* list);
        ~LooseItems();
        LooseItems(const LooseItems&) = delete;
        LooseItems& operator=(const LooseItems&) = delete;

    private:
        QList<DXFModelItem*>* _previous;
    };
    // The list of the innermost scope, or null outside one.
    static QList<DXFModelItem*>* looseItems();
};

class DXFModelInfo
{
public:
    static bool isShapeOrGroup(const DXFModelItem* item);
};

class DXFModelIterator
{
public:
    virtual ~DXFModelIterator() = default;
    virtual DXFModelItem* toFirst() = 0;
    virtual DXFModelItem* operator++() = 0;
    virtual DXFModelItem* current() const = 0;
    DXFModelItem* operator*() const { return current(); }
};

// The direct children, from a copy of the child list taken at construction.
class DXFContainerIterator : public DXFModelIterator
{
public:
    explicit DXFContainerIterator(const DXFContainer* container);
    DXFModelItem* toFirst() override;
    DXFModelItem* operator++() override;
    DXFModelItem* current() const override;
    bool atEnd() const { return _index >= _items.size(); }

private:
    QList<DXFModelItem*> _items;
    qsizetype _index = 0;
};

// The container, then every descendant depth first.
class DXFContainerRecursiveIterator : public DXFModelIterator
{
public:
    explicit DXFContainerRecursiveIterator(DXFContainer* container);
    DXFModelItem* toFirst() override;
    DXFModelItem* operator++() override;
    DXFModelItem* current() const override;

private:
    void popFinished();

    DXFContainer* _root;
    DXFContainer* _pending = nullptr;
    std::vector<std::unique_ptr<DXFContainerIterator>> _stack;
};

} // namespace dxf
