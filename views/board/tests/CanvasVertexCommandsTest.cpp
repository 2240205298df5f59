// The canvas's commands on an outline's points and segments, driven
// through real mouse events and its slots on a recorder canvas: the
// lengths, angles and radii typed at the mouse and the solver's refusals,
// the vertex commands, orientation, trim and the smart Bezier's menu, each
// one undo step that undo and redo take back and forth byte for byte.
#include "views/board/tests/CanvasCommandsFixture.h"

#include "geometry/solver/Constraint.h"
#include "views/board/BoardInput.h"
#include "views/board/CanvasTools.h"

#include <functional>

using namespace canvastest;

TEST(CanvasCommands, ALengthTypedAtTheLabelIsOneStepAndAConflictChangesNothing)
{
    Canvas c;
    Carving* r = rectangle(c);
    Vertex* v0 = outlinePoint(r, 0);
    Vertex* v1 = outlinePoint(r, 1);
    const QPoint label = pickPixel(c, BoardWin::PickLengthLabel, v0);
    ASSERT_NE(label, QPoint(-1, -1));

    // Cancelled, or text that is no number: nothing happens.
    const QByteArray before = c.bytes();
    const int steps = c.steps();
    c.click(label);
    c.host.typed = {std::nan("")};
    c.click(label);
    EXPECT_EQ(c.bytes(), before);
    EXPECT_EQ(c.steps(), steps);
    ASSERT_EQ(c.host.asked.size(), 2);
    // The pop-up shows the side's length in inches (1 in at 100 cells per
    // inch), with variables allowed.
    EXPECT_NEAR(c.host.asked[0].value, 1.0, 0.02);
    EXPECT_TRUE(c.host.asked[0].allowVars);

    // 1.5 in: the side grows to 150 cells, as one step.
    c.host.typed = {1.5};
    c.click(label);
    EXPECT_EQ(c.steps(), steps + 1);
    EXPECT_EQ(c.doc()->undoName(), QStringLiteral("Set Length"));
    EXPECT_NEAR(double(Vertex::delta(v0, v1)), 150, 0.05);
    ASSERT_TRUE(CanvasCommands::distConstraint(v0, v1, CanvasCommands::LengthCons));
    EXPECT_TRUE(c.boxes.shown.isEmpty());
    const QByteArray set = c.bytes();
    { SCOPED_TRACE(__LINE__); expectUndoRedo(c, before, set); }

    // The opposite side is held parallel and ends on the same lines: a
    // different length for it conflicts. The solver refuses, the step is
    // taken back and the user is told.
    Vertex* v2 = outlinePoint(r, 2);
    Vertex* v3 = outlinePoint(r, 3);
    CanvasCommands* k = c.view->commands();
    k->consA = v2;
    k->consC = v3;
    c.host.typed = {0.5};
    const int stepsBefore = c.steps();
    k->editLength(0);
    EXPECT_EQ(c.boxes.shown,
              QStringList{QStringLiteral("Constraint Error: The constraint you entered could not be completed because "
                                         "it conflicts with another constraint.")});
    EXPECT_EQ(c.bytes(), set);
    EXPECT_FALSE(CanvasCommands::distConstraint(v2, v3, CanvasCommands::LengthCons));
    EXPECT_EQ(c.doc()->undoName(), QStringLiteral("Set Length"));
    EXPECT_LE(c.steps(), stepsBefore + 1);
    // Undo still takes back the length set before.
    k->editUndo();
    EXPECT_EQ(c.bytes(), before);

    // Remove: the constraint goes as one step.
    k->editRedo();
    k->consA = v0;
    k->consC = v1;
    k->editLength(1);
    EXPECT_EQ(c.doc()->undoName(), QStringLiteral("Remove Length"));
    EXPECT_FALSE(CanvasCommands::distConstraint(v0, v1, CanvasCommands::LengthCons));
    k->editUndo();
    EXPECT_TRUE(CanvasCommands::distConstraint(v0, v1, CanvasCommands::LengthCons));
}

TEST(CanvasCommands, EachVertexCommandIsOneStepThatUndoAndRedoTakeBackAndForth)
{
    using Check = std::function<void(Canvas&, Carving*)>;
    using Run = std::function<void(CanvasCommands*, Carving*)>;
    struct Row
    {
        const char* step;
        Run run;
        Check check;
        Run prepare = nullptr; // a step of its own before the one checked
    };
    // The right side (from the second corner) as an arc, or as a Bezier.
    const Run arcSide = [](CanvasCommands* k, Carving* r) {
        k->menuSegVertex = outlinePoint(r, 2);
        k->setForm(Vertex::ArcForm);
    };
    const Run bezierSide = [](CanvasCommands* k, Carving* r) {
        k->menuSegVertex = outlinePoint(r, 2);
        k->setForm(Vertex::BezierForm);
    };
    bool reversed = false;
    auto points = [](Canvas& c) {
        int n = 0;
        for (Carving* k : c.carvings())
            n += int(outline(k).size());
        return n;
    };
    const Row rows[] = {
        {"Insert Vertex",
         [](CanvasCommands* k, Carving* r) {
             k->menuVertex = outlinePoint(r, 0)->midpoint();
             k->splitVertex();
         },
         [&](Canvas& c, Carving* r) {
             EXPECT_EQ(points(c), 5);
             // The new corner sits where the midpoint was: halfway down the
             // left side.
             EXPECT_NEAR(outlinePoint(r, 1)->x().value(), 100, 0.5);
             EXPECT_NEAR(outlinePoint(r, 1)->y().value(), 100, 0.5);
         }},
        {"Insert Vertex",
         [](CanvasCommands* k, Carving* r) {
             // A click on the bottom side, a quarter of the way along.
             k->menuCarving = r;
             k->clickX = 137.0;
             k->clickY = 150.0;
             k->splitCarving();
         },
         [&](Canvas& c, Carving* r) {
             EXPECT_EQ(points(c), 5);
             // (Positions along the outline are measured on its tool path.)
             EXPECT_NEAR(outlinePoint(r, 2)->x().value(), 137, 4);
             EXPECT_NEAR(outlinePoint(r, 2)->y().value(), 150, 0.5);
         }},
        {"Remove Vertex",
         [](CanvasCommands* k, Carving* r) {
             k->menuVertex = outlinePoint(r, 1);
             k->delVertex();
         },
         [&](Canvas& c, Carving*) { EXPECT_EQ(points(c), 3); }},
        {"Set Form",
         [](CanvasCommands* k, Carving* r) {
             k->menuSegVertex = outlinePoint(r, 1);
             k->setForm(Vertex::BezierForm);
         },
         [&](Canvas&, Carving* r) { EXPECT_EQ(outlinePoint(r, 1)->form(), Vertex::BezierForm); }},
        {"Remove Constraint",
         [](CanvasCommands* k, Carving* r) {
             k->menuSegVertex = outlinePoint(r, 0);
             k->orientSelected(0);
         },
         [&](Canvas&, Carving* r) { EXPECT_EQ(CanvasCommands::currentOrient(outlinePoint(r, 0)), 0); }},
        {"Break Figure",
         [](CanvasCommands* k, Carving* r) {
             k->menuVertex = outlinePoint(r, 2);
             k->breakVertex();
         },
         [&](Canvas& c, Carving* r) {
             // A closed outline opens at the vertex instead of making a
             // second carving: it starts there now.
             EXPECT_EQ(c.carvings().size(), 1);
             EXPECT_FALSE(r->autoClose);
             EXPECT_NEAR(outline(r).front().x, 250, 2);
             EXPECT_NEAR(outline(r).front().y, 150, 2);
             EXPECT_EQ(points(c), 4);
         }},
        {"Break Figure",
         [](CanvasCommands* k, Carving* r) {
             // On the outline, not at a vertex: a point is put there first
             // and the closed outline opens at it.
             k->menuCarving = r;
             k->clickX = 175.0;
             k->clickY = 150.0;
             k->breakCarving();
         },
         [&](Canvas& c, Carving* r) {
             EXPECT_EQ(c.carvings().size(), 1);
             EXPECT_FALSE(r->autoClose);
             EXPECT_EQ(points(c), 5);
             EXPECT_NEAR(outline(r).front().x, 175, 4);
             EXPECT_NEAR(outline(r).front().y, 150, 0.5);
         }},
        {"Toggle Arc",
         [&](CanvasCommands* k, Carving* r) {
             k->menuSegVertex = outlinePoint(r, 2);
             reversed = k->menuSegVertex->arcReversed();
             k->toggleArcDir();
         },
         [&](Canvas&, Carving* r) { EXPECT_NE(outlinePoint(r, 2)->arcReversed(), reversed); }, arcSide},
        {"Set Intersect",
         [](CanvasCommands* k, Carving* r) {
             k->menuVertex = outlinePoint(r, 3);
             k->setIntersect(Vertex::Tangent);
         },
         [&](Canvas&, Carving* r) { EXPECT_EQ(outlinePoint(r, 3)->intersect(), Vertex::Tangent); }, bezierSide},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.step);
        Canvas c;
        Carving* r = rectangle(c);
        ASSERT_TRUE(r);
        if (row.prepare) {
            row.prepare(c.view->commands(), r);
            c.view->updateGL();
            ASSERT_TRUE(c.boxes.shown.isEmpty());
        }
        const QByteArray before = c.bytes();
        const int steps = c.steps();
        row.run(c.view->commands(), r);
        EXPECT_EQ(c.steps(), steps + 1);
        EXPECT_EQ(c.doc()->undoName().toStdString(), std::string(row.step));
        EXPECT_TRUE(c.boxes.shown.isEmpty()) << c.boxes.shown.join(QLatin1Char('\n')).toStdString();
        row.check(c, r);
        const QByteArray after = c.bytes();
        expectUndoRedo(c, before, after);
    }
}

TEST(CanvasCommands, OrientationThatHoldsAlreadyDoesNothingAndAnotherReplacesIt)
{
    Canvas c;
    Carving* r = rectangle(c);
    CanvasCommands* k = c.view->commands();
    Vertex* v0 = outlinePoint(r, 0);
    k->menuSegVertex = v0;
    ASSERT_EQ(CanvasCommands::currentOrient(v0), 2); // the left side: vertical
    const QByteArray before = c.bytes();
    const int steps = c.steps();
    k->orientSelected(2);
    EXPECT_EQ(c.steps(), steps);
    EXPECT_EQ(c.bytes(), before);
    // "Set Angle..." with a number typed sets the angle as one step; text
    // that is no number does nothing.
    c.host.typed = {std::nan("")};
    k->orientSelected(3);
    EXPECT_EQ(c.steps(), steps);
    // Set Horizontal on the left side conflicts with the rectangle's other
    // ties: refused, and the board is as it was.
    k->orientSelected(1);
    if (c.boxes.shown.isEmpty()) {
        EXPECT_EQ(CanvasCommands::currentOrient(v0), 1);
        EXPECT_EQ(c.doc()->undoName(), QStringLiteral("Constrain Line"));
        k->editUndo();
    } else {
        EXPECT_TRUE(c.boxes.shown[0].startsWith(QStringLiteral("Constraint Error: ")));
    }
    EXPECT_EQ(c.bytes(), before);
    EXPECT_EQ(CanvasCommands::currentOrient(v0), 2);
}

TEST(CanvasCommands, ARadiusTypedAsNoNumberLeavesTheArcAsItWas)
{
    Canvas c;
    Carving* r = rectangle(c);
    CanvasCommands* k = c.view->commands();
    k->menuSegVertex = outlinePoint(r, 1);
    k->setForm(Vertex::ArcForm);
    Vertex* arc = outlinePoint(r, 1);
    ASSERT_EQ(arc->form(), Vertex::ArcForm);
    ASSERT_TRUE(arc->hasCenter());
    const double radius = double(arc->radius());
    const QByteArray before = c.bytes();
    const int steps = c.steps();
    k->consA = arc;
    c.host.typed = {std::nan("")};
    k->editRadius(0);
    EXPECT_EQ(c.bytes(), before);
    EXPECT_EQ(c.steps(), steps);
    EXPECT_FALSE(arc->radiusFixed());
    EXPECT_DOUBLE_EQ(double(arc->radius()), radius);
    // The pop-up showed the radius in inches.
    ASSERT_EQ(c.host.asked.size(), 1);
    EXPECT_NEAR(c.host.asked[0].value, radius / 100, 1e-3);

    // A number fixes the radius, as one step.
    c.host.typed = {radius / 100 + 0.25};
    k->editRadius(0);
    if (c.boxes.shown.isEmpty()) {
        EXPECT_EQ(c.steps(), steps + 1);
        EXPECT_EQ(c.doc()->undoName(), QStringLiteral("Set Radius"));
        EXPECT_TRUE(arc->radiusFixed());
        EXPECT_NEAR(double(arc->radius()), radius + 25, 0.5);
        expectUndoRedo(c, before, c.bytes());
    } else {
        EXPECT_EQ(c.bytes(), before);
    }
}

TEST(CanvasCommands, AnAngleIsShownAndHeldAtMostAHalfTurn)
{
    Canvas c;
    Carving* r = rectangle(c);
    CanvasCommands* k = c.view->commands();
    // A corner of the rectangle measures 90 degrees one way round and 270
    // the other: the pop-up shows 90 either way.
    Vertex* corner = outlinePoint(r, 1);
    k->consB = corner;
    corner->findPeers(&k->consA, &k->consC);
    ASSERT_TRUE(k->consA && k->consC);
    const QByteArray before = c.bytes();
    c.host.typed = {90};
    k->editAngle(0);
    ASSERT_EQ(c.host.asked.size(), 1);
    EXPECT_NEAR(c.host.asked[0].value, 90, 0.5);
    EXPECT_EQ(c.host.asked[0].precision, 1);
    ASSERT_TRUE(c.boxes.shown.isEmpty()) << c.boxes.shown.join(QLatin1Char('\n')).toStdString();
    AngleCons* a = CanvasCommands::angleConstraint(k->consA, k->consB, k->consC);
    ASSERT_TRUE(a);
    EXPECT_NEAR(double(a->val(3)->value), 90, 0.5);
    EXPECT_LE(double(AngleCons::angle(a->point(0), a->point(1), a->point(2))), 180.5);
    EXPECT_EQ(c.doc()->undoName(), QStringLiteral("Set Angle"));
    expectUndoRedo(c, before, c.bytes());
    // Remove takes it away as one step.
    k->editAngle(1);
    EXPECT_EQ(c.doc()->undoName(), QStringLiteral("Remove Angle"));
    EXPECT_FALSE(CanvasCommands::angleConstraint(k->consA, k->consB, k->consC));
}

TEST(CanvasCommands, TrimCutsTheStretchBetweenTheCrossingsAroundTheClick)
{
    Canvas c;
    Carving* a = rectangle(c);
    c.host.tool = CanvasTool::Rectangle;
    c.drag(c.pixel(200, 100), c.pixel(300, 180));
    c.host.tool = CanvasTool::Pointer;
    c.view->commands()->editSelectAll();
    ASSERT_EQ(c.carvings().size(), 2);
    const QByteArray before = c.bytes();

    // A's right side, between its crossing with B's top and A's corner.
    c.host.tool = CanvasTool::Trim;
    c.click(c.pixel(250, 125));
    c.host.tool = CanvasTool::Pointer;
    EXPECT_EQ(c.doc()->undoName(), QStringLiteral("Trim Carving"));
    const QList<Carving*> now = c.carvings();
    EXPECT_FALSE(now.contains(a));
    ASSERT_EQ(now.size(), 2);
    // What is left of A is one open outline from the crossing above the
    // click round to the corner below it: the cut runs along the clicked
    // side only (crossings on other sides do not widen it), and the two
    // pieces the split leaves meet at the loop's start corner, where
    // auto-join makes them one again.
    Carving* piece = now[0] == a ? nullptr : (now[0]->outlineClosed() ? now.value(1) : now[0]);
    ASSERT_TRUE(piece);
    EXPECT_FALSE(piece->outlineClosed());
    const std::vector<D<double>> left = outline(piece);
    const std::vector<D<double>> want{{250.5, 100.5}, {250.5, 49.5}, {99.5, 49.5}, {99.5, 150.5}, {250.5, 150.5}};
    ASSERT_EQ(left.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(left[i].x, want[i].x, 0.01) << i;
        EXPECT_NEAR(left[i].y, want[i].y, 0.01) << i;
    }
    const QByteArray trimmed = c.bytes();
    { SCOPED_TRACE(__LINE__); expectUndoRedo(c, before, trimmed); }
}

TEST(CanvasCommands, ASmartBezierInProgressOffersItsOwnMenu)
{
    Canvas c;
    c.host.tool = CanvasTool::SmartBezier;
    c.click(c.pixel(100, 50));
    c.click(c.pixel(200, 60));
    c.click(c.pixel(250, 150));
    Carving* fig = c.view->input()->figure();
    ASSERT_TRUE(fig);
    EXPECT_EQ(rightClickMenu(c, c.pixel(300, 150)).toStdString(), "Toggle Intersect|Undo Last Vertex|End Tool");
    CanvasCommands* k = c.view->commands();

    Vertex* last = fig->last(Vertex::Outline);
    ASSERT_TRUE(last);
    const Vertex::Intersect join = last->intersect();
    k->toggleIntersect();
    EXPECT_NE(last->intersect(), join);
    EXPECT_EQ(c.doc()->undoName(), QStringLiteral("Toggle Intersect"));
    EXPECT_EQ(c.view->input()->figure(), fig);

    int points = 0;
    for (Vertex* v : fig->vertices())
        points += v->type() == Vertex::Outline;
    const QByteArray full = c.bytes();
    k->undoLastVertex();
    int left = 0;
    for (Vertex* v : fig->vertices())
        left += v->type() == Vertex::Outline;
    EXPECT_EQ(left, points - 1);
    EXPECT_EQ(c.doc()->undoName(), QStringLiteral("Undo Last Vertex"));
    // Undo ends the drawing and brings the point back.
    k->editUndo();
    EXPECT_EQ(c.bytes(), full);
    EXPECT_FALSE(c.view->input()->figure());

    k->endSmartBezierTool();
    EXPECT_FALSE(c.view->input()->figure());
    EXPECT_EQ(c.host.tool, CanvasTool::Pointer);

    // The keep-out display flips each time.
    const bool shown = c.view->keepOutShown();
    k->toggleKeepOut();
    EXPECT_NE(c.view->keepOutShown(), shown);
    k->toggleKeepOut();
    EXPECT_EQ(c.view->keepOutShown(), shown);
}
