/*
 * Fills the global bit pointers from a table of single bits, then combines some of those bits into
 * four composites. The pointers are null until initStandardBits() has returned, so it must run
 * before anything uses them. Its once-guard runs build(), which creates the singles in table
 * order, hides the keyhole ones, adds the composites and finally picks the pattern bit. The later
 * steps read the pointers set by the first, so that order has to stay.
 */
#include "bits/StandardBits.h"

#include "bits/Bit.h"

#include <mutex>

Bit* bn2 = nullptr;
Bit* bn4 = nullptr;
Bit* bn3_16 = nullptr;
Bit* bn8 = nullptr;
Bit* bn8_long = nullptr;
Bit* bn16 = nullptr;
Bit* bn16_long = nullptr;
Bit* bn32 = nullptr;
Bit* ogee3_16_p = nullptr;
Bit* ogee3_16_r = nullptr;
Bit* ogee8_p = nullptr;
Bit* ogee8_r = nullptr;
Bit* over4_p = nullptr;
Bit* over4_r = nullptr;
Bit* over2_p = nullptr;
Bit* over2_r = nullptr;
Bit* clas3_8_p = nullptr;
Bit* clas3_8_r = nullptr;
Bit* clas2_p = nullptr;
Bit* clas2_r = nullptr;
Bit* vg90 = nullptr;
Bit* vg60 = nullptr;
Bit* st8 = nullptr;
Bit* st3_16 = nullptr;
Bit* st16 = nullptr;
Bit* st3_8 = nullptr;
Bit* st2 = nullptr;
Bit* keyhole3_8 = nullptr;
Bit* keyhole1_2 = nullptr;
Bit* keyholeNeck3_8 = nullptr;
Bit* keyholeNeck1_2 = nullptr;

namespace {

// One table row for a plain bit. It holds the address of the global pointer, not its value,
// because the table exists before any bit does.
struct Single
{
    Bit** global;
    const char* name;
    Bit::BitType type;
    // In inches, as a decimal: 0.25 for a quarter-inch bit.
    float size;
    // In degrees; nonzero only for the V-grooves, 90 and 60.
    int angle;
    // Nonzero only for the two ogee edge rows, 0.125 and 0.1.
    float offset;
};

// The construction order matters: matching takes the first equal bit.
const Single singles[] = {
    {&bn2, "1/2\"  Ballnose", Bit::Ballnose, 0.5f, 0, 0},
    {&bn4, "1/4\"  Ballnose", Bit::Ballnose, 0.25f, 0, 0},
    {&bn3_16, "3/16\" Ballnose", Bit::Ballnose, 0.187f, 0, 0},
    {&bn8, "1/8\"  Ballnose", Bit::Ballnose, 0.125f, 0, 0},
    {&bn8_long, "1/8\"  Long Ballnose", Bit::Ballnose, 0.125f, 0, 0},
    {&bn16, "1/16\" Ballnose", Bit::Ballnose, 0.0625f, 0, 0},
    {&bn16_long, "1/16\" Long Ballnose", Bit::Ballnose, 0.0625f, 0, 0},
    {&bn32, "1/32\" Ballnose", Bit::Ballnose, 0.0312f, 0, 0},
    {&ogee3_16_p, "3/16\" Roman Ogee", Bit::OgeeTip, 1.0f, 0, 0},
    {&ogee3_16_r, "3/16\" Roman Ogee", Bit::OgeeEdge, 0.375f, 0, 0.125f},
    {&ogee8_p, "1/8\"  Roman Ogee", Bit::OgeeTip, 0.81f, 0, 0},
    {&ogee8_r, "1/8\"  Roman Ogee", Bit::OgeeEdge, 0.25f, 0, 0.1f},
    {&over4_p, "1/4\"  Roundover", Bit::RoundoverTip, 0.75f, 0, 0},
    {&over4_r, "1/4\"  Roundover", Bit::RoundoverEdge, 0.25f, 0, 0},
    {&over2_p, "1/2\"  Roundover", Bit::RoundoverTip, 1.38f, 0, 0},
    {&over2_r, "1/2\"  Roundover", Bit::RoundoverEdge, 0.5f, 0, 0},
    {&clas3_8_p, "3/8\"  Classical", Bit::ClassicalTip, 0.75f, 0, 0},
    {&clas3_8_r, "3/8\"  Classical", Bit::ClassicalEdge, 0.375f, 0, 0},
    {&clas2_p, "1/2\"  Classical", Bit::ClassicalTip, 1.0f, 0, 0},
    {&clas2_r, "1/2\"  Classical", Bit::ClassicalEdge, 0.5f, 0, 0},
    {&vg90, "90     V-Groove", Bit::VGroove, 0.75f, 90, 0},
    {&vg60, "60     V-Groove", Bit::VGroove, 0.5f, 60, 0},
    {&st8, "1/8\"  Straight", Bit::Straight, 0.125f, 0, 0},
    {&st3_16, "3/16\" Straight", Bit::Straight, 0.1875f, 0, 0},
    {&st16, "1/16\" Straight", Bit::Straight, 0.0625f, 0, 0},
    {&st3_8, "3/8\"  Straight", Bit::Straight, 0.38f, 0, 0},
    {&st2, "1/2\"  Straight", Bit::Straight, 0.5f, 0, 0},
    {&keyhole3_8, "3/8\"  Keyhole", Bit::Keyhole, 0.375f, 0, 0},
    {&keyhole1_2, "1/2\"  Keyhole", Bit::Keyhole, 0.5f, 0, 0},
    {&keyholeNeck3_8, "3/8\"  KeyholeNeck", Bit::KeyholeNeck, 0.187f, 0, 0},
    {&keyholeNeck1_2, "3/8\"  KeyholeNeck", Bit::KeyholeNeck, 0.25f, 0, 0},
};

struct Part
{
    // Address of a global, dereferenced only when the composite is assembled; a plain Bit* copied
    // too early would be null.
    Bit** bit;
    float x;
    float z;
};

struct Combined
{
    const char* name;
    std::initializer_list<Part> members;
};

void build()
{
    for (const Single& s : singles)
        *s.global = new Bit(QString::fromUtf8(s.name), s.type, s.size, s.angle, s.offset);
    // The keyhole bits serve the keyhole tool only.
    for (Bit* b : {keyhole3_8, keyhole1_2, keyholeNeck3_8, keyholeNeck1_2})
        b->hidden = true;

    // The same bit may appear more than once: Wedgie uses bn2 three times, at x 0, -0.25 and 0.25,
    // and its members share that one object. These four follow the 31 singles, so Steppy sits at
    // index 31 of the bit list.
    const Combined composites[] = {
        {"Steppy", {{&bn2, 0, 0}, {&bn2, -0.25f, 0.125f}}},
        {"V-Steppy", {{&vg90, 0, 0}, {&vg90, -0.25f, 0.125f}}},
        {"Overlay", {{&bn4, 0, 0}, {&bn2, 0, 0.125f}}},
        {"Wedgie", {{&bn2, 0, 0}, {&bn2, -0.25f, 0.125f}, {&bn2, 0.25f, 0.125f}}},
    };
    for (const Combined& c : composites) {
        // A composite has no size or angle of its own; its members supply the shape.
        Bit* b = new Bit(QString::fromUtf8(c.name), Bit::Composite, 0, 0, 0);
        for (const Part& m : c.members)
            b->addMember(*m.bit, m.x, m.z);
    }
    prefs.patternBit = bn16;
}

} // namespace

void initStandardBits()
{
    static std::once_flag once;
    // Concurrent callers wait here until build() finishes, so the pointers are set for each of
    // them on return.
    std::call_once(once, build);
}
