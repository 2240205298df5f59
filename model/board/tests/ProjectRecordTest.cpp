// Board, carving and group records, project files and the clipboard
// payload: round trips, older versions, checksums and damaged input.
#include "curves/Polylines.h"
#include "foundation/io/EncryptedData.h"
#include "foundation/io/Fio.h"
#include "foundation/io/Magics.h"
#include "foundation/io/SystemConstants.h"
#include "foundation/runtime/QelMessageBox.h"
#include "geometry/solver/Constraint.h"
#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/board/Clipboard.h"
#include "model/board/ProjectFile.h"
#include "model/board/Startup.h"
#include "model/carving/Carving.h"
#include "model/carving/tests/CarvingTestUtil.h"
#include "model/cut/Cut.h"
#include "model/surface/GeneratedSurfaces.h"
#include "relief/bits/Bit.h"
#include "relief/bits/StandardBits.h"
#include "relief/paths/Path.h"
#include "relief/paths/PathSpline.h"
#include "tests/common/Fixture.h"
#include "tests/common/StreamTestUtil.h"
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <memory>

namespace {

using testoutline::expectOffset;
using testoutline::points;

Pattern smallPattern(const char* name = "leaf")
{
    std::vector<uint16_t> cells(16, 100);
    Pattern p(QString::fromLatin1(name), 4, 4, cells.data());
    // The pattern's own conform flag off, as most stored patterns have it
    // (the cut's conform flag is the one that counts).
    p.detach()->conform = false;
    return p;
}

Vertex* point(Carving* c, double x, double y)
{
    return c->addVertex(Dim(x), Dim(y), Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
}

Carving* outline(Board& b, Face face, const char* name, double x, double y, bool closedLoop = true)
{
    auto* c = new Carving(&b, face, Carving::VectorOutline);
    c->setName(QString::fromLatin1(name));
    point(c, x, y);
    point(c, x + 40, y);
    point(c, x + 40, y + 30);
    point(c, x, y + 30);
    if (closedLoop)
        c->setAutoClose(true);
    return c;
}

// One line per node: depth, kind, name, type and vertex box.
QString tree(const Board& b)
{
    QStringList lines;
    std::function<void(const QList<CarvingNode*>&, int)> walk
        = [&](const QList<CarvingNode*>& list, int depth) {
              for (CarvingNode* n : list) {
                  QString kind = n->isCarving()              ? QStringLiteral("carving")
                      : dynamic_cast<CarvingVectorGroup*>(n) ? QStringLiteral("vectorgroup")
                                                             : QStringLiteral("group");
                  QString extra;
                  if (n->isCarving()) {
                      auto* c = static_cast<Carving*>(n);
                      Dim x, y, w, h;
                      Vertex::dimensions(c->vertices(), &x, &y, &w, &h);
                      extra = QStringLiteral(" type %1 box %2,%3 %4x%5 mirror %6 master %7")
                                  .arg(c->type)
                                  .arg(x.value())
                                  .arg(y.value())
                                  .arg(w.value())
                                  .arg(h.value())
                                  .arg(c->mirrorType)
                                  .arg(c->master ? c->master->name() : QStringLiteral("-"));
                  }
                  lines << QStringLiteral("%1%2 %3%4").arg(QString(depth * 2, ' '), kind, n->name(), extra);
                  if (n->isGroup())
                      walk(static_cast<CarvingGroup*>(n)->children(), depth + 1);
              }
          };
    for (int f = 0; f < faceCount; ++f) {
        lines << QStringLiteral("face %1").arg(f);
        walk(b.nodes(Face(f)), 1);
    }
    return lines.join('\n');
}

struct Sample
{
    std::unique_ptr<Board> board;
    Carving* relief = nullptr;
    Carving* shape = nullptr;
    Carving* mirror = nullptr;
    Carving* slave = nullptr;
    CarvingGroup* group = nullptr;
};

// A board with every carving kind, a group, a vector group, cuts with
// mates, a mirrored and a linked copy and a sweep mate.
Sample makeSample()
{
    initStandardBits();
    Sample s;
    s.board = std::make_unique<Board>(100, 1000, 500, 50, Inches, QStringLiteral("sample"));
    Board& b = *s.board;
    // Fixed identifiers, so that the sample's bytes do not depend on the
    // machine or the run.
    b.authorId = b.ownerId = Base32(QStringLiteral("AUTHER"));
    b.boardId = Base32(QStringLiteral("SAMPLE"));
    b.rotary = true;
    b.finish = 2;
    b.skinTexture = QStringLiteral("oak");
    b.transitionDepth1 = 0.25;
    b.tracingImage = QImage(4, 3, QImage::Format_ARGB32);
    b.tracingImage.fill(qRgba(10, 20, 30, 255));
    b.hasTracingImage = true;

    s.relief = new Carving(&b, TopFace, smallPattern(), 10, 20, 40, 30, 0);
    s.relief->setFeather(3);

    s.shape = outline(b, TopFace, "shape", 100, 100);
    s.shape->hTilt = 12.5f;
    s.shape->floorFeather = false;
    s.shape->reservedTexts << QStringLiteral("one") << QStringLiteral("two");
    // A segment of its own cut, paired with the carving's cut.
    auto* seg = new Vertex(s.shape, Vertex::VSegment, Dim(140), Dim(115));
    seg->insert(-1, false, true, false);
    auto* segCut = new Cut(s.shape, bn8, 20, 0, 0);
    seg->setCut(segCut);
    segCut->mate = s.shape->cut;
    s.shape->cut->mate = segCut;
    segCut->pairFirst = true;
    s.shape->cut->bit = bn4;
    s.shape->cut->diameter = Dim(5);

    s.mirror = new Carving(s.shape, MirrorH, D<Dim>());
    s.mirror->setName(QStringLiteral("mirror"));
    s.slave = new Carving(s.shape, MirrorSlave, D<Dim>(Dim(200), Dim(0)));
    s.slave->setName(QStringLiteral("slave"));

    auto* circle = new Carving(&b, TopFace, Carving::Circle);
    circle->setName(QStringLiteral("circle"));
    point(circle, 300, 300);
    point(circle, 320, 300);
    auto* rout = new Carving(&b, TopFace, Carving::EdgeRout);
    rout->setName(QStringLiteral("rout"));
    auto* drill = new Carving(&b, BackFace, Carving::DrillHole);
    drill->setName(QStringLiteral("drill"));
    point(drill, 50, 60);
    const Path path = testoutline::trianglePath();
    auto* pathCarving = new Carving(&b, TopFace, &path, 400, 10, 50, 30, false);
    pathCarving->setName(QStringLiteral("path"));
    auto* key = new Carving(&b, LongEdge1, Carving::Keyhole);
    key->setName(QStringLiteral("keyhole"));
    point(key, 20, 10);

    // The sweep rail mates with another outline.
    Carving* rail = outline(b, TopFace, "rail", 600, 100, false);
    Carving* sweep = outline(b, TopFace, "sweep", 600, 200, false);
    sweep->sweepMate = rail;

    s.group = new CarvingGroup(&b, TopFace);
    s.group->setName(QStringLiteral("group"));
    Carving* g1 = outline(b, TopFace, "g1", 700, 300);
    Carving* g2 = outline(b, TopFace, "g2", 760, 300);
    g1->moveTo(s.group, nullptr);
    g2->moveTo(s.group, g1);
    auto* inner = new CarvingGroup(&b, TopFace, s.group);
    inner->setName(QStringLiteral("inner"));

    auto* vg = new CarvingVectorGroup(&b, EndEdge1);
    vg->setName(QStringLiteral("vg"));
    vg->carriedFlag = true;
    Carving* v1 = outline(b, EndEdge1, "v1", 5, 5);
    Carving* v2 = outline(b, EndEdge1, "v2", 5, 40);
    v1->moveTo(vg, nullptr);
    v2->moveTo(vg, v1);
    vg->data()->choices.push_back({1, 2, 1});
    vg->data()->choices.push_back({0, 1, 2});

    // A dimension from the face origin to the shape's first point.
    auto* dc = new DistanceCons(b.anchor(TopFace, Board::Origin), s.shape->vertices().first(),
        ConsValue::global(Dim(100), true), Constraint::X, nullptr);
    dc->activate(SolveFull, nullptr);
    return s;
}

QByteArray encode(const Board& b)
{
    QString error;
    QByteArray bytes = ProjectFile::encode(b, &error);
    EXPECT_FALSE(bytes.isEmpty()) << qPrintable(error);
    return bytes;
}

std::unique_ptr<Board> decode(const QByteArray& bytes, QString* error = nullptr)
{
    QString e;
    auto b = ProjectFile::decode(bytes, &e);
    if (error)
        *error = e;
    return b;
}

// The offset of the last string of a byte array (the checksum text).
int lastStringOffset(const QByteArray& bytes, int length)
{
    return int(bytes.size()) - length;
}

TEST(ProjectRecord, WrittenReadAndWrittenAgainIsByteIdentical)
{
    Sample s = makeSample();
    const QByteArray first = encode(*s.board);
    ASSERT_TRUE(first.startsWith(QByteArray("QELB\x00\x01\x00\x1E\x58\x00\x12", 11)));
    // The stored sample project keeps today's format fixed.
    fixture::writeIfAsked("project", "sample.mpc", first);
    EXPECT_EQ(fixture::read("project", "sample.mpc"), first);

    QString error;
    auto back = decode(first, &error);
    ASSERT_TRUE(back) << qPrintable(error);
    EXPECT_EQ(tree(*back), tree(*s.board));
    const QByteArray second = encode(*back);
    EXPECT_TRUE(fixture::roundTrips(first, [](const QByteArray& in) {
        auto b = decode(in);
        return b ? encode(*b) : QByteArray();
    }));
    EXPECT_EQ(second.size(), first.size());

    // What came back is linked as it was.
    const Board& b = *back;
    EXPECT_EQ(b.name, "sample");
    EXPECT_TRUE(b.rotary);
    EXPECT_EQ(b.skinTexture, "oak");
    EXPECT_EQ(b.tracingImage.size(), QSize(4, 3));
    Carving* shape = nullptr;
    Carving* mirror = nullptr;
    Carving* slave = nullptr;
    Carving* sweep = nullptr;
    CarvingIterator it(b.nodes(TopFace));
    for (Carving* c = it.toFirst(); c; c = it.next()) {
        if (c->name() == "shape")
            shape = c;
        else if (c->name() == "mirror")
            mirror = c;
        else if (c->name() == "slave")
            slave = c;
        else if (c->name() == "sweep")
            sweep = c;
    }
    ASSERT_TRUE(shape && mirror && slave && sweep);
    EXPECT_EQ(mirror->master, shape);
    EXPECT_EQ(slave->master, shape);
    EXPECT_EQ(mirror->cut, shape->cut) << "copies share their master's cut";
    EXPECT_EQ(shape->cut->carving, shape);
    EXPECT_TRUE(shape->copies.contains(mirror));
    ASSERT_TRUE(sweep->sweepMate);
    EXPECT_EQ(sweep->sweepMate->name(), "rail");
    ASSERT_TRUE(shape->cut->mate);
    EXPECT_EQ(shape->cut->mate->mate, shape->cut);
    EXPECT_EQ(shape->cut->bit, bn4);
    EXPECT_FLOAT_EQ(shape->hTilt, 12.5f);
    EXPECT_FALSE(shape->floorFeather);
    EXPECT_TRUE(sweep->floorFeather);
    EXPECT_EQ(shape->reservedTexts, QStringList({"one", "two"}));
    EXPECT_EQ(shape->cut->diameter.value(), 5);
}

TEST(ProjectRecord, TheStoredSampleReadsAndWritesBackUnchanged)
{
    initStandardBits();
    const QByteArray stored = fixture::read("project", "sample.mpc");
    EXPECT_TRUE(fixture::roundTrips(stored, [](const QByteArray& in) {
        auto b = decode(in);
        return b ? encode(*b) : QByteArray();
    }));
}

TEST(ProjectRecord, ALinkedCopyWrittenBeforeItsMasterStillSharesItsCut)
{
    initStandardBits();
    Board b(100, 500, 500, 20, Inches, "order");
    Carving* master = outline(b, TopFace, "master", 10, 10);
    auto* copy = new Carving(master, MirrorV, D<Dim>());
    copy->setName(QStringLiteral("copy"));
    // The copy is placed first, so its record carries the master's.
    ASSERT_EQ(b.nodes(TopFace).first(), copy);
    const QByteArray bytes = encode(b);
    auto back = decode(bytes);
    ASSERT_TRUE(back);
    Carving* c = static_cast<Carving*>(back->nodes(TopFace).at(0));
    Carving* m = static_cast<Carving*>(back->nodes(TopFace).at(1));
    EXPECT_EQ(c->master, m);
    EXPECT_EQ(c->cut, m->cut);
    EXPECT_EQ(m->cut->carving, m);
    EXPECT_EQ(encode(*back), bytes);
}

// Every kind of tied copy made of a copy: the copy of the copy is placed
// first, so its record carries its master's, which carries the top's. The
// stored file (copy-of-copy.mpc) was written by our own writer and pins the
// bytes as a regression only; what is checked independently is who shares
// and who owns each cut once read.
TEST(ProjectRecord, CopiesOfCopiesShareOneCutOwnedByTheTop)
{
    initStandardBits();
    const std::vector<MirrorType> kinds = {MirrorH, MirrorV, MirrorBoth, MirrorSlave};
    Board b(100, 1000, 500, 50, Inches, "copies");
    b.authorId = b.ownerId = Base32(QStringLiteral("AUTHER"));
    b.boardId = Base32(QStringLiteral("COPIES"));
    for (size_t i = 0; i < kinds.size(); ++i) {
        Carving* top = outline(b, TopFace, "top", 50 + 200 * double(i), 50);
        top->cut->bit = bn8;
        top->cut->depth = Dim(10);
        auto* mid = new Carving(top, kinds[i], D<Dim>(Dim(0), Dim(100)));
        mid->setName(QStringLiteral("mid"));
        auto* low = new Carving(mid, kinds[i], D<Dim>(Dim(0), Dim(200)));
        low->setName(QStringLiteral("low"));
        ASSERT_EQ(low->cut, top->cut);
    }
    const QByteArray written = encode(b);
    fixture::writeIfAsked("project", "copy-of-copy.mpc", written);
    const QByteArray stored = fixture::read("project", "copy-of-copy.mpc");
    EXPECT_EQ(stored, written);

    QString error;
    auto back = decode(stored, &error);
    ASSERT_TRUE(back) << qPrintable(error);
    int families = 0;
    for (CarvingNode* n : back->nodes(TopFace)) {
        auto* low = static_cast<Carving*>(n);
        if (low->name() != "low")
            continue;
        ++families;
        ASSERT_TRUE(low->master && low->master->master);
        Carving* mid = low->master;
        Carving* top = mid->master;
        EXPECT_EQ(top->master, nullptr);
        EXPECT_EQ(low->cut, top->cut);
        EXPECT_EQ(mid->cut, top->cut);
        EXPECT_EQ(top->cut->carving, top) << "mirror type " << low->mirrorType;
        EXPECT_EQ(top->cut->bit, bn8);
    }
    EXPECT_EQ(families, int(kinds.size()));
    back->synchronousRender = true;
    back->render();
    const QByteArray program = back->compile(false, &error);
    EXPECT_FALSE(program.isEmpty()) << qPrintable(error);
    EXPECT_EQ(encode(*back), stored);
    back.reset(); // each cut freed once (the address sanitizer build checks)
}

TEST(ProjectRecord, AChangedChecksumCharacterFailsTheBoard)
{
    Sample s = makeSample();
    QByteArray bytes = encode(*s.board);
    // The record ends with the checksum text: a u16 length and its digits.
    const int length = 26; // two 13-digit packets
    const int at = lastStringOffset(bytes, length);
    ASSERT_EQ(uchar(bytes[at - 1]), length);
    bytes[at + 3] = bytes[at + 3] == 'A' ? 'B' : 'A';
    QString error;
    EXPECT_FALSE(decode(bytes, &error));
    EXPECT_EQ(error, "Checksum failed on Board::load");
}

TEST(ProjectRecord, TruncatedAndDamagedFilesFailCleanly)
{
    Sample s = makeSample();
    const QByteArray bytes = encode(*s.board);
    std::vector<int> cuts {int(bytes.size()) - 1, int(bytes.size()) - 20};
    for (int n = 0; n < bytes.size(); n += bytes.size() / 23 + 1)
        cuts.push_back(n);
    for (int n : cuts) {
        SCOPED_TRACE(n);
        QString error;
        EXPECT_FALSE(decode(bytes.left(n), &error));
        EXPECT_FALSE(error.isEmpty());
    }
    // Every byte of the scrambled body is covered by the checksum.
    for (int at : {40, int(bytes.size()) / 2, int(bytes.size()) - 40}) {
        QByteArray bad = bytes;
        bad[at] = char(bad[at] ^ 0x5A);
        QString error;
        EXPECT_FALSE(decode(bad, &error)) << at;
        EXPECT_FALSE(error.isEmpty());
    }
}

// Registers a fresh object under the next tag of the stream, as a writer
// does for a record it writes in full.
const void* writeNewTag(Fio& f, unsigned short magic)
{
    static char markers[64];
    static int next = 0;
    bool written = false;
    const void* marker = &markers[next++ % 64];
    f.writeTag(magic, marker, written);
    return marker;
}

TEST(ProjectRecord, SizesOutsideTheLimitsFail)
{
    // upm, then L, W, T of a version-4 record (no key, no scrambling).
    // The last column is the fourth of the six reserved integers, which
    // must be 0.
    struct Case
    {
        int upm, l, w, t;
        bool ok;
        int reserved = 0;
        int measure = 0;
    } cases[] = {{100, 10, 10, 10, true}, {0, 10, 10, 10, false}, {2049, 10, 10, 10, false},
        {100, 200001, 10, 10, false}, {100, 10, 0, 10, false}, {2048, 200000, 200000, 10, false},
        {128, 17000, 17000, 10, false}, // maps of 1.1 GB each
        {100, 10, 10, 10, false, 1},
        // A measure system other than centimetres counts in inches and is
        // kept as it was read.
        {100, 10, 10, 10, true, 0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.upm * 1000 + c.l);
        Board anchors(100, 10, 10, 10, Inches, "a");
        const QByteArray bytes = testutil::written([&](Fio& f) {
            f.writeMagic(Magic::Board, 4);
            writeNewTag(f, Magic::Board);
            f.writeInt(0); // flags
            f.writeString(QStringLiteral("limits"));
            f.writeByte((unsigned char)c.measure);
            f.writeShort(short(c.upm));
            f.writeShort(0);
            f.writeInt(c.l);
            f.writeInt(c.w);
            f.writeInt(c.t);
            for (int i = 0; i < 6 + 6; ++i)
                f.writeInt(i == 6 + 3 ? c.reserved : 0);
            for (int i = 0; i < 18; ++i)
                anchors.anchorAt(i)->saveRegister(&f);
            f.writeMagic(Magic::ConstraintList, 1);
            ConsValue::zero()->saveRegister(&f);
            f.writeInt(0);
        });
        testutil::Reader r(bytes);
        std::unique_ptr<Board> b(Board::load(&r.f));
        EXPECT_EQ(b != nullptr, c.ok) << qPrintable(r.f.errorText());
        if (b) {
            EXPECT_EQ(int(b->measureSystem), c.measure);
            EXPECT_EQ(b->unitsPerInch, float(c.upm));
        }
    }
}

TEST(ProjectRecord, SavingTwiceIntoOneStreamWritesTheTagOnly)
{
    initStandardBits();
    Board b(100, 100, 100, 10, Inches, "twice");
    QByteArray bytes = testutil::written([&](Fio& f) {
        ASSERT_TRUE(b.save(&f));
        const long before = f.tell();
        ASSERT_TRUE(b.save(&f));
        EXPECT_EQ(f.tell() - before, 8);
    });
    testutil::Reader r(bytes);
    std::unique_ptr<Board> first(Board::load(&r.f));
    ASSERT_TRUE(first) << qPrintable(r.f.errorText());
    EXPECT_EQ(Board::load(&r.f), first.get());
}

// ---------------------------------------------------------- older versions

// Writes the body of a version-4 carving record: name and outline points
// only, no tilt. With a master (the tag of a carving written before) it is
// a linked copy of that mirror type.
const void* writeCarvingV4(Fio& f, Carving* scratch, const void* master = nullptr, int mirror = 0)
{
    f.writeMagic(Magic::Carving, 4);
    const void* tag = writeNewTag(f, Magic::Carving);
    f.startMd5();
    f.writeString(QLatin1String(SystemConstants::defaultCarvingKey));
    f.startEncrypt(SystemConstants::defaultCarvingSeed);
    f.writeByte(2); // vector outline
    f.writeInt(int((1u << 18) | (1u << 15) | (master ? 1u << 8 : 0))); // name, cut inner, master
    f.writeInt(0);
    f.writeShort(0);
    f.writeByte(2);
    f.writeByte(1);
    f.writeByte((unsigned char)mirror);
    f.writeInt(int(scratch->vertices().size()));
    for (Vertex* v : scratch->vertices())
        v->save(&f);
    f.writeInt(0); // zones
    scratch->cut->save(&f);
    if (master) {
        bool written = false;
        f.writeMagic(Magic::Carving, 4);
        f.writeTag(Magic::Carving, master, written);
    }
    f.writeString(master ? QStringLiteral("copy") : QStringLiteral("old"));
    f.writeString(QString()); // reserved identifier
    f.writeInt(1);
    f.writeString(QStringLiteral("kept"));
    f.stopEncrypt();
    Checksum::writeText(&f);
    return tag;
}

QByteArray boardV4()
{
    initStandardBits();
    Board scratch(100, 300, 200, 20, Inches, "scratch");
    Carving* c = outline(scratch, TopFace, "x", 10, 10);
    return testutil::written([&](Fio& f) {
        Fio::Header(Fio::FileProject, 1).save(&f);
        f.writeMagic(Magic::Board, 4);
        writeNewTag(f, Magic::Board);
        f.writeInt(0);
        f.writeString(QStringLiteral("version four"));
        f.writeByte(1); // centimetres
        f.writeShort(40);
        f.writeShort(0);
        f.writeInt(300);
        f.writeInt(200);
        f.writeInt(20);
        f.writeInt(1); // one node on the top face
        writeCarvingV4(f, c);
        for (int i = 1; i < faceCount; ++i)
            f.writeInt(0);
        for (int i = 0; i < 6; ++i)
            f.writeInt(0);
        for (int face = 0; face < faceCount; ++face)
            for (Board::Anchor a : {Board::Origin, Board::Centre, Board::FarCorner})
                scratch.anchor(Face(face), a)->saveRegister(&f);
        Constraint::saveAll(&f, true);
    });
}

// A version-10 board of a master and one linked copy (a horizontal mirror
// unless asked otherwise).
QByteArray boardV10(MirrorType copyType = MirrorH, D<Dim> offset = D<Dim>())
{
    initStandardBits();
    Board scratch(100, 300, 200, 20, Inches, "scratch");
    Carving* c = outline(scratch, TopFace, "x", 10, 10);
    // A copy whose stored points are stale: reading an old board builds them
    // again from the master.
    auto* copy = new Carving(c, copyType, offset);
    copy->vertices().first()->ConsPoint::x = Dim(3);
    return testutil::written([&](Fio& f) {
        Fio::Header(Fio::FileProject, 1).save(&f);
        f.startMd5();
        f.writeMagic(Magic::Board, 10);
        writeNewTag(f, Magic::Board);
        f.writeString(QLatin1String(SystemConstants::defaultBoardKey));
        f.startEncrypt(SystemConstants::defaultBoardSeed);
        f.writeInt(1); // pattern bit follows, after the faces
        f.writeString(QStringLiteral("version ten"));
        f.writeByte(0);
        f.writeShort(100);
        f.writeShort(0);
        f.writeInt(300);
        f.writeInt(200);
        f.writeInt(20);
        f.writeString(QStringLiteral("AUTHER"));
        f.writeString(QStringLiteral("WNER2"));
        f.writeString(QStringLiteral("BZARD"));
        f.writeString(QString());
        f.writeShort(7);
        f.writeShort(3);
        f.writeString(QStringLiteral("maple"));
        f.writeShort(4);
        f.writeShort(2);
        f.writeShort(short(40000)); // read unsigned
        f.writeInt(2);
        const void* master = writeCarvingV4(f, c);
        writeCarvingV4(f, copy, master, copyType);
        for (int i = 1; i < faceCount; ++i)
            f.writeInt(0);
        for (int i = 0; i < 6; ++i)
            f.writeInt(0);
        st8->save(&f);
        for (int i = 0; i < Board::anchorCount; ++i)
            scratch.anchorAt(i)->saveRegister(&f);
        Constraint::saveAll(&f, true);
        f.stopEncrypt();
        Checksum::writeText(&f);
    });
}

// A version-14 board without carvings, spelled field by field: from this
// version on the pattern bit follows the tab defaults (before the faces), and
// the core texture and first transition depth follow the skin texture.
QByteArray boardV14()
{
    initStandardBits();
    Board scratch(100, 300, 200, 20, Inches, "scratch");
    return testutil::written([&](Fio& f) {
        Fio::Header(Fio::FileProject, 1).save(&f);
        f.startMd5();
        f.writeMagic(Magic::Board, 14);
        writeNewTag(f, Magic::Board);
        f.writeString(QLatin1String(SystemConstants::defaultBoardKey));
        f.startEncrypt(SystemConstants::defaultBoardSeed);
        f.writeInt(1); // pattern bit present
        f.writeString(QStringLiteral("version fourteen"));
        f.writeByte(0);
        f.writeShort(100);
        f.writeShort(0);
        f.writeInt(300);
        f.writeInt(200);
        f.writeInt(20);
        f.writeString(QStringLiteral("AUTHER"));
        f.writeString(QStringLiteral("WNER2"));
        f.writeString(QStringLiteral("BZARD"));
        f.writeString(QString());
        f.writeShort(1);
        f.writeShort(0);
        f.writeString(QStringLiteral("maple"));
        f.writeString(QStringLiteral("walnut")); // core texture
        f.writeFloat(0.125); // first transition depth
        f.writeShort(3);
        f.writeShort(1);
        f.writeShort(1);
        bn8->save(&f); // the pattern bit, here in version 14
        for (int i = 0; i < faceCount; ++i)
            f.writeInt(0);
        for (int i = 0; i < 6; ++i)
            f.writeInt(0);
        f.writeInt(0); // no tracing image
        for (int i = 0; i < Board::anchorCount; ++i)
            scratch.anchorAt(i)->saveRegister(&f);
        Constraint::saveAll(&f, true);
        f.stopEncrypt();
        Checksum::writeText(&f);
    });
}

TEST(ProjectRecord, AVersion14BoardReadsItsPatternBitBeforeTheFaces)
{
    QString error;
    auto b = decode(boardV14(), &error);
    ASSERT_TRUE(b) << qPrintable(error);
    EXPECT_EQ(b->name, "version fourteen");
    EXPECT_EQ(b->coreTexture, "walnut");
    EXPECT_FLOAT_EQ(b->transitionDepth1, 0.125f);
    EXPECT_EQ(b->patternBit, bn8);
    EXPECT_EQ(b->defaultMinimumTabs, 3);
}

TEST(ProjectRecord, OlderBoardsAndCarvingsLoad)
{
    const QByteArray v4 = boardV4();
    const QByteArray v10 = boardV10();
    fixture::writeIfAsked("project", "board-v4.mpc", v4);
    fixture::writeIfAsked("project", "board-v10.mpc", v10);
    // The builders above and the stored fixtures agree byte for byte.
    EXPECT_EQ(fixture::read("project", "board-v4.mpc"), v4);
    EXPECT_EQ(fixture::read("project", "board-v10.mpc"), v10);

    QString error;
    auto four = decode(fixture::read("project", "board-v4.mpc"), &error);
    ASSERT_TRUE(four) << qPrintable(error);
    EXPECT_EQ(four->name, "version four");
    EXPECT_EQ(four->measureSystem, Centimeters);
    EXPECT_EQ(four->upm, 40);
    EXPECT_EQ(four->faceWidth(TopFace), 300);
    EXPECT_TRUE(four->authorId.text().isNull());
    EXPECT_EQ(four->reservedNumber, 1);
    EXPECT_EQ(four->fileKey, QLatin1String(SystemConstants::defaultBoardKey));
    ASSERT_EQ(four->nodes(TopFace).size(), 1);
    auto* old = static_cast<Carving*>(four->nodes(TopFace).first());
    EXPECT_EQ(old->name(), "old");
    Board same(100, 300, 200, 20, Inches, "same");
    EXPECT_EQ(old->vertices().size(), outline(same, TopFace, "x", 10, 10)->vertices().size());
    EXPECT_EQ(old->hTilt, 0);
    EXPECT_EQ(old->reservedTexts, QStringList({"kept"}));
    EXPECT_EQ(old->tabDepth.value(), 20) << "no tab depth stored: the board's thickness";
    EXPECT_EQ(four->undoStack()->eventCount(), 0);
    // Written again, it is a current record.
    auto again = decode(encode(*four));
    ASSERT_TRUE(again);
    EXPECT_EQ(tree(*again), tree(*four));

    auto ten = decode(fixture::read("project", "board-v10.mpc"), &error);
    ASSERT_TRUE(ten) << qPrintable(error);
    EXPECT_EQ(ten->name, "version ten");
    EXPECT_EQ(ten->authorId.text(), "AUTHER");
    EXPECT_EQ(ten->boardId.text(), "BZARD");
    EXPECT_EQ(ten->reservedNumber, 7);
    EXPECT_EQ(ten->finish, 3);
    EXPECT_EQ(ten->skinTexture, "maple");
    EXPECT_EQ(ten->defaultMinimumTabs, 4);
    EXPECT_EQ(ten->defaultTabHeight, 40000);
    EXPECT_EQ(ten->patternBit, st8);
    ASSERT_EQ(ten->nodes(TopFace).size(), 2);
    EXPECT_EQ(ten->undoStack()->eventCount(), 0);
    auto* m = static_cast<Carving*>(ten->nodes(TopFace).at(0));
    auto* k = static_cast<Carving*>(ten->nodes(TopFace).at(1));
    EXPECT_EQ(k->master, m);
    EXPECT_EQ(k->cut, m->cut);
    ASSERT_EQ(k->vertices().size(), m->vertices().size());
    // Rebuilt from the master: the stale first point is gone.
    Board fresh(100, 300, 200, 20, Inches, "fresh");
    Carving* fm = outline(fresh, TopFace, "x", 10, 10);
    auto* fk = new Carving(fm, MirrorH, D<Dim>());
    for (int i = 0; i < k->vertices().size(); ++i) {
        EXPECT_EQ(k->vertices()[i]->ConsPoint::x.value(), fk->vertices()[i]->ConsPoint::x.value()) << i;
        EXPECT_EQ(k->vertices()[i]->ConsPoint::y.value(), fk->vertices()[i]->ConsPoint::y.value()) << i;
    }
}

TEST(ProjectRecord, AnOldBoardRebuildsAnOffsetCopyAtItsOffset)
{
    QString error;
    auto ten = decode(boardV10(MirrorSlave, D<Dim>(Dim(200), Dim(-5), true)), &error);
    ASSERT_TRUE(ten) << qPrintable(error);
    ASSERT_EQ(ten->nodes(TopFace).size(), 2);
    auto* m = static_cast<Carving*>(ten->nodes(TopFace).at(0));
    auto* k = static_cast<Carving*>(ten->nodes(TopFace).at(1));
    ASSERT_EQ(k->master, m);
    EXPECT_EQ(k->mirrorType, MirrorSlave);
    ASSERT_EQ(k->vertices().size(), m->vertices().size());
    // The offset comes back from the ties between the first points; the
    // stale stored point is gone.
    for (int i = 0; i < k->vertices().size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(k->vertices()[i]->x().value(), m->vertices()[i]->x().value() + 200, 0.02);
        EXPECT_NEAR(k->vertices()[i]->y().value(), m->vertices()[i]->y().value() - 5, 0.02);
    }
    // And the rebuilt copy still follows its master.
    ASSERT_TRUE(m->vertices().first()->move(Dim(20), Dim(12), nullptr));
    EXPECT_NEAR(k->vertices().first()->x().value(), 220, 0.02);
    EXPECT_NEAR(k->vertices().first()->y().value(), 7, 0.02);
}

TEST(ProjectRecord, AVectorGroupChildThatCannotJoinIsKeptAfterTheGroup)
{
    initStandardBits();
    Board b(100, 500, 300, 20, Inches, "vg");
    auto* vg = new CarvingVectorGroup(&b, TopFace);
    vg->setName(QStringLiteral("vg"));
    Carving* kept = outline(b, TopFace, "kept", 10, 10);
    Carving* opened = outline(b, TopFace, "opened", 100, 10);
    Carving* after = outline(b, TopFace, "after", 200, 10);
    ASSERT_TRUE(kept->moveTo(vg, nullptr));
    ASSERT_TRUE(opened->moveTo(vg, kept));
    ASSERT_TRUE(after->moveToBottom());
    // Opened once inside: the reader will not let it join the group again.
    opened->autoClose = false;
    QString error;
    auto back = decode(encode(b), &error);
    ASSERT_TRUE(back) << qPrintable(error);
    const QList<CarvingNode*>& top = back->nodes(TopFace);
    ASSERT_EQ(top.size(), 3);
    auto* group = dynamic_cast<CarvingVectorGroup*>(top.at(0));
    ASSERT_TRUE(group);
    ASSERT_EQ(group->children().size(), 1);
    EXPECT_EQ(group->children().first()->name(), "kept");
    EXPECT_EQ(top.at(1)->name(), "opened") << "kept in the tree, right after the group";
    EXPECT_EQ(top.at(1)->parent(), nullptr);
    EXPECT_EQ(top.at(2)->name(), "after");
}

// A version-1 board: a version-2 outline, a version-1 relief whose depth is
// converted, and one legacy constraint from the face origin to the
// outline's first point.
QByteArray boardV1()
{
    initStandardBits();
    Board scratch(100, 300, 200, 20, Inches, "scratch");
    Carving* c = outline(scratch, TopFace, "x", 10, 10, false);
    // Read into the version-1 relief, the depth is a percentage and the rise
    // a length that the conversion resets.
    c->cut->depth = Dim(12.5);
    c->cut->rise = Dim(40);
    c->cut->riseDimension = true;
    return testutil::written([&](Fio& f) {
        Fio::Header(Fio::FileProject, 1).save(&f);
        f.writeMagic(Magic::Board, 1);
        writeNewTag(f, Magic::Board);
        f.writeInt(0);
        f.writeString(QStringLiteral("version one"));
        f.writeShort(100);
        f.writeShort(0);
        f.writeInt(300);
        f.writeInt(200);
        f.writeInt(20);
        f.writeInt(2);
        for (int version : {2, 1}) {
            f.writeMagic(Magic::Carving, version);
            writeNewTag(f, Magic::Carving);
            f.writeByte(version == 2 ? 2 : 1); // outline, relief
            f.writeInt(int(1u << 18)); // name follows
            f.writeInt(0);
            f.writeShort(0);
            f.writeByte(version == 2 ? 2 : 1);
            f.writeByte(1);
            f.writeByte(0);
            f.writeInt(version == 2 ? int(c->vertices().size()) : 0);
            if (version == 2)
                for (Vertex* v : c->vertices())
                    v->save(&f);
            f.writeInt(0);
            c->cut->save(&f);
            f.writeString(version == 2 ? QStringLiteral("outline") : QStringLiteral("relief"));
        }
        for (int i = 1; i < faceCount; ++i)
            f.writeInt(0);
        for (int i = 0; i < 6; ++i)
            f.writeInt(0);
        f.writeInt(1); // one legacy constraint
        f.writeMagic(Magic::OldConstraint, 1);
        writeNewTag(f, Magic::OldConstraint);
        f.writeInt(0);
        c->vertices().first()->save(&f); // its tag only
        f.writeByte(0); // along x
        f.writeByte(0); // from the origin
        f.writeInt(25);
    });
}

TEST(ProjectRecord, AVersion1BoardConvertsItsLegacyConstraintsAndDepths)
{
    const QByteArray v1 = boardV1();
    fixture::writeIfAsked("project", "board-v1.mpc", v1);
    EXPECT_EQ(fixture::read("project", "board-v1.mpc"), v1);
    QString error;
    auto b = decode(fixture::read("project", "board-v1.mpc"), &error);
    ASSERT_TRUE(b) << qPrintable(error);
    ASSERT_EQ(b->nodes(TopFace).size(), 2);
    auto* shape = static_cast<Carving*>(b->nodes(TopFace).at(0));
    auto* relief = static_cast<Carving*>(b->nodes(TopFace).at(1));
    EXPECT_EQ(shape->name(), "outline");
    EXPECT_EQ(relief->type, Carving::ReliefPattern);
    // The stored depth is a percentage of the full depth: no pattern was
    // read, so the rise is a quarter inch, 25 cells at 100 cells an inch,
    // and 12.5 % of it is (25 x 12.5 + 50) / 100 cells.
    EXPECT_DOUBLE_EQ(relief->cut->depth.value(), 3.625);
    EXPECT_DOUBLE_EQ(relief->cut->rise.value(), 100);
    EXPECT_FALSE(relief->cut->riseDimension);
    Vertex* first = shape->vertices().first();
    int found = 0;
    for (Constraint* k : Constraint::constraints()) {
        if (!k->active || k->kind != Constraint::Distance)
            continue;
        if (k->vars[0] == b->anchor(TopFace, Board::Origin) && k->vars[1] == first) {
            ++found;
            EXPECT_EQ(static_cast<DistanceCons*>(k)->axis, Constraint::X);
            EXPECT_EQ(k->val(2)->value.value(), 25);
        }
    }
    EXPECT_EQ(found, 1);
    // Written again it is a current record, which reads back the same.
    const QByteArray now = encode(*b);
    auto again = decode(now);
    ASSERT_TRUE(again);
    EXPECT_EQ(encode(*again), now);
}

TEST(ProjectRecord, ScanBoardsCarryTheirScanFields)
{
    initStandardBits();
    Board b(100, 200, 100, 20, Inches, "scan");
    b.boardId = Base32(QStringLiteral("SCAN"));
    b.scanBoard = true;
    b.scanSource = smallPattern("source");
    b.scanPattern = smallPattern("scan");
    b.scanReference[0] = 3;
    b.scanReference[2] = -4;
    b.conformToScan = true;
    b.scanFilterSteps = 2;
    const QByteArray bytes = encode(b);
    auto back = decode(bytes);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->scanBoard);
    ASSERT_TRUE(back->scanPattern.data);
    EXPECT_EQ(back->scanPattern.name, "scan");
    EXPECT_EQ(back->scanReference[2], -4);
    EXPECT_TRUE(back->conformToScan);
    EXPECT_EQ(back->scanFilterSteps, 2);
    EXPECT_EQ(encode(*back), bytes);
}

// Answers every box and counts them (reading opens none).
class CountingMessages : public MessageService
{
public:
    int show(Kind, QWidget*, const QString& caption, const QString&, const QString&, const QString&,
        const QString&, int, int) override
    {
        captions << caption;
        return 0;
    }
    QStringList captions;
};

TEST(ProjectRecord, TooDeepCarvingsWarnOncePerProject)
{
    initStandardBits();
    Board b(100, 500, 500, 20, Inches, "deep");
    for (const char* name : {"a", "b"}) {
        Carving* c = outline(b, TopFace, name, 10, 10);
        c->cut->bit = bn4;
        c->cut->depth = Dim(5000);
    }
    const QByteArray bytes = encode(b);
    CountingMessages messages;
    MessageService* before = MessageService::instance();
    MessageService::install(&messages);
    auto back = decode(bytes);
    MessageService::install(before);
    ASSERT_TRUE(back);
    // The warning comes with the board, once; reading opened no box.
    const Notices notices = back->takeNotices();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0].kind, MessageService::Information);
    EXPECT_EQ(notices[0].title, "Maximum Depth Exceeded");
    EXPECT_EQ(notices[0].text, "One or more carvings in this project are too deep to cut.\n"
                               "Please check your project before uploading it.");
    EXPECT_TRUE(messages.captions.isEmpty());
}

TEST(ProjectRecord, AVersion10ChecksumIsChecked)
{
    QByteArray bytes = boardV10();
    bytes[bytes.size() - 5] = bytes[bytes.size() - 5] == 'C' ? 'D' : 'C';
    QString error;
    EXPECT_FALSE(decode(bytes, &error));
    EXPECT_EQ(error, "Checksum failed on Board::load");
}

// ------------------------------------------------------------- carvings

TEST(CarvingRecord, ACarvingWrittenTwiceIsStoredOnceAndReadAsOne)
{
    initStandardBits();
    Board b(100, 300, 200, 20, Inches, "b");
    Carving* c = outline(b, TopFace, "twice", 10, 10);
    QByteArray bytes = testutil::written([&](Fio& f) {
        ASSERT_TRUE(c->save(&f));
        const long before = f.tell();
        ASSERT_TRUE(c->save(&f));
        EXPECT_EQ(f.tell() - before, 8);
    });
    Board into(100, 300, 200, 20, Inches, "into");
    testutil::Reader r(bytes);
    CarvingNode* a = CarvingNode::load(&r.f, &into, TopFace, true);
    ASSERT_TRUE(a) << qPrintable(r.f.errorText());
    EXPECT_EQ(CarvingNode::load(&r.f, &into, TopFace, true), a);
}

TEST(CarvingRecord, ASlaveWrittenWithoutItsMasterComesBackUnlinked)
{
    initStandardBits();
    Board b(100, 300, 200, 20, Inches, "b");
    Carving* m = outline(b, TopFace, "m", 10, 10);
    auto* s = new Carving(m, MirrorSlave, D<Dim>(Dim(50), Dim(0)));
    QList<CarvingNode*> only {s};
    QByteArray bytes = testutil::written([&](Fio& f) { ASSERT_TRUE(s->save(&f, &only)); });
    Board into(100, 300, 200, 20, Inches, "into");
    testutil::Reader r(bytes);
    auto* back = static_cast<Carving*>(CarvingNode::load(&r.f, &into, TopFace, true));
    ASSERT_TRUE(back) << qPrintable(r.f.errorText());
    EXPECT_EQ(back->master, nullptr);
    ASSERT_TRUE(back->cut);
    EXPECT_EQ(back->cut->carving, back) << "the copy owns the cut it carried";
}

// Finds the first occurrence of a plain text in the stream.
int find(const QByteArray& bytes, const char* text)
{
    return int(bytes.indexOf(QByteArray(text)));
}

TEST(CarvingRecord, DamagedCarvingRecordsSayWhy)
{
    initStandardBits();
    Board b(100, 300, 200, 20, Inches, "b");
    Carving* c = outline(b, TopFace, "c", 10, 10);
    const QByteArray good = testutil::written([&](Fio& f) { ASSERT_TRUE(c->save(&f)); });
    const int key = find(good, SystemConstants::defaultCarvingKey);
    ASSERT_GT(key, 0);

    struct Case
    {
        const char* what;
        std::function<void(QByteArray&)> damage;
        const char* error;
    } cases[] = {
        {"key text of no key form", [&](QByteArray& d) { d[key] = 'Z'; }, "Corrupted header key"},
        // A key text of the right form that fails to decode gives seed 0, so
        // the fields after it unscramble to nonsense and the record fails.
        {"key text of the key form that does not decode", [&](QByteArray& d) { d[key + 2] = 'Z'; },
            nullptr},
        {"newer version", [](QByteArray& d) { d[3] = 10; },
            "File was written by a newer version of this software.\nSelect 'Check For Updates' from the "
            "Help menu to upgrade."},
        {"changed checksum", [](QByteArray& d) { d[d.size() - 3] = d[d.size() - 3] == 'C' ? 'D' : 'C'; },
            "Checksum failed on Carving::load"},
        {"cut short", [](QByteArray& d) { d.chop(40); }, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        QByteArray bad = good;
        k.damage(bad);
        Board into(100, 300, 200, 20, Inches, "into");
        testutil::Reader r(bad);
        EXPECT_EQ(CarvingNode::load(&r.f, &into, TopFace, true), nullptr);
        EXPECT_TRUE(r.f.hasError());
        EXPECT_FALSE(r.f.filtersActive()) << "every digest and scrambler ended";
        if (k.error) {
            EXPECT_EQ(r.f.errorText(), QString::fromLatin1(k.error));
        }
        EXPECT_FALSE(r.f.errorText().contains("Seek"));
    }
}

// A version-4 carving of three straight segments' points A(0,0), B(30,30),
// C(60,0) whose join at B is an old interpolated spline; every control
// offset is stored as zero.
QByteArray carvingV4WithSplineJoin()
{
    initStandardBits();
    Board scratch(100, 300, 200, 20, Inches, "scratch");
    auto* c = new Carving(&scratch, TopFace, Carving::VectorOutline);
    point(c, 0, 0);
    point(c, 30, 30);
    point(c, 60, 0);
    points(c)[1]->_intersect = Vertex::ISpline;
    return testutil::written([&](Fio& f) { writeCarvingV4(f, c); });
}

TEST(CarvingRecord, OldSplineJoinsBecomeBezierSegmentsWithAutomaticControlPoints)
{
    const QByteArray bytes = carvingV4WithSplineJoin();
    fixture::writeIfAsked("project", "carving-v4-spline-join", bytes);
    EXPECT_EQ(fixture::read("project", "carving-v4-spline-join"), bytes);

    Board into(100, 300, 200, 20, Inches, "into");
    testutil::Reader r(fixture::read("project", "carving-v4-spline-join"));
    auto* c = static_cast<Carving*>(CarvingNode::load(&r.f, &into, TopFace, true));
    ASSERT_TRUE(c) << qPrintable(r.f.errorText());
    const auto p = points(c);
    ASSERT_EQ(p.size(), 3u);
    // The spline point and the one before it start Bezier segments; the
    // spline join becomes a tangent one.
    EXPECT_EQ(p[0]->form(), Vertex::FBezier);
    EXPECT_EQ(p[0]->intersect(), Vertex::ICorner);
    EXPECT_EQ(p[1]->form(), Vertex::FBezier);
    EXPECT_EQ(p[1]->intersect(), Vertex::ITangent);
    EXPECT_EQ(p[2]->form(), Vertex::FLine);
    // The control points, worked out as for a drawn outline: B's tangent
    // bisects the corner, A's and C's mirror it about their chords.
    const double d = 10 * std::sqrt(2.0);
    expectOffset(p[0]->nextBezPt, 0, d, "A next");
    expectOffset(p[1]->prevBezPt, -d, 0, "B prev");
    expectOffset(p[1]->nextBezPt, d, 0, "B next");
    expectOffset(p[2]->prevBezPt, 0, d, "C prev");

    // A record without spline joins keeps the control points it stored.
    Board b(100, 300, 200, 20, Inches, "b");
    auto* placed = new Carving(&b, TopFace, Carving::VectorOutline);
    for (double x : {0.0, 30.0, 60.0})
        placed->addVertex(
            Dim(x), Dim(x == 30 ? 30 : 0), Vertex::VDimension, Vertex::FBezier, Vertex::ITangent, nullptr);
    Vertex* mid = points(placed)[1];
    mid->prevBezPt->x = Dim(-7);
    mid->prevBezPt->y = Dim(3);
    const QByteArray current = testutil::written([&](Fio& f) { ASSERT_TRUE(placed->save(&f)); });
    Board again(100, 300, 200, 20, Inches, "again");
    testutil::Reader r2(current);
    auto* back = static_cast<Carving*>(CarvingNode::load(&r2.f, &again, TopFace, true));
    ASSERT_TRUE(back) << qPrintable(r2.f.errorText());
    expectOffset(points(back)[1]->prevBezPt, -7, 3, "placed B prev");
}

TEST(ProjectRecord, SplineJoinsOfAMasterAndItsMirrorAreConvertedAlike)
{
    initStandardBits();
    Board b(100, 300, 200, 20, Inches, "b");
    auto* master = new Carving(&b, TopFace, Carving::VectorOutline);
    master->setName(QStringLiteral("master"));
    point(master, 0, 0);
    point(master, 30, 30);
    point(master, 60, 0);
    auto* copy = new Carving(master, MirrorH, D<Dim>());
    copy->setName(QStringLiteral("copy"));
    for (Carving* c : {master, copy})
        points(c)[1]->_intersect = Vertex::ISpline;
    QString error;
    auto back = decode(encode(b), &error);
    ASSERT_TRUE(back) << qPrintable(error);
    ASSERT_EQ(back->nodes(TopFace).size(), 2);
    for (CarvingNode* n : back->nodes(TopFace)) {
        SCOPED_TRACE(qPrintable(n->name()));
        const auto p = points(static_cast<Carving*>(n));
        ASSERT_EQ(p.size(), 3u);
        EXPECT_EQ(p[0]->form(), Vertex::FBezier);
        EXPECT_EQ(p[1]->form(), Vertex::FBezier);
        EXPECT_EQ(p[1]->intersect(), Vertex::ITangent);
        EXPECT_EQ(p[2]->form(), Vertex::FLine);
    }
}

TEST(CarvingRecord, ANonZeroZoneCountFails)
{
    initStandardBits();
    Board scratch(100, 300, 200, 20, Inches, "b");
    Carving* c = outline(scratch, TopFace, "z", 10, 10);
    const QByteArray bytes = testutil::written([&](Fio& f) {
        f.writeMagic(Magic::Carving, 2); // no key, digest or scrambler
        writeNewTag(f, Magic::Carving);
        f.writeByte(2);
        f.writeInt(0);
        f.writeInt(0);
        f.writeShort(0);
        f.writeByte(2);
        f.writeByte(1);
        f.writeByte(0);
        f.writeInt(int(c->vertices().size()));
        for (Vertex* v : c->vertices())
            v->save(&f);
        f.writeInt(1);
    });
    Board into(100, 300, 200, 20, Inches, "into");
    testutil::Reader r(bytes);
    EXPECT_EQ(CarvingNode::load(&r.f, &into, TopFace, true), nullptr);
    EXPECT_EQ(r.f.errorText(), "Zone data no longer supported");
}

TEST(CarvingRecord, AnOldPrefixByteBeforeANodeIsSkipped)
{
    initStandardBits();
    Board b(100, 300, 200, 20, Inches, "b");
    Carving* c = outline(b, TopFace, "prefixed", 10, 10);
    const QByteArray record = testutil::written([&](Fio& f) { ASSERT_TRUE(c->save(&f)); });
    for (char prefix : {char(0), char(1), char(7)}) {
        SCOPED_TRACE(int(prefix));
        Board into(100, 300, 200, 20, Inches, "into");
        testutil::Reader r(QByteArray(1, prefix) + record);
        CarvingNode* n = CarvingNode::load(&r.f, &into, TopFace, true);
        EXPECT_EQ(n != nullptr, prefix != 7) << qPrintable(r.f.errorText());
        if (n)
            EXPECT_EQ(n->name(), "prefixed");
        else
            EXPECT_EQ(r.f.errorText(), QString::fromLatin1(badMagic));
    }
}

TEST(CarvingRecord, DeeplyNestedMastersFailInsteadOfExhaustingTheStack)
{
    initStandardBits();
    Board b(100, 300, 200, 20, Inches, "b");
    // Each carving's master is the next one, so each record nests the next.
    std::vector<Carving*> chain;
    for (int i = 0; i < CarvingNode::maxNesting + 10; ++i)
        chain.push_back(outline(b, TopFace, "link", 10, 10, false));
    for (size_t i = 0; i + 1 < chain.size(); ++i)
        chain[i]->master = chain[i + 1];
    const QByteArray bytes = testutil::written([&](Fio& f) { ASSERT_TRUE(chain[0]->save(&f)); });
    for (Carving* c : chain)
        c->master = nullptr;
    Board into(100, 300, 200, 20, Inches, "into");
    testutil::Reader r(bytes);
    EXPECT_EQ(CarvingNode::load(&r.f, &into, TopFace, true), nullptr);
    EXPECT_EQ(r.f.errorText(), QString::fromLatin1(badMagic));
}

TEST(CarvingRecord, HugeCountsFailBeforeAnythingIsAllocated)
{
    initStandardBits();
    Board b(100, 300, 200, 20, Inches, "b");
    // A group that claims two billion children.
    const QByteArray bytes = testutil::written([&](Fio& f) {
        f.writeMagic(Magic::CarvingGroup, 1);
        f.writeInt(0);
        f.writeInt(0);
        f.writeByte(1);
        f.writeInt(0x7FFFFFFF);
    });
    testutil::Reader r(bytes);
    EXPECT_EQ(CarvingNode::load(&r.f, &b, TopFace, true), nullptr);
    EXPECT_EQ(r.f.errorText(), QString::fromLatin1(badMagic));
}

// ------------------------------------------------------------- clipboard

TEST(Clipboard, EncodedNodesDecodeOntoAnotherFace)
{
    Sample s = makeSample();
    Board& b = *s.board;
    // The group with two of its three children, and one loose carving.
    CarvingGroup* g = s.group;
    ASSERT_EQ(g->children().size(), 3);
    ASSERT_EQ(g->children().at(0)->name(), "inner");
    QList<CarvingNode*> list {g, g->children().at(1), g->children().at(2), s.relief};
    CarvingDrag drag(list);
    ASSERT_FALSE(drag.payload().isEmpty());
    EXPECT_TRUE(CarvingDrag::canDecode(&drag));
    EXPECT_STREQ(drag.format(0), "application/vnd.qeltech.carv");
    EXPECT_EQ(drag.format(1), nullptr);
    EXPECT_TRUE(drag.encodedData("text/plain").isEmpty());
    EXPECT_EQ(drag.encodedData("application/vnd.qeltech.carv"), drag.payload());

    Board target(100, 1000, 500, 50, Inches, "target");
    target.clearUndo();
    ASSERT_TRUE(CarvingDrag::decode(&drag, &target, BackFace));
    ASSERT_EQ(target.nodes(BackFace).size(), 2);
    auto* pastedGroup = dynamic_cast<CarvingGroup*>(target.nodes(BackFace).at(0));
    ASSERT_TRUE(pastedGroup);
    EXPECT_EQ(pastedGroup->name(), "group");
    ASSERT_EQ(pastedGroup->children().size(), 2);
    EXPECT_EQ(pastedGroup->children().at(0)->name(), "g1");
    EXPECT_EQ(pastedGroup->children().at(1)->name(), "g2");
    EXPECT_EQ(pastedGroup->children().at(0)->parent(), pastedGroup);
    auto* pastedRelief = static_cast<Carving*>(target.nodes(BackFace).at(1));
    EXPECT_EQ(pastedRelief->type, Carving::ReliefPattern);
    EXPECT_EQ(pastedRelief->face(), BackFace);
    int added = 0;
    for (int i = 0; i < target.undoStack()->eventCount(); ++i)
        added += target.undoStack()->eventAt(i)->code == Board::NodeAdded;
    EXPECT_EQ(added, 2);
    // The source is untouched.
    EXPECT_EQ(g->children().size(), 3);
    (void)b;
}

TEST(Clipboard, AVectorGroupTravelsAsAPlainGroup)
{
    Sample s = makeSample();
    auto* vg = static_cast<CarvingVectorGroup*>(s.board->nodes(EndEdge1).first());
    QList<CarvingNode*> list {vg, vg->children().at(1)};
    const QByteArray payload = CarvingDrag::encode(list);
    Board target(100, 1000, 500, 50, Inches, "target");
    ASSERT_TRUE(CarvingDrag::decode(payload, &target, TopFace));
    ASSERT_EQ(target.nodes(TopFace).size(), 1);
    CarvingNode* n = target.nodes(TopFace).first();
    EXPECT_EQ(dynamic_cast<CarvingVectorGroup*>(n), nullptr);
    ASSERT_TRUE(n->isGroup());
    ASSERT_EQ(static_cast<CarvingGroup*>(n)->children().size(), 1);
    EXPECT_EQ(static_cast<CarvingGroup*>(n)->children().first()->name(), "v2");
}

TEST(Clipboard, BadPayloadsLeaveTheBoardAsItWas)
{
    Sample s = makeSample();
    const QByteArray good = CarvingDrag::encode({s.relief, s.shape});
    ASSERT_FALSE(good.isEmpty());

    Board profile(100, 1000, 500, 50, Inches, "profile", false, true);
    profile.clearUndo();
    QString error;
    EXPECT_FALSE(CarvingDrag::decode(good, &profile, TopFace, &error)) << "a relief on a profile";
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(profile.nodes(TopFace).isEmpty());

    std::vector<QByteArray> bad {QByteArray(), good.left(good.size() / 2), good.left(good.size() - 3),
        QByteArray("\x7F\xFF\xFF\xFF", 4)};
    QByteArray flipped = good;
    flipped[flipped.size() / 3] = char(flipped[flipped.size() / 3] ^ 0x21);
    bad.push_back(flipped);
    for (const QByteArray& payload : bad) {
        Board target(100, 1000, 500, 50, Inches, "target");
        outline(target, TopFace, "existing", 5, 5);
        const int events = target.undoStack()->eventCount();
        const qsizetype constraints = Constraint::constraints().size();
        QString why;
        EXPECT_FALSE(CarvingDrag::decode(payload, &target, TopFace, &why));
        EXPECT_EQ(Constraint::constraints().size(), constraints);
        EXPECT_FALSE(why.isEmpty());
        ASSERT_EQ(target.nodes(TopFace).size(), 1);
        EXPECT_EQ(target.nodes(TopFace).first()->name(), "existing");
        EXPECT_EQ(target.undoStack()->eventCount(), events);
    }
}

TEST(ProjectRecord, AGeneratedRegionReadsOnceTheModelIsStarted)
{
    // A carving whose region is an extrusion of a profile. The stored copy
    // is a regression pin written by this writer (the record's bytes are
    // checked elsewhere); the tools open it in their golden tests.
    initModel();
    Board b(100, 300, 200, 50, Inches, QStringLiteral("extrusion"));
    b.authorId = b.ownerId = Base32(QStringLiteral("AUTHER"));
    b.boardId = Base32(QStringLiteral("EXTRUD"));
    Carving* c = outline(b, TopFace, "region", 50, 50);
    c->region = true;
    auto* s = dynamic_cast<ExtrudeSurface*>(Surface::create(Surface::Extrude));
    ASSERT_NE(s, nullptr);
    s->mapDepth = 20;
    s->profiles.append(makeProfile(*polylinePath({{0, 0}, {20, 10}, {40, 0}})));
    ASSERT_TRUE(c->setSurface(QelPtr<Surface>(s)));
    const QByteArray bytes = encode(b);
    fixture::writeIfAsked("project", "extrude-region.mpc", bytes);
    EXPECT_EQ(fixture::read("project", "extrude-region.mpc"), bytes);

    QString error;
    auto back = decode(bytes, &error);
    ASSERT_TRUE(back) << qPrintable(error);
    ASSERT_EQ(back->nodes(TopFace).size(), 1);
    auto* read = static_cast<Carving*>(back->nodes(TopFace).first());
    ASSERT_TRUE(read->surface);
    EXPECT_EQ(read->surface->type, Surface::Extrude);
    auto* extrusion = dynamic_cast<ExtrudeSurface*>(read->surface.data());
    ASSERT_NE(extrusion, nullptr);
    EXPECT_EQ(extrusion->profiles.size(), 1);
    EXPECT_EQ(extrusion->region, read->surfaceRegion()) << "the surface knows its region once read";
    EXPECT_EQ(extrusion->regenerate, !(extrusion->pattern && extrusion->pattern->data))
        << "read without its relief, it builds it";
}

// ------------------------------------------------------------ project files

TEST(ProjectFile, SaveReplacesTheFileAndAFailedSaveKeepsIt)
{
    Sample s = makeSample();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("a.mpc");
    QString error;
    ASSERT_TRUE(ProjectFile::save(*s.board, path, &error)) << qPrintable(error);
    auto back = ProjectFile::load(path, &error);
    ASSERT_TRUE(back) << qPrintable(error);
    EXPECT_EQ(tree(*back), tree(*s.board));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    file.close();

    // A board whose key does not decode cannot be written: the old file stays.
    s.board->fileKey = QStringLiteral("NOTAKEY");
    EXPECT_FALSE(ProjectFile::save(*s.board, path, &error));
    EXPECT_TRUE(error.contains("Corrupted header key")) << qPrintable(error);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), saved);
    file.close();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"a.mpc"})) << "no temporary left";

    // A folder that does not exist.
    EXPECT_FALSE(ProjectFile::save(*back, dir.filePath("missing/b.mpc"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(ProjectFile::load(dir.filePath("none.mpc"), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(ProjectFile, SavingOverWhatIsNoRegularFileIsRefusedAndLeavesItAlone)
{
    // A pipe and a folder stay what they are; nothing is written beside them.
    // (A device node is refused the same way; the tools' golden tests try
    // one in a mount namespace of their own.)
    Sample s = makeSample();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.mpc"));
    const struct
    {
        QString path;
        const char* reason;
    } cases[] = {
        {dir.filePath("pipe"), "it is not a regular file (a device, pipe or socket)"},
        {dir.filePath("folder.mpc"), "it is a folder"},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(ProjectFile::save(*s.board, c.path, &error)) << qPrintable(c.path);
        EXPECT_EQ(error, QStringLiteral("Could not save \"%1\": %2").arg(c.path, QLatin1String(c.reason)));
    }
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(dir.filePath("pipe")).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList {"folder.mpc", "pipe"}));

    // A project read from a folder names it.
    QString error;
    EXPECT_FALSE(ProjectFile::load(dir.filePath("folder.mpc"), &error));
    EXPECT_EQ(error, QStringLiteral("Could not open \"%1\": it is a folder").arg(dir.filePath("folder.mpc")));
}

} // namespace

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QEL_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QEL_UNDER_SANITIZER 1
#endif
#endif

// Reads the project in a process that may take only 256 MB more address
// space than it has; exits 0 when the reader refused it with a message.
namespace {
[[noreturn]] void readUnderMemoryLimit(const QByteArray& bytes)
{
    long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    struct rlimit limit;
    limit.rlim_cur = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + (rlim_t(256) << 20);
    limit.rlim_max = RLIM_INFINITY;
    ::setrlimit(RLIMIT_AS, &limit);
    QString error;
    const bool refused = !ProjectFile::decode(bytes, &error) && !error.isEmpty();
    std::fprintf(stderr, "%s\n", qPrintable(error));
    std::_Exit(refused ? 0 : 1);
}
} // namespace

// A 300-byte file cut short after a board record declaring 11000 x 11000 x
// 20 cells (maps of nearly a gigabyte) fails on its damage before the maps
// are made.
TEST(ProjectRecord, ADamagedFileDeclaringALargeBoardFailsBeforeMakingItsMaps)
{
#ifdef QEL_UNDER_SANITIZER
    GTEST_SKIP() << "a sanitizer reserves more address space than any limit allows";
#else
    const QByteArray bytes = fixture::read(QStringLiteral("project"), QStringLiteral("truncated-large-board.mpc"));
    ASSERT_EQ(bytes.size(), 300);
    ASSERT_EQ(bytes.mid(0x26, 12).toHex(), QByteArray("00002af800002af800000014"));
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(readUnderMemoryLimit(bytes), ::testing::ExitedWithCode(0), "");
#endif
}
