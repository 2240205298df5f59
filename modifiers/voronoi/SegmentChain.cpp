/*
 * Joins centreline segments into ordered runs, growing a chain at either end by one segment or by
 * a whole other chain, taken as it is or turned round. Each whole-chain join measures the 3D gap
 * between the two meeting ends, takes over the segments, then adds the gap and the other's length
 * to the running total. Both chains must hold segments, since reading an end of an empty one
 * throws.
 */
#include "modifiers/voronoi/SegmentChain.h"

#include "modifiers/voronoi/FixedPoint.h"

namespace Voronoi {

using MPoint = QelMath::Point3d;

const MPoint& SegmentChain::startPoint() const
{
    if (m_segments.isEmpty())
        throw Error(QStringLiteral("Attempted to get startPoint of empty SegmentChain"));
    return m_segments.front().start;
}

const MPoint& SegmentChain::endPoint() const
{
    if (m_segments.isEmpty())
        throw Error(QStringLiteral("Attempted to get endPoint of empty SegmentChain"));
    return m_segments.back().end;
}

// Adds only the segment's own length: a distance between the old end and s.start goes uncounted.
void SegmentChain::append(const CenterlineSegment& s)
{
    m_segments.append(s);
    m_length += s.start.distanceTo(s.end);
}

void SegmentChain::prepend(const CenterlineSegment& s)
{
    m_segments.prepend(s);
    m_length += s.start.distanceTo(s.end);
}

void SegmentChain::append(const SegmentChain* other)
{
    // Measured before the list grows, while endPoint() is still the old end. Lengths 5 and 3 with
    // ends 2 apart give 10.
    const double gap = endPoint().distanceTo(other->startPoint());
    m_segments.append(other->m_segments);
    m_length += gap + other->m_length;
}

void SegmentChain::prepend(const SegmentChain* other)
{
    const double gap = other->endPoint().distanceTo(startPoint());
    // One by one at the front, last first: the list keeps room there, so
    // a chain that grows at its start is not copied for every join.
    const QList<CenterlineSegment> theirs = other->m_segments;
    for (auto it = theirs.crbegin(); it != theirs.crend(); ++it)
        m_segments.prepend(*it);
    m_length += gap + other->m_length;
}

// A→B, B→C becomes C→B, B→A; each segment keeps its site1 and site2 in place.
QList<CenterlineSegment> SegmentChain::reversed(const QList<CenterlineSegment>& list)
{
    QList<CenterlineSegment> r;
    r.reserve(list.size());
    for (auto it = list.crbegin(); it != list.crend(); ++it)
        r.append(CenterlineSegment(it->end, it->start, it->site1, it->site2));
    return r;
}

void SegmentChain::appendReversed(const SegmentChain* other)
{
    const double gap = endPoint().distanceTo(other->endPoint());
    m_segments.append(reversed(other->m_segments));
    m_length += gap + other->m_length;
}

void SegmentChain::prependReversed(const SegmentChain* other)
{
    const double gap = startPoint().distanceTo(other->startPoint());
    // The other's first segment, turned, ends up next to this chain's start.
    const QList<CenterlineSegment> theirs = other->m_segments;
    // Walking forwards while prepending reverses the order: A→B, B→C ahead of D→E gives C→B, B→A,
    // D→E.
    for (const CenterlineSegment& s : theirs)
        m_segments.prepend(CenterlineSegment(s.end, s.start, s.site1, s.site2));
    m_length += gap + other->m_length;
}

// An empty chain is left alone here, without the throw of startPoint().
void SegmentChain::setStart(const MPoint& p)
{
    if (!m_segments.isEmpty())
        m_segments.first().start = p;
}

void SegmentChain::setEnd(const MPoint& p)
{
    if (!m_segments.isEmpty())
        m_segments.last().end = p;
}

} // namespace Voronoi
