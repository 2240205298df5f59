/*
 * Builds a linked mesh from loose facets and shrinks it by collapsing its cheapest edges, either
 * for a given shape or for a height map. Facets go through appendTriangles, which shares vertices
 * and edges; computeEdgeCosts then ranks the edges, and simplify tests each with checkEdge, calls
 * collapseTriangles and then collapseEdge, in that order, and re-costs the edges around the merged
 * vertex. Removed edges and triangles stay in their lists, only marked, so raw pointers hold until
 * deleteLists. A height map is reduced in bands of rows first, and the reduced bands are linked
 * and reduced once more as one mesh.
 */
#include "stl/simplify/StlUtil.h"

#include "foundation/math/Plane.h"
#include "foundation/runtime/AppHooks.h"
#include "relief/pattern/Pattern.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <set>

namespace stl {

namespace {

using P3 = Point3d<double>;

// The symmetric matrix of the ten quadric values.
Eigen::Matrix4d full(const double q[10])
{
    Eigen::Matrix4d m;
    m << q[0], q[1], q[2], q[3], //
        q[1], q[4], q[5], q[6],  //
        q[2], q[5], q[7], q[8],  //
        q[3], q[6], q[8], q[9];
    return m;
}

// v^T M v with v = (p, 1).
double error(const Eigen::Matrix4d& m, const P3& p)
{
    const Eigen::Vector4d v(p.x, p.y, p.z, 1);
    return v.dot(m * v);
}

// Positive on one side of the plane, negative on the other. checkEdge uses only the sign, so the
// scale of the plane's coefficients does not matter there.
double planeAt(const Plane3d& pl, const P3& p)
{
    return pl.a * p.x + pl.b * p.y + pl.c * p.z + pl.d;
}

// Takes out every occurrence and keeps the order of the rest. An absent item changes nothing, so
// unlinking the same thing twice is harmless.
template <typename T>
void unlink(std::vector<T*>& list, T* item)
{
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

} // namespace

// ---- elements ----

void StlVertex::computeErrorQuadric()
{
    // Each triangle adds the outer product of its plane (a, b, c, d) with itself, so v^T M v sums
    // squared plane distances. A triangle is reached through both of its edges at this vertex and
    // therefore counts twice while both are live.
    std::fill(std::begin(errorQuadric), std::end(errorQuadric), 0.0);
    for (StlTriangleEdge* e : edges) {
        if (e->removed)
            continue;
        for (StlTriangle* t : e->triangles) {
            const double a = t->normal.x, b = t->normal.y, c = t->normal.z, d = t->offset;
            const double terms[10] = {a * a, a * b, a * c, a * d, b * b, b * c, b * d, c * c, c * d, d * d};
            for (int i = 0; i < 10; ++i)
                errorQuadric[i] += terms[i];
        }
    }
}

void StlVertex::unlinkEdge(StlTriangleEdge* edge)
{
    unlink(edges, edge);
}

void StlTriangleEdge::quadric(double q[10]) const
{
    for (int i = 0; i < 10; ++i)
        q[i] = vertexA->errorQuadric[i] + vertexB->errorQuadric[i];
}

void StlTriangleEdge::computeCost()
{
    // Both ends' quadrics must be up to date before this runs, because their sum is what gets
    // minimised.
    double q[10];
    quadric(q);
    const Eigen::Matrix4d Q = full(q);
    Eigen::Matrix4d M = Q;
    // With the last row set to 0 0 0 1, the last column of the inverse is the point where the
    // error's gradient vanishes. If the planes around the edge are all parallel, as on a flat
    // area, the determinant is 0 and there is no single best point, so a candidate on the edge is
    // picked instead.
    M.row(3) << 0, 0, 0, 1;
    if (std::abs(M.determinant()) > 1e-6) {
        const Eigen::Matrix4d inv = M.inverse();
        position = P3(inv(0, 3), inv(1, 3), inv(2, 3));
    } else {
        position = pickNewVertex();
    }
    // The error is taken with Q, since M has lost its last row to the constraint and no longer
    // measures distance.
    cost = error(Q, position);
}

P3 StlTriangleEdge::pickNewVertex() const
{
    double q[10];
    quadric(q);
    const Eigen::Matrix4d Q = full(q);
    const P3 a = vertexA->point(), b = vertexB->point(), mid = (a + b) * 0.5;
    const double ea = error(Q, a), eb = error(Q, b), em = error(Q, mid);
    // Strict comparisons decide the ties: errors 0, 0, 0 give the midpoint, while 1, 1, 2 for a, b
    // and the midpoint give b.
    if (ea < eb && ea < em)
        return a;
    if (eb < em)
        return b;
    return mid;
}

void StlTriangleEdge::setRemoved()
{
    // Unlinks from the current ends, so it must run while vertexA and vertexB still list this
    // edge. The edge object itself stays alive in edgeStore.
    vertexA->unlinkEdge(this);
    vertexB->unlinkEdge(this);
    removed = true;
}

void StlTriangleEdge::unlinkTriangle(StlTriangle* t)
{
    unlink(triangles, t);
}

int StlTriangle::whichEdge(const StlTriangleEdge* edge) const
{
    for (int k = 0; k < 3; ++k)
        if (edges[k] == edge)
            return k + 1;
    return 0;
}

void StlTriangle::setRemoved()
{
    // This edits the triangle list of each edge, so a caller walking such a list has to walk a
    // copy.
    for (StlTriangleEdge* e : edges)
        e->unlinkTriangle(this);
    removed = true;
}

// ---- progress ----

ProgressHelper::ProgressHelper(ProgressReporter* p, int total_) : progress(p), total(total_)
{
    if (progress) {
        // A pass is worth 100 units, matching the sum of STEPS.
        progress->setTotal(total * 100);
        progress->setCount(0);
    }
}

void ProgressHelper::update()
{
    if (!progress)
        return;
    // Once set, the flag stays set, and the reporter is not asked again.
    if (!cancelled)
        cancelled = progress->wasCancelled();
    int before = 0;
    for (int s = 0; s < stage; ++s)
        before += STEPS[s];
    // The fraction also works counting down: start 1000, end 100 and current 550 give -450 / -900
    // = 0.5, which in stage 2 of the first pass reports 10 + 20 + 35 = 65. An empty range counts
    // as finished and avoids dividing by zero.
    const double f = end == start ? 1.0 : (current - start) / (end - start);
    progress->setCount(pass * 100 + before + int(f * STEPS[stage]));
}

void ProgressHelper::nextPass()
{
    ++pass;
    stage = 0;
    start = 0;
    end = 1;
    current = 0;
    update();
}

// ---- the linked mesh ----

StlUtil::StlUtil() = default;

StlUtil::~StlUtil()
{
    deleteLists();
}

void StlUtil::deleteLists()
{
    // Everything owned goes at once, so pointers obtained earlier from insert or find, or taken
    // from edgeList, are invalid afterwards.
    triangleList.clear();
    edgeList.clear();
    edgeStore.clear();
    vertices.clear();
}

StlVertex* StlUtil::insert(const P3& p)
{
    // Vertices match only on exactly equal coordinates. The position is the map key, so a vertex
    // must never be moved in place; a collapse inserts a new one instead. Vertices left without
    // edges remain in the map until deleteLists.
    auto& slot = vertices[Key(p.x, p.y, p.z)];
    if (!slot) {
        slot = std::make_unique<StlVertex>();
        slot->x = p.x;
        slot->y = p.y;
        slot->z = p.z;
    }
    return slot.get();
}

StlVertex* StlUtil::find(const P3& p) const
{
    const auto it = vertices.find(Key(p.x, p.y, p.z));
    return it == vertices.end() ? nullptr : it->second.get();
}

StlTriangleEdge* StlUtil::edgeBetween(StlVertex* a, StlVertex* b, bool* reversed)
{
    // Searching the edges of one end is enough, because a live edge is listed at both. If the
    // first triangle creates a to b, a neighbour walking b to a gets the same edge with reversed
    // set, and corner() then reads vertexB as its starting corner.
    for (StlTriangleEdge* e : a->edges) {
        if (e->removed)
            continue;
        if (e->vertexA == a && e->vertexB == b) {
            *reversed = false;
            return e;
        }
        if (e->vertexA == b && e->vertexB == a) {
            *reversed = true;
            return e;
        }
    }
    edgeStore.push_back(std::make_unique<StlTriangleEdge>(a, b));
    StlTriangleEdge* e = edgeStore.back().get();
    edgeList.push_back(e);
    a->edges.push_back(e);
    b->edges.push_back(e);
    *reversed = false;
    return e;
}

unsigned StlUtil::appendTriangles(const QList<StlFile::Facet>& facets, ProgressHelper* progress)
{
    unsigned i = 0;
    for (const StlFile::Facet& f : facets) {
        if (progress) {
            progress->current = i;
            progress->update();
        }
        ++i;
        // A corner that is no number cannot be ordered by position.
        if (!std::isfinite(f.corner1.x + f.corner1.y + f.corner1.z + f.corner2.x + f.corner2.y + f.corner2.z
                           + f.corner3.x + f.corner3.y + f.corner3.z))
            continue;
        StlVertex* a = insert(f.corner1);
        StlVertex* b = insert(f.corner2);
        StlVertex* c = insert(f.corner3);
        // Two equal corners would make an edge from a vertex to itself.
        if (a == b || b == c || c == a)
            continue;
        auto t = std::make_unique<StlTriangle>();
        StlVertex* corners[3] = {a, b, c};
        for (int k = 0; k < 3; ++k) {
            t->edges[k] = edgeBetween(corners[k], corners[(k + 1) % 3], &t->reversed[k]);
            t->edges[k]->triangles.push_back(t.get());
        }
        // The plane comes from the corners in their winding order; the normal given with the facet
        // is not used.
        const Plane3d plane(a->point(), b->point(), c->point());
        t->normal = P3(plane.a, plane.b, plane.c);
        t->offset = plane.d;
        triangleList.push_back(std::move(t));
    }
    // Counts the facets handed in, including those skipped above; triangleCount tells how many
    // were linked.
    return unsigned(facets.size());
}

void StlUtil::sortEdges()
{
    // Equal costs keep their earlier order, so the same input collapses in the same sequence.
    // Removed edges are sorted along with the others.
    std::stable_sort(edgeList.begin(), edgeList.end(),
                     [](const StlTriangleEdge* a, const StlTriangleEdge* b) { return a->cost < b->cost; });
}

void StlUtil::computeEdgeCosts()
{
    for (StlTriangleEdge* e : edgeList) {
        if (e->removed)
            continue;
        // Both quadrics have to be filled before computeCost, which adds them up.
        e->vertexA->computeErrorQuadric();
        e->vertexB->computeErrorQuadric();
        e->computeCost();
    }
    sortEdges();
}

void StlUtil::updateVertexCost(StlVertex* v)
{
    // Works from the stored quadrics without recomputing them, so the error summed up by earlier
    // collapses is kept. It changes costs but not the order of edgeList.
    for (StlTriangleEdge* e : v->edges)
        if (!e->removed)
            e->computeCost();
}

bool StlUtil::checkEdge(StlTriangleEdge* edge)
{
    if (edge->removed)
        return false;
    StlVertex* A = edge->vertexA;
    StlVertex* B = edge->vertexB;
    // collapseEdge places the merged vertex through insert, which would return this other vertex
    // and weld unrelated parts of the mesh together.
    if (StlVertex* at = find(edge->position); at && at != A && at != B)
        return false;
    // An edge on an open border has one triangle and is never collapsed. The loop below extends
    // this to edges whose triangles touch a border or an edge shared by more than two.
    if (edge->triangles.size() != 2)
        return false;
    for (StlTriangle* t : edge->triangles)
        for (StlTriangleEdge* e : t->edges)
            if (e->triangles.size() != 2)
                return false;
    // Link condition: the ends may share no neighbour but the apexes.
    std::set<StlVertex*> marked;
    for (StlTriangleEdge* e : A->edges)
        if (!e->removed && e != edge)
            marked.insert(e->vertexA == A ? e->vertexB : e->vertexA);
    // This leaves A's neighbours outside the two triangles. If B also reaches one of them, the
    // collapse would leave two separate edges between it and the merged vertex.
    for (StlTriangle* t : edge->triangles)
        for (int k = 0; k < 3; ++k)
            marked.erase(t->corner(k));
    for (StlTriangleEdge* e : B->edges)
        if (!e->removed && e != edge && marked.count(e->vertexA == B ? e->vertexB : e->vertexA))
            return false;
    // Fold-over: no triangle around either end may turn over.
    auto flips = [&](StlVertex* v, StlVertex* other) {
        for (StlTriangleEdge* e : v->edges) {
            for (StlTriangle* t : e->triangles) {
                // Triangles holding both ends disappear in the collapse, so their orientation does
                // not matter.
                if (t->v1() == other || t->v2() == other || t->v3() == other)
                    continue;
                for (StlTriangleEdge* opposite : t->edges) {
                    if (opposite->vertexA == v || opposite->vertexB == v)
                        continue;
                    const P3 ea = opposite->vertexA->point(), eb = opposite->vertexB->point();
                    // This plane stands on the edge opposite v, along the triangle's normal. The
                    // old corner and the new position must not lie on different sides: values 2
                    // and -1 give -2, a flip.
                    const Plane3d side(ea, eb, ea + t->normal);
                    if (planeAt(side, v->point()) * planeAt(side, edge->position) < 0)
                        return true;
                    break;
                }
            }
        }
        return false;
    };
    return !flips(A, B) && !flips(B, A);
}

int StlUtil::collapseTriangles(StlTriangleEdge* edge)
{
    // A copy, because removing the triangles edits edge->triangles during the loop.
    const std::vector<StlTriangle*> list = edge->triangles;
    int count = 0;
    for (StlTriangle* t : list) {
        if (t->removed) {
            edge->unlinkTriangle(t);
            continue;
        }
        ++count;
        const int s = t->whichEdge(edge) - 1;
        // Once the ends of the collapsed edge merge, e2 and e3 join the same two vertices, so e2
        // survives and takes over e3's triangles.
        StlTriangleEdge* e2 = t->edges[(s + 1) % 3];
        StlTriangleEdge* e3 = t->edges[(s + 2) % 3];
        StlVertex* apex = (e2->vertexA == e3->vertexA || e2->vertexA == e3->vertexB) ? e2->vertexA : e2->vertexB;
        // The dying triangle must leave both edges before e3's list is copied, or it would be
        // carried over to e2.
        e2->unlinkTriangle(t);
        e3->unlinkTriangle(t);
        // The edges run in opposite directions if the apex is vertexA of only one of them. With e2
        // from apex to A and e3 from B to apex, a triangle that used e3 forwards must use e2
        // reversed to keep its corners in order.
        const bool flip = (e2->vertexA == apex) != (e3->vertexA == apex);
        const std::vector<StlTriangle*> moving = e3->triangles;
        for (StlTriangle* u : moving) {
            const int k = u->whichEdge(e3) - 1;
            if (k < 0)
                continue;
            u->edges[k] = e2;
            if (flip)
                u->reversed[k] = !u->reversed[k];
            e2->triangles.push_back(u);
        }
        e3->triangles.clear();
        // Runs while e3 still has its old ends, which is why collapseTriangles comes before
        // collapseEdge.
        e3->setRemoved();
        t->setRemoved();
    }
    return count;
}

StlVertex* StlUtil::collapseEdge(StlTriangleEdge* edge)
{
    StlVertex* A = edge->vertexA;
    StlVertex* B = edge->vertexB;
    double sum[10];
    // Summed before anything is written, since the merged vertex may turn out to be A or B itself.
    for (int i = 0; i < 10; ++i)
        sum[i] = A->errorQuadric[i] + B->errorQuadric[i];
    StlVertex* merged = insert(edge->position);
    for (StlVertex* end : {A, B}) {
        if (merged == end)
            continue;
        // Copied because unlinkEdge shortens end->edges during the walk.
        const std::vector<StlTriangleEdge*> moving = end->edges;
        for (StlTriangleEdge* e : moving) {
            if (e == edge || e->removed)
                continue;
            if (e->vertexA == end)
                e->vertexA = merged;
            else
                e->vertexB = merged;
            end->unlinkEdge(e);
            merged->edges.push_back(e);
        }
    }
    // The edge was skipped above and still points to A and B, so both lose it here, including the
    // one that may live on as the merged vertex.
    edge->setRemoved();
    // The sum replaces a fresh computation, so the merged vertex still remembers the planes of the
    // triangles that are gone.
    std::copy(std::begin(sum), std::end(sum), merged->errorQuadric);
    return merged;
}

void StlUtil::simplify(unsigned target, double maxCost, ProgressHelper* progress)
{
    long remaining = long(triangleList.size());
    // Counted in edges tried: 1200 triangles re-sort after every 60. Below 20 triangles this is 0,
    // which the counter never equals, so the first order is kept throughout.
    const long resortEvery = remaining / 20;
    computeEdgeCosts();
    // A separate copy, so that sortEdges can reorder edgeList while this one is being walked.
    std::vector<StlTriangleEdge*> work = edgeList;
    long counter = 0;
    for (;;) {
        for (StlTriangleEdge* e : work) {
            if (remaining <= long(target))
                break;
            // Skips instead of stopping, because costs change after a sort and a cheaper edge may
            // still follow.
            if (e->cost > maxCost || e->cost == DBL_MAX)
                continue;
            if (checkEdge(e)) {
                remaining -= collapseTriangles(e);
                updateVertexCost(collapseEdge(e));
            } else {
                // Sets a refused or already removed edge aside. A live one gets a new chance when
                // a collapse beside it makes updateVertexCost overwrite this value.
                e->cost = DBL_MAX;
            }
            if (++counter == resortEvery) {
                sortEdges();
                // Replacing the list invalidates the loop over it, hence the break; the next round
                // starts from the cheapest edge.
                work = edgeList;
                counter = 0;
                break;
            }
        }
        if (remaining <= long(target) || work.empty() || work.front()->cost > maxCost
            || work.front()->cost == DBL_MAX)
            return;
        if (progress) {
            // Cancelling takes effect only here, between rounds, and leaves a valid but partly
            // reduced mesh.
            if (progress->cancelled)
                return;
            progress->current = double(remaining);
            progress->update();
        }
    }
}

StlShape StlUtil::toStlShape() const
{
    StlShape out;
    for (const auto& t : triangleList) {
        if (t->removed)
            continue;
        const P3 a = t->v1()->point(), b = t->v2()->point(), c = t->v3()->point();
        // Collapses can leave triangles without area, which are dropped here.
        if (a == b || b == c || c == a || crossProduct(a, b, c) == P3(0, 0, 0))
            continue;
        StlFile::Facet f;
        f.normal = t->normal;
        f.corner1 = a;
        f.corner2 = b;
        f.corner3 = c;
        out.append(f);
    }
    return out;
}

StlShape StlUtil::simplify(const StlShape& shape)
{
    deleteLists();
    appendTriangles(shape.facets, nullptr);
    // The tenth is taken from the linked triangles, not from the facets given: 1200 become a
    // target of 120. DBL_MAX sets no limit on the error.
    simplify(unsigned(double(triangleList.size()) * 0.1), DBL_MAX, nullptr);
    StlShape out = toStlShape();
    deleteLists();
    return out;
}

StlShape StlUtil::fromPattern(const Pattern& pattern, ProgressReporter* reporter, double maxError, unsigned target)
{
    deleteLists();
    const Pattern::Data* data = pattern.data;
    // A square needs four samples, so a single row or column has no surface.
    if (!data || !data->hasSamples() || data->width() < 2 || data->height() < 2)
        return StlShape();
    const int width = data->width(), height = data->height();
    const double resolution = data->resolution > 0 ? data->resolution : 128;
    const float k = data->depth > 0 ? data->rise / float(data->depth) : 0.0f;
    // At least one row per band, however wide the pattern.
    const int rowsPerBand = std::max(1, 163840 / width);
    // Rounded up. With 9 rows and 4 rows per band this gives 3 bands, covering rows 0 to 4, 4 to 8
    // and 8 to 8; the last holds no squares and passes through empty.
    const int bands = (height + rowsPerBand - 1) / rowsPerBand;
    if (maxError < 0)
        maxError = 0.5 / resolution;
    // Quadric costs are sums of squared distances, so the limit is squared too.
    const double maxCost = maxError * maxError;
    if (target == 0)
        target = 1;
    // One pass for each band and one for the joined mesh.
    ProgressHelper progress(reporter, bands + 1);
    const uint16_t* H = data->heights.get();
    auto point = [&](int r, int c) {
        return P3(c / resolution, r / resolution, double(H[size_t(r) * size_t(width) + size_t(c)]) * k);
    };
    auto normalOf = [](const P3& a, const P3& b, const P3& c) {
        const Plane3d pl(a, b, c);
        return P3(pl.a, pl.b, pl.c);
    };

    // Each band is meshed and reduced on its own; the reduced bands are
    // kept with single-precision corners (as a binary STL would keep them),
    // so that the rows two bands share meet again exactly.
    std::vector<QList<StlFile::Facet>> parked;
    qsizetype total = 0;
    for (int i = 0; i < bands && !progress.cancelled; ++i) {
        deleteLists();
        const int r0 = i * rowsPerBand;
        // The end row is also the first row of the next band, so no strip of squares is missing
        // between them.
        const int r1 = i == bands - 1 ? height - 1 : r0 + rowsPerBand;
        QList<StlFile::Facet> facets;
        progress.stage = 0;
        progress.start = r0;
        progress.end = r1;
        for (int r = r0; r < r1; ++r) {
            progress.current = r;
            progress.update();
            for (int c = 0; c + 1 < width; ++c) {
                const uint16_t h00 = H[size_t(r) * width + c], h01 = H[size_t(r) * width + c + 1];
                const uint16_t h10 = H[size_t(r + 1) * width + c], h11 = H[size_t(r + 1) * width + c + 1];
                const P3 p00 = point(r, c), p01 = point(r, c + 1), p10 = point(r + 1, c), p11 = point(r + 1, c + 1);
                StlFile::Facet f;
                // A triangle whose three samples are all zero is left out, so the ground around a
                // relief is not meshed. Both triangles of a square wind the same way and walk the
                // shared diagonal in opposite directions.
                if (h00 || h01 || h11) {
                    f.corner1 = p11;
                    f.corner2 = p01;
                    f.corner3 = p00;
                    f.normal = normalOf(p00, p01, p11);
                    facets.append(f);
                }
                if (h00 || h10 || h11) {
                    f.corner1 = p00;
                    f.corner2 = p10;
                    f.corner3 = p11;
                    f.normal = normalOf(p11, p10, p00);
                    facets.append(f);
                }
            }
        }
        progress.stage = 1;
        progress.start = 0;
        progress.end = double(facets.size());
        appendTriangles(facets, &progress);
        progress.stage = 2;
        progress.start = progress.current = double(triangleList.size());
        // Simplifying counts down from the triangle count to this band's share. The division may
        // give 0, as with target 1 and 3 bands, and then only the error limit and checkEdge stop
        // the reduction.
        progress.end = double(target / unsigned(bands));
        simplify(target / unsigned(bands), maxCost, &progress);
        QList<StlFile::Facet> band = toStlShape().facets;
        for (StlFile::Facet& f : band)
            for (P3* p : {&f.normal, &f.corner1, &f.corner2, &f.corner3})
                *p = P3(float(p->x), float(p->y), float(p->z));
        total += band.size();
        parked.push_back(std::move(band));
        progress.nextPass();
    }
    deleteLists();
    if (progress.cancelled)
        return StlShape();
    QList<StlFile::Facet> merged;
    merged.reserve(total);
    for (const QList<StlFile::Facet>& band : parked)
        merged.append(band);
    parked.clear();

    // The joined mesh has no meshing stage, so its pass starts at linking.
    progress.stage = 1;
    progress.start = 0;
    progress.end = double(merged.size());
    // Equal corners from neighbouring bands become one vertex here, which closes the seams and
    // lets the last reduction work across them.
    appendTriangles(merged, &progress);
    progress.stage = 2;
    progress.start = progress.current = double(triangleList.size());
    progress.end = target;
    simplify(target, maxCost, &progress);
    StlShape result = toStlShape();
    progress.nextPass();
    deleteLists();
    // A cancel during the last reduction leaves a partly reduced mesh, which is discarded.
    if (progress.cancelled)
        return StlShape();
    // Centring comes first, so that mirroring leaves the shape around the origin. The mirror is
    // needed because row numbers grow downwards in the picture while y points up.
    result.centerObject();
    result.transform(TransformMatrix::factory(TransformMatrix::MatrixType::MirrorY));
    result.name = pattern.name;
    return result;
}

} // namespace stl
