// The STL import on meshes that other programs wrote (see make-meshes.sh):
// counts and boxes against admesh's report, relief heights against the
// sphere's own equation, and every slab of a cut checked for open edges by
// counting, by admesh, and after writing and reading it again.
#include "relief/pattern/Pattern.h"
#include "stl/mesh/StlShape.h"
#include "stl/mesh/tests/MeshCheck.h"
#include "stl/simplify/StlUtil.h"

#include <QDir>
#include <QLocale>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cmath>
#include <algorithm>
#include <gtest/gtest.h>
#include <set>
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
// returns, a byte order mark, normals written as "-1.#IND00e+000" and NUL
// padding after the solid. Each reads to the same facets as the original, as many as admesh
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
    // A text editor's byte order mark; an old runtime's normals (every
    // third facet's); NUL bytes padding the file after its solid.
    const QByteArray bom = "\xEF\xBB\xBF" + text;
    QList<QByteArray> lines = text.split('\n');
    int facetLine = 0;
    for (QByteArray& line : lines)
        if (line.trimmed().startsWith("facet normal") && facetLine++ % 3 == 0)
            line = "  facet normal -1.#IND00e+000 -1.#IND00e+000 -1.#IND00e+000";
    const QByteArray oldNormals = lines.join('\n');
    const QByteArray padded = text + QByteArray(4096 - text.size() % 4096, '\0');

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
        {"byte-order-mark.stl", bom, textOriginal},
        {"old-runtime-normals.stl", oldNormals, textOriginal},
        {"nul-padded.stl", padded, textOriginal},
    };
    ASSERT_TRUE(oldNormals.contains("-1.#IND00e+000"));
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

namespace {

using Corner = std::tuple<double, double, double>;

std::set<Corner> cornersOf(const StlShape& s)
{
    std::set<Corner> out;
    for (const StlFile::Facet& f : s.facets)
        for (const P* c : {&f.corner1, &f.corner2, &f.corner3})
            out.emplace(c->x, c->y, c->z);
    return out;
}

// The slabs of a mesh cut at the planes (in order), open below and above.
std::vector<StlShape> slabsOf(const StlShape& mesh, const std::vector<double>& planes)
{
    std::vector<double> bounds = {StlShape::Below};
    bounds.insert(bounds.end(), planes.begin(), planes.end());
    bounds.push_back(StlShape::Above);
    std::vector<StlShape> out;
    for (size_t i = 0; i + 1 < bounds.size(); ++i)
        out.push_back(mesh.slice(bounds[i], bounds[i + 1], true, 1));
    return out;
}

// Slabs that hold the mesh as it is: every corner of a slab lies on a
// plane or is a corner of the mesh, every corner of the mesh is in a slab,
// the bottom and top slabs reach the mesh's own bottom and top, and each
// slab's volume is that of an independent clip of the mesh, within
// `relative` of it. The planes lie away from every corner.
// With `asked` (the heights asked for, when the slabs were written at
// `planes`, the heights single precision holds), the volumes are a clip's
// at the heights asked for, within what moving each cut from the height
// asked to the height written changes: the larger of its sections at the
// two heights times the move.
void expectSlabsHoldTheMesh(const StlShape& mesh, const std::vector<double>& planes,
                            const std::vector<StlShape>& slabs, const std::string& what, double relative = 1e-6,
                            const std::vector<double>* asked = nullptr)
{
    const std::set<Corner> original = cornersOf(mesh);
    std::set<Corner> kept;
    int moved = 0;
    for (const StlShape& slab : slabs)
        for (const Corner& c : cornersOf(slab)) {
            if (original.count(c))
                kept.insert(c);
            else if (std::find(planes.begin(), planes.end(), std::get<2>(c)) == planes.end())
                ++moved;
        }
    EXPECT_EQ(moved, 0) << what << ": corners of the slabs that are no corner of the mesh";
    EXPECT_EQ(kept.size(), original.size()) << what << ": corners of the mesh in no slab";
    EXPECT_EQ(slabs.front().minCorner.z, mesh.minCorner.z) << what;
    EXPECT_EQ(slabs.back().maxCorner.z, mesh.maxCorner.z) << what;
    const P o = (mesh.minCorner + mesh.maxCorner) * 0.5;
    double total = 0;
    for (size_t i = 0; i < slabs.size(); ++i) {
        const double z1 = i == 0 ? StlShape::Below : planes[i - 1];
        const double z2 = i + 1 == slabs.size() ? StlShape::Above : planes[i];
        double slack = 0;
        double a1 = z1, a2 = z2;
        if (asked) {
            for (size_t k : {i - 1, i})
                if (k < planes.size())
                    slack += std::max(meshcheck::sectionArea(mesh, (*asked)[k]), meshcheck::sectionArea(mesh, planes[k]))
                             * std::abs(planes[k] - (*asked)[k]);
            a1 = i == 0 ? StlShape::Below : (*asked)[i - 1];
            a2 = i + 1 == slabs.size() ? StlShape::Above : (*asked)[i];
        }
        const double clipped = meshcheck::clippedVolume(mesh, a1, a2, o);
        const double v = meshcheck::volume(slabs[i], o);
        EXPECT_GT(clipped, 0) << what << " slab " << i + 1;
        EXPECT_NEAR(v / clipped, 1, relative + 1.01 * slack / clipped)
            << what << " slab " << i + 1 << ": " << v << " against " << clipped;
        total += v;
    }
    if (!asked)
        EXPECT_NEAR(total / meshcheck::volume(mesh, o), 1, relative) << what;
}

} // namespace

// Meshes far from the origin, as georeferenced terrain and models placed in
// a big scene are: a terrain block openscad made, moved by admesh 500 km
// east and 5,400 km north, and a sphere openscad made at x = 10^6, cut
// between corners (through the terrain's relief, and between the sphere's
// top two rings). Each is cut exactly as the same mesh moved back to the
// origin: no corner moves onto a plane, the slabs keep the mesh's own
// bottom and top, their volumes are those of an independent clip, and they
// hold the same facets as the slabs at the origin, moved.
TEST(IndependentMeshes, MeshesFarFromTheOriginAreCutAsAtTheOrigin)
{
    NEED_MESH("terrain-utm.stl");
    NEED_MESH("sphere-far.stl");
    struct Case
    {
        const char* file;
        P offset;
        std::vector<double> planes;
    } cases[] = {
        {"terrain-utm.stl", P(500000, 5400000, 0), {120.005, 251.305, 380.005}},
        {"sphere-far.stl", P(1000000, 0, 0), {-19.86, 0.005, 19.86}},
    };
    for (const Case& c : cases) {
        const StlShape far = readMesh(QLatin1String(c.file));
        ASSERT_GT(far.facets.size(), 1000) << c.file;
        ASSERT_GT(far.minCorner.x, c.offset.x - 1000) << c.file << " lies where it was put";
        for (const Corner& corner : cornersOf(far))
            for (double z : c.planes)
                ASSERT_GT(std::abs(std::get<2>(corner) - z), 1e-3) << c.file << ": a corner beside a plane";
        StlShape origin = far;
        origin.translate(-c.offset.x, -c.offset.y, -c.offset.z); // exact: the corners are floats
        const std::vector<StlShape> farSlabs = slabsOf(far, c.planes), originSlabs = slabsOf(origin, c.planes);
        expectSlabsHoldTheMesh(far, c.planes, farSlabs, c.file);
        expectSlabsHoldTheMesh(origin, c.planes, originSlabs, std::string(c.file) + " at the origin");
        for (size_t i = 0; i < farSlabs.size(); ++i) {
            const StlShape& a = farSlabs[i];
            const StlShape& b = originSlabs[i];
            ASSERT_EQ(a.facets.size(), b.facets.size()) << c.file << " slab " << i + 1;
            double worst = 0;
            for (qsizetype k = 0; k < a.facets.size(); ++k) {
                if (a.facets[k].tag != 0 || b.facets[k].tag != 0)
                    continue; // the caps' triangles may be laid otherwise
                for (auto [p, q] : {std::pair(a.facets[k].corner1, b.facets[k].corner1),
                                    std::pair(a.facets[k].corner2, b.facets[k].corner2),
                                    std::pair(a.facets[k].corner3, b.facets[k].corner3)})
                    worst = std::max(worst, distance(p - c.offset, q));
            }
            EXPECT_LT(worst, 1e-6) << c.file << " slab " << i + 1;
            for (double z : c.planes)
                EXPECT_NEAR(meshcheck::capArea(a, 1, z), meshcheck::capArea(b, 1, z),
                            1e-9 * (1 + meshcheck::capArea(b, 1, z)))
                    << c.file << " slab " << i + 1 << " at " << z;
        }
    }
}

// stltool cuts the terrain at UTM coordinates into slabs that reach from
// its own bottom to its own top, with every corner of the terrain where it
// was. The slabs as written hold the points where the planes cut its
// facets in single precision, half a unit a step 5,400 km north: their
// volumes keep to an independent clip within 2e-4 (the slabs as cut, in
// double, keep within 1e-6: see the test above).
TEST(IndependentMeshes, ToolSlabsOfTerrainAtUtmCoordinatesKeepItsCorners)
{
    NEED_MESH("terrain-utm.stl");
    const QString tool = qEnvironmentVariable("QEL_STLTOOL");
    if (tool.isEmpty())
        GTEST_SKIP() << "no stltool given (QEL_STLTOOL)";
    QTemporaryDir dir;
    const QString path = QDir(meshDir()).filePath("terrain-utm.stl");
    const StlShape terrain = readMesh(QStringLiteral("terrain-utm.stl"));
    const std::vector<double> planes = {120.005, 251.305, 380.005};
    QProcess p;
    p.start(tool, {path, QStringLiteral("slice"), QStringLiteral("120.005"), QStringLiteral("251.305"),
                   QStringLiteral("380.005"), dir.filePath(QStringLiteral("t"))});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    std::vector<StlShape> slabs;
    for (int k = 1; k <= 4; ++k) {
        QString error;
        slabs.push_back(StlShape::readFile(dir.filePath(QStringLiteral("t%1.stl").arg(k)), nullptr, &error));
        ASSERT_TRUE(error.isEmpty()) << k << ": " << qPrintable(error);
    }
    // The planes as a single-precision file holds them.
    std::vector<double> written;
    for (double z : planes)
        written.push_back(double(float(z)));
    expectSlabsHoldTheMesh(terrain, written, slabs, "stltool's slabs of terrain-utm.stl", 2e-4);
}

// Planes inside a mesh but within single precision of its top or bottom,
// or beside one of its corners, as a user types them (the rounded box and
// the text from openscad, the sphere of 48 segments): stltool either
// writes every slab with facets in it, or writes none and says which
// height left a slab empty.
TEST(IndependentMeshes, ToolNeverWritesAnEmptySlab)
{
    NEED_MESH("roundbox.stl");
    const QString tool = qEnvironmentVariable("QEL_STLTOOL");
    if (tool.isEmpty())
        GTEST_SKIP() << "no stltool given (QEL_STLTOOL)";
    const StlShape roundbox = readMesh(QStringLiteral("roundbox.stl"));
    const StlShape sphere = readMesh(QStringLiteral("sphere.stl"));
    const double top = roundbox.maxCorner.z, bottom = sphere.minCorner.z;
    struct Case
    {
        const char* file;
        double z;
        const char* refusal; // how the message begins; null: every slab written
    } cases[] = {
        {"roundbox.stl", top * (1 - 1e-8), "the height %1 leaves nothing of the mesh above it"},
        {"roundbox.stl", top - 1e-3, nullptr},
        {"sphere.stl", bottom * (1 - 1e-8), "the height %1 leaves nothing of the mesh below it"},
        {"sphere.stl", 0.5 * sphere.maxCorner.z, nullptr},
        {"text.stl", 1e-7, nullptr},
        {"text.stl", 4.9999999, "the height %1 leaves nothing of the mesh above it"},
    };
    for (const Case& c : cases) {
        const QString path = QDir(meshDir()).filePath(QLatin1String(c.file));
        if (!QFile::exists(path))
            continue; // no font for the text
        const QString z = QString::number(c.z, 'g', 17);
        const std::string what = std::string(c.file) + " at " + z.toStdString();
        QTemporaryDir dir;
        QProcess p;
        p.start(tool, {path, QStringLiteral("slice"), z, dir.filePath(QStringLiteral("s"))});
        ASSERT_TRUE(p.waitForFinished(60000)) << what;
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        const QStringList files = QDir(dir.path()).entryList(QDir::Files);
        if (c.refusal) {
            EXPECT_EQ(p.exitCode(), 1) << what;
            const QString expected = QStringLiteral("stltool: %1: ").arg(path)
                + QString::fromLatin1(c.refusal).arg(QString::number(c.z, 'g', QLocale::FloatingPointShortest));
            EXPECT_TRUE(err.startsWith(expected)) << what << ": " << err.toStdString();
            EXPECT_TRUE(err.trimmed().endsWith("no slab was written")) << what << ": " << err.toStdString();
            EXPECT_TRUE(files.isEmpty()) << what << ": " << files.join(' ').toStdString();
            continue;
        }
        EXPECT_EQ(p.exitCode(), 0) << what << ": " << err.toStdString();
        EXPECT_EQ(files, QStringList({"s1.stl", "s2.stl"})) << what;
        for (const QString& name : files) {
            QString error;
            const StlShape slab = StlShape::readFile(dir.filePath(name), nullptr, &error);
            EXPECT_TRUE(error.isEmpty()) << what << " " << name.toStdString() << ": " << error.toStdString();
            EXPECT_GT(slab.facets.size(), 0) << what << " " << name.toStdString();
        }
    }
}

namespace {

// The slabs stltool writes of a file cut at the heights, read again.
std::vector<StlShape> toolSlabs(const QString& file, const std::vector<double>& planes, const QTemporaryDir& dir,
                                QString* failure)
{
    QStringList args = {file, QStringLiteral("slice")};
    for (double z : planes)
        args << QString::number(z, 'g', 17);
    args << dir.filePath(QStringLiteral("t"));
    QProcess p;
    p.start(qEnvironmentVariable("QEL_STLTOOL"), args);
    std::vector<StlShape> out;
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        *failure = QString::fromLocal8Bit(p.readAllStandardError());
        return out;
    }
    for (size_t k = 1; k <= planes.size() + 1; ++k) {
        QString error;
        out.push_back(StlShape::readFile(dir.filePath(QStringLiteral("t%1.stl").arg(k)), nullptr, &error));
        if (!error.isEmpty())
            *failure = error;
    }
    return out;
}

void expectCleanAsWritten(const StlShape& slab, const std::string& what)
{
    const meshcheck::AsWritten w = meshcheck::asWritten(slab);
    EXPECT_GT(w.facets, 0) << what;
    EXPECT_EQ(w.zeroArea, 0) << what << ": facets of no area as written";
    EXPECT_EQ(w.crowded, 0) << what << ": edges of more than two facets as written";
    EXPECT_EQ(w.notTwo, 0) << what << ": edges not of two facets as written";
    EXPECT_EQ(w.unpaired, 0) << what;
}

} // namespace

// Meshes far from the origin in z (a sphere openscad made at z = 10^6, where
// single precision keeps heights to 1/16, and a ring at 5 * 10^6, to 1/2):
// cut at heights that round to no corner's, no corner moves and the slabs'
// volumes are an independent clip's; cut by stltool at heights that do
// round to a ring of corners (5000003.1 rounds to 5000003, where a ring
// lies), the slabs as written keep every corner of the mesh as the file
// holds it, reach its own bottom and top, and their volumes are the clip's
// at the heights as written, within what single precision at the cut
// points' x and y allows.
TEST(IndependentMeshes, MeshesFarFromTheOriginInZKeepTheirCorners)
{
    NEED_MESH("sphere-z1e6.stl");
    NEED_MESH("torus-z5e6.stl");
    struct Case
    {
        const char* file;
        std::vector<double> planes;
    } cases[] = {
        {"sphere-z1e6.stl", {999981.03, 1000000.02, 1000019.51}},
        {"torus-z5e6.stl", {5000001.6, 5000002.4, 5000005.6}},
    };
    for (const Case& c : cases) {
        const StlShape mesh = readMesh(QLatin1String(c.file));
        ASSERT_GT(mesh.facets.size(), 1000) << c.file;
        for (const Corner& corner : cornersOf(mesh))
            for (double z : c.planes)
                ASSERT_NE(float(std::get<2>(corner)), float(z)) << c.file << ": a corner rounds to " << z;
        expectSlabsHoldTheMesh(mesh, c.planes, slabsOf(mesh, c.planes), c.file, 1e-9);
    }
    const QString tool = qEnvironmentVariable("QEL_STLTOOL");
    if (tool.isEmpty())
        GTEST_SKIP() << "no stltool given (QEL_STLTOOL)";
    struct ToolCase
    {
        const char* file;
        std::vector<double> planes;
    } toolCases[] = {
        {"torus-z5e6.stl", {5000003.1, 5000005, 5000007.7}},
        {"sphere-z1e6.stl", {999981.03, 1000000.02, 1000019.51}},
    };
    for (const ToolCase& c : toolCases) {
        QTemporaryDir dir;
        QString failure;
        const QString file = QDir(meshDir()).filePath(QLatin1String(c.file));
        const std::vector<StlShape> slabs = toolSlabs(file, c.planes, dir, &failure);
        ASSERT_TRUE(failure.isEmpty()) << c.file << ": " << failure.toStdString();
        std::vector<double> written;
        for (double z : c.planes)
            written.push_back(double(float(z)));
        const StlShape mesh = readMesh(QLatin1String(c.file));
        expectSlabsHoldTheMesh(mesh, written, slabs, std::string("stltool's slabs of ") + c.file, 1e-6, &c.planes);
        for (size_t k = 0; k < slabs.size(); ++k)
            expectCleanAsWritten(slabs[k], std::string(c.file) + " slab " + std::to_string(k + 1));
    }
}

// Every slab written of openscad's meshes, at the origin and far from it, is
// a clean closed solid as written: no facet of no area, no edge of more or
// fewer than two facets. The letters are cut half way up their 5 mm (where
// their outlines have many nearly straight runs of corners); the terrain at
// survey coordinates, the sphere at x = 10^6 and the meshes far out in z
// between and beside their corners.
TEST(IndependentMeshes, WrittenSlabsAreCleanClosedSolids)
{
    NEED_MESH("terrain-utm.stl");
    struct Case
    {
        const char* file;
        std::vector<double> planes;
    } cases[] = {
        {"text.stl", {2.5}},
        {"terrain-utm.stl", {120.005, 251.305, 380.005}},
        {"terrain-utm.stl", {100.5, 200.25, 300.125}},
        {"sphere-far.stl", {-19.86, 0.005, 19.86}},
        {"sphere-z1e6.stl", {999981.03, 1000000.02, 1000019.51}},
        {"torus-z5e6.stl", {5000003.1, 5000005, 5000007.7}},
    };
    for (const Case& c : cases) {
        if (!QFile::exists(QDir(meshDir()).filePath(QLatin1String(c.file))))
            continue; // no font for the letters
        const StlShape mesh = readMesh(QLatin1String(c.file));
        const std::vector<StlShape> slabs = slabsOf(mesh, c.planes);
        for (size_t k = 0; k < slabs.size(); ++k)
            expectCleanAsWritten(slabs[k], std::string(c.file) + " at " + std::to_string(c.planes.front()) + ", slab "
                                               + std::to_string(k + 1));
    }
}

// The pattern editor's Export To STL: the mesh of a relief, written as a
// binary file, read by admesh. Every facet arrives, and the box admesh
// measures is the relief's: its samples across at 128 per inch, its
// heights from the lowest to the highest (within the reduction's error).
TEST(IndependentMeshes, AnExportedReliefIsTheMeshAdmeshReads)
{
    if (QStandardPaths::findExecutable(QStringLiteral("admesh")).isEmpty())
        GTEST_SKIP() << "no admesh";
    const int w = 241, h = 163;
    std::vector<uint16_t> heights(size_t(w) * h);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            const double dx = (c - w / 2.0) / (w / 2.0), dy = (r - h / 2.0) / (h / 2.0);
            heights[size_t(r) * w + c] = uint16_t(1 + std::lround(30000 * std::max(0.0, 1 - dx * dx - dy * dy)));
        }
    const Pattern relief(QStringLiteral("dome"), w, h, heights.data());
    ASSERT_TRUE(relief.data);
    const double maxError = 0.005;
    stl::StlUtil util;
    const StlShape mesh = util.fromPattern(Pattern(relief, true), nullptr, maxError, 1);
    ASSERT_GT(mesh.facets.size(), 100);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dome.stl"));
    QString why;
    ASSERT_TRUE(mesh.saveBinary(path, nullptr, &why)) << why.toStdString();
    const Report r = admesh(path);
    EXPECT_EQ(r.facets, mesh.facets.size());
    const double res = relief.data->resolution, k = double(relief.data->rise) / relief.data->depth;
    const uint16_t top = *std::max_element(heights.begin(), heights.end());
    // The mesh is centred on the relief's middle: its extents are the
    // relief's.
    EXPECT_NEAR(r.max.x - r.min.x, (w - 1) / res, 2e-6);
    EXPECT_NEAR(r.max.y - r.min.y, (h - 1) / res, 2e-6);
    EXPECT_NEAR(r.max.x + r.min.x, 0, 2e-6);
    EXPECT_NEAR(r.max.z - r.min.z, (top - 1) * k, maxError);
    EXPECT_GT(r.max.z, 0.5 * relief.data->rise);
}
