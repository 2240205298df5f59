/*
 * Passes the renderer's output calls on to the cut program builder and answers the builder's
 * questions about the board. Cuts flow one way, from the renderer through ProgramOutput into
 * Script. Board data flows the other way, through BoardScriptSide, whose address goes along with
 * the calls that take it. Neither class keeps state of its own beyond those links, so the order of
 * calls is the renderer's to get right.
 */
#include "model/compile/ProgramOutput.h"
#include "model/board/Board.h"

QString BoardScriptSide::name() const { return m_board->name; }
float BoardScriptSide::unitsPerInch() const { return m_board->unitsPerInch; }
int BoardScriptSide::faceWidth(int face) const { return m_board->faceWidth(face); }
int BoardScriptSide::faceHeight(int face) const { return m_board->faceHeight(face); }
int BoardScriptSide::faceThickness(int face) const { return m_board->faceThickness(face); }
// The builder numbers faces with a plain int, while the board's depth maps are looked up by Face.
const short* BoardScriptSide::depthRow(int face, int row) const { return m_board->depthRow(Face(face), row); }
bool BoardScriptSide::noScale() const { return m_board->noScale; }

void BoardScriptSide::scanValues(int* a, int* b, int* c) const
{
    *a = m_board->scanReference[0];
    *b = m_board->scanReference[1];
    *c = m_board->scanReference[2];
}

// Keeps a reference to the script and a pointer to the board, so both must outlive this object.
// Board::compile() meets this by declaring the script first.
ProgramOutput::ProgramOutput(Script& script, const Board& board) : m_script(script), m_side(&board) {}

void ProgramOutput::beginPiece(Face face, int kind) { m_script.loadPiece(&m_side, face, kind); }
// Labels the cuts with the carving they come from. Board::compile() later asks the script for the
// source of an error and looks it up among the board's nodes.
void ProgramOutput::setSource(const CarvingNode* source) { m_script.setSource(source); }

void ProgramOutput::outlineTooLong()
{
    // The renderer reports this one itself; refusing it here puts it into the script as an error,
    // so the compile fails like any other and compileFailure() can explain it.
    m_script.refuse(QStringLiteral("Outline too long"), Script::Fault::OutlineTooLong);
}

void ProgramOutput::backDepth(int depth) { m_script.updateBackDepth(depth); }

void ProgramOutput::carveRaster(Face face, int x0, int y0, int w, int h, Bit* bit, int floor, unsigned short flags)
{
    // Gets the board's side because only an area is given here: the depths are read from the
    // board's maps. The vector calls carry their own depths.
    m_script.carveRaster(&m_side, face, x0, y0, w, h, bit, floor, flags);
}

void ProgramOutput::vectorBegin(Bit* bit, unsigned short flags, unsigned short maxPassDepth)
{
    m_script.vectorBegin(bit, flags, maxPassDepth);
}

void ProgramOutput::vectorPoint(int x, int y, int z) { m_script.vectorPoint(x, y, z); }

void ProgramOutput::vectorOptimal(double x, double y, double z, double surface)
{
    m_script.vectorOptimal(x, y, z, surface);
}

void ProgramOutput::vectorFlush() { m_script.vectorFlush(); }
void ProgramOutput::vectorEnd() { m_script.vectorEnd(); }

void ProgramOutput::cutBegin(unsigned short flags, int pass1, int pass2, int pass3, int minX, int maxX, int minY,
                             int maxY, unsigned short tabHeight, unsigned short minTabs, unsigned short tabSpacing,
                             unsigned short maxPassDepth, Bit* bit)
{
    m_script.cutBegin(flags, pass1, pass2, pass3, minX, maxX, minY, maxY, tabHeight, minTabs, tabSpacing,
                      maxPassDepth, bit);
}

void ProgramOutput::cutEnd() { m_script.cutEnd(); }

void ProgramOutput::drill(Face face, Bit* bit, double diameter, double x, double y, double depth,
                          unsigned short maxPassDepth)
{
    m_script.drill(face, bit, diameter, x, y, depth, maxPassDepth);
}

void ProgramOutput::drillThrough(Face face, Bit* bit, double diameter, double x, double y,
                                 unsigned short maxPassDepth)
{
    // Leaving out the depth picks the other overload of Script::drill(). The number of arguments
    // is all that separates the two, so a pass depth must not slip into the depth's place.
    m_script.drill(face, bit, diameter, x, y, maxPassDepth);
}

void ProgramOutput::keyhole(int x1, int y1, Bit* bit, int x2, int y2, int depth)
{
    m_script.keyhole(x1, y1, bit, x2, y2, depth);
}

void ProgramOutput::edgeRout(Bit* bit, int depth, int inset, unsigned short maxPassDepth)
{
    m_script.edgeRout(bit, depth, inset, maxPassDepth);
}
