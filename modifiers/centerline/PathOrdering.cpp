// Ordering V-bit chains into tool paths with few lifts.
#include "modifiers/centerline/PathTools.h"

#include "modifiers/centerline/EndGrid.h"

#include "modifiers/voronoi/FixedPoint.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <vector>

using MPoint = QelMath::Point3d;
using Voronoi::CenterlineSegment;
using Voronoi::ChainList;
using Voronoi::SegmentChain;

namespace {

// Chain ends closer than this share one endpoint.
const double linkDistance = 0.01;
// A chain starting farther than this from the tool starts a new path.
const double liftDistance = 0.5;
// Steps of one move beyond this mean a move far off any board.
const double maxMoveSteps = 1 << 24;

} // namespace

// The first chain leaves the endpoint free. Any later one clears freeEnd for good, and carving
// chains does not set it again, so the flag tells how many ends met here, not how many are left.
void PathTools::EndPoint::addChain(SegmentChain* chain)
{
    pending.append(chain);
    if (pending.size() != 1)
        freeEnd = false;
}

void PathTools::EndPoint::useChain(SegmentChain* chain)
{
    pending.removeOne(chain);
    carved.append(chain);
}

// Puts points one grid step apart along the line and then b itself. The start a is not put. With
// scale 4, a move of 0.9 units has L = 3.6, so three stepped points and b. A move shorter than one
// step puts b alone; for a zero length the divisions by L give no usable numbers, but n is 0 and
// they go unused.
void PathTools::pathMove(Path* path, const MPoint& a, const MPoint& b, bool exact)
{
    const double L = a.distanceTo(b) * path->scale();
    // Written as a negated <= so that a NaN length throws too. The check must come before the
    // cast, since converting an out-of-range double to unsigned is undefined.
    if (!(L <= maxMoveSteps))
        throw Voronoi::Error(QStringLiteral("The outline is too large to carve along its centreline"));
    const unsigned n = unsigned(L);
    const double dx = (b.x - a.x) / L, dy = (b.y - a.y) / L, dz = (b.z - a.z) / L;
    auto put = [&](double x, double y, double z) {
        path->put(x, y, !exact && z <= HOVER_Z ? HOVER_Z : z);
    };
    double x = a.x, y = a.y, z = a.z;
    for (unsigned i = 0; i < n; ++i) {
        x += dx;
        y += dy;
        z += dz;
        put(x, y, z);
    }
    put(b.x, b.y, b.z);
}

// Needs a point already in the path, and does nothing on an empty one. Depths go in as they are,
// without pathMove's HOVER_Z floor. From depth 2 to 0.5 at scale 4 the step is 0.25, giving six
// stepped points, and the last put lands on z whatever rounding the sum gathered.
void PathTools::rampZ(Path* path, double z)
{
    double x, y, z0;
    if (!PathIterator(path).last(x, y, z0))
        return;
    const double s = 1.0 / path->scale();
    const double n = std::trunc(std::fabs(z0 - z) / s);
    if (!(n <= maxMoveSteps))
        throw Voronoi::Error(QStringLiteral("The outline is too large to carve along its centreline"));
    const double step = z0 >= z ? -s : s;
    double depth = z0;
    for (int i = 0; i < int(n); ++i) {
        depth += step;
        path->put(x, y, depth);
    }
    path->put(x, y, z);
}

// The list runs from the dead end to the branch to resume at. For each neighbouring pair, the
// first chain carved at both endpoints is followed, so the tool stays within grooves already cut.
void PathTools::pathBackTrack(Path* path, const QList<EndPoint*>& list, const EndMap& ends)
{
    Path hover(path->scale());
    for (int i = 1; i < list.size(); ++i) {
        const EndPoint* previous = list[i - 1];
        const EndPoint* next = list[i];
        SegmentChain* link = nullptr;
        for (SegmentChain* c : previous->carved)
            if (next->carved.contains(c)) {
                link = c;
                break;
            }
        if (!link)
            continue;
        auto hovering = [](MPoint p) {
            p.z = HOVER_Z;
            return p;
        };
        const auto it = ends.find(link);
        const QList<CenterlineSegment>& segs = link->segments();
        // The chain may have been carved in either direction, so its recorded end decides: if next
        // is that end, the segments run forwards, otherwise backwards.
        if (it != ends.end() && it->second.end == next) {
            MPoint from = hovering(link->startPoint());
            for (const CenterlineSegment& s : segs) {
                pathMove(&hover, from, hovering(s.end), false);
                from = hovering(s.end);
            }
        } else {
            MPoint from = hovering(link->endPoint());
            for (auto s = segs.crbegin(); s != segs.crend(); ++s) {
                pathMove(&hover, from, hovering(s->start), false);
                from = hovering(s->start);
            }
        }
    }
    // The order matters: rise where the tool stands, travel at HOVER_Z, then sink at the last
    // hover point to the branch's depth.
    rampZ(path, HOVER_Z);
    path->append(hover);
    rampZ(path, list.back()->point.z);
}

PathList PathTools::outputPaths(const ChainList& chains, int scale, MPoint* last)
{
    // Held by pointer so that an EndPoint keeps its address while the vector grows; ends and the
    // walking stack keep raw pointers to them. An endpoint's index is also its owner number in the
    // grid.
    std::vector<std::unique_ptr<EndPoint>> endpoints;
    EndMap ends;

    // Linking: ends closer than linkDistance share one endpoint, and are
    // snapped onto it. Each end looks at the endpoints made so far, in the
    // order they were made, among those near it.
    EndGrid grid;
    std::vector<int> nearS, nearE, near;
    for (const auto& owned : chains) {
        SegmentChain* chain = owned.get();
        if (chain->isEmpty())
            continue;
        // Copies taken before any snapping, so both tests below use the chain's original ends.
        const MPoint S = chain->startPoint(), E = chain->endPoint();
        // The grid promises only ends nearer than one unit, so linkDistance must stay below that.
        // Both results are sorted, as set_union needs, and the merged list keeps the order of
        // making.
        grid.near(S, nearS);
        grid.near(E, nearE);
        near.clear();
        std::set_union(nearS.begin(), nearS.end(), nearE.begin(), nearE.end(), std::back_inserter(near));
        EndPoint* atStart = nullptr;
        EndPoint* atEnd = nullptr;
        for (int i : near) {
            EndPoint* ep = endpoints[size_t(i)].get();
            if (atStart && atEnd)
                break;
            // The first endpoint within linkDistance wins, not the nearest: number 3 at 0.009 is
            // taken before number 5 at 0.001. The else keeps one endpoint from serving both ends,
            // so a closed chain gets two endpoints, which lets its direction be told from them.
            if (!atStart && ep->point.xyDistanceTo(S) < linkDistance) {
                atStart = ep;
                chain->setStart(ep->point);
            } else if (!atEnd && ep->point.xyDistanceTo(E) < linkDistance) {
                atEnd = ep;
                chain->setEnd(ep->point);
            }
        }
        if (!atStart) {
            endpoints.push_back(std::make_unique<EndPoint>(S));
            atStart = endpoints.back().get();
            grid.add(S, int(endpoints.size()) - 1);
        }
        if (!atEnd) {
            endpoints.push_back(std::make_unique<EndPoint>(E));
            atEnd = endpoints.back().get();
            grid.add(E, int(endpoints.size()) - 1);
        }
        ends[chain] = Ends{atStart, atEnd};
        atStart->addChain(chain);
        atEnd->addChain(chain);
    }

    // Walking.
    PathList result;
    auto path = std::make_unique<Path>(scale);
    MPoint position = *last;
    std::vector<EndPoint*> stack;
    // Closes the current path, hands it to the result and starts an empty one, so that path is
    // never null while walking.
    auto lift = [&] {
        // An empty path has nothing to lift from: it simply goes on.
        if (path->isEmpty())
            return;
        path->end();
        result.append(path.release());
        path = std::make_unique<Path>(scale);
    };
    for (;;) {
        // Start at the nearest free end with chains left, else at the
        // nearest endpoint with chains left.
        EndPoint* current = nullptr;
        double best = INFINITY;
        bool bestFree = false;
        for (const auto& ep : endpoints) {
            if (ep->pending.isEmpty())
                continue;
            const double d = ep->point.xyDistanceTo(position);
            // A free end beats a branch at any distance; distance counts only between two of the
            // same kind. A free end at 80 replaces a branch at 2, and is replaced in turn by a
            // free end at 30.
            if ((ep->freeEnd && !bestFree) || (ep->freeEnd == bestFree && d < best)) {
                current = ep.get();
                best = d;
                bestFree = ep->freeEnd;
            }
        }
        if (!current)
            break;
        // Follows chains from endpoint to endpoint until nothing reachable through the stack is
        // pending. Both ways out leave the stack empty, so the next start does not retrace into an
        // earlier walk.
        for (;;) {
            SegmentChain* chain = current->pending.front();
            // The shortest chain goes first, the earlier one on a tie, so short side branches are
            // done before the walk leaves along a long one.
            for (SegmentChain* c : current->pending)
                if (c->length() < chain->length())
                    chain = c;
            // The chain is removed here at the near end and below at the far end. Both are needed,
            // or it would be carved again from the other side.
            current->useChain(chain);
            // A free end has no other chain to come back for, so only shared endpoints go on the
            // stack.
            if (!current->freeEnd)
                stack.push_back(current);
            const Ends& e = ends[chain];
            const QList<CenterlineSegment>& segs = chain->segments();
            EndPoint* other;
            if (e.start == current) {
                if (chain->startPoint().xyDistanceTo(position) > liftDistance)
                    lift();
                MPoint from = chain->startPoint();
                for (const CenterlineSegment& s : segs) {
                    pathMove(path.get(), from, s.end, false);
                    from = s.end;
                }
                other = e.end;
            } else {
                if (chain->endPoint().xyDistanceTo(position) > liftDistance)
                    lift();
                MPoint from = chain->endPoint();
                for (auto s = segs.crbegin(); s != segs.crend(); ++s) {
                    pathMove(path.get(), from, s->start, false);
                    from = s->start;
                }
                other = e.start;
            }
            other->useChain(chain);
            // Kept in step with the tool so that the caller can pass *last on as the next starting
            // position.
            position = *last = other->point;
            if (!other->pending.isEmpty()) {
                current = other;
                continue;
            }
            if (stack.empty())
                break;
            // A dead end: hover back to the nearest branch with chains left.
            QList<EndPoint*> retrace{other};
            EndPoint* popped = nullptr;
            // Endpoints with nothing left are popped too but stay in retrace, because the hover
            // path has to pass through them to reach the branch.
            while (!stack.empty()) {
                popped = stack.back();
                stack.pop_back();
                retrace.append(popped);
                if (!popped->pending.isEmpty())
                    break;
            }
            if (!popped || popped->pending.isEmpty())
                break;
            // The two marks bracket the retrace; readers of the path take them in pairs.
            path->setMark(0);
            pathBackTrack(path.get(), retrace, ends);
            path->setMark(0);
            current = popped;
            position = *last = popped->point;
        }
    }
    // The last path is handed over even when nothing was put in it.
    path->end();
    result.append(path.release());
    return result;
}
