// Shaping the centreline chains of one group into V-bit chains.
#include "modifiers/centerline/PathTools.h"

#include "modifiers/centerline/EndGrid.h"

#include "bits/Bit.h"
#include "modifiers/voronoi/FixedPoint.h"
#include "relief/vector/SplineData.h"

#include <cmath>

using QelMath::Point2d;
using MPoint = QelMath::Point3d;
using Voronoi::CenterlineSegment;
using Voronoi::ChainList;
using Voronoi::SegmentChain;

namespace {

// More pieces than this for one circle or arc means an outline far larger
// than any board: refused rather than filling memory.
const double maxPieces = 1 << 22;

int pieceCount(double n)
{
    // Written as a negation so that NaN is refused too. The test comes before the cast, because
    // converting a double beyond int's range is undefined.
    if (!(n <= maxPieces))
        throw Voronoi::Error(QStringLiteral("The outline is too large to carve along its centreline"));
    return int(n);
}

Point2d xy(const MPoint& p)
{
    return Point2d(p.x, p.y);
}

// Where the bit, at full depth, touches the outline at site s, seen from p.
MPoint offsetPoint(const Point2d& s, const MPoint& p, double R, double D)
{
    const double dx = p.x - s.x, dy = p.y - s.y;
    const double len = std::sqrt(dx * dx + dy * dy);
    // The point lies R from s on the way to p: with s at (0, 0), p at (30, 40) and R 10 it is (6,
    // 8). The points must differ, since len divides.
    return MPoint(s.x + R * dx / len, s.y + R * dy / len, D);
}

} // namespace

// Half the bit's width in outline units. It is compared directly with a centreline point's z: up
// to this value one pass cuts the stroke, beyond it the stroke needs a pass along each side.
double PathTools::bitRadius(Bit* bit)
{
    return double(bit->width()) * SplineData::BIT_UPI * 0.5;
}

// Takes half a stroke's width in outline units, asks the bit in inches and scales the answer back.
// The caller must be ready for the throw, which ends the whole path building in
// CenterlinePointPath::getPaths.
double PathTools::depthAt(Bit* bit, double z)
{
    const float d = bit->findDepth(z / SplineData::BIT_UPI);
    // The negated test rejects NaN as well as negative depths.
    if (!(d >= 0))
        throw Voronoi::Error(QStringLiteral("Bit \"%1\" has no depth for a stroke %2 inches wide")
                                 .arg(bit->name.simplified())
                                 .arg(2 * z / SplineData::BIT_UPI, 0, 'g', 4));
    return SplineData::BIT_UPI * double(d);
}

// Runs the stages in a fixed order: cutting at the bit's radius comes first because addPathDepth
// takes each piece as wholly narrow or wholly wide. An empty list is no circle, so it passes
// through the second branch and yields an empty result.
PathList PathTools::genPaths(ChainList chains, int scale, Bit* bit, MPoint* last)
{
    const double R = bitRadius(bit);
    ChainList work = divideAtRadius(chains, R);
    chains.clear();
    ChainList result;
    if (isCircle(work)) {
        result = genCircle(work, bit);
    } else {
        work = connectNearbyEndpoints(work);
        // Ends are counted after joining, so that an end swallowed by a join no longer counts as a
        // free one.
        result = addPathDepth(work, countEndpoints(work), bit);
    }
    return outputPaths(result, scale, last);
}

// Returns new chains in which no piece has z above r at one end and below it at the other. The
// input chains are left as they are.
ChainList PathTools::divideAtRadius(const ChainList& chains, double r)
{
    ChainList result;
    for (const auto& chain : chains) {
        auto out = std::make_unique<SegmentChain>();
        for (const CenterlineSegment& s : chain->segments()) {
            // A piece whose sites are nearly in line with it runs into a
            // corner, not along the stroke.
            const double h = s.site1.distanceTo(s.site2) / 2;
            const Point2d sitesMid = QelMath::midPoint(s.site1, s.site2);
            const Point2d mid((s.start.x + s.end.x) / 2, (s.start.y + s.end.y) / 2);
            // With sites 20 apart, h is 10: a piece whose middle is 100 from the sites' middle
            // gives 5.7 degrees and stays, one 120 away gives 4.8 and is dropped. A piece right
            // between its sites gives 90.
            const double angle = std::fabs(std::atan2(h, sitesMid.distanceTo(mid))) * 180 / M_PI;
            if (angle < 5)
                continue;
            // An end exactly at r counts as the narrow side, matching the E.z > R test in
            // addPathDepth. Since the ends lie on different sides, their z values differ and the
            // division below is never by zero.
            if ((s.start.z > r && r >= s.end.z) || (s.end.z > r && r >= s.start.z)) {
                const double t = (r - s.start.z) / (s.end.z - s.start.z);
                // For z running from 30 to 10 and r 25, t is 0.25, a quarter of the way along. The
                // point gets r itself as its z, not an interpolated value whose rounding could put
                // it on the wrong side.
                const MPoint p(s.start.x + (s.end.x - s.start.x) * t, s.start.y + (s.end.y - s.start.y) * t, r);
                CenterlineSegment first = s, second = s;
                first.end = p;
                second.start = p;
                out->append(first);
                out->append(second);
            } else {
                out->append(s);
            }
        }
        // Later stages read a chain's start and end points, so one that lost all its pieces must
        // not get through.
        if (!out->isEmpty())
            result.push_back(std::move(out));
    }
    return result;
}

// Takes the deepest centreline point as the centre and its z as the radius, then checks that every
// site lies about that far away. Radius and distances together may spread by one unit: z 50 with
// sites from 49.6 to 50.5 passes, a further site at 51.1 fails.
bool PathTools::isCircle(const ChainList& chains)
{
    // The depth of -1 lets even a point of depth 0 replace this start value.
    MPoint deepest(0, 0, -1);
    bool any = false;
    for (const auto& chain : chains)
        for (const CenterlineSegment& s : chain->segments()) {
            any = true;
            const MPoint& p = s.start.z > s.end.z ? s.start : s.end;
            if (p.z > deepest.z)
                deepest = p;
        }
    // Without any piece there is no centre to measure from, and genCircle divides by the number of
    // chains.
    if (!any)
        return false;
    const Point2d centre = xy(deepest);
    double smallest = deepest.z, largest = deepest.z;
    for (const auto& chain : chains)
        for (const CenterlineSegment& s : chain->segments()) {
            const double d1 = centre.distanceTo(s.site1), d2 = centre.distanceTo(s.site2);
            smallest = std::min(smallest, std::min(d1, d2));
            largest = std::max(largest, std::max(d1, d2));
            if (largest - smallest > 1)
                return false;
        }
    return true;
}

namespace {

// The centre of the circle through the chains' sites that fits them best
// (least squares on x² + y² + Dx + Ey + F), or the deepest chain point
// when the sites fix no circle.
Point2d fittedCentre(const ChainList& chains)
{
    std::vector<Point2d> sites;
    MPoint deepest(0, 0, -1);
    for (const auto& c : chains)
        for (const CenterlineSegment& s : c->segments()) {
            sites.push_back(s.site1);
            sites.push_back(s.site2);
            for (const MPoint* q : {&s.start, &s.end})
                if (q->z > deepest.z)
                    deepest = *q;
        }
    double mx = 0, my = 0;
    for (const Point2d& p : sites)
        mx += p.x / double(sites.size()), my += p.y / double(sites.size());
    // Normal equations in coordinates about the mean, for their condition.
    double a[3][4] = {};
    for (const Point2d& p : sites) {
        // Each site gives one linear equation Dx + Ey + F = -(x² + y²). Summing the products of
        // its row with itself and with the right side builds the 3 by 3 system for D, E and F.
        const double x = p.x - mx, y = p.y - my, row[3] = {x, y, 1}, rhs = -(x * x + y * y);
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                a[i][j] += row[i] * row[j];
            a[i][3] += row[i] * rhs;
        }
    }
    // Gauss-Jordan elimination, taking the largest remaining entry of the column as pivot. It
    // clears the column above and below the diagonal, so each unknown is then its row's last entry
    // over its diagonal one.
    for (int col = 0; col < 3; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 3; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col]))
                pivot = r;
        // Sites all on one line, or no sites, leave a column without a usable pivot; the negated
        // test sends NaN the same way.
        if (!(std::fabs(a[pivot][col]) > 1e-9))
            return xy(deepest);
        std::swap(a[col], a[pivot]);
        for (int r = 0; r < 3; ++r) {
            if (r == col)
                continue;
            const double f = a[r][col] / a[col][col];
            for (int k = col; k < 4; ++k)
                a[r][k] -= f * a[col][k];
        }
    }
    // The circle's centre is (-D/2, -E/2) about the mean, which is added back here. D = -6 and E =
    // -8 put it 3 and 4 units past the mean.
    const Point2d centre(mx - a[0][3] / a[0][0] / 2, my - a[1][3] / a[1][1] / 2);
    return std::isfinite(centre.x) && std::isfinite(centre.y) ? centre : xy(deepest);
}

} // namespace

// Replaces all chains of a round outline by a single one. If the outline is wider than the bit,
// that is a ring at full depth; otherwise it is one short cut at the depth for its radius. The
// list must not be empty and each chain needs a piece, which isCircle and divideAtRadius see to.
ChainList PathTools::genCircle(const ChainList& chains, Bit* bit)
{
    const double R = bitRadius(bit);
    double zmax = -INFINITY;
    double sx = 0, sy = 0, ex = 0, ey = 0;
    for (const auto& chain : chains) {
        const MPoint& s = chain->startPoint();
        const MPoint& e = chain->endPoint();
        // The largest z at the chains' ends stands for the outline's radius.
        zmax = std::max(zmax, std::max(s.z, e.z));
        sx += s.x;
        sy += s.y;
        ex += e.x;
        ey += e.y;
    }
    const double n = double(chains.size());
    sx /= n;
    sy /= n;
    ex /= n;
    ey /= n;
    auto chain = std::make_unique<SegmentChain>();
    if (zmax > R) {
        const double D = depthAt(bit, R);
        // The circle's own centre, fitted to the outline samples the chains
        // lie between. The chains that survive on a large circle are few and
        // lie to one side, so their ends' mean is not it; nor is the deepest
        // point, which the samples' rounding moves by a fair part of a unit.
        const Point2d centre = fittedCentre(chains);
        // The bit's centre stays R inside the outline so that its edge just reaches it: an outline
        // of radius 40 and a bit of radius 25 give a ring of radius 15.
        const double rho = zmax - R;
        // Two pieces for each unit of circumference, so each is about half a unit long: rho 10
        // gives 125.66, cut to 125 pieces.
        const int pieces = pieceCount(std::trunc(2 * (2 * M_PI * rho)));
        const double step = 2 * M_PI / pieces;
        MPoint previous(centre.x + rho, centre.y, D);
        // The last step turns the full circle, which brings the ring back to its first point.
        for (int i = 1; i <= pieces; ++i) {
            const MPoint p(centre.x + rho * std::cos(i * step), centre.y + rho * std::sin(i * step), D);
            chain->append(CenterlineSegment(previous, p));
            previous = p;
        }
    } else {
        // The bit covers the whole width here, so the cut only runs from the mean of the starts to
        // the mean of the ends.
        const double d = depthAt(bit, zmax);
        chain->append(CenterlineSegment(MPoint(sx, sy, d), MPoint(ex, ey, d)));
    }
    ChainList result;
    result.push_back(std::move(chain));
    return result;
}

int PathTools::connectionTest(double a, double b, double s)
{
    const double A = a / s, B = b / s;
    if (std::isnan(A) || std::isnan(B))
        return 0;
    if (B < 0.1)
        return A > 0.3 ? 1 : A >= 0.2 ? 0 : -1;
    if (B < 0.3)
        return A > 0.7 ? 1 : (A >= 0.5 || A <= 0.1) ? 0 : -1;
    if (B < 0.5)
        return A > 0.8 ? 1 : (A >= 0.7 || A <= 0.2) ? 0 : -1;
    if (B < 1.0)
        return A > 1.0 ? 1 : (A >= 0.5 || A <= 0.3) ? 0 : -1;
    return 0;
}

// Grows each chain at both ends by neighbours until neither end finds one. The flag has two
// meanings: on the input chains it marks those already used up, so this call changes them, and on
// the result it marks specks, which addPathDepth skips.
ChainList PathTools::connectNearbyEndpoints(const ChainList& chains)
{
    // Only ends nearer than 1.0 can be taken or stop a search (a candidate
    // at 1.0 or beyond is always ignored): each search walks the chains
    // with an end near its point, in list order.
    EndGrid grid;
    for (int i = 0; i < int(chains.size()); ++i) {
        grid.add(chains[size_t(i)]->startPoint(), i);
        grid.add(chains[size_t(i)]->endPoint(), i);
    }
    std::vector<int> near;
    // The best chain to join at point p, or null; false when the search
    // there stops undecided.
    auto search = [&](const MPoint& p, const SegmentChain* last, SegmentChain** best, double* bestDistance) {
        grid.near(p, near);
        for (int i : near) {
            SegmentChain* b = chains[size_t(i)].get();
            // The chain that supplied this end would otherwise find itself at distance zero.
            if (b == last)
                continue;
            const double d = std::min(p.distanceTo(b->startPoint()), p.distanceTo(b->endPoint()));
            const int t = connectionTest(*bestDistance, d, 1.0);
            if (t == 1) {
                *best = b;
                *bestDistance = d;
            } else if (t == -1) {
                // Rivals about equally near suggest a fork, where a join would be arbitrary. The
                // caller then makes no join at this end, even if a best chain was already noted.
                return false;
            }
        }
        return true;
    };

    ChainList result;
    for (const auto& c : chains) {
        if (c->flag())
            continue;
        // The copy grows while the original keeps its ends, so the grid and the searches stay
        // valid.
        auto current = std::make_unique<SegmentChain>(*c);
        c->setFlag(true);
        const SegmentChain* lastStart = c.get();
        const SegmentChain* lastEnd = c.get();
        for (;;) {
            const MPoint S = current->startPoint(), E = current->endPoint();
            double bestS = 2.0, bestE = 2.0;
            SegmentChain* atStart = nullptr;
            SegmentChain* atEnd = nullptr;
            // Both searches finish before either join, so both work from the ends S and E as they
            // were at the start of the round.
            const bool searchS = search(S, lastStart, &atStart, &bestS);
            const bool searchE = search(E, lastEnd, &atEnd, &bestE);
            bool joined = false;
            if (searchS && bestS <= 1.0 && atStart && !atStart->flag()) {
                // If the neighbour's end is the nearer one it already leads into S and goes in as
                // it stands; otherwise it is turned round first.
                if (S.distanceTo(atStart->startPoint()) > S.distanceTo(atStart->endPoint()))
                    current->prepend(atStart);
                else
                    current->prependReversed(atStart);
                atStart->setFlag(true);
                lastStart = atStart;
                joined = true;
            }
            // The same chain may be the best at both ends, as when it closes a loop. Joining it at
            // the start has set its flag, so this test keeps it from being added twice.
            if (searchE && bestE <= 1.0 && atEnd && !atEnd->flag()) {
                if (E.distanceTo(atEnd->endPoint()) > E.distanceTo(atEnd->startPoint()))
                    current->append(atEnd);
                else
                    current->appendReversed(atEnd);
                atEnd->setFlag(true);
                lastEnd = atEnd;
                joined = true;
            }
            // Every round that goes on has flagged at least one more chain, so the loop must end.
            if (!joined)
                break;
        }
        // The output's flag is its own: set below for isolated chains only.
        current->setFlag(false);
        result.push_back(std::move(current));
    }
    // A short chain with no other chain's end near either of its ends is a
    // speck, not a stroke.
    EndGrid ends;
    // A second grid is needed because joining has changed which ends exist and where.
    for (int i = 0; i < int(result.size()); ++i) {
        ends.add(result[size_t(i)]->startPoint(), i);
        ends.add(result[size_t(i)]->endPoint(), i);
    }
    for (int i = 0; i < int(result.size()); ++i) {
        SegmentChain* c = result[size_t(i)].get();
        if (c->length() >= 1.0)
            continue;
        bool alone = true;
        for (const MPoint& mine : {c->startPoint(), c->endPoint()}) {
            ends.near(mine, near);
            for (int k : near) {
                const SegmentChain* o = result[size_t(k)].get();
                // A chain's own two ends do not count as neighbours. A chain 0.6 long whose
                // nearest foreign end is 1.4 away is flagged; at 0.9 away it stays.
                if (k != i && (mine.distanceTo(o->startPoint()) < 1.0 || mine.distanceTo(o->endPoint()) < 1.0))
                    alone = false;
            }
        }
        if (alone)
            c->setFlag(true);
    }
    return result;
}

// Counts how many chain ends meet at each position, leaving depth aside. A count of 1 is a free
// end; a chain that starts and ends on one position adds two there and so has none. Flagged specks
// are counted as well.
PathTools::Valence PathTools::countEndpoints(const ChainList& chains)
{
    Valence valence;
    for (const auto& c : chains) {
        ++valence[xy(c->startPoint())];
        ++valence[xy(c->endPoint())];
    }
    return valence;
}

// Walks each chain and switches between two states. Where z is at most R a single pass follows the
// centreline at the depth for that width; where it is more, a left and a right pass run at full
// depth, each R from its own site. With R 25 and z 40 they lie 15 either side of the centreline.
ChainList PathTools::addPathDepth(const ChainList& chains, const Valence& valence, Bit* bit)
{
    const double R = bitRadius(bit);
    // The full depth, asked of the bit only where a wide part needs it.
    double fullDepth = -1;
    auto D = [&] {
        if (fullDepth < 0)
            fullDepth = depthAt(bit, R);
        return fullDepth;
    };
    // Looks a point up without adding it, as the map's own index operator would.
    auto valenceOf = [&](const MPoint& p) {
        const auto it = valence.find(xy(p));
        return it == valence.end() ? 0u : it->second;
    };
    ChainList result;
    for (const auto& chain : chains) {
        if (chain->flag() || chain->isEmpty())
            continue;
        auto shallow = std::make_unique<SegmentChain>();
        auto left = std::make_unique<SegmentChain>();
        auto right = std::make_unique<SegmentChain>();
        const CenterlineSegment& first = chain->segments().front();
        const MPoint F = first.start;
        // At exactly R the offset points fall on F itself, because a centreline point lies z away
        // from its sites. Both passes then begin on the centreline.
        bool wide = F.z >= R;
        MPoint prevLeft, prevRight, prevCentre;
        // Where the edge passes of a chain that starts wide begin: the
        // rounded end at F joins these, even when narrow stretches follow.
        MPoint firstLeft, firstRight;
        if (wide) {
            prevLeft = offsetPoint(first.site1, F, R, D());
            prevRight = offsetPoint(first.site2, F, R, D());
            firstLeft = prevLeft;
            firstRight = prevRight;
        } else {
            prevCentre = MPoint(F.x, F.y, depthAt(bit, F.z));
        }
        for (const CenterlineSegment& s : chain->segments()) {
            const MPoint& E = s.end;
            if (E.z > R) {
                // The stroke widens here: the narrow pass ends, and both side passes start from
                // its last point, so that no gap is left between them.
                if (!shallow->isEmpty()) {
                    result.push_back(std::move(shallow));
                    shallow = std::make_unique<SegmentChain>();
                }
                MPoint o1 = offsetPoint(s.site1, E, R, D());
                MPoint o2 = offsetPoint(s.site2, E, R, D());
                const MPoint ls = wide ? prevLeft : prevCentre;
                const MPoint rs = wide ? prevRight : prevCentre;
                // Keep each pass on its own side of the stroke.
                if (xy(prevLeft).distanceTo(s.site1) > xy(prevLeft).distanceTo(s.site2))
                    std::swap(o1, o2);
                left->append(CenterlineSegment(ls, o1, s.site1, s.site2));
                right->append(CenterlineSegment(rs, o2, s.site1, s.site2));
                prevLeft = o1;
                prevRight = o2;
                wide = true;
                continue;
            }
            const MPoint e(E.x, E.y, depthAt(bit, E.z));
            // The stroke narrows here: both side passes run together at the centreline point e and
            // are finished, and the single pass goes on from there.
            if (wide) {
                left->append(CenterlineSegment(prevLeft, e, s.site1, s.site2));
                right->append(CenterlineSegment(prevRight, e, s.site1, s.site2));
                result.push_back(std::move(left));
                result.push_back(std::move(right));
                left = std::make_unique<SegmentChain>();
                right = std::make_unique<SegmentChain>();
            } else {
                shallow->append(CenterlineSegment(prevCentre, e, s.site1, s.site2));
            }
            prevCentre = e;
            wide = false;
        }
        if (!shallow->isEmpty())
            result.push_back(std::move(shallow));
        // The side passes still hold pieces only when the chain ended in a wide part.
        if (!left->isEmpty()) {
            // Both ends are read before the chains are moved into the result, which leaves left
            // and right null.
            const MPoint leftEnd = left->endPoint(), rightEnd = right->endPoint();
            result.push_back(std::move(left));
            result.push_back(std::move(right));
            // Rounded ends where a wide stroke ends freely (not where a
            // closed loop meets itself).
            const MPoint L = chain->segments().back().end;
            const bool apart = F.distanceTo(L) > 1.0;
            // The depth must exceed R, since at R the side passes meet on the centreline and there
            // is no end to round off.
            if (valenceOf(F) == 1 && F.z > R && apart) {
                auto arc = genArc(F, firstLeft, firstRight);
                if (!arc->isEmpty())
                    result.push_back(std::move(arc));
            }
            if (valenceOf(L) == 1 && L.z > R && apart) {
                auto arc = genArc(L, leftEnd, rightEnd);
                if (!arc->isEmpty())
                    result.push_back(std::move(arc));
            }
        }
    }
    return result;
}

// Joins a and b by the shorter arc about c, at a's depth. The radius comes from a alone, so b must
// lie equally far from c, as the two side passes do at a stroke's end. The arc runs towards
// growing angles and may therefore start at b.
std::unique_ptr<SegmentChain> PathTools::genArc(const MPoint& c, const MPoint& a, const MPoint& b)
{
    const double radius = a.xyDistanceTo(c);
    auto angle = [&](const MPoint& p) {
        double t = std::atan2(p.y - c.y, p.x - c.x);
        // Brings the angle from atan2's range into one above 0 and up to a full turn, so that the
        // two can be compared.
        return t <= 0 ? t + 2 * M_PI : t;
    };
    const double ta = angle(a), tb = angle(b);
    double start = std::min(ta, tb), span = std::fabs(ta - tb);
    // For angles of 10 and 350 degrees the difference is 340, so the arc starts at 350 instead and
    // spans 20, passing through zero.
    if (span > 2 * M_PI - span) {
        start = std::max(ta, tb);
        span = 2 * M_PI - span;
    }
    auto chain = std::make_unique<SegmentChain>();
    // Pieces are about half a unit long, as on the full circle: radius 15 over half a turn gives
    // 94.
    const int n = pieceCount(std::trunc(2 * radius * span));
    // An arc shorter than half a unit gets no piece. Returning here avoids dividing by zero, and
    // addPathDepth discards the empty chain.
    if (n == 0)
        return chain;
    const double step = span / n;
    MPoint previous(c.x + radius * std::cos(start), c.y + radius * std::sin(start), a.z);
    for (int i = 1; i <= n; ++i) {
        const MPoint p(c.x + radius * std::cos(start + i * step), c.y + radius * std::sin(start + i * step), a.z);
        chain->append(CenterlineSegment(previous, p));
        previous = p;
    }
    return chain;
}
