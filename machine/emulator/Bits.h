/*
 * Declares the record for one bit and the functions that look bits up and load them. A bit is
 * known by its id, its place in the table, and by a mask of type bits that requests are matched
 * against. Lookups by id or by BitFind return pointers into the constant table, while the loading
 * functions replace currBit and report success as a bool. Static members of Bit_t are state common
 * to all bits, so they outlast a change of bit.
 */
#pragma once
// The emulated machine's bit table, the loaded bit and the bit lookups.
#include "machine/emulator/Types.h"

namespace emu {

// Ids run without gaps from 1, and bits[id - 1] relies on that. A new bit needs the next id, a
// raised BIT_COUNT and a table entry at the matching place.
enum bits_enum : u8 {
    BIT_NONE = 0,
    BIT_CARVING_16 = 1,
    BIT_CARVING_8,
    BIT_DEEP_CARVE_16,
    BIT_DEEP_CARVE_8,
    BIT_CARVING_316,
    BIT_CARVING_32,
    BIT_CUTTING_8,
    BIT_CUTTING_16,
    BIT_VGROOVE_60,
    BIT_VGROOVE_90,
    BIT_SLOTTING_4,
    BIT_JOINTING_38,
    BIT_OGEE_8,
    BIT_OGEE_316,
    BIT_CLASSICAL_38,
    BIT_CLASSICAL_2,
    BIT_ROUNDOVER_4,
    BIT_ROUNDOVER_2,
    BIT_BALLNOSE_4,
    BIT_BALLNOSE_2,
    BIT_STRAIGHT_2,
    BIT_CUTTING_316,
    BIT_KEYHOLE = 23,
    // Equal to the highest id because ids start at 1; it is also the size of the table and the
    // upper limit in getDefaultBit.
    BIT_COUNT = 23
};

// Type mask bits.
enum : u32 {
    // A bit may have several of these at once, and a request mask may too; one in common is enough
    // for the general rule of match.
    BT_CARVING = 1,
    BT_VGROOVE_60 = 2,
    BT_VGROOVE_90 = 4,
    BT_BALLNOSE = 8,
    BT_CUTTING = 0x10,
    BT_JOINTING = 0x20,
    BT_SLOTTING = 0x200,
    BT_OGEE = 0x400,
    BT_ROUNDOVER = 0x800,
    BT_CLASSICAL = 0x1000,
    BT_STRAIGHT = 0x2000,
    BT_KEYHOLE = 0x4000,
    // Not a shape but a restriction on who may be given the bit. The lookups strip it before
    // comparing types.
    BT_TOP = 0x80000000u
};

// Operation kinds of bitOpEnum (speeds, Velocity.h).
enum bitOpEnum : int {
    // The values matter as well as the names: calcCutMotorRPMs compares its argument with a plain
    // 3, which is BOP_DRILL.
    BOP_RASTER = 0,
    BOP_VECTOR,
    BOP_CUTTHROUGH,
    BOP_DRILL,
    BOP_ROUT,
    BOP_SQUARE,
    BOP_BEVEL,
    BOP_PLANE,
    BOP_CLEAN
};

struct velParmsStruct;

// Plain data that is copied freely. The two pointers are copied as they are and never freed here,
// so the profile and the name must outlive every copy.
struct Bit_t
{
    // Points at a count byte followed by that many entries. Null is allowed and makes
    // radiusAtDepth return radius.
    const u8* profile = nullptr;
    const char* name = nullptr;
    float radius = 0.0f;
    float pilotRadius = 0.0f;
    u16 zSensorPosition = 0;
    // 0 means no surface recorded, so a real surface at position 0 can't be told from none.
    u16 zSurfacePosition = 0;
    float length = 0.0f;
    float carvingPass = 0.0f;
    float cuttingPass = 0.0f;
    float optimalVolume = 0.0f;
    // A sum of BT_ values; 0 marks an empty record that matches no request.
    u32 typeMask = 0;
    bool depthRef = false;
    i32 classValue = 0;
    u16 velocityWord = 0;
    // Selects the motor speed: 1 to 5 have one, and other values give 0.
    u8 motorClass = 0;
    u8 id = 0;

    Bit_t() = default;
    Bit_t(u8 id, const char* name, float radius, float pilot, float length, float carvePass, float cutPass,
        float optVol, u32 type, bool flag, i32 cls, u16 velocity, u8 motor, const u8* profile);

    bool match(u32 mask, float rmin, float rmax, float lreq) const;
    float radiusAtDepth(float d) const;
    float getPassDepth(int kind) const;
    i32 calcCutMotorRPMs(int operation) const;
    u16 setZSensorPosition(u16 p);
    // Set the sensor position first: the next setZSensorPosition keeps the distance between the
    // two. Passing 0 drops the surface.
    void setZSurfacePosition(u16 p) { zSurfacePosition = p; }
    u16 setZSurfaceDiff(u16 p);
    void getName(char* buffer, int size) const;

    // Speeds and volumes (Velocity.cpp).
    i32 calcVelocity(int kind, i16 quality) const;
    i32 calcVelocity(int kind, i16 quality, bool plunge, i32 d1, i32 d2) const;
    i32 calcVelocity(int kind, i16 quality, float volume) const;
    i32 calcVelocityBase(int kind, velParmsStruct* request) const;
    float calcVolumeSlice(float a, float h, bool flag) const;
    float calcVolume(float x, bool flag) const;
    float getOptVol() const { return optimalVolume; }
    float getNextCut(float a, float b, bool flag) const;
    static float lookupVolume(float x, bool flag);
    static void addVolume(float x, bool flag, float v);

    struct VolumeEntry
    {
        u8 flag = 0;
        float depth = 0.0f;
        float volume = 0.0f;
    };
    static VolumeEntry currBitVolumeTable[10];
    static int currBitVolumeTableIndex;
    static int currBitVolumeTableCount;
    static u8 currBitVolumeID;
    static void resetVolumeCache();

    static i16 _zSurfaceDiff;
    // While this is nonzero it overrides cuttingPass in getPassDepth for every bit, also one
    // loaded later.
    static float _tempMaxPass;
};

// Shared and constant; changes belong in a copy such as currBit.
extern const Bit_t bits[BIT_COUNT];
extern Bit_t currBit;

// Takes an id from 1 to BIT_COUNT and returns null for others.
const Bit_t* getDefaultBit(int id);
const Bit_t* BitFind(u32 mask, float radius, float length);
bool BitSelect(int a, int b, int c, u32 mask, float rmin, float rmax, float lreq);
bool loadBit(const Bit_t& bit, int number);
bool Prompt4Bit(const Bit_t& bit);
bool Prompt4Bit(u32 mask, bool force, float rmin, float rmax, float lreq);
bool Prompt4Bit(const Bit_t& bit, int number, u32 exactMask, float exactRadius, u32 matchMask, float rmin,
    float rmax, float lreq);
bool Prompt4BitReload();
int floatcmp(float a, float b, float tolerance);

// Start-up values of the core.
struct JigDims
{
    i32 kind;
    float v[9];
};
extern const JigDims jig1;
extern const JigDims rotaryJig;
extern i16 rasZOffsetTable[16];

} // namespace emu
