// The stamps the carvings cut along their tool paths, kept by an
// interactive render and cut by its background part: in row bands side by
// side they leave every cell as cutting them one after another does, the
// background part runs off the calling thread, and an edit made while it
// runs stops it before the carvings change.
#include "bits/Bit.h"
#include "bits/StandardBits.h"
#include "model/board/Board.h"
#include "model/board/ProjectFile.h"
#include "model/carving/Carving.h"
#include "model/cut/Cut.h"
#include "model/document/DocumentController.h"
#include "model/render/BoardRenderer.h"
#include "model/render/RenderWay.h"
#include "tests/common/Fixture.h"
#include <QCoreApplication>
#include <QCryptographicHash>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

struct Maps
{
    std::vector<int16_t> depth;
    std::vector<uint16_t> owner;
    bool operator==(const Maps& o) const { return depth == o.depth && owner == o.owner; }
};

Maps maps(const Board& b)
{
    Maps m;
    for (int f = 0; f < faceCount; ++f) {
        const size_t n = size_t(b.faceWidth(f)) * size_t(b.faceHeight(f));
        m.depth.insert(m.depth.end(), b.depthMap(Face(f)), b.depthMap(Face(f)) + n);
        m.owner.insert(m.owner.end(), b.ownerMap(Face(f)), b.ownerMap(Face(f)) + n);
    }
    return m;
}

QByteArray digest(const Maps& m)
{
    QCryptographicHash h(QCryptographicHash::Md5);
    h.addData(QByteArrayView(reinterpret_cast<const char*>(m.depth.data()), qsizetype(m.depth.size() * 2)));
    h.addData(QByteArrayView(reinterpret_cast<const char*>(m.owner.data()), qsizetype(m.owner.size() * 2)));
    return h.result().toHex();
}

// The digest of the shipped sample's maps, as the render made them when
// it cut each stamp the moment a carving made it.
const QByteArray sampleDigest("dba9452746c8f8ebd9891e80def7eaf5");

// The sample project the program opens at its first start.
std::unique_ptr<Board> shippedSample()
{
    initStandardBits();
    QString error;
    std::unique_ptr<Board> board =
        ProjectFile::load(QStringLiteral(QEL_TEST_DATA "/../../share/samples/Showcase.mpc"), &error);
    EXPECT_TRUE(board) << error.toStdString();
    return board;
}

// The sample's first outline that routs with a bit.
Carving* routedOutline(Board& b)
{
    for (CarvingNode* n : b.nodes(TopFace))
        if (n->isCarving()) {
            auto* c = static_cast<Carving*>(n);
            if (c->type != Carving::ReliefPattern && c->cut && c->cut->bit && !c->isHidden())
                return c;
        }
    return nullptr;
}

Maps renderedSynchronously(Board& b)
{
    b.synchronousRender = true;
    b.render();
    b.synchronousRender = false;
    return maps(b);
}

// Stamps of every kind over a face at 128 cells an inch, crossing its
// edges and one another, with owners that tie at equal depths (the first
// to reach a depth keeps the cell) and single cells that cut and raise.
TEST(RenderTail, StampsCutInBandsLeaveEveryCellAsStampsCutOneByOne)
{
    initStandardBits();
    Bit* bits[] = {bn16, bn8, bn4, bn2, nullptr};
    std::mt19937 rnd(68);
    auto pick = [&](int n) { return int(rnd() % unsigned(n)); };
    Board byOne(128, 4 * 128, 3 * 128, 96, Inches, QStringLiteral("one"));
    Board inBands(128, 4 * 128, 3 * 128, 96, Inches, QStringLiteral("bands"));
    BoardRenderer::Stamps stamps;
    for (int k = 0; k < 3000; ++k) {
        const Face face = pick(4) == 0 ? BackFace : TopFace;
        const int W = byOne.faceWidth(face), H = byOne.faceHeight(face);
        const int x = pick(W + 80) - 40, y = pick(H + 80) - 40;
        Bit* bit = bits[pick(5)];
        const int depth = bit ? 1 + pick(6) : pick(9) - 3;
        const uint16_t owner = uint16_t(1 + pick(5));
        byOne.rout(x, y, depth, owner, bit, face);
        int r = 0;
        const short* fp = bit ? bit->getData(byOne.unitsPerInch, &r, 16) : nullptr;
        stamps[size_t(face)].push_back(BoardRenderer::Stamp{x, y, 16 * depth, owner, fp, r});
    }
    inBands.renderer().cutStamps(stamps);
    const Maps one = maps(byOne), banded = maps(inBands);
    EXPECT_TRUE(one == banded);
    size_t cut = 0;
    for (int16_t d : one.depth)
        cut += d != 0;
    EXPECT_GT(cut, size_t(100000)) << "the stamps cut too little to compare";
}

// The shipped sample rendered as the program renders it, its stamps cut
// in the background, and all at once: the maps the render made when it
// cut each stamp the moment a carving made it.
TEST(RenderTail, TheSampleRendersInTheBackgroundAsAllAtOnce)
{
    std::unique_ptr<Board> board = shippedSample();
    ASSERT_TRUE(board);
    board->render();
    board->waitTasks();
    QCoreApplication::processEvents();
    EXPECT_EQ(digest(maps(*board)), sampleDigest);
    EXPECT_NE(board->renderer().tailThread(), std::thread::id());
    EXPECT_NE(board->renderer().tailThread(), std::this_thread::get_id());
    EXPECT_EQ(digest(renderedSynchronously(*board)), sampleDigest);
}

// An outline that hides its cut-out piece: the pass reads the carving to
// hide it and finishes the faces itself, its stamps cut first.
TEST(RenderTail, ASampleHidingACutOutRendersInTheBackgroundAsAllAtOnce)
{
    std::unique_ptr<Board> board = shippedSample();
    ASSERT_TRUE(board);
    Carving* c = routedOutline(*board);
    ASSERT_TRUE(c);
    ASSERT_TRUE(c->setCutOut(true));
    ASSERT_TRUE(c->setCutHidden(true));
    board->render();
    board->waitTasks();
    QCoreApplication::processEvents();
    const Maps background = maps(*board);
    EXPECT_NE(digest(background), sampleDigest);
    EXPECT_TRUE(background == renderedSynchronously(*board));
}

// An edit made through the document while the stamps are being cut stops
// the background part before the carving changes, and the render asked
// for afterwards leaves the maps as a render of the edited sample all at
// once.
TEST(RenderTail, AnEditWhileTheStampsAreCutStopsThemFirst)
{
    DocumentController doc(shippedSample());
    ASSERT_TRUE(doc.board());
    Carving* c = routedOutline(*doc.board());
    ASSERT_TRUE(c);
    int x = 0, y = 0, w = 0, h = 0;
    c->dimensions(&x, &y, &w, &h);
    doc.requestRender();
    doc.runPendingRender();
    ASSERT_TRUE(doc.edit(QStringLiteral("Widen"), [&] { return c->setWidth(Dim(w + 40), false); }));
    doc.renderNow();
    ASSERT_TRUE(doc.isRenderCurrent());
    const Maps edited = maps(*doc.board());

    std::unique_ptr<Board> fresh = shippedSample();
    Carving* same = routedOutline(*fresh);
    ASSERT_TRUE(same);
    ASSERT_TRUE(same->setWidth(Dim(w + 40), false));
    EXPECT_TRUE(edited == renderedSynchronously(*fresh));
    EXPECT_NE(digest(edited), sampleDigest) << "widening changed nothing";
}

} // namespace
