// links: stl
// Makes the STL import observable: reads a mesh as the import wizard does
// and prints what it holds, writes the relief the wizard would make of it,
// cuts it into closed slabs, or runs the repair toolkit on it.
//
//   stltool FILE.stl info
//   stltool FILE.stl relief OUT.png [--cells N]
//   stltool FILE.stl slice Z1 [Z2 ...] OUTPREFIX
//   stltool FILE.stl repair OUT.stl
//
// Exit code 0; 1 when the mesh cannot be read, a height leaves a slab with
// nothing in it, or an output cannot be written (the file and the reason go
// to standard error); 2 on bad usage.
#include "foundation/io/SafeFile.h"
#include "foundation/runtime/FreeMemory.h"
#include "foundation/runtime/Util.h"
#include "relief/pattern/Pattern.h"
#include "stl/mesh/SlabCheck.h"
#include "stl/mesh/StlShape.h"
#include "stl/repair/StlRepairToolkit.h"
#include "stl/workspace/StlWorkspace.h"
#include "tools/common/Tool.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

const char* const usageText
    = "stltool FILE.stl info | relief OUT.png [--cells N] | slice Z1 [Z2 ...] OUTPREFIX "
      "| repair OUT.stl";

const char* const helpText
    = "Reads an STL mesh (binary or text) as the import wizard does and:\n"
      "  info                  prints its form, name, facet count, box, size and\n"
      "                        the units the wizard guesses for it\n"
      "  relief OUT.png        writes the relief of its front that the wizard makes\n"
      "                        (16-bit grey PNG, 0 outside the mesh), in the guessed\n"
      "                        units\n"
      "    --cells N           cells per inch (1 to 1024; default 128)\n"
      "  slice Z1 [Z2 ...] OUTPREFIX\n"
      "                        cuts it at the heights given (in its own units) into\n"
      "                        slabs closed by flat caps, written as binary STL files\n"
      "                        OUTPREFIX1.stl, OUTPREFIX2.stl ... from the bottom up;\n"
      "                        a height that leaves a slab empty is refused and no\n"
      "                        slab is written\n"
      "  repair OUT.stl        runs the repair toolkit and writes the repaired mesh\n"
      "                        as binary STL\n"
      "Exit code 0; 1 when the mesh cannot be read, a height leaves a slab empty\n"
      "or an output cannot be written; 2 on bad usage.\n";

bool number(const char* text, double* out)
{
    char* end = nullptr;
    *out = std::strtod(text, &end);
    return end && end != text && *end == 0 && std::isfinite(*out);
}

QByteArray num(double v)
{
    return QByteArray::number(v, 'g', 6);
}

QByteArray point(const Point3d<double>& p)
{
    return '(' + num(p.x) + ", " + num(p.y) + ", " + num(p.z) + ')';
}

// The mesh of FILE; false after the error was printed.
bool readMesh(tool::Tool& tool, const QString& path, stl::StlShape* mesh, bool* ascii, QString* name)
{
    tool.file = path;
    if (QFileInfo(path).isDir()) {
        tool.fail(path, QStringLiteral("it is a folder"));
        return false;
    }
    QString error; // names the file itself
    *mesh = stl::StlShape::readFile(path, nullptr, &error);
    if (!error.isEmpty()) {
        tool.fail(error);
        return false;
    }
    stl::StlFile file(path, stl::StlFile::Read);
    *ascii = file.isAscii();
    *name = file.name();
    return true;
}

QString units(const stl::StlShape& mesh)
{
    return stl::guessUnits(mesh.maxCorner.x - mesh.minCorner.x, mesh.maxCorner.y - mesh.minCorner.y);
}

double unitsPerInch(const stl::StlShape& mesh)
{
    return stl::getConversionFactor(QStringLiteral("inches"), units(mesh));
}

int info(const QString& path, const stl::StlShape& mesh, bool ascii, const QString& name)
{
    QByteArray out;
    out += "file: " + QFileInfo(path).fileName().toLocal8Bit() + '\n';
    out += QByteArray("form: ") + (ascii ? "text" : "binary") + '\n';
    out += "name: " + name.toLocal8Bit() + '\n';
    out += "facets: " + QByteArray::number(mesh.facets.size()) + '\n';
    out += "box: " + point(mesh.minCorner) + " to " + point(mesh.maxCorner) + '\n';
    const Point3d<double> size = mesh.maxCorner - mesh.minCorner;
    out += "size: " + num(size.x) + " x " + num(size.y) + " x " + num(size.z) + '\n';
    out += "units: " + units(mesh).toLocal8Bit() + " (guessed)\n";
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    return 0;
}

bool writeSafely(tool::Tool& tool, const QString& target, const QString& input, const QByteArray& bytes)
{
    SafeFile out(target, {input});
    if (!out.open() || !out.write(bytes) || !out.commit()) {
        tool.fail(out);
        return false;
    }
    return true;
}

// Takes the mesh over: the relief turns it in place, and a copy still held
// elsewhere would make that turn copy every facet first.
int relief(tool::Tool& tool, const QString& path, stl::StlShape mesh, const QString& target, double cells)
{
    const double unit = unitsPerInch(mesh);
    stl::ReliefRefusal why;
    const Pattern pattern = mesh.makePattern(stl::StlShape::Front, cells, unit, true, nullptr, true, true, &why);
    if (!pattern.data)
        return tool.fail(path, QStringLiteral("the mesh makes no relief: %1").arg(why.text));
    const int w = pattern.data->width(), h = pattern.data->height();
    QImage image(w, h, QImage::Format_Grayscale16);
    for (int y = 0; y < h; ++y)
        std::memcpy(image.scanLine(y), pattern.data->heights.get() + size_t(y) * size_t(w), size_t(w) * 2);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return tool.fail(target, QStringLiteral("the picture could not be made"));
    if (!writeSafely(tool, target, path, png))
        return 1;
    const uint16_t highest
        = *std::max_element(pattern.data->heights.get(), pattern.data->heights.get() + size_t(w) * size_t(h));
    std::printf("relief: %d x %d cells at %g per inch, highest %u, rise %g inches\n", w, h, cells,
        unsigned(highest), double(pattern.data->rise));
    return 0;
}

// Every slab is made before any is written: a plane that leaves one of
// them enclosing nothing in single precision (a plane whose height is the
// mesh's top or bottom there takes those corners onto itself; two planes
// one height there leave no wall between them) is refused by name, and
// nothing is written.
int slice(tool::Tool& tool, const QString& path, const stl::StlShape& mesh, std::vector<double> planes,
    const QString& prefix)
{
    std::sort(planes.begin(), planes.end());
    planes.erase(std::unique(planes.begin(), planes.end()), planes.end());
    // A plane at or beyond the mesh's ends leaves a slab with nothing in it:
    // refused before anything is written.
    for (double z : planes)
        if (!(z > mesh.minCorner.z && z < mesh.maxCorner.z))
            return tool.fail(path, QStringLiteral("the height %1 does not cut the mesh, which reaches from z %2 to %3")
                                       .arg(QString::fromLatin1(num(z)), QString::fromLatin1(num(mesh.minCorner.z)),
                                            QString::fromLatin1(num(mesh.maxCorner.z))));
    // The bottom and top slabs are open below and above: the mesh's own
    // ends stay where they are.
    std::vector<double> bounds = {stl::StlShape::Below};
    bounds.insert(bounds.end(), planes.begin(), planes.end());
    bounds.push_back(stl::StlShape::Above);
    std::vector<stl::StlShape> slabs;
    for (size_t i = 0; i + 1 < bounds.size(); ++i) {
        slabs.push_back(mesh.slice(bounds[i], bounds[i + 1], true, 1));
        if (stl::holdsNothing(slabs.back()))
            return tool.fail(path, stl::emptySlabReason(planes, i, mesh) + QStringLiteral("; no slab was written"));
    }
    for (size_t i = 0; i < slabs.size(); ++i) {
        const stl::StlShape& slab = slabs[i];
        const QString target = prefix + QString::number(i + 1) + QStringLiteral(".stl");
        const QString refused = SafeFile::refusal(target, {path});
        if (!refused.isNull())
            return tool.fail(target, refused);
        QString why;
        qsizetype written = 0;
        if (!slab.saveBinary(target, nullptr, &why, &written))
            return tool.fail(target, why);
        qsizetype caps = 0;
        for (const stl::StlFile::Facet& f : slab.facets)
            caps += f.tag == 1 && !stl::StlShape::vanishesInFile(f);
        std::printf("slab %zu: z %s to %s: %lld facets, %lld of them caps -> %s\n", i + 1,
            i == 0 ? "bottom" : num(bounds[i]).constData(),
            i + 2 == bounds.size() ? "top" : num(bounds[i + 1]).constData(), qlonglong(written),
            qlonglong(caps), QFileInfo(target).fileName().toLocal8Bit().constData());
    }
    return 0;
}

int repair(tool::Tool& tool, const QString& path, const stl::StlShape& mesh, const QString& target)
{
    const QString refused = SafeFile::refusal(target, {path});
    if (!refused.isNull())
        return tool.fail(target, refused);
    // The toolkit times its passes into the debug log, which goes to
    // standard output unless sent elsewhere: here, nowhere.
    FILE* log = std::fopen("/dev/null", "w");
    if (log)
        dfp = log;
    stl::StlRepairToolkit kit(mesh, unitsPerInch(mesh) / 128);
    kit.autoRepair();
    const stl::StlShape repaired = kit.repairedShape();
    QString why;
    if (!repaired.saveBinary(target, nullptr, &why))
        return tool.fail(target, why);
    const stl::StlRepairToolkit::Counts& c = kit.counts();
    std::printf("facets: %lld read, %lld written\n", qlonglong(mesh.facets.size()),
        qlonglong(repaired.facets.size()));
    std::printf(
        "open edges %d, edges of three or more facets %d, wrong windings %d, facets dropped %d, culled %d\n",
        c.degreeOne, c.degreeThreePlus, c.wrongWinding, c.elided, c.culled);
    return 0;
}

int run(tool::Tool& tool, int argc, char** argv)
{
    if (argc < 3)
        return tool.usage();
    const QString path = QString::fromLocal8Bit(argv[1]);
    const char* command = argv[2];
    QStringList rest;
    for (int i = 3; i < argc; ++i)
        rest << QString::fromLocal8Bit(argv[i]);

    double cells = 128;
    std::vector<double> planes;
    QString target;
    if (!std::strcmp(command, "info")) {
        if (!rest.isEmpty())
            return tool.usage(QStringLiteral("info takes no more arguments"));
    } else if (!std::strcmp(command, "relief")) {
        for (int i = 3; i < argc; ++i) {
            if (!std::strcmp(argv[i], "--cells")) {
                if (i + 1 >= argc)
                    return tool.usage(QStringLiteral("--cells needs a value"));
                if (!number(argv[++i], &cells) || cells != std::floor(cells) || cells < 1 || cells > 1024)
                    return tool.usage(QStringLiteral("the cells per inch are a whole number from 1 to 1024"));
            } else if (argv[i][0] == '-' && argv[i][1] != 0) {
                return tool.usage(
                    QStringLiteral("unknown option \"%1\"").arg(QString::fromLocal8Bit(argv[i])));
            } else if (target.isEmpty()) {
                target = QString::fromLocal8Bit(argv[i]);
            } else {
                return tool.usage(QStringLiteral("relief writes one picture"));
            }
        }
        if (target.isEmpty())
            return tool.usage(QStringLiteral("relief needs the picture to write"));
    } else if (!std::strcmp(command, "slice")) {
        if (rest.size() < 2)
            return tool.usage(QStringLiteral("slice needs at least one height and the prefix of the slabs"));
        for (int i = 3; i + 1 < argc; ++i) {
            double z = 0;
            if (!number(argv[i], &z))
                return tool.usage(
                    QStringLiteral("\"%1\" is not a height").arg(QString::fromLocal8Bit(argv[i])));
            planes.push_back(z);
        }
        target = rest.last();
    } else if (!std::strcmp(command, "repair")) {
        if (rest.size() != 1)
            return tool.usage(QStringLiteral("repair writes one mesh"));
        target = rest.first();
    } else {
        return tool.usage(QStringLiteral("unknown command \"%1\"").arg(QString::fromLocal8Bit(command)));
    }
    if (!target.isEmpty() && std::strcmp(command, "slice") != 0) {
        const QString refused = SafeFile::refusal(target, {path});
        if (!refused.isNull())
            return tool.fail(target, refused);
    }

    stl::StlShape mesh;
    bool ascii = false;
    QString name;
    if (!readMesh(tool, path, &mesh, &ascii, &name))
        return 1;
    if (!std::strcmp(command, "info"))
        return info(path, mesh, ascii, name);
    if (!std::strcmp(command, "relief"))
        return relief(tool, path, std::move(mesh), target, cells);
    if (!std::strcmp(command, "slice"))
        return slice(tool, path, mesh, planes, target);
    return repair(tool, path, mesh, target);
}

// The readers log what they refuse; the tool reports it itself.
void quiet(QtMsgType, const QMessageLogContext&, const QString&) { }

} // namespace

int main(int argc, char** argv)
{
    tool::Tool tool("stltool", usageText, helpText);
    setUpHeap();
    if (tool.help(argc, argv))
        return 0;
    qInstallMessageHandler(quiet);
    tool::Tool::headless();
    QCoreApplication app(argc, argv);
    return tool.run([&] { return run(tool, argc, argv); });
}
