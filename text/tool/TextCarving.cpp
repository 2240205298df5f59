/*
 * Turns the text tool's result into a pattern and sets it on a board face as a named carving.
 * addTextCarving builds and checks the pattern, then leaves sizing and centring to
 * placeTextCarving.
 */
#include "text/tool/TextCarving.h"
#include "bits/StandardBits.h"
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "model/cut/Cut.h"

Pattern makeTextPattern(const TextToolResult& r)
{
    const QString name = r.mode == Pattern::Raster ? QStringLiteral("Vector Text")
                                                   : QStringLiteral("Rasterized Vector Text");
    return Pattern(name, r.text, r.outlines.get(), r.spacing, r.font, r.alignment, r.arcDegrees, r.mode,
                   true);
}

Carving* placeTextCarving(Board& board, Face face, double x, double y, const Pattern& pattern)
{
    if (!pattern.data)
        return nullptr;
    const Pattern::Data& d = *pattern.data;
    // 64 samples at 128 per inch on a board of 32 units per inch come out 16 units wide. The
    // fallback of 128 keeps a zero resolution from dividing by zero.
    const double perSample = board.unitsPerInch / double(d.resolution > 0 ? d.resolution : 128);
    const double w = d.width() * perSample, h = d.height() * perSample;
    auto* c = new Carving(&board, face, pattern, Dim(x - w / 2), Dim(y - h / 2), Dim(w), Dim(h), Dim(0));
    c->setName(d.text);
    if (d.renderMode != Pattern::Raster) {
        c->cut->setBit(vg90);
        c->cut->setDepth(Dim(0.0625 * board.unitsPerInch));
    }
    return c;
}

Carving* addTextCarving(Board& board, Face face, double x, double y, const TextToolResult& r)
{
    if (!r.outlines || r.text.isEmpty())
        return nullptr;
    const Pattern pattern = makeTextPattern(r);
    if (!pattern.data || pattern.data->width() <= 0 || pattern.data->height() <= 0)
        return nullptr;
    // Comes after the checks that can refuse the result, so a refusal leaves no undo step and
    // keeps the selection.
    if (Undo* u = board.undoStack())
        u->checkPoint(QStringLiteral("Add Text"));
    board.clearSelected();
    Carving* c = placeTextCarving(board, face, x, y, pattern);
    if (c)
        c->setSelected(true, true);
    return c;
}
