#pragma once
// The cutting bits the program knows, built once at start-up (after the
// render cache, before the main window) and alive until the process ends.
// They are the first entries of the bit list, in a fixed order that decides
// which bit a loaded one matches first.
class Bit;

extern Bit* bn2;
extern Bit* bn4;
extern Bit* bn3_16;
extern Bit* bn8;
extern Bit* bn8_long;
extern Bit* bn16;
extern Bit* bn16_long;
extern Bit* bn32;
extern Bit* ogee3_16_p;
extern Bit* ogee3_16_r;
extern Bit* ogee8_p;
extern Bit* ogee8_r;
extern Bit* over4_p;
extern Bit* over4_r;
extern Bit* over2_p;
extern Bit* over2_r;
extern Bit* clas3_8_p;
extern Bit* clas3_8_r;
extern Bit* clas2_p;
extern Bit* clas2_r;
extern Bit* vg90;
extern Bit* vg60;
extern Bit* st8;
extern Bit* st3_16;
extern Bit* st16;
extern Bit* st3_8;
extern Bit* st2;
extern Bit* keyhole3_8;
extern Bit* keyhole1_2;
extern Bit* keyholeNeck3_8;
extern Bit* keyholeNeck1_2;

// Builds the standard bits and sets the pattern bit of the preferences;
// later calls do nothing.
void initStandardBits();
