// links: stl
// STL files, binary or text, from a memory buffer and from a file on disk
// (the first byte picks which). Whatever reads as a mesh is written back as
// binary STL, which reads again to the same facet count; a small mesh is
// also sliced with caps, seen as a relief and repaired, whatever numbers it
// holds. No corner read is ever anything but a finite number, and the
// slabs of a closed mesh are closed.
#include "fuzz/FuzzCommon.h"

#include "stl/file/StlFile.h"
#include "relief/pattern/Pattern.h"
#include "stl/mesh/StlShape.h"
#include "stl/mesh/tests/MeshCheck.h"
#include "stl/repair/StlRepairToolkit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>

namespace {

void useMesh(const stl::StlShape& shape)
{
    if (shape.facets.isEmpty() || shape.facets.size() > 256)
        return;
    const double zMid = (shape.minCorner.z + shape.maxCorner.z) / 2;
    const stl::StlShape slab = shape.slice(shape.minCorner.z, zMid, true, 1);
    // A closed solid cut anywhere gives closed slabs (a flat one, a sheet
    // seen from both sides, has no inside to cut).
    const meshcheck::Edges before = meshcheck::countEdges(shape);
    if (before.notTwo == 0 && before.unpaired == 0 && shape.maxCorner.z > shape.minCorner.z) {
        const double z = shape.minCorner.z + 0.37 * (shape.maxCorner.z - shape.minCorner.z);
        for (const stl::StlShape& s : {slab, shape.slice(z, stl::StlShape::Above, true, 1)}) {
            const meshcheck::Edges after = meshcheck::countEdges(s);
            fuzz::require(after.notTwo == 0 && after.unpaired == 0, "the slabs of a closed mesh are closed");
        }
    }
    (void)stl::StlShape::combine(slab, shape, 1);
    const double extent = std::max(shape.maxCorner.x - shape.minCorner.x, shape.maxCorner.y - shape.minCorner.y);
    stl::StlRepairToolkit repair(shape, 1.0 / 128);
    repair.autoRepair();
    fuzz::require(repair.repairedShape().facets.size() <= shape.facets.size(), "repair never adds facets");
    stl::StlShape copy = shape;
    if (extent > 0)
        (void)copy.makePattern(stl::StlShape::Front, 64 / extent, 1, true, nullptr, true, false);
}

bool finite(const Point3d<double>& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

void check(const stl::StlShape& shape, const QTemporaryDir& dir)
{
    for (const stl::StlFile::Facet& f : shape.facets)
        fuzz::require(finite(f.corner1) && finite(f.corner2) && finite(f.corner3),
                      "every corner read is a finite number");
    (void)shape.getMaxRadius();
    useMesh(shape);
    if (shape.facets.size() > 4096)
        return;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("again.stl"));
    qsizetype written = -1;
    fuzz::require(shape.saveBinary(path, nullptr, nullptr, &written), "a mesh read is written as binary STL");
    qsizetype kept = 0;
    for (const stl::StlFile::Facet& f : shape.facets)
        kept += !stl::StlShape::vanishesInFile(f);
    fuzz::require(written == kept, "every facet with area in single precision is written");
    QString error;
    const stl::StlShape again = stl::StlShape::readFile(path, nullptr, &error);
    fuzz::require(again.facets.size() == kept || kept == 0, "binary STL written reads back whole", error);
    for (const stl::StlFile::Facet& f : again.facets)
        fuzz::require(f.corner1 != f.corner2 && f.corner2 != f.corner3 && f.corner3 != f.corner1,
                      "no facet written has two corners at one point");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    if (size < 1)
        return 0;
    static QTemporaryDir dir;
    QByteArray bytes = fuzz::bytes(data + 1, size - 1);
    if (data[0] % 2 == 0) {
        QBuffer buffer(&bytes);
        stl::StlFile file(&buffer, stl::StlFile::Read);
        if (!file.isOpen())
            return 0;
        const stl::StlShape shape(&file, nullptr);
        (void)file.errorText();
        if (file.rewind()) {
            stl::StlFile::Facet f;
            while (file.readFacet(&f)) {
            }
        }
        check(shape, dir);
    } else {
        const QString path = QDir(dir.path()).filePath(QStringLiteral("input.stl"));
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size())
            return 0;
        out.close();
        QString error;
        const stl::StlShape shape = stl::StlShape::readFile(path, nullptr, &error);
        check(shape, dir);
    }
    return 0;
}
