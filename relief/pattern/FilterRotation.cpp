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
    // The centre turns the way the samples do: by minus the angle as the
    // rows run down (a positive angle turns anticlockwise on the screen).
    const double phi = std::atan2(cy, cx) - degrees * 0.017453292519943295;
    const double rho = std::hypot(cx, cy);
    shiftX = int(std::lround(std::cos(phi) * rho)) - centreX;
    shiftY = int(std::lround(std::sin(phi) * rho)) - centreY;
    outputWidth = outputHeight = int(std::sqrt(double(width) * width + double(height) * height)) + 1;
    const int q = Filter::quarterTurns(degrees);
    if (!source || width <= 0 || height <= 0)
        bounds = QRect();
    else if (q >= 0)
        bounds = Filter::quarterBounds(q, source, width, height, outputWidth, outputHeight);
    else
        bounds = Filter::rotatedBounds(degrees, source, width, height);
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
        const int q = quarterTurns(degrees);
        const bool whole = q >= 0 ? quarterBox(q, job->source, job->width, job->height, side, side, box, out, owner)
                                  : rotateBox(degrees, job->source, job->width, job->height, side, side, box, out,
                                              owner);
        if (!whole)
            return;
    }
    if (owner && !owner->m_cancel)
        QCoreApplication::postEvent(owner, new ResultEvent(owner->m_generation));
}

int Filter::quarterTurns(float degrees)
{
    const double q = double(degrees) / 90;
    if (!std::isfinite(q) || q != std::nearbyint(q))
        return -1;
    const int n = int(std::fmod(q, 4.0));
    return (n % 4 + 4) % 4;
}

// The turn rotate() makes by degrees, with its sine and cosine exactly 0
// or +-1: destination cell (col, row) reads the source at
// (X + s (row - d) + c (col - f), Y + c (row - d) - s (col - f)), X and Y
// the source's centre, f and d the destination's, s and c the sine and
// cosine of minus the angle. The sums in float drift off the whole
// samples there (by a sample and more across a large map, reading 0 past
// the source's edge); these whole numbers do not.
QPoint Filter::quarterTarget(int q, int w, int h, int W, int H, int x, int y)
{
    const int cx = (w + 1) / 2, cy = (h + 1) / 2, f = (W + 1) / 2, d = (H + 1) / 2;
    switch (q & 3) {
    case 0: return QPoint(x - cx + f, y - cy + d);
    case 1: return QPoint(y - cy + f, cx + d - x);
    case 2: return QPoint(cx + f - x, cy + d - y);
    default: return QPoint(cy + f - y, x - cx + d);
    }
}

QRect Filter::quarterBounds(int q, const uint16_t* source, int w, int h, int W, int H)
{
    if (!source || w <= 0 || h <= 0)
        return QRect();
    int left = w, right = -1, top = h, bottom = -1;
    for (int y = 0; y < h; ++y) {
        const uint16_t* row = source + size_t(y) * size_t(w);
        int first = 0;
        while (first < w && !row[first])
            ++first;
        if (first == w)
            continue;
        int last = w - 1;
        while (!row[last])
            --last;
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y;
    }
    if (right < 0)
        return QRect();
    // Opposite corners of the box land on opposite corners of the turned
    // box. The turn is about the sample at the centre, (w + 1) / 2: a turned
    // box may reach a sample past the square's side (the square only frames
    // the turn; the job places what it makes by the box).
    const QPoint a = quarterTarget(q, w, h, W, H, left, top), b = quarterTarget(q, w, h, W, H, right, bottom);
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

bool Filter::quarterBox(int q, const uint16_t* source, int w, int h, int W, int H, const QRect& box, uint16_t* out,
                        Filter* owner)
{
    if (box.isEmpty())
        return true;
    if (owner) {
        owner->m_progressTotal = std::max(1, box.height());
        owner->m_progressDone = 0;
    }
    // The source cell each destination cell reads (the turn's own sums in
    // whole numbers, see quarterTarget), stepping along a row by (dx, dy).
    const int cx = (w + 1) / 2, cy = (h + 1) / 2, f = (W + 1) / 2, d = (H + 1) / 2;
    static const int steps[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    const int dx = steps[q & 3][0], dy = steps[q & 3][1];
    for (int row = box.top(); row <= box.bottom(); ++row) {
        const int col = box.left();
        const QPoint first = (q & 3) == 0   ? QPoint(cx + col - f, cy + row - d)
                             : (q & 3) == 1 ? QPoint(cx - (row - d), cy + (col - f))
                             : (q & 3) == 2 ? QPoint(cx - (col - f), cy - (row - d))
                                            : QPoint(cx + (row - d), cy - (col - f));
        uint16_t* to = out + size_t(row - box.top()) * size_t(box.width());
        int x = first.x(), y = first.y();
        for (int i = 0, n = box.width(); i < n; ++i, x += dx, y += dy)
            to[i] = x >= 0 && y >= 0 && x < w && y < h ? source[size_t(y) * size_t(w) + size_t(x)] : 0;
        if (owner) {
            ++owner->m_progressDone;
            if (owner->m_cancel)
                return false;
        }
    }
    return true;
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
