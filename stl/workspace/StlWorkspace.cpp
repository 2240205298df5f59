/*
 * Writes a mesh, its slices and their scale and unit settings as one binary record and reads them
 * back, next to helpers that guess a mesh's units and check where results may be saved. saveFile
 * and loadFile wrap save and load, passing the record through memory and turning a failure into a
 * message. save and load must agree on the order of the fields, since the record doesn't name
 * them.
 */
#include "stl/workspace/StlWorkspace.h"

#include "foundation/io/Fio.h"
#include "foundation/io/Magics.h"
#include "foundation/io/SafeFile.h"
#include "foundation/runtime/AppHooks.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace stl {

// The factor that turns a length in `from` into one in `to`: the row is the source, the column the
// target, so centimeters to inches is table[1][0], about 0.3937. An unknown name gives 1.
double getConversionFactor(const QString& from, const QString& to)
{
    static const char* const names[3] = {"inches", "centimeters", "millimeters"};
    static const double table[3][3] = {{1, 2.54, 25.4}, {0.39370078740157477, 1, 10}, {0.03937007874015748, 0.1, 1}};
    if (from == to)
        return 1;
    int a = -1, b = -1;
    for (int i = 0; i < 3; ++i) {
        if (from == QLatin1String(names[i]))
            a = i;
        if (to == QLatin1String(names[i]))
            b = i;
    }
    return a < 0 || b < 0 ? 1 : table[a][b];
}

// Takes the first unit whose area, at 128 to the inch each way, is at most 6000000; millimeters is
// the untested last resort. 30 by 30 gives 3840 * 3840 = 14745600 as inches, too many, but about
// 2.29 million as centimeters, which is chosen.
QString guessUnits(double xExtent, double yExtent)
{
    auto pixels = [&](const QString& unit) {
        const double u = getConversionFactor(unit, QStringLiteral("inches"));
        const double n = (xExtent * u * 128) * (128 * u * yExtent);
        // Converting a double outside the range of uint32_t is undefined, so NaN becomes 0 and the
        // rest is clamped.
        return std::isnan(n) ? 0.0 : std::clamp(n, 0.0, 4294967295.0);
    };
    QString unit = QStringLiteral("inches");
    if (uint32_t(pixels(unit)) > 6000000)
        unit = QStringLiteral("centimeters");
    if (unit == QLatin1String("centimeters") && uint32_t(pixels(unit)) > 6000000)
        unit = QStringLiteral("millimeters");
    return unit;
}

// Runs of slashes of either kind become one, then the root is put in front: `a\b//c` gives
// Favorites/a/b/c, and empty text gives Favorites/.
QString normalizeCategoryPath(const QString& text)
{
    static const QRegularExpression slashes(QStringLiteral("[/\\\\]+"));
    QString path = text;
    path.replace(slashes, QStringLiteral("/"));
    if (!path.startsWith(QLatin1String("Favorites")))
        path = QStringLiteral("Favorites") + (path.startsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/"))
               + path;
    return path;
}

int validateSaveDir(SaveMode mode, const QString& text)
{
    switch (mode) {
    case SaveMode::Favorites:
        return SaveDirValid;
    case SaveMode::Stl:
    case SaveMode::Pattern: {
        if (!text.isEmpty() && QFileInfo(text).isDir())
            return SaveDirValid;
        // A missing folder passes when its parent exists, so only the last level may be absent.
        // Empty text is ruled out because QDir takes it for the current folder.
        QDir up(text);
        return !text.isEmpty() && up.cdUp() ? SaveDirWillBeMade : SaveDirInvalid;
    }
    default:
        return SaveDirInvalid;
    }
}

namespace {

int facetsOf(const StlSliceSource& item)
{
    const StlSliceData* d = item.sliceData();
    int n = d && d->shape ? int(d->shape->facets.size()) : 0;
    for (int i = 0; i < item.sliceChildCount(); ++i)
        if (const StlSliceSource* c = item.sliceChild(i))
            n += facetsOf(*c);
    return n;
}

} // namespace

// Goes into the record ahead of the shapes, so that load can set the progress total before reading
// them.
int StlWorkspace::facetTotal() const
{
    return int(original.facets.size()) + (tree ? facetsOf(*tree) : 0);
}

bool StlWorkspace::save(Fio* f, ProgressReporter* progress) const
{
    const bool ok = f->writeInt(Magic::StlWorkspace) && f->writeInt(MagicVersion::StlWorkspace)
                    && f->writeInt(facetTotal()) && f->writeString(modelName) && f->writeFloat(xScale)
                    && f->writeFloat(yScale) && f->writeFloat(zScale) && f->writeShort(short(aspectRatio))
                    && f->writeFloat(conversionFactor) && f->writeString(outUnits) && f->writeString(inUnits)
                    && f->writeInt(nextSectionNumber) && f->writeInt(nextSliceNumber)
                    && f->writeFloat(defaultThickness) && original.save(f, progress)
                    && slicerecord::saveTree(f, tree, progress);
    // A cancelled save counts as failed even when every write succeeded.
    return ok && !(progress && progress->wasCancelled());
}

bool StlWorkspace::load(Fio* f, ProgressReporter* progress)
{
    int magic = 0, version = 0, total = 0;
    if (!f->readInt(magic) || magic != Magic::StlWorkspace || !f->readInt(version) || version < 0
        || version > MagicVersion::StlWorkspace || !f->readInt(total) || !f->readString(modelName)
        || !f->readFloat(xScale) || !f->readFloat(yScale) || !f->readFloat(zScale))
        return false;
    // Records before version 2 have no aspect ratio; reading one there would shift every later
    // field.
    aspectRatio = 0;
    if (version >= 2 && !f->readShort(aspectRatio))
        return false;
    if (!f->readFloat(conversionFactor) || !f->readString(outUnits) || !f->readString(inUnits)
        || !f->readInt(nextSectionNumber) || !f->readInt(nextSliceNumber) || !f->readFloat(defaultThickness))
        return false;
    if (progress)
        progress->setTotal(total);
    std::unique_ptr<StlShape> mesh(StlShape::load(f, progress));
    if (!mesh)
        return false;
    std::unique_ptr<StlSliceNode> root;
    if (!slicerecord::loadTree(f, &root, progress))
        return false;
    // The mesh and tree are replaced only once both have been read. `tree` merely points into
    // loadedTree, so it must be set again whenever that changes.
    original = *mesh;
    loadedTree = std::move(root);
    tree = loadedTree.get();
    return true;
}

bool StlWorkspace::saveFile(const QString& path, ProgressReporter* progress, QString* error) const
{
    // The whole record is built in memory first, so a failed or cancelled save never opens the
    // target file.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        Fio f(&buffer, Fio::Write);
        if (!save(&f, progress)) {
            if (error)
                *error = progress && progress->wasCancelled() ? QString() : f.errorText();
            return false;
        }
    }
    SafeFile out(path);
    if (!out.open() || !out.write(bytes) || !out.commit()) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), out.errorString());
        return false;
    }
    return true;
}

bool StlWorkspace::loadFile(const QString& path, ProgressReporter* progress, QString* error)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("%1: cannot be read").arg(QDir::toNativeSeparators(path));
        return false;
    }
    QByteArray bytes = file.readAll();
    QBuffer buffer(&bytes);
    Fio f(&buffer, Fio::Read);
    if (!load(&f, progress)) {
        // An empty message tells the caller that the user cancelled, as in saveFile.
        if (error)
            *error = progress && progress->wasCancelled()
                         ? QString()
                         : QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), f.errorText());
        return false;
    }
    return true;
}

} // namespace stl
