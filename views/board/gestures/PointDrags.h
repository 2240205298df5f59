#pragma once
// The drags of one point of a selected outline: a vertex (also the new
// point a drawing drag places), an arc's middle or centre, a Bezier
// control point, and an edge of the box of a sine or spiral segment.
#include "foundation/math/Dim.h"
#include "views/board/gestures/Gesture.h"

// A drag started on a point's handle; it ends by closing the drag's step.
class PointDrag : public Gesture
{
public:
    using Gesture::Gesture;
    // DragVertexAction, ArcMid, ArcCentre, PrevControl and NextControl.
    Mode press(int action, Vertex* picked, void* found) override;

protected:
    // The dragged point (or with `centre` its arc's centre) is joined to
    // the point it snapped onto.
    void joinOnRelease(bool centre);
};

// DragVertex, DragNewPoint: the vertex follows the mouse (snapped, kept
// level or upright with Control) and a free end snaps onto a point it can
// be joined to, joined on release.
class VertexDrag : public PointDrag
{
public:
    using PointDrag::PointDrag;
    bool move(QMouseEvent* e, Mode& mode) override;
    bool release(QMouseEvent* e, Mode mode) override;

private:
    // A new point of connected lines, Beziers or splines was placed: the
    // figure goes on from it, or ends joined where it snapped.
    void continueLines(QMouseEvent* e);
};

// DragArcMid, DragArcCentre: the arc through its ends and the cursor, or
// about the centre under the cursor (snapped to a point it can be joined
// to, joined on release).
class ArcDrag : public PointDrag
{
public:
    using PointDrag::PointDrag;
    bool move(QMouseEvent* e, Mode& mode) override;
    bool release(QMouseEvent* e, Mode mode) override;
};

// DragPrevControl, DragNextControl, and PullTangent (the smart Bezier's
// new point pulled into a tangent: both control points, mirrored).
class ControlDrag : public PointDrag
{
public:
    using PointDrag::PointDrag;
    bool move(QMouseEvent* e, Mode& mode) override;
    bool release(QMouseEvent* e, Mode mode) override;
};

// SetAmplitude, SetWavelength: an edge of a sine or spiral segment's box.
class BoxEdgeDrag : public Gesture
{
public:
    using Gesture::Gesture;
    // Amplitude and Wavelength.
    Mode press(int action, Vertex* picked, void* found) override;
    bool move(QMouseEvent* e, Mode& mode) override;
    bool release(QMouseEvent* e, Mode mode) override;

    // Drags one edge of the box around the vertex's sine or spiral segment
    // to (x, y): the lower or upper edge (box pick kinds bottom and top)
    // scales the amplitude, the left or right edge the wavelength of a sine
    // and the amplitude of a spiral; the opposite edge stays. False when
    // nothing changed.
    static bool moveConsLine(Vertex* v, int kind, Dim x, Dim y);

private:
    int m_edge = -1; // the box's pick kind pressed
};
