#pragma once
// Speeds of the loaded bit per operation kind and its removed volumes.
#include "machine/emulator/Bits.h"

namespace emu {

// A speed request; speeds are feeds in 1/256 inch per second.
struct velParmsStruct
{
    i16 quality = 0;
    bool plunge = false;
    i32 depth1 = 0; // inches x 256
    i32 depth2 = 0; // inches x 256
    float volume = 0.0f;
    u16 velocityWord = 0;
};

using calcVelFn = i32 (*)(const velParmsStruct*);
extern const calcVelFn calcVelTable[9];

i32 bitRstrVel(const velParmsStruct* p);
i32 bitVectVel(const velParmsStruct* p);
i32 bitCutTVel(const velParmsStruct* p);
i32 bitDrilVel(const velParmsStruct* p);
i32 bitRoutVel(const velParmsStruct* p);
i32 bitSqurVel(const velParmsStruct* p);
i32 bitBevlVel(const velParmsStruct* p);
i32 bitPlneVel(const velParmsStruct* p);
i32 bitCleaVel(const velParmsStruct* p);

extern const i32 variableVelTable[5];
extern const i32 cleanVelTable[8];
extern const i32 cutTVelTable[8];
extern const i32 cutVelTable[8];

// Speeds by depth step for the loaded bit.
struct VelArray
{
    i32 v[128] = {};
    Bit_t bit;
    bool built = false;
    i32 vmin = 0;
    i32 vmax = 0;
    int builds = 0; // how often the array was computed
};
extern VelArray velArray;
void calcVelArray(int stepsPerInch, i32 vmin, i32 vmax);
void resetVelArray();

} // namespace emu
