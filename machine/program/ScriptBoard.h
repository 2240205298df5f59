#pragma once
// What the cut program builder needs to know of a board: its name, grid,
// face sizes, depth maps and the data of the special board kinds. The board
// model implements it; tests feed synthetic maps through it.
#include <QString>

class ScriptBoard
{
public:
    virtual ~ScriptBoard() = default;

    // The project name; an empty name is written as "Board".
    virtual QString name() const = 0;
    // Cells per inch of the board grid.
    virtual float unitsPerInch() const = 0;

    // Width, height and thickness of a face (0 top, 3 back, 1/4 long edges,
    // 2/5 end edges) in cells.
    virtual int faceWidth(int face) const = 0;
    virtual int faceHeight(int face) const = 0;
    virtual int faceThickness(int face) const = 0;

    // One row of a face's depth map: faceWidth(face) values in sixteenths of
    // a cell below the surface, -1 where no material is left.
    virtual const short* depthRow(int face, int row) const = 0;

    // True when the board uses features that the machine must not scale.
    virtual bool noScale() const { return false; }

    // The three values a carve-on-scan board keeps from its machine scan.
    virtual void scanValues(int* first, int* second, int* third) const { *first = *second = *third = 0; }
};
