#pragma once
// The faces of a board and its measure systems. Every length on a board is in
// cells of the board grid; x runs right and y down on every face.
#include <cstdint>

// 0 top, 3 back (opposite the top), 1 and 4 the long edges, 2 and 5 the end
// edges. Values above 5 are not faces; the face mappings return them as they
// are.
enum Face : int32_t {
    TopFace = 0,
    LongEdge1 = 1,
    EndEdge1 = 2,
    BackFace = 3,
    LongEdge2 = 4,
    EndEdge2 = 5,
};

inline constexpr int faceCount = 6;

enum MeasureSystem : int32_t {
    Inches = 0,
    Centimeters = 1,
};
