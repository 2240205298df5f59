#include "model/carving/CarvingKinds.h"

#include <iterator>

namespace {

// Indexed by the stored kind number; entry 0 stands for any unknown kind.
// relief drawn shape line plunge own edge closed flips
const CarvingKind kinds[] = {
    {false, false, false, false, false, false, false, false, false}, // unknown
    {true, false, false, false, false, false, false, false, true}, // ReliefPattern
    {false, true, true, true, false, false, false, false, true}, // VectorOutline
    {false, false, true, true, false, false, false, true, false}, // Circle
    {false, false, false, false, false, false, true, false, false}, // EdgeRout
    {false, false, false, false, true, true, false, false, false}, // DrillHole
    {false, false, false, true, false, true, false, false, false}, // PathCarving
    {false, false, false, false, true, true, false, false, false}, // Keyhole
};

static_assert(CarvingSettings::ReliefPattern == 1 && CarvingSettings::Keyhole == 7
        && std::size(kinds) == CarvingSettings::Keyhole + 1,
    "one entry a kind, in the order of the stored numbers");

} // namespace

const CarvingKind& carvingKind(CarvingSettings::Type type)
{
    const int t = int(type);
    return t > 0 && t < int(std::size(kinds)) ? kinds[t] : kinds[0];
}
