#pragma once
// The centre an arc segment of an outline needs before it can be drawn,
// as curves or as a tool path.
class Carving;
class Vertex;

// Gives the arc segment v -> n a centre when it has none: tangent to the
// neighbouring segment where one exists, else a free arc on the top face
// (undoable vertex changes). True when v has a centre.
bool ensureArcCenter(const Carving& carving, Vertex* v, Vertex* n);
