// The card under power cuts: a put of a 10 KB file with the power gone after
// every byte it programs (every 16th on a fragmented card, whose put must
// compact; sanitizer builds take every 7th of those), each followed by a
// remount and the checks that matter to a user:
// no complete file lost or changed, no cut-off file read back as good data,
// the free space exactly what a put can use, and the next put working.
#include "machine/card/tests/CardTestUtil.h"

#include <map>
#include <set>

namespace {

using Image = std::vector<std::uint8_t>;

struct Scenario
{
    const char* name;
    CardGeometry geometry;
    bool fragmented;
    long stride;
};

// The allocation state that decides what a put can use.
std::vector<int> allocationState()
{
    const FlashGeometry g = flash_geometry();
    std::vector<int> key{g.freesec, g.writesec, g.writesec ? g.writeblk : 0};
    for (int s = g.topsec; s < g.nsec; ++s)
        key.push_back(flash_blocksinuse(s));
    return key;
}

class PowerCut : public ::testing::TestWithParam<Scenario>
{
protected:
    EmulatedCardScope scope{GetParam().geometry.total, GetParam().geometry.sector};
    EmulatedCard& card() { return *scope.card; }

    void restore(const Image& image)
    {
        flash_unmount();
        card().restorePower();
        card().bytes() = image;
    }

    // The largest put that works, found by writing on the card and putting
    // the card back: a file of the reported size is written whole, one byte
    // more runs out. Each allocation state is tried once.
    void expectFreeSpaceExact(const std::string& where)
    {
        const int reported = flash_freespace();
        const std::vector<int> key = allocationState();
        if (const auto it = m_verified.find(key); it != m_verified.end()) {
            EXPECT_EQ(reported, it->second) << where;
            return;
        }
        const Image saved = card().bytes();
        if (reported > 0) {
            EXPECT_EQ(putFile("fits exactly", pattern(reported, 3)), 0) << where << ": " << reported << " bytes";
            restore(saved);
            ASSERT_EQ(flash_mount(), 0);
        }
        EXPECT_EQ(putFile("one more", pattern(reported + 1, 4)), FLASH_EFULL) << where << ": " << reported + 1;
        restore(saved);
        ASSERT_EQ(flash_mount(), 0);
        ASSERT_EQ(allocationState(), key);
        m_verified[key] = reported;
    }

    std::map<std::vector<int>, int> m_verified;
};

TEST_P(PowerCut, APutCutAfterAnyByte)
{
    const Scenario& sc = GetParam();
    ASSERT_EQ(flash_format(nullptr), 0);
    ASSERT_EQ(flash_mount(), 0);
    // The files already on the card, which no cut may touch.
    std::map<std::string, std::vector<char>> kept;
    if (sc.fragmented) {
        // Full of files with every other one deleted: blocks in use sit in
        // every sector, so the new file's blocks come from compactions.
        int n = 0;
        for (;; ++n) {
            std::vector<char> data = pattern(20000 + 37 * n, 100 + n);
            const std::string name = "k" + std::to_string(n);
            if (putFile(name.c_str(), data) != 0)
                break;
            kept[name] = data;
        }
        // The file that did not fit is gone, and its blocks with it.
        ASSERT_EQ(listFiles().size(), kept.size());
        for (int i = 0; i < n; i += 2) {
            const std::string name = "k" + std::to_string(i);
            ASSERT_EQ(flash_delete(findFile(name.c_str())), 0);
            kept.erase(name);
        }
    } else {
        for (int n : {700, 5000, 12001}) {
            const std::string name = "f" + std::to_string(n);
            kept[name] = pattern(n, n);
            ASSERT_EQ(putFile(name.c_str(), kept[name]), 0);
        }
        ASSERT_EQ(flash_delete(findFile("f5000")), 0);
        kept.erase("f5000");
    }
    flash_unmount();
    const Image base = card().bytes();

    const std::vector<char> fresh = pattern(10000, 77);
    const std::vector<char> after = pattern(3000, 78);
    ASSERT_EQ(flash_mount(), 0);
    const long before = card().bytesProgrammed, erasesBefore = card().erases;
    ASSERT_EQ(putFile("new", fresh), 0);
    const long total = card().bytesProgrammed - before;
    ASSERT_GT(total, 10000);
    // On the fragmented card the put compacts: it erases the spare, and with
    // sectors of 64 KiB it copies the victim's blocks in use.
    if (sc.fragmented) {
        EXPECT_GT(card().erases, erasesBefore);
        if (sc.geometry.sector == kGeometries[0].sector) {
            EXPECT_GT(total, 20000);
        }
    }

    // Every byte in an ordinary build; the sanitizer builds, many times
    // slower, take every 7th of the cuts the ordinary build takes.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    const long stride = sc.stride * 7;
#else
    const long stride = sc.stride;
#endif
    int cutOff = 0, complete = 0, refused = 0;
    std::set<int> reports;
    for (long cut = 0; cut <= total; cut = cut == total ? total + 1 : std::min(total, cut + stride)) {
        const std::string where = std::string(sc.name) + " cut after " + std::to_string(cut);
        restore(base);
        ASSERT_EQ(flash_mount(), 0) << where;
        card().powerCutAfter = cut;
        const int rc = putFile("new", fresh);
        const bool wasCut = card().powerCut();
        flash_unmount();
        card().restorePower();
        ASSERT_EQ(flash_mount(), 0) << where;
        EXPECT_EQ(wasCut, cut < total) << where << " rc " << rc;

        std::vector<std::string> names = listFiles();
        for (const auto& [name, data] : kept) {
            std::vector<char> back;
            ASSERT_EQ(getFile(findFile(name.c_str()), back), 0) << where << ": " << name;
            ASSERT_EQ(back, data) << where << ": " << name;
        }
        // The new file is either whole, or refused when read; never other bytes.
        if (const int at = findFile("new"); at != 0) {
            std::vector<char> back;
            file_info info;
            ASSERT_EQ(flash_stat(at, &info), 0);
            const int got = getFile(at, back);
            if (got == 0) {
                ASSERT_EQ(back, fresh) << where;
                ++complete;
            } else {
                EXPECT_EQ(got, FLASH_EDATA) << where;
                EXPECT_TRUE(flash_unfinished(&info)) << where << ": size " << info.size;
                ++refused;
            }
            ASSERT_EQ(int(names.size()), int(kept.size()) + 1) << where;
        } else {
            ASSERT_EQ(names.size(), kept.size()) << where;
            ++cutOff;
        }
        reports.insert(rc);

        expectFreeSpaceExact(where);
        if (::testing::Test::HasFailure())
            return;
        // The card goes on working.
        ASSERT_EQ(putFile("after", after), 0) << where;
        std::vector<char> back;
        ASSERT_EQ(getFile(findFile("after"), back), 0) << where;
        ASSERT_EQ(back, after) << where;
    }
    // Every kind of outcome was reached: no file, a refused one, a whole one.
    EXPECT_GT(cutOff, 0);
    EXPECT_GT(refused, 0);
    EXPECT_GT(complete, 0);
    std::printf("[ %s ] %ld bytes programmed; %d cuts left no file, %d an unfinished one, %d a whole one; "
                "%zu allocation states checked\n",
                sc.name, total, cutOff, refused, complete, m_verified.size());
}

INSTANTIATE_TEST_SUITE_P(Cards, PowerCut,
                         ::testing::Values(Scenario{"1M_64K", kGeometries[0], false, 1},
                                           Scenario{"1M_4K", kGeometries[1], false, 1},
                                           Scenario{"1M_64K_fragmented", kGeometries[0], true, 16},
                                           Scenario{"1M_4K_fragmented", kGeometries[1], true, 16}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
