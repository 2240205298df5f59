#pragma once
// What the renderer keeps of each carving (and vector group) of its board,
// apart from the document: the carving's render data. A render writes it as it goes (the
// owner value, where the relief lies, the pattern merged, what the merge
// left visible, what a compile found too deep) and reads it back in later
// steps of the same render; some of it is read after the render (the
// vector outlines a view draws, the compile's findings, the owner values
// tests look at). A carving's data lives as long as the carving is on the
// board. BoardRenderer.h finds a carving's data (renderDataOf).
#include "relief/pattern/Pattern.h"
#include <mutex>
#include <unordered_map>

class CarvingNode;

// Where a carving's relief lies on its face for the render, with the depth
// its cut reaches in whole cells.
struct RenderRect
{
    int x = 0, y = 0, width = 0, height = 0, depth = 0;
};

struct CarvingRenderData
{
    // The owner value the carving's cells take: its place in its face's
    // render list, from 1 (0: never rendered).
    int index = 0;
    RenderRect rect;
    // The pattern merged into the face: a relief's while its cluster
    // renders, a vector pattern's outlines as last laid on the face.
    Pattern working;
    // None of the carving's cells showed after its face's last merge, and
    // whether it became so then (cleared by Board::clearObscured).
    bool obscured = false;
    bool obscuredChanged = false;
    // A compile found a cut of the carving (or vector group) that follows
    // the surface deeper than its bit reaches or the board is thick: a
    // carving's stands until the next compile, a group's until the next
    // render.
    bool tooDeep = false;
};

class RenderPlan
{
public:
    // The node's data, made empty on first use. The reference stays valid
    // until the node is forgotten.
    CarvingRenderData& of(const CarvingNode* node);
    // The node's data, or null when none was made.
    const CarvingRenderData* find(const CarvingNode* node) const;
    // A node leaves the board: its data goes.
    void forget(const CarvingNode* node);
    void clearObscuredChanged();

private:
    mutable std::mutex m_mutex;
    // Keyed by the node, which a carving leaving the board still is.
    std::unordered_map<const CarvingNode*, CarvingRenderData> m_data;
};

