/*
 * Gives the feed speed of a bit for an operation and works out how much material the bit removes.
 * The calcVelocity overloads fill a request, and calcVelocityBase hands it to the function that
 * calcVelTable holds for the kind. calcVolume adds up thin slices of the bit's profile and keeps
 * recent sums in a small ring shared by all bits. getNextCut uses those volumes to choose a pass
 * depth, and calcVelArray uses them to tabulate vector speeds by depth for currBit.
 */
#include "machine/emulator/Velocity.h"
#include "machine/emulator/Frame.h"
#include <algorithm>
#include <cmath>

namespace emu {

// Indexed by quality; 256 is one inch per second, and entry 2 also serves qualities out of range.
const i32 variableVelTable[5] = {256, 307, 256, 204, 153};
const i32 cleanVelTable[8] = {64, 64, 76, 102, 76, 0, 0, 0};
const i32 cutTVelTable[8] = {25, 19, 25, 32, 38, 38, 76, 48};
const i32 cutVelTable[8] = {64, 25, 32, 38, 46, 76, 76, 48};

namespace {
// A velocity word from a program may index past the eight-entry tables:
// its low three bits pick the entry.
int cutIndex(u16 w)
{
    return w & 7;
}
// Takes bits 8 to 10, so a word of 0x0300 picks entry 3, which is 102.
int cleanIndex(u16 w)
{
    return (w >> 8) & 7;
}
// A quality outside 0..4 reads as the default quality.
i32 variableVel(i16 q)
{
    return (q >= 0 && q <= 4) ? variableVelTable[q] : variableVelTable[2];
}
// Rounds a non-negative product down to a multiple of 256.
i32 floor256(i32 v)
{
    return static_cast<i32>(static_cast<u32>(v) & ~0xffu);
}
} // namespace

// Blends between a slow base speed for large volumes and a top speed for small ones. Without bit
// 0x10 in the word the base is returned whatever the volume.
i32 bitVectVel(const velParmsStruct* p)
{
    const u16 w = p->velocityWord;
    const i32 base = cutVelTable[cutIndex(w)];
    i32 top;
    if ((w & 0x30) == 0x30)
        top = variableVel(p->quality) / 2;
    else if (w & 0x10)
        top = variableVel(p->quality);
    else
        top = cleanVelTable[cleanIndex(w)];
    const float x = p->volume;
    if (!(w & 0x10) || x >= 1.0f)
        return base;
    // Keeps a volume of 0 away from the division below. The curve is about 1 at this limit, so the
    // speed does not jump here.
    if (x < 0.000244f)
        return top;
    // The share of the top speed falls as volume grows. For x = 0.001, f is about 0.483; with base
    // 64 and top 256 that is 64 + ((123 * 192) >> 8) = 156.
    const float f = (x * 0.0010678f - 1.7673e-7f) / (x * x) - 0.40778f;
    if (f > 1.0f)
        return top;
    if (f < 0.0f)
        return base;
    return base + asr(wmul(ftoi(f * 256.0f), top - base), 8);
}

i32 bitCutTVel(const velParmsStruct* p)
{
    i32 v = cutTVelTable[cutIndex(p->velocityWord)];
    if (p->quality == 1)
        v += 12;
    else if (p->quality == 2)
        v += 6;
    return v;
}

// Volume acts only as a yes or no here, and only for qualities 3 and 4.
i32 bitDrilVel(const velParmsStruct* p)
{
    if (p->quality == 2)
        return 102;
    if (p->quality == 3 || p->quality == 4)
        return p->volume != 0.0f ? 38 : 64;
    return 153;
}

i32 bitRoutVel(const velParmsStruct* p)
{
    return cutVelTable[cutIndex(p->velocityWord)];
}
i32 bitSqurVel(const velParmsStruct*)
{
    return 102;
}
i32 bitBevlVel(const velParmsStruct* p)
{
    return (p->quality == 3 || p->quality == 4) ? 128 : 1536;
}
i32 bitPlneVel(const velParmsStruct*)
{
    return 128;
}

i32 bitCleaVel(const velParmsStruct* p)
{
    if (p->quality == 3 || p->quality == 4)
        return cleanVelTable[cleanIndex(p->velocityWord)];
    return 256;
}

// Depths are in 1/256 inch, so 64 is a quarter inch. Bit 0x1000 selects between two sets of
// limits; in both, speed drops with depth2 and drops sharply when depth2 is well below depth1's
// level.
i32 bitRstrVel(const velParmsStruct* p)
{
    const u16 w = p->velocityWord;
    const i32 d1 = p->depth1;
    const i32 d2 = p->depth2;
    i32 v;
    if (w & 0x1000) {
        i32 top = 1024, middle = 384, low = 153;
        if (p->quality == 1) {
            middle = 256;
            low = 51;
        } else if (p->quality == 3) {
            low = 102;
        } else if (p->quality == 4) {
            top = 512;
            middle = 307;
            low = 76;
        }
        // With the default limits, equal depths of 128 give 1024 - 40960 / 128 = 704. The deeper
        // ramp starts at middle for 192 and comes down to about low at 563, which is 2.2 inches.
        if (d1 < d2 && wsub(d2, d1) > 64)
            v = 128;
        else if (d2 > 191)
            v = middle - floor256(wmul(d2 - 192, middle - low)) / 371;
        else if (d2 > 64)
            v = top - floor256(wmul(d2 - 64, top - middle)) / 128;
        else
            v = top;
        // A plunge halves the speed but never takes it below 76.
        if (p->plunge) {
            v /= 2;
            if (v <= 75)
                v = 76;
        }
    } else {
        // For top = 1280 and d2 = 70 the ramp gives 1280 - 14592 / 77 = 1091. For quality 4 top
        // equals 512, so the ramp is flat.
        const i32 top = p->quality == 3 ? 1024 : (p->quality == 4 ? 512 : 1280);
        if (p->plunge)
            v = 128;
        else if (d1 < d2 && wsub(d2, d1) > 51)
            v = 192;
        else if (d2 > 127)
            v = 384;
        else if (d2 > 88)
            v = 512;
        else if (d2 > 51)
            v = top - floor256(wmul(d2 - 51, top - 512)) / 77;
        else
            v = top;
    }
    // Needs 0x800 set and 0x1000 clear, so only speeds from the second branch are halved, plunges
    // included.
    if ((w & 0x1800) == 0x800)
        v /= 2;
    return v;
}

// The position is the operation kind, so reordering the entries changes which speed each kind
// gets.
const calcVelFn calcVelTable[9] = {bitRstrVel, bitVectVel, bitCutTVel, bitDrilVel, bitRoutVel, bitSqurVel,
    bitBevlVel, bitPlneVel, bitCleaVel};

i32 Bit_t::calcVelocityBase(int kind, velParmsStruct* request) const
{
    if (kind < 0 || kind > 8)
        return 0;
    return calcVelTable[kind](request);
}

// Plunge, depths and volume stay at their zero defaults in this overload.
i32 Bit_t::calcVelocity(int kind, i16 quality) const
{
    velParmsStruct r;
    r.quality = quality;
    r.velocityWord = velocityWord;
    return calcVelocityBase(kind, &r);
}

i32 Bit_t::calcVelocity(int kind, i16 quality, bool plunge, i32 d1, i32 d2) const
{
    velParmsStruct r;
    r.quality = quality;
    r.plunge = plunge;
    r.depth1 = d1;
    r.depth2 = d2;
    r.velocityWord = velocityWord;
    return calcVelocityBase(kind, &r);
}

i32 Bit_t::calcVelocity(int kind, i16 quality, float volume) const
{
    velParmsStruct r;
    r.quality = quality;
    r.volume = volume;
    r.velocityWord = velocityWord;
    return calcVelocityBase(kind, &r);
}

// ---- volumes ---------------------------------------------------------------

namespace {
constexpr int kMaxSlices = 100000;
} // namespace

Bit_t::VolumeEntry Bit_t::currBitVolumeTable[10];
int Bit_t::currBitVolumeTableIndex = 0;
int Bit_t::currBitVolumeTableCount = 0;
u8 Bit_t::currBitVolumeID = 0;

void Bit_t::resetVolumeCache()
{
    for (VolumeEntry& e : currBitVolumeTable)
        e = VolumeEntry {};
    currBitVolumeTableIndex = 0;
    currBitVolumeTableCount = 0;
    currBitVolumeID = 0;
}

// Averages the squared radii at both ends of the slice and multiplies by its height, with no
// factor of pi. Without the flag the pilot radius is first taken off, not below 0, and the result
// is halved again.
float Bit_t::calcVolumeSlice(float a, float h, bool flag) const
{
    const float r1 = radiusAtDepth(a);
    const float r2 = radiusAtDepth(a + h);
    if (flag)
        return (r1 * r1 + r2 * r2) * h / 2.0f;
    const float q1 = std::max(0.0f, r1 - pilotRadius);
    const float q2 = std::max(0.0f, r2 - pilotRadius);
    return (q1 * q1 + q2 * q2) * h / 4.0f;
}

// Returns 0 for a miss. A changed currBit.id empties the ring by its count alone; otherwise the
// search runs from the newest entry backwards, wrapping from 0 to 9.
float Bit_t::lookupVolume(float x, bool flag)
{
    if (currBit.id != currBitVolumeID) {
        currBitVolumeTableCount = 0;
        currBitVolumeID = currBit.id;
        return 0.0f;
    }
    int index = currBitVolumeTableIndex;
    for (int n = 0; n < currBitVolumeTableCount; ++n) {
        const VolumeEntry& e = currBitVolumeTable[index];
        if ((e.flag != 0) == flag && std::fabs(e.depth - x) <= 0.01f)
            return e.volume;
        index = index == 0 ? 9 : index - 1;
    }
    return 0.0f;
}

// Zero is not stored because lookupVolume uses it for a miss. The index moves before the write, so
// it points at the newest entry.
void Bit_t::addVolume(float x, bool flag, float v)
{
    if (v == 0.0f)
        return;
    if (currBitVolumeTableCount < 10)
        ++currBitVolumeTableCount;
    currBitVolumeTableIndex = currBitVolumeTableIndex >= 9 ? 0 : currBitVolumeTableIndex + 1;
    currBitVolumeTable[currBitVolumeTableIndex] = VolumeEntry {static_cast<u8>(flag), x, v};
}

// The last slice is shortened to end at x: 0.025 is summed as 0.01, 0.01 and 0.005. A depth beyond
// the bit's length gives 0.
float Bit_t::calcVolume(float x, bool flag) const
{
    if (x > length)
        return 0.0f;
    const float cached = lookupVolume(x, flag);
    if (cached != 0.0f)
        return cached;
    float sum = 0.0f;
    // A bit is a few inches long; a length read from a program is bounded
    // here so that the slices always end.
    int slices = 0;
    for (float a = 0.0f; a < x && slices < kMaxSlices; a += 0.01f, ++slices)
        sum += calcVolumeSlice(a, std::min(0.01f, x - a), flag);
    if (sum != 0.0f)
        addVolume(x, flag, sum);
    return sum;
}

// Returns the absolute depth of the next pass, not its step. The step from a is held to the pass
// limit, to b and to the bit's length, then adjusted by volume.
float Bit_t::getNextCut(float a, float b, bool flag) const
{
    const float bp = std::min(b, length);
    const float limit = _tempMaxPass != 0.0f ? _tempMaxPass : cuttingPass;
    float g = std::min(bp, a + limit) - a;
    if (optimalVolume == 0.0f)
        return a + g;
    float v = calcVolume(bp, flag);
    const float va = calcVolume(a, flag);
    // What the bit removes between a and bp is the difference of the two volumes.
    if (v != 0.0f && va != 0.0f)
        v -= va;
    if (v <= optimalVolume)
        return a + g;
    float sum = 0.0f;
    bool exceeded = false;
    int slices = 0;
    // Adds slices from the bottom up until the optimal volume is passed; h is then the height from
    // a to the top of that slice.
    for (float f = bp - 0.01f; f > a && slices < kMaxSlices; f -= 0.01f, ++slices) {
        sum += calcVolumeSlice(f, 0.01f, flag);
        if (sum > optimalVolume) {
            const float h = f + 0.01f - a;
            // With a = 0, bp = 1 and g = 0.8, h = 0.3 gives half the remaining depth, 0.5, while h
            // = 0.6 gives 0.6.
            if (g > h)
                g = (bp - a > 2.0f * h) ? (bp - a) / 2.0f : h;
            exceeded = true;
            break;
        }
    }
    if (!exceeded)
        g = carvingPass;
    return a + g;
}

// ---- speeds by depth -------------------------------------------------------

VelArray velArray;

namespace {
bool sameBit(const Bit_t& a, const Bit_t& b)
{
    return a.id == b.id && a.profile == b.profile && a.radius == b.radius && a.pilotRadius == b.pilotRadius
        && a.length == b.length && a.typeMask == b.typeMask && a.velocityWord == b.velocityWord;
}
} // namespace

void resetVelArray()
{
    velArray = VelArray {};
}

// Entry i holds the speed at a depth of i / stepsPerInch inches. An unchanged bit and unchanged
// limits reuse the array.
void calcVelArray(int stepsPerInch, i32 vmin, i32 vmax)
{
    if (velArray.built && sameBit(velArray.bit, currBit) && velArray.vmin == vmin && velArray.vmax == vmax)
        return;
    velArray.built = true;
    velArray.bit = currBit;
    velArray.vmin = vmin;
    velArray.vmax = vmax;
    ++velArray.builds;
    const float n = stepsPerInch > 0 ? static_cast<float>(stepsPerInch) : 1.0f;
    int i = 0;
    for (; i < 128 && static_cast<float>(i) / n <= currBit.length; ++i) {
        const float v = currBit.calcVolume(static_cast<float>(i) / n, true);
        i32 speed;
        if (v < 0.000244f)
            speed = vmax;
        else
            speed = std::min(vmax, currBit.calcVelocity(BOP_VECTOR, currQuality, v));
        velArray.v[i] = speed;
        // Once a speed equals vmin the deeper entries are not computed; they are filled with vmin,
        // as are those past the bit's length.
        if (speed == vmin) {
            ++i;
            break;
        }
    }
    for (; i < 128; ++i)
        velArray.v[i] = vmin;
}

} // namespace emu
