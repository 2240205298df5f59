#pragma once
// The board as the nodes of its carving tree, their carvings and their cuts
// see it. The board owns the tree and sits above all of them; they reach it
// only through this, so none of them needs the board's own header. Board
// implements it; board() hands the board itself to the callers above.
#include "model/board/Face.h"
#include <QList>
#include <cstdint>

class Bit;
class Board;
class CarvingNode;
class Undo;
class VertexBoard;

class NodeHost
{
public:
    // The board's terms that carvings and cuts follow: its units, the
    // deepest carve allowed (0: no limit), the bit of a pattern, and the tab
    // settings new cuts take.
    struct Terms
    {
        float unitsPerInch = 0;
        int upm = 0;
        int maxCarveDepth = 0;
        bool co2Car = false;
        Bit* patternBit = nullptr;
        uint16_t defaultMinimumTabs = 3;
        uint16_t defaultTabSpacing = 1;
        int defaultTabHeight = 1;
    };

    virtual Board* board() = 0;

    // Every node that names the board is adopted while it does, and
    // released when it stops or dies.
    virtual void adopt(CarvingNode* node) = 0;
    virtual void release(CarvingNode* node) = 0;

    // The top level of each face's tree.
    virtual const QList<CarvingNode*>& nodes(Face face) const = 0;
    virtual bool addNode(CarvingNode* node, int index, bool undoable) = 0;
    virtual bool takeNode(CarvingNode* node, int index, bool undoable) = 0;
    virtual int findNode(const CarvingNode* node) const = 0;
    // Takes the node at index out of the face's top level with no undo,
    // notice or render (a node detaching itself).
    virtual void dropNode(Face face, int index) = 0;
    // A node went into, or out of, a group of the tree.
    virtual void postAdd(CarvingNode* node) = 0;
    virtual void postTake(CarvingNode* node) = 0;

    // Notices: the selection, a node's information, an undoable change, a
    // render wanted.
    virtual void incSelectState() = 0;
    virtual void nodeInfoChanged(CarvingNode* node) = 0;
    virtual void markUndoChanged() = 0;
    virtual void requestRender() = 0;
    virtual Undo* undoStack() const = 0;

    virtual VertexBoard* vertexBoard() = 0;
    // Sizes of a face in cells; 0 for a value that is no face.
    virtual int faceWidth(int face) const = 0;
    virtual int faceHeight(int face) const = 0;
    virtual int faceThickness(int face) const = 0;
    virtual Terms terms() const = 0;
    // Whether a carving placed here takes shares of its modifiers: not on
    // the boards that edit an envelope or a trajectory.
    virtual bool adoptsModifiers() const = 0;

protected:
    ~NodeHost() = default;
};
