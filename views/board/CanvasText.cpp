/*
 * Fits a text pattern from the text dialog onto a carving. applyText chooses the route: a carving
 * whose own pattern is text goes to applyTextEdit, which keeps its scale and centre, and any other
 * to applyTextDecoration, which also sets feather, depth and bit. Both refuse before changing
 * anything when the carving, its board or the text is missing. After that they carry on past a
 * failed setter, so a false result can leave the carving partly changed inside the caller's undo
 * step.
 */
#include "views/board/CanvasText.h"
#include "bits/StandardBits.h"
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "model/cut/Cut.h"
#include "relief/pattern/Pattern.h"
#include "views/gl/GLWin.h"

#include <QTimer>
#include <cmath>
#include <vector>

namespace {

// A pattern's size in cells of the board, turned by `degrees` (the box
// around the turned rectangle).
void patternSize(const Pattern& p, const Board& b, int degrees, double* w, double* h)
{
    *w = *h = 0;
    const Pattern::Data* d = p.data;
    if (!d || d->resolution <= 0)
        return;
    // With 400 units per inch, a pattern of 100 columns at resolution 200 gets scale 2 and is 200
    // cells wide.
    const double scale = b.unitsPerInch / double(d->resolution);
    const double pw = d->width() * scale, ph = d->height() * scale;
    if (degrees == 0) {
        *w = pw;
        *h = ph;
        return;
    }
    const double a = degrees * M_PI / 180;
    *w = std::fabs(pw * std::cos(a)) + std::fabs(ph * std::sin(a));
    *h = std::fabs(pw * std::sin(a)) + std::fabs(ph * std::cos(a));
}

void bounds(Carving* c, double* x, double* y, double* w, double* h)
{
    Dim dx = 0.0, dy = 0.0, dw = 0.0, dh = 0.0;
    c->dimensions(&dx, &dy, &dw, &dh);
    *x = dx.value();
    *y = dy.value();
    *w = dw.value();
    *h = dh.value();
}

bool rasterMode(const Pattern& p)
{
    return p.data && p.data->renderMode == Pattern::Raster;
}

// Outline and centreline text is cut by a V-groove bit, 1/16 inch deep.
bool vGroove(Carving* c, const Board& b)
{
    bool ok = c->setRegion(false);
    if (c->cut) {
        ok = c->cut->setBit(vg90) && ok;
        ok = c->cut->setDepth(Dim(float(b.unitsPerInch) / 16.0f)) && ok;
    }
    return ok;
}

} // namespace

void runOutsidePaint(QObject* context, const std::function<void()>& f)
{
    // f may run after the caller has returned, so it must not hold references to the caller's
    // locals.
    if (!GLWin::doingRender) {
        f();
        return;
    }
    // Looked at again shortly: the paint goes on once this event returns.
    QTimer::singleShot(10, context, [context, f] { runOutsidePaint(context, f); });
}

bool isTextCarving(const Carving* c)
{
    return c && isReliefKind(c->type) && c->pattern.data && c->pattern.data->isText();
}

bool applyTextEdit(Carving* c, const Pattern& made)
{
    Board* b = c ? c->board() : nullptr;
    if (!b || !made.data || !made.data->isText())
        return false;
    // Copied before setPattern replaces it: the old size and render mode are still needed below.
    const Pattern old = c->pattern;
    const int angle = c->currentAngle();
    double oldW = 0, oldH = 0, newW = 0, newH = 0;
    patternSize(old, *b, angle, &oldW, &oldH);
    patternSize(made, *b, angle, &newW, &newH);
    double x = 0, y = 0, w = 0, h = 0;
    // If the old text measured 200 cells and the carving is 400 wide, sx is 2, and a new text of
    // 150 cells becomes 300 wide. An old size of zero gives scale 1.
    bounds(c, &x, &y, &w, &h);
    // The cells keep their scale: a text stretched to twice its width stays
    // stretched after the edit.
    const double sx = oldW != 0 ? w / oldW : 1, sy = oldH != 0 ? h / oldH : 1;
    const double cx = x + w / 2, cy = y + h / 2;
    bool ok = c->setPattern(made);
    if (newW * sx > 0)
        ok = c->setWidth(Dim(newW * sx), false) && ok;
    if (newH * sy > 0)
        ok = c->setHeight(Dim(newH * sy), false) && ok;
    bounds(c, &x, &y, &w, &h);
    // Resizing may shift the box, so it is measured again and moved by the difference between the
    // centres.
    c->offset(Dim(cx - (x + w / 2)), Dim(cy - (y + h / 2)));
    if (rasterMode(old) && !rasterMode(made))
        ok = vGroove(c, *b) && ok;
    if (!made.isVector() && c->cut)
        c->cut->setConform(false);
    c->setDirty();
    return ok;
}

bool applyText(Carving* c, const Pattern& made)
{
    return isTextCarving(c) ? applyTextEdit(c, made) : applyTextDecoration(c, made);
}

bool applyTextDecoration(Carving* c, const Pattern& made)
{
    Board* b = c ? c->board() : nullptr;
    if (!b || !made.data || !made.data->isText())
        return false;
    const Pattern old = c->pattern;
    // Read before setPattern and setDecorated overwrite both facts.
    const bool had = c->decorated && old.data && old.data->isText();
    bool ok = c->setPattern(made);
    c->setDecorated(true);
    if (!had || (!rasterMode(old) && rasterMode(made) && c->feather == 0)) {
        // A quarter of the cells per inch, rounded, for raster text; none
        // for outline text.
        const int feather = rasterMode(made) ? int(std::lround(double(b->unitsPerInch))) / 4 : 0;
        ok = c->setFeather(feather) && ok;
    }
    ok = c->setOptLevel(100) && ok;
    if (c->cut)
        ok = c->cut->setDepth(Dim(made.data->rise * b->unitsPerInch)) && ok;
    // Has to follow the depth set from the text's rise, because vGroove replaces it with 1/16
    // inch.
    if (had && rasterMode(old) && !rasterMode(made))
        ok = vGroove(c, *b) && ok;
    // Only fills an empty slot; a bit already chosen stays.
    if (!rasterMode(made) && c->cut && !c->cut->bit)
        ok = c->cut->setBit(vg90) && ok;
    if (ok && !made.isVector() && c->cut)
        c->cut->setConform(false);
    c->setDirty();
    return ok;
}
