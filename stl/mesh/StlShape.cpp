/*
 * Holds a triangle mesh in memory, reads it from STL files or the program's own record, moves and
 * turns it, and writes it back. Facets enter through append, which grows the bounding box;
 * translate and transform then keep the box in step, and transform also renews the normals and the
 * accumulated matrix. In readFile the constructor drains the reader and leaves any trouble in the
 * reader's error text, which readFile turns into a message for the user. Long loops step a
 * progress and stop on a cancel, and both STL writers finish by committing a SafeFile.
 */
#include "stl/mesh/StlShape.h"

#include "foundation/io/Fio.h"
#include "foundation/io/Magics.h"
#include "foundation/io/SafeFile.h"
#include "foundation/math/Plane.h"
#include "stl/mesh/MeshMemory.h"
#include "stl/mesh/ProgressSteps.h"

#include <QFileInfo>
#include <algorithm>
#include <climits>
#include <optional>
#include <cmath>
#include <cstring>

namespace stl {

namespace {

// Both corners must already hold a real point: callers seed them from a first corner, since a
// default corner would otherwise be taken into the box.
void widen(Point3d<double>& lo, Point3d<double>& hi, const Point3d<double>& p)
{
    lo.x = std::min(lo.x, p.x);
    lo.y = std::min(lo.y, p.y);
    lo.z = std::min(lo.z, p.z);
    hi.x = std::max(hi.x, p.x);
    hi.y = std::max(hi.y, p.y);
    hi.z = std::max(hi.z, p.z);
}

// Derived from the corners alone; the normal the facet already carries is ignored.
Point3d<double> unitNormal(const StlFile::Facet& f)
{
    const Plane3d plane(f.corner1, f.corner2, f.corner3);
    return Point3d<double>(plane.a, plane.b, plane.c);
}

// Four bytes of an IEEE single, least significant first.
void appendFloatLE(QByteArray& out, double v)
{
    const float f = float(v);
    // The bits are copied out and shifted, so the byte order does not depend on the machine: 1.0
    // is 3F800000 in hex and goes out as 00 00 80 3F.
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    const char b[4] = {char(bits & 0xFF), char(bits >> 8 & 0xFF), char(bits >> 16 & 0xFF), char(bits >> 24 & 0xFF)};
    out.append(b, 4);
}

bool writePoint(Fio* f, const Point3d<double>& p)
{
    return f->writeFloat(p.x) && f->writeFloat(p.y) && f->writeFloat(p.z);
}

bool finite(const Point3d<double>& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

bool readPoint(Fio* f, Point3d<double>* p)
{
    return f->readFloat(p->x) && f->readFloat(p->y) && f->readFloat(p->z);
}

} // namespace

namespace {

// Also serves as a marker: readFile compares the reader's error text with this constant to tell a
// lack of memory from a damaged file, so both places must use it.
const char* const TooManyFacets = "More triangles than the free memory holds";

} // namespace

bool eq(const Point3d<double>& a, const Point3d<double>& b)
{
    // The tolerance is absolute and applies to each axis by itself, so it does not grow with large
    // coordinates. A coordinate that is not a number equals nothing.
    constexpr double tol = 1e-9;
    return a.x >= b.x - tol && a.x <= b.x + tol && a.y >= b.y - tol && a.y <= b.y + tol && a.z >= b.z - tol
           && a.z <= b.z + tol;
}

StlShape::StlShape() = default;

StlShape::~StlShape() = default;

namespace {

// Progress over the bytes of the source, for a reporter given no total: a
// text file's facet count is known only at its end.
class ByteProgress
{
public:
    // The reporter is used without a null test, so the caller must have one.
    ByteProgress(ProgressReporter* progress, const StlFile* file) : m_progress(progress), m_file(file)
    {
        // Counted in KiB to fit an int, with one added so that a tiny file still has a total above
        // zero: 10000 bytes give 10.
        m_progress->setTotal(int(std::min<qint64>(file->sourceSize() / 1024 + 1, INT_MAX)));
    }
    // Every few thousand facets the count follows the bytes read; false
    // once cancelled.
    bool advance()
    {
        // Between reports the answer is true without asking the reporter, so a cancel can go
        // unnoticed for up to 4095 facets.
        return ++m_facets % 4096 != 0 || report(m_file->bytesRead() / 1024);
    }
    bool finish() { return report(m_progress->getTotal()); }

private:
    bool report(qint64 kib)
    {
        m_progress->setCount(int(std::min<qint64>(kib, m_progress->getTotal())));
        return !m_progress->wasCancelled();
    }

    ProgressReporter* m_progress;
    const StlFile* m_file;
    qint64 m_facets = 0;
};

} // namespace

StlShape::StlShape(StlFile* file, ProgressReporter* progress)
{
    if (!file)
        return;
    // Refused before anything is allocated: the count a binary file
    // announces, and a text file's growing count.
    const qint64 limit = maxFacets();
    if (file->facetCount() > limit) {
        file->setError(QLatin1String(TooManyFacets));
        return;
    }
    if (file->facetCount() > 0)
        facets.reserve(qsizetype(file->facetCount()));
    // A caller that sized the progress counts facets; one that did not is
    // shown the bytes read.
    std::optional<ByteProgress> bytes;
    if (progress && progress->getTotal() <= 0)
        bytes.emplace(progress, file);
    // Gets no reporter when the bytes are shown, so that the two counters do not both move the
    // same bar.
    ProgressSteps steps(bytes ? nullptr : progress);
    bool cancelled = false;
    for (;;) {
        StlFile::Facet facet;
        if (!file->readFacet(&facet))
            break;
        // Tested before appending, so the mesh stays within the limit. The facets read so far
        // remain here; readFile discards them when it sees the error.
        if (facets.size() >= limit) {
            file->setError(QLatin1String(TooManyFacets));
            break;
        }
        append(facet);
        if (!(bytes ? bytes->advance() : steps.advance())) {
            cancelled = true;
            break;
        }
    }
    if (cancelled || !(bytes ? bytes->finish() : steps.finish())) {
        *this = StlShape();
        return;
    }
    if (!facets.isEmpty()) {
        if (progress)
            progress->hide();
        // The identity leaves the corners where they are; the call is made for its side effect of
        // replacing the file's normals with ones computed from the corners.
        transform(TransformMatrix::factory(TransformMatrix::MatrixType::Identity));
    }
}

void StlShape::append(const StlFile::Facet& facet)
{
    if (facets.isEmpty())
        minCorner = maxCorner = facet.corner1;
    widen(minCorner, maxCorner, facet.corner1);
    widen(minCorner, maxCorner, facet.corner2);
    widen(minCorner, maxCorner, facet.corner3);
    facets.append(facet);
}

void StlShape::updateExtents()
{
    // An empty mesh has no corner to start from and keeps the box it had.
    if (facets.isEmpty())
        return;
    minCorner = maxCorner = facets.constFirst().corner1;
    // The const view keeps QList from detaching, which would copy a facet list shared with another
    // mesh just to read it.
    for (const StlFile::Facet& f : std::as_const(facets)) {
        widen(minCorner, maxCorner, f.corner1);
        widen(minCorner, maxCorner, f.corner2);
        widen(minCorner, maxCorner, f.corner3);
    }
}

StlShape& StlShape::translate(double dx, double dy, double dz)
{
    const Point3d<double> d(dx, dy, dz);
    for (StlFile::Facet& f : facets) {
        f.corner1 += d;
        f.corner2 += d;
        f.corner3 += d;
    }
    // Every corner moves alike, so the box is shifted instead of measured again. Normals do not
    // change, and the move is not recorded in the matrix.
    minCorner += d;
    maxCorner += d;
    return *this;
}

void StlShape::transform(const TransformMatrix& m)
{
    bool first = true;
    for (StlFile::Facet& f : facets) {
        f.corner1 = m.transform(f.corner1);
        f.corner2 = m.transform(f.corner2);
        f.corner3 = m.transform(f.corner3);
        // The box must start from a corner already mapped; starting from the old box would keep
        // the extents of the previous orientation.
        if (first)
            minCorner = maxCorner = f.corner1;
        first = false;
        widen(minCorner, maxCorner, f.corner1);
        widen(minCorner, maxCorner, f.corner2);
        widen(minCorner, maxCorner, f.corner3);
        f.normal = unitNormal(f);
    }
    // The new turn has to stand first in the product, with the earlier ones multiplied in behind
    // it, hence the copy. This happens for an empty mesh too.
    TransformMatrix composed = m;
    composed *= matrix;
    matrix = composed;
}

StlShape& StlShape::centerObject()
{
    // A box from 2 to 6 in x moves by -4 and then runs from -2 to 2.
    return translate(-(minCorner.x + maxCorner.x) / 2, -(minCorner.y + maxCorner.y) / 2,
                     -(minCorner.z + maxCorner.z) / 2);
}

double StlShape::getMaxRadius() const
{
    double r2 = 0;
    // Corners suffice, since no point inside a triangle is farther from the axis than its farthest
    // corner. Squares are compared and one root is taken at the end: x 3 and z 4 give 5.
    for (const StlFile::Facet& f : facets)
        for (const Point3d<double>* c : {&f.corner1, &f.corner2, &f.corner3})
            r2 = std::max(r2, c->x * c->x + c->z * c->z);
    return std::sqrt(r2);
}

StlShape StlShape::combine(const StlShape& a, const StlShape& b, unsigned tag)
{
    StlShape out;
    // The result takes its matrix from a alone and has no name. Corners are copied as they stand,
    // so both meshes should already be in the same orientation.
    out.matrix = a.matrix;
    for (const StlShape* s : {&a, &b})
        for (const StlFile::Facet& f : s->facets)
            if (unsigned(f.tag) != tag)
                out.append(f);
    return out;
}

bool StlShape::save(Fio* f, ProgressReporter* progress) const
{
    // Fields go out in the order load reads them, so a change here needs the same change there.
    // The box and the facet tags are not part of the record.
    if (!f->writeInt(Magic::StlShape) || !f->writeInt(MagicVersion::StlShape) || !matrix.save(f)
        || !f->writeString(name) || !f->writeInt(int(facets.size())))
        return false;
    ProgressSteps steps(progress);
    for (const StlFile::Facet& facet : facets) {
        if (!writePoint(f, facet.normal) || !writePoint(f, facet.corner1) || !writePoint(f, facet.corner2)
            || !writePoint(f, facet.corner3))
            return false;
        if (!steps.advance())
            return false;
    }
    return steps.finish();
}

StlShape* StlShape::load(Fio* f, ProgressReporter* progress)
{
    int magic = 0, version = 0, count = 0;
    // Records of an earlier version are accepted, those of a later one refused.
    if (!f->readInt(magic) || magic != Magic::StlShape || !f->readInt(version) || version < 0
        || version > MagicVersion::StlShape)
        return nullptr;
    // Held by a unique_ptr so that each early return frees the half-read mesh; on success the
    // caller takes ownership.
    auto shape = std::make_unique<StlShape>();
    if (!TransformMatrix::load(f, &shape->matrix) || !f->readString(shape->name) || !f->readInt(count) || count < 0
        || count > maxFacets())
        return nullptr;
    ProgressSteps steps(progress);
    for (int i = 0; i < count; ++i) {
        StlFile::Facet facet;
        if (!readPoint(f, &facet.normal) || !readPoint(f, &facet.corner1) || !readPoint(f, &facet.corner2)
            || !readPoint(f, &facet.corner3))
            return nullptr;
        // A corner that is infinite or not a number would spoil the box that append builds.
        if (!finite(facet.corner1) || !finite(facet.corner2) || !finite(facet.corner3))
            return nullptr;
        shape->append(facet);
        if (!steps.advance())
            return nullptr;
    }
    if (!steps.finish())
        return nullptr;
    return shape.release();
}

namespace {

Point3d<float> narrowed(const Point3d<double>& p)
{
    return Point3d<float>(float(p.x), float(p.y), float(p.z));
}

} // namespace

// Left out of a binary file: its two other edges run along one edge both
// ways and cancel, so a closed mesh stays closed without it.
bool StlShape::vanishesInFile(const StlFile::Facet& f)
{
    // Compared after rounding to single precision, as the file will hold them: 1.0 and 1.00000001
    // are different doubles but the same float.
    const Point3d<float> a = narrowed(f.corner1), b = narrowed(f.corner2), c = narrowed(f.corner3);
    return a == b || b == c || c == a;
}

bool StlShape::saveBinary(const QString& path, ProgressReporter* progress, QString* why, qsizetype* written) const
{
    SafeFile out(path);
    // Only write failures pass through here. A cancel returns false directly and leaves *why
    // untouched, which lets a caller tell the two apart.
    auto failed = [&] {
        if (why)
            *why = out.errorString();
        return false;
    };
    if (!out.open())
        return failed();
    // The header is exactly 80 bytes: the path, cut at 80 if longer, padded with zeros.
    QByteArray bytes(80, '\0');
    const QByteArray header = path.toLatin1();
    const qsizetype n = std::min<qsizetype>(80, qstrnlen(header.constData(), header.size()));
    std::memcpy(bytes.data(), header.constData(), size_t(n));
    qsizetype kept = 0;
    // The count stands before the facets in the file, so they are counted in a pass of their own.
    // It must use the same test as the writing loop, or the count would not match the records.
    for (const StlFile::Facet& f : facets)
        kept += !vanishesInFile(f);
    const uint32_t count = uint32_t(kept);
    // Least significant byte first: 300 is written as 2C 01 00 00.
    const char c[4] = {char(count & 0xFF), char(count >> 8 & 0xFF), char(count >> 16 & 0xFF), char(count >> 24 & 0xFF)};
    bytes.append(c, 4);
    ProgressSteps steps(progress);
    for (const StlFile::Facet& f : facets) {
        if (!vanishesInFile(f)) {
            for (const Point3d<double>* p : {&f.normal, &f.corner1, &f.corner2, &f.corner3}) {
                appendFloatLE(bytes, p->x);
                appendFloatLE(bytes, p->y);
                appendFloatLE(bytes, p->z);
            }
            // The two attribute bytes, which close the 50-byte record after twelve 4-byte floats.
            bytes.append(2, '\0');
        }
        // Written out in blocks of about 64 KiB to bound the buffer. With 84 bytes of header and
        // count, the first block goes out after 1310 kept facets.
        if (bytes.size() >= (1 << 16)) {
            if (!out.write(bytes))
                return failed();
            bytes.clear();
        }
        if (!steps.advance())
            return false;
    }
    if (!steps.finish())
        return false;
    // Sends the last partial block, or just the header and count of an empty mesh. Nothing is
    // committed before this point.
    if (!(out.write(bytes) && out.commit()))
        return failed();
    if (written)
        *written = kept;
    return true;
}

bool StlShape::saveAscii(const QString& path) const
{
    // Scientific notation with six decimals, whatever the user's locale: 1.5 becomes 1.500000e+00.
    auto number = [](double v) { return QByteArray::number(v, 'e', 6); };
    auto point = [&](const Point3d<double>& p, const char* sep) {
        return number(p.x) + sep + number(p.y) + sep + number(p.z);
    };
    QByteArray text = "solid " + (name.isEmpty() ? QByteArray("unnamed") : name.toUtf8()) + '\n';
    for (const StlFile::Facet& f : facets) {
        text += "  facet normal  " + point(f.normal, " ") + "\n    outer loop\n";
        for (const Point3d<double>* c : {&f.corner1, &f.corner2, &f.corner3})
            text += "      vertex   " + point(*c, "  ") + '\n';
        text += "    endloop\n  endfacet\n";
    }
    text += "endsolid " + name.toUtf8() + '\n';
    // The whole text is built in memory before the file is opened.
    SafeFile out(path);
    return out.open() && out.write(text) && out.commit();
}

StlShape StlShape::readFile(const QString& path, ProgressReporter* progress, QString* error, bool* tooBig)
{
    if (tooBig)
        *tooBig = false;
    const QString shown = QFileInfo(path).fileName();
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return StlShape();
    };
    StlFile file;
    if (!file.open(path, StlFile::Read)) {
        // An error text means the open itself failed; without one the contents were not
        // recognised. Both values go into one arg call, so a percent sign in the file name is not
        // taken for a placeholder.
        if (!file.errorText().isEmpty())
            return fail(QStringLiteral("Cannot open \"%1\": %2").arg(shown, file.errorText()));
        return fail(QStringLiteral("\"%1\" is not an STL file: it is neither STL text nor a binary STL file "
                                   "of the size its facet count gives.")
                        .arg(shown));
    }
    StlShape shape(&file, progress);
    // Must come before the empty-mesh test: a cancel empties the mesh too and would otherwise be
    // reported as a file without triangles.
    if (progress && progress->wasCancelled())
        return fail(QString());
    if (file.errorText() == QLatin1String(TooManyFacets)) {
        if (tooBig)
            *tooBig = true;
        return fail(QStringLiteral("\"%1\" holds more triangles than the memory free now can take.").arg(shown));
    }
    // The mesh may hold facets read before the damage; they are dropped and an empty mesh is
    // returned.
    if (!file.errorText().isEmpty())
        return fail(QStringLiteral("\"%1\" is damaged: %2").arg(shown, file.errorText()));
    if (shape.facets.isEmpty())
        return fail(QStringLiteral("\"%1\" holds no triangles.").arg(shown));
    // Clears any text left from an earlier call, so an empty error goes with a good mesh.
    if (error)
        error->clear();
    return shape;
}

} // namespace stl
