#pragma once
// Height-map effects over 16-bit relief samples (0 background, 16384 full
// depth), each limited to a selection mask. A Filter runs one effect at a
// time on its worker thread so the editor can preview a parameter while a
// slider moves: starting a run cancels and waits for the previous one and
// takes a new generation number; a finished run posts a result event
// tagged with the generation it finished under, and only an event of the
// current generation emits done(). The static routines run synchronously;
// patterns share the rotation.
#include "relief/pattern/Mask.h"

#include <QEvent>
#include <QObject>
#include <QRect>
#include <QString>
#include <QThread>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class Filter : public QObject
{
    Q_OBJECT
public:
    enum Effect {
        NoFilter = 0,
        Rotate = 1,
        FlipHorizontally = 2,
        FlipVertically = 3,
        FlipBoth = 4,
        RaiseLower = 5,
        RoundEdges = 6,
        TrimEdges = 7,
        Patch = 8,
        Blur = 9,
        Denoise = 10,
        Quantize = 11,
        Emboss = 12,
        Smooth = 13,
        HighPass = 14,
        Median = 15,
        MinMedian = 16,
        MaxMedian = 17,
        Average = 18,
        Invert = 19,
    };

    // The result event: posted by a finished run to its owner.
    static constexpr int ResultEventType = 33173;
    class ResultEvent : public QEvent
    {
    public:
        explicit ResultEvent(int generation)
            : QEvent(QEvent::Type(ResultEventType)), generation(generation)
        {
        }
        int generation;
    };

    // A rotation of a map into the square large enough for any angle (of
    // side trunc(sqrt(w*w + h*h)) + 1, centres aligned), of which only the
    // rectangle of its non-zero samples is made: the square itself would
    // be (w*w + h*h) / (w*h) times the map, hundreds of times for a long
    // thin one.
    struct RotateInfo
    {
        RotateInfo() = default;
        RotateInfo(const RotateInfo&) = delete;
        RotateInfo& operator=(const RotateInfo&) = delete;

        const uint16_t* source = nullptr; // not owned
        Mask mask;                        // not used by the rotation
        int width = 0, height = 0;
        // The source's centre relative to the centre of rotation, in samples.
        int centreX = 0, centreY = 0;
        // The samples of `bounds`, bounds.width() a row (none until made).
        std::unique_ptr<uint16_t[]> output;
        // The sides of the turned square.
        int outputWidth = 0, outputHeight = 0;
        QRect bounds{QPoint(0, 0), QPoint(-1, -1)}; // non-zero samples in the square
        // How far the source's centre moves under the rotation.
        int shiftX = 0, shiftY = 0;

        // The square, the shift and the bounds of the rotation by degrees,
        // measured without making any of it (the output is let go).
        void measure(float degrees);
        uint16_t* makeOutput(int width, int height, int shiftX, int shiftY);
    };

    class FilterThread : public QThread
    {
    public:
        explicit FilterThread(Filter* owner) : m_owner(owner) {}
        ~FilterThread() override;

        // Stops any run, takes a new generation and starts this one. The
        // source must stay unchanged and both buffers alive while it runs.
        // False when the system refused the thread: nothing runs, and no
        // result will come (failed() tells so too).
        bool apply(Effect effect, int n, const uint16_t* source, uint16_t* dest, int width,
                   int height, const Mask& mask);
        bool rotate(float angle, RotateInfo* job);

    protected:
        void run() override;

    private:
        void restart();
        bool startRun();

        Filter* m_owner;
        int m_effect = NoFilter;
        int m_parameter = 0;
        const uint16_t* m_source = nullptr;
        uint16_t* m_dest = nullptr;
        int m_width = 0, m_height = 0;
        Mask m_mask;
        float m_angle = 0;
        RotateInfo* m_job = nullptr;
    };

    explicit Filter(QObject* parent = nullptr);
    ~Filter() override;

    FilterThread* thread() const { return m_thread.get(); }
    // Cancels the running effect, waits for it and retires its generation.
    void stop();
    int generation() const { return m_generation; }
    bool cancelled() const { return m_cancel; }
    // Whether the last run on the worker ran out of memory (it still
    // reports done, with nothing it made kept), or its thread was refused
    // (it never ran and reports nothing).
    bool failed() const { return m_failed; }
    // Run on the worker as each run starts (tests make memory run out
    // there).
    static std::function<void()>& beforeRun();
    int progressTotal() const { return m_progressTotal; }
    int progressDone() const { return m_progressDone; }

    // Runs one effect synchronously. With an owner: honours its cancel flag,
    // counts its progress, and, unless cancelled, posts the result event
    // tagged with its current generation.
    static void apply(Effect effect, int n, const uint16_t* source, uint16_t* dest, int width,
                      int height, const Mask& mask, Filter* owner);

    // Rotates a w x h map about its centre by degrees into a destW x destH
    // map (centres aligned) by bilinear interpolation rounded to the nearest
    // integer; positions outside the source give 0. With strict, a sample
    // whose four source neighbours are not all non-zero gives 0, so the
    // rotated outline does not blend into the background. A null dest only
    // measures, on a square of side trunc(sqrt(w*w + h*h)) + 1. Returns the
    // inclusive rectangle of the non-zero output (QRect() when none).
    static QRect rotate(float degrees, const uint16_t* source, int width, int height,
                        uint16_t* dest, int destWidth, int destHeight, bool strict);
    // What rotate() with a null dest and without strict returns, found
    // from the rows' ends inward instead of cell by cell: the same value at
    // every cell it looks at, and most cells it never looks at.
    static QRect rotatedBounds(float degrees, const uint16_t* source, int width, int height);
    // A rotation of a w x h map into a destW x destH one, as rotate() sums
    // it in float: row r of the destination starts at source position
    // (rowU, rowV) plus r times (s, c), and each column steps (s2, c2)
    // along its row. One place makes these for every rotation that is to
    // read the cells rotate() reads.
    struct TurnSteps
    {
        float s, c, s2, c2;
        float rowU, rowV;
    };
    static TurnSteps turnSteps(float degrees, int width, int height, int destWidth, int destHeight);
    // Sample (u, v) of the rotation, as rotate() makes it.
    static int rotatedCell(const uint16_t* source, int w, int h, float u, float v, bool strict)
    {
        if (!(u >= 0 && v >= 0 && w > 0 && h > 0))
            return 0;
        const int l = int(u), m = int(v);
        if (l >= w || m >= h)
            return 0;
        auto at = [&](int x, int y) -> float { return float(source[size_t(y) * w + x]); };
        const float a = u - l, b = v - m;
        const float p = at(l, m);
        if (l < w - 1 && m < h - 1) {
            const float q = at(l, m + 1), r = at(l + 1, m), t = at(l + 1, m + 1);
            if (strict && (p == 0 || q == 0 || r == 0 || t == 0))
                return 0;
            return int((p + b * (q - p)) * (1 - a) + a * (r + b * (t - r)) + 0.5f);
        }
        if (l == w - 1 && m < h - 1)
            return int(p + b * (at(l, m + 1) - p) + 0.5f);
        if (m == h - 1 && l < w - 1)
            return int(p + a * (at(l + 1, m) - p) + 0.5f);
        return int(p);
    }
    // The job rotation: shift and bounds of the job, and the output of its
    // bounds. With an owner: honours its cancel flag and counts its
    // progress a row at a time. A turn by a whole number of quarter turns
    // moves every sample exactly (quarterBox); other angles interpolate
    // (rotateBox).
    static void rotate(float degrees, RotateInfo* job, Filter* owner);
    // How many quarter turns (0 to 3) an angle in degrees is, or -1 when
    // it is not a whole number of them.
    static int quarterTurns(float degrees);
    // A turn by q quarter turns of a w x h map into a destWidth x
    // destHeight one with centres aligned, as rotate() places it: where
    // the source's sample (x, y) lands, and the inclusive rectangle its
    // non-zero samples land in (QRect() when there are none). The turn is
    // about the source's sample ((w + 1) / 2, (h + 1) / 2): what it makes
    // may reach a sample past the square's sides.
    static QPoint quarterTarget(int q, int width, int height, int destWidth, int destHeight, int x, int y);
    static QRect quarterBounds(int q, const uint16_t* source, int width, int height, int destWidth,
                               int destHeight);
    // Rows and columns `box` of that turn into out, box.width() samples a
    // row: every sample the source's own, none lost. False when the owner
    // cancelled it.
    static bool quarterBox(int q, const uint16_t* source, int width, int height, int destWidth, int destHeight,
                           const QRect& box, uint16_t* out, Filter* owner);
    // Rows and columns `box` of the destWidth x destHeight map rotate()
    // makes (without strict), into out, box.width() samples a row, each
    // sample as rotate() makes it. False when the owner cancelled it.
    static bool rotateBox(float degrees, const uint16_t* source, int width, int height, int destWidth,
                          int destHeight, const QRect& box, uint16_t* out, Filter* owner);

    // A size x size integer Gaussian kernel whose corners weigh 1; size is
    // made odd (the size used is returned through it).
    static std::vector<int> gaussian(double sigma, int& size);
    // Counts of non-zero samples in bins over 0..16384, scaled so the
    // largest bin equals bins - 1; bin 0 is always 0.
    static std::vector<int> histogram(const uint16_t* samples, int width, int height, int bins);
    static QString effectName(int effect);

signals:
    void done();

protected:
    void customEvent(QEvent* event) override;

private:
    friend class FilterThread;
    friend struct FilterRun;

    std::unique_ptr<FilterThread> m_thread;
    std::atomic<int> m_generation{0};
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_failed{false};
    std::atomic<int> m_progressTotal{1};
    std::atomic<int> m_progressDone{0};
};
