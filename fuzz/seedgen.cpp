// links: model machine emulator shellcore library
// Writes seed inputs for every fuzz target with the project's own writers:
//   fuzz_seeds <folder>
// makes <folder>/<target>/<name> files, each laid out the way that target
// reads its input (a leading choice byte where the target has one).
#include "fuzz/FuzzCommon.h"

#include "curves/SmCurve.h"
#include "foundation/io/EncryptedData.h"
#include "foundation/io/Fio.h"
#include "foundation/io/SystemConstants.h"
#include "foundation/math/Dim.h"
#include "foundation/math/Quat.h"
#include "foundation/math/TransformMatrix.h"
#include "geometry/solver/ConsVar.h"
#include "geometry/solver/Constraint.h"
#include "geometry/vertex/Vertex.h"
#include "machine/card/Firmware.h"
#include "machine/card/WebCode.h"
#include "machine/emulator/Config.h"
#include "model/board/Board.h"
#include "model/settings/Preferences.h"
#include "model/carving/Carving.h"
#include "model/cut/Cut.h"
#include "model/generated/GeneratedSurfaces.h"
#include "bits/Bit.h"
#include "bits/StandardBits.h"
#include "relief/vector/SplineData.h"
#include "relief/paths/Path.h"
#include "relief/paths/PathSpline.h"
#include "relief/pattern/Pattern.h"
#include "relief/pattern/PatternDrag.h"
#include "relief/surface/Material.h"
#include "relief/surface/Surface.h"
#include "library/collection/Collection.h"

#include <QDataStream>
#include <QSettings>
#include <QTemporaryDir>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QImage>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Builds one seed file per call to put, under a folder named for the target. The seed functions
// compose bytes with stream, which runs a writer on a memory-backed Fio, and byte, which makes the
// leading choice bytes, then hand the result to put. These three variables are shared by them all:
// main must set outDir before the first put, written counts files written in full, and failed is
// raised on errors and never lowered. An error therefore rarely stops the run; it shows up in the
// exit code.
QString outDir;
int written = 0;
bool failed = false;

// A file that cannot be opened or is written short is reported, marks the run as failed and is not
// counted, but control goes back to the caller, so the later seeds are still tried. An existing
// seed of the same name is replaced.
void put(const char* target, const char* name, const QByteArray& bytes)
{
    const QString dir = QDir(outDir).filePath(QString::fromLatin1(target));
    QDir().mkpath(dir);
    QFile f(QDir(dir).filePath(QString::fromLatin1(name)));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "fuzz_seeds: cannot write %s/%s\n", target, name);
        failed = true;
        return;
    }
    ++written;
}

// What a writer puts into a fresh stream.
QByteArray stream(const std::function<bool(Fio&)>& writer)
{
    // The result is returned even when the writer fails, so a caller may still put a partial seed.
    // The failed flag is what tells main about it.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    Fio f(&buffer, Fio::Write);
    if (!writer(f) || f.hasError()) {
        std::fprintf(stderr, "fuzz_seeds: a writer failed: %s\n", qPrintable(f.errorText()));
        failed = true;
    }
    // Closed before bytes is returned, so that the result is taken only once the stream is done
    // with the buffer.
    f.close();
    return bytes;
}

// The count-and-fill constructor gives exactly one byte even for 0, where a C string would come
// out empty. Only the low eight bits of v are kept.
QByteArray byte(unsigned v)
{
    return QByteArray(1, char(v));
}

void fioSeeds()
{
    put("fio", "header", byte(0) + stream([](Fio& f) {
        Fio::Header h(Fio::FileProject, 3);
        h.setProperty(3, QStringLiteral("abc"));
        h.setProperty(5, QStringLiteral("x"));
        return h.save(&f);
    }));
    // Steps: byte, short, int, string, double, font, image, quaternion, head
    // and a tag, in the op numbers fuzz_fio gives them.
    const QByteArray ops = QByteArray::fromHex("0a000102030406070809 0b");
    // A new QImage has undefined pixels, so without the fill the seed could differ from run to
    // run.
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    // The op bytes all stand in front and the values follow as one block, so the order of these
    // writes has to stay in step with the order in ops.
    put("fio", "primitives", ops + stream([&](Fio& f) {
        return f.writeByte(7) && f.writeShort(-2) && f.writeInt(123456) && f.writeString(QStringLiteral("text"))
            && f.writeFloat(2.5) && f.writeFont(QFont(QStringLiteral("DejaVu Sans"), 12))
            && f.writeImage(image) && f.writeQuat(Quat(1, 0, 0, 0)) && f.writeMagic(0x1234, 1)
            && f.writeInt(1);
    }));
    // A digest section and a scrambled one, closed again.
    // A dimension and a transform matrix.
    put("fio", "records", QByteArray::fromHex("021415") + stream([](Fio& f) {
        return Dim(12.5).save(&f) && TransformMatrix().save(&f);
    }));
    // The sections nest: the digest opens first and closes last, with the scrambled part inside
    // it.
    put("fio", "sections", QByteArray::fromHex("080e1003100102110f") + stream([](Fio& f) {
        f.startMd5();
        // The product is unsigned and wraps at 32 bits: 0x9E3779B90 loses its top digit and leaves
        // 0xE3779B90.
        f.startEncrypt(0x9E3779B9u * 0x10);
        // The outcome is held in ok rather than returned at once, so both sections are closed even
        // after a failed write.
        const bool ok = f.writeShort(0x0102) && f.writeInt(7) && f.writeByte(1);
        f.stopEncrypt();
        (void)f.getMd5();
        return ok;
    }));
}

// One protected section as fuzz_keys reads it (nested sections inside).
bool writeSection(Fio& f, int depth)
{
    // Calls itself to put one section inside another. From depth 0 it makes three levels: the flag
    // bytes are 1, 1, 0 on the way in, and the closing 0xAB and checksum text follow on the way
    // out, innermost first. The outermost level takes the board key, the two inside it the carving
    // key.
    uint32_t seed = 0;
    const char* key = depth ? SystemConstants::defaultCarvingKey : SystemConstants::defaultBoardKey;
    f.startMd5();
    // The head and the key text go out after the digest starts but before scrambling does. The
    // seed comes from that same key text, so a reader can work it out before it meets the
    // scrambled bytes.
    if (!f.writeMagic(0x1E58, 18) || !f.writeString(QLatin1String(key))
        || !DetailKey::seedOf(QLatin1String(key), seed))
        return false;
    f.startEncrypt(seed);
    bool ok = f.writeByte(depth < 2);
    if (ok && depth < 2)
        ok = writeSection(f, depth + 1);
    ok = ok && f.writeByte(0xAB);
    // Reached whether or not the writes above succeeded, and ahead of the checksum text, which
    // follows the end of this level's scrambling.
    f.stopEncrypt();
    return ok && Checksum::writeText(&f);
}

void keySeeds()
{
    // Choice byte 0 is followed by bare text, a key or a checksum; choice byte 1 by a stream of
    // nested sections.
    put("keys", "board_key", byte(0) + QByteArray(SystemConstants::defaultBoardKey));
    put("keys", "carving_key", byte(0) + QByteArray(SystemConstants::defaultCarvingKey));
    put("keys", "checksum", byte(0) + Checksum::textOf(QStringLiteral("de9201e3a3a5e6b5f5d8b2f8c1a0f4c2")).toLatin1());
    put("keys", "sections", byte(1) + stream([](Fio& f) { return writeSection(f, 0); }));
}

// Fills the cells row by row with a repeatable ramp from 0 to 299. The modulus makes it jump: x =
// 8, y = 1 gives 296 + 11 = 307, stored as 7. Values above 255, such as 259 at x = 7, y = 0, need
// both bytes of a cell; the 6 by 4 bitmap stops at 185 + 33 = 218 and never wraps.
Pattern bitmap(int w, int h)
{
    std::vector<uint16_t> cells(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            cells[size_t(y * w + x)] = uint16_t((x * 37 + y * 11) % 300);
    Pattern p(QStringLiteral("relief"), w, h, cells.data());
    p.setRise(0.5f);
    return p;
}

// A closed loop holding a straight, a quadratic and a cubic piece. Each piece starts where the one
// before it ends, and the last returns to (0, 0); moving one end point means moving its
// neighbour's too.
SplineData outline()
{
    using QelMath::Point3d;
    SplineData sd;
    sd.append(new VLinearSpline(Point3d(0, 0, 0), Point3d(8, 0, 0)));
    sd.append(new VQuadraticSpline(Point3d(8, 0, 0), Point3d(10, 3, 0), Point3d(8, 6, 0)));
    sd.append(new VCubicSpline(Point3d(8, 6, 0), Point3d(5, 8, 0), Point3d(2, 8, 0), Point3d(0, 6, 0)));
    sd.append(new VLinearSpline(Point3d(0, 6, 0), Point3d(0, 0, 0)));
    return sd;
}

// The position list has two points, as many as the text has letters. Without an outline the
// constructor is given null, which is the case text_no_outline seeds.
Pattern textPattern(Pattern::RenderMode mode, bool withOutline)
{
    const SplineData sd = outline();
    return Pattern(QStringLiteral("text"), QStringLiteral("Ab"), withOutline ? &sd : nullptr,
                   QList<QPoint>{QPoint(0, 0), QPoint(9, 0)}, QFont(QStringLiteral("DejaVu Sans"), 12), 0, 0,
                   mode, true);
}

// A pattern record read back as the target's one-stream way in reads it.
bool loadsAsPatterns(const QByteArray& bytes, int count)
{
    // QBuffer needs a QByteArray it may change, hence the copy. Bytes left over after the last
    // record are not counted as a failure; a record without data or a stream error is.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    Fio f(&buffer, Fio::Read);
    for (int i = 0; i < count; ++i)
        if (!Pattern::load(&f).data)
            return false;
    return !f.hasError();
}

// One stream holds header and detail one after the other: the detail's own
// head is written only into a stream of its own.
void putPatterns(const char* name, unsigned way, const std::vector<const Pattern*>& patterns)
{
    const QByteArray bytes = stream([&](Fio& f) {
        for (const Pattern* p : patterns)
            if (!p->save(&f, nullptr))
                return false;
        return true;
    });
    // The check runs on the records alone, before the choice byte is put in front of them. A seed
    // that does not load is still written, but the run ends as failed.
    if (!loadsAsPatterns(bytes, int(patterns.size()))) {
        std::fprintf(stderr, "fuzz_seeds: the pattern seed %s does not load\n", name);
        failed = true;
    }
    put("pattern", name, byte(way) + bytes);
}

void patternSeeds()
{
    const Pattern small = bitmap(20, 10);
    putPatterns("bitmap", 0, {&small});
    putPatterns("two_bitmaps", 0, {&small, &small});
    for (int version : {7, 8}) {
        QByteArray header, detail;
        {
            // Header and detail go to separate streams here, unlike in putPatterns. The block ends
            // both streams before the two arrays are joined below.
            QBuffer hb(&header), db(&detail);
            Fio hf(&hb, Fio::Write), df(&db, Fio::Write);
            if (!small.save(&hf, &df, version))
                failed = true;
        }
        // Split byte: where the header ends within the rest.
        const QByteArray rest = header + detail;
        // The header's share of the whole, scaled to 255 and rounded up: a 30-byte header in 70
        // bytes gives (7650 + 69) / 70 = 110. As the header is never longer than the whole, the
        // result is at most 255 and fits the single byte.
        const unsigned split = unsigned((header.size() * 255 + rest.size() - 1) / rest.size());
        put("pattern", version == 7 ? "header_detail_v7" : "header_detail_v8", byte(1) + byte(split) + rest);
    }
    putPatterns("file", 2, {&small});
    {
        PatternDrag drag(small);
        put("pattern", "dropped", byte(3) + drag.encodedData(PatternDrag::mimeType));
    }
    // Both modes are made from the same text and outline, so the two records in text_two differ
    // only in the mode they were built with.
    const Pattern vector = textPattern(Pattern::Vector, true);
    const Pattern raster = textPattern(Pattern::Raster, true);
    const Pattern bare = textPattern(Pattern::Vector, false);
    putPatterns("text_vector", 0, {&vector});
    putPatterns("text_two", 0, {&vector, &raster});
    putPatterns("text_no_outline", 0, {&bare});

    QByteArray ptr;
    {
        QDataStream out(&ptr, QIODevice::WriteOnly);
        bitmap(6, 4).toPtr(out);
    }
    // No choice byte goes in front: the seed is exactly what toPtr wrote.
    put("ptr", "bitmap", ptr);
}

void curveSeeds()
{
    // Each shape is made in a new SmCurve, so nothing of one seed carries over into the next.
    auto one = [](const char* name, const std::function<void(SmCurve&)>& make) {
        SmCurve c;
        make(c);
        put("curve", name, stream([&](Fio& f) { return c.save(&f); }));
    };
    one("line", [](SmCurve& c) { c.makeLine(0, 0, 0, 100, 20, 0); });
    one("arc", [](SmCurve& c) { c.makeArc(50, 50, 0, 30, 0, 60, true); });
    one("bezier", [](SmCurve& c) { c.makeBezier(0, 0, 0, 10, 30, 0, 40, 30, 0, 50, 0, 0); });

    put("smsurface", "flat",
        QByteArray("SMSURFACE 1\n1 1\n2 2\n0 0 1 1\n0 0 1 1\n0 0 1  10 0 1  0 10 1  10 10 2\n"));
    // This text has blanks where the one above has line breaks, so the seeds cover both layouts.
    put("smsurface", "quadratic",
        QByteArray("SMSURFACE 1 2 1 3 2 0 0 0 1 1 1 0 0 1 1 "
                   "0 0 0 5 0 2 10 0 0 0 10 1 5 10 3 10 10 1\n"));
}

// A collection file holding one material, made by the collection writer,
// and that material's coded header.
void collectionSeeds()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("seed.mpn"));
    {
        // The block limits how long the collection is held: the reference is gone before the file
        // is opened again below and read as a seed.
        CollectionRef file(Collection::open(path, true));
        Surface m(Surface::Material);
        m.setMaterial(new Material(0.5, 0.25, 2, false, 0.5, 2, 1, 0, false));
        m.setItemName(QStringLiteral("Burl"), false);
        // The collection is given a copy, because m itself is saved once more below to make the
        // header seed.
        auto* stored = new Surface(m);
        auto* pattern = new Pattern(QStringLiteral("ramp"), 3, 2, nullptr);
        // The order matters: the new category has to come out as number 1, since the pattern is
        // then added to category 1. The first step that fails skips the rest, and neither
        // collection seed is written.
        if (!file || !file->addItem(stored, 0) || file->addCategory(0, QStringLiteral("Leaves")) != 1
            || !file->addItem(pattern, 1)) {
            std::fprintf(stderr, "fuzz_seeds: the collection seed could not be written\n");
            failed = true;
            return;
        }
        // Header and detail are sent to the same stream, one after the other, before the whole is
        // encoded as text.
        const QByteArray header = stream([&](Fio& f) { return m.save(&f, &f); });
        file->setTag(QStringLiteral("Publisher"), QStringLiteral("seed"));
        put("collection", "header", byte(0) + library::Database::binaryEncode(header).toLatin1());
    }
    QFile f(path);
    if (f.open(QIODevice::ReadOnly))
        put("collection", "file", byte(1) + f.readAll());
}

void surfaceSeeds()
{
    Surface m(Surface::Material);
    m.setMaterial(new Material(0.5, 0.25, 2, false, 0.5, 2, 1, 0, false));
    m.itemName = QStringLiteral("Burl");
    const QByteArray file = stream([&](Fio& f) {
        Fio::Header h(Fio::FileSurface, 1);
        return h.save(&f) && m.save(&f, &f);
    });
    // The same file is stored under both choices. Bit 0 of the first byte makes the surface target
    // read the detail and try the save and reload; with 0 it loads without the detail and stops
    // there.
    put("surface", "material", byte(1) + file);
    put("surface", "material_header", byte(0) + file);
    put("surface", "texture", byte(1) + QByteArray("QELTEXTURE 7\nOak\n"));
    put("surface", "contour", byte(1) + QByteArray("QELCONTOUR 3\nRipple\n"));

    // The generated kinds with their profile, region and rail carvings.
    GeneratedSurface::registerKinds();
    // Joins neighbouring points with straight curves, so n points give n - 1 of them: the three
    // profile points below make two lines. Fewer than two points give an empty path.
    auto polyline = [](std::initializer_list<std::pair<double, double>> pts) {
        SmPath path;
        const std::vector<std::pair<double, double>> v(pts);
        for (size_t i = 1; i < v.size(); ++i) {
            auto* c = new SmCurve;
            c->makeLine(v[i - 1].first, v[i - 1].second, 0, v[i].first, v[i].second, 0);
            path.append(c);
        }
        return path;
    };
    // Changes the surface it is given: the depth and a tent-shaped profile are added here, so a
    // caller sets only what is particular to its kind, and does so before the call.
    auto generated = [&](const char* name, GeneratedSurface& g) {
        g.mapDepth = 20;
        g.profiles.append(makeProfile(polyline({{0, 0}, {10, 5}, {20, 0}})));
        put("surface", name, byte(1) + stream([&](Fio& f) {
            Fio::Header h(Fio::FileSurface, 1);
            return h.save(&f) && g.save(&f, &f);
        }));
    };
    ExtrudeSurface extrude;
    extrude.angle = 30;
    generated("extrude", extrude);
    RevolveSurface revolve;
    generated("revolve", revolve);
    SweepSurface sweep(Surface::SweepRound);
    sweep.regionOutline = polyline({{0, 0}, {50, 0}, {50, 20}});
    generated("sweep", sweep);
    // The cast is unchecked and relies on create returning the rail kind for this type, which is
    // why the kinds are registered first. The unique_ptr then frees the object.
    auto* rail = static_cast<SweepRailSurface*>(Surface::create(Surface::SweepRail));
    std::unique_ptr<Surface> railOwner(rail);
    rail->regionOutline = polyline({{0, 0}, {50, 0}});
    rail->mateOutline = polyline({{0, 30}, {50, 30}});
    generated("sweep_rail", *rail);
}

void bitSeeds()
{
    // Must come first: bn2 and bn3_16 are used straight after it.
    initStandardBits();
    // bn2 is saved a second time so that the stream also holds a bit that was already written to
    // it.
    put("bit", "standard", stream([](Fio& f) { return bn2->save(&f) && bn3_16->save(&f) && bn2->save(&f); }));
    std::vector<Bit*> all = Bit::bits();
    int n = 0;
    for (Bit* b : all) {
        // n grows only when a seed is made, so the limit is six composite or custom bits, not six
        // bits looked at. The number in the name runs on across both kinds, which keeps the names
        // distinct.
        if (n >= 6)
            break;
        if (b->type == Bit::Composite || b->type == Bit::Custom) {
            const std::string name = "kind" + std::to_string(b->type) + "_" + std::to_string(n++);
            put("bit", name.c_str(), stream([&](Fio& f) { return b->save(&f); }));
        }
    }
    Bit custom;
    custom.name = QStringLiteral("custom");
    const short kernel[9] = {1, 2, 1, 2, 4, 2, 1, 2, 1};
    custom.setData(64.0f, 1, kernel);
    put("bit", "custom", stream([&](Fio& f) { return custom.save(&f); }));

    // Outlines, with a bit and without.
    SplineData plain = outline();
    put("outline", "plain", stream([&](Fio& f) { return plain.save(&f) && plain.save(&f); }));
    SplineData cut = outline();
    // Bit and centreline are set before rotated is called, so the turned copy is made from an
    // outline that already has them.
    cut.setBit(bn3_16);
    cut.setCenterline(1);
    const SplineData turned = cut.rotated(0.5);
    put("outline", "bit_rotated", stream([&](Fio& f) { return cut.save(&f) && turned.save(&f); }));

    Path circle(4);
    circle.putOval(30, 25, 20, 20, 0, 0);
    PathIterator it(circle);
    const PathSpline spline(it, 0.25, 100);
    put("pathspline", "circle", stream([&](Fio& f) { return spline.save(&f); }));
    // A path whose third coordinate changes along the way, 0, 5, 10, to go with the level circle
    // above. The points are put between init and end, and the iterator is made only once the path
    // is ended.
    Path deep(1);
    deep.init(1);
    deep.put(0, 0, 0);
    deep.put(40, 10, 5);
    deep.put(80, 0, 10);
    deep.end();
    PathIterator it2(deep);
    const PathSpline withZ(it2, 0.5, 10);
    put("pathspline", "depth", stream([&](Fio& f) { return withZ.save(&f); }));
}

void solverSeeds()
{
    // The constraint list is global, so it is emptied first; otherwise saveAll could write
    // constraints that do not belong to this seed.
    Constraint::clearAll();
    ConsPoint* p[6];
    const double xy[6][2] = {{0, 0}, {30, 0}, {30, 40}, {15, 20}, {60, -10}, {40, 40}};
    for (int i = 0; i < 6; ++i)
        p[i] = ConsPoint::global(xy[i][0], xy[i][1], i == 0);
    ConsValue* len = ConsValue::global(QStringLiteral("len"), 30, false);
    // The first three constraints agree with the coordinates above: points 0 and 1 are 30 apart in
    // x, the corner at point 1 is a right angle, and point 3 at (15, 20) is the middle of (0, 0)
    // and (30, 40). Loading applies a constraint only where its points meet it, so changing a
    // coordinate can change what the seed exercises.
    const QList<Constraint*> made = {
        new DistanceCons(p[0], p[1], len, Constraint::X, nullptr),
        new AngleCons(p[0], p[1], p[2], ConsValue::global(90, true), nullptr),
        new MidpointCons(p[3], p[0], p[2], nullptr),
        new SineCons(p[4], p[1], ConsValue::global(10, false), ConsValue::global(40, false), true, 0.25, nullptr),
        new SpiralCons(p[5], p[1], ConsValue::global(12.5, true), true, 0, nullptr),
    };
    for (Constraint* c : made)
        c->activate(SolveNone, nullptr);
    put("solver", "list", byte(0) + stream([](Fio& f) { return Constraint::saveAll(&f, false); }));
    // The constraint dump file is the list record alone.
    put("mcn", "list", stream([](Fio& f) { return Constraint::saveAll(&f, false); }));
    // The solver target takes the low two bits of the first byte as the number of loose variables
    // ahead of the list. The 2 has to match the two saved here, a point and a value, both of which
    // the list then uses again.
    put("solver", "points_then_list", byte(2) + stream([&](Fio& f) {
        return p[0]->save(&f) && len->save(&f) && Constraint::saveAll(&f, false);
    }));
    Constraint::clearAll();

    // Vertices of outline carvings, and a constraint between two of them.
    initStandardBits();
    for (Carving::Type type : {Carving::VectorOutline, Carving::Circle, Carving::Keyhole}) {
        Board board(100, 400, 300, 50, Inches, QStringLiteral("seed"));
        auto* carving = new Carving(&board, TopFace, type);
        // Only the outline is given vertices by hand, one for each of three segment kinds; for the
        // other two types the loop uses whatever vertices the carving already has.
        if (type == Carving::VectorOutline) {
            carving->addVertex(Dim(10), Dim(10), Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
            carving->addVertex(Dim(90), Dim(10), Vertex::VDimension, Vertex::FBezier, Vertex::IBezier, nullptr);
            carving->addVertex(Dim(60), Dim(70), Vertex::VDimension, Vertex::FArc, Vertex::ICorner, nullptr);
        }
        const std::vector<Vertex*> vs(carving->vertices().begin(), carving->vertices().end());
        // The 80 fits the outline's first two added vertices, at x = 10 and x = 90 on the same y.
        // A carving with fewer than two vertices gets no constraint.
        if (vs.size() >= 2)
            (new DistanceCons(vs[0], vs[1], ConsValue::global(80, false), Constraint::Both, nullptr))
                ->activate(SolveNone, nullptr);
        // The vertex target reads 1 to 8 vertices, so more than eight could not be announced in
        // its first byte.
        const unsigned count = unsigned(std::min<size_t>(vs.size(), 8));
        const QByteArray records = stream([&](Fio& f) {
            for (unsigned i = 0; i < count; ++i)
                if (!vs[i]->save(&f))
                    return false;
            return Constraint::saveAll(&f, true);
        });
        const std::string name = "carving_type" + std::to_string(int(type));
        // The target reads 1 + byte % 8 vertices, and a constraint list after them if the top bit
        // is set. Three vertices give 2 | 0x80 = 0x82, and 0x82 % 8 + 1 is 3 again. The count must
        // be at least one for this to hold.
        put("vertex", name.c_str(), byte((count - 1) | 0x80) + records);
        // Done while the board and its vertices still exist, and so that the next type's list
        // starts empty.
        Constraint::clearAll();
    }
    {
        // A paired profile: the carving's cut and the cut of the segment
        // vertex it adds are mates, so the vertex record nests the other cut.
        Board board(100, 400, 300, 50, Inches, QStringLiteral("seed"));
        auto* carving = new Carving(&board, TopFace, Carving::VectorOutline);
        carving->addVertex(Dim(10), Dim(10), Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
        carving->addVertex(Dim(90), Dim(10), Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
        carving->cut->setProfile(1);
        // Collected after setProfile, because the vertex that call adds has to be among the saved
        // ones.
        const std::vector<Vertex*> vs(carving->vertices().begin(), carving->vertices().end());
        const unsigned count = unsigned(std::min<size_t>(vs.size(), 8));
        const QByteArray records = stream([&](Fio& f) {
            for (unsigned i = 0; i < count; ++i)
                if (!vs[i]->save(&f))
                    return false;
            return true;
        });
        // The top bit stays clear, as no constraint list follows the vertices in this seed.
        put("vertex", "paired_cuts", byte(count - 1) + records);
    }
}

void machineSeeds()
{
    const QByteArray config = emu::DefaultConfig().bytes();
    emu::Settings::SettingsData settings;
    emu::Settings::setDefaults(settings);
    // Set last, once the defaults it covers are in place; the raw bytes are copied out after that.
    emu::Settings::setChecksum(settings);
    const QByteArray adjust(reinterpret_cast<const char*>(settings.raw), emu::Settings::Size);
    put("emuconfig", "defaults", byte(0) + config + adjust);
    put("emuconfig", "defaults_fixed", byte(3) + config + adjust);

    std::vector<unsigned char> img(1100);
    // A repeatable filler, cut to a byte: i = 20 gives 265, stored as 9. The header fields written
    // below replace part of it, and bytes 4 to 7 of the header keep the filler.
    for (size_t i = 0; i < img.size(); ++i)
        img[i] = uint8_t(i * 13 + 5);
    unsigned char* h = img.data() + DUZ_HEADER_OFFSET;
    // Stores the highest byte first whatever the host's byte order: the length 1100, 0x44C,
    // becomes 00 00 04 4C.
    auto put32 = [](unsigned char* p, uint32_t v) {
        p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v);
    };
    put32(h, 0xBEEFBEEF);
    h[8] = 0x03, h[9] = 0x66, h[10] = 0x30, h[11] = 0x98;
    put32(h + 12, uint32_t(img.size()));
    // The checksum is taken over the finished image, so the other header fields must be set before
    // this line and left alone after it.
    put32(h + 16, duz_buf_cksum(img.data(), int(img.size())));
    // The four-letter tag is put in front of the image and is not part of the stored length: the
    // header says 1100 while the whole is 1104 bytes.
    const QByteArray duz = QByteArray("QELE") + QByteArray(reinterpret_cast<const char*>(img.data()), int(img.size()));
    put("firmware", "image", byte(0) + duz);
    put("firmware", "image_webcode", byte(1) + WebCode::encode(duz, 72));
    // Each record carries a valid check byte. In the S1 line the bytes 06, 00, 10, 01, 02 and 03
    // add up to 1C, whose complement is E3. The count 06 covers two address bytes, three data
    // bytes and the check byte.
    put("firmware", "srecords", byte(0) + QByteArray("S0030000FC\nS1060010010203E3\nS9030000FC\n"));

    // Fresh cards, cards with a history (0x40), of structured files too
    // (0x20), each read and then worked on (0x80).
    for (unsigned flags : {0u, 1u, 2u, 0x80u, 0x40u, 0xC0u, 0xC1u, 0xC2u, 0x60u, 0xE0u, 0xE1u, 0xE2u})
        put("flashfs", ("card" + std::to_string(flags)).c_str(), byte(flags));
    // The work with a block of the spare worn at each put's compaction (0x10).
    for (unsigned flags : {0xD0u, 0xF0u, 0xF1u, 0xF2u})
        put("flashfs", ("worn_spare" + std::to_string(flags)).c_str(), byte(flags) + QByteArray::fromHex("000002"));
    // One change: the first header block of the file-system area cleared.
    put("flashfs", "cleared_byte", byte(0) + QByteArray::fromHex("00000000" "00"));
}

} // namespace

// The settings file the dialogs read, written by the settings store: the
// preferences and the sizes of a new board and a rotary piece.
void settingsSeeds()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    {
        // QSettings may hold its values in memory until it is destroyed, so the block has to end
        // before the file is read back.
        QSettings s(path, QSettings::IniFormat);
        Preferences p;
        p.lightPos = Preferences::BottomRight;
        p.hwAccel = Preferences::AccelOff;
        p.write(s);
        s.setValue(QStringLiteral("/new/width"), 24.0);
        s.setValue(QStringLiteral("/new/height"), 6.0);
        s.setValue(QStringLiteral("/new/depth"), 0.75);
        s.setValue(QStringLiteral("/new/length"), 30.0);
        s.setValue(QStringLiteral("/new/diameter"), 8.0);
        s.setValue(QStringLiteral("/new/partoff"), 2.0);
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        failed = true;
        return;
    }
    put("settings", "preferences_and_sizes", f.readAll());
}

// Returns 2 for wrong usage, 1 if anything failed along the way and 0 otherwise. Seeds written
// before or after a failure stay in the folder.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <folder>\n");
        return 2;
    }
    fuzz::init();
    outDir = QString::fromLocal8Bit(argv[1]);
    fioSeeds();
    keySeeds();
    patternSeeds();
    curveSeeds();
    surfaceSeeds();
    collectionSeeds();
    bitSeeds();
    solverSeeds();
    machineSeeds();
    settingsSeeds();
    // The toolbar target takes its whole input as text, so there is no choice byte. Apart from SEP
    // and EMPTY, the names in both seeds are those of actions the target creates; a name changed
    // there must be changed here too.
    put("toolbar", "new_form", "MakePatternAction:Y,SEP,EditCutoutAction:Y,MergeAdditiveAction:N,MergeNormalAction:N");
    put("toolbar", "older_form", "A,SEP,B,EMPTY");
    std::printf("fuzz_seeds: %d seeds in %s\n", written, qPrintable(outDir));
    return failed ? 1 : 0;
}
