#pragma once
// A GlApi that draws nothing and remembers every call, for tests and for
// measuring the views' own work apart from OpenGL's. Textures and programs
// get increasing names; getError answers what the test queued.
#include "foundation/math/Point3d.h"
#include "views/gl/GlApi.h"

#include <array>
#include <QByteArray>
#include <deque>
#include <map>
#include <string>

class GlRecorder : public GlApi
{
public:
    enum Op {
        MakeCurrent, BeginFrame, Present, FrameImage, EndFrame, ShowFront, DrawTexts,
        Begin, End, Vertex, Normal, TexCoord, Color, DrawArrays,
        GenBuffer, DeleteBuffer, BufferData, BufferSubData, DrawMesh,
        Enable, Disable, LineWidth, LineStipple, PointSize, FrontFace, BlendFunc, DepthMask,
        DepthFunc, ShadeModel, Hint, ClearColor, ClearDepth, Clear, Viewport, GetError, Finish,
        Material, Light, LightModel, LoadMatrix,
        GenTexture, BindTexture, DeleteTexture, TexImage, ActiveTexture,
        LoadProgram, UseProgram, DeleteProgram, Uniform,
    };

    struct Call
    {
        Op op;
        unsigned a = 0; // enums, names, counts
        unsigned b = 0;
        std::array<float, 4> f{}; // values
        std::string name;         // uniform name, text
        std::array<double, 16> m{}; // a loaded matrix
    };

    // One begin/end block as OpenGL would see it: each vertex with the
    // normal and texture coordinate current when it was given, and the
    // front-face winding current at the begin.
    struct Primitive
    {
        GLenum mode = 0;
        GLenum frontFace = GL_CCW;
        std::vector<Point3d<float>> vertices;
        std::vector<Point3d<float>> normals;
        std::vector<std::array<float, 2>> texCoords;
        std::vector<std::array<float, 4>> colours;
        // The modelview, projection and texture matrices loaded when it began.
        std::array<double, 16> modelview{};
        std::array<double, 16> projection{};
        std::array<double, 16> texture{};
    };

    // Only counts calls when false (long draws in measurements).
    bool keep = true;

    const std::vector<Call>& calls() const { return m_calls; }
    void clear();
    int count(Op op) const { return m_counts[op]; }
    // Calls of a kind with a first argument (Enable of GL_LIGHTING, …).
    int count(Op op, unsigned a) const;
    std::vector<Primitive> primitives() const;
    // The last matrix loaded for a mode (identity before any).
    std::array<double, 16> matrix(GLenum mode) const;
    // The texts of every DrawTexts call.
    const std::vector<GlText>& texts() const { return m_texts; }
    // Errors getError answers, one per call, before GL_NO_ERROR.
    std::deque<GLenum> errors;
    // Whether loadProgram succeeds.
    bool compiles = true;

    void makeCurrent() override;
    bool beginFrame(int w, int h, bool image) override;
    void present() override;
    QImage frameImage() override;
    void endFrame() override;
    void showFront() override;
    void drawTexts(const std::vector<GlText>& texts, int width, int height) override;
    void begin(GLenum mode) override;
    void end() override;
    void vertex(float x, float y, float z) override;
    void normal(float x, float y, float z) override;
    void texCoord(float s, float t) override;
    void color(float r, float g, float b, float a) override;
    // Recorded as the begin, vertices and end OpenGL sees, after a
    // DrawArrays call with the count.
    void drawArrays(GLenum mode, int count, const float* xyz, const float* normals, const float* st) override;
    GLuint genBuffer() override;
    void deleteBuffer(GLuint buffer) override;
    void bufferData(GLenum target, GLuint buffer, qsizetype bytes) override;
    void bufferSubData(GLenum target, GLuint buffer, qsizetype offset, qsizetype bytes, const void* data) override;
    // Recorded as a DrawMesh call with the first index and the count, then
    // the begin, normals and vertices and end OpenGL sees (read from the
    // buffers' bytes, kept here).
    void drawMesh(GLuint vertices, GLuint indices, qsizetype first, qsizetype count) override;
    // The bytes of the buffers alive (for the memory they take).
    qsizetype bufferBytes() const;
    void enable(GLenum cap) override;
    void disable(GLenum cap) override;
    void lineWidth(float width) override;
    void lineStipple(int factor, unsigned short pattern) override;
    void pointSize(float size) override;
    void frontFace(GLenum mode) override;
    void blendFunc(GLenum source, GLenum destination) override;
    void depthMask(bool write) override;
    void depthFunc(GLenum func) override;
    void shadeModel(GLenum mode) override;
    void hint(GLenum target, GLenum mode) override;
    void clearColor(float r, float g, float b, float a) override;
    void clearDepth(double depth) override;
    void clear(GLbitfield mask) override;
    void viewport(int x, int y, int w, int h) override;
    GLenum getError() override;
    void finish() override;
    void material(GLenum face, GLenum pname, const float* v) override;
    void light(GLenum light, GLenum pname, const float* v) override;
    void lightModel(GLenum pname, const float* v) override;
    void loadMatrix(GLenum mode, const double* m) override;
    GLuint genTexture() override;
    void bindTexture(GLuint texture) override;
    void deleteTexture(GLuint texture) override;
    void texImage(int w, int h, const void* rgba) override;
    void activeTexture(GLenum unit) override;
    GLuint loadProgram(const char* vertexSource, const char* fragmentSource) override;
    void useProgram(GLuint program) override;
    void deleteProgram(GLuint program) override;
    void uniform(GLuint program, const char* name, float value) override;
    void uniform(GLuint program, const char* name, int value) override;

private:
    void add(Op op, unsigned a = 0, unsigned b = 0, float f0 = 0, float f1 = 0, float f2 = 0,
             float f3 = 0, std::string name = {});

    std::vector<Call> m_calls;
    std::array<int, Uniform + 1> m_counts{};
    std::vector<GlText> m_texts;
    std::array<double, 16> m_modelview{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::array<double, 16> m_projection{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::array<double, 16> m_texture{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    GLuint m_nextName = 1;
    std::map<GLuint, QByteArray> m_buffers;
};
