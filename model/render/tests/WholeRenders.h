#pragma once
// Test helpers for comparing whole renders: a board's maps and program
// after a render and compile, and random boards to compare them over.
#include "bits/Bit.h"
#include "bits/StandardBits.h"
#include "machine/program/Script.h"
#include "model/board/Board.h"
#include "model/board/ProjectFile.h"
#include "model/carving/Carving.h"
#include "model/compile/DemoBoard.h"
#include "model/cut/Cut.h"
#include "model/render/tests/HeldMaps.h"
#include "tests/common/Fixture.h"
#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace wholerenders {

// Every face's depth and owner maps after a render, and the program of a
// compile up to its metadata (which carries times).
struct RenderResult
{
    std::vector<int16_t> depths;
    std::vector<uint16_t> owners;
    QByteArray program;
};

// Renders b and compiles it with one bit, or roughing first with a second
// when multiBit.
inline RenderResult renderAndCompile(Board& b, bool multiBit = false)
{
    RenderResult out;
    b.synchronousRender = true;
    b.render();
    for (int f = 0; f < faceCount; ++f) {
        const size_t n = size_t(b.faceWidth(f)) * b.faceHeight(f);
        out.depths.insert(out.depths.end(), b.depthMap(Face(f)), b.depthMap(Face(f)) + n);
        out.owners.insert(out.owners.end(), b.ownerMap(Face(f)), b.ownerMap(Face(f)) + n);
    }
    QString error;
    out.program = b.compile(multiBit, &error);
    const int meta = Script::getMetaDataOffset(out.program);
    if (meta > 0)
        out.program.truncate(meta);
    return out;
}

// What a random board's reliefs take in: domes, rings and noisy plateaus
// with a few feathers; or also rings with cut-through holes, drafts and
// more and wider feathers (outward and inward either way).
enum class Reliefs
{
    Solid,
    HoledAndDrafted,
};

// A board of random reliefs of random sizes, overlapping where they fall,
// with every merge type and optimise levels, a random relief bit from 1/16
// to 1 inch and a groove cut with another. The same seed and mix give the
// same board.
inline std::unique_ptr<Board> randomBoard(uint32_t seed, Reliefs mix)
{
    const bool holed = mix == Reliefs::HoledAndDrafted;
    initStandardBits();
    static Bit inch("inch", Bit::Ballnose, 1.0f, 0);
    Bit* bits[] = {bn16, bn8, bn4, bn2, &inch};
    heldmaps::Random rnd{seed};
    const int upi = rnd(2) ? 16 : 32;
    auto board = std::make_unique<Board>(upi, upi * (6 + rnd(7)), upi * (4 + rnd(3)), upi * 3 / 4, Inches,
                                         QStringLiteral("Random"));
    Board* b = board.get();
    b->setPatternBit(bits[rnd(5)]);
    const int L = b->faceWidth(TopFace), W = b->faceHeight(TopFace);
    const int mergeTypes[] = {1, 2, 3, 4, 5, 8, 10, 12};
    for (int k = 0, n = 3 + rnd(holed ? 8 : 7); k < n; ++k) {
        const int size = upi / 2 + rnd(2 * upi), kind = rnd(holed ? 4 : 3);
        std::vector<uint16_t> cells(size_t(size) * size, 0);
        for (int j = 0; j < size; ++j)
            for (int i = 0; i < size; ++i) {
                const double r = std::hypot(i - (size - 1) / 2.0, j - (size - 1) / 2.0) / (size / 2.0);
                if (r > 1 || (kind == 3 && r < 0.3))
                    continue;
                const double h = kind == 0   ? std::sqrt(1 - r * r)
                                 : kind == 1 ? std::exp(-std::pow((r - 0.6) / 0.2, 2))
                                             : 0.5 + (rnd(4) == 0 ? 0.01 * rnd(20) : 0);
                cells[size_t(j) * size + i] = uint16_t(1 + std::lround(h * 1000));
            }
        Pattern p(QStringLiteral("Relief"), size, size, cells.data());
        p.setRise(0.25f);
        auto* c = new Carving(b, TopFace, p, Dim(rnd(std::max(1, L - size))), Dim(rnd(std::max(1, W - size))),
                              Dim(size), Dim(size), Dim(upi / 16 + rnd(upi / 4)));
        c->cut->rise = Dim(rnd(200));
        c->optLevel = rnd(3) == 0 ? 20 + rnd(60) : 0;
        c->feather = rnd(holed ? 2 : 3) == 0 ? 1 + rnd(upi / (holed ? 3 : 4)) : 0;
        c->featherFlip = rnd(2);
        if (holed)
            c->draftLevel = rnd(5) == 0 ? 1 + rnd(3) : 0;
        c->setMergeType(mergeTypes[rnd(8)]);
    }
    auto* groove = new Carving(b, TopFace, Carving::VectorOutline);
    const double gx = rnd(L / 2), gy = rnd(W / 2);
    for (auto p : {std::pair{0.0, 0.0}, {1.5, 0.0}, {1.5, 1.0}, {0.0, 1.0}})
        groove->addVertex(Dim(gx + p.first * upi), Dim(gy + p.second * upi), Vertex::VDimension, Vertex::LineForm,
                          Vertex::ICorner, nullptr);
    groove->setAutoClose(true);
    groove->cut->bit = bits[rnd(5)];
    groove->cut->depth = Dim(upi / 8);
    groove->setDirty();
    return board;
}

// Builds a board afresh each time it is called.
using BoardMaker = std::function<std::unique_ptr<Board>()>;

// Demo boards with the given numbers of reliefs, at 16 to 32 cells an inch
// and growing with them; when large also the 24 x 12 in benchmark face at
// 128 cells an inch; then the sample projects.
inline std::vector<BoardMaker> demoBoardsAndSampleProjects(std::initializer_list<int> demoReliefs, bool large)
{
    initStandardBits();
    std::vector<BoardMaker> boards;
    for (int reliefs : demoReliefs) {
        boards.push_back([reliefs] {
            DemoBoardOptions options;
            options.cellsPerInch = 16 + 8 * (reliefs % 3);
            options.reliefs = reliefs;
            options.lengthInches = 10 + reliefs;
            return buildDemoBoard(options);
        });
    }
    if (large)
        boards.push_back([] {
            DemoBoardOptions options;
            options.cellsPerInch = 128;
            options.lengthInches = 24;
            options.widthInches = 12;
            options.reliefs = 36;
            return buildDemoBoard(options);
        });
    for (const char* name : {"sample.mpc", "board-v10.mpc", "board-v4.mpc", "board-v1.mpc"})
        boards.push_back([name] {
            QString error;
            return ProjectFile::load(fixture::path("project", name), &error);
        });
    return boards;
}

} // namespace wholerenders
