#pragma once
// A canvas driven as the window will drive it: a host holding the tool
// options, a view in which widget pixels are canvas samples, and patterns
// built sample by sample; the layers' states, and the checks that every
// layer's place is its map's size and the composite the layers drawn.
#include "patterneditor/canvas/CanvasEdit.h"

#include <QObject>
#include <algorithm>
#include <functional>
#include <vector>

namespace canvastest {

class Host : public PatternCanvasHost
{
public:
    ToolOptions options;
    int heightSet = -1;
    bool heightAll = false;
    int toolSet = -1;
    QString status;

    ToolOptions toolOptions() const override { return options; }
    void setToolHeight(int h, bool all) override
    {
        heightSet = h;
        heightAll = all;
    }
    void setTool(int t) override { toolSet = t; }
    void setStatus(const QString& s) override { status = s; }
    void setProgress(int done, int total) override
    {
        progressDone = done;
        progressTotal = total;
    }
    int progressDone = -1, progressTotal = -1;
};

// A layer's place and samples, as an edit and its undo may change them.
struct LayerState
{
    QRect rect;
    std::vector<uint16_t> samples;
    bool operator==(const LayerState&) const = default;
};

inline std::vector<LayerState> layerStates(const CanvasEdit& c)
{
    std::vector<LayerState> out;
    for (const CanvasEdit::EditObj* l : c.layers()) {
        const auto* p = static_cast<const CanvasEdit::PatternObj*>(l);
        out.push_back(
            {l->rect(), std::vector<uint16_t>(p->samples(), p->samples() + size_t(p->width()) * size_t(p->height()))});
    }
    return out;
}

// Whether every layer's place is its map's size.
inline bool mapsAndPlacesAgree(const CanvasEdit& c)
{
    for (const CanvasEdit::EditObj* l : c.layers()) {
        const auto* p = static_cast<const CanvasEdit::PatternObj*>(l);
        if (l->rect().size() != QSize(p->width(), p->height()))
            return false;
    }
    return true;
}

// Counts the redraws of a canvas (each change of an area or of its size)
// that find a layer whose place is not its map's size: one drawn so reads
// past its map.
struct AgreementWatch
{
    explicit AgreementWatch(const CanvasEdit& c)
    {
        const auto look = [this, &c] { disagreements += !mapsAndPlacesAgree(c); };
        QObject::connect(&c, &CanvasEdit::areaChanged, &context, look);
        QObject::connect(&c, &CanvasEdit::canvasResized, &context, look);
    }
    QObject context;
    int disagreements = 0;
};

// The rectangle the layers span.
inline QRect layersSpan(const CanvasEdit& c)
{
    QRect span;
    for (const CanvasEdit::EditObj* l : c.layers())
        span = span.isNull() ? l->rect() : span | l->rect();
    return span;
}

// The composite drawn apart from the canvas: the layers in order over the
// rectangle they span, zero where none lies.
inline std::vector<uint16_t> drawnLayers(const CanvasEdit& c)
{
    const QRect span = layersSpan(c);
    std::vector<uint16_t> out(size_t(std::max(0, span.width())) * size_t(std::max(0, span.height())), 0);
    for (const CanvasEdit::EditObj* l : c.layers()) {
        const auto* p = static_cast<const CanvasEdit::PatternObj*>(l);
        const QRect r = l->rect().translated(-span.topLeft());
        for (int y = 0; y < p->height(); ++y)
            std::copy(p->samples() + size_t(y) * size_t(p->width()), p->samples() + size_t(y + 1) * size_t(p->width()),
                      out.begin() + std::ptrdiff_t(size_t(y + r.top()) * size_t(span.width()) + size_t(r.left())));
    }
    return out;
}

// Whether the canvas spans its layers and its composite is them drawn.
inline bool compositeIsTheLayers(const CanvasEdit& c)
{
    const Pattern::Data* d = c.composite().data;
    if (c.layers().empty())
        return c.canvasRect().isEmpty();
    const std::vector<uint16_t> drawn = drawnLayers(c);
    return c.canvasRect() == layersSpan(c) && d && d->heights && d->w == c.canvasRect().width() &&
           d->sampleCount() == drawn.size() && std::equal(drawn.begin(), drawn.end(), d->heights.get());
}

inline Pattern makePattern(int w, int h, const std::function<int(int, int)>& f)
{
    Pattern p(QStringLiteral("test"));
    p.data = new Pattern::Data(w, h, nullptr, true);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.data->heights[size_t(y) * w + x] = uint16_t(f(x, y));
    return p;
}

// A canvas without layer padding whose widget pixel (x, y) is canvas
// sample (x, y), holding one layer of w x h made by f.
struct TestCanvas
{
    Host host;
    CanvasEdit canvas{&host};
    CanvasEdit::PatternObj* layer = nullptr;

    TestCanvas(int w, int h, const std::function<int(int, int)>& f)
    {
        canvas.padding = false;
        CanvasViewport v;
        v.width = v.height = 8000;
        v.panX = v.panY = -4000;
        canvas.setViewport(v);
        layer = canvas.addPattern(0, 0, makePattern(w, h, f));
    }

    std::vector<uint16_t> samples() const
    {
        return std::vector<uint16_t>(layer->samples(), layer->samples() + size_t(layer->width()) * layer->height());
    }
    int at(int x, int y) const { return layer->samples()[size_t(y) * layer->width() + x]; }
    void press(QPoint p, Qt::KeyboardModifiers m = {}) { mode = canvas.mousePress({p, Qt::LeftButton, m}); }
    void move(QPoint p, Qt::KeyboardModifiers m = {}) { canvas.mouseMove({p, Qt::LeftButton, m}, mode); }
    void release(QPoint p) { canvas.mouseRelease({p, Qt::LeftButton, {}}, mode); }
    void click(QPoint p)
    {
        press(p);
        release(p);
    }
    int mode = 0;
};

} // namespace canvastest
