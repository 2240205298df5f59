// The canvas's tools: pen strokes and their dabs, the blur stamp, fill,
// dropper, magic wand, delete and crop, copy, Select None, and the mouse
// and key handlers that drive them.
#include "patterneditor/canvas/CanvasEdit.h"

#include "patterneditor/canvas/BlurBase.h"
#include "patterneditor/canvas/FloodFill.h"
#include "patterneditor/canvas/PenRows.h"
#include "relief/pattern/Filter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr int Full = Pattern::MaxHeight;

} // namespace

ToolOptions CanvasEdit::options() const
{
    // Without a window the defaults stand in. Their tool is Pointer, so actionAt offers such a
    // canvas no pen, fill or wand action.
    return m_editor ? m_editor->toolOptions() : ToolOptions{};
}

EditorPen CanvasEdit::toolPen(double scale) const
{
    const ToolOptions o = options();
    // brushSize is in screen pixels and scale turns it into samples. pressAction passes 1 / zoom,
    // so a brush of 12 pixels at zoom 2 becomes a pen of size 6.
    return EditorPen(o.brush, o.brushSize * scale, o.toolHeight);
}

bool CanvasEdit::pointInView(const QPoint& p) const
{
    return p.x() >= 0 && p.y() >= 0 && p.x() < m_view.width && p.y() < m_view.height;
}

bool CanvasEdit::pickComposite(const QPoint& widgetPoint, QPoint& c) const
{
    if (!m_editor || !pointInView(widgetPoint))
        return false;
    // c is relative to the corner of the canvas rectangle, the form in which callers index the
    // composite's heights. It is written even when the bounds check below fails, so use it only
    // after a true result.
    c = scr2obj(widgetPoint) - m_canvasRect.topLeft();
    return compositeBounds().contains(c);
}

// ---- pen ----

void CanvasEdit::doPen(const QPoint& p, const EditorPen& pen, bool restore, bool start)
{
    PatternObj* layer = firstPattern();
    if (!m_editor || !layer || pen.isNull())
        return;
    // INT_MIN marks that there is no earlier point. Starting from p itself gives a segment of no
    // length, which the loop below turns into a single dab.
    if (m_lastStroke == QPoint(INT_MIN, INT_MIN) || start)
        m_lastStroke = p;
    const QPoint q = scr2obj(p) - layer->rect().topLeft();
    // The height under the stroke as the layer was when the stroke began.
    const int z = layer->originalAt(q.x(), q.y());
    if (m_lastHeight == INT_MIN || start)
        m_lastHeight = z;
    if (start)
        m_blurBase.reset(); // the base of a new stroke
    // One dab for each pixel of the longer axis, and at least one. From (10,10) to (14,12) n is 4
    // and the dabs fall at (14,12), (13,11), (12,11) and (11,10). The walk runs back from p and
    // stops short of the old point, which the previous event has already dabbed.
    const int n = std::max({std::abs(p.x() - m_lastStroke.x()), std::abs(p.y() - m_lastStroke.y()), 1});
    // The dabs of this event are shown together, once.
    m_gathering = true;
    m_strokeArea = QRect();
    for (int i = 0; i < n; ++i) {
        const double t = 1.0 - double(i) / n;
        const QPoint w(int(p.x() * t + m_lastStroke.x() * (1 - t)), int(p.y() * t + m_lastStroke.y() * (1 - t)));
        // The height runs along the segment with the same t as the position, so a stroke passes
        // gradually from the height at its last point to the one at p.
        applyPen(layer, scr2obj(w), int(z * t + m_lastHeight * (1 - t)), pen, restore);
    }
    m_gathering = false;
    if (!m_strokeArea.isEmpty())
        layer->update(m_strokeArea);
    // Stored only after the loop, which still needs the previous point and height for its
    // interpolation.
    m_lastStroke = p;
    m_lastHeight = z;
}

void CanvasEdit::dabDone(PatternObj* layer, const QRect& square)
{
    // square is in canvas coordinates. During a doPen loop it only widens m_strokeArea, which
    // doPen shows once at the end; a dab outside such a loop is shown at once.
    if (m_gathering)
        m_strokeArea |= square;
    else
        layer->update(square);
}

// Three frames meet here: c and the selection are in canvas coordinates, the samples count from
// the layer's corner (origin), and the pen's tables count from its own corner, r cells before c.
// The index sums below convert between them.
void CanvasEdit::applyPen(PatternObj* layer, const QPoint& c, int z, const EditorPen& pen, bool restore)
{
    const EditorPen::Data* d = pen.data();
    if (!d || !layer->samples())
        return;
    const int r = d->radius();
    const QRect square = QRect(c.x() - r, c.y() - r, d->side, d->side) & layer->rect();
    if (square.isEmpty())
        return;
    const ToolOptions o = options();
    const QPoint origin = layer->rect().topLeft();
    if (o.tool == EditorTool::Blur) {
        // Blur leaves before writable is called, since inLineBlur works out its own, possibly
        // smaller, window and asks for that. It takes the centre relative to the layer, hence the
        // subtraction.
        inLineBlur(layer, c - origin, pen, o.pressure);
        dabDone(layer, square);
        return;
    }
    const QRect lr = square.translated(-origin);
    // lr names the part that will be written, but the pointer is used from the start of the whole
    // map: a row is found at y * lw, not counted from lr.
    uint16_t* s = layer->writable(lr);
    const int lw = layer->width();
    const int a = o.toolHeight;
    // The blend factors p / A, once per pen and height rather than per cell.
    if (m_factorPen != d || m_factorHeight != a) {
        m_factors.resize(d->values.size());
        // A tool height of 0 gives factors of 0 instead of a division by zero.
        for (size_t i = 0; i < d->values.size(); ++i)
            m_factors[i] = a ? double(d->values[i]) / a : 0.0;
        m_factorPen = d;
        m_factorHeight = a;
        // The pen is flat when every inside cell holds exactly the tool height. One inside cell of
        // 8192 under a height of 16384, a factor of 0.5, is enough to clear the flag.
        m_flatPen = true;
        for (size_t i = 0; i < d->values.size(); ++i)
            m_flatPen &= !d->inside[i] || d->values[i] == a;
    }
    const bool masked = m_selection.hasData();
    // Restoring needs the Eraser as well as the flag, which the mouse handlers set while Control
    // is held. With another tool the flag has no effect.
    const bool restoring = restore && o.tool == EditorTool::Eraser;
    // The part of the height that the pressure leaves over: at height 16384 a pressure of 100
    // gives 0 and a pressure of 50 gives 8192.
    const int carveLift = int(a - o.pressure * a * 0.01);
    std::vector<uint8_t> in;
    std::vector<uint16_t> base;
    if (restoring)
        base.resize(size_t(lr.width()));
    for (int y = lr.top(); y <= lr.bottom(); ++y) {
        // The row counted from the pen's centre. Adding r makes it the index into spans and the
        // pen's tables; it stays in range because lr was cut from the pen's square.
        const int py = y + origin.y() - c.y();
        // Only the row's inside span of the pen, within the layer.
        const auto span = d->spans[size_t(py + r)];
        // The span is relative to the pen's centre. With a span of -3 to 3, c.x() at 100 and the
        // layer's left at 98 it covers cells -1 to 5, and the clip to lr leaves 0 to 5.
        const int x0 = std::max(lr.left(), span.first + c.x() - origin.x());
        const int x1 = std::min(lr.right(), span.second + c.x() - origin.x());
        const int n = x1 - x0 + 1;
        if (n <= 0)
            continue;
        // values, inside and m_factors share one layout of side cells per row, so this single
        // offset serves all three.
        const size_t penAt = size_t(py + r) * d->side + size_t(x0 + origin.x() - c.x() + r);
        uint16_t* row = s + size_t(y) * lw + x0;
        const uint8_t* inside = d->inside.data() + penAt;
        // The pen's own inside table must stay as it is for later dabs, so the selection is
        // combined with a copy of the row. selects wants canvas coordinates, hence the origin
        // added back.
        if (masked) {
            // Cells the selection leaves out count as outside.
            in.assign(inside, inside + n);
            for (int i = 0; i < n; ++i)
                in[size_t(i)] &= m_selection.selects(x0 + i + origin.x(), y + origin.y());
            inside = in.data();
        }
        if (restoring) {
            // Copies the old samples back over the inside cells, bypassing the blend. Dabbing a
            // cell twice therefore gives the same result as dabbing it once.
            layer->original(QRect(x0, y, n, 1), base.data());
            for (int i = 0; i < n; ++i)
                if (inside[i])
                    row[i] = base[size_t(i)];
            continue;
        }
        dabRow(o.tool, row, d->values.data() + penAt, inside, m_factors.data() + penAt, n, a, z, carveLift,
               m_flatPen);
    }
    dabDone(layer, square);
}

// The blur stamp: in the window of the pen's size about the centre, each
// pen cell moves towards the blur of the stroke base by its weight. The
// base's blur is made once per stroke (BlurBase), so a dab costs its box.
void CanvasEdit::inLineBlur(PatternObj* layer, const QPoint& centre, const EditorPen& pen, int n)
{
    const EditorPen::Data* pd = pen.data();
    // The window has a least size that grows with the strength n, and an even side. Strength 100
    // gives k = 13; with a pen of size 12 the larger is 13, which is rounded down to d = 12 and
    // covers -6 to 5 about the centre.
    const int k = int(n / 10.0 + 3);
    const int d = std::max(k, int(pd->size + 0.5)) & ~1;
    if (d <= 0)
        return;
    const int half = d / 2, r = pd->radius();
    const int w = layer->width(), h = layer->height();
    // The cut with the pen's square matters when k exceeds the pen: weights exist only inside that
    // square, and the row pointer below would leave the table without it.
    const QRect cells = QRect(centre.x() - half, centre.y() - half, d, d) &
                        QRect(centre.x() - r, centre.y() - r, pd->side, pd->side) & QRect(0, 0, w, h);
    if (cells.isEmpty())
        return;
    // Made on the first dab and again if the strength changes; doPen drops it when a stroke
    // starts. Its reader holds the layer's pointer and takes original samples, so overlapping dabs
    // move towards one fixed blur instead of blurring their own result again.
    if (!m_blurBase || m_blurBase->strength() != n)
        m_blurBase = std::make_unique<BlurBase>(w, h, n, [layer](const QRect& rect, uint16_t* out) {
            layer->original(rect, out);
        });
    // Prepares just this dab's box, before its rows are read below.
    m_blurBase->prepare(cells);
    uint16_t* s = layer->writable(cells);
    const QPoint origin = layer->rect().topLeft();
    std::vector<uint16_t> mixed;
    for (int y = cells.top(); y <= cells.bottom(); ++y) {
        // Points at the weight of the leftmost cell: the pen row is y - centre.y() + r and the
        // column is found in the same way. This centre is relative to the layer, unlike the one in
        // applyPen.
        const uint16_t* weights =
            pd->values.data() + size_t(y - centre.y() + r) * pd->side + (cells.left() - centre.x() + r);
        const uint16_t* blurred = m_blurBase->row(cells.left(), y);
        if (m_selection.hasData()) {
            // A cell the selection leaves out is blended towards its own
            // sample of the stroke base.
            mixed.resize(size_t(cells.width()));
            layer->original(QRect(cells.left(), y, cells.width(), 1), mixed.data());
            for (int i = 0; i < cells.width(); ++i)
                if (m_selection.selects(cells.left() + i + origin.x(), y + origin.y()))
                    mixed[size_t(i)] = blurred[i];
            blurred = mixed.data();
        }
        blurBlendRow(s + size_t(y) * w + cells.left(), blurred, weights, cells.width());
    }
}

// ---- fill, dropper, wand ----

QRect CanvasEdit::PatternObj::fill(const QPoint& seed, int level, int tolerance, int value,
                                   bool contiguous, bool foregroundOnly, const Mask& mask)
{
    const int w = width(), h = height();
    // An empty rectangle tells the caller that nothing was filled.
    if (!w || !h)
        return QRect(QPoint(0, 0), QPoint(-1, -1));
    // With foregroundOnly the low bound is at least 1, so empty samples never match. The clamp
    // also keeps the value from wrapping in uint16_t: level 3000 with tolerance 5100 gives 1 or 0,
    // not -2100.
    const uint16_t lo = uint16_t(std::max(level - tolerance, foregroundOnly ? 1 : 0));
    const uint16_t hi = uint16_t(std::min(level + tolerance, Full));
    // A fill can reach any cell, so the whole layer is asked for. The same buffer is then both
    // searched and written.
    uint16_t* s = writable(QRect(0, 0, w, h));
    if (!contiguous)
        return areaFill(seed, w, h, s, lo, hi, s, uint16_t(value));
    std::vector<uint16_t> block(size_t(w) * h, 0);
    if (mask.hasData()) {
        const QPoint o = m_rect.topLeft();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const size_t i = size_t(y) * w + x;
                // A nonzero entry blocks the cell. Empty samples outside the selection need no
                // mark under foregroundOnly, because 0 already lies below lo.
                block[i] = !mask.selects(x + o.x(), y + o.y()) && (!foregroundOnly || s[i]);
            }
    }
    return boundaryFill(seed, w, h, s, block.data(), lo, hi, s, uint16_t(value));
}

void CanvasEdit::doFill(const QPoint& p)
{
    QPoint c;
    if (!pickComposite(p, c))
        return;
    // The level comes from the composite, not from a layer, so every layer is compared with the
    // height the user sees at the click.
    const int v = m_composite.data->heights[size_t(c.y()) * m_composite.data->w + c.x()];
    const ToolOptions o = options();
    if (v == 0 && o.foregroundOnly)
        return;
    const QPoint q = c + m_canvasRect.topLeft();
    for (EditObj* layer : m_layers) {
        // A contiguous fill grows from the seed and needs it inside the layer. Without contiguous,
        // layers that do not lie under the click are passed to fill too.
        if (o.contiguous && !layer->rect().contains(q))
            continue;
        auto* pl = static_cast<PatternObj*>(layer);
        // fill takes its seed and returns its rectangle relative to the layer, while update works
        // in canvas coordinates, hence the shift on the way in and out.
        const QRect r = pl->fill(q - layer->rect().topLeft(), v, o.tolerance, o.toolHeight, o.contiguous,
                                 o.foregroundOnly, m_selection);
        layer->update(r.translated(layer->rect().topLeft()));
    }
}

void CanvasEdit::doDropper(const QPoint& p)
{
    QPoint c;
    if (!pickComposite(p, c))
        return;
    int v = m_composite.data->heights[size_t(c.y()) * m_composite.data->w + c.x()];
    // Very low picks are raised: 57 becomes 100. An empty spot stays 0.
    if (v >= 1 && v < 100)
        v = 100;
    // Only the Dropper itself sets the height of all tools. When Control borrows it from Paint,
    // MagicPaint or Fill, just the box changes.
    m_editor->setToolHeight(v, options().tool == EditorTool::Dropper);
}

void CanvasEdit::doWand(const QPoint& p, bool subtract)
{
    QPoint c;
    if (!pickComposite(p, c) || !m_wandMask.hasData())
        return;
    const Pattern::Data* comp = m_composite.data;
    const int v = comp->heights[size_t(c.y()) * comp->w + c.x()];
    const ToolOptions o = options();
    const int f = o.foregroundOnly ? 1 : 0;
    if (v == 0 && f)
        return;
    // The plain range lies around the clicked height and is held between f and Full. The upper and
    // lower wands replace it and ignore the tolerance.
    int lo = std::max(v - o.tolerance, f), hi = std::min(v + o.tolerance, Full);
    if (o.tool == EditorTool::WandLower) {
        // Takes everything from the floor up to the clicked height; the floor is 1 when empty
        // samples are to be left out.
        lo = f;
        hi = v;
    } else if (o.tool == EditorTool::WandUpper) {
        lo = f ? std::max(v, 1) : 1;
        hi = Full;
    }
    beginWandEdit("Magic Wand");
    uint16_t* out = m_wandMask.data->values.data();
    // The fill writes into the existing mask, so adding and subtracting build on earlier picks.
    // For a new selection pressAction clears the mask before it calls here.
    const uint16_t value = subtract ? 0 : 1;
    if (o.contiguous) {
        // Starts all zero, so no cell is blocked. Unlike a layer fill, the wand is not limited by
        // the current selection.
        std::vector<uint16_t> visited(comp->sampleCount(), 0);
        boundaryFill(c, comp->w, comp->h, comp->heights.get(), visited.data(), uint16_t(lo),
                     uint16_t(hi), out, value);
    } else {
        areaFill(c, comp->w, comp->h, comp->heights.get(), uint16_t(lo), uint16_t(hi), out, value);
    }
    endWandEdit(true);
}

// ---- Edit menu ----

QImage CanvasEdit::copyImage() const
{
    const QRect area = m_selection.bounds();
    const Pattern::Data* comp = m_composite.data;
    if (!m_editor || area.isEmpty() || !comp || !comp->heights)
        return QImage();
    QImage image(area.size(), QImage::Format_Indexed8);
    // Index 0 is fully transparent and stands for both empty and unselected cells. Real heights
    // use 1 to 255, each with its own grey.
    QList<QRgb> table{qRgba(255, 255, 255, 0)};
    for (int i = 1; i < 256; ++i)
        table.append(qRgb(i, i, i));
    image.setColorTable(table);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        uchar* line = image.scanLine(y - area.top());
        for (int x = area.left(); x <= area.right(); ++x) {
            const int s = m_selection.selects(x, y) ? compositeAt(QPoint(x, y)) : 0;
            // Spreads heights 1 to 16384 over 1 to 255, so even the lowest height stays apart from
            // the transparent 0. Height 1 gives 1, 8192 gives 127 and 16384 gives 255.
            line[x - area.left()] = uchar(s ? (s * 254 - 254) / 16383 + 1 : 0);
        }
    }
    return image;
}

void CanvasEdit::doDelete(bool crop)
{
    const QRect area = m_selection.bounds();
    if (!m_editor || area.isEmpty())
        return;
    // One edit spans all layers, so the deletion is a single step. The checks above come first, so
    // an empty selection opens no edit.
    beginEdit(crop ? QStringLiteral("Crop") : QStringLiteral("Delete"));
    for (EditObj* layer : m_layers) {
        if (!layer->rect().intersects(area))
            continue;
        auto* pl = static_cast<PatternObj*>(layer);
        const int w = pl->width(), h = pl->height();
        uint16_t* s = pl->writable(QRect(0, 0, w, h));
        const QPoint o = layer->rect().topLeft();
        // Comparing with crop serves both uses: Delete clears the cells the selection holds, Crop
        // the cells it leaves out.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (m_selection.selects(x + o.x(), y + o.y()) != crop)
                    s[size_t(y) * w + x] = 0;
        layer->update(layer->rect());
    }
    endEdit();
}

// Turns the artwork so that the drawn line becomes horizontal or vertical:
// a rotation run that closes its own edit when it is done.
void CanvasEdit::doCentering()
{
    // The angle must be taken first, because the next two lines fold the drawn line up: with no
    // end pending and equal ends, centeringLine reports nothing to draw.
    const float angle = centeringAngle(m_dragStart, m_dragEnd);
    m_centeringSet = false;
    m_dragStart = m_dragEnd;
    beginFilter(Filter::Rotate);
    QString why;
    // On success the edit is left open for the run to close; only the failed case ends it here,
    // with false.
    if (!applyFilter(Filter::Rotate, angle, true, &why)) {
        // Not turned (past the file's bounds, or no memory): nothing changed.
        endFilter(false);
        emit editFailed(why);
        return;
    }
    emit rotateRequested(angle);
}

QImage CanvasEdit::editCut()
{
    // The copy must come before the deletion, which zeroes the samples it reads.
    const QImage image = copyImage();
    doDelete(false);
    return image;
}

void CanvasEdit::toolChanged(int previous, int tool)
{
    if (previous == EditorTool::RotateTweak || tool == EditorTool::RotateTweak)
        m_centeringSet = false;
    if (previous == EditorTool::LevelTweak || tool == EditorTool::LevelTweak)
        m_levelGuide.stage = 0;
    // A leveling still open when its tool is left or entered is closed as cancelled, so it does
    // not linger under another tool.
    if ((previous == EditorTool::LevelTweak || tool == EditorTool::LevelTweak) && m_levelingOpen) {
        Leveling cancel;
        cancel.cancelled = true;
        applyLeveling(cancel, true);
    }
    emit updateUI();
}

bool CanvasEdit::centeringLine(QPointF& start, QPointF& end) const
{
    // After a first click both ends may be equal, yet m_centeringSet keeps the line alive. The
    // ends are filled in even if the tool check at the end then returns false.
    if (!m_centeringSet && m_dragStart == m_dragEnd)
        return false;
    start = m_dragStart;
    end = m_dragEnd;
    return options().tool == EditorTool::RotateTweak;
}

void CanvasEdit::selectNone(const char* stepName)
{
    // Cleared ahead of the early return, so the guide's rectangle goes away even when nothing is
    // selected.
    m_levelGuide.rectShown = false;
    if (m_areas.empty() && !m_wandActive)
        return;
    if (m_wandActive) {
        // The mask is zeroed between begin and end, so the wand's clearing is recorded as an edit
        // under stepName.
        beginWandEdit(stepName);
        if (m_wandMask.hasData())
            std::fill(m_wandMask.data->values.begin(), m_wandMask.data->values.end(), 0);
        endWandEdit(false);
    }
    // Clearing the list destroys the areas. m_pickedArea may point at one of them and must be
    // dropped too, or a handle drag would move a dead object. The mask is rebuilt last, from what
    // remains.
    m_areas.clear();
    m_pickedArea = nullptr;
    recalcMask();
    if (m_editor)
        emit updateUI();
}

// ---- mouse and keys ----

int CanvasEdit::actionAt(const QPoint& q, SelectArea** area, SelectArea::Hit* hit) const
{
    // Returns the case number that pressAction runs, and 0 for nothing to do. area and hit are
    // written only along with 10, so after any other result they keep their old contents.
    const ToolOptions o = options();
    switch (o.tool) {
    case EditorTool::Pointer:
    case EditorTool::RectSelect:
    case EditorTool::CircleSelect:
    case EditorTool::FreehandSelect:
        for (const auto& a : m_areas) {
            const SelectArea::Hit h = a->pick(q, 5.0);
            if (h.code) {
                if (area)
                    *area = a.get();
                if (hit)
                    *hit = h;
                return 10;
            }
        }
        // No area was hit: the Pointer does nothing, while the shape tools begin a new selection.
        return o.tool == EditorTool::Pointer ? 0 : 5;
    case EditorTool::Eraser:
    case EditorTool::Blur:
    case EditorTool::Carve:
    case EditorTool::Paint:
    case EditorTool::MagicPaint:
        return 3;
    case EditorTool::Dropper:
        return 4;
    case EditorTool::Fill:
        return 6;
    case EditorTool::Pan:
        return 2;
    case EditorTool::Zoom:
        return 1;
    case EditorTool::RotateTweak:
        return 9;
    case EditorTool::LevelTweak:
        return 11;
    default:
        // The range also takes in 13 and 14, tool numbers that the enum leaves unnamed.
        return o.tool >= EditorTool::Wand && o.tool <= EditorTool::WandLower ? 7 : 0;
    }
}

int CanvasEdit::mousePress(const CanvasMouse& e)
{
    if (m_filterRunning)
        return CanvasInput::Handled; // the worker owns the samples
    // Only a left press without Shift goes on to the tools. Of the rest, a right press with the
    // Zoom tool zooms out by half and others are left to the caller.
    if (e.button != Qt::LeftButton || (e.modifiers & Qt::ShiftModifier)) {
        if (e.button != Qt::RightButton || options().tool != EditorTool::Zoom)
            return CanvasInput::None;
        emit zoomRequested(0.5f, e.pos);
        return CanvasInput::Handled;
    }
    const QPoint q = scr2obj(e.pos);
    int action = actionAt(q, &m_pickedArea, &m_pickedHit);
    const int tool = options().tool;
    // Control turns the paint and fill tools into the dropper.
    if ((e.modifiers & Qt::ControlModifier) &&
        (tool == EditorTool::Paint || tool == EditorTool::MagicPaint || tool == EditorTool::Fill))
        action = 4;
    int mode = CanvasInput::Handled;
    // What the press began is undone when memory runs out on the way; the
    // drag that follows does nothing more.
    if (!survived([&] { pressAction(action, e, mode); }))
        mode = CanvasInput::Handled;
    return mode;
}

void CanvasEdit::pressAction(int action, const CanvasMouse& e, int& mode)
{
    const ToolOptions o = options();
    switch (action) {
    case 1:
        emit zoomRequested(e.modifiers & Qt::ControlModifier ? 0.5f : 2.0f, e.pos);
        break;
    case 2:
        mode = CanvasInput::Pan;
        break;
    case 3:
        // This edit stays open over the whole drag and is closed in releaseAction, which makes the
        // stroke one step.
        beginEdit(QStringLiteral("Apply Pen"));
        // The pen is made once and kept in m_pen, so it does not change size or height during the
        // stroke. A zoom of 0 or less counts as 1 and avoids a division by zero.
        m_pen = toolPen(1.0 / (m_view.scale > 0 ? m_view.scale : 1.0f));
        doPen(e.pos, m_pen, e.modifiers & Qt::ControlModifier, true);
        mode = CanvasInput::PenStroke;
        break;
    case 4:
        doDropper(e.pos);
        mode = CanvasInput::DropperDrag;
        break;
    case 5:
        if (!m_editor || o.selectType == 0)
            editSelectNone();
        // Drag points are kept in widget pixels, so the distance checks in mouseMove do not depend
        // on the zoom.
        m_dragStart = m_dragEnd = e.pos;
        mode = CanvasInput::SelectPress;
        break;
    case 6:
        beginEdit(QStringLiteral("Apply Fill"));
        doFill(e.pos);
        endEdit();
        emit patternChanged();
        break;
    case 7:
        // Opened before the old selection is cleared, so that clearing and the new pick fall
        // inside one wand edit. The edits made by selectNone and doWand are nested in it.
        beginWandEdit("Magic Wand");
        if (!m_editor || o.selectType == 0)
            editSelectNone();
        doWand(e.pos, o.selectType == 2);
        endWandEdit(m_wandActive);
        recalcMask();
        if (m_editor)
            emit updateUI();
        break;
    case 9:
        // The second click of a line drawn by two clicks. The first one only stored the start, and
        // its release set m_centeringSet.
        if (m_centeringSet) {
            m_dragEnd = e.pos;
            doCentering();
        } else {
            m_dragStart = m_dragEnd = e.pos;
            mode = CanvasInput::CenteringPress;
        }
        break;
    case 10:
        mode = CanvasInput::DragHandle;
        break;
    case 11:
        if (m_levelingOpen)
            break;
        m_levelPoint = scr2obj(e.pos) - m_canvasRect.topLeft();
        // A press beside the composite counts as height 0. The point itself is kept relative to
        // the canvas rectangle, while compositeAt takes canvas coordinates.
        m_levelHeight = compositeBounds().contains(m_levelPoint) ? compositeAt(scr2obj(e.pos)) : 0;
        mode = CanvasInput::LevelingPress;
        break;
    default:
        break;
    }
}

int CanvasEdit::mouseMove(const CanvasMouse& e, int& mode)
{
    const QPoint q = scr2obj(e.pos);
    if (m_editor && m_composite.data) {
        const QPoint c = q - m_canvasRect.topLeft();
        const int h = compositeAt(q);
        // Any height above 0 shows at least 0.001, so it cannot be mistaken for an empty spot. At
        // a depth scale of 1 a height of 8192 shows 0.500.
        const double depth = h ? std::max(h / 16384.0 * depthScale, 0.001) : 0.0;
        const double res = resolution > 0 ? resolution : 1;
        char text[96];
        std::snprintf(text, sizeof text, "%.3f%s x %.3f%s x %.3f%s", c.x() / res, "in", c.y() / res, "in", depth,
                      "in");
        m_editor->setStatus(QString::fromLatin1(text));
    }
    switch (mode) {
    case CanvasInput::None:
        // Between the two clicks of a centering line no button is held, and its loose end follows
        // the mouse.
        if (m_centeringSet)
            m_dragEnd = e.pos;
        break;
    case CanvasInput::RubberBand:
    case CanvasInput::CenteringDrag:
        m_dragEnd = e.pos;
        break;
    case CanvasInput::CenteringPress: {
        const QPointF dd = QPointF(e.pos) - m_dragStart;
        // The pointer must travel 8 pixels (64 is 8 squared) before a press becomes a drag. A move
        // of (5,6) gives 61 and is still a click; (6,6) gives 72 and starts the line.
        if (dd.x() * dd.x() + dd.y() * dd.y() >= 64) {
            mode = CanvasInput::CenteringDrag;
            m_dragEnd = e.pos;
        }
        break;
    }
    case CanvasInput::SelectPress: {
        const QPointF dd = QPointF(e.pos) - m_dragStart;
        if (dd.x() * dd.x() + dd.y() * dd.y() >= 64) {
            m_rubberBand = true;
            mode = CanvasInput::RubberBand;
            m_dragEnd = e.pos;
        }
        break;
    }
    case CanvasInput::DragHandle:
        if (!survived([&] {
                if (m_pickedArea && m_pickedArea->move(m_pickedHit, q))
                    recalcMask();
            }))
            mode = CanvasInput::Handled;
        break;
    case CanvasInput::PenStroke:
        // A stroke that runs out of memory is undone whole.
        if (!survived([&] { doPen(e.pos, m_pen, e.modifiers & Qt::ControlModifier, false); }))
            mode = CanvasInput::Handled;
        break;
    case CanvasInput::DropperDrag:
        doDropper(e.pos);
        break;
    default:
        break;
    }
    return mode;
}

void CanvasEdit::mouseRelease(const CanvasMouse& e, int mode)
{
    survived([&] { releaseAction(e, mode); });
    if (m_editor)
        emit updateUI();
}

void CanvasEdit::releaseAction(const CanvasMouse& e, int mode)
{
    switch (mode) {
    // A press that never became a drag is a click, and it clears the selection even when the mode
    // is add or subtract.
    case CanvasInput::SelectPress:
        editSelectNone();
        break;
    case CanvasInput::RubberBand: {
        const int l = int(std::min(m_dragStart.x(), m_dragEnd.x()));
        const int t = int(std::min(m_dragStart.y(), m_dragEnd.y()));
        // Both corners belong to the rectangle: a drag from x 10 to x 30 is 21 pixels wide. Taking
        // the smaller coordinate first allows a drag in any direction.
        const QRect screen(QPoint(l, t), QPoint(l + int(std::abs(m_dragStart.x() - m_dragEnd.x())),
                                                t + int(std::abs(m_dragStart.y() - m_dragEnd.y()))));
        m_rubberBand = false;
        addSelectArea(scr2obj(screen), options().selectType == 2 ? SelectArea::Subtract : SelectArea::Add);
        break;
    }
    case CanvasInput::PenStroke:
        endEdit();
        emit patternChanged();
        break;
    case CanvasInput::CenteringPress:
        // A click: the line's end comes with the next press.
        m_dragEnd = e.pos;
        m_centeringSet = true;
        break;
    case CanvasInput::CenteringDrag:
        m_dragEnd = e.pos;
        doCentering();
        break;
    case CanvasInput::LevelingPress:
        doLeveling(m_levelPoint);
        break;
    default:
        break;
    }
}

int CanvasEdit::keyPress(int key) const
{
    // Only names the mode. The work is done in keyRelease, so a key held down does not repeat it.
    if (key == Qt::Key_Escape)
        return CanvasInput::Escape;
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete)
        return CanvasInput::DeleteSelection;
    return CanvasInput::None;
}

void CanvasEdit::keyRelease(int mode)
{
    if (mode == CanvasInput::DeleteSelection) {
        survived([this] { doDelete(false); });
    } else if (mode == CanvasInput::Escape) {
        if (m_editor)
            m_editor->setTool(EditorTool::Pointer);
        editSelectNone();
    }
}
