// Height maps drawn as lit surfaces, flat or wrapped around a cylinder: one
// triangle strip per run of valid samples in a band between two sampled
// rows, handed to OpenGL as arrays, each normal computed once and shared by
// the two bands of its row,
// the visible part found by bisecting where the viewport's corners meet the
// plane z = 0, and a chance between rows to stop when a new picture is
// wanted.
#include "views/gl/GLDrawing.h"

#include "views/gl/Shader.h"

#include <QtGlobal>
#include <algorithm>
#include <cmath>

namespace {

constexpr double twoPi = 2 * M_PI;

// One sampled row of the grid, or none.
struct Row
{
    const short* s = nullptr;
    bool valid(int c, short null) const { return s && s[c] != null; }
};

// The sum of the cross products of the up-to-four triangles around sample
// x of row r (a the row before it, b the one after), in a frame whose x is
// the column, y +step for a and -step for b, z the scaled sample.
Point3d<double> normalSum(const Row& a, const Row& r, const Row& b, int x, int p, int q, bool hasPrevious,
                          float zScale, int step, short null)
{
    using P = Point3d<double>;
    auto z = [&](const Row& row, int c) { return double(row.s[c]) * zScale; };
    P n(0, 0, 0);
    auto add = [&](const P& pp, const P& qq, const P& ss) { n += crossProduct(qq - pp, ss - pp); };
    const double st = step;
    if (hasPrevious && a.valid(x, null) && r.valid(p, null))
        add(P(x, 0, z(r, x)), P(x, st, z(a, x)), P(p, 0, z(r, p)));
    if (hasPrevious && b.valid(x, null) && b.valid(p, null))
        add(P(x, -st, z(b, x)), P(x, 0, z(r, x)), P(p, -st, z(b, p)));
    if (x < q && r.valid(q, null) && a.valid(q, null))
        add(P(q, 0, z(r, q)), P(q, st, z(a, q)), P(x, 0, z(r, x)));
    if (x < q && r.valid(q, null) && b.valid(q, null) && b.valid(x, null))
        add(P(q, -st, z(b, q)), P(q, 0, z(r, q)), P(x, -st, z(b, x)));
    return n;
}

} // namespace

void GLDrawing::calcNormals(Point3d<float>* out, const short* before, const short* row, const short* after,
                            int count, int firstColumn, int endColumn, float zScale, int step,
                            short nullValue) const
{
    const Row a{before}, r{row}, b{after};
    const Point3d<float> down(0, 0, -m_zoomScale);
    int p = firstColumn;
    for (int j = 0; j < count; ++j) {
        const int x = std::min(firstColumn + j * step, endColumn - 1);
        if (j == 0)
            p = x;
        const int q = std::min(x + step, endColumn - 1);
        if (row[x] == nullValue) {
            out[j] = down;
        } else {
            const Point3d<double> n = normalSum(a, r, b, x, p, q, j > 0, zScale, step, nullValue);
            const double len = std::sqrt(dot(n, n));
            if (len == 0)
                out[j] = down;
            else
                out[j] = Point3d<float>(float(n.x * m_zoomScale / len), float(-n.y * m_zoomScale / len),
                                        float(n.z * m_zoomScale / len));
        }
        p = x;
    }
}

void GLDrawing::calcRadialNormals(Point3d<float>* out, const short* before, const short* row, const short* after,
                                  int count, int width, float zScale, int step, short nullValue) const
{
    const Row a{before}, r{row}, b{after};
    const Point3d<float> down(0, 0, -m_zoomScale);
    int p = 0;
    for (int j = 0; j < count; ++j) {
        int x = j * step;
        if (x >= width) {
            // The closing column is column 0 again: its normal is column
            // 0's (worked out against a neighbour a whole turn away, it
            // would point inward).
            out[j] = out[0];
            continue;
        }
        if (j == 0)
            p = x;
        const int q = std::min(x + step, width - 1);
        if (row[x] == nullValue) {
            out[j] = down;
        } else {
            const Point3d<double> n = normalSum(a, r, b, x, p, q, j > 0, zScale, step, nullValue);
            const double len = std::sqrt(dot(n, n));
            if (len == 0) {
                out[j] = down;
            } else {
                // Turned about the cylinder's axis by the column's angle.
                const double t = x * twoPi / width, s = std::sin(t), c = std::cos(t);
                const double k = m_zoomScale / len;
                out[j] = Point3d<float>(float((-n.z * s - n.x * c) * k), float(-n.y * k),
                                        float((-n.z * c + n.x * s) * k));
            }
        }
        p = x;
    }
}

void GLDrawing::copyRow(short* destination, const void* source, int count, int elementSize, int row)
{
    if (elementSize != 1)
        return;
    const unsigned char* s = static_cast<const unsigned char*>(source) + size_t(row) * size_t(count);
    for (int i = 0; i < count; ++i)
        destination[i] = short(s[i]);
}

void GLDrawing::visibleRange(int width, int height, int& firstColumn, int& endColumn, int& firstRow,
                             int& endRow) const
{
    const double W = m_viewport[2], H = m_viewport[3];
    const double corners[4][2] = {{0, H - 1}, {W, H - 1}, {W, 0}, {0, 0}};
    double depth[4] = {0.5, 0.5, 0.5, 0.5};
    Point3d<double> at[4];
    double step = 0.25;
    for (int round = 0; round < 15; ++round) {
        for (int i = 0; i < 4; ++i) {
            glm4::unproject(corners[i][0], corners[i][1], depth[i], m_drawMatrix.data(), m_projection.data(),
                            m_viewport, &at[i].x, &at[i].y, &at[i].z);
            depth[i] = std::clamp(at[i].z > 0 ? depth[i] + step : depth[i] - step, 0.0, 1.0);
        }
        step /= 2;
    }
    double minX = at[0].x, maxX = at[0].x, minY = at[0].y, maxY = at[0].y;
    for (const auto& p : at) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // Truncated; a range that comes out empty (or not a number) is the whole grid.
    auto clampTo = [](double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); };
    firstColumn = int(clampTo(minX, 0, width));
    endColumn = int(clampTo(maxX, 0, width));
    firstRow = int(clampTo(minY, 0, height));
    endRow = int(clampTo(maxY, 0, height));
    if (!(minX == minX && maxX == maxX) || firstColumn >= endColumn) {
        firstColumn = 0;
        endColumn = width;
    }
    if (!(minY == minY && maxY == maxY) || firstRow >= endRow) {
        firstRow = 0;
        endRow = height;
    }
}

float GLDrawing::cull(float xFrom, float xTo, float y, float* windowX, float* windowY) const
{
    auto visible = [&](double x, double* wx, double* wy) {
        double wz;
        return project(x, y, 0, wx, wy, &wz) && *wx >= 0 && *wx < m_viewport[2] && *wy >= 0 &&
               *wy < m_viewport[3];
    };
    double wx = 0, wy = 0;
    if (visible(xFrom, &wx, &wy)) {
        *windowX = float(wx);
        *windowY = float(wy);
        return xFrom;
    }
    // Toward xTo until the two ends are at most half a unit apart, keeping
    // the half that reaches a visible point.
    double hidden = xFrom, seen = xTo;
    while (std::fabs(seen - hidden) > 0.5) {
        const double mid = (hidden + seen) / 2;
        double mx, my;
        if (visible(mid, &mx, &my))
            seen = mid;
        else
            hidden = mid;
    }
    if (visible(seen, &wx, &wy)) {
        *windowX = float(wx);
        *windowY = float(wy);
    }
    return float(seen);
}

void GLDrawing::surfaceState(Texture* texture)
{
    setLighting(true);
    if (texture && m_useTexture) {
        setTexture(texture);
        setTexturing(true);
    }
}

void GLDrawing::stripStart(bool clockwise)
{
    m_gl->frontFace(clockwise ? GL_CW : GL_CCW);
    m_stripVertices.clear();
    m_stripNormals.clear();
    m_stripTexture.clear();
}

bool GLDrawing::drawSurface(const void* data, int width, int height, int elementSize, float zScale,
                            short nullValue, int stepX, int stepY, Texture* texture, bool cancellable,
                            bool processEvents, bool cull)
{
    if (elementSize != 2)
        qFatal("Unhandled data element size");
    return drawGrid(static_cast<const short*>(data), width, height, zScale, nullValue, stepX, stepY, texture,
                    cancellable, processEvents, cull, false);
}

bool GLDrawing::drawRadialSurface(const void* data, int width, int height, int elementSize, float zScale,
                                  short nullValue, int stepX, int stepY, Texture* texture, bool cancellable,
                                  bool processEvents, bool cull)
{
    if (elementSize != 2)
        qFatal("Unhandled data element size");
    return drawGrid(static_cast<const short*>(data), width, height, zScale, nullValue, stepX, stepY, texture,
                    cancellable, processEvents, false, true);
}

// The samples of a grid surface that are drawn: every step-th column and
// row of the visible range (the last column and row always; round a
// cylinder the columns wrap back to the first), and where a sample lands,
// flat or wrapped round the axis.
struct GLDrawing::GridRows
{
    const short* samples;
    int width, height;
    float zScale;
    short nullValue;
    int stepX, stepY;
    bool radial;
    int firstColumn = 0, endColumn = 0, firstRow = 0, endRow = 0;
    std::vector<int> xs{}, ys{};

    // The sampled columns and rows of the range set.
    void sample()
    {
        if (radial) {
            const int n = (width + stepX - 1) / stepX + 1;
            int c = 0;
            for (int j = 0; j < n; ++j) {
                xs.push_back(c);
                c = c + stepX >= width ? 0 : c + stepX;
            }
        } else {
            const int n = (endColumn - firstColumn + stepX - 1) / stepX;
            for (int j = 0; j < n; ++j)
                xs.push_back(std::min(firstColumn + j * stepX, endColumn - 1));
        }
        const int m = (endRow - firstRow + stepY - 1) / stepY;
        int y = firstRow;
        for (int k = 0; k < m; ++k) {
            ys.push_back(y);
            y = std::min(y + stepY, endRow - 1);
        }
    }
    int columns() const { return int(xs.size()); }
    int rows() const { return int(ys.size()); }
    const short* row(int k) const
    {
        return k >= 0 && k < rows() ? samples + size_t(ys[size_t(k)]) * size_t(width) : nullptr;
    }
    Point3d<float> position(int x, int y, short v) const
    {
        if (!radial)
            return Point3d<float>(float(x), float(y), float(v) * zScale);
        const double t = x * twoPi / width;
        const double rho = double(v) * zScale + width / twoPi;
        return Point3d<float>(float(width / 2.0 - rho * std::sin(t)), float(y), float(-rho * std::cos(t)));
    }
};

bool GLDrawing::drawGrid(const short* samples, int width, int height, float zScale, short nullValue, int stepX,
                         int stepY, Texture* texture, bool cancellable, bool processEvents, bool cull,
                         bool radial)
{
    endDraw();
    if (m_shader) {
        // The shader binds textures of its own.
        m_boundTexture = nullptr;
        m_shader->setup();
    }
    GridRows grid{samples, width, height, zScale, nullValue, std::max(1, stepX), std::max(1, stepY), radial};
    bool finished = true;
    if (width > 0 && height > 0 && samples) {
        grid.endColumn = width;
        grid.endRow = height;
        if (cull && !radial)
            visibleRange(width, height, grid.firstColumn, grid.endColumn, grid.firstRow, grid.endRow);
        grid.sample();
        finished = drawGridRows(grid, texture, cancellable, processEvents);
    }
    if (m_shader)
        m_shader->tearDown();
    return finished;
}

void GLDrawing::gridNormals(const GridRows& g, Point3d<float>* out, int k)
{
    // The row after is there only when it lies beyond this one (the last
    // sampled row can repeat).
    const short* after = k + 1 < g.rows() && g.ys[size_t(k + 1)] > g.ys[size_t(k)] ? g.row(k + 1) : nullptr;
    const short* before = k > 0 ? g.row(k - 1) : nullptr;
    if (g.radial)
        calcRadialNormals(out, before, g.row(k), after, g.columns(), g.width, g.zScale, g.stepX, g.nullValue);
    else
        calcNormals(out, before, g.row(k), after, g.columns(), g.firstColumn, g.endColumn, g.zScale, g.stepX,
                    g.nullValue);
}

bool GLDrawing::drawGridRows(const GridRows& g, Texture* texture, bool cancellable, bool processEvents)
{
    const int n = g.columns(), m = g.rows();
    if (n == 0 || m == 0)
        return true;
    if (m_normals.size() < size_t(2 * n))
        m_normals.resize(size_t(2 * n));
    Point3d<float>* first = m_normals.data();
    Point3d<float>* second = m_normals.data() + n;
    gridNormals(g, first, 0);
    surfaceState(texture);
    for (int k = 0; k + 1 < m; ++k) {
        gridNormals(g, second, k + 1);
        drawGridBand(g, k, first, second);
        if (!betweenRows(cancellable, processEvents))
            return false;
        surfaceState(texture);
        std::swap(first, second);
    }
    return true;
}

void GLDrawing::drawGridBand(const GridRows& g, int k, const Point3d<float>* first, const Point3d<float>* second)
{
    const int n = g.columns();
    const short* F = g.row(k);
    const short* G = g.row(k + 1);
    const int yF = g.ys[size_t(k)], yG = g.ys[size_t(k + 1)];
    const float ds = float(g.stepX) / float(g.width), dt = float(g.stepY) / float(g.height);
    const float s0 = float(g.firstColumn) / float(g.width);
    const float tF = g.radial ? float(yF) / float(g.height) : float(g.firstRow) / float(g.height) + k * dt;
    const float tG = g.radial ? float(yG) / float(g.height) : tF + dt;
    auto sAt = [&](int j) { return g.radial ? j * ds : s0 + j * ds; };
    // A strip goes to OpenGL as arrays, each vertex with its normal and,
    // while texturing, its texture coordinate.
    auto put = [&](const Point3d<float>& n, float s, float t, const Point3d<float>& p) {
        m_stripNormals.insert(m_stripNormals.end(), {n.x, n.y, n.z});
        if (m_texturingOn)
            m_stripTexture.insert(m_stripTexture.end(), {s, t});
        m_stripVertices.insert(m_stripVertices.end(), {p.x, p.y, p.z});
    };
    auto emitFirst = [&](int j) {
        put(first[j], sAt(j), tF, g.position(g.xs[size_t(j)], yF, F[g.xs[size_t(j)]]));
    };
    auto emitSecond = [&](int j) {
        put(second[j], sAt(j), tG, g.position(g.xs[size_t(j)], yG, G[g.xs[size_t(j)]]));
    };
    auto stripEnd = [&] {
        m_gl->drawArrays(GL_TRIANGLE_STRIP, int(m_stripVertices.size() / 3), m_stripVertices.data(),
                         m_stripNormals.data(), m_texturingOn ? m_stripTexture.data() : nullptr);
    };
    const short nullValue = g.nullValue;
    bool open = false;
    for (int j = 0; j < n; ++j) {
        const int x = g.xs[size_t(j)];
        const bool a = F[x] != nullValue, b = G[x] != nullValue;
        if (a && b) {
            if (!open) {
                stripStart(false);
                open = true;
            }
            emitFirst(j);
            emitSecond(j);
            continue;
        }
        if (open) {
            if (a)
                emitFirst(j);
            else if (b)
                emitSecond(j);
            stripEnd();
            open = false;
        }
        if (j + 1 < n) {
            const int nx = g.xs[size_t(j + 1)];
            if (F[nx] != nullValue && G[nx] != nullValue && (a || b)) {
                // A strip started with one vertex has its winding reversed.
                stripStart(true);
                open = true;
                if (a)
                    emitFirst(j);
                else
                    emitSecond(j);
            }
        }
    }
    if (open)
        stripEnd();
}

void GLDrawing::drawRadialEnds(double radius, double width, double length)
{
    endDraw();
    m_gl->enable(GL_NORMALIZE);
    pushMatrix();
    translate(width / 2, 0, 0);
    rotate(90, 1, 0, 0); // facing -y
    drawDisk(0, radius, 64, 16, true);
    popMatrix();
    pushMatrix();
    translate(width / 2, length, 0);
    rotate(-90, 1, 0, 0); // facing +y
    drawDisk(0, radius, 64, 16, true);
    popMatrix();
    m_gl->disable(GL_NORMALIZE);
}
