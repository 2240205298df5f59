#include "machine/emulator/Velocity.h"
#include "machine/emulator/tests/EmuTestUtil.h"

using namespace emu;

namespace {

class Speeds : public emutest::Machine
{
};

velParmsStruct request(i16 q, bool plunge, i32 d1, i32 d2, float volume, u16 word)
{
    velParmsStruct r;
    r.quality = q;
    r.plunge = plunge;
    r.depth1 = d1;
    r.depth2 = d2;
    r.volume = volume;
    r.velocityWord = word;
    return r;
}

TEST_F(Speeds, RasterSpeeds)
{
    struct Case
    {
        i16 q;
        bool plunge;
        i32 d1, d2;
        u16 word;
        i32 speed;
    };
    const Case cases[] = {
        // Coarse curve (bit 12 clear).
        {2, false, 0, 40, 0x101, 1280}, {2, false, 100, 100, 0x101, 512}, {2, false, 200, 200, 0x101, 384},
        {2, false, 0, 100, 0x101, 192}, // a rise of more than 51
        {2, false, 60, 60, 0x101, 1280 - (((60 - 51) * 768) & ~255) / 77}, {3, false, 0, 0, 0x101, 1024},
        {4, false, 60, 60, 0x101, 512}, {2, true, 0, 0, 0x101, 128},
        {2, false, 0, 40, 2353, 640}, // 2353: bits 11-12 = 0x800 halve
        // Fine curve (bit 12 set).
        {1, false, 0, 0, 0x1001, 1024}, {2, false, 100, 100, 0x1001, 1024 - ((36 * 640) & ~255) / 128},
        {1, false, 300, 300, 0x1001, 256 - ((108 * 205) & ~255) / 371},
        {4, false, 0, 100, 0x1001, 128}, // a rise of more than 64
        {4, true, 300, 300, 0x1001, 120}, // halved
        {1, true, 700, 700, 0x1001, 76}, // halved, raised to 76
        {2, false, 0, 0, 0x1801, 1024}, // bit 12 set: no halving
    };
    for (const Case& c : cases) {
        const velParmsStruct r = request(c.q, c.plunge, c.d1, c.d2, 0, c.word);
        EXPECT_EQ(bitRstrVel(&r), c.speed) << c.q << " " << c.d1 << " " << c.d2 << " " << c.word;
    }
}

TEST_F(Speeds, OtherOperationSpeeds)
{
    struct Case
    {
        int kind;
        i16 q;
        float volume;
        u16 word;
        i32 speed;
    };
    const Case cases[] = {
        {BOP_DRILL, 3, 0.5f, 0, 38},
        {BOP_DRILL, 3, 0, 0, 64},
        {BOP_DRILL, 2, 0, 0, 102},
        {BOP_DRILL, 1, 0, 0, 153},
        {BOP_CUTTHROUGH, 1, 0, 3, 44},
        {BOP_CUTTHROUGH, 2, 0, 3, 38},
        {BOP_CUTTHROUGH, 3, 0, 3, 32},
        {BOP_ROUT, 2, 0, 5, 76},
        {BOP_SQUARE, 2, 0, 0, 102},
        {BOP_BEVEL, 3, 0, 0, 128},
        {BOP_BEVEL, 2, 0, 0, 1536},
        {BOP_PLANE, 2, 0, 0, 128},
        {BOP_CLEAN, 4, 0, 0x300, 102},
        {BOP_CLEAN, 2, 0, 0x300, 256},
        // Vector: without bit 4 the base speed; with it by volume.
        {BOP_VECTOR, 2, 0.1f, 0x301, 25},
        {BOP_VECTOR, 2, 0.0001f, 0x111, 256},
        {BOP_VECTOR, 1, 0.0001f, 0x131, 153},
        {BOP_VECTOR, 2, 2.0f, 0x111, 25},
        {9, 2, 0, 0, 0},
        {-1, 2, 0, 0, 0},
    };
    Bit_t b = *getDefaultBit(1);
    for (const Case& c : cases) {
        b.velocityWord = c.word;
        EXPECT_EQ(b.calcVelocity(c.kind, c.q, c.volume), c.speed) << c.kind << " q" << c.q << " w" << c.word;
    }
    // Between the two volume limits the speed follows the curve.
    b.velocityWord = 0x111;
    const i32 mid = b.calcVelocity(BOP_VECTOR, 1, 0.002f);
    EXPECT_GT(mid, 25);
    EXPECT_LT(mid, 307);
    // A velocity word from a program cannot index past the tables.
    b.velocityWord = 0xffff;
    EXPECT_EQ(b.calcVelocity(BOP_ROUT, 2), cutVelTable[7]);
    EXPECT_EQ(b.calcVelocity(BOP_VECTOR, 99, 0.0001f), variableVelTable[2] / 2);
}

TEST_F(Speeds, VolumesAreIntegratedAndCached)
{
    loadBit(*getDefaultBit(2), 0); // straight 1/8" carving bit
    const Bit_t& b = currBit;
    EXPECT_EQ(b.calcVolume(1.5f, true), 0.0f); // beyond the length
    const float v = b.calcVolume(0.5f, true);
    EXPECT_NEAR(v, 0.0625f * 0.0625f * 0.5f, 1e-5);
    EXPECT_EQ(Bit_t::currBitVolumeTableCount, 1);
    EXPECT_EQ(Bit_t::lookupVolume(0.505f, true), v);
    EXPECT_EQ(Bit_t::lookupVolume(0.5f, false), 0.0f);
    // Outside the pilot: a quarter of the squares per slice.
    EXPECT_NEAR(b.calcVolume(0.5f, false), v / 2, 1e-5);
    // A new bit empties the cache.
    loadBit(*getDefaultBit(7), 0);
    EXPECT_EQ(Bit_t::lookupVolume(0.5f, true), 0.0f);
    EXPECT_EQ(Bit_t::currBitVolumeTableCount, 0);
    for (int i = 1; i <= 12; ++i)
        currBit.calcVolume(i * 0.05f, true);
    EXPECT_EQ(Bit_t::currBitVolumeTableCount, 10);
}

TEST_F(Speeds, NextCutIsLimitedByPassAndVolume)
{
    loadBit(*getDefaultBit(7), 0); // no optimal volume: cutting pass 1.1
    EXPECT_FLOAT_EQ(currBit.getNextCut(0, 0.5f, true), 0.5f);
    EXPECT_FLOAT_EQ(currBit.getNextCut(0, 3.0f, true), 1.1f);
    loadBit(*getDefaultBit(8), 0); // cutting pass 0.125, length 0.25
    EXPECT_FLOAT_EQ(currBit.getNextCut(0.1f, 1.0f, true), 0.225f);
    loadBit(*getDefaultBit(16), 0); // optimal volume 0.017
    const float next = currBit.getNextCut(0, 0.625f, true);
    EXPECT_GT(next, 0.0f);
    EXPECT_LE(next, 0.29f + 1e-6f);
}

TEST_F(Speeds, VelocityArrayIsBuiltOncePerBitAndLimits)
{
    loadBit(*getDefaultBit(20), 0);
    calcVelArray(32, 25, 256);
    calcVelArray(32, 25, 256);
    EXPECT_EQ(velArray.builds, 1);
    EXPECT_EQ(velArray.v[0], 256); // no volume at the tip
    EXPECT_EQ(velArray.v[127], 25);
    calcVelArray(32, 25, 200);
    EXPECT_EQ(velArray.builds, 2);
    loadBit(*getDefaultBit(19), 0);
    calcVelArray(32, 25, 200);
    EXPECT_EQ(velArray.builds, 3);
    for (int i = 1; i < 128; ++i)
        EXPECT_LE(velArray.v[i], 200);
}

} // namespace
