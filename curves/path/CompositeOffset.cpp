/*
 * Offsets a composite curve: its pieces are gathered into kernel composites, each curve is given a
 * side, the engine offsets them all about one normal, and chainSplines puts the result in order
 * before out receives it. The answer is the number of pieces after chaining.
 */
#include "curves/SmCompositeCurve.h"
#include "curves/kernel/IwOffset.h"
#include "curves/kernel/IwThreadedContext.h"
#include "curves/path/Chain.h"

int SmCompositeCurve::offset(double distance, bool side, bool sharpCorners, SmCompositeCurve* out)
{
    if (getNumberOfCurves() == 0)
        return 0;
    IwContext& context = *IwThreadedContext::getContext();
    IwTA<IwCompositeCurve*> composites;
    buildCompositeCurve(composites);

    // This +z normal stays in use when the pieces yield no common normal of non-zero length.
    IwVector3d normal(0, 0, 1);
    {
        IwTA<IwBSplineCurve*> live;
        for (IwBSplineCurve* c : pieces())
            if (c)
                live.Add(c);
        IwVector3d n;
        if (IwBSplineCurve::GetCommonNormal(live, n) == IW_SUCCESS && n.Length() > 0)
            normal = n;
    }

    // One side code per curve of the canonical forms: the sense flag says
    // whether a curve runs along its composite, which flips its side.
    IwTA<const IwBSplineCurve*> canonical;
    IwTA<long> senses;
    for (IwCompositeCurve* comp : composites)
        comp->GetCanonicalForm(3, canonical, senses);
    IwTA<long> sides;
    // With side true, a non-zero sense gives Right and sense 0 gives Left.
    for (long sense : senses)
        sides.Add(sense != 0 ? (side ? IwOffsetEngine::Right : IwOffsetEngine::Left)
                             : (side ? IwOffsetEngine::Left : IwOffsetEngine::Right));

    IwTA<IwBSplineCurve*> result;
    IwOffsetEngine::CreateOffsetsOfManyCurves(context, composites, sides, 1.0, normal,
        sharpCorners ? IwOffsetEngine::Sharp : IwOffsetEngine::Round, 1, distance, result, 0);
    for (IwCompositeCurve* comp : composites)
        delete comp;

    chainSplines(result, 0.1);
    int count = 0;
    for (IwBSplineCurve* c : result) {
        if (!c)
            continue;
        if (out)
            out->addCurve(c);
        ++count;
        // The piece is destroyed here, so out must not keep the pointer.
        delete c;
    }
    return count;
}
