/*
 * Reads a B-spline surface from text, evaluates it, and samples it from above into a height map.
 * parse checks the sizes before it allocates and passes the numbers to create, which checks knots
 * and poles; evaluate does no such checks and relies on them. Moving and scaling measure the
 * sampled box and then change the poles. Without a surface, the SmSurface methods return false or
 * do nothing.
 */
#include "curves/generate/SmSurface.h"

#include "curves/kernel/IwBSplineMath.h"
#include "foundation/draw/DrawSink.h"
#include "foundation/runtime/AppHooks.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <cmath>

namespace {
// Also sizes the basis arrays on the stack in evaluate, so create must refuse a higher degree.
constexpr int MaxDegree = 9;
constexpr int MaxPoles = 1 << 20;
// Longest side of a height map in cells, tested before the map is allocated.
constexpr int MaxSide = 1 << 15;

bool validKnots(const std::vector<double>& k, int p, int n)
{
    if (int(k.size()) != n + p + 1)
        return false;
    // Written as a negated >= so that NaN, for which each comparison is false, is refused as well.
    for (size_t i = 1; i < k.size(); ++i)
        if (!(k[i] >= k[i - 1]) || !std::isfinite(k[i]))
            return false;
    // The domain runs from knot p to knot n and must have a length. For p = 3, n = 4 and knots 0 0
    // 0 0 1 1 1 1 it is 0 to 1.
    return k[size_t(n)] > k[size_t(p)];
}
} // namespace

std::unique_ptr<SmBSplineSurface> SmBSplineSurface::create(int pu, int pv, std::vector<double> knotsU,
    std::vector<double> knotsV, int nu, int nv, std::vector<IwVector3d> poles)
{
    // The product is formed in 64 bits: 100000 x 100000 poles would overflow an int and could slip
    // past the limit. More poles than the degree are needed in each direction.
    if (pu < 1 || pv < 1 || pu > MaxDegree || pv > MaxDegree || nu <= pu || nv <= pv
        || qint64(nu) * nv > MaxPoles || poles.size() != size_t(nu) * size_t(nv))
        return nullptr;
    if (!validKnots(knotsU, pu, nu) || !validKnots(knotsV, pv, nv))
        return nullptr;
    for (const IwVector3d& p : poles)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return nullptr;
    std::unique_ptr<SmBSplineSurface> s(new SmBSplineSurface);
    s->m_pu = pu;
    s->m_pv = pv;
    s->m_nu = nu;
    s->m_nv = nv;
    s->m_u = std::move(knotsU);
    s->m_v = std::move(knotsV);
    s->m_poles = std::move(poles);
    return s;
}

// Parameters outside the domain are clamped, so they give the point on the nearest edge. The
// derivatives are written only if asked for.
IwVector3d SmBSplineSurface::evaluate(double u, double v, IwVector3d* du, IwVector3d* dv) const
{
    u = std::clamp(u, uMin(), uMax());
    v = std::clamp(v, vMin(), vMax());
    // The span selects the degree + 1 basis functions that can be non-zero at the parameter; only
    // their poles are summed.
    const int su = iwk::findSpan(m_u, m_pu, m_nu - 1, u);
    const int sv = iwk::findSpan(m_v, m_pv, m_nv - 1, v);
    // Two rows each: the values first, then the first derivatives, starting at index degree + 1.
    double bu[2 * (MaxDegree + 1)], bv[2 * (MaxDegree + 1)];
    iwk::basisDerivs(m_u, m_pu, su, u, 1, bu);
    iwk::basisDerivs(m_v, m_pv, sv, v, 1, bv);
    IwVector3d p, pu, pv;
    for (int j = 0; j <= m_pv; ++j) {
        IwVector3d row, rowDu;
        for (int i = 0; i <= m_pu; ++i) {
            // Poles lie row by row with u fastest. For su = 5, sv = 3, both degrees 3 and m_nu =
            // 10, i = 0 and j = 1 give 2 + 1 * 10 = 12.
            const IwVector3d& c = m_poles[size_t(su - m_pu + i) + size_t(sv - m_pv + j) * size_t(m_nu)];
            row += c * bu[i];
            rowDu += c * bu[m_pu + 1 + i];
        }
        // Each row is summed over u first, then weighted in v. The u derivative takes its
        // derivative weights in the inner sum, the v derivative in the outer one.
        p += row * bv[j];
        pu += rowDu * bv[j];
        pv += row * bv[m_pv + 1 + j];
    }
    if (du)
        *du = pu;
    if (dv)
        *dv = pv;
    return p;
}

IwExtent3d SmBSplineSurface::box() const
{
    IwExtent3d b;
    const int n = 64;
    // 65 x 65 points with both ends of each range included, so the border and the corners are
    // sampled too.
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            b.Add(evaluate(uMin() + (uMax() - uMin()) * i / n, vMin() + (vMax() - vMin()) * j / n));
    return b;
}

// Scales about the origin, then shifts. Applied to the poles this moves each surface point in the
// same way, so knots and degrees stay as they are.
void SmBSplineSurface::transform(const IwVector3d& scale, const IwVector3d& offset)
{
    for (IwVector3d& p : m_poles)
        p = IwVector3d(p.x * scale.x, p.y * scale.y, p.z * scale.z) + offset;
}

SmSurface::SmSurface() = default;
SmSurface::~SmSurface() = default;

// Takes ownership and frees the surface held before; null leaves the object empty.
void SmSurface::setSurface(std::unique_ptr<SmBSplineSurface> s)
{
    m_surface = std::move(s);
}

std::unique_ptr<SmBSplineSurface> SmSurface::parse(const uint8_t* data, size_t size)
{
    if (!data || size > (size_t(64) << 20))
        return nullptr;
    // simplified turns each run of white space, line breaks included, into one space, so the line
    // layout of the file does not matter.
    const QList<QByteArray> words
        = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).simplified().split(' ');
    qsizetype at = 0;
    // Fails at the end of the words, on text that is no number, and on infinite or NaN values. A
    // bad word is still consumed, which does not matter as parse gives up on the first failure.
    auto next = [&](double& v) {
        if (at >= words.size())
            return false;
        bool ok = false;
        v = words[at++].toDouble(&ok);
        return ok && std::isfinite(v);
    };
    // Reads through double, so "3.0" passes and "3.5" does not. The range is tested before the
    // cast, which would be undefined for a value too large for int.
    auto nextInt = [&](int& v, int lo, int hi) {
        double d = 0;
        if (!next(d) || d != std::floor(d) || d < lo || d > hi)
            return false;
        v = int(d);
        return true;
    };
    int version = 0, pu = 0, pv = 0, nu = 0, nv = 0;
    // Evaluation from left to right with short-circuiting is what reads the header in file order;
    // these tests cannot be rearranged.
    if (words.isEmpty() || words[at++] != "SMSURFACE" || !nextInt(version, 1, 1) || !nextInt(pu, 1, MaxDegree)
        || !nextInt(pv, 1, MaxDegree) || !nextInt(nu, 2, MaxPoles) || !nextInt(nv, 2, MaxPoles)
        || qint64(nu) * nv > MaxPoles)
        return nullptr;
    // Every number needs at least two characters (a digit and a space).
    const qint64 numbers = qint64(nu + pu + 1) + (nv + pv + 1) + 3 * qint64(nu) * nv;
    // For degrees 3 and 3 with 4 x 4 poles, 8 + 8 + 48 = 64 words must remain. Testing this before
    // the vectors are made keeps a short file with huge counts from claiming memory. Words beyond
    // the needed number are ignored.
    if (numbers > words.size() - at)
        return nullptr;
    std::vector<double> ku(size_t(nu + pu + 1)), kv(size_t(nv + pv + 1));
    for (double& k : ku)
        if (!next(k))
            return nullptr;
    for (double& k : kv)
        if (!next(k))
            return nullptr;
    std::vector<IwVector3d> poles(size_t(nu) * size_t(nv));
    for (IwVector3d& p : poles)
        if (!next(p.x) || !next(p.y) || !next(p.z))
            return nullptr;
    // create adds what was not tested above: the order of the knots, a domain with length, and
    // more poles than the degree.
    return SmBSplineSurface::create(pu, pv, std::move(ku), std::move(kv), nu, nv, std::move(poles));
}

bool SmSurface::readFromFile(const char* path)
{
    // Dropped first, so a failed read leaves no stale surface behind.
    m_surface.reset();
    QFile f(QString::fromLocal8Bit(path));
    // The size is tested before readAll loads the bytes; parse applies the same limit.
    if (!f.open(QIODevice::ReadOnly) || f.size() > (qint64(64) << 20))
        return false;
    const QByteArray bytes = f.readAll();
    m_surface = parse(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    return bool(m_surface);
}

bool SmSurface::evaluate(double u, double v, double& z) const
{
    if (!m_surface)
        return false;
    z = m_surface->evaluate(u, v).z;
    return true;
}

bool SmSurface::range(double& uMin, double& vMin, double& uMax, double& vMax) const
{
    if (!m_surface)
        return false;
    uMin = m_surface->uMin();
    vMin = m_surface->vMin();
    uMax = m_surface->uMax();
    vMax = m_surface->vMax();
    return true;
}

void SmSurface::draw(DrawSink& sink) const
{
    if (!m_surface)
        return;
    const SmBSplineSurface& s = *m_surface;
    // The name is the low 32 bits of this object's address.
    sink.pushName(std::uint32_t(reinterpret_cast<std::uintptr_t>(this)));
    const int lines = 10, steps = 40;
    // Pass 0 holds v fixed and runs along u, pass 1 the reverse: 11 lines each, with 41 vertices
    // per line.
    for (int dir = 0; dir < 2; ++dir)
        for (int l = 0; l <= lines; ++l) {
            sink.beginStrip();
            for (int k = 0; k <= steps; ++k) {
                const double a = double(l) / lines, b = double(k) / steps;
                const double u = s.uMin() + (s.uMax() - s.uMin()) * (dir ? a : b);
                const double v = s.vMin() + (s.vMax() - s.vMin()) * (dir ? b : a);
                const IwVector3d p = s.evaluate(u, v);
                sink.vertex(p.x, p.y, p.z);
            }
            sink.endStrip();
        }
    sink.popName();
}

void SmSurface::moveTo(int x, int y, int z)
{
    if (!m_surface)
        return;
    const IwExtent3d b = m_surface->box();
    // A box corner at (2, 3, 1) sent to (10, 10, 0) gives the offset (8, 7, -1).
    m_surface->transform(IwVector3d(1, 1, 1), IwVector3d(x, y, z) - b.min);
}

// Scaling is about the origin, so the box corner moves as well: a box from x = 10 to 30 scaled to
// w = 40 runs from 20 to 60. Call moveTo afterwards to place it. A side of no length keeps the
// factor 1, which avoids a division by zero.
void SmSurface::scaleTo(int w, int h, int d)
{
    if (!m_surface)
        return;
    const IwExtent3d b = m_surface->box();
    const IwVector3d len = b.max - b.min;
    const double sx = len.x > 0 ? w / len.x : 1.0;
    const double sy = len.y > 0 ? h / len.y : 1.0;
    const double sz = len.z > 0 ? d / len.z : 1.0;
    m_surface->transform(IwVector3d(sx, sy, sz), IwVector3d(0, 0, 0));
}

bool SmSurface::evaluateForHeightData(
    int& x0, int& y0, int& w, int& h, double*& map, ProgressReporter* progress) const
{
    // Set first, so that a false return leaves the caller nothing to free.
    map = nullptr;
    if (!m_surface)
        return false;
    const SmBSplineSurface& s = *m_surface;
    const IwExtent3d b = s.box();
    x0 = int(b.min.x);
    y0 = int(b.min.y);
    // Counts the cells at both ends: an extent of 10 gives 11 cells.
    w = int(b.max.x - b.min.x) + 1;
    h = int(b.max.y - b.min.y) + 1;
    if (w <= 0 || h <= 0 || w > MaxSide || h > MaxSide)
        return false;
    // The parentheses zero the map, so a cell without a surface point keeps 0.0.
    map = new double[size_t(w) * size_t(h)]();
    if (progress) {
        progress->setCaption(QStringLiteral("Evaluate Surface"));
        progress->setLabel(QStringLiteral("Evaluating surface... please wait"));
        progress->setTotal(h);
    }
    // Each cell seen from above: the parameters whose point lies over the
    // cell, by Newton steps on x and y from the cell before (or a coarse
    // grid), so a row follows the surface across.
    const int grid = 24;
    // Takes u and v as the starting guess and changes them even when it fails. It succeeds once
    // the point is within 1e-5 cells of (px, py).
    auto solve = [&](double px, double py, double& u, double& v) {
        for (int it = 0; it < 20; ++it) {
            IwVector3d du, dv;
            const IwVector3d p = s.evaluate(u, v, &du, &dv);
            const double fx = p.x - px, fy = p.y - py;
            if (fx * fx + fy * fy < 1e-10)
                return u >= s.uMin() && u <= s.uMax() && v >= s.vMin() && v <= s.vMax();
            // Zero where the surface is seen edge-on or a derivative vanishes; x and y then do not
            // determine a step.
            const double det = du.x * dv.y - du.y * dv.x;
            if (std::fabs(det) < 1e-14)
                return false;
            // Solves the 2 x 2 system by Cramer's rule. With du = (2, 0), dv = (0, 4), fx = 1 and
            // fy = -2, det is 8, so u falls by 0.5 and v grows by 0.5, which cancels both errors.
            const double nu = u - (fx * dv.y - fy * dv.x) / det;
            const double nv = v - (du.x * fy - du.y * fx) / det;
            if (nu < s.uMin() - 1e-9 || nu > s.uMax() + 1e-9 || nv < s.vMin() - 1e-9
                || nv > s.vMax() + 1e-9) {
                // The first four rounds may overshoot the domain and restart from its edge; a
                // later step outside is taken to mean that no point lies over this cell.
                u = std::clamp(nu, s.uMin(), s.uMax());
                v = std::clamp(nv, s.vMin(), s.vMax());
                if (it > 3)
                    return false;
                continue;
            }
            u = nu;
            v = nv;
        }
        return false;
    };
    for (int row = 0; row < h; ++row) {
        if (progress) {
            progress->setCount(row);
            progress->show();
        }
        // Each row starts afresh from the grid, since the last cell of the row before lies at the
        // far side.
        bool have = false;
        double u = 0, v = 0;
        for (int i = 0; i < w; ++i) {
            const double px = x0 + i, py = y0 + row;
            // After a hit, u and v still hold the left neighbour's solution, usually a few steps
            // from this one.
            bool found = have && solve(px, py, u, v);
            if (!found) {
                // Tries 25 x 25 points and starts from the one nearest in x and y. This costs 625
                // evaluations, so it runs only if the neighbour gave no answer.
                double best = 1e300;
                for (int a = 0; a <= grid; ++a)
                    for (int c = 0; c <= grid; ++c) {
                        const double uu = s.uMin() + (s.uMax() - s.uMin()) * a / grid;
                        const double vv = s.vMin() + (s.vMax() - s.vMin()) * c / grid;
                        const IwVector3d p = s.evaluate(uu, vv);
                        const double d = (p.x - px) * (p.x - px) + (p.y - py) * (p.y - py);
                        if (d < best) {
                            best = d;
                            u = uu;
                            v = vv;
                        }
                    }
                found = solve(px, py, u, v);
            }
            have = found;
            // Rows are stored upside down: with h = 5, the lowest y goes to map row 4 and the
            // highest to row 0.
            if (found)
                map[size_t(h - 1 - row) * size_t(w) + size_t(i)] = std::fabs(s.evaluate(u, v).z);
        }
    }
    if (progress)
        progress->hide();
    return true;
}
