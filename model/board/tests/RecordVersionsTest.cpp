// Every version of the board, carving and vertex records that the readers accept,
// read from small files written by an independent writer
// (tests/data/project/versions/make.py, from the layout alone). What each
// must read as is spelled out below from that layout; the files of the
// current versions are also what the writers write, byte for byte.
#include "bits/Bit.h"
#include "bits/StandardBits.h"
#include "foundation/io/Fio.h"
#include "foundation/io/Magics.h"
#include "foundation/io/SystemConstants.h"
#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/board/ProjectFile.h"
#include "model/carving/Carving.h"
#include "model/cut/Cut.h"
#include "tests/common/Fixture.h"
#include "tests/common/StreamTestUtil.h"
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

QString boardFile(int version) { return QStringLiteral("board-v%1.mpc").arg(version, 2, 10, QLatin1Char('0')); }
QString carvingFile(int version) { return QStringLiteral("carving-v%1.bin").arg(version); }

QByteArray versionFixture(const QString& name) { return fixture::read(QStringLiteral("project/versions"), name); }

// What a board of each version holds: the fields it stores, and for the
// fields it does not, what an empty board starts with.
struct BoardValues
{
    MeasureSystem measure;
    int upm;
    const char* author; // null: not stored
    int number, finish;
    const char* skin;
    const char* core;
    double transition1, transition2;
    int tabs, spacing, tabHeight, partOff;
};

BoardValues expectedBoard(int v)
{
    BoardValues e {Inches, 100, nullptr, 1, 0, "", "", 0, 0, 3, 1, 1, 0};
    if (v >= 4) {
        e.measure = Centimeters;
        e.upm = 40;
    }
    if (v >= 5) {
        e.author = "AUTHER";
        e.number = 7;
        e.finish = 3;
        e.skin = "maple";
    }
    if (v >= 6) {
        e.tabs = 4;
        e.spacing = 2;
        e.tabHeight = 40000; // stored as 16 bits without a sign
    }
    if (v >= 14) {
        e.core = "walnut";
        e.transition1 = 0.125;
    }
    if (v >= 15)
        e.partOff = 12;
    if (v >= 16)
        e.transition2 = 0.5;
    return e;
}

void expectBoard(const Board& b, int v)
{
    const BoardValues e = expectedBoard(v);
    EXPECT_EQ(b.name, QStringLiteral("version %1").arg(v));
    EXPECT_EQ(b.measureSystem, e.measure);
    EXPECT_EQ(b.upm, e.upm);
    EXPECT_EQ(b.faceWidth(TopFace), 300);
    EXPECT_EQ(b.faceHeight(TopFace), 200);
    EXPECT_EQ(b.faceThickness(TopFace), 20);
    if (e.author) {
        EXPECT_EQ(b.authorId.text(), QLatin1String(e.author));
        EXPECT_EQ(b.ownerId.text(), "WNER2");
        EXPECT_EQ(b.boardId.text(), "BZARD");
    } else {
        EXPECT_TRUE(b.authorId.text().isNull());
        EXPECT_TRUE(b.ownerId.text().isNull());
        EXPECT_TRUE(b.boardId.text().isNull());
    }
    EXPECT_TRUE(b.reservedText.isNull());
    EXPECT_EQ(b.reservedNumber, e.number);
    EXPECT_EQ(b.finish, e.finish);
    EXPECT_EQ(b.skinTexture, QLatin1String(e.skin));
    EXPECT_EQ(b.coreTexture, QLatin1String(e.core));
    EXPECT_DOUBLE_EQ(b.transitionDepth1, e.transition1);
    EXPECT_DOUBLE_EQ(b.transitionDepth2, e.transition2);
    EXPECT_EQ(b.defaultMinimumTabs, e.tabs);
    EXPECT_EQ(b.defaultTabSpacing, e.spacing);
    EXPECT_EQ(b.defaultTabHeight, e.tabHeight);
    EXPECT_EQ(b.partOffDepth, e.partOff);
    EXPECT_EQ(b.fileKey, QLatin1String(SystemConstants::defaultBoardKey));
    EXPECT_FALSE(b.rotary);
    EXPECT_FALSE(b.scanBoard);
    EXPECT_EQ(b.patternBit, nullptr);
    EXPECT_FALSE(b.hasTracingImage);
    for (int face = 0; face < faceCount; ++face)
        EXPECT_TRUE(b.nodes(Face(face)).isEmpty());
    EXPECT_EQ(b.undoStack()->eventCount(), 0);
}

TEST(RecordVersions, EveryBoardVersionReadsAsItsLayoutSays)
{
    initStandardBits();
    for (int v = 1; v <= MagicVersion::Board; ++v) {
        SCOPED_TRACE(v);
        const QByteArray stored = versionFixture(boardFile(v));
        QString error;
        auto b = ProjectFile::decode(stored, &error);
        ASSERT_TRUE(b) << qPrintable(error);
        expectBoard(*b, v);
        // Written again it is a current record, which holds the same.
        const QByteArray now = ProjectFile::encode(*b, &error);
        auto again = ProjectFile::decode(now, &error);
        ASSERT_TRUE(again) << qPrintable(error);
        expectBoard(*again, v);
        if (v == MagicVersion::Board) {
            EXPECT_TRUE(fixture::sameBytes(stored, now));
        }
    }
}

// A carving of each version, read onto a board of 100 cells an inch and
// 20 cells thick.
void expectCarving(const Carving& c, int v)
{
    EXPECT_EQ(c.name(), QStringLiteral("version %1").arg(v));
    EXPECT_EQ(c.type, Carving::VectorOutline);
    EXPECT_EQ(c.region, v == 1);
    EXPECT_EQ(c.mirrorType, MirrorNone);
    EXPECT_EQ(c.master, nullptr);
    EXPECT_TRUE(c.autoClose);
    EXPECT_TRUE(c.cutInner);
    EXPECT_FALSE(c.cutOut);
    EXPECT_FALSE(c.hFlipped || c.vFlipped);
    EXPECT_FALSE(c.floorFeather);
    EXPECT_EQ(c.feather, 3);
    EXPECT_EQ(c.draftLevel, 2);
    EXPECT_EQ(c.optLevel, 25);
    EXPECT_EQ(c.clipType(), 1);
    EXPECT_EQ(c.cutSize, 2);
    EXPECT_EQ(c.tabProfile, 2);
    EXPECT_EQ(c.tabHeight.value(), 10);
    EXPECT_EQ(c.tabWidth.value(), 20);
    EXPECT_EQ(c.tabDepth.value(), 5);
    ASSERT_EQ(c.vertices().size(), 3);
    const double at[3][2] = {{10, 10}, {50, 10}, {50, 40}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(c.vertices()[i]->x().value(), at[i][0]) << i;
        EXPECT_EQ(c.vertices()[i]->y().value(), at[i][1]) << i;
    }
    ASSERT_TRUE(c.cut);
    EXPECT_EQ(c.cut->carving, &c);
    EXPECT_EQ(c.cut->bit, nullptr);
    EXPECT_EQ(c.cut->cutBit, st8);
    if (v == 1) {
        // The region's depth was stored as a percentage of a quarter inch
        // (25 cells): 40 % of it, rounded as (25 x 40 + 50) / 100.
        EXPECT_DOUBLE_EQ(c.cut->depth.value(), 10.5);
        EXPECT_DOUBLE_EQ(c.cut->rise.value(), 100);
    } else {
        EXPECT_DOUBLE_EQ(c.cut->depth.value(), 40);
        EXPECT_DOUBLE_EQ(c.cut->rise.value(), 60);
    }
    EXPECT_EQ(c.cut->minimumTabs, 3);
    EXPECT_FLOAT_EQ(c.hTilt, v >= 5 ? 12.5f : 0.f);
    EXPECT_FLOAT_EQ(c.vTilt, v >= 5 ? -3.f : 0.f);
    if (v >= 3)
        EXPECT_EQ(c.reservedId.text(), "CARV");
    else
        EXPECT_TRUE(c.reservedId.text().isNull());
    const QStringList texts = v >= 4 ? QStringList {"kept", "two"} : v == 3 ? QStringList {"kept"} : QStringList();
    EXPECT_EQ(c.reservedTexts, texts);
    EXPECT_EQ(c.keyText, QLatin1String(SystemConstants::defaultCarvingKey));
}

// Reads a stored carving record, all of it, onto a board of 100 cells an
// inch and 20 cells thick and checks it; written again it is a current
// record, which must hold the same. `now` receives what was written again.
void readAndWriteAgain(const QByteArray& stored, const std::function<void(const Carving&)>& expect, QByteArray* now)
{
    Board board(100, 300, 200, 20, Inches, "versions");
    testutil::Reader r(stored);
    CarvingNode* n = CarvingNode::load(&r.f, &board, TopFace, true);
    ASSERT_TRUE(n) << qPrintable(r.f.errorText());
    ASSERT_TRUE(n->isCarving());
    EXPECT_EQ(r.f.tell(), stored.size()) << "the whole record is read";
    auto* c = static_cast<Carving*>(n);
    board.addNode(c, -1, false);
    expect(*c);

    *now = testutil::written([&](Fio& f) { ASSERT_TRUE(c->save(&f)); });
    Board again(100, 300, 200, 20, Inches, "again");
    testutil::Reader r2(*now);
    auto* back = static_cast<Carving*>(CarvingNode::load(&r2.f, &again, TopFace, true));
    ASSERT_TRUE(back) << qPrintable(r2.f.errorText());
    again.addNode(back, -1, false);
    expect(*back);
}

TEST(RecordVersions, EveryCarvingVersionReadsAsItsLayoutSays)
{
    initStandardBits();
    for (int v = 1; v <= MagicVersion::Carving; ++v) {
        SCOPED_TRACE(v);
        const QByteArray stored = versionFixture(carvingFile(v));
        QByteArray now;
        readAndWriteAgain(stored, [v](const Carving& c) { expectCarving(c, v); }, &now);
        if (v == MagicVersion::Carving) {
            EXPECT_TRUE(fixture::sameBytes(stored, now));
        }
    }
}

// A version-2 carving of three outline points whose records are of each
// vertex version: the position two ints (1), two lengths (2), else a point
// record; outline points sticky up to version 3 whatever their point says,
// from 4 as their point record says (here not); the middle point a Bezier
// point from version 6, its control offsets (-5, 2) and (4, -3) stored
// alone (6) or as points with offsets (7 on).
void expectVertices(const Carving& c, int v)
{
    EXPECT_EQ(c.name(), QStringLiteral("vertices %1").arg(v));
    ASSERT_EQ(c.vertices().size(), 3);
    const double at[3][2] = {{10, 10}, {50, 10}, {50, 40}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Vertex* p = c.vertices()[i];
        EXPECT_EQ(p->vertexType, Vertex::Outline);
        EXPECT_EQ(p->x().value(), at[i][0]);
        EXPECT_EQ(p->y().value(), at[i][1]);
        EXPECT_EQ(p->sticky, v <= 3);
        EXPECT_TRUE(p->allowX && p->allowY);
        EXPECT_EQ(p->intersect(), Vertex::Corner);
        const bool bezier = i == 1 && v >= 6;
        EXPECT_EQ(p->form(), bezier ? Vertex::BezierForm : Vertex::LineForm);
        if (bezier) {
            EXPECT_EQ(p->prevBezPt->x.value(), -5);
            EXPECT_EQ(p->prevBezPt->y.value(), 2);
            EXPECT_EQ(p->nextBezPt->x.value(), 4);
            EXPECT_EQ(p->nextBezPt->y.value(), -3);
        }
    }
}

TEST(RecordVersions, EveryVertexVersionReadsAsItsLayoutSays)
{
    initStandardBits();
    for (int v = 1; v <= MagicVersion::Vertex; ++v) {
        SCOPED_TRACE(v);
        const QByteArray stored = versionFixture(QStringLiteral("vertices-v%1.bin").arg(v));
        QByteArray now;
        readAndWriteAgain(stored, [v](const Carving& c) { expectVertices(c, v); }, &now);
    }
}

} // namespace
