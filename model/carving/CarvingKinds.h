#pragma once
// What sets the kinds of carving apart, one entry a kind, so that a question
// about a carving's kind ("is its outline drawn point by point?") is answered
// in one place instead of by a list of kinds at every caller. A kind this
// program does not know (a newer file's) answers no to every question.
#include "model/carving/CarvingSettings.h"

struct CarvingKind
{
    bool relief;       // a relief pattern placed in a rectangle
    bool drawnPoints;  // an outline of points the user draws and edits
    bool outlineShape; // an outline shape: drawn points or a circle
    bool followsLine;  // a bit follows its line: an outline shape or a path
    bool plunge;       // cut by plunging the bit at a point (drill, keyhole)
    bool ownPath;      // its tool path is made from its own points on update
    bool boardEdge;    // routed round the board's edge
    bool closedByKind; // closed whatever its points (a circle)
    bool flips;        // flipped in place from the panel (a relief, drawn points)
};

const CarvingKind& carvingKind(CarvingSettings::Type type);

// A relief pattern placed in a rectangle.
inline bool isReliefKind(CarvingSettings::Type t) { return carvingKind(t).relief; }
// An outline of points the user draws and edits one by one.
inline bool hasDrawnPoints(CarvingSettings::Type t) { return carvingKind(t).drawnPoints; }
// An outline shape (drawn points or a circle) rather than a pattern or a cut.
inline bool isOutlineShape(CarvingSettings::Type t) { return carvingKind(t).outlineShape; }
// A bit follows its line: an outline shape or a path carving.
inline bool followsLine(CarvingSettings::Type t) { return carvingKind(t).followsLine; }
// Cut by plunging the bit at a point: a drill hole or a keyhole.
inline bool isPlungeKind(CarvingSettings::Type t) { return carvingKind(t).plunge; }
// Its tool path is remade from its own points whenever it is updated.
inline bool pathFromOwnPoints(CarvingSettings::Type t) { return carvingKind(t).ownPath; }
// Routed round the board's edge rather than placed on it.
inline bool routesBoardEdge(CarvingSettings::Type t) { return carvingKind(t).boardEdge; }
// Closed by its kind whatever its points.
inline bool closedByKind(CarvingSettings::Type t) { return carvingKind(t).closedByKind; }
// Flipped in place from the property panel: a relief or drawn points.
inline bool flipsInPlace(CarvingSettings::Type t) { return carvingKind(t).flips; }
