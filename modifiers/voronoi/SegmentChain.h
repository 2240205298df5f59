#pragma once
// Centreline output of the Voronoi generator: 3D pieces whose z is the
// distance to the nearest outline sample (the stroke's half width there),
// each with the two samples it lies between, and ordered chains of them.
#include "foundation/math/QelMath.h"

#include <QList>
#include <memory>
#include <vector>

namespace Voronoi {

struct CenterlineSegment
{
    CenterlineSegment() = default;
    CenterlineSegment(const QelMath::Point3d& s, const QelMath::Point3d& e) : start(s), end(e) {}
    CenterlineSegment(const QelMath::Point3d& s, const QelMath::Point3d& e, const QelMath::Point2d& a,
                      const QelMath::Point2d& b)
        : start(s), end(e), site1(a), site2(b)
    {
    }

    // Compares start and end only.
    bool operator==(const CenterlineSegment& o) const { return start == o.start && end == o.end; }
    bool operator!=(const CenterlineSegment& o) const { return !(*this == o); }

    QelMath::Point3d start;
    QelMath::Point3d end;
    QelMath::Point2d site1;
    QelMath::Point2d site2;
};

// An ordered run of segments. The length is a running sum of the segments'
// 3D lengths plus the gaps where whole chains were joined; no segment
// bridges such a gap. A copy shares the segment list.
class SegmentChain
{
public:
    SegmentChain() = default;

    double length() const { return m_length; }
    bool flag() const { return m_flag; }
    void setFlag(bool f) { m_flag = f; }
    const QList<CenterlineSegment>& segments() const { return m_segments; }
    bool isEmpty() const { return m_segments.isEmpty(); }
    int count() const { return int(m_segments.size()); }

    // The first segment's start and the last segment's end; an empty chain
    // throws Voronoi::Error.
    const QelMath::Point3d& startPoint() const;
    const QelMath::Point3d& endPoint() const;

    void append(const CenterlineSegment& s);
    void prepend(const CenterlineSegment& s);
    void append(const SegmentChain* other);
    void prepend(const SegmentChain* other);
    void appendReversed(const SegmentChain* other);
    void prependReversed(const SegmentChain* other);

    // Move the first start / last end; the length stays as it is.
    void setStart(const QelMath::Point3d& p);
    void setEnd(const QelMath::Point3d& p);

private:
    static QList<CenterlineSegment> reversed(const QList<CenterlineSegment>& list);

    double m_length = 0;
    bool m_flag = false;
    QList<CenterlineSegment> m_segments;
};

// Chains handed from one step to the next; the list owns them.
typedef std::vector<std::unique_ptr<SegmentChain>> ChainList;

} // namespace Voronoi
