// The level tweak (levelling the relief against a tilted plane, previewed
// from the levelling dialog) and the rotation a centering line asks for.
#include "patterneditor/canvas/CanvasEdit.h"

#include "patterneditor/canvas/CanvasUndo.h"
#include "relief/pattern/Filter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <random>

namespace {
enum LevelFlags : unsigned char { TopClipping = 1, BottomClipping = 2, Dithering = 4 };
}

double CanvasEdit::PatternObj::levelWedge(const Plane3d& plane, int offset, unsigned char flags, const Mask& mask,
                                          Undo* undo)
{
    const int w = width(), h = height();
    if (!samples() || !w || !h || plane.c == 0)
        return 0;
    const uint16_t* s = samples();
    // Each sample less the plane's height there plus its height at the
    // first point and the offset.
    std::vector<int> v(size_t(w) * h);
    long long lo = INT_MAX, hi = INT_MIN;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y) * w + x;
            int value = s[i];
            if (s[i] && (!mask.hasData() || mask.selects(x, y)))
                value = int(offset + plane.p1.z + (plane.a * x + plane.b * y + plane.d) / plane.c + s[i]);
            v[i] = value;
            lo = std::min<long long>(lo, value);
            hi = std::max<long long>(hi, value);
        }
    const long long lift = (flags & BottomClipping) ? 0 : -lo;
    if (flags & BottomClipping)
        lo = 0;
    if (flags & TopClipping)
        hi = Pattern::MaxHeight;
    const double base = std::trunc(double(lift) + 1);
    // A flat result (hi = lo) keeps the scale of one step.
    const double scale = double(Pattern::MaxHeight) / double(std::max<long long>(hi - lo, 1));
    Pattern out(m_pattern, true);
    uint16_t* o = out.data->heights.get();
    std::minstd_rand random(12345);
    const size_t n = v.size();
    for (size_t k = 0; k < n; ++k) {
        if ((flags & Dithering) && k + 2 < n && v[k + 1] != 0)
            v[k + 1] -= int(random() & 1);
        int z;
        if (s[k] == 0 || v[k] < lo)
            z = 0;
        else if (v[k] > hi)
            z = int(hi);
        else
            z = int(scale * (base + v[k]));
        o[k] = uint16_t(std::clamp(z, 0, int(Pattern::MaxHeight)));
    }
    setPattern(out, undo);
    return 2 - scale;
}

void CanvasEdit::doLeveling(const QPoint& c)
{
    PatternObj* first = firstPattern();
    if (!first)
        return;
    beginEdit(QStringLiteral("Apply Leveling"));
    m_levelingOpen = true;
    m_levelStartRise = 0;
    m_levelStartScale = depthScale;
    const int z = compositeAt(c + m_canvasRect.topLeft());
    const int bandLow = z >= 1 ? ((z * 254 - 254) / 16383 + 1) & 255 : 0;
    const QRect bounds = compositeBounds();
    // A horizontal plane through the point, as three points of it.
    const Plane3d plane(Point3d<double>(c.x(), c.y(), z), Point3d<double>(bounds.right(), c.y(), z),
                        Point3d<double>(c.x(), bounds.bottom(), z));
    emit levelingRequested(plane, bounds, resolution, bandLow);
}

void CanvasEdit::applyLeveling(const Leveling& values, bool finished)
{
    PatternObj* layer = firstPattern();
    if (!layer || !m_levelingOpen)
        return;
    const Mask seen = [&] {
        Mask m = m_selection;
        m.dx = layer->rect().left();
        m.dy = layer->rect().top();
        return m;
    }();
    if (m_levelStartRise > 0)
        revertEdit(); // each preview starts from the samples as they were
    else
        m_levelStartRise = layer->pattern().data->rise;
    auto recomputeScale = [&] {
        const Pattern::Data* d = layer->pattern().data;
        int largest = 0;
        for (size_t i = 0; i < d->sampleCount(); ++i)
            largest = std::max(largest, int(d->heights[i]));
        if (largest > 0) {
            const float k = float(Pattern::MaxHeight) * d->rise / float(largest);
            if (std::fabs(k - depthScale) > 0.001f)
                depthScale = k;
        }
    };
    if (values.cancelled) {
        layer->pattern().data->rise = m_levelStartRise;
        recomputeScale();
    } else {
        const unsigned char flags = (values.topClipping ? TopClipping : 0) |
                                    (values.bottomClipping ? BottomClipping : 0) | (values.dithering ? Dithering : 0);
        const double k = layer->levelWedge(values.plane, values.offset, flags, seen, &m_undo);
        if (k > 0) {
            const Pattern copy(layer->pattern(), true);
            Filter::apply(Filter::RoundEdges, 100, copy.data->heights.get(),
                          layer->writable(QRect(0, 0, layer->width(), layer->height())), layer->width(),
                          layer->height(), seen, nullptr);
            layer->pattern().data->rise = float(m_levelStartRise * k);
            recomputeScale();
        }
    }
    conformLayers();
    layer->update(layer->rect());
    if (finished && values.cancelled) {
        // The samples are back as they were: a cancelled levelling leaves
        // no step behind.
        depthScale = m_levelStartScale;
        conformLayers();
        if (m_editCheckpoint)
            m_undo.dropEmptyStep(m_editCheckpoint);
        m_editOpen = false;
        m_editCheckpoint = nullptr;
    } else if (finished) {
        // Undo brings back the depth scale the levelling started from.
        m_undo.add(new UndoEv2<float, float>(layer, CanvasUndo::DepthScale, depthScale, m_levelStartScale));
        endEdit();
    }
    if (finished) {
        m_levelingOpen = false;
        if (m_editor)
            m_editor->setTool(EditorTool::Pointer);
        emit levelingFinished();
        emit patternChanged();
    }
}

float CanvasEdit::centeringAngle(const QPointF& start, const QPointF& end)
{
    double theta = std::atan2(start.y() - end.y(), start.x() - end.x()) * 57.29577951308232;
    if (theta < 0)
        theta += 180;
    const double r = theta <= 45 ? -theta : theta <= 135 ? 90 - theta : 180 - theta;
    return float(-r);
}
