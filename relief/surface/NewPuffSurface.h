#pragma once
// The built-in puff kind, made for Surface::create. Defined with the puff
// surface, so that the base class need not see its subclass.
class Surface;

Surface* newPuffSurface();
