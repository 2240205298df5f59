#pragma once
// The editing tools the main window offers and the canvas obeys, and the
// drawing tools among them: each builds the points and ties of a new
// carving from the points the mouse gives it.
#include "foundation/math/Dim.h"
#include "geometry/vertex/Vertex.h"
#include "model/carving/Carving.h"

#include <QString>
#include <cstdint>

namespace CanvasTool {
// The main window's tool values (15 and 16 have no action and act as the
// pointer).
enum Tool : std::int32_t {
    Pointer = 0, Rotate = 1, Pan = 2, Magnify = 3, LookAt = 4, PatternTool = 5,
    Segments = 6, Connected = 7, BezierTool = 8, SmartBezier = 9, SplineTool = 10,
    Square = 11, Rectangle = 12, CircleTool = 13, Oval = 14, Route = 17, Text = 18,
    Trim = 19, ArcTool = 20, Drill = 21, KeyholeTool = 22, AddVertex = 23, Attach = 24,
    Break = 25, ChangeToLine = 26, ChangeToArc = 27, ChangeToSpline = 28, Horizontal = 29,
    RemoveAttach = 30, RemoveVertex = 31, MakeTangent = 32, Vertical = 33, Tilt = 34,
    VectorGroup = 35, EditEnvelope = 36, PatternTrajectory = 37, BicubicPatch = 38,
};
// Tools that make carvings from mouse points (6 to 14, 20 and 21 draw).
bool drawsFigure(int tool);
// Tools that act on the outline of a selected carving under the cursor.
bool isOutlineTool(int tool);
// Tools that act on a vertex.
bool isVertexTool(int tool);
// Tools whose figures grow point by point (lines, Beziers, splines, arcs).
bool isPointTool(int tool);
} // namespace CanvasTool

// What a figure in progress remembers between its points.
struct FigureState
{
    Vertex* extend = nullptr; // the point a new segment continues from
    bool extending = false;   // the figure was started from an existing end
};

// One drawing tool. makeCarving adds the tool's points and ties to the
// carving: `first` is the starting point (null when the carving has its
// first point already), `second` the current or end point (null while only
// the start is placed); it answers the vertex the following drag moves.
class DrawingTool
{
public:
    virtual ~DrawingTool() = default;
    virtual Vertex* makeCarving(Carving* c, const D<Dim>* first, const D<Dim>* second, bool tangent,
                                FigureState& state) const = 0;
    // The default name and the icon word of a new carving.
    QString name;
    QString icon;
    int tool = 0;
    Carving::Type type = Carving::VectorOutline;

    // The tool object of a tool value; null for tools that draw nothing.
    static const DrawingTool* forTool(int tool);
};
