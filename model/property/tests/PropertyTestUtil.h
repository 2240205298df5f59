#pragma once
// Helpers of the property tests: a document with a board, carvings of the
// kinds the record treats apart, and a snapshot of the undo stack.
#include "foundation/undo/Undo.h"
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "model/carving/tests/CarvingTestUtil.h"
#include "model/cut/Cut.h"
#include "model/document/DocumentController.h"
#include "model/property/CarvingInfo.h"
#include "model/property/PropertyEdits.h"
#include <memory>
#include <vector>

namespace proptest {

// A 10 x 5 x 0.5 inch board at 100 cells per inch, in a document.
struct Doc
{
    explicit Doc(MeasureSystem ms = Inches, int upm = 100)
        : doc(std::make_unique<Board>(upm, 1000, 500, 50, ms, "props"))
    {
    }
    Board* board() const { return doc.board(); }
    DocumentController doc;
};

// A raster relief w x h at (x, y), its samples all 1.
inline Carving* relief(Board* b, int x, int y, int w, int h, Face face = TopFace)
{
    std::vector<uint16_t> samples(size_t(w) * size_t(h), 1);
    Pattern p("relief", w, h, samples.data());
    return new Carving(b, face, p, Dim(x), Dim(y), Dim(w), Dim(h), Dim(10));
}

inline Carving* line(Board* b, double x0, double y0, double x1, double y1)
{
    return testoutline::polyline(b, TopFace, {{x0, y0}, {x1, y1}}, false);
}

inline Carving* box(Board* b, double x, double y, double w, double h)
{
    return testoutline::polyline(b, TopFace, {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}, true);
}

inline void select(std::initializer_list<CarvingNode*> nodes)
{
    for (CarvingNode* n : nodes)
        n->setSelected(true, false);
}

// What a failed edit must leave exactly as it was.
struct UndoState
{
    int cursor = 0, events = 0, checkPoints = 0;
    bool canUndo = false, canRedo = false, modified = false;
    QString last;
    bool operator==(const UndoState& o) const
    {
        return cursor == o.cursor && events == o.events && checkPoints == o.checkPoints
            && canUndo == o.canUndo && canRedo == o.canRedo && modified == o.modified && last == o.last;
    }
};

inline UndoState undoState(const Undo* u)
{
    return {u->cursor(), u->eventCount(), u->checkPointCount(), u->canUndoFlag(),
            u->canRedoFlag(), u->isModified(), u->lastCheckPoint()};
}

} // namespace proptest
