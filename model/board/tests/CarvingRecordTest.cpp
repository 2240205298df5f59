// Carving records: stored once however often written, damaged and hostile
// records, the prefix byte of older streams.
#include "model/board/tests/ProjectRecordUtil.h"

namespace {

using namespace recordtest;

// Both saves go to one stream and both loads come from one reader, since it is the stream that
// remembers which nodes it has met.
TEST(CarvingRecord, ACarvingWrittenTwiceIsStoredOnceAndReadAsOne)
{
    initStandardBits();
    Board b(100, 300, 200, 20, Inches, "b");
    Carving* c = outline(b, TopFace, "twice", 10, 10);
    QByteArray bytes = testutil::written([&](Fio& f) {
        ASSERT_TRUE(c->save(&f));
        const long before = f.tell();
        ASSERT_TRUE(c->save(&f));
        // The second save adds just 8 bytes, which refer back to the record already written.
        EXPECT_EQ(f.tell() - before, 8);
    });
    Board into(100, 300, 200, 20, Inches, "into");
    testutil::Reader r(bytes);
    CarvingNode* a = CarvingNode::load(&r.f, &into, TopFace, true);
    ASSERT_TRUE(a) << qPrintable(r.f.errorText());
    // The reference must give the same pointer, not a second carving with equal contents.
    EXPECT_EQ(CarvingNode::load(&r.f, &into, TopFace, true), a);
}

TEST(CarvingRecord, ASlaveWrittenWithoutItsMasterComesBackUnlinked)
{
    initStandardBits();
    Board b(100, 300, 200, 20, Inches, "b");
    Carving* m = outline(b, TopFace, "m", 10, 10);
    auto* s = new Carving(m, MirrorSlave, D<Dim>(Dim(50), Dim(0)));
    // The list names the nodes being saved. The master is not among them, so the slave's record
    // must stand without it.
    QList<CarvingNode*> only {s};
    QByteArray bytes = testutil::written([&](Fio& f) { ASSERT_TRUE(s->save(&f, &only)); });
    Board into(100, 300, 200, 20, Inches, "into");
    testutil::Reader r(bytes);
    auto* back = static_cast<Carving*>(CarvingNode::load(&r.f, &into, TopFace, true));
    ASSERT_TRUE(back) << qPrintable(r.f.errorText());
    EXPECT_EQ(back->master, nullptr);
    // With no master to lean on, the carving that was read needs a cut of its own, and that cut
    // must point back to it.
    ASSERT_TRUE(back->cut);
    EXPECT_EQ(back->cut->carving, back) << "the copy owns the cut it carried";
}

TEST(CarvingRecord, DamagedCarvingRecordsSayWhy)
{
    initStandardBits();
    Board b(100, 300, 200, 20, Inches, "b");
    Carving* c = outline(b, TopFace, "c", 10, 10);
    const QByteArray good = testutil::written([&](Fio& f) { ASSERT_TRUE(c->save(&f)); });
    // The position of the key text inside the record, which the first two cases use to damage one
    // character of it.
    const int key = find(good, SystemConstants::defaultCarvingKey);
    ASSERT_GT(key, 0);

    // Each case damages its own copy of the good record. A null error means that the load must
    // fail but the wording is left open, because the point where the reader notices the damage is
    // not fixed.
    struct Case
    {
        const char* what;
        std::function<void(QByteArray&)> damage;
        const char* error;
    } cases[] = {
        {"key text of no key form", [&](QByteArray& d) { d[key] = 'Z'; }, "Corrupted header key"},
        // A key text of the right form that fails to decode gives seed 0, so
        // the fields after it unscramble to nonsense and the record fails.
        {"key text of the key form that does not decode", [&](QByteArray& d) { d[key + 2] = 'Z'; }, nullptr},
        {"newer version", [](QByteArray& d) { d[3] = 10; },
            "File was written by a newer version of this software.\nSelect 'Check For Updates' from the "
            "Help menu to upgrade."},
        {"changed checksum", [](QByteArray& d) { d[d.size() - 3] = d[d.size() - 3] == 'C' ? 'D' : 'C'; },
            "Checksum failed on Carving::load"},
        {"cut short", [](QByteArray& d) { d.chop(40); }, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        QByteArray bad = good;
        k.damage(bad);
        Board into(100, 300, 200, 20, Inches, "into");
        testutil::Reader r(bad);
        EXPECT_EQ(CarvingNode::load(&r.f, &into, TopFace, true), nullptr);
        EXPECT_TRUE(r.f.hasError());
        // The reader gives up at different depths in these cases, and on each way out it must end
        // what it started, as RecordFilters does.
        EXPECT_FALSE(r.f.filtersActive()) << "every digest and scrambler ended";
        if (k.error) {
            EXPECT_EQ(r.f.errorText(), QString::fromLatin1(k.error));
        }
        // The message must name the first cause, not a later seek that met a filter still running.
        EXPECT_FALSE(r.f.errorText().contains("Seek"));
    }
}

TEST(CarvingRecord, ANonZeroZoneCountFails)
{
    initStandardBits();
    Board scratch(100, 300, 200, 20, Inches, "b");
    Carving* c = outline(scratch, TopFace, "z", 10, 10);
    // The record is put together by hand because it needs a count that is not zero. The vertices
    // are real ones borrowed from the scratch carving, so that the reader gets past them to the
    // zone count.
    const QByteArray bytes = testutil::written([&](Fio& f) {
        f.writeMagic(Magic::Carving, 2); // no key, digest or scrambler
        writeNewTag(f, Magic::Carving);
        f.writeByte(2);
        f.writeInt(0);
        f.writeInt(0);
        f.writeShort(0);
        f.writeByte(2);
        f.writeByte(1);
        f.writeByte(0);
        f.writeInt(int(c->vertices().size()));
        for (Vertex* v : c->vertices())
            v->save(&f);
        // The zone count, the value this test is about.
        f.writeInt(1);
    });
    Board into(100, 300, 200, 20, Inches, "into");
    testutil::Reader r(bytes);
    EXPECT_EQ(CarvingNode::load(&r.f, &into, TopFace, true), nullptr);
    EXPECT_EQ(r.f.errorText(), "Zone data no longer supported");
}

TEST(CarvingRecord, AnOldPrefixByteBeforeANodeIsSkipped)
{
    initStandardBits();
    Board b(100, 300, 200, 20, Inches, "b");
    Carving* c = outline(b, TopFace, "prefixed", 10, 10);
    const QByteArray record = testutil::written([&](Fio& f) { ASSERT_TRUE(c->save(&f)); });
    // The bytes 0 and 1 are passed over and the record after them is read as usual. A 7 is not
    // accepted as a prefix, so the load fails as a bad magic.
    for (char prefix : {char(0), char(1), char(7)}) {
        SCOPED_TRACE(int(prefix));
        Board into(100, 300, 200, 20, Inches, "into");
        testutil::Reader r(QByteArray(1, prefix) + record);
        CarvingNode* n = CarvingNode::load(&r.f, &into, TopFace, true);
        EXPECT_EQ(n != nullptr, prefix != 7) << qPrintable(r.f.errorText());
        if (n)
            EXPECT_EQ(n->name(), "prefixed");
        else
            EXPECT_EQ(r.f.errorText(), QString::fromLatin1(badMagic));
    }
}

TEST(CarvingRecord, DeeplyNestedMastersFailInsteadOfExhaustingTheStack)
{
    initStandardBits();
    Board b(100, 300, 200, 20, Inches, "b");
    // Each carving's master is the next one, so each record nests the next.
    std::vector<Carving*> chain;
    // Ten more than the nesting limit, so the reader must stop on its way down before it reaches
    // the last master.
    for (int i = 0; i < CarvingNode::maxNesting + 10; ++i)
        chain.push_back(outline(b, TopFace, "link", 10, 10, false));
    for (size_t i = 0; i + 1 < chain.size(); ++i)
        chain[i]->master = chain[i + 1];
    const QByteArray bytes = testutil::written([&](Fio& f) { ASSERT_TRUE(chain[0]->save(&f)); });
    // The links were set directly, so they are taken off again before the board frees its
    // carvings.
    for (Carving* c : chain)
        c->master = nullptr;
    Board into(100, 300, 200, 20, Inches, "into");
    testutil::Reader r(bytes);
    EXPECT_EQ(CarvingNode::load(&r.f, &into, TopFace, true), nullptr);
    // Nesting that is too deep is reported with the same text as an unreadable node.
    EXPECT_EQ(r.f.errorText(), QString::fromLatin1(badMagic));
}

TEST(CarvingRecord, HugeCountsFailBeforeAnythingIsAllocated)
{
    initStandardBits();
    Board b(100, 300, 200, 20, Inches, "b");
    // A group that claims two billion children.
    const QByteArray bytes = testutil::written([&](Fio& f) {
        // The stream ends right after the child count of 2147483647, so no child could be read.
        // The count has to be rejected before room is made for that many.
        f.writeMagic(Magic::CarvingGroup, 1);
        f.writeInt(0);
        f.writeInt(0);
        f.writeByte(1);
        f.writeInt(0x7FFFFFFF);
    });
    testutil::Reader r(bytes);
    EXPECT_EQ(CarvingNode::load(&r.f, &b, TopFace, true), nullptr);
    EXPECT_EQ(r.f.errorText(), QString::fromLatin1(badMagic));
}

} // namespace
