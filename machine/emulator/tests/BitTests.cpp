/*
 * Checks the emulator's router bit table and the functions that find bits, match them to a
 * request, load them and work out their radius, speed and pass depth. Expected values are
 * literals, so a change to a listed entry has to be made here too. Loading changes shared state,
 * the current bit and the change counter, so the order of calls within a test matters. Tests that
 * need an unusual bit alter a copy and leave the table alone.
 */
#include "machine/emulator/Bits.h"
#include "machine/emulator/Velocity.h"
#include "machine/emulator/tests/EmuTestUtil.h"
#include <cmath>

using namespace emu;

namespace {

class BitTable : public emutest::Machine
{
};

TEST_F(BitTable, TableRowsInIdOrder)
{
    struct Row
    {
        int id;
        const char* name;
        float radius;
        float length;
        u32 type;
        u16 velocity;
        u8 motor;
    };
    const Row rows[] = {
        {1, "1/16\" Carving", 0.03125f, 1, 9, 273, 1},
        {7, "1/8\" Cutting", 0.0625f, 1.1f, 8208, 2353, 3},
        {13, "1/8\" Ogee", 0.405f, 0.438f, 1024, 257, 3},
        {20, "1/2\" Ballnose", 0.25f, 0.625f, 8, 773, 3},
        {23, "Keyhole", 0.234375f, 0.45f, 16384, 257, 3},
    };
    // An entry's id is its index plus one, without gaps, so the table can't be reordered freely.
    for (int id = 1; id <= BIT_COUNT; ++id)
        EXPECT_EQ(bits[id - 1].id, id);
    for (const Row& r : rows) {
        const Bit_t* b = getDefaultBit(r.id);
        ASSERT_NE(b, nullptr);
        EXPECT_STREQ(b->name, r.name);
        EXPECT_EQ(b->radius, r.radius);
        EXPECT_EQ(b->length, r.length);
        EXPECT_EQ(b->typeMask, r.type);
        EXPECT_EQ(b->velocityWord, r.velocity);
        EXPECT_EQ(b->motorClass, r.motor);
    }
    EXPECT_EQ(getDefaultBit(13)->pilotRadius, 0.163f);
    EXPECT_EQ(getDefaultBit(13)->optimalVolume, 0.015f);
    // Ids 0 and 24 lie just outside the valid 1 to 23 and must give null, not a neighbouring
    // entry.
    EXPECT_EQ(getDefaultBit(0), nullptr);
    EXPECT_EQ(getDefaultBit(24), nullptr);
}

TEST_F(BitTable, BitFindByTypeRadiusAndLength)
{
    struct Case
    {
        u32 mask;
        float radius;
        float length;
        int id; // 0: none
    };
    // The length is a minimum: bit 7 is 1.1 long, so a request for 1.0 finds it and one for 1.2
    // finds nothing.
    const Case cases[] = {
        {0x10, 0.0625f, 1.0f, 7},
        {0x10, 0.0625f, 1.2f, 0},
        {0x10, 0.0635f, 1.1f, 7}, // within 0.002 of the radius
        {0x10, 0.0660f, 1.0f, 0},
        {0x80000010u, 0.09375f, 1.0f, 22}, // the top bit is ignored
        {1, 0.0625f, 2.0f, 4},
        {8, 0.125f, 1.0f, 19},
    };
    for (const Case& c : cases) {
        const Bit_t* b = BitFind(c.mask, c.radius, c.length);
        EXPECT_EQ(b ? b->id : 0, c.id) << std::hex << c.mask << " " << c.radius << " " << c.length;
    }
}

TEST_F(BitTable, MatchRules)
{
    struct Case
    {
        int id;
        u32 mask;
        float rmin, rmax, lreq;
        bool match;
    };
    const Case cases[] = {
        {19, 8, 0, 0, 0, true}, // ballnose: only the 1/4" one
        {20, 8, 0, 10, 0, false}, {12, 0x20, 0, 0, 0, true}, // jointing by its radius
        {7, 0x10, 0.06f, 0.07f, 5, true}, // cutting: radius range, length ignored
        {7, 0x10, 0.07f, 0.1f, 0, false}, {22, 0x90, 0.09f, 0.1f, 0, true}, {2, 1, 0.06f, 0.07f, 1, true},
        {2, 1, 0.06f, 0.07f, 1.5f, false}, // too short
        {9, 4, 0, 1, 0, false}, // no common type bit
    };
    for (const Case& c : cases)
        EXPECT_EQ(getDefaultBit(c.id)->match(c.mask, c.rmin, c.rmax, c.lreq), c.match)
            << c.id << " " << c.mask;
    Bit_t topOnly = *getDefaultBit(2);
    // A top bit in the entry restricts it: a request for 1 shares the low bit, yet is refused
    // until it carries the top bit as well.
    topOnly.typeMask = 0x80000001u;
    EXPECT_FALSE(topOnly.match(1, 0, 1, 0));
    EXPECT_TRUE(topOnly.match(0x80000001u, 0, 1, 0));
    EXPECT_FALSE(Bit_t {}.match(1, 0, 1, 0));
}

TEST_F(BitTable, LoadsCountBitChanges)
{
    const Bit_t& carving = *getDefaultBit(2);
    EXPECT_FALSE(Prompt4BitReload());
    // The second prompt finds bit 2 already loaded, so two calls count one change. A reload counts
    // even though the bit stays the same.
    EXPECT_TRUE(Prompt4Bit(carving));
    EXPECT_TRUE(Prompt4Bit(carving));
    EXPECT_EQ(counters.bitChanges, 1);
    EXPECT_EQ(currBit.id, 2);
    EXPECT_TRUE(Prompt4BitReload());
    EXPECT_EQ(counters.bitChanges, 2);
    // Already loaded and matching: no change unless forced.
    EXPECT_TRUE(Prompt4Bit(1, false, 0.06f, 0.07f, 0.5f));
    EXPECT_EQ(counters.bitChanges, 2);
    EXPECT_TRUE(Prompt4Bit(1, true, 0.06f, 0.07f, 0.5f));
    EXPECT_EQ(counters.bitChanges, 3);
    // Nothing fits: false, loaded bit unchanged.
    EXPECT_FALSE(BitSelect(0, 0, 0, 0x10, 2.0f, 3.0f, 0));
    EXPECT_EQ(currBit.id, 2);
    EXPECT_EQ(counters.bitChanges, 3);
}

TEST_F(BitTable, ExactRequestWithoutMatchMaskRaises8192)
{
    const Bit_t& any = *getDefaultBit(1);
    // The fifth argument separates these cases. At 0 a request that nothing fits raises 0x2000; at
    // 0x10 the matching range is tried as well, and if that fails too the call just returns false.
    EXPECT_EQ(emutest::guarded([&] { Prompt4Bit(any, 0, 0x10, 0.5f, 0, 0, 1, 0); }), 0x2000);
    EXPECT_EQ(ex_line, 395);
    EXPECT_EQ(
        emutest::guarded([&] { EXPECT_TRUE(Prompt4Bit(any, 0, 0x10, 0.0625f, 0x10, 0.06f, 0.07f, 1)); }), 0);
    EXPECT_EQ(currBit.id, 7);
    EXPECT_EQ(emutest::guarded([&] { EXPECT_FALSE(Prompt4Bit(any, 0, 0x10, 0.5f, 0x10, 2, 3, 0)); }), 0);
}

TEST_F(BitTable, RadiusFollowsTheProfile)
{
    struct Case
    {
        int id;
        float depth;
        float radius;
    };
    // A profile step is a byte scaled by 1/256 of the full radius, with straight lines between
    // steps. At depth 1/6 bit 1 is midway from 64 to 128, so 96 * 0.1 / 256 = 0.0375.
    const Case cases[] = {
        {1, 0.0f, 64 * 0.1f / 256},
        {1, 1.0f, 255 * 0.1f / 256},
        {1, 1.0f / 6, (64 + 0.5f * 64) * 0.1f / 256}, // halfway between two profile steps
        {2, 0.5f, 0.0625f}, // straight
        {9, 0.0f, 0.0f}, // V tip
        {9, 0.75f, 255 * 0.25f / 256},
        {5, 1.0f / 3, 128 * 0.09375f / 256},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(getDefaultBit(c.id)->radiusAtDepth(c.depth), c.radius, 1e-6) << c.id << " " << c.depth;
    Bit_t noLength = *getDefaultBit(9);
    // Without a length there is no span to place the depth in; the result must be 0, not infinity
    // or NaN.
    noLength.length = 0;
    EXPECT_EQ(noLength.radiusAtDepth(0.5f), 0.0f);
}

TEST_F(BitTable, MotorSpeedsPassDepthsAndZPositions)
{
    struct Case
    {
        int id;
        int op;
        i32 rpm;
    };
    loadBit(*getDefaultBit(4), 0);
    const Case cases[]
        = {{4, 3, 21600}, {7, 0, 16800}, {18, 0, 18000}, {1, 3, 21600}, {9, 3, 21600}, {9, 0, 16800}};
    for (const Case& c : cases)
        EXPECT_EQ(getDefaultBit(c.id)->calcCutMotorRPMs(c.op), c.rpm) << c.id;
    Bit_t odd = *getDefaultBit(9);
    loadBit(*getDefaultBit(1), 0);
    for (u8 m : {4, 5, 0, 9}) {
        odd.motorClass = m;
        EXPECT_EQ(odd.calcCutMotorRPMs(3), m == 4 ? 13200 : (m == 5 ? 3000 : 0));
    }

    const Bit_t& b = *getDefaultBit(7);
    EXPECT_EQ(b.getPassDepth(0), 0.06f);
    EXPECT_EQ(b.getPassDepth(1), 1.1f);
    // This cap is static, so it applies to whichever bit is asked: it cuts 1.1 to 0.3 here.
    // Setting it back to 0 lifts it.
    Bit_t::_tempMaxPass = 0.3f;
    EXPECT_EQ(b.getPassDepth(1), 0.3f);
    Bit_t::_tempMaxPass = 0;

    Bit_t z = *getDefaultBit(1);
    EXPECT_EQ(z.setZSensorPosition(100), 0);
    z.setZSurfacePosition(150);
    // The sensor has moved from 100 to 120, and the surface of 150 comes back shifted by the same
    // 20.
    EXPECT_EQ(z.setZSensorPosition(120), 170);
    // The return value is an unsigned word, so -20 arrives as 65516, while the static member keeps
    // the sign.
    EXPECT_EQ(z.setZSurfaceDiff(100), static_cast<u16>(-20));
    EXPECT_EQ(Bit_t::_zSurfaceDiff, -20);

    // Six bytes hold five characters and the terminator, so the name is cut, not overrun.
    char name[6];
    b.getName(name, sizeof name);
    EXPECT_STREQ(name, "1/8\" ");
    EXPECT_EQ(floatcmp(1.0f, 0.5f, 0.1f), 1);
    EXPECT_EQ(floatcmp(0.5f, 1.0f, 0.1f), -1);
    EXPECT_EQ(floatcmp(0.5f, 0.55f, 0.1f), 0);
}

TEST_F(BitTable, StartUpValues)
{
    EXPECT_EQ(jig1.kind, 1);
    EXPECT_EQ(jig1.v[0], 14.625f);
    EXPECT_EQ(rotaryJig.v[1], 8.69f);
    for (i16 v : rasZOffsetTable)
        EXPECT_EQ(v, 0);
}

} // namespace
