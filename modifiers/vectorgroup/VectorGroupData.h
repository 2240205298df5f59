#pragma once
// The region data of a vector group. Every closed member outline is a
// region, numbered in member order from 1. The outlines are rasterised into
// a region mask over the group's bounds (one cell of border all round), the
// fill finds which region lies directly inside which, and each region keeps
// its tool choice, its selection state, its sampled boundary and, while it
// is chosen for centerline carving, the V-carve point path of its outline
// together with the outlines of the regions directly inside it (the holes
// of a letter, say).
//
// Only the choices are stored (record 0x6764, written by the model's
// VectorGroupRegions); everything else is rebuilt from the members.
#include "foundation/math/QelMath.h"
#include "foundation/math/Rect.h"
#include "model/board/CarvingNode.h"

#include <QList>
#include <QMap>
#include <QVector>

#include <vector>

class Bit;
class Carving;
class CenterlinePointPath;
class PointPath;

class RegionInfo
{
public:
    enum RegionType { NoTool = 0, Centerline = 1, Pocket = 2 };
    enum State { NotSelected = 0, Selected = 1, NewMember = 2 };

    RegionInfo() = default;
    // Shares the boundary and the inner regions; the path is copied.
    RegionInfo(const RegionInfo& other);
    RegionInfo& operator=(const RegionInfo& other);
    ~RegionInfo();

    // Deletes the current path and takes the given one.
    void setPointPath(PointPath* path);
    // The tool paths of the region's point path at a grid scale; empty
    // without one.
    PathList regionPaths(int scale) const;

    RegionType type = NoTool;
    int nestingLevel = -1;
    State state = NotSelected;
    PointPath* path = nullptr; // owned
    QVector<QelMath::Point2d> boundary;
    QVector<unsigned short> innerRegions;
};

class VectorGroupData : public VectorGroupRegions
{
public:
    enum ToolMode { Toggle = 0, Alternate = 1, All = 2 };

    VectorGroupData();
    VectorGroupData(const VectorGroupData& other);
    VectorGroupData& operator=(const VectorGroupData& other);
    ~VectorGroupData() override;

    // Makes the given nodes the group's members (each deselected and moved
    // into it, in their order) and builds the regions. Answers the problem
    // carvings: open outlines and outlines that share a mask cell with
    // another member; an empty list means success. A node the group cannot
    // take throws a ModifierError.
    QList<Carving*> init(CarvingVectorGroup* group, const QList<CarvingNode*>& nodes) override;
    // Rebuilds the regions of a loaded group and gives them the stored
    // choices back.
    void init(CarvingVectorGroup* group);

    // The union of the members' rectangles; a dirty group is rebuilt first.
    QelMath::Rect2d bounds();
    QelMath::Rect2d computeBounds() const;
    void genMask();

    // The mask cell of integer board coordinates (one cell of border all
    // round), or -1 when it lies outside the mask.
    int maskIndex(int x, int y) const;
    unsigned short getRegionId(int index) const;
    void setRegionId(int index, unsigned short id);

    // Chooses regions for centerline carving from the region under (x, y):
    // toggles it, picks every other nesting level starting from its own
    // (Alternate), or picks all of them.
    void centerlineRegion(int x, int y, ToolMode mode);
    // Pocketing regions is not provided: these do nothing.
    void pocketRegion(int x, int y, ToolMode mode);
    PointPath* pocketSingleRegion(unsigned short id);
    // A new centerline point path (the caller owns it) of a region's
    // boundary and the boundaries of its inner regions, with the data's bit.
    CenterlinePointPath* centerlineSingleRegion(unsigned short id) const;
    void clearAll();
    void setBit(Bit* bit);

    RegionInfo::RegionType type(unsigned short id) const;
    RegionInfo::State state(unsigned short id) const;
    QVector<QelMath::Point2d> boundaryPts(unsigned short id) const;
    int nestingLevel(unsigned short id) const;
    QVector<unsigned short> innerRegions(unsigned short id) const;
    // The writers create the entry when it does not exist.
    void setType(unsigned short id, RegionInfo::RegionType type);
    void setState(unsigned short id, RegionInfo::State state);
    void setRegionPaths(unsigned short id, PointPath* path);
    PathList regionPaths(unsigned short id, int scale) const;

    // The model's view: regions by id (ids without a region give no paths).
    int regionCount() const override;
    PathList regionPaths(int id, int scale) const override;
    std::vector<RegionChoice> storedChoices() const override;
    void membersAdded() override { dirty = true; }
    void refresh() override
    {
        if (dirty)
            bounds();
    }
    void bind(CarvingVectorGroup* group) override { init(group); }

    const QMap<unsigned short, RegionInfo>& regions() const { return m_regions; }
    const QList<Carving*>& problemCarvings() const { return m_problems; }
    const QMap<CarvingNode*, unsigned short>& carvingRegions() const { return m_carvingRegions; }
    const std::vector<unsigned short>& mask() const { return m_mask; }
    int maskWidth() const { return m_maskWidth; }
    int maskHeight() const { return m_maskHeight; }
    CarvingVectorGroup* group() const { return m_group; }

    bool dirty = true;

private:
    void copyFrom(const VectorGroupData& other);
    void choose(RegionInfo& r);
    void unchoose(RegionInfo& r);

    QelMath::Rect2d m_bounds;
    int m_maskWidthCopy = 0, m_maskHeightCopy = 0;
    std::vector<unsigned short> m_mask;
    int m_maskWidth = 0, m_maskHeight = 0;
    QList<Carving*> m_problems;
    QMap<CarvingNode*, unsigned short> m_carvingRegions;
    QMap<unsigned short, RegionInfo> m_regions;
    CarvingVectorGroup* m_group = nullptr;
};
