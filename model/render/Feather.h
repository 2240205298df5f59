#pragma once
// Feathering the edge of one carving's relief into a face's maps, on the
// maps alone. Around every boundary cell of the relief (heights, pw x ph,
// placed at ox, oy; index: the carving's owner value) a disc of radius f is
// walked: outward, cells no carving owns rise towards the boundary's depth;
// inward (inner), the carving's own cells sink to a ramp that reaches max
// at the disc's rim.
#include "model/render/FaceMaps.h"
#include <cstdint>

void featherMaps(const FaceMaps& maps, const uint16_t* heights, int pw, int ph, int ox, int oy, uint16_t index,
                 int f, int max, bool inner);
// The same walking only the cells each disc row may change: the plain way
// the fast one is checked against.
void featherMapsReference(const FaceMaps& maps, const uint16_t* heights, int pw, int ph, int ox, int oy,
                          uint16_t index, int f, int max, bool inner);
