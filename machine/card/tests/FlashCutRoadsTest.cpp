// The roads that write to the card, each cut by the power after every byte
// it programs, on a card with a history (structured files, names put
// again, puts until the card is full, compactions): a put of a new name
// and a put over a name as cardtool makes them (--overwrite deletes the
// old file first, then writes), a delete by name, and a put that must
// compact first. After each cut the card mounts without writing, every
// other file reads as it was, none reads whole with bytes that were never
// its, and the name is looked up under the rule before (a name two
// finished files have is refused) and the rule now (a copy a delete cut
// off is told apart), the bytes judging which copy the name means. The
// window's replace (the new file written, then the old one deleted) is
// swept in the upload road's tests.
#include "machine/card/tests/CardCopies.h"
#include "machine/card/tests/CardTestUtil.h"

#include <cstdio>

namespace {

using copies::Road;
using copies::Tally;

// cardtool's put: a name already on the card is refused, or with
// overwrite deleted (every file of the name, one lookup at a time) before
// the new file is written in pieces of 128 bytes.
int cardtoolPut(const std::string& name, const std::vector<char>& data, bool overwrite)
{
    for (int old = 0;;) {
        const int rc = flash_findname(name.c_str(), FLASH_TYPE_PROJECT, &old);
        if (rc == FLASH_EOF)
            break;
        if (rc != 0)
            return rc;
        if (!overwrite)
            return -1;
        if (const int gone = flash_delete(old); gone != 0)
            return gone;
    }
    file_info info = makeInfo(name.c_str(), FLASH_TYPE_PROJECT, 0);
    file_handle fh;
    int rc = flash_create(&info, &fh);
    for (size_t done = 0; rc == 0 && done < data.size(); done += 128)
        rc = flash_write(&fh, data.data() + done, int(std::min<size_t>(128, data.size() - done)));
    return rc != 0 ? rc : flash_close(&fh);
}

// cardtool's rm.
int cardtoolRemove(const std::string& name)
{
    int at = 0;
    const int rc = flash_findname(name.c_str(), FLASH_TYPE_PROJECT, &at);
    return rc != 0 ? rc : flash_delete(at);
}

class CutRoads : public ::testing::Test
{
protected:
    EmulatedCardScope scope{history::kTotal, history::kSector};
    EmulatedCard& card() { return *scope.card; }

    void SetUp() override
    {
        card().strict = false;
        ASSERT_EQ(flash_format(nullptr), 0);
        ASSERT_EQ(flash_mount(), 0);
        made = history::makeStructuredHistory(card());
        ASSERT_GE(made.compactions, 2);
        files = history::readable();
        ASSERT_EQ(files, made.files);
        free = flash_freespace();
        base = card().bytes();
        flash_unmount();
    }

    // The size of a put of a new name that compacts first (the spare
    // moves and blocks are copied), the smallest from one block up.
    int compactingSize()
    {
        const int blk = flash_geometry().blksize;
        for (int size = 700; size <= free; size += blk) {
            card().bytes() = base;
            EXPECT_EQ(flash_mount(), 0);
            const int spare = flash_geometry().freesec;
            const long copied = card().copies;
            const bool compacts = putFile("compacts", pattern(size, 5)) == 0 && flash_geometry().freesec != spare
                && card().copies > copied;
            flash_unmount();
            if (compacts)
                return size;
        }
        return 0;
    }

    Tally run(const Road& road)
    {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        const long stride = 7;
#else
        const long stride = 1;
#endif
        Tally t = copies::sweep(card(), base, files, road, stride);
        std::fputs(copies::table(road.label + " \"" + road.name + "\", " + std::to_string(road.fresh.size())
                                     + " bytes written",
                                 t)
                       .c_str(),
                   stdout);
        std::ostringstream first;
        for (size_t i = 0; i < std::min<size_t>(t.failures.size(), 12); ++i)
            first << t.failures[i] << '\n';
        EXPECT_TRUE(t.failures.empty()) << t.failures.size() << " failures:\n" << first.str();
        EXPECT_GT(t.cuts, t.programmed / stride);
        RecordProperty(road.label + " cuts", int(t.cuts));
        return t;
    }

    history::Made made;
    history::Files files;
    copies::Image base;
    int free = 0;
};

// Every road but the window's replace leaves at most one finished file of
// a name at any cut: the two rules read the same everywhere. A put over a
// name that deletes the old file first has cut points where neither the
// old nor the new file reads (the price of its order, counted here); a
// delete cut off leaves its file part deleted, found by its name and
// refused as damaged, and a second delete takes what is left.
TEST_F(CutRoads, EveryCutOfAPutADeleteAndACompactionReadsAsTheRuleBefore)
{
    // The largest file of the history: the one put over and deleted.
    std::string big;
    for (const auto& [name, data] : files)
        if (big.empty() || data.size() > files.at(big).size())
            big = name;
    ASSERT_GT(files.at(big).size(), size_t(2 * flash_geometry().blksize));
    const std::vector<char> fresh = pattern(std::min(3000, free), 41);
    const int compacting = compactingSize();
    ASSERT_GT(compacting, 0) << "no put of a new name compacts";
    const std::vector<char> compacted = pattern(compacting, 43);
    const std::vector<char> over = pattern(int(files.at(big).size()) - 333, 47);

    const Road roads[] = {
        {"put of a new name", "cut new", fresh, [&] { return cardtoolPut("cut new", fresh, false); }},
        {"put --overwrite", big, over, [&] { return cardtoolPut(big, over, true); }},
        {"delete", big, {}, [&] { return cardtoolRemove(big); }},
        {"put that compacts", "compacted", compacted, [&] { return cardtoolPut("compacted", compacted, false); }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.label);
        const Tally t = run(road);
        EXPECT_TRUE(t.differences.empty()) << copies::table(road.label, t);
        EXPECT_EQ(t.before[copies::Nothing], t.now[copies::Nothing]);
        if (road.label == "delete") {
            EXPECT_GT(t.partDeleted, 0) << "no cut left the file part deleted";
            EXPECT_GT(t.now[copies::Before], 0);
        } else {
            EXPECT_GT(t.now[copies::Fresh], 0);
        }
    }
}

// The end of the window's replace on a file long enough for an index
// block besides its header (more data blocks than the header lists), on a
// card of 64 KiB sectors: the new copy written and closed beside the old
// one, then the old one deleted, cut after every byte the delete programs
// (it frees the data blocks from the end backwards, each index block after
// the data it lists, the header last). Two whole copies refuse the name,
// under either rule; from the first byte of the first dead mark to the
// last before the header's, the old copy is part deleted, as the card and
// the bytes both judge, and the name reads the new copy, which the rule
// before refused.
TEST(CutRoadsLong, EveryCutOfTheDeleteOfALongFileBesideItsNewCopyReadsTheNewOne)
{
    EmulatedCardScope scope(1 << 20, 64 << 10);
    ASSERT_EQ(flash_format(nullptr), 0);
    ASSERT_EQ(flash_mount(), 0);
    const int blk = flash_geometry().blksize;
    const int length = (blk - 68) / 4 * blk + 5 * blk + 333;
    const std::vector<char> old = pattern(length, 71), fresh = pattern(length - 1000, 73);
    int oldAt = 0, newAt = 0;
    ASSERT_EQ(putFile("long", old, &oldAt), 0);
    ASSERT_EQ(putFile("other", pattern(2500, 72)), 0);
    // What reads whole before the road: the old copy by its name.
    const history::Files files = history::readable();
    ASSERT_EQ(history::layouts(*scope.card).at("long").index.size(), 1u) << "no index block besides the header";
    ASSERT_EQ(putFile("long", fresh, &newAt), 0);
    // Both copies whole: the name is refused under either rule.
    int at = 0;
    EXPECT_EQ(flash_findname("long", FLASH_TYPE_PROJECT, &at), FLASH_ESAMENAME);
    const copies::Image base = scope.card->bytes();
    flash_unmount();
    ASSERT_EQ(copies::namesakes(*scope.card, blk, copies::nameKey("long", FLASH_TYPE_PROJECT)).size(), 2u);

    const Road removeOld{"delete of the old copy", "long", fresh, [&] { return flash_delete(oldAt); }};
    const Tally t = copies::sweep(*scope.card, base, files, removeOld, 1);
    const std::string table = copies::table(removeOld.label, t);
    std::fputs(table.c_str(), stdout);
    std::ostringstream first;
    for (size_t i = 0; i < std::min<size_t>(t.failures.size(), 12); ++i)
        first << t.failures[i] << '\n';
    EXPECT_TRUE(t.failures.empty()) << t.failures.size() << " failures:\n" << first.str();
    // The header, the index block and the data blocks, two bytes each.
    const long marks = 2 + (length + blk - 1) / blk;
    EXPECT_EQ(t.programmed, 2 * marks);
    EXPECT_EQ(t.now[copies::Nothing], 1) << table << "only the cut before any mark";
    EXPECT_EQ(t.partDeleted, 2 * marks - 2) << table;
    ASSERT_EQ(t.differences.size(), 1u) << table;
    EXPECT_EQ(t.differences.begin()->first,
              "nothing before, the road's file now: 1 old copy part deleted, 1 new copy whole");
    EXPECT_EQ(t.differences.begin()->second, 2 * marks - 2);
}

} // namespace
