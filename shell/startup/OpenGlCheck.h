#pragma once
// Whether the platform can give the views an OpenGL context, and the
// hardware-acceleration choice, which must be made before the first context.

// 0 leaves the driver's choice alone, 1 is the default, 2 asks Mesa for its
// software renderer.
void applyHardwareAcceleration(int mode);
// Creates a context and makes it current on an offscreen surface.
bool hasOpenGL();
