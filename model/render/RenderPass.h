#pragma once
// What one render pass hands down to the code that renders into the face
// maps: the renderer doing the work, and while compiling the cut program
// emitter the cuts go to. Nothing reaches the emitter except through this.
#include <cstdint>
#include <vector>

class BoardRenderer;
class Script;
class ScriptBoard;

// Where a compile pass writes: the emitter, the board as the emitter reads
// it, and whether reliefs are carved with a roughing and a finishing bit.
struct CompileTarget
{
    Script* script = nullptr;
    const ScriptBoard* board = nullptr;
    bool multiBit = false;
};

struct RenderPass
{
    RenderPass(BoardRenderer& renderer, const CompileTarget* target)
        : renderer(renderer), target(target), compiling(target != nullptr)
    {
    }

    BoardRenderer& renderer;
    // The compile target; null for an interactive pass.
    const CompileTarget* target;
    const bool compiling;
    // The face being rendered as it stood once its reliefs were merged and
    // finished, before the carvings cut along tool paths (empty when no
    // carving of the face needs it).
    std::vector<int16_t> faceSnapshot;

    // The emitter cuts go to: null outside a compile pass.
    Script* script() const { return target ? target->script : nullptr; }
    const ScriptBoard* scriptBoard() const { return target ? target->board : nullptr; }
    bool multiBit() const { return target && target->multiBit; }
    // Grid steps per cell of the tool paths made during the pass: finer
    // while compiling.
    int pathScale() const { return compiling ? 32 : 1; }
};
