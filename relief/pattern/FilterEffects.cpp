// The Filter's worker thread, its result events and the effects.
#include "foundation/threads/ThreadStart.h"
#include "relief/paths/MooreTrace.h"
#include "relief/pattern/Filter.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// Takes long long so that a sum is limited before it is narrowed: -1 becomes 0, where a bare cast
// would give 65535.
inline uint16_t clampSample(long long v)
{
    return uint16_t(std::clamp<long long>(v, 0, 16384));
}

// Index of a neighbour row or column mirrored across the border sample.
inline int mirror(int i, int n)
{
    // With n = 5, index -1 becomes 1 and 5 becomes 3, so the border sample itself is not repeated.
    // The final clamp covers maps too small to mirror in: with n = 1, index -1 becomes 1 and then
    // 0.
    if (i < 0)
        i = -i;
    else if (i >= n)
        i = 2 * n - 2 - i;
    return std::clamp(i, 0, n - 1);
}

} // namespace

// One synchronous run: progress and cancellation through the owner, if any.
struct FilterRun
{
    // Null for a run that nobody watches or cancels.
    Filter* owner;
    const uint16_t* src;
    uint16_t* dst;
    int w, h;
    const Mask& mask;

    bool cancelled() const { return owner && owner->m_cancel.load(); }
    void total(int rows)
    {
        if (owner) {
            owner->m_progressTotal = std::max(1, rows);
            owner->m_progressDone = 0;
        }
    }
    void rowDone()
    {
        if (owner)
            ++owner->m_progressDone;
    }
    bool selected(int x, int y) const { return mask.selects(x, y); }
    size_t at(int x, int y) const { return size_t(y) * w + x; }

    // Every selected non-zero sample through f; the others copied.
    template <typename F>
    bool perSample(F f)
    {
        // Background samples never reach f, so an effect run this way cannot raise height where
        // there was none. A cancelled run leaves the rows below the current one unwritten.
        total(h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const uint16_t s = src[at(x, y)];
                dst[at(x, y)] = (s && selected(x, y)) ? f(s, x, y) : s;
            }
            rowDone();
            if (cancelled())
                return false;
        }
        return true;
    }

    // Moves every sample, whatever the mask selects. Source and destination must be different
    // buffers, since a row is read after its mirror row may have been written. With w = 4, column
    // 0 takes column 3.
    bool flip(bool horizontal, bool vertical)
    {
        total(h);
        for (int y = 0; y < h; ++y) {
            const int sy = vertical ? h - 1 - y : y;
            for (int x = 0; x < w; ++x)
                dst[at(x, y)] = src[at(horizontal ? w - 1 - x : x, sy)];
            rowDone();
            if (cancelled())
                return false;
        }
        return true;
    }

    // Works in place on dst and never reads src, so dst must already hold the map. Each pass
    // traces the outlines left by the pass before, so a higher count eats further inward.
    bool trimEdges(int passes)
    {
        passes = std::max(1, passes);
        total(h * passes);
        for (int p = 0; p < passes; ++p) {
            PathList outlines = mooreTrace(dst, w, h, 0, 0, 0, -1);
            for (int i = 0; i < outlines.count(); ++i) {
                PathIterator it(outlines.at(i));
                int x, y;
                for (bool ok = it.first(x, y); ok; ok = it.next(x, y))
                    if (x >= 0 && x < w && y >= 0 && y < h && selected(x, y))
                        dst[at(x, y)] = 0;
            }
            // Tracing does not go row by row, so a pass counts as h rows at once to match the
            // total of h * passes.
            if (owner)
                owner->m_progressDone += h;
            if (cancelled())
                return false;
        }
        return true;
    }

    // Passes of a 3 x 3 operation; each pass after the first reads a copy of
    // the previous pass's output. value(window of nine samples) gives the
    // new sample.
    template <typename F>
    bool passes3x3(int passes, F value)
    {
        passes = std::max(1, passes);
        total(h * passes);
        // The window is read from this copy because dst is overwritten as the pass goes; reading
        // dst would mix new samples with old ones.
        std::vector<uint16_t> input(src, src + size_t(w) * h);
        uint16_t win[9];
        for (int p = 0; p < passes; ++p) {
            if (p > 0)
                std::memcpy(input.data(), dst, input.size() * sizeof(uint16_t));
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    if (!selected(x, y)) {
                        dst[at(x, y)] = input[at(x, y)];
                        continue;
                    }
                    int k = 0;
                    // The window fills row by row, so win[4] is the sample itself. At (0, 0),
                    // win[0] is mirrored to the sample at (1, 1).
                    for (int j = -1; j <= 1; ++j)
                        for (int i = -1; i <= 1; ++i)
                            win[k++] = input[at(mirror(x + i, w), mirror(y + j, h))];
                    dst[at(x, y)] = value(win);
                }
                rowDone();
                if (cancelled())
                    return false;
            }
        }
        return true;
    }

    bool kernel3x3(int passes, const int (&k)[9])
    {
        int sum = 0;
        for (int v : k)
            sum += v;
        // Kernels whose weights cancel out (emboss, high pass) give the raw
        // weighted sum, clamped to the sample range.
        const long long divisor = sum ? sum : 1;
        // Half the divisor makes the division round to nearest for positive sums: with sum = 16
        // and acc = 40, (40 + 8) / 16 gives 3.
        const long long half = sum ? sum / 2 : 0;
        return passes3x3(passes, [&](const uint16_t* win) {
            long long acc = 0;
            for (int i = 0; i < 9; ++i)
                acc += (long long)k[i] * win[i];
            return clampSample((acc + half) / divisor);
        });
    }

    // Kernel cells that fall outside the map are left out, and the result is divided by the
    // weights actually used, so borders are not pulled towards 0. size must be odd and be the side
    // k was built with, or the index into k is wrong.
    bool kernelNxN(const std::vector<int>& k, int size)
    {
        total(h);
        const int r = size / 2;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                if (!selected(x, y)) {
                    dst[at(x, y)] = src[at(x, y)];
                    continue;
                }
                double sum = 0;
                long long c = 0;
                for (int j = -r; j <= r; ++j) {
                    const int yy = y + j;
                    if (yy < 0 || yy >= h)
                        continue;
                    for (int i = -r; i <= r; ++i) {
                        const int xx = x + i;
                        if (xx < 0 || xx >= w)
                            continue;
                        const int wt = k[size_t(j + r) * size + (i + r)];
                        c += wt;
                        sum += double(wt) * src[at(xx, yy)];
                    }
                }
                dst[at(x, y)] = c > 0 ? clampSample((long long)((sum + double(c / 2)) / double(c)))
                                      : src[at(x, y)];
                // Checked at each selected sample rather than each row, because the work per
                // sample grows with the square of size.
                if (cancelled())
                    return false;
            }
            rowDone();
        }
        return true;
    }

    bool disc(int effect, int radius)
    {
        const int r = std::max(1, radius);
        // Room for the whole enclosing square, which is more than the disc can fill.
        std::vector<uint16_t> buf(size_t(2 * r + 1) * (2 * r + 1));
        total(h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                if (!selected(x, y)) {
                    dst[at(x, y)] = src[at(x, y)];
                    continue;
                }
                // The sample itself is always inside both map and disc, so n ends at 1 or more and
                // the division and ranks below have something to work on.
                size_t n = 0;
                long long sum = 0;
                for (int j = -r; j <= r; ++j) {
                    const int yy = y + j;
                    if (yy < 0 || yy >= h)
                        continue;
                    for (int i = -r; i <= r; ++i) {
                        const int xx = x + i;
                        // The test keeps a disc, not a square: radius 1 takes 5 samples and radius
                        // 2 takes 13.
                        if (xx < 0 || xx >= w || i * i + j * j > r * r)
                            continue;
                        buf[n++] = src[at(xx, yy)];
                        sum += src[at(xx, yy)];
                    }
                }
                uint16_t v;
                if (effect == Filter::Average || effect == Filter::Blur) {
                    v = uint16_t((sum + (long long)(n / 2)) / (long long)n);
                } else {
                    // Only ranks are needed: partial selection, not a sort.
                    uint16_t* b = buf.data();
                    auto rank = [&](size_t k) {
                        // Besides placing rank k, this leaves nothing larger in front of it, which
                        // the even median below relies on.
                        std::nth_element(b, b + k, b + n);
                        return b[k];
                    };
                    // At a side border with radius 1, n is 4: for 10, 20, 30, 40, rank 2 is 30,
                    // the largest before it is 20, and the result is 25.
                    if (effect == Filter::Median) {
                        v = rank(n / 2);
                        if (n % 2 == 0) // the lower middle is the largest below it
                            v = uint16_t((int(*std::max_element(b, b + n / 2)) + v) / 2);
                    } else if (effect == Filter::MinMedian) {
                        // The second smallest sample, so one stray low value is ignored. A disc of
                        // one sample has only rank 0.
                        v = rank(std::min<size_t>(1, n - 1));
                    } else {
                        // The second largest, so one stray peak is ignored.
                        v = rank(n >= 2 ? n - 2 : 0);
                    }
                }
                dst[at(x, y)] = v;
            }
            rowDone();
            if (cancelled())
                return false;
        }
        return true;
    }

    bool quantize(int levels)
    {
        levels = std::max(1, levels);
        // The range is taken over the whole map, not just the selection. With no non-zero sample
        // hi stays below lo, and f falls back to 1.
        int lo = 16384, hi = 0;
        const size_t count = size_t(w) * h;
        for (size_t i = 0; i < count; ++i)
            if (src[i]) {
                lo = std::min<int>(lo, src[i]);
                hi = std::max<int>(hi, src[i]);
            }
        // The heights are stretched by f from the top; what passes full depth
        // saturates there (it never wraps round to a low height). One shared
        // height has no range to stretch: it keeps its scale.
        const double f = hi > lo ? 16384.0 / double(hi - lo) : 1.0;
        const int step = 16384 / levels;
        total(h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const uint16_t s = src[at(x, y)];
                if (selected(x, y)) {
                    if (!s) {
                        dst[at(x, y)] = 0;
                        continue;
                    }
                    // Adding a step before truncating moves a height to the next level up. With
                    // levels = 4 and heights from 4000 to 12192, step is 4096 and f is 2: sample
                    // 4000 gives 8000 + 4096 = 12096, k = 2, and the result is 8192.
                    const double t = std::trunc(s * f + step);
                    const long long k = (long long)(t / step);
                    dst[at(x, y)] = clampSample(step * k);
                } else {
                    // Samples outside the selection are stretched too, though not stepped, so both
                    // parts stay on one scale.
                    dst[at(x, y)] = clampSample((long long)(s * f));
                }
            }
            rowDone();
        }
        // Cancelling does not cut the rows short here; it only makes the run count as unfinished.
        return !cancelled();
    }
};

void Filter::apply(Effect effect, int n, const uint16_t* source, uint16_t* dest, int width,
                   int height, const Mask& mask, Filter* owner)
{
    // Stays true when there is nothing to do, such as a null buffer, an empty size or an effect
    // without a case, so the owner still gets its result event. Only an effect that was cancelled
    // turns it false.
    bool finished = true;
    if (source && dest && width > 0 && height > 0) {
        FilterRun run{owner, source, dest, width, height, mask};
        switch (effect) {
        case FlipHorizontally: finished = run.flip(true, false); break;
        case FlipVertically: finished = run.flip(false, true); break;
        case FlipBoth: finished = run.flip(true, true); break;
        case RaiseLower:
            // A sample lowered to 0 turns into background: 300 with n = -500 ends at 0.
            finished = run.perSample([n](uint16_t s, int, int) { return clampSample(s + n); });
            break;
        case RoundEdges:
            // A selected sample at the map's border or beside background drops to 1, the lowest
            // height that is still not background, so the shape keeps its outline. The border
            // tests come first so that the neighbour reads stay inside the map.
            finished = run.perSample([&](uint16_t s, int x, int y) -> uint16_t {
                if (x == 0 || y == 0 || x == width - 1 || y == height - 1 ||
                    !source[run.at(x - 1, y)] || !source[run.at(x + 1, y)] ||
                    !source[run.at(x, y - 1)] || !source[run.at(x, y + 1)])
                    return 1;
                return s;
            });
            break;
        case TrimEdges: finished = run.trimEdges(n); break;
        case Denoise:
            // Sorting scrambles the window, which is harmless because it is refilled for each
            // sample. The middle of nine drops a lone spike.
            finished = run.passes3x3(n, [](uint16_t* win) {
                std::sort(win, win + 9);
                return win[4];
            });
            break;
        case Quantize: finished = run.quantize(n); break;
        // Top right minus bottom left: 3000 against 1000 gives 2000, while the opposite slope is
        // negative and clamps to 0.
        case Emboss: finished = run.kernel3x3(n, {0, 0, 1, 0, 0, 0, -1, 0, 0}); break;
        // Flat areas give 0; a sample 100 above eight equal neighbours gives 800.
        case HighPass: finished = run.kernel3x3(n, {-1, -1, -1, -1, 8, -1, -1, -1, -1}); break;
        case Smooth: {
            // gaussian changes size, so kernelNxN must be called after it: n = 1 asks for 4 and
            // gets 3, and n = 5 asks for 8 and gets 7.
            int size = n + 3;
            const std::vector<int> k = gaussian(n / 5.0 + 0.6, size);
            finished = run.kernelNxN(k, size);
            break;
        }
        case Blur:
        case Median:
        case MinMedian:
        case MaxMedian:
        case Average: finished = run.disc(effect, n); break;
        case Invert:
            // Swaps 1 with 16384, so a sample in that range never turns into background.
            finished = run.perSample([](uint16_t s, int, int) { return uint16_t(16385 - s); });
            break;
        default: break; // no filter, patch: the output is left as it is
        }
    }
    // The flag is read again because a cancel can arrive after the last row. On the worker, the
    // generation is still this run's own, since it is only raised once the run has been waited
    // for.
    if (owner && finished && !owner->m_cancel)
        QCoreApplication::postEvent(owner, new ResultEvent(owner->m_generation));
}

std::vector<int> Filter::gaussian(double sigma, int& size)
{
    // An even size is lowered so that there is a centre cell; 0 ends as 1.
    if (size % 2 == 0)
        --size;
    size = std::max(1, size);
    const double s = std::max(0.8, sigma);
    const int r = size / 2;
    std::vector<double> g(static_cast<size_t>(size));
    // The factor in front cancels out in the division by corner; only the ratios matter.
    for (int i = -r; i <= r; ++i)
        g[size_t(i + r)] = std::exp(-double(i * i) / (2 * s * s)) / (s * 2.5066282746310002);
    // The corner is the smallest product, so dividing by it makes it 1. For size 3 and sigma 0.8,
    // the sides come to 2.18 and the centre to 4.77, cut to 2 and 4.
    const double corner = g[0] * g[0];
    std::vector<int> k(size_t(size) * size);
    for (int j = 0; j < size; ++j)
        for (int i = 0; i < size; ++i)
            k[size_t(j) * size + i] = int(g[size_t(j)] * g[size_t(i)] / corner);
    return k;
}

std::vector<int> Filter::histogram(const uint16_t* samples, int width, int height, int bins)
{
    bins = std::clamp(bins, 0, 16384);
    std::vector<int> counts(size_t(bins), 0);
    if (!bins || !samples)
        return counts;
    const int binWidth = 16384 / bins;
    int largest = 0;
    const size_t n = size_t(std::max(0, width)) * size_t(std::max(0, height));
    for (size_t i = 0; i < n; ++i) {
        if (!samples[i])
            continue;
        // Adding binWidth keeps non-zero samples out of bin 0 when there are two or more bins.
        // With 4 bins the width is 4096: sample 1 goes to bin 1, 4096 to bin 2, and 16384 would
        // reach 5 and is held at 3.
        const int index =
            std::clamp(int(double(samples[i] + binWidth) / double(binWidth)), 0, bins - 1);
        largest = std::max(largest, ++counts[size_t(index)]);
    }
    counts[0] = 0;
    // Nothing counted, or a single bin: there is no scale to apply.
    if (!largest || bins < 2) {
        std::fill(counts.begin(), counts.end(), 0);
        return counts;
    }
    // With 5 bins and a largest count of 200, x is 50: 200 becomes 4, and 80 becomes 2 after
    // rounding.
    const double x = double(largest) / double(bins - 1);
    for (int& c : counts)
        c = int(c / x + 0.5);
    return counts;
}

QString Filter::effectName(int effect)
{
    // Indexed by the Effect value, so the names must keep the enum's order, and a new effect needs
    // its name at its own number.
    static const char* const names[] = {
        "No Filter", "Rotate",  "Flip Horizontally", "Flip Vertically", "Flip Both",
        "Raise/Lower", "Round Edges", "Trim Edges", "Patch", "Blur",
        "Denoise", "Quantize", "Emboss", "Smooth", "High Pass",
        "Median", "Min Median", "Max Median", "Average", "Invert",
    };
    if (effect < 0 || effect >= int(std::size(names)))
        return QStringLiteral("Unknown Filter");
    return QString::fromLatin1(names[effect]);
}

Filter::Filter(QObject* parent) : QObject(parent), m_thread(std::make_unique<FilterThread>(this))
{
}

Filter::~Filter()
{
    // Must happen here: m_thread is declared before the flags, so it is destroyed after them, and
    // a worker still running would read flags that are gone.
    stop();
}

// Raising the generation after the wait makes a result already queued by the ended run stale. The
// cancel flag stays set until the next start on the worker clears it.
void Filter::stop()
{
    m_cancel = true;
    m_thread->wait();
    ++m_generation;
}

// Results wait in the event queue, so one tagged 4 may arrive when the generation is already 5; it
// is dropped without a signal.
void Filter::customEvent(QEvent* event)
{
    if (event->type() == QEvent::Type(ResultEventType) &&
        static_cast<ResultEvent*>(event)->generation == m_generation)
        emit done();
}

Filter::FilterThread::~FilterThread()
{
    // A QThread must not be destroyed while it runs. This does not cancel, so it relies on the
    // owner having called stop() to be quick.
    wait();
}

// The order matters. Clearing the flag before the wait would let the old run carry on, and raising
// the generation before it would let that run tag its result with the new number. m_failed is
// cleared last because the old run may set it until it ends.
void Filter::FilterThread::restart()
{
    m_owner->m_cancel = true;
    wait();
    ++m_owner->m_generation;
    m_owner->m_cancel = false;
    m_owner->m_failed = false;
}

bool Filter::FilterThread::apply(Effect effect, int n, const uint16_t* source, uint16_t* dest,
                                 int width, int height, const Mask& mask)
{
    // Comes before any member is set, because a run still going reads those same members.
    restart();
    m_effect = effect;
    m_parameter = n;
    m_source = source;
    m_dest = dest;
    m_width = width;
    m_height = height;
    // The worker reads its own copy: the canvas may change its selection
    // while a preview runs.
    m_mask = mask;
    // Assigning the mask still shares its data, so the data is cloned as well; a mask without data
    // keeps none.
    if (mask.data)
        m_mask.data = std::make_shared<Mask::Data>(*mask.data);
    m_job = nullptr;
    return startRun();
}

// The job is held by pointer and filled in by the worker, so it must outlive the run.
bool Filter::FilterThread::rotate(float angle, RotateInfo* job)
{
    restart();
    m_effect = Rotate;
    m_angle = angle;
    m_job = job;
    return startRun();
}

bool Filter::FilterThread::startRun()
{
    // The generation has already advanced by now, so even a refused start leaves the previous
    // run's queued result stale.
    if (QelThreads::start(*this))
        return true;
    m_owner->m_failed = true;
    return false;
}

std::function<void()>& Filter::beforeRun()
{
    // One hook serves every Filter in the process. run() reads it without a lock, so set it only
    // while no worker is running.
    static std::function<void()> hook;
    return hook;
}

void Filter::FilterThread::run()
{
    try {
        // Called inside the try, so a bad_alloc thrown by the hook takes the same path as one from
        // the effect.
        if (const auto& hook = beforeRun())
            hook();
        if (m_effect == Rotate)
            Filter::rotate(m_angle, m_job, m_owner);
        else
            Filter::apply(Effect(m_effect), m_parameter, m_source, m_dest, m_width, m_height, m_mask,
                          m_owner);
    } catch (const std::bad_alloc&) {
        // Memory ran out on the way: what the run made went with it. The
        // run still reports, failed, so that its caller puts its samples
        // back and says why instead of waiting for it.
        m_owner->m_failed = true;
        // A cancelled run reports nothing, failed or not. Otherwise m_failed is set before the
        // event is posted, so whoever handles done() can already read it.
        if (m_owner->m_cancel)
            return;
        try {
            QCoreApplication::postEvent(m_owner, new ResultEvent(m_owner->m_generation));
        } catch (const std::bad_alloc&) {
            // Not even the report: the run shows as still going, and a
            // cancel ends it.
        }
    }
}
