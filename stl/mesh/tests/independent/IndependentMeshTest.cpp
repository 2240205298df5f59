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
#include <sys/resource.h>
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
    if (!p.waitForFinished(120000))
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

namespace {

// What admesh says of the facets of a file: degenerate ones, and those
// with an edge no other facet shares.
struct Degrees
{
    int degenerate = -1;
    int disconnected = -1;
};

Degrees admeshDegrees(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("admesh"), {path});
    if (!p.waitForFinished(120000))
        return Degrees();
    const QString text = QString::fromLatin1(p.readAllStandardOutput());
    auto number = [&](const char* pattern) {
        const QRegularExpressionMatch m = QRegularExpression(QLatin1String(pattern)).match(text);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    return Degrees{number("Degenerate facets\\s*:\\s*(\\d+)"), number("Total disconnected facets\\s*:\\s*(\\d+)")};
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString writeBytes(const QTemporaryDir& dir, const char* name, const QByteArray& bytes)
{
    const QString path = dir.filePath(QLatin1String(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    return path;
}

bool sameFacets(const StlShape& a, const StlShape& b)
{
    if (a.facets.size() != b.facets.size())
        return false;
    for (qsizetype i = 0; i < a.facets.size(); ++i) {
        const StlFile::Facet &f = a.facets[i], &g = b.facets[i];
        if (f.corner1 != g.corner1 || f.corner2 != g.corner2 || f.corner3 != g.corner3)
            return false;
    }
    return true;
}

// A slab as written, read again: closed, every facet with area; admesh
// agrees.
void expectClosedAsWritten(const QString& path, qsizetype written, const std::string& what)
{
    QString error;
    const StlShape again = StlShape::readFile(path, nullptr, &error);
    ASSERT_TRUE(error.isEmpty()) << what << ": " << qPrintable(error);
    EXPECT_EQ(again.facets.size(), written) << what;
    EXPECT_EQ(meshcheck::degenerateFacets(again), 0) << what;
    const meshcheck::Edges e = meshcheck::countEdges(again);
    EXPECT_EQ(e.notTwo, 0) << what;
    EXPECT_EQ(e.unpaired, 0) << what;
    const Degrees d = admeshDegrees(path);
    EXPECT_EQ(d.degenerate, 0) << what;
    EXPECT_EQ(d.disconnected, 0) << what;
}

} // namespace

// The meshes openscad wrote, rewritten at test time as other exporters
// write: a binary file whose header begins with "solid", and text with an
// unnamed solid, keywords in capitals, tabs and lines ending in carriage
// returns. Each reads to the same facets as the original, as many as admesh
// counts in the original.
TEST(IndependentMeshes, CopiesAsOtherWritersWriteThemReadAlike)
{
    NEED_MESH("sphere.stl");
    QTemporaryDir dir;
    const Report report = admesh(QDir(meshDir()).filePath("sphere-bin.stl"));
    ASSERT_EQ(report.facets, 2300);

    QByteArray bin = fileBytes(QDir(meshDir()).filePath("sphere-bin.stl"));
    bin.replace(0, 80, QByteArray("solid OpenSCAD_Model").leftJustified(80, ' '));
    const QByteArray text = fileBytes(QDir(meshDir()).filePath("sphere.stl"));
    ASSERT_TRUE(text.startsWith("solid OpenSCAD_Model\n"));
    QByteArray unnamed = text;
    unnamed.replace(0, text.indexOf('\n'), "solid");
    QByteArray shouting = text.toUpper();
    shouting.replace("FACET NORMAL ", "FACET\tNORMAL\t").replace("VERTEX ", "VERTEX\t").replace('\n', '\r');

    const StlShape binOriginal = readMesh(QStringLiteral("sphere-bin.stl"));
    const StlShape textOriginal = readMesh(QStringLiteral("sphere.stl"));
    struct Case
    {
        const char* name;
        QByteArray bytes;
        const StlShape& original;
    } cases[] = {
        {"solid-header.stl", bin, binOriginal},
        {"unnamed.stl", unnamed, textOriginal},
        {"capitals-tabs-cr.stl", shouting, textOriginal},
    };
    for (const Case& c : cases) {
        QString error;
        const StlShape s = StlShape::readFile(writeBytes(dir, c.name, c.bytes), nullptr, &error);
        EXPECT_TRUE(error.isEmpty()) << c.name << ": " << qPrintable(error);
        EXPECT_EQ(s.facets.size(), report.facets) << c.name;
        EXPECT_TRUE(sameFacets(s, c.original)) << c.name;
    }
}

// Cuts beside rings of corners, as the wizard makes them: a millimetre model
// with rings every quarter inch cut a quarter inch from its front (worked
// out in double, a few units of single precision off the ring's height), and
// the sphere cut 1e-13 beside a ring. Every slab written, by the mesh and
// by stltool, is closed with no degenerate facet, by our count and by
// admesh's.
TEST(IndependentMeshes, SlabsCutBesideVertexRingsAreClosedAsWritten)
{
    NEED_MESH("rings.stl");
    QTemporaryDir dir;
    const StlShape rings = readMesh(QStringLiteral("rings.stl"));
    const StlShape sphere = readMesh(QStringLiteral("sphere.stl"));
    // A ring of the sphere away from its poles.
    double ring = sphere.minCorner.z;
    for (const StlFile::Facet& f : sphere.facets)
        if (f.corner1.z > 0.3 * sphere.maxCorner.z && f.corner1.z < 0.7 * sphere.maxCorner.z)
            ring = f.corner1.z;
    struct Case
    {
        const char* what;
        const char* file;
        const StlShape& mesh;
        double z;
    } cases[] = {
        {"rings a quarter inch from the front", "rings.stl", rings, rings.maxCorner.z - 0.25 * 25.4},
        {"sphere 1e-13 above a ring", "sphere.stl", sphere, ring + 1e-13},
        {"sphere 1e-13 below a ring", "sphere.stl", sphere, ring - 1e-13},
    };
    for (const Case& c : cases) {
        const StlShape slabs[] = {c.mesh.slice(c.z, c.mesh.maxCorner.z + 1, true, 1),
                                  c.mesh.slice(c.mesh.minCorner.z - 1, c.z, true, 1)};
        for (int k = 0; k < 2; ++k) {
            const QString path = dir.filePath(QStringLiteral("slab%1.stl").arg(k));
            qsizetype written = 0;
            ASSERT_TRUE(slabs[k].saveBinary(path, nullptr, nullptr, &written));
            expectClosedAsWritten(path, written, std::string(c.what) + ", slab " + std::to_string(k));
        }
        const QString tool = qEnvironmentVariable("QEL_STLTOOL");
        if (tool.isEmpty())
            continue;
        QProcess p;
        p.start(tool, {QDir(meshDir()).filePath(QLatin1String(c.file)), QStringLiteral("slice"),
                       QString::number(c.z, 'g', 17), dir.filePath(QStringLiteral("tool"))});
        ASSERT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(p.exitCode(), 0) << c.what << ": " << p.readAllStandardError().toStdString();
        for (int k = 1; k <= 2; ++k) {
            const QString path = dir.filePath(QStringLiteral("tool%1.stl").arg(k));
            QString error;
            const StlShape slab = StlShape::readFile(path, nullptr, &error);
            expectClosedAsWritten(path, slab.facets.size(), std::string(c.what) + ", stltool slab " + std::to_string(k));
        }
    }
}

// stltool's relief turns the mesh it read in place: its peak memory grows
// by about one mesh's facets over a small file's, not two (the turn of a
// mesh still shared would copy every facet first).
TEST(IndependentMeshes, ToolReliefKeepsOneCopyOfTheMesh)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory and quarantine are not the mesh's";
#endif
    const QString tool = qEnvironmentVariable("QEL_STLTOOL");
    if (tool.isEmpty())
        GTEST_SKIP() << "no stltool given (QEL_STLTOOL)";
    QTemporaryDir dir;
    // The most a child of this process held, after each run: the largest
    // so far, counted from its fork (so this process holds no big mesh
    // when it starts one).
    auto peakAfter = [&](const QString& file) {
        QProcess p;
        p.start(tool, {file, QStringLiteral("relief"), dir.filePath("out.png"), QStringLiteral("--cells"),
                       QStringLiteral("64")});
        EXPECT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        rusage usage {};
        getrusage(RUSAGE_CHILDREN, &usage);
        return qint64(usage.ru_maxrss) * 1024;
    };
    const QString small = dir.filePath("small.stl"), big = dir.filePath("big.stl");
    ASSERT_TRUE(meshcheck::uvSphere(10, 20, 1).saveBinary(small, nullptr));
    const qint64 base = peakAfter(small);
    qsizetype facets = 0;
    {
        const StlShape sphere = meshcheck::uvSphere(501, 1000, 1); // 1,000,000 facets
        ASSERT_TRUE(sphere.saveBinary(big, nullptr));
        facets = sphere.facets.size();
    }
    const qint64 peak = peakAfter(big);
    const double perFacet = double(peak - base) / double(facets);
    RecordProperty("bytesPerFacet", int(perFacet));
    EXPECT_LT(perFacet, 1.5 * sizeof(StlFile::Facet)) << perFacet << " bytes per facet";
    EXPECT_GT(perFacet, 0.8 * sizeof(StlFile::Facet)) << perFacet << " bytes per facet";
}
