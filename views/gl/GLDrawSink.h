#pragma once
// Draws what models hand to a DrawSink with the fixed-function OpenGL
// pipeline into the current context (line strips, picking names).
#include "foundation/math/DrawSink.h"

class GLDrawSink : public DrawSink
{
public:
    void beginStrip() override;
    void vertex(double x, double y, double z) override;
    void endStrip() override;
    void pushName(std::uint32_t name) override;
    void popName() override;
};
