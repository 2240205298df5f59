// The workspace record with its history: bytes spelled out by hand, a
// workspace whose history alone holds shapes and a group saved, read back
// and stepped, records that must be refused, and the workspace file.
#include "dxf/workspace/DXFModel.h"
#include "dxf/workspace/DXFUndo.h"
#include "dxf/workspace/DXFWorkspaceFile.h"

#include "foundation/io/Fio.h"
#include "tests/common/StreamTestUtil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace dxf;
using testutil::written;

namespace {

DXFLine* line(double x1, double y1, double x2, double y2)
{
    return new DXFLine(DoublePoint(x1, y1), 0, DoublePoint(x2, y2), 0);
}

std::unique_ptr<DXFModel> modelOf(const QList<DXFEntity*>& lines)
{
    DXFEntityList list;
    for (DXFEntity* e : lines)
        list.append(e);
    auto model = std::make_unique<DXFModel>(0, &list);
    int i = 0;
    for (DXFModelItem* item : model->_unassignedList->children())
        item->_name = QStringLiteral("s%1").arg(i++);
    return model;
}

QByteArray saved(const DXFModel& m)
{
    return written([&](Fio& f) { EXPECT_TRUE(m.save(&f)) << f.errorText().toStdString(); });
}

std::unique_ptr<DXFModel> loaded(const QByteArray& bytes, QString* error = nullptr)
{
    testutil::Reader r(bytes);
    std::unique_ptr<DXFModel> m(DXFModel::load(&r.f));
    if (error)
        *error = r.f.errorText();
    return m;
}

// The names of a container's children in name order, groups with their
// members in brackets.
QString tree(const DXFContainer* c)
{
    QStringList parts;
    for (const DXFModelItem* child : c->children()) {
        if (auto* g = qobject_cast<const DXFContainer*>(child))
            parts << child->_name + "[" + tree(g) + "]";
        else
            parts << child->_name;
    }
    parts.sort();
    return parts.join(',');
}

QString picture(const DXFModel& m)
{
    QString s = "U:" + tree(m._unassignedList) + " D:" + tree(m._deletedList);
    for (const DXFBoard* b : m._boardList)
        s += " " + b->_name + ":" + tree(b);
    return s;
}

} // namespace

TEST(DXFWorkspaceRecord, BytesOfAWorkspaceWithAnUndoneStep)
{
    DXFModel m(2, nullptr);
    m._name = "W";
    m.scale(2.0, true);
    m.updateMeasurementUnits(2, 0, true);
    m.undo();
    ASSERT_EQ(m._units, 2);

    const QByteArray zero4 = QByteArray::fromHex("000130" "000130" "000130" "000130");
    const QByteArray list = QByteArray::fromHex("4d490001"); // "MI" 1
    QByteArray expected = QByteArray::fromHex("44580001" "00000000" // "DX" 1, tag 0
                                              "000157"              // name "W"
                                              "00000002")           // millimetres
        + zero4                                                     // extent
        + QByteArray::fromHex("00000001"                            // extent pending
                              "00000001" "00000001"                 // next board and group number
                              "00000000");                          // no boards
    // The deleted list, tag 1, then the unassigned list, tag 2: enabled,
    // without parent, an empty box and no children.
    expected += QByteArray::fromHex("4c490001" "00000001") + list + QByteArray::fromHex("000c")
        + QByteArray("Deleted List") + QByteArray::fromHex("00000000" "00000001" "00000000" "434e0001") + zero4
        + QByteArray::fromHex("00000000" "52490001" "4c490001");
    expected += QByteArray::fromHex("4c490001" "00000002") + list + QByteArray::fromHex("000f")
        + QByteArray("Unassigned List") + QByteArray::fromHex("00000000" "00000001" "00000000" "434e0001") + zero4
        + QByteArray::fromHex("00000000" "52490001" "4c490001");
    // The history, tag 3: one event in force of two, so undo and redo.
    expected += QByteArray::fromHex("554e0001" "00000003" "00000001" "00000003" "00000002");
    // Scaling by 2, tag 4, in force, ending its step; the model by tag.
    expected += QByteArray::fromHex("53430001" "00000004" "55450001" "00000000" "00000001" "53430001"
                                    "44580001" "00000000" "000132");
    // Millimetres to inches, tag 5, undone.
    expected += QByteArray::fromHex("43550001" "00000005" "55450001" "00000001" "00000001" "43550001"
                                    "44580001" "00000000" "00000002" "00000000");
    const QByteArray bytes = saved(m);
    EXPECT_EQ(bytes.toHex(), expected.toHex());
    QFile fixture(QStringLiteral(QEL_TEST_DATA "/dxf/workspace-record.bin"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    EXPECT_EQ(fixture.readAll().toHex(), expected.toHex());

    QString error;
    std::unique_ptr<DXFModel> back = loaded(expected, &error);
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_EQ(back->_name, "W");
    EXPECT_EQ(back->_units, 2);
    EXPECT_TRUE(back->_extentPending);
    EXPECT_EQ(back->_unassignedList->_name, "Unassigned List");
    EXPECT_EQ(back->_undo->cursor(), 1);
    EXPECT_EQ(back->_undo->state(), DXFUndo::CanUndoRedo);
    EXPECT_EQ(saved(*back), expected);
    back->redo();
    EXPECT_EQ(back->_units, 0);
    back->undo();
    back->undo();
    EXPECT_EQ(back->_units, 2);
    EXPECT_EQ(back->_undo->state(), DXFUndo::CanRedo);
}

TEST(DXFWorkspaceRecord, ItemsOnlyTheHistoryHoldsComeBack)
{
    // Two shapes grouped on a board; the group is dissolved (it lives on in
    // the history only), then one shape is removed as a join or a cut
    // removes it, and a third shape made.
    auto m = modelOf({line(1, 1, 2, 1), line(1, 2, 2, 2)});
    // The drawing spans x 1 to 2: the boards go at x 3 to 13, y 1 to 11 and
    // 11 to 21.
    m->addBoard(DoublePoint(10, 10), false, 0, 0);
    m->addBoard(DoublePoint(10, 10), false, 0, 0);
    m->selectBoard(0);
    DXFBoard* board = m->_boardList.first();
    ASSERT_EQ(board->_boundingBox._left, 3.0);
    auto* s1 = qobject_cast<DXFShape*>(m->_unassignedList->children().value(1));
    ASSERT_TRUE(s1);
    m->selectAll(true);
    m->startTranslate();
    m->translateSelectedItemsBy(3, 0, true);
    m->endTranslate();
    ASSERT_EQ(picture(*m), "U: D: Board1:s0,s1 Board2:");
    ASSERT_TRUE(m->groupSelectedItems());
    ASSERT_EQ(picture(*m), "U: D: Board1:NewGroup1[s0,s1] Board2:");
    m->_groups.values().first()->setSelected(true);
    m->removeSelectedGroups();
    ASSERT_EQ(picture(*m), "U: D: Board1:s0,s1 Board2:");
    m->removeShape(s1);
    m->_undo->append(new DXFDeleteShapeEvent(m.get(), s1, false));
    auto* s2 = new DXFShape(line(5, 5, 6, 6), nullptr);
    s2->_name = "s2";
    m->createShape(s2, board);
    m->_undo->append(new DXFCreateShapeEvent(m.get(), s2, false));
    m->updateItemHierarchy(true);
    m->undo();
    const QString now = picture(*m);
    ASSERT_EQ(now, "U: D: Board1:s0,s1 Board2:");

    const QByteArray bytes = saved(*m);
    QString error;
    std::unique_ptr<DXFModel> back = loaded(bytes, &error);
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_EQ(saved(*back), bytes);
    EXPECT_EQ(picture(*back), now);
    EXPECT_EQ(back->_undo->events().size(), m->_undo->events().size());
    EXPECT_EQ(back->_undo->cursor(), m->_undo->cursor());
    EXPECT_EQ(back->_groups.size(), 0);

    // Both models step the same way from here.
    for (DXFModel* w : {m.get(), back.get()}) {
        w->redo();
        EXPECT_EQ(picture(*w), "U: D: Board1:s0,s2 Board2:");
        w->undo();
        w->undo();
        EXPECT_EQ(picture(*w), "U: D: Board1:NewGroup1[s0,s1] Board2:");
        EXPECT_EQ(w->_groups.size(), 1);
        w->redo();
        w->redo();
    }
    EXPECT_EQ(saved(*back), saved(*m));

    // The history names the group it dissolved by one record: its events
    // share the object.
    const DXFGroup* group = nullptr;
    for (const DXFUndoEvent* e : back->_undo->events())
        if (auto* life = dynamic_cast<const DXFLifeEvent*>(e); life && qobject_cast<const DXFGroup*>(life->item())) {
            EXPECT_TRUE(!group || group == life->item());
            group = static_cast<const DXFGroup*>(life->item());
        }
    ASSERT_TRUE(group);
    int named = 0;
    for (const DXFUndoEvent* e : back->_undo->events())
        named += e->items().contains(const_cast<DXFGroup*>(group));
    EXPECT_EQ(named, 6); // its creation, two moves into it, two out, its deletion
}

TEST(DXFWorkspaceRecord, MirrorRecordOfTheFirstVersionMirrorsAcrossX)
{
    auto m = modelOf({line(1, 1, 3, 1)});
    DXFShape* s = qobject_cast<DXFShape*>(m->_unassignedList->children().first());
    m->_undo->append(new DXFFlipEvent(s, 5.0, DoublePoint::AxisY, true));
    QByteArray bytes = saved(*m);
    // Version 2 body: item, "5", axis 1; version 1 ends after the position.
    const QByteArray v2 = QByteArray::fromHex("55460002");
    const QByteArray axis = QByteArray::fromHex("000135" "00000001");
    ASSERT_EQ(bytes.count(v2), 2);
    ASSERT_TRUE(bytes.endsWith(axis));
    bytes.chop(4);
    bytes.replace(v2, QByteArray::fromHex("55460001"));
    QString error;
    std::unique_ptr<DXFModel> back = loaded(bytes, &error);
    ASSERT_TRUE(back) << error.toStdString();
    back->undo();
    const auto ends = qobject_cast<DXFShape*>(back->_unassignedList->children().first())->getEndPoints();
    EXPECT_EQ(ends.first.x, 9.0);
    EXPECT_EQ(ends.second.x, 7.0);
}

TEST(DXFWorkspaceRecord, RefusesWhatWouldBreakTheHistory)
{
    struct Case
    {
        const char* what;
        std::function<QByteArray()> bytes;
    };
    // A model with one shape and a history of one closed step.
    auto base = [](const std::function<void(DXFModel&)>& edit) {
        auto m = modelOf({line(0, 0, 1, 0)});
        m->scale(2.0, true);
        edit(*m);
        return saved(*m);
    };
    auto patchedInt = [](QByteArray b, const char* afterHex, int skip, int value) {
        const qsizetype at = b.indexOf(QByteArray::fromHex(afterHex));
        EXPECT_GE(at, 0);
        const QByteArray v = QByteArray::fromHex(QByteArray::number(uint(value), 16).rightJustified(8, '0'));
        b.replace(at + skip, 4, v);
        return b;
    };
    const std::vector<Case> cases = {
        {"cursor past the end", [&] { return patchedInt(base([](DXFModel&) {}), "554e0001", 8, 2); }},
        {"cursor below 0", [&] { return patchedInt(base([](DXFModel&) {}), "554e0001", 8, -1); }},
        {"cursor inside a step",
         [&] {
             const QByteArray b = base([](DXFModel& m) {
                 m._undo->append(new DXFMoveEvent(m._unassignedList->children().first(), 1, 0, false));
                 m._undo->append(new DXFDummyEvent);
             });
             return patchedInt(b, "554e0001", 8, 2);
         }},
        {"an event in force marked undone",
         [&] { return patchedInt(base([](DXFModel&) {}), "55450001", 4, 1); }},
        {"scaling by 0",
         [&] {
             QByteArray b = base([](DXFModel&) {});
             b.replace(QByteArray::fromHex("4458000100000000000132"), QByteArray::fromHex("4458000100000000000130"));
             return b;
         }},
        {"an unknown event kind",
         [&] {
             QByteArray b = base([](DXFModel&) {});
             b.replace(QByteArray::fromHex("53430001"), QByteArray::fromHex("5a5a0001"));
             return b;
         }},
        {"one event listed twice",
         [&] {
             QByteArray b = base([](DXFModel& m) { m._undo->append(new DXFDummyEvent); });
             // The second event takes the first one's tag.
             const qsizetype sc = b.indexOf(QByteArray::fromHex("53430001"));
             const QByteArray tag = b.mid(sc + 4, 4);
             const qsizetype du = b.indexOf(QByteArray::fromHex("44550001"));
             b.replace(du, 8, QByteArray::fromHex("53430001") + tag);
             b.truncate(du + 8);
             return patchedInt(b, "554e0001", 16, 2);
         }},
        {"a deletion in force of a shape still in the tree",
         [&] {
             auto m = modelOf({line(0, 0, 1, 0)});
             auto* s = qobject_cast<DXFShape*>(m->_unassignedList->children().first());
             auto* e = new DXFDeleteShapeEvent(m.get(), s, true);
             m->_undo->append(e);
             const QByteArray b = saved(*m);
             e->forget();
             return b;
         }},
        {"a group in a board's place",
         [&] {
             DXFModel m(0, nullptr);
             QByteArray b = saved(m);
             DXFGroup g(nullptr, "G");
             QByteArray group = written([&](Fio& f) { g.save(&f); });
             // Board count 1, then the group (its tag 1 is the next one).
             b = patchedInt(b, "000130000130000130000130", 12 + 4 + 4 + 4, 1);
             const qsizetype lists = b.indexOf(QByteArray::fromHex("4c490001"));
             group.replace(4, 4, QByteArray::fromHex("00000001"));
             return b.left(lists) + group + b.mid(lists);
         }},
    };
    for (const Case& c : cases) {
        QString error;
        const QByteArray bytes = c.bytes();
        std::unique_ptr<DXFModel> m = loaded(bytes, &error);
        EXPECT_FALSE(m) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
    }
}

TEST(DXFWorkspaceFile, WritesWholeOrNotAtAll)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("plan.dws");
    auto m = modelOf({line(0, 0, 1, 0)});
    DXFWorkspaceFile head{1, 2.5, 0.25, 0.5};
    QString error;
    ASSERT_TRUE(head.save(path, m.get(), &error)) << error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    // The four fields, then the workspace record.
    EXPECT_TRUE(bytes.startsWith(QByteArray::fromHex("00000001" "0003") + "2.5" + QByteArray::fromHex("0004")
                                 + "0.25" + QByteArray::fromHex("0003") + "0.5" + QByteArray::fromHex("44580001")));
    EXPECT_EQ(bytes.mid(4 + 5 + 6 + 5), saved(*m));

    DXFWorkspaceFile read;
    std::unique_ptr<DXFModel> back(read.load(path, &error));
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_EQ(read.previewUnits, 1);
    EXPECT_EQ(read.scale, 2.5);
    EXPECT_EQ(read.marginY, 0.5);
    EXPECT_EQ(picture(*back), "U:s0 D:");

    // A blank model fails to save and the file stays as it was; a folder is
    // neither written nor read.
    DXFModel blank;
    EXPECT_FALSE(head.save(path, &blank, &error));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
    EXPECT_FALSE(head.save(dir.path(), m.get(), &error));
    EXPECT_FALSE(DXFWorkspaceFile().load(dir.path(), &error));
    EXPECT_FALSE(error.isEmpty());
}
