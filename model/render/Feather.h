#pragma once
// Feathering the edge of one carving's relief into a face's maps, on the
// maps alone. Around every boundary cell of the relief (heights, pw x ph,
// placed at ox, oy; index: the carving's owner value) a disc of radius f is
// walked: outward, cells no carving owns rise towards the boundary's depth;
// inward (inner), the carving's own cells sink to a ramp that reaches max
// at the disc's rim.
#include "model/render/FaceMaps.h"
#include <cstdint>
#include <vector>

void featherMaps(const FaceMaps& maps, const uint16_t* heights, int pw, int ph, int ox, int oy, uint16_t index,
                 int f, int max, bool inner);
// The same walking only the cells each disc row may change: the plain way
// the fast one is checked against.
void featherMapsReference(const FaceMaps& maps, const uint16_t* heights, int pw, int ph, int ox, int oy,
                          uint16_t index, int f, int max, bool inner);

// One carving's feather, as featherMaps takes it.
struct FeatherJob
{
    const uint16_t* heights;
    int pw, ph, ox, oy;
    uint16_t index;
    int f, max;
    bool inner;
};
// The feathers of several carvings, leaving the maps as featherMaps one
// after another does. Where no feather can change a boundary depth that a
// later one reads, all of them go in bands of rows side by side on up to
// `threads` threads, each band taking its rows of every disc, feather by
// feather; else one after another.
void featherMapsTogether(const FaceMaps& maps, const std::vector<FeatherJob>& jobs, int threads);
