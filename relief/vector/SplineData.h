#pragma once
// Vector outlines: a shared, reference-counted list of segments (lines,
// quadratic and cubic Beziers, plus spacers between glyphs and markers that
// only count for the bounds) seen through a 3D transform. Transforming an
// outline makes a new outline over the same list; only the deep copies and
// bending build new lists.
#include "foundation/math/QelMath.h"
#include "foundation/math/Rect.h"
#include "foundation/math/Transform3d.h"

#include <QList>
#include <atomic>
#include <memory>
#include <vector>

class Bit;
class DrawSink;
class Fio;
class PathList;
class PointPath;

class VSplineBase
{
public:
    VSplineBase() = default;
    VSplineBase(const QelMath::Point3d& s, const QelMath::Point3d& e) : start(s), end(e) {}
    VSplineBase(const VSplineBase&) = default;
    virtual ~VSplineBase() = default;
    virtual int order() const = 0;
    virtual bool save(Fio* f) const;

    QelMath::Point3d start;
    QelMath::Point3d end;
};

// Separates glyphs (or other groups) in a list.
class VSpacerSpline : public VSplineBase
{
public:
    VSpacerSpline() = default;
    int order() const override { return 0; }
};

class VLinearSpline : public VSplineBase
{
public:
    VLinearSpline(const QelMath::Point3d& s, const QelMath::Point3d& e) : VSplineBase(s, e) {}
    int order() const override { return 1; }
};

class VQuadraticSpline : public VSplineBase
{
public:
    VQuadraticSpline(const QelMath::Point3d& s, const QelMath::Point3d& c, const QelMath::Point3d& e)
        : VSplineBase(s, e), control(c)
    {
    }
    int order() const override { return 2; }
    bool save(Fio* f) const override;

    QelMath::Point3d control;
};

class VCubicSpline : public VSplineBase
{
public:
    VCubicSpline(const QelMath::Point3d& s, const QelMath::Point3d& c1, const QelMath::Point3d& c2,
                 const QelMath::Point3d& e)
        : VSplineBase(s, e), control1(c1), control2(c2)
    {
    }
    int order() const override { return 3; }
    bool save(Fio* f) const override;

    QelMath::Point3d control1;
    QelMath::Point3d control2;
};

// A box from start to end that counts for the bounds but is not drawn or cut.
class VMarkerSpline : public VSplineBase
{
public:
    VMarkerSpline(const QelMath::Point3d& s, const QelMath::Point3d& e) : VSplineBase(s, e) {}
    int order() const override { return 4; }
};

class VSplineFactory
{
public:
    // One segment; null on a failed read or an unknown order.
    static VSplineBase* load(Fio* f);
};

// A list of segments shared by outlines through a reference count (1 when
// made). An owning list deletes its segments with itself.
class SplineList
{
public:
    explicit SplineList(bool owning = true) : m_owning(owning) {}
    SplineList(const SplineList&) = delete;
    SplineList& operator=(const SplineList&) = delete;
    virtual ~SplineList();

    void append(VSplineBase* s) { m_items.push_back(s); }
    int count() const { return int(m_items.size()); }
    VSplineBase* at(int i) const { return m_items[size_t(i)]; }
    std::vector<VSplineBase*>::const_iterator begin() const { return m_items.begin(); }
    std::vector<VSplineBase*>::const_iterator end() const { return m_items.end(); }

    void addRef() { m_refs.fetch_add(1); }
    // The references left.
    int deRef() { return m_refs.fetch_sub(1) - 1; }
    int refs() const { return m_refs.load(); }
    // Drops one reference and deletes the list when none is left.
    static void release(SplineList* list);

    // Approximate bytes held.
    int size() const { return m_size; }
    void addSize(int n) { m_size += n; }

    bool save(Fio* f) const;
    // A new list (one reference, the caller's) or, for a list read before
    // in this stream, that list with one more reference.
    static SplineList* load(Fio* f);

private:
    std::vector<VSplineBase*> m_items;
    std::atomic<int> m_refs{1};
    int m_size = 0;
    bool m_owning;
};

class SplineData
{
public:
    // Outline units per inch: bits measured in inches are scaled by it.
    static constexpr double BIT_UPI = 128.0;

    // Bending: how many path points the caller gives per outline unit.
    SplineData();
    explicit SplineData(SplineList* list);
    explicit SplineData(const PathList& paths);
    SplineData(const SplineData& other);
    SplineData& operator=(const SplineData&) = delete;
    ~SplineData();

    SplineData deepCopy() const;
    SplineData deepCopyWithTransform() const;
    SplineData rotated(double angle) const;
    SplineData flipped(bool inX, bool inY) const;
    SplineData scaled(double s) const;
    SplineData scaled(double sx, double sy, double sz) const;
    SplineData translated(const QelMath::Vector3d& v) const;

    void append(VSplineBase* segment);
    bool operator==(const SplineData& o) const;
    bool operator!=(const SplineData& o) const { return !(*this == o); }

    // Rebuilds the sampled outline when it is out of date.
    void update() const;
    QelMath::Rect2d getBoundingBox() const;
    // Draws the sampled outline as line strips in the current GL context.
    // Hands each sampled run to the sink as one line strip.
    void draw(DrawSink& sink) const;

    SplineData pathTransformed(const QList<QelMath::Point2d>& path, int alignment) const;
    static QelMath::Point3d transformPoint(const QList<QelMath::Point2d>& path,
                                          const QelMath::Rect2d& box, const QelMath::Point3d& p,
                                          double u);

    bool save(Fio* f) const;
    // A new outline, or the outline read before under the same tag (then
    // *known is set, and the outline still belongs to whoever read it first).
    static SplineData* load(Fio* f, bool* known = nullptr);

    static VLinearSpline* asLinearSpline(VSplineBase* s);
    static VQuadraticSpline* asQuadraticSpline(VSplineBase* s);
    static VCubicSpline* asCubicSpline(VSplineBase* s);
    static VMarkerSpline* asMarkerSpline(VSplineBase* s);
    static VSpacerSpline* asSpacerSpline(VSplineBase* s);

    SplineList* splines() const { return m_splines; }
    SplineList* sourceSplines() const { return m_sourceSplines; }
    const QelMath::Transform3d& transform() const { return m_transform; }
    void setTransform(const QelMath::Transform3d& t);
    int centerline() const { return m_centerline; }
    void setCenterline(int c);
    Bit* bit() const { return m_bit; }
    void setBit(Bit* b);
    bool bendGlyphs() const { return m_bendGlyphs; }
    void setBendGlyphs(bool b) { m_bendGlyphs = b; }
    bool isDirty() const { return m_dirty; }
    void setDirty() { m_dirty = true; }
    // The sampled outline; built by update.
    PointPath* pointPath() const { return m_pointPath.get(); }
    bool hasMarkers() const { return m_hasMarkers; }
    const QelMath::Rect2d& markerBounds() const { return m_markerBounds; }

private:
    SplineData withTransform(const QelMath::Transform3d& t) const;
    static VSplineBase* copySegment(const VSplineBase* s, const QelMath::Transform3d* t);

    SplineList* m_splines;
    SplineList* m_sourceSplines = nullptr;
    QelMath::Transform3d m_transform;
    mutable std::unique_ptr<PointPath> m_pointPath;
    mutable bool m_dirty = true;
    int m_centerline = 0;
    Bit* m_bit = nullptr;
    bool m_bendGlyphs = false;
    mutable bool m_hasMarkers = false;
    mutable QelMath::Rect2d m_markerBounds;
};
