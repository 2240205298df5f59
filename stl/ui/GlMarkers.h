#pragma once
// Small solid markers of the STL import's views, drawn in the current
// colour (unlit when lighting is off): a sphere about the origin.
class GLDrawing;

namespace stlmarkers {

// A sphere of 16 slices and 16 stacks about the origin of the current
// modelview.
void sphere(GLDrawing& view, double radius);

} // namespace stlmarkers
