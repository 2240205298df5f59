#pragma once
// Random boards made through the model's API, for round-trip property
// tests: vector outlines whose segments take every form (lines, sine waves,
// spirals, arcs, Bezier and spline segments) with every join, circles,
// drills, keyholes, tool-path carvings, reliefs of bitmap and text patterns
// with odd fonts, mirrored and linked copies, groups, and constraints
// between vertices. The same seed makes the same board.
#include "geometry/solver/Constraint.h"
#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/carving/Carving.h"
#include "model/cut/Cut.h"
#include "relief/pattern/tests/RandomRelief.h"

#include <memory>
#include <vector>

namespace randomboard {

using randomrelief::Rng;

inline Dim len(Rng& r, double lo, double hi)
{
    return Dim(r.awkward(lo, hi));
}

// A vector outline of 2 to 7 points whose segments get random forms and
// joins; sine and spiral segments get random parameters. Edits the model
// refuses are simply not made.
inline Carving* outline(Rng& r, Board& b, Face face)
{
    auto* c = new Carving(&b, face, Carving::VectorOutline);
    c->setName(randomrelief::oddText(r));
    const int n = r.integer(2, 7);
    std::vector<Vertex*> points;
    for (int i = 0; i < n; ++i) {
        Vertex* v = c->addVertex(len(r, 10, 900), len(r, 10, 450), Vertex::VDimension, Vertex::FLine,
                                 Vertex::ICorner, nullptr);
        if (v)
            points.push_back(v);
    }
    if (r.chance(0.5))
        c->setAutoClose(true);
    static const std::vector<Vertex::Form> forms = {Vertex::FLine, Vertex::FSine, Vertex::FSpiral,
                                                    Vertex::FArc, Vertex::FBezier, Vertex::FSpline};
    static const std::vector<Vertex::Intersect> joins = {Vertex::ICorner, Vertex::ISpline, Vertex::ITangent,
                                                         Vertex::IBezier};
    for (Vertex* v : points) {
        if (!v->inList)
            continue;
        const Vertex::Form form = r.pick(forms);
        if (!v->_setForm(form, true))
            continue;
        if ((form == Vertex::FSine || form == Vertex::FSpiral) && r.chance(0.7))
            v->setCurveParms(len(r, 1, 80), len(r, 5, 200));
        if (r.chance(0.3))
            v->_setIntersect(r.pick(joins), true);
    }
    return c;
}

inline Carving* anyCarving(Rng& r, Board& b, Face face)
{
    switch (r.integer(0, 7)) {
    case 0:
    case 1:
    case 2:
        return outline(r, b, face);
    case 3: {
        auto* c = new Carving(&b, face, Carving::Circle);
        c->addVertex(len(r, 50, 400), len(r, 50, 400), Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
        c->addVertex(len(r, 50, 400), len(r, 50, 400), Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
        return c;
    }
    case 4: {
        auto* c = new Carving(&b, face, r.chance(0.5) ? Carving::DrillHole : Carving::Keyhole);
        c->addVertex(len(r, 10, 400), len(r, 10, 400), Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
        return c;
    }
    case 5: {
        Path path(1);
        path.init(1);
        for (int i = r.integer(2, 8); i > 0; --i)
            path.put(r.integer(0, 200), r.integer(0, 200), 0);
        path.end();
        return new Carving(&b, face, &path, len(r, 0, 500), len(r, 0, 300), len(r, 10, 200), len(r, 10, 200),
                           false);
    }
    default: {
        const Pattern p = randomrelief::pattern(r);
        auto* c = new Carving(&b, face, p, len(r, 0, 500), len(r, 0, 300), len(r, 5, 300), len(r, 5, 200), 0);
        if (r.chance(0.3))
            c->setFeather(r.integer(0, 20));
        return c;
    }
    }
}

// A board of a few carvings on its faces, some copied, grouped, tilted,
// and tied by constraints.
inline std::unique_ptr<Board> board(Rng& r)
{
    initStandardBits();
    auto b = std::make_unique<Board>(r.pick(std::vector<int>{64, 100, 128}), r.integer(200, 1200),
                                     r.integer(100, 600), r.integer(10, 80), r.chance(0.5) ? Inches : Centimeters,
                                     randomrelief::oddText(r));
    std::vector<Carving*> made;
    for (int i = r.integer(1, 6); i > 0; --i) {
        const Face face = r.chance(0.8) ? TopFace : BackFace;
        Carving* c = anyCarving(r, *b, face);
        if (!c)
            continue;
        if (r.chance(0.2))
            c->hTilt = float(r.awkward(-30, 30));
        if (c->cut && r.chance(0.3))
            c->cut->bit = r.pick(Bit::bits());
        made.push_back(c);
    }
    // Copies of outlines: mirrored, linked at an offset.
    for (Carving* c : std::vector<Carving*>(made)) {
        if (c->type != Carving::VectorOutline || !r.chance(0.3))
            continue;
        static const std::vector<MirrorType> kinds = {MirrorH, MirrorV, MirrorBoth, MirrorSlave, MirrorUnlinked};
        auto* copy = new Carving(c, r.pick(kinds), D<Dim>(len(r, 0, 300), len(r, 0, 200)));
        copy->setName(randomrelief::oddText(r));
        made.push_back(copy);
    }
    // A group on the top face holding some of its carvings.
    if (r.chance(0.3)) {
        auto* g = new CarvingGroup(b.get(), TopFace);
        g->setName(randomrelief::oddText(r));
        for (Carving* c : made)
            if (c->ownerFace() == TopFace && !c->master && r.chance(0.4))
                c->moveTo(g, nullptr);
    }
    // Distances between vertices of outlines, solved as a user's would be.
    std::vector<Vertex*> vertices;
    for (Carving* c : made)
        if (c->type == Carving::VectorOutline && !c->master)
            for (Vertex* v : c->vertices())
                if (v->type() == Vertex::VDimension)
                    vertices.push_back(v);
    for (int i = r.integer(0, 2); i > 0 && vertices.size() >= 2; --i) {
        Vertex* a = r.pick(vertices);
        Vertex* c = r.pick(vertices);
        if (a == c)
            continue;
        static const std::vector<Constraint::Axis> axes = {Constraint::Both, Constraint::X, Constraint::Y};
        (new DistanceCons(a, c, ConsValue::global(len(r, 1, 300), r.chance(0.5)), r.pick(axes), nullptr))
            ->activate(SolveFull, nullptr);
    }
    return b;
}

// A single outline carving on a board of its own, for the vertex records.
inline Carving* outlineOnly(Rng& r, Board& b)
{
    return outline(r, b, TopFace);
}

} // namespace randomboard
