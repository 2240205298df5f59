// The builder's rules: refused and dropped input, overflow and first-error
// handling, the spline optimiser, chaining, the special board kinds, and the
// patches of finished programs.
#include "machine/program/Script.h"
#include "machine/program/ProgramReader.h"
#include "machine/program/tests/FakeBoard.h"
#include "bits/Bit.h"
#include "tests/common/Fixture.h"

#include <cmath>
#include <functional>

using cutprogram::Kind;
using cutprogram::Program;

namespace {

// Drives Script on small fake boards and judges the result by its meaning after reading it back,
// not by raw bytes. A test loads a piece, queues cuts and passes data() to read(), and
// commandsOf() then picks out the commands of one kind. Programs that must fail are rows of a
// table run by one parameterised test. The two bits and board16() are static objects shared
// between tests, so a test that needs other values makes its own. The last group builds nothing:
// it patches bytes of finished fixtures through static functions of Script.
Bit* ballnose()
{
    static Bit b("Ballnose 1/4", Bit::Ballnose, 0.25f, 0);
    return &b;
}

Bit* straight()
{
    static Bit b("Straight 1/4", Bit::Straight, 0.25f, 0);
    return &b;
}

// Uses EXPECT because the ASSERT macros need a function returning void, so a test goes on after a
// failed read. A Script that met an error gives empty bytes, which the reader refuses, so an
// unexpected build error also shows up here.
Program read(const QByteArray& bytes)
{
    Program p;
    QString error;
    EXPECT_TRUE(cutprogram::readProgram(bytes, &p, &error)) << qPrintable(error);
    return p;
}

// Keeps program order. The pointers lead into p.commands, so the Program must outlive the result
// and stay unchanged; callers therefore hold it in a named variable instead of passing read()
// directly.
std::vector<const cutprogram::Command*> commandsOf(const Program& p, Kind kind)
{
    std::vector<const cutprogram::Command*> out;
    for (const auto& c : p.commands)
        if (c.kind == kind)
            out.push_back(&c);
    return out;
}

// ---- errors ------------------------------------------------------------

struct ErrorCase
{
    const char* name;
    // Gets a fresh Script with no piece loaded, so each case calls loadPiece itself.
    std::function<void(Script&)> build;
    const char* error;
};

class ScriptErrors : public ::testing::TestWithParam<ErrorCase>
{
};

// The queueing calls report nothing to the caller in these cases. A failure is seen only at the
// end, as an empty program together with the error text.
TEST_P(ScriptErrors, FailTheWholeProgram)
{
    Script s(1, 2);
    GetParam().build(s);
    EXPECT_TRUE(s.data().isEmpty());
    EXPECT_EQ(s.error(), QString::fromLatin1(GetParam().error));
}

// The bounds tests below rely on this size of 64 by 48: 65 and 49 lie just off the face, while 64
// and 48 are still on it.
FakeBoard& board16()
{
    static FakeBoard b(64, 48, 16);
    return b;
}

INSTANTIATE_TEST_SUITE_P(Cases, ScriptErrors,
    ::testing::Values(
        // A depth below the surface above 255 does not wrap into its byte.
        ErrorCase {"DepthByte",
            [](Script& s) {
                s.loadPiece(&board16(), 0, 0);
                s.vectorBegin(ballnose(), 128, 64);
                // 256 is the smallest depth that does not fit. Its low byte is 0, so a wrapped
                // value would look like a point at the surface.
                s.vectorPoint(2, 2, 256);
                s.vectorEnd();
            },
            "Data overflow"},
        // 65536 points do not wrap the 16-bit point count.
        ErrorCase {"PointCount",
            [](Script& s) {
                static FakeBoard big(256, 256, 16);
                s.loadPiece(&big, 0, 0);
                s.vectorBegin(ballnose(), 128, 64);
                // Odd rows run backwards, so each point is one cell away from the one before it:
                // row 0 ends at x 255 and row 1 starts there. The 256 * 256 = 65536 points would
                // wrap a 16-bit count to 0.
                for (int y = 0; y < 256; ++y)
                    for (int x = 0; x < 256; ++x)
                        s.vectorPoint(y % 2 ? 255 - x : x, y, 1);
                s.vectorEnd();
            },
            "Data overflow"},
        // x needs more than the 22 bits of its field.
        ErrorCase {"Coordinate",
            [](Script& s) {
                // The board is wider than the point's x, so the point is not clamped back to the
                // edge before its size is checked. A signed 22-bit field ends at 0x1FFFFF, one
                // below the x used here.
                static FakeBoard wide(0x300000, 2, 2);
                s.loadPiece(&wide, 0, 0);
                s.vectorBegin(ballnose(), 128, 64);
                s.vectorPoint(0x200000, 1, 1);
                s.vectorEnd();
            },
            "Data point size overflow"},
        // 256 bits in one piece do not fit the BitHeader's count byte.
        ErrorCase {"BitCount",
            [](Script& s) {
                // The vector holds pointers, so the bits keep their addresses while it grows. The
                // loop starts at the current size, so running the case again adds no further bits.
                static std::vector<std::unique_ptr<Bit>> bits;
                for (int i = int(bits.size()); i < 256; ++i)
                    bits.push_back(std::make_unique<Bit>(QString("B%1").arg(i), Bit::Straight, 0.25f, 0));
                s.loadPiece(&board16(), 0, 0);
                for (auto& b : bits)
                    s.drill(0, b.get(), 4, 10, 10, 3, 16);
            },
            "Code overflow"},
        // A raster line longer than the 16-bit sample count.
        ErrorCase {"RasterExtent",
            [](Script& s) {
                // 70000 would wrap to 4464 in 16 bits. One cell is carved so that the raster is
                // not blank.
                static FakeBoard tall(1, 70000, 8);
                tall.set(0, 0, 5, 16);
                s.loadPiece(&tall, 0, 0);
                s.carveRaster(&tall, 0, 0, 0, 1, 70000, ballnose(), 0, 0);
            },
            "Data overflow"},
        // Coming back to a face already loaded for the board.
        ErrorCase {"FaceTwice",
            [](Script& s) {
                // Face 3 in between makes the second 0 a return to an earlier face. Each face gets
                // a drill, so none of the pieces is empty.
                for (int face : {0, 3, 0}) {
                    s.loadPiece(&board16(), face, 0);
                    s.drill(face, straight(), 4, 10, 10, 3, 16);
                }
            },
            "Face loaded twice"},
        // A diameter beyond its 16-bit word, however large.
        ErrorCase {"HugeDiameter",
            [](Script& s) {
                s.loadPiece(&board16(), 0, 0);
                // 1e12 is beyond a 32-bit int as well, so a range check made after conversion to
                // int would come too late.
                s.drill(0, straight(), 1e12, 10, 10, 3, 16);
            },
            "Code overflow"},
        // The first error is the one kept.
        ErrorCase {"FirstWins",
            [](Script& s) {
                static Bit odd("V 45", Bit::VGroove, 0.5f, 45);
                s.loadPiece(&board16(), 0, 0);
                s.drill(0, &odd, 4, 10, 10, 3, 16);
                s.vectorBegin(ballnose(), 128, 64);
                // A depth of 300 would by itself give "Data overflow", so the expected text shows
                // that the later error did not replace the earlier one.
                s.vectorPoint(2, 2, 300);
                s.vectorEnd();
            },
            "Unsupported bit type used"}),
    [](const auto& info) { return std::string(info.param.name); });

// Counterpart of the Coordinate case: 0x1FFFFF is the last x that fits. The -2 lies left of the
// piece and must come back negative, so the field has to be read as signed.
TEST(Script, LargestCoordinateIsKept)
{
    FakeBoard wide(0x200000, 2, 2);
    Script s(1, 2);
    s.loadPiece(&wide, 0, 0);
    s.vectorBegin(ballnose(), 128, 64);
    s.vectorPoint(0x1FFFFF, 1, 1);
    s.vectorPoint(-2, 1, 1);
    s.vectorEnd();
    const Program p = read(s.data());
    ASSERT_EQ(p.vectors.size(), 1u);
    ASSERT_EQ(p.vectors[0].points.size(), 2u);
    EXPECT_EQ(p.vectors[0].points[0].x, 0x1FFFFF);
    EXPECT_EQ(p.vectors[0].points[1].x, -2);
}

// ---- what is queued ----------------------------------------------------

TEST(Script, RefusedCutsLeaveNoBoard)
{
    // The cuts below are dropped without an error. If one of them set an error, data() would be
    // empty and read() would fail.
    Script s(1, 2);
    FakeBoard& b = board16();
    s.drill(0, straight(), 4, 10, 10, 3, 16); // no piece yet
    s.loadPiece(&b, 0, 0);
    s.drill(0, straight(), 4, 10, 10, 0.4, 16); // rounds to no depth
    s.drill(0, straight(), 4, 65, 10, 16); // centre off the face
    s.keyhole(-1, 10, straight(), 5, 10, 4); // start one cell outside
    s.keyhole(10, 49, straight(), 10, 30, 4);
    s.vectorBegin(ballnose(), 128, 64); // a cut without points
    s.vectorEnd();
    const Program p = read(s.data());
    EXPECT_EQ(p.commands.size(), 3u); // ProjectInfo, SetQuality, EndOfScript
    EXPECT_EQ(p.commands[0].value("boards"), 0);
}

TEST(Script, CutsOnTheFaceEdgeAreKept)
{
    Script s(1, 2);
    FakeBoard& b = board16();
    s.loadPiece(&b, 0, 0);
    // A position equal to the width or height still counts as on the face. The length is 64 - 60 =
    // 4.
    s.keyhole(64, 48, straight(), 60, 48, 4); // direction 3: same y, smaller x
    // Depth 0.5 is just enough for a hole, while 0.4 in the test above rounds to none.
    s.drill(0, straight(), 4, 0, 48, 0.5, 16);
    const Program p = read(s.data());
    const auto keys = commandsOf(p, Kind::Keyhole);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0]->value("direction"), 3);
    EXPECT_EQ(keys[0]->value("length"), 4);
    EXPECT_EQ(commandsOf(p, Kind::DrillHole).size(), 1u);
}

TEST(Script, VectorPointsAreClampedToThePiece)
{
    // 16 cells per inch: a margin of 5 cells around a flat piece.
    Script s(1, 2);
    s.loadPiece(&board16(), 0, 0);
    s.vectorBegin(ballnose(), 128, 64);
    // Vector points off the piece are moved, not dropped as drills are. With the margin of 5, x
    // -20 becomes -5 and y 100 becomes 48 + 5 = 53; in the next point x 70 becomes 64 + 5 = 69 and
    // y -9 becomes -5.
    s.vectorPoint(-20, 100, 2);
    s.vectorPoint(70, -9, 2);
    s.vectorEnd();
    const Program p = read(s.data());
    ASSERT_EQ(p.vectors.size(), 1u);
    const auto& pts = p.vectors[0].points;
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_EQ(pts[0].x, -5);
    EXPECT_EQ(pts[0].y, 53);
    EXPECT_EQ(pts[1].x, 69);
    EXPECT_EQ(pts[1].y, -5);
}

// ---- the spline optimiser ----------------------------------------------

QVector<QPointF> segmentSamples(const std::vector<cutprogram::VectorPoint>& pts)
{
    // Rebuilds the path a list of points describes. Two control points followed by a data point
    // form a cubic curve from the previous data point, and a data point alone is a straight step.
    // The first point must be a data point, because prev starts at (0, 0).
    QVector<QPointF> out;
    QPointF prev;
    std::vector<QPointF> ctrl;
    for (const auto& p : pts) {
        if (p.control) {
            // Control points are stored in sixteenths of a cell and data points in whole cells, so
            // a stored 800 means 50 here.
            ctrl.emplace_back(p.x / 16.0, p.y / 16.0);
            continue;
        }
        const QPointF end(p.x, p.y);
        if (ctrl.size() == 2) {
            // Starts at 1 because t = 0 is the previous end point, which is already in the list.
            for (int i = 1; i <= 20; ++i) {
                const double t = i / 20.0, u = 1 - t;
                out.push_back(prev * (u * u * u) + ctrl[0] * (3 * u * u * t) + ctrl[1] * (3 * u * t * t)
                    + end * (t * t * t));
            }
        } else {
            // Any number of control points other than none or two before a data point fails here.
            EXPECT_TRUE(ctrl.empty());
            out.push_back(end);
        }
        ctrl.clear();
        prev = end;
    }
    return out;
}

TEST(Script, OptimalPointsFollowTheCurveWithFewSegments)
{
    // A half circle sampled every tenth of a cell, as a cut-out and as a
    // carving that deepens along it (depth bytes under the check byte too).
    for (const bool carving : {false, true}) {
        FakeBoard b(128, 128, 16);
        Script s(1, 2);
        s.loadPiece(&b, 0, 0);
        if (carving)
            s.vectorBegin(ballnose(), 128, 64);
        else
            s.cutBegin(0, 8, 0, 0, 20, 100, 60, 100, 1, 3, 1, 32, straight());
        int samples = 0;
        // A step of 0.1 / 40 radians at radius 40 is a tenth of a cell. The half circle gives 1257
        // samples, so the limit of samples / 20 allows fewer than 62 points.
        for (double a = 0; a <= M_PI + 1e-9; a += 0.1 / 40, ++samples)
            s.vectorOptimal(
                60 + 40 * std::cos(a), 60 + 40 * std::sin(a), carving ? 2 + 6 * a : 0, carving ? 1 : 0);
        // vectorEnd closes the cut here whether vectorBegin or cutBegin opened it.
        s.vectorEnd();
        const Program p = read(s.data());
        ASSERT_EQ(p.vectors.size(), 1u);
        EXPECT_EQ(p.vectors[0].carving, carving);
        const auto& pts = p.vectors[0].points;
        ASSERT_GE(pts.size(), 4u);
        EXPECT_LT(int(pts.size()), samples / 20);
        EXPECT_EQ(pts.front().x, 100);
        EXPECT_EQ(pts.front().y, 60);
        EXPECT_EQ(pts.back().x, 20);
        EXPECT_EQ(pts.back().y, 60);
        if (carving) {
            // The third argument of vectorOptimal is the whole depth and the fourth is the surface
            // part of it. The first point has 2 - 1 = 1 below the surface. The last has a = 3.14,
            // so 2 + 6 * 3.14 = 20.84, which rounds to 21.
            EXPECT_EQ(pts.front().below, 1);
            EXPECT_EQ(pts.back().below + pts.back().surface, 21);
        }
        bool anyControl = false;
        for (const auto& q : pts)
            anyControl |= q.control;
        EXPECT_TRUE(anyControl);
        // Checking between the written points catches a curve that bulges away although its end
        // points are right.
        for (const QPointF& q : segmentSamples(pts))
            EXPECT_NEAR(std::hypot(q.x() - 60, q.y() - 60), 40.0, 1.0) << q.x() << "," << q.y();
    }
}

TEST(Script, ControlPointXTakesItsWholeSignedField)
{
    // A half circle far along a long board: 16 x of its control points
    // needs more than 22 bits, which the signed 24-bit x field holds; past
    // that field the program fails. The data points stay within their own
    // 22-bit x field in both cases.
    const struct
    {
        // Near 200000 a control x is about 16 * 200020 = 3200320, above 0x1FFFFF but below the
        // signed 24-bit limit of 8388607. Near 600000 it is about 9.6 million and does not fit.
        double centreX;
        const char* error;
    } cases[] = {{200000, ""}, {600000, "Control point size overflow"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.centreX);
        FakeBoard b(700000, 64, 16);
        Script s(1, 2);
        s.loadPiece(&b, 0, 0);
        s.cutBegin(0, 8, 0, 0, 20, 100, 60, 100, 1, 3, 1, 32, straight());
        for (double a = 0; a <= M_PI + 1e-9; a += 0.1 / 20)
            s.vectorOptimal(c.centreX + 20 * std::cos(a), 30 + 20 * std::sin(a), 0, 0);
        s.vectorEnd();
        // The error is asked for without a call to data(), so the overflow has to be known once
        // the cut has ended.
        EXPECT_EQ(s.error(), QString::fromLatin1(c.error));
        if (*c.error)
            continue;
        const Program p = read(s.data());
        ASSERT_EQ(p.vectors.size(), 1u);
        int widest = 0;
        for (const auto& q : p.vectors[0].points)
            if (q.control)
                widest = std::max(widest, q.x);
        // Makes sure the case really reaches control points wider than 22 bits; otherwise the
        // check of the curve would prove nothing about the field.
        EXPECT_GT(widest, 0x1FFFFF);
        for (const QPointF& q : segmentSamples(p.vectors[0].points))
            EXPECT_NEAR(std::hypot(q.x() - c.centreX, q.y() - 30), 20.0, 1.0) << q.x() << "," << q.y();
    }
}

TEST(Script, CloseOptimalPointsAreAveraged)
{
    // Points within half a cell of the first gathered one become one fitting
    // point; a flush writes the last point as given.
    FakeBoard b(64, 48, 16);
    Script s(1, 2);
    s.loadPiece(&b, 0, 0);
    s.vectorBegin(ballnose(), 128, 64);
    s.vectorOptimal(10, 10, 2, 0);
    // 10.7 and 10.8 lie within half a cell of 10.6, so the three average to 10.7. That lies on the
    // straight line from 10 to 30 and needs no point of its own.
    for (double x : {10.6, 10.7, 10.8, 30.0})
        s.vectorOptimal(x, 10, 2, 0);
    // Ends the first stretch at (30, 10), so the corner is kept as a written point instead of
    // being smoothed into the next stretch.
    s.vectorFlush();
    s.vectorOptimal(30, 20.4, 3, 1);
    s.vectorEnd();
    const Program p = read(s.data());
    ASSERT_EQ(p.vectors.size(), 1u);
    const auto& pts = p.vectors[0].points;
    ASSERT_EQ(pts.size(), 3u);
    EXPECT_EQ(pts[0].x, 10);
    EXPECT_EQ(pts[1].x, 30);
    EXPECT_EQ(pts[1].y, 10);
    EXPECT_EQ(pts[2].y, 20);
    EXPECT_EQ(pts[2].below, 2);
    EXPECT_EQ(pts[2].surface, 1);
}

// ---- chaining ----------------------------------------------------------

TEST(Script, ChainsThatMeetOneCutLoseNoCut)
{
    // A and B both end where C starts: one of them chains into C, the other
    // stays a cut of its own.
    FakeBoard b(64, 48, 16);
    Script s(1, 2);
    s.loadPiece(&b, 0, 0);
    // C starts at (10, 11), one cell from where A and B end, so ends need not be equal to be
    // chained.
    const int paths[3][4] = {{2, 2, 10, 10}, {2, 20, 10, 10}, {10, 11, 30, 30}};
    for (const auto& path : paths) {
        s.vectorBegin(ballnose(), 128, 64);
        s.vectorPoint(path[0], path[1], 2);
        s.vectorPoint(path[2], path[3], 2);
        s.vectorEnd();
    }
    // A cut of another bit touching C is not chained.
    s.vectorBegin(straight(), 128, 64);
    s.vectorPoint(30, 30, 2);
    s.vectorPoint(40, 30, 2);
    s.vectorEnd();
    const Program p = read(s.data());
    // Four cuts less one join leave three. All 4 * 2 = 8 points remain, because the joined ends
    // differ by a cell and neither is a duplicate that could be left out.
    EXPECT_EQ(commandsOf(p, Kind::CarvingVectorCut).size(), 3u);
    size_t points = 0;
    for (const auto& v : p.vectors)
        points += v.points.size();
    EXPECT_EQ(points, 8u);
}

// ---- board kinds -------------------------------------------------------

TEST(Script, Co2CarSidesTurnIntoSideCoordinates)
{
    FakeBoard car(40, 20, 10);
    // Three different values and one empty cell make a swapped axis or a wrong direction visible
    // in the sample order checked below.
    car.set(0, 3, 4, 16);
    car.set(0, 4, 4, 32);
    car.set(0, 3, 5, 48);
    Script s(1, 2);
    s.loadPiece(&car, 0, Script::Co2CarPiece);
    s.carveRaster(&car, 0, 3, 4, 2, 2, ballnose(), 0, 0);
    s.loadPiece(&car, 3, Script::Co2CarPiece);
    s.drill(3, straight(), 4, 5, 6, 3, 16);
    const Program p = read(s.data());

    const auto header = commandsOf(p, Kind::BoardHeader);
    ASSERT_EQ(header.size(), 1u);
    EXPECT_EQ(header[0]->value("across"), 40);
    EXPECT_EQ(header[0]->value("along"), 20);
    EXPECT_EQ(header[0]->value("kind"), 0x20);
    EXPECT_EQ(header[0]->value("flags"), 2 << 13);
    const auto woods = commandsOf(p, Kind::LoadWood);
    ASSERT_EQ(woods.size(), 2u);
    // Names are padded with spaces to 20 characters. Face 0 is written as 1 and face 3 as 2, and
    // the later of the two pieces also carries 0x8000; the back face test below shows the same
    // with the faces in the other order.
    EXPECT_EQ(woods[0]->name, QByteArray("CO2 Car Left Side   "));
    EXPECT_EQ(woods[0]->value("face"), 0x01);
    EXPECT_EQ(woods[1]->name, QByteArray("CO2 Car Right Side  "));
    EXPECT_EQ(woods[1]->value("face"), 0x8002);

    // Face 0: rows become lines, last row first.
    const auto raster = commandsOf(p, Kind::RasterCut);
    ASSERT_EQ(raster.size(), 1u);
    // For face 0 the stored x counts back from the far end of map y, here 13, and the stored y is
    // map x. Face 3 reverses the other axis: the drill at (5, 6) gets x 6 and y 40 - 1 - 5 = 34.
    EXPECT_EQ(raster[0]->value("x"), 20 - 4 - 2 - 1);
    EXPECT_EQ(raster[0]->value("y"), 3);
    const auto* block = p.rasterAt(raster[0]->value("data"));
    ASSERT_TRUE(block);
    EXPECT_EQ(block->samples, (std::vector<uint16_t> {48, 0, 16, 32}));

    // Drills of a car carry no bit.
    const auto drills = commandsOf(p, Kind::DrillHole);
    ASSERT_EQ(drills.size(), 1u);
    EXPECT_EQ(drills[0]->value("x"), 6);
    EXPECT_EQ(drills[0]->value("y"), 40 - 1 - 5);
    EXPECT_EQ(commandsOf(p, Kind::LoadBit).size(), 1u);
}

TEST(Script, RotaryAndScanPieces)
{
    FakeBoard rotary(40, 20, 10, 16, QString());
    rotary.set(0, 2, 3, 20);
    rotary.m_noScale = true;
    Script s(1, 2);
    // Called before the piece is loaded, so the value must survive loadPiece to reach the header
    // as deepBack.
    s.updateBackDepth(7);
    s.loadPiece(&rotary, 0, Script::RotaryPiece);
    s.carveRaster(&rotary, 0, 2, 3, 1, 1, ballnose(), 0, 0);
    const Program p = read(s.data());
    const auto header = commandsOf(p, Kind::BoardHeader);
    ASSERT_EQ(header.size(), 1u);
    EXPECT_EQ(header[0]->value("flags"), 0x200 | (1 << 13));
    EXPECT_EQ(header[0]->value("deepBack"), 7);
    // The board was made with an empty name, and the program then carries "Board" instead.
    EXPECT_EQ(commandsOf(p, Kind::LoadWood)[0]->name, QByteArray("Board               "));
    // The raster was queued with flags 0, so the 4 is added by Script and not passed in by the
    // caller.
    EXPECT_EQ(commandsOf(p, Kind::RasterCut)[0]->value("flags"), 4);

    FakeBoard scan(40, 20, 10);
    // 70000 needs more than 16 bits, so a scan number stored in a single word would come back
    // changed.
    scan.m_scan[0] = 70000;
    scan.m_scan[1] = 5;
    scan.m_scan[2] = 9;
    Script t(1, 2);
    t.loadPiece(&scan, 0, Script::ScanPiece);
    t.drill(0, straight(), 4, 5, 6, 3, 16);
    const Program q = read(t.data());
    const auto wood = commandsOf(q, Kind::LoadScanWood);
    ASSERT_EQ(wood.size(), 1u);
    EXPECT_EQ(wood[0]->value("scan1"), 70000);
    EXPECT_EQ(wood[0]->value("scan3"), 9);
    EXPECT_EQ(commandsOf(q, Kind::BoardHeader)[0]->value("flags"), 0);
}

TEST(Script, BackFaceNameAndDepths)
{
    FakeBoard b(40, 20, 10, 16, "Sign");
    b.set(3, 1, 1, 40);
    Script s(1, 2);
    s.loadPiece(&b, 3, 0);
    s.carveRaster(&b, 3, 1, 1, 1, 1, ballnose(), 0, 0);
    s.loadPiece(&b, 0, 0);
    s.edgeRout(straight(), 5, 1, 16);
    const Program p = read(s.data());
    const auto woods = commandsOf(p, Kind::LoadWood);
    ASSERT_EQ(woods.size(), 2u);
    EXPECT_EQ(woods[0]->name, QByteArray("Sign (BACK)         "));
    EXPECT_EQ(woods[0]->value("face"), 0x02);
    EXPECT_EQ(woods[1]->value("face"), 0x8001);
    const auto h = commandsOf(p, Kind::BoardHeader)[0];
    EXPECT_EQ(h->value("deepTop"), 5);
    // Depth map values are sixteenths of a cell: the 40 set on the back is 2.5 cells and rounds up
    // to 3. The front depth of 5 comes from the edge rout.
    EXPECT_EQ(h->value("deepBack"), 3);
    // Each piece has its own bit list.
    EXPECT_EQ(commandsOf(p, Kind::BitHeader).size(), 2u);
}

TEST(Script, QualityChangesAreWrittenBeforeTheirCut)
{
    FakeBoard b(64, 48, 16);
    Script s(1, 2);
    s.loadPiece(&b, 0, 0);
    s.setQuality(3);
    s.drill(0, straight(), 4, 10, 10, 3, 16);
    s.setQuality(2);
    s.drill(0, straight(), 4, 20, 10, 3, 16);
    const Program p = read(s.data());
    // Drills go into the same list as their negated x, so a single comparison checks the order of
    // both commands. The leading 2 is the quality written at the start of the program, before any
    // change.
    std::vector<int64_t> qualities;
    for (const auto& c : p.commands)
        if (c.kind == Kind::SetQuality)
            qualities.push_back(c.value("quality"));
        else if (c.kind == Kind::DrillHole)
            qualities.push_back(-c.value("x"));
    EXPECT_EQ(qualities, (std::vector<int64_t> {2, 3, -10, 2, -20}));
}

TEST(Script, RasterBaseLevelJustBelowShallowestCarving)
{
    // Flag 8: the base is one below the least value above the floor, and
    // values at or below it still encode as 1 when above the base.
    FakeBoard b(4, 4, 10);
    // With the floor at 20 the least value above it is 40, so the base level is 39. Subtracting it
    // gives 1, 61 and 11, and the uncarved cell stays 0.
    const short col[4] = {0, 40, 100, 50};
    for (int y = 0; y < 4; ++y)
        b.set(0, 1, y, col[y]);
    Script s(1, 2);
    s.loadPiece(&b, 0, 0);
    s.carveRaster(&b, 0, 1, 0, 1, 4, ballnose(), 20, 8);
    const Program p = read(s.data());
    const auto r = commandsOf(p, Kind::RasterCut)[0];
    EXPECT_EQ(r->value("flags"), 8);
    // Base and range are rounded from sixteenths to whole cells: 27 / 16 gives 1 and 69 / 16 gives
    // 4. The level word is one more than the largest sample, 61 + 1 = 62.
    EXPECT_EQ(r->value("base"), (39 - 20 + 8) / 16);
    EXPECT_EQ(r->value("range"), (61 + 8) / 16);
    const auto* block = p.rasterAt(r->value("data"));
    EXPECT_EQ(block->levelWord, 62);
    EXPECT_EQ(block->samples, (std::vector<uint16_t> {0, 1, 61, 11}));
}

TEST(Script, RasterLinesRunDownTheColumns)
{
    // A window wider than the gathering tile: every line reads back as its
    // map column, value for value.
    FakeBoard b(90, 7, 300);
    // A fixed seed gives the same map on every run. Values stay below 4000, within the 4096
    // levels, so they are stored unscaled and can be compared exactly.
    unsigned seed = 5;
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 90; ++x) {
            seed = seed * 1103515245u + 12345u;
            b.set(0, x, y, short((seed >> 16) % 4000));
        }
    Script s(1, 2);
    s.loadPiece(&b, 0, 0);
    s.carveRaster(&b, 0, 3, 1, 80, 5, ballnose(), 0, 0);
    const Program p = read(s.data());
    ASSERT_EQ(p.rasters.size(), 1u);
    const auto& r = p.rasters[0];
    ASSERT_EQ(r.lines, 80);
    ASSERT_EQ(r.samplesPerLine, 5);
    for (int line = 0; line < 80; ++line)
        for (int k = 0; k < 5; ++k)
            ASSERT_EQ(r.samples[size_t(line * 5 + k)], uint16_t(b.depthRow(0, 1 + k)[3 + line]))
                << line << "," << k;
}

TEST(Script, DeepRasterIsScaled)
{
    FakeBoard b(2, 3, 400);
    b.set(0, 0, 0, 5000);
    b.set(0, 0, 1, 2500);
    b.set(0, 0, 2, 1);
    Script s(1, 2);
    s.loadPiece(&b, 0, 0);
    s.carveRaster(&b, 0, 0, 0, 1, 3, ballnose(), 0, 0);
    const Program p = read(s.data());
    ASSERT_EQ(p.rasters.size(), 1u);
    // 5000 exceeds the largest sample of 4095, so values shrink by 4095 / 5000. 2500 gives 2047.5
    // and becomes 2048; 1 gives about 0.8 and stays 1, so a shallow carving does not vanish.
    EXPECT_EQ(p.rasters[0].levelWord, 0x1000);
    EXPECT_EQ(p.rasters[0].samples, (std::vector<uint16_t> {4095, 2048, 1}));
}

// ---- finished programs -------------------------------------------------

TEST(ScriptPatches, QualityWoodAndMetadataRoundTrip)
{
    QByteArray bytes = fixture::read("cutprogram", "drill_rout_keyhole.cut");
    ASSERT_FALSE(bytes.isEmpty());
    const QByteArray before = bytes;
    ASSERT_TRUE(Script::resetQuality(bytes, 4));
    ASSERT_TRUE(Script::resetWoodType(bytes, 0x180));
    // 70000 does not fit 16 bits and 0x01020304 has four different bytes, so a shortened or
    // byte-swapped time would show.
    const unsigned times[4] = {100, 200, 70000, 0x01020304};
    ASSERT_TRUE(Script::setMetaData(bytes, times, 2));
    // The patches work in place. A change of length would make the offset and length held in the
    // footer wrong.
    EXPECT_EQ(bytes.size(), before.size());

    const Program p = read(bytes);
    EXPECT_EQ(p.commands[1].value("quality"), 4);
    // The wood type is merged into the flags: the 0x2040 already there is kept, giving 0x21C0.
    EXPECT_EQ(p.commands[2].value("flags"), 0x2040 | 0x180);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(p.metadata.slotNumbers[i], i);
        EXPECT_EQ(p.metadata.times[i], times[i]);
    }
    // The length is given because the value includes the closing zero byte, which a plain C string
    // would drop.
    EXPECT_EQ(p.metadata.version, QByteArray("3.102\0", 6));
    EXPECT_EQ(p.metadata.boardKind, 2);

    // Patching back restores the bytes outside the metadata values.
    ASSERT_TRUE(Script::resetQuality(bytes, 2));
    ASSERT_TRUE(Script::resetWoodType(bytes, 0));
    const unsigned zero[4] = {0, 0, 0, 0};
    ASSERT_TRUE(Script::setMetaData(bytes, zero, 0));
    QByteArray expected = before;
    const int meta = Script::getMetaDataOffset(before);
    // setMetaData writes the version text whatever values it is given, so zero times cannot bring
    // back the old bytes. The text starts 60 bytes into the block: 4 for its header, 4 * 13 for
    // the time slots and 4 for the head of its own field.
    expected.replace(meta + 4 + 62 - 6, 6, QByteArray("3.102\0", 6));
    EXPECT_TRUE(fixture::sameBytes(expected, bytes));
}

TEST(ScriptPatches, RefusedWhereTheCommandIsMissing)
{
    QByteArray empty = fixture::read("cutprogram", "empty.cut");
    EXPECT_FALSE(Script::resetWoodType(empty, 0x100)); // offset 43 holds EndOfScript
    EXPECT_TRUE(Script::resetQuality(empty, 3));
    // Quality 5 is refused while 3 and, in the test above, 4 are accepted.
    EXPECT_FALSE(Script::resetQuality(empty, 5));
    EXPECT_EQ(Script::getMetaDataOffset(empty), 47);

    const QByteArray legacy = fixture::read("cutprogram", "legacy_footer.cut");
    EXPECT_EQ(Script::getMetaDataOffset(legacy), 47);

    const unsigned times[4] = {1, 2, 3, 4};
    // With its last byte gone the footer is no longer recognised, so the block cannot be found and
    // setMetaData refuses as well.
    QByteArray cut = empty.left(empty.size() - 1);
    EXPECT_EQ(Script::getMetaDataOffset(cut), -1);
    EXPECT_FALSE(Script::setMetaData(cut, times, 0));

    // An unknown tag stops the filling; the reserved tags are skipped.
    QByteArray odd = empty;
    // Byte 47 + 4 is the tag of the first field, right after the block's 4-byte header.
    odd[47 + 4] = 4;
    EXPECT_TRUE(Script::setMetaData(odd, times, 0));
    odd[47 + 4] = 9;
    EXPECT_FALSE(Script::setMetaData(odd, times, 0));
}

TEST(ScriptPatches, DumpChunk)
{
    char* buf = nullptr;
    size_t len = 0;
    FILE* f = open_memstream(&buf, &len);
    Script::dumpChunk(f, QByteArray::fromHex("000102030405060708090a0b"), true);
    // The stream must be closed before buf is read, since open_memstream sets the pointer only on
    // a flush or close. The buffer then belongs to the caller, hence the free below.
    std::fclose(f);
    // Twelve bytes show the break after ten values, and with true as the last argument no comma
    // follows the final one.
    EXPECT_STREQ(buf, " 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09,\n 0x0a, 0x0b\n");
    std::free(buf);
}

} // namespace
