/*
 * Draws a sphere as sixteen quad strips, one per band of latitude from the pole at -z up, with
 * unit normals pointing outward.
 */
#include "stl/ui/GlMarkers.h"

#include "views/gl/GLDrawing.h"

#include <cmath>

namespace stlmarkers {

void sphere(GLDrawing& view, double radius)
{
    view.endDraw();
    GlApi& g = view.gl();
    const int slices = 16, stacks = 16;
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < stacks; ++i) {
        const double a0 = pi * i / stacks - pi / 2, a1 = pi * (i + 1) / stacks - pi / 2;
        g.begin(GL_QUAD_STRIP);
        // j runs to 16 to repeat the first meridian and close the band. Taking a1 before a0 winds
        // the quads counter-clockwise seen from outside.
        for (int j = 0; j <= slices; ++j) {
            const double t = 2 * pi * j / slices;
            for (double a : {a1, a0}) {
                const double x = std::cos(a) * std::cos(t), y = std::cos(a) * std::sin(t), z = std::sin(a);
                g.normal(float(x), float(y), float(z));
                g.vertex(float(radius * x), float(radius * y), float(radius * z));
            }
        }
        g.end();
    }
}

} // namespace stlmarkers
