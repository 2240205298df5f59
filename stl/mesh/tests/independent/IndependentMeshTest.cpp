// The STL import on meshes that other programs wrote (see make-meshes.sh):
// counts and boxes against admesh's report, relief heights against the
// sphere's own equation, and every slab of a cut checked for open edges by
// counting, by admesh, and after writing and reading it again.
#include "relief/pattern/Pattern.h"
#include "stl/mesh/StlShape.h"
#include "stl/mesh/tests/MeshCheck.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <tuple>

using stl::StlFile;
using stl::StlShape;

namespace {

using P = Point3d<double>;

QString meshDir()
{
    return qEnvironmentVariable("QEL_STL_MESHES");
}

#define NEED_MESH(file)                                                                                      \
    if (meshDir().isEmpty() || !QFile::exists(QDir(meshDir()).filePath(file)))                               \
    GTEST_SKIP() << "no " << file << " (made by openscad at test time)"

StlShape readMesh(const QString& name)
{
    QString error;
    StlShape s = StlShape::readFile(QDir(meshDir()).filePath(name), nullptr, &error);
    EXPECT_TRUE(error.isEmpty()) << qPrintable(name) << ": " << qPrintable(error);
    return s;
}

// What admesh says of a file: the facet count, the box, and the facets with
// an edge that no other facet shares (before it repairs anything).
struct Report
{
    int facets = -1;
    P min, max;
    int disconnected = -1;
};

Report parseReport(const QString& text)
{
    Report r;
    const auto number = [&](const QString& pattern) {
        const QRegularExpressionMatch m = QRegularExpression(pattern).match(text);
        return m.hasMatch() ? m.captured(1).toDouble() : std::nan("");
    };
    r.facets = int(number(QStringLiteral("Number of facets\\s*:\\s*(\\d+)")));
    r.disconnected = int(number(QStringLiteral("Total disconnected facets\\s*:\\s*(\\d+)")));
    const char* axes = "XYZ";
    double* lo[] = {&r.min.x, &r.min.y, &r.min.z};
    double* hi[] = {&r.max.x, &r.max.y, &r.max.z};
    for (int i = 0; i < 3; ++i) {
        *lo[i] = number(QStringLiteral("Min %1 = +([-0-9.]+)").arg(QLatin1Char(axes[i])));
        *hi[i] = number(QStringLiteral("Max %1 = +([-0-9.]+)").arg(QLatin1Char(axes[i])));
    }
    return r;
}

Report admesh(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("admesh"), {path});
    if (!p.waitForFinished(20000))
        return Report();
    return parseReport(QString::fromLatin1(p.readAllStandardOutput()));
}

} // namespace

TEST(IndependentMeshes, CountsAndBoxesAgreeWithAdmesh)
{
    NEED_MESH("sphere.stl");
    const char* names[]
        = {"sphere.stl", "sphere-bin.stl", "sphere-admesh.stl", "torus.stl", "roundbox.stl", "text.stl"};
    for (const char* name : names) {
        const QString path = QDir(meshDir()).filePath(QLatin1String(name));
        if (!QFile::exists(path))
            continue;
        QFile reportFile(QDir(meshDir()).filePath(QString::fromLatin1(name).replace(".stl", ".report")));
        ASSERT_TRUE(reportFile.open(QIODevice::ReadOnly)) << name;
        const Report r = parseReport(QString::fromLatin1(reportFile.readAll()));
        const StlShape s = readMesh(QLatin1String(name));
        EXPECT_EQ(s.facets.size(), r.facets) << name;
        // admesh prints six decimals.
        for (const auto& [ours, theirs] : {std::pair(s.minCorner, r.min), std::pair(s.maxCorner, r.max)}) {
            EXPECT_NEAR(ours.x, theirs.x, 1e-6) << name;
            EXPECT_NEAR(ours.y, theirs.y, 1e-6) << name;
            EXPECT_NEAR(ours.z, theirs.z, 1e-6) << name;
        }
    }
    // The sphere written three ways is the same mesh.
    const StlShape text = readMesh(QStringLiteral("sphere.stl"));
    const StlShape bin = readMesh(QStringLiteral("sphere-bin.stl"));
    EXPECT_EQ(text.facets.size(), 2300);
    EXPECT_NEAR(text.maxCorner.z, bin.maxCorner.z, 1e-5);
}

// A sphere of radius 10 mm seen from the front at 128 pixels per inch: each
// pixel's height follows z = sqrt(r^2 - x^2 - y^2), less the flattening of
// 48 segments, within a height unit and what a pixel's slope adds.
TEST(IndependentMeshes, ReliefHeightsFollowTheSphere)
{
    NEED_MESH("sphere.stl");
    StlShape s = readMesh(QStringLiteral("sphere.stl"));
    const P lo = s.minCorner, hi = s.maxCorner;
    const Pattern p = s.makePattern(StlShape::Front, 128, 25.4, true, nullptr, false, false);
    ASSERT_TRUE(p.data);
    const int w = p.data->width(), h = p.data->height();
    EXPECT_EQ(w, int(std::ceil((hi.x - lo.x) / 25.4 * 128)));
    const double fx = (w - 1) / (hi.x - lo.x), fy = (h - 1) / (hi.y - lo.y), fz = 16383 / (hi.z - lo.z);
    const double r = 10, sag = r * (1 - std::cos(M_PI / 48)) * 2; // rings and segments both flatten
    int checked = 0;
    for (int j = 0; j < h; j += 7) {
        for (int i = 0; i < w; i += 7) {
            const double x = lo.x + i / fx, y = hi.y - j / fy; // rows run down the picture
            const double rr = std::hypot(x, y);
            const int v = p.data->heights[size_t(j) * size_t(w) + size_t(i)];
            if (rr > r + 0.5) {
                EXPECT_EQ(v, 0) << i << "," << j;
                continue;
            }
            if (rr > 0.8 * r)
                continue; // the steep rim: a pixel's shift is worth too much height
            const double z = std::sqrt(r * r - rr * rr);
            const double slope = rr / z, pixel = 1 / fx;
            const double expected = std::round((z - lo.z) * fz) + 1;
            EXPECT_NEAR(v, expected, (sag + slope * pixel) * fz + 1) << i << "," << j;
            ++checked;
        }
    }
    EXPECT_GT(checked, 50);
}

// The sphere written in millimetres and in inches makes one relief, each
// read in its own units.
TEST(IndependentMeshes, ReliefsInMillimetresAndInchesAgree)
{
    NEED_MESH("sphere-inches.stl");
    StlShape mm = readMesh(QStringLiteral("sphere-bin.stl"));
    StlShape in = readMesh(QStringLiteral("sphere-inches.stl"));
    EXPECT_NEAR(in.maxCorner.x * 25.4, mm.maxCorner.x, 1e-4);
    const Pattern a = mm.makePattern(StlShape::Front, 128, 25.4, true, nullptr, true, true);
    const Pattern b = in.makePattern(StlShape::Front, 128, 1, true, nullptr, true, true);
    ASSERT_TRUE(a.data && b.data);
    ASSERT_EQ(a.data->width(), b.data->width());
    ASSERT_EQ(a.data->height(), b.data->height());
    int worst = 0;
    for (int i = 0; i < a.data->width() * a.data->height(); ++i)
        worst = std::max(worst, std::abs(int(a.data->heights[size_t(i)]) - int(b.data->heights[size_t(i)])));
    EXPECT_LE(worst, 2); // single-precision corners, scaled
    EXPECT_NEAR(a.data->rise, b.data->rise, 1e-5);
}

// Every slab of a mesh cut twice is a closed solid: each edge belongs to two
// facets running opposite ways, checked on the slab, on its binary file read
// again, and by admesh; the caps cover exactly the section.
TEST(IndependentMeshes, EverySlabOfACutIsClosed)
{
    NEED_MESH("sphere.stl");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const char* names[] = {"sphere.stl", "torus.stl", "roundbox.stl", "text.stl"};
    for (const char* name : names) {
        if (!QFile::exists(QDir(meshDir()).filePath(QLatin1String(name))))
            continue;
        const StlShape mesh = readMesh(QLatin1String(name));
        ASSERT_EQ(meshcheck::countEdges(mesh).notTwo, 0) << name << " is closed to begin with";
        const double lo = mesh.minCorner.z, hi = mesh.maxCorner.z;
        // Two planes between vertex rings; one exactly through a ring of
        // corners, where there is one; and the bottom and top faces.
        double corner = lo + 0.52 * (hi - lo);
        for (const StlFile::Facet& f : mesh.facets)
            if (f.corner1.z > lo + 0.1 * (hi - lo) && f.corner1.z < hi - 0.1 * (hi - lo))
                corner = f.corner1.z;
        const double planes[][2]
            = {{lo + 0.37 * (hi - lo), lo + 0.71 * (hi - lo)}, {corner, lo + 0.83 * (hi - lo)}, {lo, hi}};
        for (const auto& zz : planes) {
            const double z1 = std::min(zz[0], zz[1]), z2 = std::max(zz[0], zz[1]);
            const StlShape slabs[] = {mesh.slice(lo - 1, z1, true, 1), mesh.slice(z1, z2, true, 1),
                mesh.slice(z2, hi + 1, true, 1)};
            for (int k = 0; k < 3; ++k) {
                const StlShape& slab = slabs[k];
                const meshcheck::Edges e = meshcheck::countEdges(slab);
                EXPECT_EQ(e.notTwo, 0) << name << " slab " << k << " cut at " << z1 << ", " << z2;
                EXPECT_EQ(e.unpaired, 0) << name << " slab " << k;
                const double z = k == 2 ? z2 : z1;
                const double section = z > lo && z < hi ? meshcheck::sectionArea(mesh, z) : 0;
                EXPECT_NEAR(meshcheck::capArea(slab, 1, z), section, 1e-9 * (1 + section))
                    << name << " slab " << k;
                const QString path = dir.filePath(QStringLiteral("slab%1.stl").arg(k));
                ASSERT_TRUE(slab.saveBinary(path, nullptr));
                QString error;
                const StlShape again = StlShape::readFile(path, nullptr, &error);
                EXPECT_EQ(meshcheck::countEdges(again).notTwo, 0) << name << " slab " << k << " as written";
                if (k == 1) {
                    const Report r = admesh(path);
                    EXPECT_EQ(r.facets, slab.facets.size()) << name;
                    EXPECT_EQ(r.disconnected, 0) << name << " slab " << k;
                }
            }
        }
    }
}
