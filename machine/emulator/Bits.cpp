/*
 * Holds the fixed table of the machine's bits and picks one for a job by type, radius and length.
 * The table is const: loadBit copies an entry into currBit, and the position setters then work on
 * such a copy. Two forms of Prompt4Bit keep the loaded bit where it already fits; a new one goes
 * through loadBit, which also counts the change. Searches run from the first entry, so the table's
 * order decides between several bits that fit. _zSurfaceDiff and _tempMaxPass are shared by all
 * bits, whichever object a call is made on.
 */
#include "machine/emulator/Bits.h"
#include "machine/emulator/Frame.h"
#include <cmath>
#include <cstring>

namespace emu {

namespace {
// In a profile the first byte is the number of entries after it, and the entries are radii in
// 256ths of a scale, from the tip upwards. A count of 1 marks a straight side, for which
// radiusAtDepth returns the plain radius. The count must match the entries, since it is the only
// bound on the reads.
const u8 pr_carving16[] = {4, 64, 128, 192, 255};
const u8 pr_carving8[] = {1, 255};
const u8 pr_cutting[] = {1, 255};
const u8 pr_slotting[] = {1, 255};
const u8 pr_jointing[] = {1, 255};
const u8 pr_straight[] = {1, 255};
const u8 pr_vgroove[] = {6, 0, 53, 105, 158, 210, 255};
const u8 pr_ogee8[] = {11, 98, 98, 98, 160, 170, 172, 183, 198, 255, 255, 255};
const u8 pr_ogee316[] = {13, 96, 96, 145, 162, 172, 174, 174, 174, 178, 182, 235, 255, 255};
const u8 pr_classical38[] = {11, 42, 85, 94, 110, 170, 180, 200, 255, 255, 255, 255};
const u8 pr_classical2[] = {13, 47, 90, 110, 115, 120, 128, 160, 165, 170, 180, 230, 255, 255};
const u8 pr_roundover4[] = {9, 85, 85, 85, 85, 85, 100, 140, 215, 255};
const u8 pr_roundover2[] = {11, 69, 69, 69, 69, 69, 80, 95, 120, 150, 205, 255};
const u8 pr_ballnose4[] = {6, 0, 222, 255, 255, 255, 255};
const u8 pr_ballnose2[] = {6, 0, 222, 255, 255, 255, 255};
} // namespace

i16 Bit_t::_zSurfaceDiff = 0;
float Bit_t::_tempMaxPass = 0.0f;

Bit_t::Bit_t(u8 id_, const char* name_, float radius_, float pilot, float length_, float carvePass,
    float cutPass, float optVol, u32 type, bool flag, i32 cls, u16 velocity, u8 motor, const u8* profile_)
    : profile(profile_), name(name_), radius(radius_), pilotRadius(pilot), length(length_),
      carvingPass(carvePass), cuttingPass(cutPass), optimalVolume(optVol), typeMask(type), depthRef(flag),
      classValue(cls), velocityWord(velocity), motorClass(motor), id(id_)
{
    // The difference is static, so building any bit this way clears it for all of them. Copying a
    // bit, as loadBit does, leaves it alone.
    _zSurfaceDiff = 0;
}

// Entries must stand in id order without gaps, because getDefaultBit takes id - 1 as the index.
// The type column is a sum of BT_ bits: 9 is BT_CARVING with BT_BALLNOSE, and 8208 (0x2010) is
// BT_CUTTING with BT_STRAIGHT.
const Bit_t bits[BIT_COUNT] = {
    {1, "1/16\" Carving", 0.03125f, 0, 1, 0.06f, 0.25f, 0, 9, true, 2, 273, 1, pr_carving16},
    {2, "1/8\" Carving", 0.0625f, 0, 1, 0.06f, 1, 0, 9, true, 1, 305, 1, pr_carving8},
    {3, "1/16\" Deep Carve", 0.03125f, 0, 2.125f, 0.06f, 0.25f, 0, 9, true, 2, 273, 1, pr_carving16},
    {4, "1/8\" Deep Carve", 0.0625f, 0, 2.125f, 0.06f, 0.5f, 0, 9, true, 1, 273, 1, pr_carving8},
    {5, "3/16\" Carving", 0.09375f, 0, 1, 0.06f, 0.25f, 0, 9, true, 2, 273, 1, pr_carving16},
    {6, "1/32\" Carving", 0.015625f, 0, 1, 0.06f, 0.25f, 0, 9, true, 2, 273, 1, pr_carving16},
    {7, "1/8\" Cutting", 0.0625f, 0, 1.1f, 0.06f, 1.1f, 0, 8208, true, 2, 2353, 3, pr_cutting},
    {8, "1/16\" Cutting", 0.03125f, 0, 0.25f, 0.06f, 0.125f, 0, 8208, false, 1, 3078, 1, pr_cutting},
    {9, "60 Degree V", 0.25f, 0, 0.75f, 0.06f, 0.438f, 0, 2, false, 1, 273, 3, pr_vgroove},
    {10, "90 Degree V", 0.375f, 0, 0.75f, 0.075f, 0.375f, 0, 4, false, 1, 273, 3, pr_vgroove},
    {11, "1/4\" Slotting", 0.75f, 0, 1, 0.075f, 1, 0, 512, false, 0, 257, 3, pr_slotting},
    {12, "3/8\" Jointing", 0.19f, 0, 1.25f, 0.06f, 0.325f, 0, 8224, true, 2, 257, 1, pr_jointing},
    {13, "1/8\" Ogee", 0.405f, 0.163f, 0.438f, 0.06f, 0.438f, 0.015f, 1024, false, 2, 257, 3, pr_ogee8},
    {14, "3/16\" Ogee", 0.5f, 0.19f, 0.5f, 0.06f, 0.26f, 0.015f, 1024, false, 2, 513, 1, pr_ogee316},
    {15, "3/8\" Classical", 0.375f, 0, 0.438f, 0.075f, 0.438f, 0.012f, 4096, false, 1, 515, 3,
        pr_classical38},
    {16, "1/2\" Classical", 0.5f, 0, 0.625f, 0.075f, 0.29f, 0.017f, 4096, false, 1, 257, 1, pr_classical2},
    {17, "1/4\" Roundover", 0.375f, 0.125f, 0.38f, 0.06f, 0.38f, 0.005f, 2048, false, 2, 258, 3,
        pr_roundover4},
    {18, "1/2\" Roundover", 0.69f, 0.19f, 0.75f, 0.075f, 0.4f, 0.01f, 2048, false, 2, 257, 2, pr_roundover2},
    {19, "1/4\" Ballnose", 0.125f, 0, 1.15f, 0.06f, 0.25f, 0, 8, false, 1, 257, 3, pr_ballnose4},
    {20, "1/2\" Ballnose", 0.25f, 0, 0.625f, 0.075f, 0.245f, 0.01f, 8, false, 1, 773, 3, pr_ballnose2},
    {21, "1/2\" Straight", 0.25f, 0, 0.875f, 0.075f, 0.245f, 0, 8192, false, 1, 257, 1, pr_straight},
    {22, "3/16\" Cutting", 0.09375f, 0, 1.1f, 0.06f, 1.1f, 0, 8208, true, 2, 2359, 2, pr_cutting},
    {23, "Keyhole", 0.234375f, 0, 0.45f, 0.25f, 0.45f, 0, 16384, false, 2, 257, 3, pr_slotting},
};

// Starts with a type mask of 0, which stands for no bit loaded: match then refuses every request
// and Prompt4BitReload returns false.
Bit_t currBit;

const JigDims jig1 = {1, {14.625f, 12, 5.925f, 0.925f, 3.815f, 1.43f, 7.8f, 0.375f, 0.438f}};
const JigDims rotaryJig = {1, {13, 8.69f, 0, 1.25f, 0, 2.125f, 0, 0.15f, 0}};

namespace {
// The raster Z offsets are scaled by the Z counts per inch in force when the
// machine starts, before any configuration is loaded: 0.
constexpr i32 kZEncAtStart = 0;
constexpr float kRasZFactors[16] = {0.089f, 0, 0.236f, 0.354f, 0.067f, 0, 0.177f, 0.276f, 0.045f, 0, 0.118f,
    0.177f, 0.033f, 0, 0.089f, 0.133f};
} // namespace
i16 rasZOffsetTable[16] = {
#define EMU_RZ(i) static_cast<i16>(kZEncAtStart * kRasZFactors[i])
    EMU_RZ(0),
    EMU_RZ(1),
    EMU_RZ(2),
    EMU_RZ(3),
    EMU_RZ(4),
    EMU_RZ(5),
    EMU_RZ(6),
    EMU_RZ(7),
    EMU_RZ(8),
    EMU_RZ(9),
    EMU_RZ(10),
    EMU_RZ(11),
    EMU_RZ(12),
    EMU_RZ(13),
    EMU_RZ(14),
    EMU_RZ(15),
#undef EMU_RZ
};

namespace {
bool near(float a, float b, float tolerance)
{
    return std::fabs(a - b) <= tolerance;
}
} // namespace

// Tells whether this bit serves a request. Masks equal to one of the four values tested first have
// rules of their own, which don't look at lreq; all others need a shared type bit, a radius from
// rmin to rmax and enough length.
bool Bit_t::match(u32 mask, float rmin, float rmax, float lreq) const
{
    const u32 t = typeMask;
    if (t == 0)
        return false;
    // The carving bits carry BT_BALLNOSE too, so the radius settles it: of the table only the 1/4"
    // ballnose, radius 0.125, passes. The caller's radius range is not used here.
    if (mask == BT_BALLNOSE)
        return (t & BT_BALLNOSE) && near(radius, 0.125f, 0.002f);
    if (mask == BT_JOINTING)
        return (t & BT_JOINTING) && near(radius, 0.19f, 0.002f);
    if (mask == BT_CUTTING)
        return (t & BT_CUTTING) && rmin <= radius && radius <= rmax;
    if (mask == 0x90)
        return (t & 0x90) && rmin <= radius && radius <= rmax;
    // BT_TOP is left out of the comparison, so sharing that bit alone is no match.
    if ((mask & t & ~BT_TOP) == 0)
        return false;
    // A bit marked BT_TOP is given only to a request that asks for it; a request with BT_TOP still
    // accepts bits without it.
    if ((t & BT_TOP) && !(mask & BT_TOP))
        return false;
    return rmin <= radius && radius <= rmax && length >= lreq;
}

// Interpolates the radius at depth d between two profile entries spread evenly over the length.
// For the 90 degree V (6 entries, length 0.75, radius 0.375), d = 0.75 gives x = 5 and entry 255,
// so 255 * 0.375 / 256, about 0.374; d = 0 gives the tip entry, 0.
float Bit_t::radiusAtDepth(float d) const
{
    if (!profile || profile[0] <= 1)
        return radius;
    const int n = profile[0];
    // Bit 1 scales its profile by 0.1 instead of by its radius of 0.03125, so its result can
    // exceed radius.
    const float s = id == 1 ? 0.1f : radius;
    // A bit built from program data may carry no length; read it as the tip.
    float x = length > 0.0f ? static_cast<float>(n - 1) * d / length : 0.0f;
    // An infinite or NaN depth is read as the tip, before the conversion to an integer.
    if (!std::isfinite(x))
        x = 0.0f;
    const i32 whole = ftoi(x);
    // Keeping the low byte holds i between 0 and 255, and the min below holds the index within the
    // profile. Just past the last entry both reads give that entry, so the radius stays level.
    const int i = static_cast<int>(static_cast<u32>(whole) & 0xffu);
    const float r0 = static_cast<float>(profile[std::min(i + 1, n)]) * s / 256.0f;
    const float r1 = static_cast<float>(profile[std::min(i + 2, n)]) * s / 256.0f;
    return r0 + (r1 - r0) * (x - static_cast<float>(i));
}

// A nonzero _tempMaxPass replaces the cutting pass of every bit until it is set back to 0; the
// carving pass (kind 0) is not affected.
float Bit_t::getPassDepth(int kind) const
{
    if (kind == 0)
        return carvingPass;
    return _tempMaxPass != 0.0f ? _tempMaxPass : cuttingPass;
}

i32 Bit_t::calcCutMotorRPMs(int operation) const
{
    // This case looks at the loaded bit, not at the object the call is made on.
    if (operation == 3 && currBit.id == 4)
        return 21600;
    switch (motorClass) {
    case 1:
        return 21600;
    case 2:
        return 18000;
    case 3:
        return 16800;
    case 4:
        return 13200;
    case 5:
        return 3000;
    default:
        return 0;
    }
}

// Moves the sensor position and carries a recorded surface along at the same distance. With sensor
// 1000 and surface 1200, p = 1500 gives surface 1700, which is returned. A surface of 0 counts as
// not recorded: it stays 0 and 0 is returned.
u16 Bit_t::setZSensorPosition(u16 p)
{
    u16 result = 0;
    if (zSurfacePosition != 0) {
        // Needs the old sensor position, so it must come before the assignment of p. The cast lets
        // the sum wrap at 16 bits.
        zSurfacePosition = static_cast<u16>(p + (zSurfacePosition - zSensorPosition));
        result = zSurfacePosition;
    }
    zSensorPosition = p;
    return result;
}

// Stores p less the sensor position as a signed 16-bit number: sensor 1200 and p = 1000 store
// -200, returned as 65336.
u16 Bit_t::setZSurfaceDiff(u16 p)
{
    _zSurfaceDiff = static_cast<i16>(static_cast<u16>(p - zSensorPosition));
    return static_cast<u16>(_zSurfaceDiff);
}

void Bit_t::getName(char* buffer, int size) const
{
    if (!buffer || size <= 0)
        return;
    std::strncpy(buffer, name ? name : "", static_cast<size_t>(size - 1));
    // strncpy writes no terminator when the name fills the space, so a long name is cut to size -
    // 1 characters and closed here.
    buffer[size - 1] = '\0';
}

const Bit_t* getDefaultBit(int id)
{
    if (id < 1 || id > BIT_COUNT)
        return nullptr;
    return &bits[id - 1];
}

// Returns the first entry that shares a type bit and whose radius is within 0.002, or null. Unlike
// match it has no special masks and allows a length up to 0.002 short.
const Bit_t* BitFind(u32 mask, float radius, float length)
{
    for (const Bit_t& b : bits) {
        if ((b.typeMask & mask & ~BT_TOP) && near(b.radius, radius, 0.002f) && b.length >= length - 0.002f)
            return &b;
    }
    return nullptr;
}

bool loadBit(const Bit_t& bit, int)
{
    // Copies the whole record, so a bit from the table arrives with its sensor and surface
    // positions at 0.
    currBit = bit;
    bump(counters.bitChanges);
    return true;
}

bool BitSelect(int, int, int, u32 mask, float rmin, float rmax, float lreq)
{
    // The first fit wins: BT_CARVING with radii 0 to 0.1 and length 1 loads bit 1, though bit 2
    // fits as well. Without a fit currBit is left as it was.
    for (const Bit_t& b : bits) {
        if (b.match(mask, rmin, rmax, lreq))
            return loadBit(b, 0);
    }
    return false;
}

bool Prompt4Bit(const Bit_t& bit)
{
    // Radius, length and type are compared exactly and the id is not, so a bit alike in these
    // three counts as loaded and no change is counted.
    if (currBit.radius == bit.radius && currBit.length == bit.length && currBit.typeMask == bit.typeMask)
        return true;
    return loadBit(bit, 0);
}

bool Prompt4Bit(u32 mask, bool force, float rmin, float rmax, float lreq)
{
    // A loaded bit that fits is kept even when BitSelect would pick an earlier entry. With force
    // the search runs regardless, and a change is counted even if it lands on the same bit.
    if (!force && currBit.match(mask, rmin, rmax, lreq))
        return true;
    return BitSelect(0, 0, 0, mask, rmin, rmax, lreq);
}

bool Prompt4Bit(
    const Bit_t&, int, u32 exactMask, float exactRadius, u32 matchMask, float rmin, float rmax, float lreq)
{
    if (BitFind(exactMask, exactRadius, lreq) || matchMask != 0)
        return BitSelect(0, 0, 0, matchMask, rmin, rmax, lreq);
    // Reached when no entry fits the exact request and there is no matchMask to fall back on. The
    // error leaves the function, so no result is returned.
    exthrow(0x2000, 395);
}

// Counts a bit change without touching currBit, so positions recorded in it are kept.
bool Prompt4BitReload()
{
    if (currBit.typeMask == 0)
        return false;
    bump(counters.bitChanges);
    return true;
}

// Orders two numbers as 1, -1 or 0, with differences up to the tolerance taken as equal: 1.0 and
// 1.001 at tolerance 0.002 give 0. A NaN compares as equal too, since both tests fail.
int floatcmp(float a, float b, float tolerance)
{
    if (a - b > tolerance)
        return 1;
    if (b - a > tolerance)
        return -1;
    return 0;
}

} // namespace emu
