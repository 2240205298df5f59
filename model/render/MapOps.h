#pragma once
// Scans of a 16-bit map window used to cut raster strips out of a face.
#include <cstdint>
#include <cstring>

// True when the window (x, w, y, h) of a map of `rows` rows of `stride` cells holds
// only zeros. A negative w means the |w| cells ending at x (the same for h).
// A window outside the map is a programming error (the callers clamp).
bool isZeroRegion(const int16_t* map, int stride, int rows, int x, int w, int y, int h);
// Steps over empty columns (axis 0: windows 1 x h, |w| of them, leftwards
// when w < 0) or rows (axis 1: windows w x 1, upwards when h < 0) from the
// start; returns the start when the first window holds data, the last
// empty line before the first data, or start + count x step when all are
// empty.
int trimZeros(int axis, const int16_t* map, int stride, int rows, int x, int w, int y, int h);

// Whole-row passes of the render, on vector lanes.
// Where a cell of the top row or of the back row under it (same index) is
// cut through, or the two depths together reach the full thickness, both
// become -1.
void joinCutThroughs(int16_t* top, int16_t* back, int n, int full);
// The least of 0 and the row's values.
int leastOf(const int16_t* row, int n);
// Over the cells with an owner, widens [least, most] to their depths.
void ownedDepthRange(const int16_t* depth, const uint16_t* owners, int n, int& least, int& most);
// Sets seen[o] for every owner o (not 0, below count) in the row.
void markOwners(const uint16_t* owners, int n, char* seen, size_t count);
// Both over columns l..r of rows t..b of a face (depth and owner rows):
// widens [least, most] and marks seen, the rows in bands of at least
// minRows side by side (inRenderBands).
void ownedDepthRangeOfRows(const int16_t* const* depth, const uint16_t* const* owners, int l, int t, int r, int b,
                           int& least, int& most, char* seen, size_t count, int minRows);
// Whether any lane of a comparison's result (lanes of any width) is set.
template <typename Lanes>
[[gnu::always_inline]] inline bool anyLane(const Lanes& v)
{
    static_assert(sizeof(Lanes) % 8 == 0);
    uint64_t words[sizeof(Lanes) / 8], all = 0;
    std::memcpy(words, &v, sizeof words);
    for (uint64_t w : words)
        all |= w;
    return all != 0;
}
// Whether any of the 16 byte flags from p on is set.
inline bool anyOf16(const uint8_t* p)
{
    uint64_t a, b;
    std::memcpy(&a, p, 8);
    std::memcpy(&b, p + 8, 8);
    return (a | b) != 0;
}
