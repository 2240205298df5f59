#include "machine/card/tests/CardTestUtil.h"

#include <numeric>

namespace {

class CardLinkTest : public ::testing::Test
{
protected:
    EmulatedCardScope scope{1 << 20, 64 << 10};
    EmulatedCard& card() { return *scope.card; }
    void SetUp() override
    {
        for (size_t i = 0; i < card().bytes().size(); ++i)
            card().bytes()[i] = std::uint8_t(i * 7 + (i >> 9));
        ASSERT_EQ(FLS_init(0), 0);
        EXPECT_EQ(FLS_totalsize, 1 << 20);
        EXPECT_EQ(FLS_sectorsize, 64 << 10);
        card().resetCounters();
    }
    void TearDown() override { FLS_close(); }
    bool sameAsCard(const char* p, int address, int n)
    {
        return std::memcmp(p, card().bytes().data() + address, size_t(n)) == 0;
    }
};

TEST_F(CardLinkTest, ReadsInPacketsAndServesTheMirror)
{
    for (int bad : {0, 4097, -1}) {
        int len = bad;
        EXPECT_EQ(FLS_ref(0x40000, &len), nullptr) << bad;
    }
    int len = 61;
    const char* p = FLS_ref(0x50001, &len);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(len, 61);
    EXPECT_TRUE(sameAsCard(p, 0x50001, 61));
    EXPECT_EQ(card().reads, 2); // 60 + 1

    // The whole words of that range are mirrored now.
    len = 58;
    p = FLS_ref(0x50002, &len);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(sameAsCard(p, 0x50002, 58));
    EXPECT_EQ(card().reads, 2);

    // Half mirrored, half not: the whole range comes from the card.
    len = 120;
    p = FLS_ref(0x50002, &len);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(sameAsCard(p, 0x50002, 120));
    EXPECT_EQ(card().reads, 4);

    // The firmware area is never mirrored.
    len = 10;
    FLS_ref(100, &len);
    FLS_ref(100, &len);
    EXPECT_EQ(card().reads, 6);
}

TEST_F(CardLinkTest, WritesEraseAndCopyKeepTheMirrorTrue)
{
    int len = 200;
    ASSERT_NE(FLS_ref(0x60000, &len), nullptr);
    ASSERT_EQ(FLS_erase(0x60010), 0);
    std::vector<char> data = pattern(130);
    len = 130;
    ASSERT_EQ(FLS_write(0x60000, data.data(), &len), 0);
    EXPECT_EQ(len, 130);
    EXPECT_EQ(std::memcmp(card().bytes().data() + 0x60000, data.data(), 130), 0);
    EXPECT_EQ(card().bytes()[0x60000 + 130], 0xFF);

    // The written bytes are mirrored; the erased rest is read again.
    long before = card().reads;
    len = 130;
    const char* p = FLS_ref(0x60000, &len);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::memcmp(p, data.data(), 130), 0);
    EXPECT_EQ(card().reads, before);
    len = 200;
    p = FLS_ref(0x60000, &len);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::uint8_t(p[150]), 0xFF);
    EXPECT_GT(card().reads, before);
    before = card().reads;

    ASSERT_EQ(FLS_copy(0x60000, 0x60400, 130), 0);
    len = 130;
    p = FLS_ref(0x60400, &len);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::memcmp(p, data.data(), 130), 0);
    EXPECT_EQ(card().reads, before);
}

// The mirror holds what was sent; the card may hold less (bits that were
// cleared before). A read from the card itself shows what is there and
// puts it in the mirror.
TEST_F(CardLinkTest, AReadFromTheCardSeesPastTheMirror)
{
    ASSERT_EQ(FLS_erase(0x61000), 0);
    std::vector<char> data = pattern(100);
    int len = 100;
    ASSERT_EQ(FLS_write(0x61000, data.data(), &len), 0);
    card().bytes()[0x61000 + 7] &= 0xDD; // as a stray program left it
    ASSERT_NE(char(card().bytes()[0x61000 + 7]), data[7]);
    const long before = card().reads;
    len = 100;
    const char* p = FLS_ref(0x61000, &len);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::memcmp(p, data.data(), 100), 0) << "the mirror shows what was sent";
    EXPECT_EQ(card().reads, before);
    len = 100;
    p = FLS_refCard(0x61000, &len);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(len, 100);
    EXPECT_TRUE(sameAsCard(p, 0x61000, 100));
    EXPECT_EQ(card().reads, before + 2);
    len = 100;
    p = FLS_ref(0x61000, &len);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(sameAsCard(p, 0x61000, 100)) << "the mirror took what the card holds";
    EXPECT_EQ(card().reads, before + 2);
}

TEST_F(CardLinkTest, CheckRunsInPiecesSeededByTheLastResult)
{
    unsigned check = 0x12345678;
    ASSERT_EQ(FLS_cksum(0x40000, 40000, &check), 0);
    EXPECT_EQ(card().checks, 2); // 32736 + 7264
    EXPECT_EQ(check, FLS_checkWords(card().bytes().data() + 0x40000, 40000, 0x12345678));
}

TEST_F(CardLinkTest, ProtocolFaultsAreErrorsNeverSuccess)
{
    int len = 10;
    // A stale reply first is skipped.
    card().staleReplyFirst = true;
    const char* p = FLS_ref(0x70000, &len);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(sameAsCard(p, 0x70000, 10));

    struct Case { const char* name; std::function<void(EmulatedCard&)> fault; };
    const Case cases[] = {
        {"dropped reply", [](EmulatedCard& c) { c.dropNextReply = true; }},
        {"wrong packet", [](EmulatedCard& c) { c.wrongPacket = true; }},
        {"short read", [](EmulatedCard& c) { c.shortRead = 3; }},
        {"failed command", [](EmulatedCard& c) { c.failNext(FLS_CMD_READ, 9); }},
    };
    int address = 0x71000;
    for (const Case& c : cases) {
        c.fault(card());
        len = 10;
        EXPECT_EQ(FLS_ref(address, &len), nullptr) << c.name;
        EXPECT_EQ(len, 0) << c.name;
        address += 0x100;
    }
    // A status where no data is due but a data packet comes: 5.
    card().wrongPacket = true;
    EXPECT_EQ(FLS_erase(0x80000), 5);
    // A timeout on a command that expects no data is not success either.
    card().dropNextReply = true;
    EXPECT_NE(FLS_erase(0x80000), 0);
}

TEST(CardLink, BadGeometryIsRefusedBeforeAnythingIsSized)
{
    for (auto [total, sector] : {std::pair{0, 4096}, {1 << 20, 0}, {(1 << 20) + 3, 4096}, {0x40000, 0x1000}}) {
        EmulatedCardScope scope(total, sector);
        EXPECT_NE(FLS_init(0), 0) << total << "/" << sector;
        EXPECT_FALSE(FLS_isOpen());
    }
}

} // namespace
