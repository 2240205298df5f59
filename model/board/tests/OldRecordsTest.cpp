// Records of older versions: what each converts on reading (legacy
// constraints, depths, offset copies, spline joins, the pattern bit's place).
#include "model/board/tests/ProjectRecordUtil.h"

namespace {

using namespace recordtest;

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
    EXPECT_EQ(notices[0].text,
        "One or more carvings in this project are too deep to cut.\n"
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

} // namespace
