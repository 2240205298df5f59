/*
 * Builds a board from nothing but the options, with sizes given in inches and turned into cells by
 * cellsPerInch. Two relief patterns are computed first and then shared by the grid of carvings,
 * which alternate between them. A rectangular groove and a pair of drill holes follow unless
 * outlines is off. The standard bits are set up before any carving is made, because the cuts point
 * at them.
 */
#include "model/compile/DemoBoard.h"
#include "bits/StandardBits.h"
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "model/cut/Cut.h"
#include <cmath>
#include <vector>

namespace {

// A w x w relief: a dome (kind 0) or a raised ring (kind 1).
Pattern reliefPattern(int w, int kind)
{
    std::vector<uint16_t> cells(size_t(w) * w, 0);
    // The centre lies between cells when w is even: for 40 cells c is 19.5 and R is 20. Cells
    // beyond R keep their 0.
    const double c = (w - 1) / 2.0, R = w / 2.0;
    for (int j = 0; j < w; ++j)
        for (int i = 0; i < w; ++i) {
            const double r = std::hypot(i - c, j - c) / R;
            if (r > 1)
                continue;
            double h = kind == 0 ? std::sqrt(1 - r * r) : std::exp(-std::pow((r - 0.6) / 0.2, 2));
            // Adding 1 keeps each cell inside the disc above 0, and so distinct from the outside,
            // even where the height is 0. Values run up to 1001.
            cells[size_t(j) * w + i] = uint16_t(1 + std::lround(h * 1000));
        }
    Pattern p(kind == 0 ? QStringLiteral("Dome") : QStringLiteral("Ring"), w, w, cells.data());
    p.setRise(0.25f);
    return p;
}

} // namespace

std::unique_ptr<Board> buildDemoBoard(const DemoBoardOptions& s)
{
    initStandardBits();
    const int upi = s.cellsPerInch;
    auto board = std::make_unique<Board>(upi, int(std::lround(s.lengthInches * upi)),
                                         int(std::lround(s.widthInches * upi)),
                                         int(std::lround(s.thicknessInches * upi)), Inches, QStringLiteral("Demo"));
    Board* b = board.get();
    const int L = b->faceWidth(TopFace), W = b->faceHeight(TopFace);
    // Reliefs on a grid of cells 1.5 inches apart, 1.25 inches across.
    const int pitch = int(std::lround(1.5 * upi)), size = int(std::lround(1.25 * upi));
    // With the default options this is (384 - 32) / 48 = 7 columns. At least 1 is kept because k
    // is divided by cols below.
    const int cols = std::max(1, (L - upi) / pitch);
    const Pattern dome = reliefPattern(size, 0), ring = reliefPattern(size, 1);
    for (int k = 0; k < s.reliefs; ++k) {
        const int x = upi / 2 + (k % cols) * pitch, y = upi / 2 + (k / cols) * pitch;
        // Reliefs are placed row by row, so once one overhangs the face the later ones would too.
        // By default the rows start at 16, 64 and 112; a fourth at 160 would end at 200, past 192.
        if (y + size > W)
            break;
        auto* c = new Carving(b, TopFace, k % 2 ? ring : dome, Dim(x), Dim(y), Dim(size), Dim(size),
                              Dim(0.125 * upi));
        // Cut fields are set directly here and below, which skips the setters' undo events and
        // their side effects on other fields.
        c->cut->rise = Dim(100);
        c->optLevel = k % 3 == 0 ? 50 : 0;
        c->setName(QStringLiteral("Relief %1").arg(k + 1));
    }
    if (!s.outlines)
        return board;
    // A closed groove near the right end, cut with a 1/8 inch ballnose.
    auto* groove = new Carving(b, TopFace, Carving::VectorOutline);
    const double gx = L - 2.5 * upi, gy = 0.5 * upi;
    // Only the four corners are given; setAutoClose() below supplies the last side. By default
    // they span 304 to 368 along the board and 16 to 64 across.
    for (auto p : {std::pair{0.0, 0.0}, {2.0, 0.0}, {2.0, 1.5}, {0.0, 1.5}})
        groove->addVertex(Dim(gx + p.first * upi), Dim(gy + p.second * upi), Vertex::VDimension, Vertex::LineForm,
                          Vertex::ICorner, nullptr);
    groove->setAutoClose(true);
    groove->cut->bit = bn8;
    groove->cut->depth = Dim(0.125 * upi);
    groove->setName(QStringLiteral("Groove"));
    groove->setDirty();
    // Two drill holes.
    auto* drill = new Carving(b, TopFace, Carving::DrillHole);
    drill->addVertex(Dim(L - 2.0 * upi), Dim(W - 1.0 * upi), Vertex::VDimension, Vertex::LineForm, Vertex::ICorner,
                     nullptr);
    drill->addVertex(Dim(L - 1.0 * upi), Dim(W - 1.0 * upi), Vertex::VDimension, Vertex::LineForm, Vertex::ICorner,
                     nullptr);
    drill->cut->cutBit = st8;
    drill->cut->diameter = Dim(0.25 * upi);
    drill->cut->depth = Dim(0.25 * upi);
    drill->setName(QStringLiteral("Holes"));
    drill->setDirty();
    return board;
}
