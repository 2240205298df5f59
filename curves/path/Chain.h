#pragma once
// Clean-up of loose lists of B-spline pieces, such as the pieces an offset
// returns: stubs stripped from the ends, one chain rebuilt in outline order
// (snapping, trimming or bridging where neighbours do not meet), or the list
// regrouped into chains by matching end points.
#include "curves/kernel/IwCurve.h"

// Removes and destroys pieces at the front (atEnd false) or the back while
// their ends lie closer than tolerance (closed pieces count as stubs).
void removeSmallEndPieces(IwTA<IwBSplineCurve*>& list, bool atEnd, double tolerance);

// Fewer than three pieces: 0 and the list is untouched. Otherwise the list
// becomes one chain (pieces never reversed; pieces left over or dropped are
// destroyed) and the answer is 1.
int chainSplines(IwTA<IwBSplineCurve*>& list, double tolerance);

// Regroups the list into chains, reversing pieces where needed, one chain
// after the other; with dropDuplicates a piece that doubles one already in
// its chain is destroyed. Answers the number of chains.
int fixListOfCurves(IwTA<IwBSplineCurve*>& list, double tolerance, bool dropDuplicates);
