#pragma once
// Text on a carving after the text dialog was accepted: a text carving
// takes the new text at the scale its cells had, centred where it stood; a
// decorated carving (or one being decorated) takes the text along its
// outline. Both run inside the caller's undo step.
#include <functional>

class Carving;
class Pattern;
class QObject;

// Runs `f` now, or, when a view is inside its paint (whose row breaks
// handle events, so this may be a click handled in the middle of a
// paint), once that paint has ended: a modal dialog whose preview the
// canvas draws must not run inside a paint, which would keep every view
// from drawing until the dialog closed. Dropped when `context` goes.
void runOutsidePaint(QObject* context, const std::function<void()>& f);

// Whether the carving is one whose own pattern is a text.
bool isTextCarving(const Carving* c);

// A text carving gets `made`: its width and height become the new
// pattern's size times the old cell scale (its size over the old
// pattern's), its centre stays; text that stops being raster is cut with
// the 90 degree V-groove bit 1/16 inch deep.
bool applyTextEdit(Carving* c, const Pattern& made);

// A carving decorated with `made`: feather, optimisation level and depth
// as a new decoration needs them, the V-groove bit for outline text.
bool applyTextDecoration(Carving* c, const Pattern& made);

// Whichever of the two the carving takes.
bool applyText(Carving* c, const Pattern& made);
