#pragma once
// What one render pass hands down to the code that renders into the face
// maps: the renderer doing the work, its plan, and the output the cuts go
// to (the cut program writer while compiling, NoOutput interactively).
// Nothing reaches the program except through the output.
#include "model/render/RenderOutput.h"
#include <cstdint>
#include <vector>

class BoardRenderer;
class RenderPlan;

struct RenderPass
{
    RenderPass(BoardRenderer& renderer, RenderPlan& plan, RenderOutput& out, bool compiling, bool multiBit)
        : renderer(renderer), plan(plan), out(out), compiling(compiling), multiBit(multiBit)
    {
    }

    BoardRenderer& renderer;
    RenderPlan& plan;
    RenderOutput& out;
    // A compile pass: everything runs inline and the cuts are written.
    const bool compiling;
    // Reliefs are carved with a roughing and a finishing bit (compiling).
    const bool multiBit;
    // The face being rendered as it stood once its reliefs were merged and
    // finished, before the carvings cut along tool paths (empty when no
    // carving of the face needs it).
    std::vector<int16_t> faceSnapshot;

    // Grid steps per cell of the tool paths made during the pass: finer
    // while compiling.
    int pathScale() const { return compiling ? 32 : 1; }
};
