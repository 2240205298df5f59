#pragma once
// Random relief objects made through their own API, for round-trip property
// tests: odd texts and fonts, outlines of every segment kind, bitmap and
// text patterns, bits and path splines. The same seed makes the same object.
#include "bits/Bit.h"
#include "bits/StandardBits.h"
#include "relief/paths/Path.h"
#include "relief/paths/PathSpline.h"
#include "relief/pattern/Pattern.h"
#include "relief/vector/SplineData.h"

#include <QFont>
#include <QList>
#include <QPoint>
#include <QString>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace randomrelief {

class Rng
{
public:
    explicit Rng(std::uint32_t seed) : m_gen(seed) {}
    int integer(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_gen); }
    double real(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(m_gen); }
    bool chance(double p) { return std::bernoulli_distribution(p)(m_gen); }
    template <typename T> const T& pick(const std::vector<T>& v) { return v[size_t(integer(0, int(v.size()) - 1))]; }
    std::mt19937& gen() { return m_gen; }

    // A real with awkward digits now and then: many digits, tiny, huge.
    double awkward(double lo, double hi)
    {
        switch (integer(0, 5)) {
        case 0: return std::round(real(lo, hi));
        case 1: return real(lo, hi) * (1 + 1e-12);
        default: return real(lo, hi);
        }
    }

private:
    std::mt19937 m_gen;
};

// Texts a user or a file may bring: empty, non-Latin, with U+0000, commas,
// line breaks, long ones.
inline QString oddText(Rng& r)
{
    static const std::vector<QString> pieces = {
        QStringLiteral("Oak"), QStringLiteral("a,b"), QStringLiteral(" "), QStringLiteral("\n"),
        QStringLiteral("\u00c4rger"), QStringLiteral("\u6728"), QString::fromUtf16(u"x\0y", 3),
        QStringLiteral("\U0001F333"), QStringLiteral("\"q\""), QStringLiteral("%1"), QStringLiteral("\\"),
    };
    switch (r.integer(0, 9)) {
    case 0: return QString();
    case 1: return QLatin1String("");
    default: break;
    }
    QString s;
    const int n = r.integer(1, 6);
    for (int i = 0; i < n; ++i)
        s += r.pick(pieces);
    return s;
}

// Fonts with no family, unknown families, U+0000 or commas in a name,
// point or pixel sizes, every style flag.
inline QFont oddFont(Rng& r)
{
    static const std::vector<QString> families = {
        QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Serif"), QString(), QStringLiteral("No Such Font"),
        QString::fromUtf16(u"Ab\0c", 4), QStringLiteral("a,b"), QStringLiteral(" lead"), QStringLiteral("\u00c4rger"),
    };
    QFont f;
    f.setFamily(r.pick(families));
    if (r.chance(0.2))
        f.setPixelSize(r.integer(1, 300));
    else
        f.setPointSize(r.integer(1, 200));
    f.setWeight(QFont::Weight(r.pick(std::vector<int>{100, 300, 400, 500, 700, 900})));
    f.setItalic(r.chance(0.3));
    f.setUnderline(r.chance(0.2));
    f.setStrikeOut(r.chance(0.1));
    if (r.chance(0.2))
        f.setStyleName(r.chance(0.5) ? QStringLiteral("Bold Oblique") : QStringLiteral("a,b"));
    return f;
}

inline QelMath::Point3d point(Rng& r)
{
    return QelMath::Point3d(r.awkward(-500, 500), r.awkward(-500, 500), r.chance(0.8) ? 0 : r.awkward(-20, 20));
}

// An outline of every segment kind, joined end to end, sometimes closed,
// turned, with a bit and a centreline.
inline SplineData outline(Rng& r)
{
    SplineData sd;
    QelMath::Point3d at = point(r);
    const QelMath::Point3d start = at;
    const int n = r.integer(1, 8);
    for (int i = 0; i < n; ++i) {
        QelMath::Point3d to = (i == n - 1 && r.chance(0.5)) ? start : point(r);
        switch (r.integer(0, 2)) {
        case 0: sd.append(new VLinearSpline(at, to)); break;
        case 1: sd.append(new VQuadraticSpline(at, point(r), to)); break;
        default: sd.append(new VCubicSpline(at, point(r), point(r), to)); break;
        }
        at = to;
    }
    if (r.chance(0.3)) {
        initStandardBits();
        sd.setBit(r.pick(Bit::bits()));
    }
    if (r.chance(0.3))
        sd.setCenterline(r.integer(0, 2));
    sd.setBendGlyphs(r.chance(0.2));
    if (r.chance(0.3))
        return sd.rotated(r.awkward(-7, 7));
    if (r.chance(0.2))
        return sd.scaled(r.awkward(0.01, 5), r.awkward(0.01, 5), 1);
    return sd;
}

inline Pattern bitmap(Rng& r)
{
    const int w = r.integer(1, 40), h = r.integer(1, 40);
    std::vector<uint16_t> cells(size_t(w) * size_t(h));
    const int top = r.pick(std::vector<int>{1, 255, 4096, 65535});
    for (uint16_t& c : cells)
        c = uint16_t(r.chance(0.3) ? 0 : r.integer(0, top));
    Pattern p(oddText(r), w, h, cells.data());
    p.setRise(float(r.awkward(0, 4)));
    if (r.chance(0.3))
        p.setDepth(r.integer(1, 1000));
    Pattern::Data* d = p.detach();
    d->fullDepth = r.chance(0.3);
    d->conform = r.chance(0.3);
    d->resolution = r.pick(std::vector<int>{128, 64, 256});
    return p;
}

inline Pattern textPattern(Rng& r)
{
    const SplineData sd = outline(r);
    QList<QPoint> spacing;
    for (int i = r.integer(0, 4); i > 0; --i)
        spacing << QPoint(r.integer(-50, 50), r.integer(-50, 50));
    const auto mode = Pattern::RenderMode(r.integer(0, 2));
    Pattern p(oddText(r), oddText(r), r.chance(0.8) ? &sd : nullptr, spacing, oddFont(r), r.integer(0, 3),
              r.chance(0.5) ? 0 : r.integer(-360, 360), mode, r.chance(0.5));
    if (r.chance(0.3))
        p.setRise(float(r.awkward(0, 2)));
    return p;
}

inline Pattern pattern(Rng& r)
{
    return r.chance(0.5) ? bitmap(r) : textPattern(r);
}

// A bit of its own: a custom kernel, a composite of standard bits, or a
// standard kind with odd sizes. The caller deletes it.
inline Bit* bit(Rng& r)
{
    initStandardBits();
    const std::vector<Bit*> standard = Bit::bits();
    switch (r.integer(0, 2)) {
    case 0: {
        auto* b = new Bit();
        b->name = oddText(r);
        const int radius = r.integer(0, 4);
        std::vector<short> k(size_t((2 * radius + 1) * (2 * radius + 1)));
        for (short& v : k)
            v = short(r.integer(-2000, 2000));
        b->setData(float(r.pick(std::vector<int>{32, 64, 128})), radius, k.data());
        return b;
    }
    case 1: {
        auto* b = new Bit(oddText(r), Bit::Composite, float(r.awkward(0.01, 2)), 0);
        for (int i = r.integer(1, 3); i > 0; --i)
            b->addMember(r.pick(standard), float(r.awkward(-1, 1)), float(r.awkward(0, 1)));
        return b;
    }
    default:
        // (A V-groove needs a cone: its angle lies between 1 and 179.)
        return new Bit(oddText(r), Bit::BitType(r.pick(std::vector<int>{0, 1, 2, 5, 7, 9, 11, 13})),
                       float(r.awkward(0.01, 2)), r.integer(1, 179), float(r.awkward(0, 0.5)));
    }
}

// A packed path spline of a random tool path: straight runs, ovals and depths.
inline PathSpline pathSpline(Rng& r)
{
    Path path(r.integer(1, 4));
    if (r.chance(0.4)) {
        path.putOval(r.integer(0, 200), r.integer(0, 200), r.integer(1, 100), r.integer(1, 100), 0, 0);
    } else {
        path.init(r.integer(1, 3));
        for (int i = r.integer(1, 30); i > 0; --i)
            path.put(r.integer(-300, 300), r.integer(-300, 300), r.integer(0, 40));
        path.end();
    }
    PathIterator it(path);
    return PathSpline(it, r.awkward(0.01, 4), r.integer(1, 200));
}

} // namespace randomrelief
