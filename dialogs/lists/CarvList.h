#pragma once
// The carving list: the carving tree of one face of one board as a tree of
// rows (carvings and groups, groups with their members below them), in the
// order of the face's node list. From it the user selects carvings, renames
// them, reorders and regroups them by drag and drop (one undo step), selects
// every member of a group and sets the merge type of groups and layered
// carvings ("Set Merge Type"). It follows the board window the main window
// reports as active, the face of that window's selection, and the board's
// notices of inserted, removed and changed nodes, so a row never outlives
// its node.
#include "model/document/DocumentController.h"
#include <QPixmap>
#include <QPointer>
#include <QTreeWidget>
#include <functional>

class Board;
class BoardWin;
class CarvingNode;
class QMenu;

class CarvListItem : public QTreeWidgetItem
{
public:
    CarvListItem(QTreeWidget* list, CarvingNode* node, QTreeWidgetItem* after);
    CarvListItem(QTreeWidgetItem* parent, CarvingNode* node, QTreeWidgetItem* after);

    CarvingNode* node() const { return m_node; }
    // Column 1: the node's merge type, or -1 for a carving that cannot
    // layer.
    int mergeValue() const { return m_merge; }
    void setMergeValue(int v) { m_merge = v; }

private:
    void init();

    CarvingNode* m_node;
    int m_merge = -1;
};

class CarvList : public QTreeWidget
{
    Q_OBJECT
public:
    explicit CarvList(QWidget* parent = nullptr, const char* name = nullptr);
    ~CarvList() override;

    // A drop may go to the face's top level (null) or into a group row.
    static bool validateDrop(const QTreeWidgetItem* parent);

    CarvListItem* findItem(const CarvingNode* node) const;
    // The same search, from `start` on to the end of the list (null: all).
    CarvListItem* findItem(QTreeWidgetItem* start, const CarvingNode* node) const;

    Board* board() const { return m_board; }
    int face() const { return m_face; }
    DocumentController* document() const { return m_document; }
    CarvListItem* contextRow() const { return m_contextRow; }

    // The document whose board is shown and whose undo stack takes the
    // list's edits (the window's; tests hand one in directly).
    void setDocument(DocumentController* document, int face);

    // The merge pictures (the main window hands its merge actions' icons).
    void setMergePictures(const QPixmap& additive, const QPixmap& subtractive, const QPixmap& normal);
    // Adds the main window's enabled carving commands to a context menu.
    std::function<void(QMenu*)> addEnabledActions;
    // Picks a merge type from the merge menu at a point; -1 when dismissed.
    // By default the menu is shown there.
    std::function<int(int current, const QPoint& at)> chooseMerge;

    // Opens the editor of a cell: the merge menu for column 1.
    void editValue(CarvListItem* row, int column, const QPoint& at);

public slots:
    void setBoardWin(BoardWin* window);
    void setFace(Board* board, int face);
    void repopulate();
    void refresh();
    void refresh(CarvListItem* row);
    void refresh(CarvingNode* node);
    void itemsSelected();
    void contextMenu(const QPoint& at);
    void renameItem();
    void selectGroup();
    // Moves the nodes of the rows into the group of `parent` (null: the
    // face's top level), the first after the node of `after` (null: first).
    void itemDrop(const QList<QTreeWidgetItem*>& rows, QTreeWidgetItem* parent, QTreeWidgetItem* after);
    void itemRenamed(QTreeWidgetItem* row, int column);
    void winDestroyed();
    void boardDestroyed();
    void nodeInserted(CarvingNode* node);
    void nodeRemoved(CarvingNode* node);
    void faceSelected(Board* board, int face);
    void expandOrCollapse(QTreeWidgetItem* row);
    void valueChanged(CarvListItem* row, int column, int value);

protected:
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void popList(const QList<CarvingNode*>& nodes, QTreeWidgetItem* parent);
    CarvListItem* makeRow(CarvingNode* node, QTreeWidgetItem* parent, QTreeWidgetItem* after);
    // Where a drop at a point would go; false when nowhere.
    bool dropTarget(QDropEvent* event, QTreeWidgetItem** parent, QTreeWidgetItem** after);
    void forEachRow(const std::function<void(CarvListItem*)>& f) const;
    void updateWindow(bool force);
    QPixmap mergePicture(int value) const;
    QPixmap rowIcon(const CarvingNode* node) const;

    QPixmap m_additive, m_subtractive, m_normal;
    QMenu* m_contextMenu;
    CarvListItem* m_contextRow = nullptr;
    QPointer<BoardWin> m_window;
    QPointer<DocumentController> m_document;
    Board* m_board = nullptr;
    int m_face = -1;
    bool m_updating = false;
};
