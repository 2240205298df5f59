// Offsets of drawn open outlines where the offset's pieces come nearer the
// outline than the distance: an L offset inside by more than its short leg,
// and a hook whose end reaches across the offset. Made as the user makes
// them (an outline on a new board at 128 cells an inch, offset through the
// document by the record the path offset dialog sends), and checked on the
// outline curves of the carvings made, sampled densely, against the drawn
// segments: every point at least the distance from them.
#include "curves/SmCurve.h"
#include "curves/path/SmPath.h"
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "model/carving/tests/CarvingTestUtil.h"
#include "model/document/DocumentController.h"
#include "model/property/CarvingInfo.h"
#include "model/property/PropertyEdits.h"
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using testoutline::distanceTo;
using testoutline::Pt;

// The carving's outline as the program builds it from its points, sampled
// `perCell` times a cell or more often.
std::vector<Pt> samplesOf(Carving* c, int perCell = 100)
{
    std::vector<Pt> out;
    SmPath* path = c->getSmPath();
    if (!path)
        return out;
    for (const SmCurve* curve : path->curves()) {
        const double t0 = curve->startParam(), t1 = curve->endParam();
        const int n = std::max(2, int(curve->length() * perCell));
        for (int k = 0; k <= n; ++k) {
            double x = 0, y = 0;
            if (curve->evaluatePt(t0 + (t1 - t0) * k / n, x, y))
                out.push_back({x, y});
        }
    }
    return out;
}

// A document with a new board: 128 cells an inch, 10 x 5 inches.
struct Doc
{
    DocumentController doc {std::make_unique<Board>(128, 1280, 640, 64, Inches, "offsets")};
    Board* board() const { return doc.board(); }
};

Carving* drawn(Doc& d, const std::vector<Pt>& pts)
{
    Carving* made = nullptr;
    d.doc.edit("Outline", [&] {
        made = new Carving(d.board(), TopFace, Carving::VectorOutline);
        for (Pt p : pts)
            made->addVertex(Dim(p.x), Dim(p.y), Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
        return true;
    });
    made->setSelected(true, false);
    return made;
}

bool offset(Doc& d, double distance)
{
    CarvingInfo info;
    info.pathOffset = CarvingInfo::PathOffset{Dim(distance), QelMath::Corner};
    return sendCarvingInfo(d.doc, info);
}

std::vector<Carving*> offsetsOf(Doc& d, Carving* src)
{
    std::vector<Carving*> out;
    for (CarvingNode* n : d.board()->nodes(TopFace))
        if (auto* c = dynamic_cast<Carving*>(n); c && c != src)
            out.push_back(c);
    return out;
}

// An L of legs 2 and 3 inches: A (2, 2) in down to B (2, 4) in, then right
// to C (5, 4) in. A positive distance offsets it inside, between its legs.
const std::vector<Pt> ell = {{256, 256}, {256, 512}, {640, 512}};

// A hook: a floor, a wall, a roof back to the middle and a stub hanging
// from it down to 30 cells above the floor. A negative distance offsets it
// inside, where the stub's end parts the floor's offset in two.
const std::vector<Pt> hook = {{100, 100}, {700, 100}, {700, 300}, {400, 300}, {400, 130}};

TEST(DrawnOutlineOffset, WhatComesNearerThanTheDistanceIsCutAway)
{
    const double inch = 128;
    const struct
    {
        const char* what;
        const std::vector<Pt>* outline;
        double distance;
        // The ends of each carving made (first and last point); none when
        // the offset is empty.
        std::vector<std::pair<Pt, Pt>> pieces;
    } cases[] = {
        // Up to the short leg the inside corner is where the legs' offsets
        // cross.
        {"L, inside by 1.9 in", &ell, 1.9 * inch, {{{499.2, 256}, {640, 268.8}}}},
        // Past it only the long leg's offset beyond the circle of the
        // distance about the short leg's free end is left.
        {"L, inside by 2.2 in", &ell, 2.2 * inch,
         {{{256 + std::sqrt(std::pow(2.2 * inch, 2) - std::pow(0.2 * inch, 2)), 512 - 2.2 * inch},
           {640, 512 - 2.2 * inch}}}},
        {"L, inside by 2.5 in", &ell, 2.5 * inch,
         {{{256 + std::sqrt(std::pow(2.5 * inch, 2) - std::pow(0.5 * inch, 2)), 512 - 2.5 * inch},
           {640, 512 - 2.5 * inch}}}},
        // That circle reaches past the long leg's end: nothing is left.
        {"L, inside by 3.5 in", &ell, 3.5 * inch, {}},
        {"L, outside by 2.2 in", &ell, -2.2 * inch, {{{256 - 2.2 * inch, 256}, {640, 512 + 2.2 * inch}}}},
        // The floor's offset up to the stub, and from the stub on round the
        // inside of the hook back down the stub.
        {"hook, inside by 40 cells", &hook, -40, {{{100, 140}, {360, 140}}, {{440, 140}, {440, 140}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Doc d;
        Carving* src = drawn(d, *c.outline);
        const bool made = offset(d, c.distance);
        ASSERT_EQ(made, !c.pieces.empty());
        const std::vector<Carving*> offsets = offsetsOf(d, src);
        ASSERT_EQ(offsets.size(), c.pieces.size());
        if (!made) {
            EXPECT_TRUE(src->isSelected()) << "the board as it was";
            continue;
        }
        EXPECT_FALSE(src->isSelected());
        const double r = std::fabs(c.distance);
        for (size_t i = 0; i < offsets.size(); ++i) {
            SCOPED_TRACE(i);
            Carving* off = offsets[i];
            EXPECT_TRUE(off->isSelected());
            EXPECT_FALSE(off->autoClose);
            const std::vector<Pt> samples = samplesOf(off);
            ASSERT_GE(samples.size(), 2u);
            double nearest = 1e300;
            for (Pt q : samples)
                nearest = std::min(nearest, distanceTo(*c.outline, q));
            EXPECT_GE(nearest, r - 0.01) << "nearest approach " << nearest / r << " of the distance";
            const auto pts = testoutline::points(off);
            // The pieces are in outline order, the last made first on the
            // face.
            const auto& [first, last] = c.pieces[offsets.size() - 1 - i];
            EXPECT_NEAR(pts.front()->x().value(), first.x, 0.05);
            EXPECT_NEAR(pts.front()->y().value(), first.y, 0.05);
            EXPECT_NEAR(pts.back()->x().value(), last.x, 0.05);
            EXPECT_NEAR(pts.back()->y().value(), last.y, 0.05);
        }
    }
}

// Each piece is one undo step with the others: undo takes them all back and
// gives the selection back to the outline.
TEST(DrawnOutlineOffset, APieceFromEachRunIsOneStep)
{
    Doc d;
    Carving* src = drawn(d, hook);
    ASSERT_TRUE(offset(d, -40));
    EXPECT_EQ(offsetsOf(d, src).size(), 2u);
    ASSERT_TRUE(d.doc.undo());
    EXPECT_TRUE(offsetsOf(d, src).empty());
    EXPECT_TRUE(src->isSelected());
}

// A smooth outline of two Bezier segments (a half circle of radius 100)
// offset toward its centre nearly to it, and away from it: one carving
// each, every point at the distance from the drawn curve within the cell
// the offset's pieces are fitted to. Near the joint each segment's offset
// lies beside the other segment as well: that is no reason to cut it.
TEST(DrawnOutlineOffset, ASmoothOutlineStaysOnePiece)
{
    for (double distance : {-90.0, 50.0}) {
        SCOPED_TRACE(distance);
        Doc d;
        SmCurve right, left;
        const double k = 55.228;
        right.makeBezier(300, 200, 0, 300, 200 + k, 0, 200 + k, 300, 0, 200, 300, 0);
        left.makeBezier(200, 300, 0, 200 - k, 300, 0, 100, 200 + k, 0, 100, 200, 0);
        Carving* src = nullptr;
        d.doc.edit("Outline", [&] {
            src = new Carving(d.board(), TopFace, std::vector<const SmCurve*>{&right, &left}, false);
            return true;
        });
        src->setSelected(true, false);
        const std::vector<Pt> drawnCurve = samplesOf(src, 4);
        ASSERT_TRUE(offset(d, distance));
        const std::vector<Carving*> offsets = offsetsOf(d, src);
        ASSERT_EQ(offsets.size(), 1u);
        double nearest = 1e300, farthest = 0;
        for (Pt q : samplesOf(offsets[0], 4)) {
            const double at = distanceTo(drawnCurve, q);
            nearest = std::min(nearest, at);
            farthest = std::max(farthest, at);
        }
        EXPECT_GE(nearest, std::fabs(distance) - 1);
        EXPECT_LE(farthest, std::fabs(distance) + 1);
    }
}

} // namespace
