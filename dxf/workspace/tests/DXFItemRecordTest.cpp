// Workspace item records: the bytes of a small tree spelled out by hand,
// reading it back, and records that must not be read.
#include "dxf/workspace/DXFModelItem.h"

#include "foundation/io/Fio.h"
#include "tests/common/StreamTestUtil.h"

#include <QFile>
#include <gtest/gtest.h>

#include <dxflib/dl_entities.h>

#include <memory>

using namespace dxf;
using testutil::written;

namespace {

QByteArray fixtureBytes(const char* name)
{
    QFile file(QStringLiteral(QEL_TEST_DATA "/dxf/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reads one item; true when the stream refuses it with an error.
bool refused(const QByteArray& bytes)
{
    testutil::Reader r(bytes);
    bool isNew = false;
    DXFModelItem* item = DXFModelItemLoader::load(&r.f, &isNew);
    if (item && isNew)
        delete item;
    return !item && r.f.hasError();
}

} // namespace

TEST(DXFItemRecords, BoardGroupShapeBytes)
{
    DXFBoard board(nullptr, "Board1", DoubleRect(DoublePoint(0, 0), DoublePoint(10, 5)), 0.5, 0.25);
    auto* group = new DXFGroup(&board, "G");
    auto* line = new DXFLine(DoublePoint(0, 0), 0, DoublePoint(2, 0), 0);
    line->_name = "Line1";
    new DXFShape(line, group);
    const QByteArray bytes = written([&](Fio& f) { return board.save(&f); });
    EXPECT_EQ(bytes.toHex(), fixtureBytes("board-record.bin").toHex());

    testutil::Reader r(bytes);
    bool isNew = false;
    std::unique_ptr<DXFModelItem> back(DXFModelItemLoader::load(&r.f, &isNew));
    ASSERT_TRUE(back) << r.f.errorText().toStdString();
    EXPECT_TRUE(isNew);
    auto* b = qobject_cast<DXFBoard*>(back.get());
    ASSERT_TRUE(b);
    EXPECT_EQ(b->_marginY, 0.25);
    EXPECT_EQ(b->getBoundingBox()._right, 10.0);
    ASSERT_EQ(b->children().size(), 1);
    auto* g = qobject_cast<DXFGroup*>(b->children().first());
    ASSERT_TRUE(g);
    EXPECT_EQ(g->_parent, b);
    ASSERT_EQ(g->children().size(), 1);
    auto* s = qobject_cast<DXFShape*>(g->children().first());
    ASSERT_TRUE(s);
    EXPECT_EQ(s->_parent, g);
    EXPECT_EQ(s->getTopLevelParent(), b);
    EXPECT_EQ(s->getEndPoints().second.x, 2.0);
    EXPECT_EQ(written([&](Fio& f) { return back->save(&f); }), bytes);
}

TEST(DXFItemRecords, RefusesWhatWouldBreakOwnership)
{
    QList<QByteArray> cases;
    {
        // A shape without entities.
        DXFShape empty(QList<DXFEntity*>(), nullptr, "empty");
        cases << written([&](Fio& f) { return empty.save(&f); });
    }
    {
        // One shape listed twice in a group.
        DXFGroup g(nullptr, "G");
        auto* s = new DXFShape(new DXFLine(DoublePoint(0, 0), 0, DoublePoint(1, 0), 0), &g);
        g.insertChildItem(s, s);
        cases << written([&](Fio& f) { return g.save(&f); });
        g.takeChildItem(s);
    }
    {
        // A spline in a shape (shapes hold pieces that move and cut).
        auto* spline = new DXFSpline(DL_SplineData(3, 0, 0, 0, 0));
        DXFShape s({spline}, nullptr, "s");
        cases << written([&](Fio& f) { return s.save(&f); });
    }
    {
        // A group inside its own child.
        DXFGroup* g = new DXFGroup(nullptr, "G");
        DXFGroup* h = new DXFGroup(g, "H");
        h->insertChildItem(g, nullptr);
        cases << written([&](Fio& f) { return g->save(&f); });
        h->takeChildItem(g);
        g->_parent = nullptr;
        delete g;
    }
    {
        // A parent reference that names the line entity read before it
        // (lists and lines share the letters "LI").
        DXFShape s1(new DXFLine(DoublePoint(0, 0), 0, DoublePoint(1, 0), 0), nullptr);
        QByteArray b = written([&](Fio& f) { return s1.save(&f); });
        b += QByteArray::fromHex("53480001" "00000002" "4d490001" "000178" "00000000" "00000001" "00000001"
                                 "4c490001" "00000001");
        testutil::Reader r(b);
        std::unique_ptr<DXFModelItem> first(DXFModelItemLoader::load(&r.f));
        ASSERT_TRUE(first);
        EXPECT_EQ(DXFModelItemLoader::load(&r.f), nullptr);
        EXPECT_TRUE(r.f.hasError());
    }
    {
        // A plain container record is not an item kind of its own.
        DXFGroup g(nullptr, "G");
        cases << written([&](Fio& f) { return g.DXFContainer::save(&f); });
    }
    for (int i = 0; i < cases.size(); ++i)
        EXPECT_TRUE(refused(cases.at(i))) << i;
}

TEST(DXFItemRecords, NestingHasALimit)
{
    // Groups inside groups, the innermost holding a shape (whose record and
    // parent reference add two levels).
    for (const auto& [levels, reads] : {std::pair{DXFModelItemLoader::maxItemNesting - 2, true},
                                        std::pair{DXFModelItemLoader::maxItemNesting + 1, false}}) {
        auto root = std::make_unique<DXFGroup>(nullptr, "G0");
        DXFModelItem* inner = root.get();
        for (int i = 1; i < levels; ++i)
            inner = new DXFGroup(inner, "G" + QString::number(i));
        new DXFShape(new DXFLine(DoublePoint(0, 0), 0, DoublePoint(1, 0), 0), inner);
        const QByteArray bytes = written([&](Fio& f) { return root->save(&f); });
        testutil::Reader r(bytes);
        std::unique_ptr<DXFModelItem> back(DXFModelItemLoader::load(&r.f));
        EXPECT_EQ(bool(back), reads) << levels;
        EXPECT_EQ(r.f.hasError(), !reads) << levels;
    }
}
