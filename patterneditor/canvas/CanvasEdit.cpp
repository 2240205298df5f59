#include "patterneditor/canvas/CanvasEdit.h"

#include "foundation/io/Base32.h"
#include "patterneditor/canvas/BlurBase.h"
#include "patterneditor/canvas/CanvasUndo.h"

#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

const QRect emptyRect(QPoint(0, 0), QPoint(-1, -1));

// Rounding half away from zero.
int roundAway(float v)
{
    return int(v < 0 ? v - 0.5f : v + 0.5f);
}

// Bounds of the non-zero samples; empty (0, 0, -1, -1) when there are none
// (the pattern's own bounds give one sample then).
QRect nonZeroBounds(const Pattern& p)
{
    const Pattern::Data* d = p.data;
    if (!d || !d->heights || !d->w || !d->h)
        return emptyRect;
    const QRect b = findBounds(d->heights.get(), d->w, d->h);
    return b == QRect(0, 0, 1, 1) && !d->heights[0] ? emptyRect : b;
}

// The largest sample of a map (the scan stops at the full height).
int largestHeight(const Pattern::Data* d)
{
    int largest = 0;
    for (size_t i = 0, n = d->sampleCount(); i < n && largest < Pattern::MaxHeight; ++i)
        largest = std::max(largest, int(d->heights[i]));
    return largest;
}

// A zero-filled w x h pattern keeping name, depth and resolution of from.
Pattern blankLike(const Pattern& from, int w, int h)
{
    Pattern p(from.name);
    p.data = new Pattern::Data(w, h, from.data, true);
    if (from.data)
        p.data->depth = from.data->depth;
    return p;
}

// The layer padding: at least margin empty samples around the non-zero ones.
Pattern padded(const Pattern& p, int m)
{
    const Pattern::Data* d = p.data;
    const QRect b = nonZeroBounds(p);
    const int l = b.isEmpty() ? 0 : b.left(), t = b.isEmpty() ? 0 : b.top();
    const int r = b.isEmpty() ? -1 : b.right(), bo = b.isEmpty() ? -1 : b.bottom();
    const int padL = std::max(0, m - l), padR = std::max(0, r + m - d->w);
    const int padT = std::max(0, m - t), padB = std::max(0, bo + m - d->h);
    if (!padL && !padR && !padT && !padB)
        return p;
    Pattern out = blankLike(p, d->w + padL + padR, d->h + padT + padB);
    out.data->rise = d->rise;
    for (int y = 0; y < d->h; ++y)
        std::memcpy(out.data->heights.get() + size_t(y + padT) * out.data->w + padL,
                    d->heights.get() + size_t(y) * d->w, size_t(d->w) * 2);
    int maxV = 0;
    for (size_t i = 0; i < d->sampleCount(); ++i)
        maxV = std::max(maxV, int(d->heights[i]));
    out.data->depth = std::max(d->depth, maxV);
    return out;
}

} // namespace

CanvasEdit::CanvasEdit(PatternCanvasHost* editor, QObject* parent) : QObject(parent), m_editor(editor)
{
    // The first two identifiers are carried, never interpreted: a new
    // canvas gives both one stable value.
    Base32 stable;
    stable.fromUInt(1);
    firstId = secondId = stable.toString();
    artworkId = Base32::createUuid().toString();
}

CanvasEdit::~CanvasEdit()
{
    // A filter run writes into the layers from buffers of this canvas:
    // stop it before anything goes. The undo events point at the layers:
    // drop them next.
    m_filter.stop();
    if (m_levelWorker)
        m_levelWorker->wait();
    m_undo.clear();
}

CanvasEdit::PatternObj* CanvasEdit::addPattern(int x, int y, const Pattern& pattern, bool normalise)
{
    return new PatternObj(this, x, y, pattern, normalise);
}

CanvasEdit::PatternObj* CanvasEdit::addOpenedPattern(const Pattern& pattern)
{
    PatternObj* layer = addPattern(0, 0, pattern);
    const Pattern::Data* d = pattern.data;
    const Pattern::Data* now = layer->pattern().data;
    // A map of one byte per sample (depth at most 255) is on the 8-bit
    // scale: its full scale is what the canvas's full range stands for, as
    // the window set it. A 16-bit relief's depth is its largest height at
    // its rise and depth; the layer's heights were stretched over the full
    // range, so the depth scale is what keeps that depth.
    if (d && d->hasSamples() && d->depth > NarrowDepth && now && now->hasSamples()) {
        const double inches = double(largestHeight(d)) * double(d->rise) / double(d->depth);
        const int largest = largestHeight(now);
        if (largest > 0 && inches > 0)
            depthScale = float(inches * Pattern::MaxHeight / largest);
    }
    // A pattern without a relief gives no depth: what is painted on it
    // later stands on the canvas's own scale (never a rise of 0, which no
    // reader takes for a relief).
    if (!(depthScale > 0))
        depthScale = 0.25f;
    conformLayers();
    return layer;
}

CanvasEdit::PatternObj* CanvasEdit::addStoredPattern(int x, int y, const Pattern& pattern)
{
    return new PatternObj(this, x, y, pattern, false, false);
}

void CanvasEdit::registerLayer(EditObj* layer)
{
    m_layers.push_back(layer);
    m_owned.emplace_back(layer);
}

void CanvasEdit::forgetLayer(EditObj* layer)
{
    m_layers.erase(std::remove(m_layers.begin(), m_layers.end(), layer), m_layers.end());
    for (auto it = m_owned.begin(); it != m_owned.end(); ++it)
        if (it->get() == layer) {
            (void)it->release();
            m_owned.erase(it);
            break;
        }
    recalcSize();
}

CanvasEdit::PatternObj* CanvasEdit::firstPattern() const
{
    return m_layers.empty() ? nullptr : static_cast<PatternObj*>(m_layers.front());
}

int CanvasEdit::compositeAt(const QPoint& q) const
{
    const QPoint c = q - m_canvasRect.topLeft();
    const Pattern::Data* d = m_composite.data;
    if (!d || !d->heights || c.x() < 0 || c.y() < 0 || c.x() >= d->w || c.y() >= d->h)
        return 0;
    return d->heights[size_t(c.y()) * d->w + c.x()];
}

QRect CanvasEdit::compositeBounds() const
{
    return nonZeroBounds(m_composite);
}

std::function<void()>& CanvasEdit::beforeComposite()
{
    static std::function<void()> hook;
    return hook;
}

void CanvasEdit::recalcSize()
{
    QRect united;
    int res = 0;
    for (EditObj* layer : m_layers) {
        auto* p = static_cast<PatternObj*>(layer);
        if (p->pattern().data) {
            conformLayer(p->pattern().data);
            if (!res && p->pattern().data->resolution)
                res = p->pattern().data->resolution;
        }
        united = united.isNull() ? layer->rect() : (united | layer->rect());
    }
    if (united.isNull())
        united = emptyRect;
    if (united == m_canvasRect)
        return;
    // The view maps relative to where the canvas first lay, for good: a
    // canvas that grows or moves later does not move on the screen.
    if (m_canvasRect.isEmpty() && !united.isEmpty())
        m_viewOrigin = united.topLeft();
    m_canvasRect = united;
    // The old composite goes before the new one is made: the two never
    // take memory at once, and memory running out leaves none (made again
    // by the next change, see rebuildComposite).
    Pattern fresh(m_composite.name);
    m_composite = fresh;
    if (!united.isEmpty()) {
        if (const auto& hook = beforeComposite())
            hook();
        fresh.data = new Pattern::Data(united.width(), united.height(), nullptr, true);
        fresh.data->depth = Pattern::MaxHeight;
        fresh.data->resolution = res;
    }
    m_composite = fresh;
    recalcMask();
    renderArea(QRect(QPoint(0, 0), united.size()));
    emit canvasResized();
}

void CanvasEdit::conformLayer(Pattern::Data* d) const
{
    if (!d)
        return;
    d->depth = Pattern::MaxHeight;
    d->rise = depthScale;
    // The conform flag is for carvings that take a new pattern; a layer is
    // the editor's own, as a reader of the artwork file finds it.
    d->conform = false;
}

void CanvasEdit::conformLayers()
{
    for (EditObj* layer : m_layers)
        conformLayer(static_cast<PatternObj*>(layer)->pattern().data);
}

bool CanvasEdit::shareComposite()
{
    // One layer covering the canvas is its own composite: the samples are
    // shared, not copied on every change.
    const PatternObj* only = m_layers.size() == 1 ? firstPattern() : nullptr;
    Pattern::Data* d = only && only->rect() == m_canvasRect ? only->pattern().data : nullptr;
    if (d && d->heights) {
        if (m_composite.data != d) {
            const QString keep = m_composite.name;
            m_composite = only->pattern();
            m_composite.name = keep;
        }
        return true;
    }
    if (m_composite.data && m_composite.data->refCount > 1 && !m_canvasRect.isEmpty()) {
        // No longer one layer: a composite of its own again.
        Pattern fresh(m_composite.name);
        fresh.data = new Pattern::Data(m_canvasRect.width(), m_canvasRect.height(), m_composite.data, true);
        fresh.data->depth = Pattern::MaxHeight;
        m_composite = fresh;
        m_renderAll = true;
    }
    return false;
}

void CanvasEdit::renderArea(const QRect& area)
{
    if (shareComposite())
        return;
    Pattern::Data* c = m_composite.data;
    if (!c || !c->heights)
        return;
    const QRect a = (m_renderAll ? QRect(0, 0, c->w, c->h) : area) & QRect(0, 0, c->w, c->h);
    m_renderAll = false;
    if (a.isEmpty())
        return;
    // Where no layer lies the composite is empty (a layer that shrank or
    // moved leaves nothing behind). A later layer covers earlier ones where
    // it holds relief; its zeros (the margin around its relief, the empty
    // corners of a turned rectangle) cover nothing, so that no layer's
    // relief is lost under another's empty samples. Each layer is drawn
    // from its own map and never past it. The display draws this map.
    for (int y = a.top(); y <= a.bottom(); ++y)
        std::fill_n(c->heights.get() + size_t(y) * c->w + a.left(), a.width(), uint16_t(0));
    for (EditObj* layer : m_layers) {
        auto* p = static_cast<PatternObj*>(layer);
        const QRect lr =
            QRect(layer->rect().topLeft(), QSize(p->width(), p->height())).translated(-m_canvasRect.topLeft());
        const QRect in = a & lr;
        if (in.isEmpty() || !p->samples())
            continue;
        const int lw = p->width();
        for (int y = in.top(); y <= in.bottom(); ++y) {
            uint16_t* to = c->heights.get() + size_t(y) * c->w + in.left();
            const uint16_t* from = p->samples() + size_t(y - lr.top()) * lw + (in.left() - lr.left());
            for (int x = 0, n = in.width(); x < n; ++x)
                if (from[x])
                    to[x] = from[x];
        }
    }
}

void CanvasEdit::render(const QRect& area, bool)
{
    renderArea(area);
}

Pattern CanvasEdit::render(bool)
{
    Pattern::Data* c = m_composite.data;
    if (!c || !c->heights)
        return Pattern(m_composite);
    m_composite.name = name;
    renderArea(QRect(0, 0, c->w, c->h));
    // A composite shared with its only layer hands out a copy, so that its
    // depth and rise do not become the layer's.
    Pattern out(m_composite, true);
    c = out.data;
    const int largest = largestHeight(c);
    c->depth = std::max(1, largest);
    c->rise = float(largest) * depthScale / Pattern::MaxHeight;
    return out;
}

QString CanvasEdit::depthScaleRefusal(float k)
{
    return QStringLiteral("The canvas's depth scale would be %1 in, past what the artwork file takes (0 to %2 in).")
        .arg(QString::number(k), QString::number(Pattern::MaxRise));
}

double CanvasEdit::reliefDepth() const
{
    const Pattern::Data* c = m_composite.data;
    if (!c || !c->heights)
        return 0;
    return float(largestHeight(c)) * depthScale / Pattern::MaxHeight;
}

bool CanvasEdit::setReliefDepth(double inches, QString* why)
{
    const Pattern::Data* c = m_composite.data;
    const int largest = c && c->heights ? largestHeight(c) : 0;
    PatternObj* first = firstPattern();
    if (!first || largest <= 0 || !(inches > 0))
        return false;
    // The depth scale is what the full height stands for: the largest
    // height is to stand for the depth asked.
    const float k = float(inches * Pattern::MaxHeight / largest);
    if (k == depthScale)
        return false;
    // A shallow relief given a large depth: the full height would stand
    // for more than the artwork file takes.
    if (!Pattern::riseFault(k).isEmpty()) {
        if (why)
            *why = depthScaleRefusal(k);
        return false;
    }
    m_undo.checkPoint(QStringLiteral("Change Depth"));
    m_undo.add(new UndoEv2<float, float>(first, CanvasUndo::DepthScale, k, depthScale));
    depthScale = k;
    conformLayers();
    emit patternChanged();
    return true;
}

void CanvasEdit::beginEdit(const QString& editName)
{
    // Whether the file holds the canvas now: an edit that makes it past
    // the file's bounds (a stroke or a filter growing the relief past the
    // pattern limit) is then put back as it ends.
    m_editFits = extentRefusal({}, QString(), false).isEmpty();
    m_editWasModified = m_undo.isModified();
    m_editCheckpoint = m_undo.checkPoint(editName);
    m_editOpen = true;
    for (EditObj* layer : m_layers)
        layer->beginEdit(&m_undo);
}

void CanvasEdit::endEdit()
{
    if (m_editOpen && m_editFits) {
        const QString refusal = extentRefusal({}, QStringLiteral("The canvas's layers would"), false);
        if (!refusal.isEmpty()) {
            abandonEdit();
            emit patternChanged();
            emit editFailed(refusal);
            return;
        }
    }
    for (EditObj* layer : m_layers)
        layer->endEdit(&m_undo);
    m_editOpen = false;
    m_editCheckpoint = nullptr;
}

void CanvasEdit::abandonEdit()
{
    cancelFilter();
    m_filterRunning = false;
    revertEdit();
    forgetOpenEdit();
}

void CanvasEdit::forgetOpenEdit()
{
    if (m_editCheckpoint)
        m_undo.dropEmptyStep(m_editCheckpoint);
    if (m_editOpen)
        m_undo.setState(m_undo.canUndo(), m_undo.canRedo(), m_editWasModified);
    m_editOpen = false;
    m_editCheckpoint = nullptr;
}

void CanvasEdit::dropOpenEdit() noexcept
{
    // Not even the samples as they were fit: the edit is forgotten as it
    // stands, and the canvas shows what is left.
    m_editOpen = false;
    m_editCheckpoint = nullptr;
    rebuildComposite();
}

void CanvasEdit::rebuildComposite() noexcept
{
    const QPoint origin = m_viewOrigin;
    m_canvasRect = emptyRect;
    m_composite = Pattern(m_composite.name);
    try {
        recalcSize();
    } catch (const std::bad_alloc&) {
        // Made by the next change that finds the memory.
        m_canvasRect = emptyRect;
        m_composite = Pattern(m_composite.name);
    }
    m_viewOrigin = origin;
}

void CanvasEdit::revertEdit()
{
    // What the edit recorded besides pixels (replaced patterns, moved
    // layers) is undone and forgotten first.
    if (m_editCheckpoint && m_undo.cursor() > 0 && m_undo.eventAt(m_undo.cursor() - 1) != m_editCheckpoint)
        m_undo.undo(m_editCheckpoint, true);
    for (auto it = m_layers.rbegin(); it != m_layers.rend(); ++it)
        (*it)->revertEdit(&m_undo);
    for (EditObj* layer : m_layers)
        layer->update(layer->rect());
}

void CanvasEdit::beginWandEdit(const char* editName)
{
    if (m_wandDepth > 0) {
        ++m_wandDepth;
        return;
    }
    if (editName)
        m_undo.checkPoint(QString::fromLatin1(editName));
    if (m_wandMask.hasData()) {
        const QRect r = m_wandMask.data->rect;
        m_wandSnapshot = std::make_unique<DataCopy>();
        // The wand may write anywhere in the mask: save it whole.
        m_wandSnapshot->beginTouched(m_wandMask.data->values.data(), 2, r.width(), r.height());
        m_wandSnapshot->touch(QRect(0, 0, r.width(), r.height()));
    }
    m_wandDepth = 1;
}

void CanvasEdit::endWandEdit(bool active)
{
    if (m_wandDepth > 0 && --m_wandDepth == 0 && m_wandSnapshot) {
        m_wandSnapshot->end();
        if (!m_wandSnapshot->changed().isEmpty())
            m_undo.add(new UndoEv2<int, DataCopy*>(this, CanvasUndo::WandMask, m_maskGeneration,
                                                   m_wandSnapshot.release()));
        m_wandSnapshot.reset();
    }
    if (active != m_wandActive) {
        m_wandActive = active;
        m_undo.add(new UndoEv2<int, bool>(this, CanvasUndo::WandSelection, m_maskGeneration, active));
    }
}

// One user step back or forward; a step made only of wand records from
// before the canvas changed size is passed over to the next one. A step
// with other records too (a Trim dropping the selection, then changing the
// canvas's size) is a step of its own.
bool CanvasEdit::step(bool forward)
{
    bool onlyOldMask = false;
    do {
        m_oldMaskRecords = 0;
        const int from = m_undo.cursor();
        const bool ok = forward ? m_undo.canRedo() && m_undo.redo() : m_undo.canUndo() && m_undo.undo();
        if (!ok)
            return false;
        int records = 0;
        for (int i = std::min(from, m_undo.cursor()); i < std::max(from, m_undo.cursor()); ++i)
            records += m_undo.isCheckPoint(m_undo.eventAt(i)) ? 0 : 1;
        onlyOldMask = m_oldMaskRecords > 0 && m_oldMaskRecords == records;
    } while (onlyOldMask);
    emit patternChanged();
    emit updateUI();
    return true;
}

bool CanvasEdit::editUndo()
{
    return guardedStep(false);
}

bool CanvasEdit::editRedo()
{
    return guardedStep(true);
}

bool CanvasEdit::guardedStep(bool forward)
{
    // Each event is undone or done whole or not at all (see the layers'
    // undo): memory running out in the middle of a step leaves the events
    // before it done, which are then taken back to where the step began.
    const int start = m_undo.cursor();
    UndoEvent* at = start > 0 ? m_undo.eventAt(start - 1) : nullptr;
    const bool modified = m_undo.isModified();
    try {
        return step(forward);
    } catch (const std::bad_alloc&) {
        try {
            if (m_undo.cursor() < start)
                m_undo.redo(at);
            else if (m_undo.cursor() > start && at)
                m_undo.undo(at);
            else if (m_undo.cursor() > start)
                while (m_undo.cursor() > 0 && m_undo.undo()) {
                }
        } catch (const std::bad_alloc&) {
            // Left where the events could be taken back to.
        }
        m_undo.setState(m_undo.canUndo(), m_undo.canRedo(), modified);
        rebuildComposite();
        emit patternChanged();
        emit updateUI();
        emit editFailed(QString::fromLatin1(noMemoryText));
        return false;
    }
}

bool CanvasEdit::undo(UndoEvent* event, bool redo)
{
    if (event->code == CanvasUndo::LayerAdded) {
        auto* e = static_cast<UndoEv2<EditObj*, int>*>(event);
        showLayer(e->v1, e->v2, redo);
        return true;
    }
    if (event->code == CanvasUndo::WandMask) {
        auto* e = static_cast<UndoEv2<int, DataCopy*>*>(event);
        if (e->v1 != m_maskGeneration) {
            ++m_oldMaskRecords;
            return true;
        }
        if (!m_wandMask.hasData() || !e->v2->apply(m_wandMask.data->values.data()))
            return false;
    } else if (event->code == CanvasUndo::WandSelection) {
        auto* e = static_cast<UndoEv2<int, bool>*>(event);
        if (e->v1 != m_maskGeneration) {
            ++m_oldMaskRecords;
            return true;
        }
        m_wandActive = redo ? e->v2 : !e->v2;
    } else {
        return false;
    }
    recalcMask();
    return true;
}

void CanvasEdit::finalize(UndoEvent* event, bool undone)
{
    if (event->code == CanvasUndo::WandMask)
        delete static_cast<UndoEv2<int, DataCopy*>*>(event)->v2;
    // An added layer undone for good goes. The redo part is dropped from
    // its end: the events that name the layer, all later than its adding,
    // are gone already.
    if (event->code == CanvasUndo::LayerAdded && undone) {
        EditObj* layer = static_cast<UndoEv2<EditObj*, int>*>(event)->v1;
        if (std::find(m_layers.begin(), m_layers.end(), layer) == m_layers.end())
            m_owned.erase(std::remove_if(m_owned.begin(), m_owned.end(),
                                         [layer](const std::unique_ptr<EditObj>& o) { return o.get() == layer; }),
                          m_owned.end());
    }
}

void CanvasEdit::showLayer(EditObj* layer, int index, bool shown)
{
    const auto at = std::find(m_layers.begin(), m_layers.end(), layer);
    if (shown == (at != m_layers.end()))
        return;
    // Taken off the list, the layer stays the canvas's (for its redo).
    if (shown)
        m_layers.insert(m_layers.begin() + std::clamp<std::ptrdiff_t>(index, 0, std::ptrdiff_t(m_layers.size())),
                        layer);
    else
        m_layers.erase(at);
    try {
        recalcSize();
        layer->update(layer->rect());
    } catch (const std::bad_alloc&) {
        // Not done: the list as it was (the composite is made again by the
        // step's guard).
        if (shown)
            m_layers.erase(std::find(m_layers.begin(), m_layers.end(), layer));
        else
            m_layers.insert(m_layers.begin() + std::clamp<std::ptrdiff_t>(index, 0, std::ptrdiff_t(m_layers.size())),
                            layer);
        throw;
    }
}

void CanvasEdit::addSelectArea(const QRect& rect, SelectArea::Type type)
{
    m_areas.push_back(std::make_unique<SelectArea>(rect, type));
    recalcMask();
}

void CanvasEdit::recalcMask()
{
    if (!m_wandMask.hasData() || m_wandMask.data->rect != m_canvasRect) {
        m_wandMask = m_canvasRect.isEmpty() ? Mask() : Mask(m_canvasRect);
        ++m_maskGeneration;
        m_wandActive = false;
    }
    if (m_areas.empty() && !m_wandActive) {
        m_selection = Mask();
    } else {
        if (!m_selection.hasData() || m_selection.data->rect != m_canvasRect)
            m_selection = Mask(m_canvasRect);
        if (m_selection.hasData()) {
            if (m_wandMask.hasData() && m_wandActive)
                m_selection.data->values = m_wandMask.data->values;
            else
                std::fill(m_selection.data->values.begin(), m_selection.data->values.end(), 0);
        }
        for (const auto& area : m_areas)
            area->updateMask(m_selection);
    }
    emit selectionChanged();
}

QPoint CanvasEdit::scr2obj(int x, int y, const CanvasViewport& v)
{
    const float s = v.scale > 0 ? v.scale : 1.0f;
    return QPoint(v.originX + roundAway((float(x) - 0.5f * v.width - float(v.panX)) / s),
                  v.originY + roundAway((float(y) - 0.5f * v.height - float(v.panY)) / s));
}

QPoint CanvasEdit::obj2scr(int x, int y, const CanvasViewport& v)
{
    return QPoint(roundAway(0.5f * v.width + float(v.panX) + float(x - v.originX) * v.scale),
                  roundAway(0.5f * v.height + float(v.panY) + float(y - v.originY) * v.scale));
}

QRect CanvasEdit::scr2obj(const QRect& r) const
{
    return QRect(scr2obj(r.topLeft()), scr2obj(r.bottomRight()));
}

QRect CanvasEdit::obj2scr(const QRect& r) const
{
    return QRect(obj2scr(r.topLeft()), obj2scr(r.bottomRight()));
}

// ---- layers ----

void CanvasEdit::EditObj::setRect(const QRect& r, Undo* undo)
{
    if (undo)
        undo->add(new UndoEv2<QRect, QRect>(this, CanvasUndo::LayerRect, r, m_rect));
    m_rect = r;
    m_canvas->recalcSize();
}

void CanvasEdit::EditObj::update(const QRect& r)
{
    if (r.isEmpty())
        return;
    const QRect c = r & m_canvas->m_canvasRect;
    m_canvas->renderArea(c.translated(-m_canvas->m_canvasRect.topLeft()));
    emit m_canvas->areaChanged(r.adjusted(-1, -1, 1, 1));
}

void CanvasEdit::EditObj::update()
{
    if (m_rect != m_drawn)
        m_canvas->recalcSize();
    update(m_rect | m_drawn);
    m_drawn = m_rect;
}

bool CanvasEdit::EditObj::undo(UndoEvent* event, bool redo)
{
    if (event->code == CanvasUndo::LayerRect) {
        auto* e = static_cast<UndoEv2<QRect, QRect>*>(event);
        const QRect was = m_rect;
        m_rect = redo ? e->v1 : e->v2;
        try {
            m_canvas->recalcSize();
            update();
        } catch (const std::bad_alloc&) {
            // Not done: the event stays where it was.
            m_rect = was;
            throw;
        }
        return true;
    }
    if (event->code == CanvasUndo::DepthScale) {
        auto* e = static_cast<UndoEv2<float, float>*>(event);
        m_canvas->depthScale = redo ? e->v1 : e->v2;
        m_canvas->conformLayers();
        return true;
    }
    return false;
}

CanvasEdit::PatternObj::PatternObj(CanvasEdit* canvas, int x, int y, const Pattern& pattern, bool normalise,
                                   bool pad)
    : EditObj(PatternLayer, canvas), m_pattern(pattern, true)
{
    m_pattern.detach();
    if (m_pattern.data && m_pattern.data->hasSamples()) {
        if (normalise)
            m_pattern.data->fix(false, 100);
        if (pad && canvas->padding)
            m_pattern = padded(m_pattern, canvas->paddingMargin);
    }
    canvas->conformLayer(m_pattern.data);
    m_kept = Pattern(m_pattern, true);
    m_rect = QRect(x, y, width(), height());
    // Registered once its maps are made; memory running out as the canvas
    // takes it leaves the canvas without it (the layer is not made).
    canvas->registerLayer(this);
    try {
        update();
    } catch (const std::bad_alloc&) {
        canvas->forgetLayer(this);
        throw;
    }
}

CanvasEdit::PatternObj::~PatternObj() = default;

uint16_t* CanvasEdit::PatternObj::writable(const QRect& r)
{
    if (m_snapshot)
        m_snapshot->touch(r);
    return m_pattern.data ? m_pattern.data->heights.get() : nullptr;
}

void CanvasEdit::PatternObj::original(const QRect& r, uint16_t* out) const
{
    if (m_snapshot && m_snapshot->snapshotting()) {
        m_snapshot->original(r, out);
        return;
    }
    for (int y = r.top(); y <= r.bottom(); ++y)
        std::memcpy(out + size_t(y - r.top()) * r.width(), samples() + size_t(y) * width() + r.left(),
                    size_t(r.width()) * 2);
}

int CanvasEdit::PatternObj::originalAt(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width() || y >= height())
        return 0;
    uint16_t v = 0;
    original(QRect(x, y, 1, 1), &v);
    return v;
}

void CanvasEdit::PatternObj::setPattern(const Pattern& p, Undo* undo)
{
    setPattern(p, m_rect.topLeft(), undo);
}

void CanvasEdit::PatternObj::setPattern(const Pattern& p, const QPoint& at, Undo* undo)
{
    // The layer's own copy of the new samples, and the event holding the
    // old ones with their place (the layer gives them up: nothing more is
    // copied), made before anything changes. Map and place change as one,
    // here and in undo and redo.
    Pattern fresh(p, true);
    const QRect place(at, fresh.data ? QSize(fresh.data->w, fresh.data->h) : QSize(0, 0));
    if (undo)
        undo->add(new UndoEv2<CanvasUndo::LayerMap, CanvasUndo::LayerMap>(
            this, CanvasUndo::LayerPattern, CanvasUndo::LayerMap{Pattern(), place},
            CanvasUndo::LayerMap{m_pattern, m_rect}));
    m_pattern = fresh;
    fresh = Pattern();
    m_rect = place;
    m_canvas->conformLayer(m_pattern.data);
    restartSnapshot();
    m_canvas->recalcSize();
    update();
}

void CanvasEdit::PatternObj::trade(CanvasUndo::LayerMap& incoming, CanvasUndo::LayerMap& outgoing)
{
    outgoing.pattern = m_pattern;
    m_pattern = incoming.pattern;
    incoming.pattern = Pattern();
    m_rect = incoming.rect;
    m_canvas->conformLayer(m_pattern.data);
    restartSnapshot();
}

void CanvasEdit::PatternObj::restartSnapshot()
{
    if (m_snapshot && m_snapshot->snapshotting())
        m_snapshot->beginTouched(samples(), 2, width(), height());
}

void CanvasEdit::PatternObj::beginEdit(Undo*)
{
    if (!m_snapshot)
        m_snapshot = std::make_unique<DataCopy>();
    m_snapshot->beginTouched(samples(), 2, width(), height());
}

void CanvasEdit::PatternObj::revertEdit(Undo*)
{
    if (m_snapshot && m_pattern.data)
        m_snapshot->revert(m_pattern.data->heights.get());
}

void CanvasEdit::PatternObj::endEdit(Undo* undo)
{
    if (!m_snapshot)
        return;
    m_snapshot->end();
    if (m_snapshot->changed().isEmpty())
        return;
    undo->add(new UndoEv1<DataCopy*>(this, CanvasUndo::LayerPixels, m_snapshot.release()));
}

bool CanvasEdit::PatternObj::undo(UndoEvent* event, bool redo)
{
    if (event->code == CanvasUndo::LayerPixels) {
        auto* copy = static_cast<UndoEv1<DataCopy*>*>(event)->v1;
        if (!m_pattern.data || copy->width() != width() || copy->height() != height() ||
            !copy->apply(m_pattern.data->heights.get()))
            return false;
        update(copy->changed().translated(m_rect.topLeft()));
        return true;
    }
    if (event->code == CanvasUndo::LayerPattern) {
        // The event holds the map the layer does not: the two change
        // places, the layer taking the map's place with it (nothing is
        // copied, so undoing never runs out of memory; the layer's
        // samples, changed in place, are the event's no more).
        auto* e = static_cast<UndoEv2<CanvasUndo::LayerMap, CanvasUndo::LayerMap>*>(event);
        CanvasUndo::LayerMap& incoming = redo ? e->v1 : e->v2;
        CanvasUndo::LayerMap& outgoing = redo ? e->v2 : e->v1;
        trade(incoming, outgoing);
        try {
            // The canvas's rectangle follows the layer's, whatever was
            // drawn last (a change that ran out of memory drew nothing).
            m_canvas->recalcSize();
            update();
        } catch (const std::bad_alloc&) {
            // Not done: the layer as it was, the event with it.
            trade(outgoing, incoming);
            throw;
        }
        return true;
    }
    return EditObj::undo(event, redo);
}

void CanvasEdit::PatternObj::finalize(UndoEvent* event, bool)
{
    if (event->code == CanvasUndo::LayerPixels)
        delete static_cast<UndoEv1<DataCopy*>*>(event)->v1;
}
