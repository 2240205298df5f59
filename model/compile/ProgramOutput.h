/*
 * Joins the renderer's output interface to the cut program builder. BoardScriptSide lets the
 * builder read names, sizes and depth rows without knowing Board, and ProgramOutput turns each
 * output call into a call on the builder. A compile makes one ProgramOutput around a script and a
 * board, runs the renderer on it, then takes the result from the script.
 */
#pragma once
// The render's output written into the machine's cut program: every cut a
// compile pass makes goes to the program builder (Script), which reads the
// board's maps through the board's side of it (its ScriptBoard).
#include "machine/program/Script.h"
#include "machine/program/ScriptBoard.h"
#include "model/render/RenderOutput.h"

class Board;

// The board as the cut program builder reads it.
class BoardScriptSide : public ScriptBoard
{
public:
    // The board is borrowed, not owned or copied, so reads see its current maps and sizes.
    explicit BoardScriptSide(const Board* board) : m_board(board) {}
    QString name() const override;
    float unitsPerInch() const override;
    int faceWidth(int face) const override;
    int faceHeight(int face) const override;
    int faceThickness(int face) const override;
    const short* depthRow(int face, int row) const override;
    bool noScale() const override;
    void scanValues(int* a, int* b, int* c) const override;

private:
    const Board* m_board;
};

// Holds no program data itself: bytes and errors collect in the script, which the caller reads
// afterwards.
class ProgramOutput final : public RenderOutput
{
public:
    ProgramOutput(Script& script, const Board& board);

    void beginPiece(Face face, int kind) override;
    void setSource(const CarvingNode* source) override;
    void outlineTooLong() override;
    void backDepth(int depth) override;
    void carveRaster(Face face, int x0, int y0, int w, int h, Bit* bit, int floor, unsigned short flags) override;
    void vectorBegin(Bit* bit, unsigned short flags, unsigned short maxPassDepth) override;
    void vectorPoint(int x, int y, int z) override;
    void vectorOptimal(double x, double y, double z, double surface) override;
    void vectorFlush() override;
    void vectorEnd() override;
    void cutBegin(unsigned short flags, int pass1, int pass2, int pass3, int minX, int maxX, int minY, int maxY,
                  unsigned short tabHeight, unsigned short minTabs, unsigned short tabSpacing,
                  unsigned short maxPassDepth, Bit* bit) override;
    void cutEnd() override;
    void drill(Face face, Bit* bit, double diameter, double x, double y, double depth,
               unsigned short maxPassDepth) override;
    // Takes no depth, unlike drill().
    void drillThrough(Face face, Bit* bit, double diameter, double x, double y,
                      unsigned short maxPassDepth) override;
    void keyhole(int x1, int y1, Bit* bit, int x2, int y2, int depth) override;
    void edgeRout(Bit* bit, int depth, int inset, unsigned short maxPassDepth) override;

private:
    Script& m_script;
    // Held by value so that its address, which is handed to the script, stays the same from one
    // call to the next.
    BoardScriptSide m_side;
};
