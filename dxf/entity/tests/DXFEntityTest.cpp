// Drawing entities: the error catalogue and names, validation, numbering,
// the records (bytes spelled out by hand), copies and the loader.
#include "dxf/entity/DXFEntity.h"

#include "foundation/io/Fio.h"
#include "tests/common/StreamTestUtil.h"

#include <QBuffer>
#include <QFile>
#include <gtest/gtest.h>

#include <dxflib/dl_entities.h>

#include <cmath>
#include <memory>

using namespace dxf;
using testutil::written;

namespace {

// A file that cannot be opened gives an empty array, so a missing fixture shows up as a failed
// comparison or load in the record tests.
QByteArray fixtureBytes(const char* name)
{
    QFile file(QStringLiteral(QEL_TEST_DATA "/dxf/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The code is the index into the catalogue, so it must lie between 0 and 23; at() does not allow
// an index past the end.
QString catalogueText(int code) { return DXFErrorList::catalogue().at(code)._text; }

// A spline with the given degree, announced counts and lists.
DXFSpline makeSpline(int degree, const QList<double>& knots, int controlPoints)
{
    // The announced counts start out equal to the lists' lengths; a test that wants them to
    // disagree overwrites them afterwards.
    DXFSpline s(DL_SplineData(degree, int(knots.size()), controlPoints, 0, 0));
    for (double k : knots)
        s.addKnot(k);
    // The points zigzag through (0, 0), (1, 1), (2, 0), (3, 1) and so on, each with weight 1,
    // which keeps the spline non-rational.
    for (int i = 0; i < controlPoints; ++i)
        s.addControlPoint(DL_ControlPointData(i, i % 2, 0, 1));
    return s;
}

} // namespace

TEST(DXFErrors, CatalogueReportsAndNames)
{
    // The catalogue is shared, so creating several lists must not add its entries again: it still
    // holds 24 afterwards.
    for (int i = 0; i < 5; ++i)
        DXFErrorList list;
    ASSERT_EQ(DXFErrorList::catalogue().size(), 24);
    EXPECT_EQ(catalogueText(0), "No errors found.\n");
    EXPECT_EQ(catalogueText(21), "A value that should be a number is not one (such as \"nan\", \"inf\" or text).\n");
    EXPECT_EQ(catalogueText(22), "The radius must be larger than 0.\n");
    EXPECT_EQ(catalogueText(18), "The start and end angles must not be equal.\n");
    EXPECT_EQ(DXFErrorList::catalogue().at(8)._severity, 1);
    EXPECT_EQ(DXFErrorList::catalogue().at(13)._entityType, E_DXF_ENTITY_TYPE_ELLIPSE);
    EXPECT_EQ(DXFError()._text, "unintialized error description");

    DXFErrorList none;
    // A list without errors gives an empty string and not the text of entry 0; the validation
    // tests rely on this when they compare isEmpty() with the valid flag.
    EXPECT_EQ(none.getErrorStr(), "");
    DXFErrorList two;
    // The report follows the order in which the codes were added, each text with its own "Error: "
    // in front and its own line end.
    two.addError(13);
    two.addError(14);
    EXPECT_EQ(two.getErrorStr(), "Error: The Major Radius Point must not be equal to the center point.\n"
                                 "Error: The ratio of the minor axis to the major axis must not be equal to zero.\n");

    const DXFEntityStrings& s = DXFEntityStrings::s_rInstance();
    EXPECT_EQ(s.getSplineFlagStr(0), "No flags set.");
    // 17 is 16 + 1, so two flags are set and each gives a tabbed line. 32 is not zero but has no
    // text, which gives an empty string instead of "No flags set.".
    EXPECT_EQ(s.getSplineFlagStr(17), "\t\tClosed\n\t\tLinear\n");
    EXPECT_EQ(s.getSplineFlagStr(32), "");
    EXPECT_EQ(s.getPolylineFlagStr(128),
              "\t\tThe linetype pattern is generated continuously around the vertices of this polyline.\n");
    // 7 is the last entity type with a name. One past it gives a message in place of the name, so
    // callers always get text to print; the polyline types behave the same way between 2 and 3.
    EXPECT_EQ(s.getEntityTypeName(7), "BezierSpline");
    EXPECT_EQ(s.getEntityTypeName(8), "Invalid entityType passed to DXFConsts::getEntityTypeName");
    EXPECT_EQ(s.getPolylineEntityTypeStr(2), "LWPOLYLINE");
    EXPECT_EQ(s.getPolylineEntityTypeStr(3),
              "Invalid polylineEntityType passed to DXFConsts::getPolylineEntityTypeStr().");
}

TEST(DXFEntity, LineAndArcValidation)
{
    // Each line runs from (1, 1, 0) to (x2, 1, z2). A length of 5e-7 counts as no line and 2e-6 as
    // one, so the tolerance lies between them; the second case shows that a difference in z alone
    // makes the line valid.
    struct LineCase
    {
        double x2, z2;
        bool valid;
    } lines[] = {{1.0 + 5e-7, 0.0, false}, {1.0 + 5e-7, 1.0, true}, {1.0 + 2e-6, 0.0, true}};
    for (const LineCase& c : lines) {
        DXFLine l(DoublePoint(1, 1), 0.0, DoublePoint(c.x2, 1), c.z2);
        l.validateEntityData();
        EXPECT_EQ(l._valid, c.valid) << c.x2 << " " << c.z2;
        EXPECT_EQ(l.getErrorStr().isEmpty(), c.valid);
    }

    // Angles in degrees; the range held afterwards in degrees. Angles a
    // whole number of turns apart (not equal) are a full turn.
    struct ArcCase
    {
        // The start is brought into 0 to 360 and the end raised above it by at most one turn: 350
        // to 10 becomes 350 to 370, -90 to 90 becomes 270 to 450, and 0 to 720 shrinks to 0 to
        // 360. Only equal angles, 30 and 30, stay without extent.
        double a1, a2, start, end;
        bool valid;
    } arcs[] = {{0, 360, 0, 360, true},  {350, 10, 350, 370, true}, {-90, 90, 270, 450, true},
                {30, 30, 30, 30, false}, {0, 720, 0, 360, true},    {90, 0, 90, 360, true},
                {360, 720, 0, 360, true}, {10, 370, 10, 370, true}};
    for (const ArcCase& c : arcs) {
        DXFCircularArc a(DoublePoint(0, 0), 0, 1, c.a1, c.a2);
        // The range is read before validation, as the constructor already normalizes it. It is
        // held in radians, hence the conversion back to degrees.
        EXPECT_NEAR(a._angles._startAngle * 180 / M_PI, c.start, 1e-9) << c.a1 << " " << c.a2;
        EXPECT_NEAR(a._angles._endAngle * 180 / M_PI, c.end, 1e-9) << c.a1 << " " << c.a2;
        a.validateEntityData();
        EXPECT_EQ(a._valid, c.valid) << c.a1 << " " << c.a2;
        if (!c.valid) {
            EXPECT_EQ(a.getErrorStr(), "Error: " + catalogueText(18));
        }
    }
}

TEST(DXFEntity, EllipseAndSplineValidation)
{
    // Center and major axis point coincide, the ratio is 0 and both angles are 1, so one ellipse
    // has three faults. All three must be reported, in the order of their codes: validation may
    // not stop at the first.
    DXFEllipse e(DL_EllipseData(0, 0, 0, 0, 0, 0, 0.0, 1.0, 1.0));
    e.validateEntityData();
    EXPECT_EQ(e.getErrorStr(), "Error: " + catalogueText(13) + "Error: " + catalogueText(14) + "Error: "
                                   + catalogueText(15));

    struct SplineCase
    {
        // The knots and control points are what the lists really hold, the announced counts what
        // the spline claims to hold. The lists fit each other when knots = control points + degree
        // + 1, as in the first case: 8 = 4 + 3 + 1.
        int degree;
        QList<double> knots;
        int controlPoints;
        int announcedKnots, announcedControl;
        QList<int> errors;
    } cases[] = {
        {3, {0, 0, 0, 0, 1, 1, 1, 1}, 4, 8, 4, {}},
        // The fifth interior 0.5 exceeds degree + 1.
        {3, {0, 0, 0, 0, 0.5, 0.5, 0.5, 0.5, 0.5, 1, 1, 1, 1}, 9, 13, 9, {7}},
        {3, {0, 0, 0, 0, 0.7, 0.5, 1, 1, 1, 1}, 6, 10, 6, {6}},
        // Each fault of the knots is told once, however many knots show it.
        {3, {0, 0, 0, 0, 0.6, 0.5, 0.4, 0.3, 0.2, 0.1, 1, 1, 1, 1}, 10, 14, 10, {6}},
        {3, {0, 0, 0, 0, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 1, 1, 1, 1}, 11, 15, 11, {7}},
        // A knot a last digit below the one before (0.1 + 0.2, then 0.3)
        // is the same knot.
        {3, {0, 0, 0, 0, 0.1 + 0.2, 0.3, 1, 1, 1, 1}, 6, 10, 6, {}},
        {3, {0, 0, 0, 0, 1, 1, 1}, 3, 7, 3, {3}},
        // Announced counts that the lists do not hold.
        {2, {0, 0, 0, 1, 1, 1}, 3, 7, 4, {2, 4}},
    };
    for (const SplineCase& c : cases) {
        DXFSpline s = makeSpline(c.degree, c.knots, c.controlPoints);
        // This must come before validation, since makeSpline has set both counts from the lists.
        // In the last case the lists hold 6 knots and 3 control points while 7 and 4 are
        // announced.
        s._numKnots = c.announcedKnots;
        s._numControlPoints = c.announcedControl;
        s.validateEntityData();
        // The whole list of codes is compared, so an extra, repeated or reordered error fails as
        // well as a missing one.
        EXPECT_EQ(s._errorList.errors(), c.errors) << s.getErrorStr().toStdString();
        EXPECT_EQ(s._valid, c.errors.isEmpty());
    }
}

TEST(DXFEntityList, NumbersBoxesAndFlips)
{
    DXFEntityList list;
    EXPECT_EQ(list.getBoundingBox()._right, 0.0);
    // The three lines span x from 10 to 30 and y from 20 to 50. The arc lies well inside, so it
    // takes part in the numbering without changing the box.
    list.append(new DXFLine(DoublePoint(10, 20), 0, DoublePoint(30, 20), 0));
    list.append(new DXFLine(DoublePoint(10, 50), 0, DoublePoint(10, 20), 0));
    list.append(new DXFCircularArc(DoublePoint(20, 35), 0, 1, 0, 90));
    list.append(new DXFLine(DoublePoint(30, 50), 0, DoublePoint(10, 50), 0));
    // Numbers run separately for each kind of entity: the arc between the lines is CircularArc1
    // and does not use up a line number.
    list.numberEntities();
    QStringList names;
    for (const DXFEntity* e : list)
        names << e->_name;
    EXPECT_EQ(names, QStringList({"Line1", "Line2", "CircularArc1", "Line3"}));

    // Here x becomes x - 10 and y becomes 50 - y, which puts the box's corner at the origin: the
    // line at y = 20 lands at 30, and the box is 20 wide and 30 high.
    list.flipAndTranslate();
    const DoubleRect box = list.getBoundingBox();
    EXPECT_EQ(box._left, 0.0);
    EXPECT_EQ(box._top, 0.0);
    EXPECT_EQ(box._right, 20.0);
    EXPECT_EQ(box._bottom, 30.0);
    // The point at y = 50 of the drawing is now at the top.
    EXPECT_EQ(static_cast<DXFLine*>(list.at(3))->_startPoint.y, 0.0);
    EXPECT_EQ(static_cast<DXFLine*>(list.at(0))->_startPoint.y, 30.0);

    // The error makes Line2 invalid, so it is taken out and the arc moves up to index 1. The
    // remaining entities keep the names they were given.
    list.at(1)->addError(1);
    list.removeInvalidEntities();
    EXPECT_EQ(list.size(), 3);
    EXPECT_EQ(list.at(1)->_name, "CircularArc1");
    list.deleteEntities();
    EXPECT_TRUE(list.isEmpty());
}

TEST(DXFEntity, CopiesKeepEveryField)
{
    DXFCircularArc arc(DoublePoint(1, 2), 3, 4, 10, 80);
    // Reversing the arc, setting the reserved value and adding an error move these fields off
    // their defaults, so a copy that forgot one of them would show.
    arc.swapEndPoints();
    arc._reserved = 9;
    arc.addError(18);
    std::unique_ptr<DXFEntity> copy(DXFEntity::copyEntity(&arc));
    auto* a = dynamic_cast<DXFCircularArc*>(copy.get());
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->_reversed);
    EXPECT_EQ(a->_reserved, 9u);
    EXPECT_FALSE(a->_valid);
    EXPECT_EQ(a->getErrorStr(), arc.getErrorStr());
    EXPECT_EQ(a->_angles._endAngle, arc._angles._endAngle);

    DXFPolyline poly;
    poly._entityList.append(new DXFLine(DoublePoint(0, 0), 0, DoublePoint(1, 0), 0));
    std::unique_ptr<DXFEntity> polyCopy(DXFEntity::copyEntity(&poly));
    auto* p = dynamic_cast<DXFPolyline*>(polyCopy.get());
    ASSERT_TRUE(p);
    ASSERT_EQ(p->_entityList.size(), 1);
    // The copied polyline must hold a line of its own; with the same pointer in both, a change to
    // one polyline's line would show in the other.
    EXPECT_NE(p->_entityList.at(0), poly._entityList.at(0));

    DXFEntity plain;
    EXPECT_EQ(plain._name, "Uninitialized");
    EXPECT_EQ(DXFEntity::copyEntity(&plain), nullptr);
}

TEST(DXFEntityRecords, LineBytesAndSharedReference)
{
    DXFLine line(DoublePoint(1, 2), 0, DoublePoint(3, 4), 0.5);
    line._name = "Line7";
    // The same line is saved twice to one stream, so that loading can show the second record
    // leading back to the first object.
    const QByteArray bytes = written([&](Fio& f) { return line.save(&f) && line.save(&f); });
    EXPECT_EQ(bytes.toHex(), fixtureBytes("line-record.bin").toHex());

    QByteArray in = bytes;
    QBuffer buffer(&in);
    Fio f(&buffer, Fio::Read);
    bool isNew = false;
    std::unique_ptr<DXFEntity> first(DXFEntityLoader::load(&f, &isNew));
    ASSERT_TRUE(first) << f.errorText().toStdString();
    EXPECT_TRUE(isNew);
    // The second load returns the pointer that first already owns. It stays a raw pointer here,
    // because a second owner would delete the line twice.
    DXFEntity* second = DXFEntityLoader::load(&f, &isNew);
    EXPECT_EQ(second, first.get());
    EXPECT_FALSE(isNew);
    auto* l = dynamic_cast<DXFLine*>(first.get());
    ASSERT_TRUE(l);
    EXPECT_EQ(l->_name, "Line7");
    EXPECT_EQ(l->_endPoint.y, 4.0);
    EXPECT_EQ(l->_endPointZ, 0.5);
}

TEST(DXFEntityRecords, ArcVersionsAndRefusals)
{
    {
        QByteArray in = fixtureBytes("arc-v1-record.bin");
        QBuffer buffer(&in);
        Fio f(&buffer, Fio::Read);
        std::unique_ptr<DXFEntity> e(DXFEntityLoader::load(&f));
        auto* arc = dynamic_cast<DXFCircularArc*>(e.get());
        ASSERT_TRUE(arc) << f.errorText().toStdString();
        EXPECT_EQ(arc->_angles._startAngle, 0.0);
        EXPECT_DOUBLE_EQ(arc->_angles._endAngle, M_PI / 2);
        EXPECT_TRUE(arc->_reversed);
        EXPECT_EQ(arc->_radius, 2.0);
    }
    // Changed copies of the same record: a newer version (both heads), a
    // type that is not the class's, an unknown magic and a polyline.
    auto patched = [](int offset, const QByteArray& with) {
        // As many bytes are taken out as are put in, so the record keeps its length and everything
        // behind the patch stays at its offset.
        QByteArray b = fixtureBytes("arc-v1-record.bin");
        b.replace(offset, with.size(), with);
        return b;
    };
    // The offsets belong to the layout of this one fixture and must change with it. The last input
    // is not patched but cut to its first 48 bytes, a record that ends too early.
    const QByteArray bad[] = {
        patched(0x26, QByteArray::fromHex("43410003")),
        patched(0x0C, QByteArray::fromHex("00000001")),
        patched(0, QByteArray::fromHex("5858")),
        patched(0, QByteArray::fromHex("504C")),
        fixtureBytes("arc-v1-record.bin").left(0x30),
    };
    for (const QByteArray& b : bad) {
        QByteArray in = b;
        QBuffer buffer(&in);
        Fio f(&buffer, Fio::Read);
        // A null result is not enough: the stream must also be left in error, so that the caller
        // can tell that the data was refused.
        EXPECT_EQ(DXFEntityLoader::load(&f), nullptr) << b.toHex().toStdString();
        EXPECT_TRUE(f.hasError());
    }
}

TEST(DXFEntityRecords, EveryKindComesBackByteForByte)
{
    DXFEntityList list;
    list.append(new DXFLine(DoublePoint(0.1, -2), 1, DoublePoint(3, 4), 0));
    auto* arc = new DXFCircularArc(DoublePoint(1, 2), 0, 3, 350, 10);
    arc->swapEndPoints();
    list.append(arc);
    list.append(new DXFEllipse(DL_EllipseData(1, 2, 0, 4, 2, 0, 0.25, 0.5, 3.0)));
    auto* bezier = new DXFBezierSpline;
    for (int i = 0; i < 4; ++i)
        bezier->_cpts[i] = DoublePoint(i * 1.5, i * i);
    list.append(bezier);
    DXFSpline spline = makeSpline(3, {0, 0, 0, 0, 1, 1, 1, 1}, 4);
    // The list gets a heap copy because deleteEntities() at the end deletes what the list holds,
    // which the local spline must not be part of.
    list.append(new DXFSpline(spline));
    const QByteArray first = written([&](Fio& f) { return list.save(&f); });
    // Without this check, a save that wrote nothing could pass the comparison of the two byte
    // arrays further down.
    ASSERT_FALSE(first.isEmpty());

    QByteArray in = first;
    QBuffer buffer(&in);
    Fio f(&buffer, Fio::Read);
    std::unique_ptr<DXFEntityList> back(DXFEntityList::load(&f));
    ASSERT_TRUE(back) << f.errorText().toStdString();
    ASSERT_EQ(back->size(), 5);
    EXPECT_TRUE(dynamic_cast<DXFCircularArc*>(back->at(1))->_reversed);
    EXPECT_EQ(dynamic_cast<DXFSpline*>(back->at(4))->_knotValueList.size(), 8);
    // Saving the loaded list again covers the recorded fields that are not checked one by one: any
    // value changed on the way in or out would alter the bytes.
    EXPECT_EQ(written([&](Fio& w) { return back->save(&w); }), first);
    back->deleteEntities();
    list.deleteEntities();

    // A list that names one entity twice would delete it twice: refused.
    DXFLine shared(DoublePoint(0, 0), 0, DoublePoint(1, 0), 0);
    DXFEntityList twice;
    twice.append(&shared);
    twice.append(&shared);
    // Saving the doubled list gives bytes to read; it is the load that has to refuse them, with a
    // null result and an error on the stream.
    QByteArray dup = written([&](Fio& w) { return twice.save(&w); });
    QBuffer dupBuffer(&dup);
    Fio g(&dupBuffer, Fio::Read);
    EXPECT_EQ(DXFEntityList::load(&g), nullptr);
    EXPECT_TRUE(g.hasError());
    // The line lives on the stack, so the list only drops its pointers here; deleteEntities()
    // would delete an object that was never allocated with new.
    twice.clear();

    // A polyline has no record.
    DXFPolyline poly;
    // The reader over empty data only supplies a stream to pass to save(), which must return false
    // for a polyline.
    testutil::Reader none(QByteArray{});
    EXPECT_FALSE(poly.save(&none.f));
}
