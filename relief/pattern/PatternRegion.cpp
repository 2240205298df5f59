// A bitmap's area filled with a surface: the relief a region carving shows
// when its outline is given a texture or a generated surface. The result is
// cached like the other transforms, under the surface's texture, the scale,
// the origin and the rise.
#include "relief/pattern/Pattern.h"

#include "relief/surface/Surface.h"

#include <QImage>
#include <cmath>

namespace {
long roundHalfAway(double v)
{
    return long(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}
} // namespace

Pattern Pattern::region(const QelPtrToConst<Surface>& surface, float scale, int& x, int& y) const
{
    return region(surface, scale, x, y, 0.0f);
}

Pattern Pattern::region(const QelPtrToConst<Surface>& surface, float scale, int& x, int& y, float rise) const
{
    if (!data || data->isText() || !data->hasSamples())
        return *this;
    const Surface* s = surface.data();
    const int texture = s ? s->textureNumber : 0;
    const float interval = s ? s->interval : 1.0f;
    const QString op = QStringLiteral("rgn%1.%2.%3.%4.%5")
                           .arg(texture)
                           .arg(roundHalfAway(double(scale) * double(interval)))
                           .arg(x)
                           .arg(y)
                           .arg(QString::number(double(rise)));
    // A surface waiting for regeneration is computed afresh: what the cache
    // holds was made from its previous state.
    if (!(s && s->regenerate)) {
        Pattern hit = PatOpCache::find(op, *this);
        if (hit.data)
            return hit;
    }
    const long long start = Cache::getTimer();
    Pattern r;
    r.data = new Data(data->w, data->h, data, true);
    r.data->depth = MaxHeight;
    r.data->rise = rise > 0 ? rise : 0.1f;
    r.data->resolution = data->resolution;
    const uint16_t* mask = data->heights.get();
    uint16_t* out = r.data->heights.get();
    const size_t n = data->sampleCount();
    if (s && s->isValid()) {
        s->fill(out, data->w, data->h, scale, x, y, mask);
        QImage thumb(128, 128, QImage::Format_ARGB32);
        if (r.data->genThumbnail(thumb, 128) && s->type != Surface::Material)
            s->thumbnail = thumb;
    } else {
        for (size_t k = 0; k < n; ++k)
            out[k] = mask[k] ? 1 : 0;
    }
    PatOpCache::insert(op, *this, r, Cache::getTimer() - start);
    return r;
}
