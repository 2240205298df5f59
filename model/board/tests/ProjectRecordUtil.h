#pragma once
// What the record tests share: small boards and carvings, a board's tree as
// text, the sample board of every kind, and project bytes written and read.
#include "bits/Bit.h"
#include "bits/StandardBits.h"
#include "curves/Polylines.h"
#include "foundation/io/EncryptedData.h"
#include "foundation/io/Fio.h"
#include "foundation/io/Magics.h"
#include "foundation/io/SystemConstants.h"
#include "foundation/messages/QelMessageBox.h"
#include "geometry/solver/Constraint.h"
#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/board/Clipboard.h"
#include "model/board/ProjectFile.h"
#include "model/board/Startup.h"
#include "model/carving/Carving.h"
#include "model/carving/tests/CarvingTestUtil.h"
#include "model/cut/Cut.h"
#include "model/generated/GeneratedSurfaces.h"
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
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace recordtest {

using testoutline::expectOffset;
using testoutline::points;

inline Pattern smallPattern(const char* name = "leaf")
{
    std::vector<uint16_t> cells(16, 100);
    Pattern p(QString::fromLatin1(name), 4, 4, cells.data());
    // The pattern's own conform flag off, as most stored patterns have it
    // (the cut's conform flag is the one that counts).
    p.detach()->conform = false;
    return p;
}

inline Vertex* point(Carving* c, double x, double y)
{
    return c->addVertex(Dim(x), Dim(y), Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
}

inline Carving* outline(Board& b, Face face, const char* name, double x, double y, bool closedLoop = true)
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
inline QString tree(const Board& b)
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
inline Sample makeSample()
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

inline QByteArray encode(const Board& b)
{
    QString error;
    QByteArray bytes = ProjectFile::encode(b, &error);
    EXPECT_FALSE(bytes.isEmpty()) << qPrintable(error);
    return bytes;
}

inline std::unique_ptr<Board> decode(const QByteArray& bytes, QString* error = nullptr)
{
    QString e;
    auto b = ProjectFile::decode(bytes, &e);
    if (error)
        *error = e;
    return b;
}

// The offset of the last string of a byte array (the checksum text).
inline int lastStringOffset(const QByteArray& bytes, int length)
{
    return int(bytes.size()) - length;
}

// Registers a fresh object under the next tag of the stream, as a writer
// does for a record it writes in full.
inline const void* writeNewTag(Fio& f, unsigned short magic)
{
    static char markers[64];
    static int next = 0;
    bool written = false;
    const void* marker = &markers[next++ % 64];
    f.writeTag(magic, marker, written);
    return marker;
}

// Finds the first occurrence of a plain text in the stream.
inline int find(const QByteArray& bytes, const char* text)
{
    return int(bytes.indexOf(QByteArray(text)));
}

} // namespace recordtest
