#pragma once
// What sets the kinds of bit apart, one entry a kind: whether it cuts an
// edge (its footprint is then a profile from the axis outwards), the shape
// of its tip on a grid, and the depths it cuts by default and at most. A
// kind this program does not know (a newer file's) takes the entry of a
// plain flat-bottomed bit.
#include <QString>

#include <vector>

// How many kinds of bit there are; the bit's kind enumeration matches it.
inline constexpr int bitKindCount = 15;

// What a kind's depth rules read of a bit.
struct BitMeasures
{
    const QString& name;
    float size;        // inches
    int angle;         // a V-groove's cone angle, degrees
    float kernelScale; // a custom kernel's cells per inch
    int kernelRadius;  // a custom kernel's cells from the axis
};

// A footprint being built: its values and the numbers every shape works from.
struct TipGrid
{
    std::vector<short>& values; // (2r+1)² cells row-major; an edge kind's r+1 profile values
    int r;                      // cells from the axis
    double e;                   // the bit's radius in cells (an edge kind's: its whole size)
    float scale;                // cells per inch
    float factor;               // the height factor
    int angle;                  // a V-groove's cone angle, degrees
};

struct BitKind
{
    bool edge;
    // Fills the grid's values, which start at 0.
    void (*shape)(const TipGrid& grid);
    float (*defaultDepth)(const BitMeasures& bit);
    float (*maxDepth)(const BitMeasures& bit);
};

const BitKind& bitKind(int type);
