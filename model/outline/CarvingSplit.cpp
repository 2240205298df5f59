// Splitting a vector outline in two at a cut made by the trim tool.
#include "curves/path/SmPath.h"
#include "model/board/Board.h"
#include "model/carving/Carving.h"

namespace {
// Equality is tested in Dim, so the curve's doubles are converted to the vertices' own type before
// comparing.
bool at(const Vertex* v, double x, double y)
{
    return v && v->x() == Dim(x) && v->y() == Dim(y);
}

// Gives the segment a -> b the shape of curve where the shape lives in the
// vertices: a Bezier's control points.
void shapeSegment(const SmCurve* curve, Vertex* a, Vertex* b)
{
    if (!curve || !a || !b || curve->getKind() != SmCurve::Bezier)
        return;
    // Poles 0 and 3 are the segment's ends; 1 and 2 go to a's outgoing and b's incoming handle
    // where those exist.
    SmControlPointArray poles;
    curve->getBezierControlPoints(&poles);
    if (poles.getNumberOfPoints() < 4)
        return;
    if (a->nextBezPt)
        a->setNextBezierControlPoint(poles.x(1), poles.y(1), nullptr);
    if (b->prevBezPt)
        b->setPrevBezierControlPoint(poles.x(2), poles.y(2), nullptr);
}
} // namespace

// Builds one new carving for each non-empty part out of the existing vertices, adding points where
// the cut needs them. The false returns all come before the first vertex moves.
bool Carving::split(const SmPath* firstPart, const SmPath* secondPart, BezierStart bezier)
{
    if (!hasDrawnPoints(type) || !m_board)
        return false;
    const int m = firstPart ? firstPart->count() : 0;
    const int k = secondPart ? secondPart->count() : 0;
    Vertex* F = first(Vertex::VDimension);
    if (!F || (m == 0 && k == 0))
        return false;
    // Read now, because the vertices are about to leave this carving.
    const bool wasClosed = outlineClosed();

    // The outline chain in order from F (wrapping round a closed outline).
    const VertexList list = m_vertices;
    const int f = int(list.indexOf(F));
    VertexList chain;
    for (int i = f; i < list.size(); ++i)
        chain << list[i];
    if (wasClosed)
        for (int i = 0; i < f; ++i)
            chain << list[i];
    int pos = 0;
    auto moveInto = [&](Carving* target, Vertex* v) { mvVertex(v, target, nullptr); };

    D<Dim> centre;
    bool haveCentre = false;
    Vertex* cutPoint = nullptr; // the outline point the second part continues from
    if (m > 0) {
        auto* A = new Carving(m_board, m_face, VectorOutline);
        int moved = 0;
        Vertex* lastMoved = nullptr;
        // m curves start at m outline points, so the walk stops at the next one; other vertices in
        // between go along. For a closed square V0 to V3 cut between V1 and V2, A gets V0, V1 and
        // a new end, and B gets a new start, V2, V3 and a copy of V0.
        while (pos < chain.size()) {
            Vertex* v = chain[pos];
            if (moved >= m && v->type() == Vertex::VDimension)
                break;
            moveInto(A, v);
            if (v->type() == Vertex::VDimension) {
                ++moved;
                lastMoved = v;
            }
            ++pos;
        }
        double ex = 0, ey = 0;
        firstPart->curve(m - 1)->endPt(ex, ey);
        Vertex* v = pos < chain.size() ? chain[pos] : nullptr;
        // The cut falls on an existing vertex. It ends A, where no segment starts from it, so its
        // centre is cleared, but saved first because B's new start takes it over.
        if (at(v, ex, ey)) {
            if (v->hasCenter()) {
                centre = v->center();
                haveCentre = true;
            }
            moveInto(A, v);
            v->clrCenter(true);
            cutPoint = v;
            ++pos;
        } else {
            Vertex* before = lastMoved ? lastMoved : F;
            if (before->hasCenter()) {
                centre = before->center();
                haveCentre = true;
            }
            Vertex* end = A->addVertex(Dim(ex), Dim(ey), Vertex::VDimension, v ? v->form() : Vertex::FLine,
                v ? v->intersect() : Vertex::ICorner, nullptr, bezier);
            shapeSegment(firstPart->curve(m - 1), before, end);
            before->updateMidpoints(true);
            // The cut segment starts here, so B's first vertex copies its form from it.
            cutPoint = before;
        }
        A->updateVertices(true);
        A->setSelected(true, true);
    }
    if (k > 0) {
        auto* B = new Carving(m_board, m_face, VectorOutline);
        double sx = 0, sy = 0;
        secondPart->curve(0)->startPt(sx, sy);
        // Nothing precedes the cut: F stays in this carving, and B takes the outline points after
        // it.
        if (m == 0) {
            if (F->hasCenter()) {
                centre = F->center();
                haveCentre = true;
            }
            cutPoint = F;
            pos = 1;
            while (pos < chain.size() && chain[pos]->type() != Vertex::VDimension)
                ++pos;
        }
        Vertex* v = pos < chain.size() ? chain[pos] : nullptr;
        Vertex* segStart = nullptr;
        Vertex* segEnd = nullptr;
        if (!at(v, sx, sy)) {
            Vertex* p = cutPoint ? cutPoint : F;
            Vertex* nv
                = B->addVertex(Dim(sx), Dim(sy), Vertex::VDimension, p->form(), p->intersect(), nullptr, bezier);
            // The rest of a cut arc lies on the same circle, so it keeps the sense and centre of
            // the whole.
            if (p->form() == Vertex::FArc) {
                nv->reverseArc(p->arcReversed());
                if (haveCentre)
                    nv->setCenter(centre.x, centre.y, true, nullptr, false);
            }
            segStart = nv;
            segEnd = v;
        } else {
            segStart = v;
            segEnd = v->next(Vertex::VDimension);
        }
        for (; pos < chain.size(); ++pos)
            moveInto(B, chain[pos]);
        if (wasClosed) {
            // The closing segment ends on the outline's first point again.
            Vertex* last
                = B->addVertex(F->x(), F->y(), Vertex::VDimension, F->form(), F->intersect(), nullptr, bezier);
            // No outline point followed segStart, so the vertex just added ends its segment.
            if (!segEnd)
                segEnd = last;
        }
        shapeSegment(secondPart->curve(0), segStart, segEnd ? segEnd : F);
        B->updateVertices(true);
        if (segStart)
            segStart->updateMidpoints(true);
        B->setSelected(true, true);
    }
    // This carving keeps whatever vertices neither part took.
    updateVertices(true);
    setDirty();
    return true;
}
