#pragma once
// A canvas driven as the window will drive it: a host holding the tool
// options, a view in which widget pixels are canvas samples, and patterns
// built sample by sample; the layers' states, and the checks that every
// layer's place is its map's size and the composite the layers drawn.
#include "patterneditor/canvas/CanvasEdit.h"

#include <QObject>
#include <algorithm>
#include <climits>
#include <functional>
#include <tuple>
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
// rectangle they span, zero where none lies, a later layer's relief over
// what the earlier ones hold and its zeros over nothing.
inline std::vector<uint16_t> drawnLayers(const CanvasEdit& c)
{
    const QRect span = layersSpan(c);
    std::vector<uint16_t> out(size_t(std::max(0, span.width())) * size_t(std::max(0, span.height())), 0);
    for (const CanvasEdit::EditObj* l : c.layers()) {
        const auto* p = static_cast<const CanvasEdit::PatternObj*>(l);
        const QRect r = l->rect().translated(-span.topLeft());
        for (int y = 0; y < p->height(); ++y)
            for (int x = 0; x < p->width(); ++x)
                if (const uint16_t v = p->samples()[size_t(y) * size_t(p->width()) + size_t(x)])
                    out[size_t(y + r.top()) * size_t(span.width()) + size_t(x + r.left())] = v;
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

// How many samples of the layers' relief no later layer's relief lies
// over, layer by layer: each is a sample of the relief shown and saved.
inline std::vector<qint64> samplesShownOfEachLayer(const CanvasEdit& c)
{
    const QRect span = layersSpan(c);
    std::vector<int> top(size_t(std::max(0, span.width())) * size_t(std::max(0, span.height())), -1);
    for (size_t i = 0; i < c.layers().size(); ++i) {
        const auto* p = static_cast<const CanvasEdit::PatternObj*>(c.layers()[i]);
        const QRect r = p->rect().translated(-span.topLeft());
        for (int y = 0; y < p->height(); ++y)
            for (int x = 0; x < p->width(); ++x)
                if (p->samples()[size_t(y) * size_t(p->width()) + size_t(x)])
                    top[size_t(y + r.top()) * size_t(span.width()) + size_t(x + r.left())] = int(i);
    }
    std::vector<qint64> shown(c.layers().size(), 0);
    for (const int i : top)
        if (i >= 0)
            ++shown[size_t(i)];
    return shown;
}

// The relief the saving roads take (a pattern file, a picture, the
// library, the 3D view; getPattern(true)) is the layers drawn, cut to
// their relief: the same samples, none lost under another layer.
inline bool savedReliefIsTheLayers(CanvasEdit& c)
{
    const std::vector<uint16_t> drawn = drawnLayers(c);
    const QRect span = layersSpan(c);
    QRect relief;
    for (int y = 0; y < span.height(); ++y)
        for (int x = 0; x < span.width(); ++x)
            if (drawn[size_t(y) * size_t(span.width()) + size_t(x)])
                relief |= QRect(x, y, 1, 1);
    const Pattern saved = c.getPattern(true);
    const Pattern::Data* d = saved.data;
    if (relief.isEmpty())
        return !d || !d->heights || std::all_of(d->heights.get(), d->heights.get() + d->sampleCount(),
                                                [](uint16_t v) { return v == 0; });
    if (!d || !d->heights || QSize(d->w, d->h) != relief.size())
        return false;
    for (int y = 0; y < d->h; ++y)
        for (int x = 0; x < d->w; ++x)
            if (d->heights[size_t(y) * size_t(d->w) + size_t(x)] !=
                drawn[size_t(y + relief.top()) * size_t(span.width()) + size_t(x + relief.left())])
                return false;
    return true;
}

// Each layer's relief as canvas places and heights, in order: what a turn
// and its opposite bring back.
struct PlacedRelief
{
    std::vector<std::vector<std::tuple<int, int, uint16_t>>> layers;
    bool operator==(const PlacedRelief&) const = default;
};

inline PlacedRelief placedRelief(const CanvasEdit& c)
{
    PlacedRelief out;
    for (const CanvasEdit::EditObj* l : c.layers()) {
        const auto* p = static_cast<const CanvasEdit::PatternObj*>(l);
        auto& samples = out.layers.emplace_back();
        for (int y = 0; y < p->height(); ++y)
            for (int x = 0; x < p->width(); ++x)
                if (const uint16_t v = p->samples()[size_t(y) * size_t(p->width()) + size_t(x)])
                    samples.emplace_back(l->rect().left() + x, l->rect().top() + y, v);
    }
    return out;
}

// A quarter turn (q anticlockwise quarters on the screen) of canvas
// sample (x, y), about the origin.
inline std::tuple<int, int, uint16_t> quarterTurned(const std::tuple<int, int, uint16_t>& s, int q)
{
    const auto [x, y, v] = s;
    switch (q & 3) {
    case 1: return {y, -x - 1, v};
    case 2: return {-x - 1, -y - 1, v};
    case 3: return {-y - 1, x, v};
    default: return s;
    }
}

// Whether the relief after a quarter turn is the relief before turned as
// one picture: every layer's samples turned about one point, the same for
// all (moved as a whole so that the lowest corners meet).
inline bool turnedAsOne(const PlacedRelief& before, const PlacedRelief& after, int q)
{
    if (before.layers.size() != after.layers.size())
        return false;
    PlacedRelief turned;
    int minX = INT_MAX, minY = INT_MAX, afterX = INT_MAX, afterY = INT_MAX;
    for (size_t i = 0; i < before.layers.size(); ++i) {
        auto& layer = turned.layers.emplace_back();
        for (const auto& s : before.layers[i]) {
            layer.push_back(quarterTurned(s, q));
            minX = std::min(minX, std::get<0>(layer.back()));
            minY = std::min(minY, std::get<1>(layer.back()));
        }
        for (const auto& s : after.layers[i]) {
            afterX = std::min(afterX, std::get<0>(s));
            afterY = std::min(afterY, std::get<1>(s));
        }
    }
    PlacedRelief sorted = after;
    for (size_t i = 0; i < turned.layers.size(); ++i) {
        for (auto& [x, y, v] : turned.layers[i]) {
            x += afterX - minX;
            y += afterY - minY;
        }
        std::sort(turned.layers[i].begin(), turned.layers[i].end());
        std::sort(sorted.layers[i].begin(), sorted.layers[i].end());
    }
    return turned == sorted;
}

// The middle of a layer's relief on the canvas, in half samples.
inline QPoint reliefMiddle(const CanvasEdit::PatternObj* p)
{
    QRect b;
    for (int y = 0; y < p->height(); ++y)
        for (int x = 0; x < p->width(); ++x)
            if (p->samples()[size_t(y) * size_t(p->width()) + size_t(x)])
                b |= QRect(x, y, 1, 1);
    b.translate(p->rect().topLeft());
    return QPoint(2 * b.left() + b.width(), 2 * b.top() + b.height());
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
