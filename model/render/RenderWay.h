#pragma once
// Which way the render's map passes run: the fast ways, or the plain ways
// they replaced, kept to check the fast ones against cell for cell (the
// bit stamp has its own switch, useBitStampWay).
#include <functional>

enum class RenderWay { Fastest, Reference };
void useRenderWay(RenderWay way);
RenderWay renderWay();

// How many threads a synchronous render runs its independent bit
// applications on: 1, one after the other on the caller; 0 (the default),
// one per core.
void useRenderThreads(int threads);
int renderThreads();

// Runs job(from, to) over rows 0..rows split into bands of at least
// minRows rows, one band per thread of renderThreads() (the caller's alone
// the plain way): for passes whose rows are independent of one another.
void inRenderBands(int rows, int minRows, const std::function<void(int from, int to)>& job);
