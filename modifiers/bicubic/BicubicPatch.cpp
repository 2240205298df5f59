/*
 * Sizes a board from the source carving, takes over its thickness and units, then shifts an
 * unlinked copy until its centre meets the board's. Without a source the board alone is built and
 * the copy stays null.
 */
#include "modifiers/bicubic/BicubicPatch.h"
#include "foundation/undo/Undo.h"
#include "model/board/Board.h"
#include "model/carving/Carving.h"

#include <algorithm>

BicubicPatch::BicubicPatch(Carving* source) : m_source(source)
{
    int x = 0, y = 0, w = 0, h = 0;
    if (source)
        source->dimensions(&x, &y, &w, &h);
    const int bw = std::max(128, 2 * w + 20), bh = std::max(128, 2 * h + 20);
    Board* from = source ? source->board() : nullptr;
    const int thickness = from ? from->faceThickness(TopFace) : 64;
    const MeasureSystem system = from ? from->measureSystem : Inches;
    m_board = std::make_unique<Board>(128, bw, bh, thickness, system, QString(), false, false, false, false);
    if (!source)
        return;
    m_copy = new Carving(source, MirrorUnlinked, D<Dim>(Dim(0), Dim(0)), m_board.get(), TopFace);
    // The copy starts at the source's own position, hence the subtraction: 100 wide at x 30 on a
    // 220 wide board moves 110 - 50 - 30 = 30, to x 60.
    m_copy->offset(Dim(bw * 0.5 - w / 2 - x), Dim(bh * 0.5 - h / 2 - y));
    m_copy->selectable = false;
    m_board->fixConstraints();
    // Building the model is not a step the user can take back.
    if (Undo* undo = m_board->undoStack())
        undo->clear();
}

BicubicPatch::~BicubicPatch() = default;
