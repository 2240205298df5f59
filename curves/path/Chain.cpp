/*
 * Cleans up lists of B-spline pieces held by raw pointers. chainSplines strips stubs from both
 * ends, then grows one chain from the first piece: a pass looks from the chain's free end for the
 * next piece, joins it by snapping, trimming or bridging, and tests whether the chain has closed.
 * A list slot is set to null when its piece is taken or destroyed, so a piece has one owner at a
 * time. fixListOfCurves works apart from this: it only reverses and regroups pieces whose ends
 * already meet.
 */
#include "curves/path/Chain.h"

#include "curves/kernel/IwThreadedContext.h"

#include <QtDebug>
#include <cmath>
#include <deque>
#include <vector>

namespace {
IwContext& context()
{
    return *IwThreadedContext::getContext();
}

IwVector3d startOf(const IwBSplineCurve* c)
{
    return c->PointAt(c->GetNaturalInterval().min);
}
IwVector3d endOf(const IwBSplineCurve* c)
{
    return c->PointAt(c->GetNaturalInterval().max);
}
IwVector3d midOf(const IwBSplineCurve* c)
{
    return c->PointAt(c->GetNaturalInterval().GetMid());
}

// The unit direction at an end. The pieces are meant to be parametrised by
// arc length, where the derivative is the unit tangent; pieces from other
// sources may not be, so the derivative is scaled to one.
IwVector3d tangentAt(const IwBSplineCurve* c, bool atEnd)
{
    IwExtent1d iv = c->GetNaturalInterval();
    IwVector3d d[2];
    c->Evaluate(atEnd ? iv.max : iv.min, 1, atEnd, d);
    const double len = d[1].Length();
    // A zero derivative is returned unscaled, which avoids a division by zero; its dot product
    // with another direction is 0 and so passes the >= 0 tests in chainSplines.
    return len > 0 ? d[1] / len : d[1];
}

size_t lastPole(const IwBSplineCurve* c)
{
    return c->GetNumberOfControlPoints() - 1;
}

void movePole(IwBSplineCurve* c, size_t i, const IwVector3d& p)
{
    // The pole's weight is read first and handed back, so that moving a pole of a rational curve
    // does not alter its weight.
    double w = 1.0;
    c->GetControlPoint(i, &w);
    c->SetControlPoint(i, p, w);
}

void trimTo(IwBSplineCurve* c, double a, double b)
{
    if (b > a)
        c->Trim(IwExtent1d(a, b));
}

// A cubic from a to b leaving a along ta and arriving at b along tb.
IwBSplineCurve* bridge(const IwVector3d& a, const IwVector3d& ta, const IwVector3d& b, const IwVector3d& tb)
{
    IwTA<IwVector3d> poles;
    poles.Add(a);
    // The inner poles sit one tangent length from the ends: with unit tangents, a bridge from x =
    // 0 to x = 10 along x has poles at 0, 1, 9 and 10. Two knots of multiplicity 4 make it a
    // single clamped cubic span.
    poles.Add(a + ta);
    poles.Add(b - tb);
    poles.Add(b);
    IwTA<long> mults;
    mults.Add(4);
    mults.Add(4);
    IwTA<double> knots;
    knots.Add(0.0);
    knots.Add(1.0);
    IwBSplineCurve* out = nullptr;
    if (IwBSplineCurve::CreateCanonical(context(), 3, poles, nullptr, mults, knots, out) != IW_SUCCESS)
        return nullptr;
    if (out && out->ReparametrizeWithArcLength() != IW_SUCCESS) {
        qWarning("Error bridging curves, ReparametrizeWithArcLength() failed.");
        delete out;
        return nullptr;
    }
    return out;
}

bool dropOnto(const IwBSplineCurve* c, const IwVector3d& p, double& t)
{
    IwTA<IwSolution> sols;
    if (c->DropPoint(p, c->GetNaturalInterval(), 0.1, 1.0, IW_PS_NEAREST, sols) != IW_SUCCESS
        || sols.IsEmpty())
        return false;
    t = sols[0].params[0];
    return true;
}

// Joins next onto the chain's last piece; the bridge (if one is needed) is
// set into bridgeOut. False when the two cannot be joined.
bool joinPieces(IwBSplineCurve* C, IwBSplineCurve* N, double tol, IwBSplineCurve*& bridgeOut)
{
    bridgeOut = nullptr;
    IwVector3d CS = startOf(C), CE = endOf(C), NS = startOf(N);
    const double gap = CE.DistanceBetween(NS);
    // A gap below tol is shared: at tol 0.1 and a gap of 0.06 each end pole moves 0.03 to the
    // midpoint. This relies on the curves being clamped, where the end pole is the end point.
    if (gap < tol) {
        const IwVector3d mid = (CE + NS) * 0.5;
        movePole(C, lastPole(C), mid);
        movePole(N, 0, mid);
        return true;
    }
    IwTA<IwSolution> hits;
    if (C->Intersect(C->GetNaturalInterval(), *N, N->GetNaturalInterval(), 1.0, hits) == IW_SUCCESS
        && !hits.IsEmpty()) {
        const IwSolution& s = hits[0];
        IwExtent1d ic = C->GetNaturalInterval(), in = N->GetNaturalInterval();
        const double tc = s.params[0], tn = s.params[1];
        // Keep the longer part of each piece (the part after the crossing on a tie).
        if (C->Length(IwExtent1d(ic.min, tc)) > C->Length(IwExtent1d(tc, ic.max)))
            trimTo(C, ic.min, tc);
        else
            trimTo(C, tc, ic.max);
        if (N->Length(IwExtent1d(in.min, tn)) > N->Length(IwExtent1d(tn, in.max)))
            trimTo(N, in.min, tn);
        else
            trimTo(N, tn, in.max);
        return true;
    }
    IwVector3d CEt = tangentAt(C, true), NSt = tangentAt(N, false);
    // N starts nearer to C's start than C's own end does. On a line with C from 0 to 10 and N
    // starting at 8, C is cut back to 8, N is cut to start at 10, and the bridge spans 8 to 10.
    if (CS.DistanceBetween(CE) > CS.DistanceBetween(NS)) {
        // The pieces overlap: cut each back to where the other one is.
        const IwVector3d oldCE = CE;
        double t;
        if (dropOnto(C, NS, t))
            trimTo(C, C->GetNaturalInterval().min, t);
        if (dropOnto(N, oldCE, t))
            trimTo(N, t, N->GetNaturalInterval().max);
        CE = endOf(C);
        CEt = tangentAt(C, true);
        NS = startOf(N);
        NSt = tangentAt(N, false);
    } else if (!(gap < 75)) {
        return false;
    }
    if (CE.DistanceBetween(NS) == 0)
        return true;
    bridgeOut = bridge(CE, CEt, NS, NSt);
    return bridgeOut != nullptr;
}

// After a step: true when the chain closes (it may then be shortened).
bool closeChain(std::vector<IwBSplineCurve*>& chain, double tol)
{
    if (chain.empty())
        return true;
    IwBSplineCurve* F = chain.front();
    IwBSplineCurve* L = chain.back();
    const IwVector3d FS = startOf(F), FE = endOf(F), LE = endOf(L);
    const double d = FS.DistanceBetween(LE);
    if (d == 0)
        return true;
    // At tol 0.1 a closing gap of 0.15 lies under the limit of 0.2, and both ends move 0.075 to
    // the midpoint.
    if (d < 2 * tol) {
        const IwVector3d mid = (FS + LE) * 0.5;
        movePole(F, 0, mid);
        movePole(L, lastPole(L), mid);
        return true;
    }
    if (FE.DistanceBetween(LE) < 2 * tol) {
        movePole(L, lastPole(L), FE);
        chain.erase(chain.begin());
        delete F;
        return true;
    }
    return false;
}
} // namespace

void removeSmallEndPieces(IwTA<IwBSplineCurve*>& list, bool atEnd, double tolerance)
{
    while (!list.IsEmpty()) {
        const size_t i = atEnd ? list.GetSize() - 1 : 0;
        IwBSplineCurve* c = list[i];
        // The distance is the straight one between the ends, not the curve's length. Null entries
        // are removed as well, and the first piece long enough stops the strip, so short pieces
        // farther in stay.
        if (c && startOf(c).DistanceBetween(endOf(c)) >= tolerance)
            return;
        list.RemoveAt(i);
        delete c;
    }
}

int chainSplines(IwTA<IwBSplineCurve*>& list, double tol)
{
    if (list.GetSize() < 3)
        return 0;
    removeSmallEndPieces(list, false, tol);
    removeSmallEndPieces(list, true, tol);
    if (list.IsEmpty())
        return 1;

    // Slots are emptied rather than removed from here on, so an index keeps meaning the same piece
    // for the window and the candidate list.
    const size_t count = list.GetSize();
    auto drop = [&](size_t i) {
        delete list[i];
        list[i] = nullptr;
    };
    std::vector<IwBSplineCurve*> chain;
    chain.push_back(list[0]);
    list[0] = nullptr;
    size_t base = 0;

    for (;;) {
        // Each pass takes or destroys at least one piece, or leaves the loop, so the loop ends.
        bool any = false;
        for (size_t m = 1; m < count; ++m)
            any = any || list[m];
        if (!any)
            break;

        const IwVector3d E = endOf(chain.back());
        const IwVector3d T = tangentAt(chain.back(), true);
        // The window follows the last joined piece: with base 0 the entries 1 to 14 can become
        // candidates. It has no lower bound.
        const size_t window = base + 15;
        double best = 9999.9;
        long bestIndex = 0; // 0: none (entry 0 is never scanned)
        std::vector<long> candidates;
        for (size_t m = 1; m < count; ++m) {
            const IwBSplineCurve* p = list[m];
            if (!p)
                continue;
            const double dS = E.DistanceBetween(startOf(p)), dE = E.DistanceBetween(endOf(p));
            if (dE > dS && dS < tol) {
                if (m < window && T.Dot(tangentAt(p, false)) >= 0)
                    candidates.push_back(long(m));
                // A piece that starts at E but fails the window or direction test stays available
                // for the fallback below.
                bestIndex = long(m);
                best = dS;
            } else if (dS > dE && dE < tol) {
                // A negative index marks a piece that reaches E with its end. Pieces are not
                // reversed here, so choosing one means destroying it.
                if (m < window && T.Dot(tangentAt(p, true)) >= 0)
                    candidates.push_back(-long(m));
            } else if (dE > dS) {
                if (dS < best) {
                    best = dS;
                    bestIndex = long(m);
                }
            } else if (dE < best) {
                best = dE;
                bestIndex = -long(m);
            }
        }

        IwBSplineCurve* next = nullptr;
        size_t nextIndex = 0;
        if (!candidates.empty()) {
            // Candidates are in list order and the last one wins. While the chain has at most two
            // pieces, the final list entry is not preferred: with count 8 and candidates 1 and 7,
            // 1 is taken and 7 destroyed.
            long choice = candidates.back();
            if (chain.size() <= 2 && size_t(std::labs(choice)) == count - 1) {
                choice = candidates.front();
                for (long c : candidates)
                    if (c != choice)
                        drop(size_t(std::labs(c)));
            }
            if (choice < 0) {
                drop(size_t(-choice));
            } else {
                nextIndex = size_t(choice);
                next = list[nextIndex];
                list[nextIndex] = nullptr;
            }
        } else {
            // No piece was eligible: the rest lie 9999.9 or farther away, or end at E and failed
            // the window or direction test.
            if (bestIndex == 0)
                break;
            if (bestIndex < 0) {
                drop(size_t(-bestIndex));
            } else if (best < 100 * tol) {
                // At tol 0.1 a piece starting less than 10 units away is joined; a farther one is
                // destroyed instead.
                nextIndex = size_t(bestIndex);
                next = list[nextIndex];
                list[nextIndex] = nullptr;
            } else {
                drop(size_t(bestIndex));
            }
        }

        if (next) {
            IwBSplineCurve* b = nullptr;
            if (joinPieces(chain.back(), next, tol, b)) {
                if (b)
                    chain.push_back(b);
                chain.push_back(next);
                base = nextIndex;
            } else {
                delete next;
            }
        }
        if (closeChain(chain, tol))
            break;
    }

    for (size_t m = 0; m < count; ++m)
        delete list[m];
    list.RemoveAll();
    for (IwBSplineCurve* c : chain)
        list.Add(c);
    return 1;
}

int fixListOfCurves(IwTA<IwBSplineCurve*>& list, double tolerance, bool dropDuplicates)
{
    const double tol2 = tolerance * tolerance;
    auto meets = [&](const IwVector3d& a, const IwVector3d& b) { return a.DistanceBetweenSquared(b) < tol2; };
    auto meetsOrTouches
        = [&](const IwVector3d& a, const IwVector3d& b) { return a.DistanceBetweenSquared(b) <= tol2; };
    const size_t n = list.GetSize();
    std::vector<IwBSplineCurve*> output;
    int chains = 0;
    for (size_t i = 0; i < n; ++i) {
        IwBSplineCurve* seed = list[i];
        if (!seed)
            continue;
        ++chains;
        list[i] = nullptr;
        std::deque<IwBSplineCurve*> chain {seed};
        IwVector3d H = startOf(seed), T = endOf(seed);
        // The midpoints of the pieces at both chain ends tell a duplicate from a different piece
        // between the same end points: two half circles share their ends but not their middles.
        IwVector3d headMid = midOf(seed), tailMid = headMid;
        size_t j = 0;
        while (j < n) {
            IwBSplineCurve* v = list[j];
            if (!v) {
                ++j;
                continue;
            }
            const IwVector3d vS = startOf(v), vE = endOf(v), vM = midOf(v);
            enum { None, Append, AppendReversed, Prepend, PrependReversed } how = None;
            if (meets(vS, T))
                how = Append;
            else if (meets(vE, T))
                how = AppendReversed;
            else if (meets(vE, H))
                how = Prepend;
            else if (meets(vS, H))
                how = PrependReversed;
            if (how == None) {
                ++j;
                continue;
            }
            list[j] = nullptr;
            const bool atTail = how == Append || how == AppendReversed;
            // The end of v that would become the chain's new far end.
            const IwVector3d other = (how == Append || how == PrependReversed) ? vE : vS;
            if (dropDuplicates && meetsOrTouches(other, atTail ? H : T)
                && meetsOrTouches(vM, atTail ? tailMid : headMid)) {
                delete v;
            } else {
                if (how == AppendReversed || how == PrependReversed)
                    v->Reverse();
                if (atTail) {
                    chain.push_back(v);
                    T = other;
                    tailMid = vM;
                } else {
                    chain.push_front(v);
                    H = other;
                    headMid = vM;
                }
            }
            // The chain end may have moved, so the scan starts over and pieces passed by earlier
            // get another chance. Slot 0 can be left out, as the first seed pass has emptied it.
            j = 1;
        }
        output.insert(output.end(), chain.begin(), chain.end());
    }
    list.RemoveAll();
    for (IwBSplineCurve* c : output)
        list.Add(c);
    return chains;
}
