/*
 * Holds an outline as an ordered array of B-spline pieces that it copies in and deletes itself.
 * Building composites and joining both start with orientPieces, which turns and nudges the stored
 * pieces in place, so those calls change the composite as well as their output. The kernel then
 * makes the runs or the joined curve from the oriented pieces. Null entries can occur in the
 * array, and the loops here step over them.
 */
#include "curves/SmCompositeCurve.h"

#include "curves/kernel/IwThreadedContext.h"

#include <algorithm>
#include <cmath>

namespace {
IwContext& context() { return *IwThreadedContext::getContext(); }

bool sameRelative(double a, double b)
{
    // The added 1.0 keeps a usable tolerance near zero: comparing 0 with 0 allows 1e-12, comparing
    // values near 99 allows about 1e-10.
    return std::fabs(a - b) < (std::max(std::fabs(a), std::fabs(b)) + 1.0) * 1e-12;
}
} // namespace

SmCompositeCurve::SmCompositeCurve() : m_pieces(std::make_unique<IwTA<IwBSplineCurve*>>())
{
    context().NoteObjectCreated();
}

SmCompositeCurve::SmCompositeCurve(const SmCompositeCurve& other) : SmCompositeCurve()
{
    *this = other;
}

SmCompositeCurve::~SmCompositeCurve()
{
    clear();
}

void SmCompositeCurve::clear()
{
    if (!m_pieces)
        return;
    for (IwBSplineCurve* c : *m_pieces)
        delete c;
    m_pieces->RemoveAll();
}

SmCompositeCurve& SmCompositeCurve::operator=(const SmCompositeCurve& other)
{
    // On self-assignment the clear below would delete the very pieces to be copied.
    if (this == &other)
        return *this;
    clear();
    if (other.m_pieces) {
        if (!m_pieces)
            m_pieces = std::make_unique<IwTA<IwBSplineCurve*>>();
        // Null entries are copied as null, so piece indexes stay the same in both composites.
        for (IwBSplineCurve* c : *other.m_pieces)
            m_pieces->Add(c ? c->Copy(context()) : nullptr);
    }
    return *this;
}

void SmCompositeCurve::addCurve(IwCurve* c)
{
    if (!c || !c->AsBSpline())
        return;
    m_pieces->Add(c->AsBSpline()->Copy(context()));
}

unsigned SmCompositeCurve::getNumberOfCurves() const
{
    return unsigned(m_pieces->GetSize());
}

SmCurve* SmCompositeCurve::getCurve(unsigned index) const
{
    if (index >= m_pieces->GetSize() || !(*m_pieces)[index])
        return nullptr;
    // The wrapper reads the stored piece itself, so it dangles once the composite is cleared,
    // assigned to or destroyed.
    return SmCurve::borrow((*m_pieces)[index]);
}

void SmCompositeCurve::updateBoundingBox(double& minX, double& minY, double& maxX, double& maxY) const
{
    auto widen = [&](const IwVector3d& p) {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    };
    for (const IwBSplineCurve* c : *m_pieces) {
        if (!c)
            continue;
        IwExtent1d iv = c->GetNaturalInterval();
        if (c->IsLinear(0.1)) {
            widen(c->PointAt(iv.min));
            widen(c->PointAt(iv.max));
            continue;
        }
        const double L = c->Length(iv, 8);
        if (!(L > 0.0)) {
            widen(c->PointAt(iv.min));
            continue;
        }
        // Parameter step for one unit of length on average: an interval of 10 over a length of 20
        // gives 0.5.
        const double step = iv.GetLength() / L;
        for (double t = iv.min; t <= iv.max; t += step)
            widen(c->PointAt(t));
        // The end too, wherever the unit steps leave it.
        widen(c->PointAt(iv.max));
    }
}

void orientPieces(IwTA<IwBSplineCurve*>& pieces)
{
    for (size_t i = 0; i + 1 < pieces.GetSize(); ++i) {
        IwBSplineCurve* a = pieces[i];
        IwBSplineCurve* b = pieces[i + 1];
        if (!a || !b)
            continue;
        IwExtent1d ia = a->GetNaturalInterval(), ib = b->GetNaturalInterval();
        IwVector3d aS = a->PointAt(ia.min), aE = a->PointAt(ia.max);
        IwVector3d bS = b->PointAt(ib.min), bE = b->PointAt(ib.max);
        // Only the first piece may turn to suit its successor; later ones are already fixed by the
        // piece before. With a from (0,0) to (10,0) and b from (0,0) to (0,5), a's start is 0 away
        // from b and its end 10, so a is reversed.
        if (i == 0
            && std::min(aS.DistanceBetween(bS), aS.DistanceBetween(bE))
                < std::min(aE.DistanceBetween(bS), aE.DistanceBetween(bE))) {
            a->Reverse();
            std::swap(aS, aE);
        }
        if (aE.DistanceBetween(bS) > aE.DistanceBetween(bE)) {
            b->Reverse();
            std::swap(bS, bE);
        }
        if (aE.DistanceBetween(bS) < 1.0)
            b->SetControlPoint(0, aE, 1.0);
    }
}

bool SmCompositeCurve::buildCompositeCurve(IwTA<IwCompositeCurve*>& out)
{
    out.RemoveAll();
    orientPieces(*m_pieces);
    IwTA<IwBSplineCurve*> runs;
    for (IwBSplineCurve* piece : *m_pieces) {
        if (!piece)
            continue;
        IwTA<IwBSplineCurve*> parts;
        piece->SubdivideAtDiscontinuities(context(), IW_CONT_G1, 5.0, parts);
        for (IwBSplineCurve* part : parts) {
            IwTA<double> knots;
            IwTA<long> mults;
            part->GetKnotsAndMultiplicities(knots, mults);
            double t0 = knots[0];
            for (size_t k = 1; k < knots.GetSize(); ++k) {
                // Cuts at interior multiple knots and at the last knot: knots 0, 1, 2, 3 with
                // multiplicities 4, 1, 2, 4 give the runs 0 to 2 and 2 to 3.
                if (k + 1 == knots.GetSize() || mults[k] > 1) {
                    IwBSplineCurve* run = part->Copy(context());
                    run->Trim(IwExtent1d(t0, knots[k]));
                    runs.Add(run);
                    t0 = knots[k];
                }
            }
            delete part;
        }
    }
    IwCompositeCurve::CreateCompositeCurves(context(), runs, 0.1, out);
    for (IwBSplineCurve* r : runs)
        delete r;
    return true;
}

bool SmCompositeCurve::join(SmCurve*& out)
{
    orientPieces(*m_pieces);
    IwTA<IwBSplineCurve*> list;
    for (IwBSplineCurve* c : *m_pieces)
        if (c)
            list.Add(c);
    IwBSplineCurve* joined = nullptr;
    // The 1.0 matches the gap that orientPieces closes. On failure out is left as it came.
    if (list.IsEmpty() || IwBSplineCurve::JoinCurves(context(), list, 1.0, false, joined) != IW_SUCCESS)
        return false;
    if (!out)
        out = new SmCurve();
    out->setCurve(joined);
    if (m_pieces->GetSize() == 4) {
        IwExtent3d box;
        joined->CalculateTightBoundingBox(joined->GetNaturalInterval(), box);
        bool corners = true;
        for (size_t i = 0; corners && i < joined->GetNumberOfControlPoints(); ++i) {
            IwVector3d p = joined->GetControlPoint(i);
            // A control point must sit on a corner of the box: in a box 10 by 5 from the origin,
            // (10, 0) passes while (5, 0) ends the test.
            corners = (sameRelative(p.x, box.min.x) || sameRelative(p.x, box.max.x))
                && (sameRelative(p.y, box.min.y) || sameRelative(p.y, box.max.y));
        }
        if (corners)
            out->setKind(SmCurve::Rectangle);
    }
    return true;
}
