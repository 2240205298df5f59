#pragma once
// One face of a render pass, step by step: the face's carvings collected in
// render order with where their reliefs lie, the face merged, the reliefs
// finished cluster by cluster (overlapping reliefs together: their depths
// brought into range, feathered, drafted, the tabs over them, the bit
// searched in, and while compiling carved as rasters), the scanned surface
// laid under a carve-on-scan board, the carvings cut along their tool
// paths and the cut-outs, the vector groups, and the ends of a rotary
// blank. What it learns of each carving goes to the renderer's plan.
#include "model/board/Face.h"
#include <QList>
#include <climits>
#include <vector>

class Bit;
class Board;
class BoardRenderer;
class Carving;
class CarvingVectorGroup;
class OfflineTask;
class Path;
struct RenderPass;

class FaceRender
{
public:
    // chain: the last task of an interactive pass's chain (null: no tasks);
    // noFinish: no feathering, drafting or bit work.
    FaceRender(BoardRenderer& renderer, RenderPass& pass, Face face, bool noFinish, OfflineTask** chain);
    void run();

private:
    // A rectangle of cells, right and bottom exclusive.
    struct Rect
    {
        int l = 0, t = 0, r = 0, b = 0;
    };
    // Reliefs whose rectangles (widened by their feathers and the compile
    // skim) overlap, rendered together over the rectangle that holds them.
    struct Cluster
    {
        QList<Carving*> carvings;
        Rect rect;
        int optLevel = 0;
        bool fullDepth = false;
    };
    // What walking one vector group's paths carries from point to point.
    struct GroupWalk
    {
        CarvingVectorGroup* group = nullptr;
        Bit* bit = nullptr;
        bool follow = false;
        // The cell whose footprint minimum was taken last, and that minimum.
        int footI = INT_MIN, footJ = INT_MIN, footLowest = INT_MAX;
        // The cell walked last and its deepest point, routed once the walk
        // leaves it.
        int remembered = 0, px = 0, py = 0;
        double pbase = 0;
    };

    // An editor's board shows only what its editor drew: true when the
    // face is left so.
    bool leftToEditor();
    void collect();
    // Where a carving's relief lies; false when it is neither a relief nor
    // a tab.
    bool placeRelief(Carving* c);
    bool placeTab(Carving* c);
    Rect widened(const Carving* c) const;
    Cluster takeCluster();
    void renderCluster(Cluster& cluster);
    // The cluster's depths brought between 0 and the deepest, and which of
    // its carvings the merge left without a cell.
    void rangeAndVisibility(const Cluster& cluster, int& deepest);
    void mergeTabs(Cluster& cluster);
    void searchBitIn(const Cluster& cluster, int featherAboveBoard);
    // A compile pass carves the cluster: with two bits, or as rasters.
    void carveCluster(const Cluster& cluster, int featherAboveBoard);
    void carveRasters(const Rect& r, bool fullDepth, int featherAboveBoard);
    void layScanSurface();
    void snapshotSurface();
    void cutCarvings();
    void renderVectorGroups();
    void walkGroupPath(GroupWalk& walk, const Path* path);
    // The surface a vector group's point at cell (i, j), z deep, stands on
    // (base) and the floor under its bit; marks the group too deep.
    void surfaceUnder(GroupWalk& walk, int i, int j, double z, double& base, double& floor);
    void rotaryEnds();

    BoardRenderer& m_renderer;
    Board& m_board;
    RenderPass& m_pass;
    const Face m_face;
    const bool m_noFinish;
    OfflineTask** const m_chain;
    int m_width = 0, m_height = 0;
    // The extra depth of the compile skim in cells (0 interactively).
    int m_featherAbove = 0;
    Bit* m_bit = nullptr;
    QList<Carving*> m_reliefs, m_tabs;
    // The owner values given out (one past the last), and per owner value
    // whether the merge left it a cell.
    int m_counter = 1;
    std::vector<char> m_visible;
};
