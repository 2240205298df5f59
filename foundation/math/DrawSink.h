#pragma once
// Where model objects hand the lines they draw. Models never talk to a
// graphics library: a view implements this (with OpenGL) and asks the model
// to draw into it; tests can record what was drawn.
#include <cstdint>

class DrawSink
{
public:
    virtual ~DrawSink() = default;

    // One connected line strip: begin, its vertices, end.
    virtual void beginStrip() = 0;
    virtual void vertex(double x, double y, double z) = 0;
    virtual void endStrip() = 0;

    // Names the geometry drawn until popName, for picking.
    virtual void pushName(std::uint32_t name) {}
    virtual void popName() {}
};
