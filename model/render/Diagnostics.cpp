// Reading the face maps back: the deepest cut of a row, the preview image,
// diagnostic dumps and a save-and-restore pair for a window of them. The
// dumps do not run in normal use; they are here for chasing a wrong render
// by eye.
#include "model/board/Board.h"
#include <QAtomicInt>
#include <QImage>
#include <QtDebug>
#include <algorithm>
#include <cmath>
#include <map>

namespace {

// Counts of values, logged in value order.
template <typename T>
class Histogram
{
public:
    void addValue(T v) { ++m_counts[v]; }
    void dump(const char* title) const
    {
        qDebug("%s Histogram:", title);
        for (const auto& [v, n] : m_counts)
            qDebug("\t[%5d] : %4d", int(v), n);
    }

private:
    std::map<T, int> m_counts;
};

// Clips the window to the face in place. With x = -3 and w = 10 the left edge moves to 0 and the
// right edge stays at 7, so w becomes 7. When nothing is left it returns false before writing, and
// the four arguments keep the caller's values.
bool clipWindow(const Board* b, Face face, int& x, int& y, int& w, int& h)
{
    const int W = b->faceWidth(face), H = b->faceHeight(face);
    const int l = std::max(0, x), t = std::max(0, y);
    const int r = std::min(W, x + w), bt = std::min(H, y + h);
    if (l >= r || t >= bt)
        return false;
    x = l;
    y = t;
    w = r - l;
    h = bt - t;
    return true;
}

} // namespace

// Prints the window as text, one letter per cell. A first pass finds the depth range and a second
// scales it to 'a' for the shallowest and 'z' for the deepest: with 0 to 100, a depth of 50 gives
// 12.5, rounded to 13, which is 'n'. Zero prints as a blank if it is also the minimum; a flat
// window of another depth prints as 'a' throughout.
void Board::showData(const char* title, Face face, int x, int y, int w, int h) const
{
    if (!hasMaps() || face < 0 || face >= faceCount || !clipWindow(this, face, x, y, w, h))
        return;
    int mn = depthRow(face, y)[x], mx = mn;
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) {
            mn = std::min(mn, int(depthRow(face, j)[i]));
            mx = std::max(mx, int(depthRow(face, j)[i]));
        }
    qDebug("=== %s === z: %d .. %d\n", title, mn, mx);
    for (int j = y; j < y + h; ++j) {
        QByteArray line;
        for (int i = x; i < x + w; ++i) {
            const int v = depthRow(face, j)[i];
            if (mn == 0 && v == 0)
                line += ' ';
            else
                line += char('a' + (mx > mn ? int(std::lround(25.0 * (v - mn) / (mx - mn))) : 0));
        }
        qDebug("%s", line.constData());
    }
}

// The window runs from x0, y0 up to but not including x1, y1, and stride counts cells, not bytes.
// Returns the name of the file written, or an empty string when the window is refused or the save
// fails.
QString Board::dumpImage(const QString& name, int x0, int y0, int x1, int y1, int stride, const int16_t* values)
{
    static QAtomicInt counter(0);
    if (!values || x1 <= x0 || y1 <= y0 || stride < x1)
        return QString();
    const int w = x1 - x0, h = y1 - y0;
    int mn = values[size_t(y0) * stride + x0], mx = mn;
    Histogram<int> histogram;
    for (int j = y0; j < y1; ++j)
        for (int i = x0; i < x1; ++i) {
            const int v = values[size_t(j) * stride + i];
            mn = std::min(mn, v);
            mx = std::max(mx, v);
            histogram.addValue(v);
        }
    qDebug("px = %d, py = %d, pxe = %d, pye = %d, min = %d, max = %d", x0, y0, x1, y1, mn, mx);
    QImage image(w, h, QImage::Format_Indexed8);
    QVector<QRgb> palette(256);
    for (int i = 0; i < 256; ++i)
        palette[i] = qRgb(i, i, i);
    palette[0] = qRgb(255, 0, 0);
    palette[1] = qRgb(0, 255, 0);
    palette[255] = qRgb(0, 0, 255);
    image.setColorTable(palette);
    for (int j = 0; j < h; ++j) {
        uchar* line = image.scanLine(j);
        for (int i = 0; i < w; ++i) {
            const int v = values[size_t(j + y0) * stride + i + x0];
            // The three marked values keep their own palette index, so they show as red, green and
            // blue. Other values run from 254 for the minimum down to 2 for the maximum and cannot
            // land on a marker: in a range of 0 to 1000, 500 becomes 128.
            if (v == 0 || v == 1 || v == 255)
                line[i] = uchar(v);
            else
                line[i] = uchar(mx == mn ? 127 : 254 - int(int64_t(v - mn) * 252 / (mx - mn)));
        }
    }
    histogram.dump("Board");
    // The counter is shared by every call in the process, so dumps under one name get different
    // numbers, starting at 1. It advances even when the save fails.
    const QString file = name + QString::number(counter.fetchAndAddRelaxed(1) + 1) + QStringLiteral(".png");
    return image.save(file, "PNG") ? file : QString();
}

// Saves one window; a second push replaces the first. Unlike showData() it does not clip: a window
// reaching over the face edge is refused.
void Board::pushData(Face face, int x, int y, int w, int h, int base)
{
    // Emptied before the checks, so that after a refused push the size test in popData() fails and
    // nothing stale is put back.
    m_pushed = PushedWindow();
    if (!hasMaps() || face < 0 || face >= faceCount || w <= 0 || h <= 0 || x < 0 || y < 0
        || x + w > faceWidth(face) || y + h > faceHeight(face))
        return;
    m_pushed.base = base;
    m_pushed.depth.resize(size_t(w) * size_t(h));
    m_pushed.owner.resize(size_t(w) * size_t(h));
    for (int j = 0; j < h; ++j) {
        std::copy_n(depthRow(face, y + j) + x, w, m_pushed.depth.begin() + ptrdiff_t(j) * w);
        std::copy_n(ownerRow(face, y + j) + x, w, m_pushed.owner.begin() + ptrdiff_t(j) * w);
    }
}

// Puts the saved window back, shifted in depth by how far the surface has moved since the push.
// With base 100 and a lowest shared depth of 160 now, c becomes 60 and a saved depth of 100
// returns as 160. The caller gets that shift in c.
void Board::popData(Face face, int x, int y, int w, int h, int& c)
{
    // A window other than the one saved cannot be put back.
    if (!hasMaps() || face < 0 || face >= faceCount || w <= 0 || h <= 0 || x < 0 || y < 0
        || x + w > faceWidth(face) || y + h > faceHeight(face)
        || m_pushed.depth.size() != size_t(w) * size_t(h)) {
        m_pushed = PushedWindow();
        return;
    }
    bool any = false;
    int lowest = 0;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const size_t at = size_t(j) * w + i;
            // Just the cells owned both then and now are measured; without one, the c passed in
            // takes the place of the lowest depth.
            if (m_pushed.owner[at] && ownerRow(face, y + j)[x + i]) {
                const int v = depthRow(face, y + j)[x + i];
                lowest = any ? std::min(lowest, v) : v;
                any = true;
            }
        }
    c = any ? lowest - m_pushed.base : c - m_pushed.base;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const size_t at = size_t(j) * w + i;
            if (!m_pushed.owner[at])
                continue;
            depthRow(face, y + j)[x + i] = int16_t(std::clamp(c + m_pushed.depth[at], -32768, 32767));
            ownerRow(face, y + j)[x + i] = m_pushed.owner[at];
        }
    m_pushed = PushedWindow();
}

// The scan stops once a cell reaches the full thickness, in sixteenths. The result is never
// negative, as it starts from 0.
int Board::maxZRowDepth(int row) const
{
    if (!hasMaps() || row < 0 || row >= faceHeight(TopFace))
        return 0;
    const int limit = 16 * faceThickness(TopFace);
    const int16_t* d = depthRow(TopFace, row);
    int best = 0;
    for (int x = 0; x < faceWidth(TopFace) && best < limit; ++x)
        best = std::max(best, int(d[x]));
    return best;
}

// Samples the nearest cell for each pixel, with the longer side at 640: a 200 by 100 face gives
// 640 by 320.
QImage Board::getPreview(Face face) const
{
    const int w = faceWidth(face), h = faceHeight(face);
    if (!hasMaps() || w <= 0 || h <= 0)
        return QImage();
    double a = double(w) / h;
    int iw, ih;
    if (a > 1) {
        iw = 640;
        ih = std::max(1, int(std::trunc(640 / a)));
    } else {
        iw = std::max(1, int(std::trunc(640 * a)));
        ih = 640;
    }
    double sx = double(w) / iw, sy = double(h) / ih;
    auto cell = [&](int px, int py) {
        int j = std::min(h - 1, int(std::trunc(py * sy)));
        int i = std::min(w - 1, int(std::trunc(px * sx)));
        return int(depthRow(face, j)[i]);
    };
    int m = cell(0, 0);
    for (int py = 0; py < ih; ++py)
        for (int px = 0; px < iw; ++px)
            m = std::max(m, cell(px, py));
    QImage img(iw, ih, QImage::Format_Indexed8);
    QVector<QRgb> palette(256);
    palette[0] = qRgba(0, 0, 0, 0);
    for (int i = 1; i < 256; ++i)
        palette[i] = qRgba(i, i, i, 255);
    img.setColorTable(palette);
    for (int py = 0; py < ih; ++py) {
        uchar* line = img.scanLine(py);
        for (int px = 0; px < iw; ++px) {
            int v = cell(px, py);
            // Negative depths take the transparent index 0, and the rest run from 1 at the surface
            // to 255 at the deepest sampled cell: with m = 1000, 500 becomes 128. If m is 0 the
            // division is skipped.
            line[px] = uchar(v < 0 ? 0 : m == 0 ? 1 : std::min(255, int(std::trunc(double(v) * 254 / m + 1))));
        }
    }
    return img;
}
