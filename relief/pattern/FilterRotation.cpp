// The filter's job rotation: the turned square measured without being made,
// then only the rectangle of its non-zero samples made, row by row, each
// sample as Filter::rotate makes it (the positions a row reads summed as it
// sums them, told by SteppedFloat without making the additions).
#include "relief/pattern/Filter.h"
#include "relief/pattern/SteppedFloat.h"

#include "foundation/threads/ParallelFor.h"

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>

using patterntransform::SteppedFloat;

void Filter::RotateInfo::measure(float degrees)
{
    output.reset();
    const double cx = centreX, cy = centreY;
    const double phi = std::atan2(cy, cx) + degrees * 0.017453292519943295;
    const double rho = std::hypot(cx, cy);
    shiftX = int(std::lround(std::cos(phi) * rho)) - centreX;
    shiftY = int(std::lround(std::sin(phi) * rho)) - centreY;
    outputWidth = outputHeight = int(std::sqrt(double(width) * width + double(height) * height)) + 1;
    bounds = source && width > 0 && height > 0 ? Filter::rotatedBounds(degrees, source, width, height) : QRect();
}

uint16_t* Filter::RotateInfo::makeOutput(int w, int h, int sx, int sy)
{
    // Every sample is written by the rotation: the buffer is not cleared
    // first (which would touch every page twice).
    output.reset(new uint16_t[size_t(std::max(0, w)) * size_t(std::max(0, h)) + 1]);
    outputWidth = w;
    outputHeight = h;
    bounds = QRect(0, 0, w, h);
    shiftX = sx;
    shiftY = sy;
    return output.get();
}

void Filter::rotate(float degrees, RotateInfo* job, Filter* owner)
{
    if (!job)
        return;
    job->measure(degrees);
    const QRect box = job->bounds;
    if (!box.isEmpty()) {
        const int side = job->outputWidth;
        uint16_t* out = job->makeOutput(box.width(), box.height(), job->shiftX, job->shiftY);
        job->outputWidth = job->outputHeight = side;
        job->bounds = box;
        if (!rotateBox(degrees, job->source, job->width, job->height, side, side, box, out, owner))
            return;
    }
    if (owner && !owner->m_cancel)
        QCoreApplication::postEvent(owner, new ResultEvent(owner->m_generation));
}

namespace {

// A row's run of a chain holding index i, from `from` on.
size_t runAt(const std::vector<SteppedFloat::Run>& runs, size_t from, int i)
{
    while (from + 1 < runs.size() && runs[from + 1].first <= i)
        ++from;
    return from;
}

} // namespace

bool Filter::rotateBox(float degrees, const uint16_t* source, int w, int h, int W, int H, const QRect& box,
                       uint16_t* out, Filter* owner)
{
    if (box.isEmpty())
        return true;
    // The starts of the rows down to the box's last, summed one row at a
    // time as rotate() sums them.
    const TurnSteps t = turnSteps(degrees, w, h, W, H);
    std::vector<float> us(size_t(box.bottom()) + 1), vs(size_t(box.bottom()) + 1);
    float rowU = t.rowU, rowV = t.rowV;
    for (int row = 0; row <= box.bottom(); ++row, rowU += t.s, rowV += t.c) {
        us[size_t(row)] = rowU;
        vs[size_t(row)] = rowV;
    }
    const int rows = box.height(), n = box.right() + 1;
    if (owner) {
        owner->m_progressTotal = std::max(1, rows);
        owner->m_progressDone = 0;
    }
    const SteppedFloat alongU(t.s2), alongV(t.c2);
    // Bands of rows on several threads, a thread being worth starting for
    // a quarter of a million samples; each keeps the runs of its row.
    constexpr int band = 32;
    const int bands = (rows + band - 1) / band;
    const int workers = int(std::clamp<size_t>((size_t(box.width()) * size_t(rows)) >> 18, 1,
                                               size_t(std::min(QelParallel::threads(), bands))));
    std::vector<std::vector<SteppedFloat::Run>> runsU(static_cast<size_t>(workers)), runsV(static_cast<size_t>(workers));
    std::atomic<bool> stopped{false}, outOfMemory{false};
    QelParallel::forEach(
        bands,
        [&](int worker, int index) {
            if (stopped || (owner && owner->m_cancel)) {
                stopped = true;
                return;
            }
            std::vector<SteppedFloat::Run>& ru = runsU[size_t(worker)];
            std::vector<SteppedFloat::Run>& rv = runsV[size_t(worker)];
            const int first = box.top() + index * band, last = std::min(box.bottom(), first + band - 1);
            try {
                for (int y = first; y <= last; ++y) {
                    const SteppedFloat* along[2] = {&alongU, &alongV};
                    const float start[2] = {us[size_t(y)], vs[size_t(y)]};
                    std::vector<SteppedFloat::Run>* runs[2] = {&ru, &rv};
                    SteppedFloat::chains<2>(along, start, runs, n);
                    uint16_t* to = out + size_t(y - box.top()) * size_t(box.width());
                    size_t iu = runAt(ru, 0, box.left()), iv = runAt(rv, 0, box.left());
                    for (int i = box.left(); i <= box.right(); ++i) {
                        iu = runAt(ru, iu, i);
                        iv = runAt(rv, iv, i);
                        to[i - box.left()] = uint16_t(rotatedCell(source, w, h, ru[iu].at(i), rv[iv].at(i), false));
                    }
                    if (owner)
                        ++owner->m_progressDone;
                }
            } catch (const std::bad_alloc&) {
                // Told on the calling thread: a helper's exception has
                // nowhere to go.
                outOfMemory = true;
                stopped = true;
            }
        },
        workers);
    if (outOfMemory)
        throw std::bad_alloc();
    return !stopped && !(owner && owner->m_cancel);
}
