#pragma once
// Where a render writes the cuts it makes as it renders them. A compile pass
// hands the renderer the cut program writer (model/compile's ProgramOutput);
// an interactive pass writes to NoOutput, which keeps nothing. The renderer
// knows only this: pieces, the raster windows of reliefs, vector paths,
// cut-outs, drills, keyholes and the edge rout, in the order it makes them.
#include "model/board/Face.h"

class Bit;
class CarvingNode;

class RenderOutput
{
public:
    virtual ~RenderOutput() = default;

    // A new piece of the program: one face of the board, of a kind (0 a flat
    // board, 32 a side of a CO2 car, 64 a rotary blank, 128 a scanned board).
    virtual void beginPiece(Face face, int kind) = 0;
    // The node whose cuts follow (null: none), named back when a cut fails.
    virtual void setSource(const CarvingNode* source) = 0;
    // The current source's outline is too long to sample: nothing of it is
    // carved, and the program fails for it.
    virtual void outlineTooLong() = 0;
    // The thickness left under the deepest cut of a rotary blank's body.
    virtual void backDepth(int depth) = 0;

    // A window of the face's depth map carved as a raster with a bit; floor:
    // the depth the window's base is measured from (the compile skim).
    virtual void carveRaster(Face face, int x0, int y0, int w, int h, Bit* bit, int floor,
                             unsigned short flags) = 0;

    // A carving path: begun with its bit, its points in cells (z: depth,
    // surface: the surface under the bit), flushed where a corner is not
    // to be smoothed over, ended.
    virtual void vectorBegin(Bit* bit, unsigned short flags, unsigned short maxPassDepth) = 0;
    virtual void vectorPoint(int x, int y, int z) = 0;
    virtual void vectorOptimal(double x, double y, double z, double surface) = 0;
    virtual void vectorFlush() = 0;
    virtual void vectorEnd() = 0;
    // A cut-out path: the depth range its cutter meets on its face and the
    // opposite one, its extent, its tabs; its points go as a carving path's.
    virtual void cutBegin(unsigned short flags, int pass1, int pass2, int pass3, int minX, int maxX, int minY,
                          int maxY, unsigned short tabHeight, unsigned short minTabs, unsigned short tabSpacing,
                          unsigned short maxPassDepth, Bit* bit) = 0;
    virtual void cutEnd() = 0;

    // A drill hole to a depth, or through the board.
    virtual void drill(Face face, Bit* bit, double diameter, double x, double y, double depth,
                       unsigned short maxPassDepth) = 0;
    virtual void drillThrough(Face face, Bit* bit, double diameter, double x, double y,
                              unsigned short maxPassDepth) = 0;
    virtual void keyhole(int x1, int y1, Bit* bit, int x2, int y2, int depth) = 0;
    virtual void edgeRout(Bit* bit, int depth, int inset, unsigned short maxPassDepth) = 0;
};

// The output of an interactive render: every cut goes nowhere.
class NoOutput final : public RenderOutput
{
public:
    void beginPiece(Face, int) override {}
    void setSource(const CarvingNode*) override {}
    void outlineTooLong() override {}
    void backDepth(int) override {}
    void carveRaster(Face, int, int, int, int, Bit*, int, unsigned short) override {}
    void vectorBegin(Bit*, unsigned short, unsigned short) override {}
    void vectorPoint(int, int, int) override {}
    void vectorOptimal(double, double, double, double) override {}
    void vectorFlush() override {}
    void vectorEnd() override {}
    void cutBegin(unsigned short, int, int, int, int, int, int, int, unsigned short, unsigned short,
                  unsigned short, unsigned short, Bit*) override
    {
    }
    void cutEnd() override {}
    void drill(Face, Bit*, double, double, double, double, unsigned short) override {}
    void drillThrough(Face, Bit*, double, double, double, unsigned short) override {}
    void keyhole(int, int, Bit*, int, int, int) override {}
    void edgeRout(Bit*, int, int, unsigned short) override {}
};
