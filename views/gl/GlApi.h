#pragma once
// The thin facade every OpenGL call of the views goes through. The views
// keep their matrices in software and hand OpenGL only finished ones, so
// that a recorder (GlRecorder) standing in for OpenGL shows what a view
// drew, in order, without a context or reading pixels back. GlNative is the
// real thing: the fixed-function pipeline of a compatibility context.
#include <GL/gl.h>
#include <QColor>
#include <QtGlobal>
#include <QFont>
#include <QImage>
#include <QString>
#include <vector>

// A text drawn over a finished scene at a window point (y up from the
// bottom of the viewport, the baseline's start).
struct GlText
{
    int x = 0;
    int y = 0;
    QFont font;
    QColor colour;
    QString text;
};

class GlApi
{
public:
    virtual ~GlApi() = default;

    // ---- the frame a view draws into ----
    // Makes the view's context current again, with the frame being drawn
    // bound as the target (after event processing may have changed both).
    virtual void makeCurrent() = 0;
    // Starts drawing a frame of w x h pixels into a buffer of its own: the
    // hidden back frame of the view, or (image) a picture of that size.
    virtual bool beginFrame(int w, int h, bool image) = 0;
    // The finished back frame becomes the one shown.
    virtual void present() = 0;
    // The picture drawn since beginFrame (image), top row first.
    virtual QImage frameImage() = 0;
    // Leaves the frame's buffer.
    virtual void endFrame() = 0;
    // Copies the shown frame to the window (from the widget's paint).
    virtual void showFront() = 0;
    // A copy of the frame being drawn (colour and depth) kept aside, to be
    // put back into a later frame of the same size instead of drawing the
    // same content again. Both say false where that is not possible (no
    // frame, another size, or no real OpenGL behind the facade).
    virtual bool keepFrame() { return false; }
    virtual bool restoreFrame() { return false; }
    // Texts over the frame being drawn, with the toolkit's text rendering;
    // what that changes of the OpenGL state is put back.
    virtual void drawTexts(const std::vector<GlText>& texts, int width, int height) = 0;

    // ---- immediate mode ----
    virtual void begin(GLenum mode) = 0;
    virtual void end() = 0;
    virtual void vertex(float x, float y, float z) = 0;
    virtual void normal(float x, float y, float z) = 0;
    virtual void texCoord(float s, float t) = 0;
    virtual void color(float r, float g, float b, float a) = 0;
    // One primitive from arrays of count vertices (x, y, z each), with a
    // normal (x, y, z) and texture coordinate (s, t) per vertex when given.
    virtual void drawArrays(GLenum mode, int count, const float* xyz, const float* normals,
                            const float* st) = 0;

    // ---- buffers kept by OpenGL ----
    // A corner of a mesh in a vertex buffer (16 bytes): its position and
    // its unit normal in signed bytes (each coordinate times 127; the light
    // needs no more).
    struct MeshVertex
    {
        float x, y, z;
        qint8 nx, ny, nz, pad;
    };
    // Names of the buffers of the current context.
    virtual GLuint genBuffer() = 0;
    virtual void deleteBuffer(GLuint buffer) = 0;
    // Sizes a buffer (contents undefined): GL_ARRAY_BUFFER holds
    // MeshVertex records, GL_ELEMENT_ARRAY_BUFFER unsigned 32-bit indices.
    virtual void bufferData(GLenum target, GLuint buffer, qsizetype bytes) = 0;
    virtual void bufferSubData(GLenum target, GLuint buffer, qsizetype offset, qsizetype bytes,
                               const void* data) = 0;
    // Triangles of `count` indices from index `first` of the index buffer
    // into the vertex buffer, lit by the vertices' normals (normalised
    // after the modelview, whatever its scale).
    virtual void drawMesh(GLuint vertices, GLuint indices, qsizetype first, qsizetype count) = 0;

    // ---- state ----
    virtual void enable(GLenum cap) = 0;
    virtual void disable(GLenum cap) = 0;
    virtual void lineWidth(float width) = 0;
    virtual void lineStipple(int factor, unsigned short pattern) = 0;
    virtual void pointSize(float size) = 0;
    virtual void frontFace(GLenum mode) = 0;
    virtual void blendFunc(GLenum source, GLenum destination) = 0;
    virtual void depthMask(bool write) = 0;
    virtual void depthFunc(GLenum func) = 0;
    virtual void shadeModel(GLenum mode) = 0;
    virtual void hint(GLenum target, GLenum mode) = 0;
    virtual void clearColor(float r, float g, float b, float a) = 0;
    virtual void clearDepth(double depth) = 0;
    virtual void clear(GLbitfield mask) = 0;
    virtual void viewport(int x, int y, int w, int h) = 0;
    virtual GLenum getError() = 0;
    virtual void finish() = 0;

    // Lighting: v holds 4 values, or 1 for a scalar parameter.
    virtual void material(GLenum face, GLenum pname, const float* v) = 0;
    virtual void light(GLenum light, GLenum pname, const float* v) = 0;
    virtual void lightModel(GLenum pname, const float* v) = 0;

    // Matrix mode and a whole matrix (column-major).
    virtual void loadMatrix(GLenum mode, const double* m) = 0;

    // ---- textures (the active unit's 2D target) ----
    virtual GLuint genTexture() = 0;
    virtual void bindTexture(GLuint texture) = 0;
    virtual void deleteTexture(GLuint texture) = 0;
    // Level 0 from RGBA bytes at the image's size, kept as RGB, with
    // nearest-neighbour filters; the bound texture.
    virtual void texImage(int w, int h, const void* rgba) = 0;
    virtual void activeTexture(GLenum unit) = 0;

    // ---- shader programs ----
    // Compiles both stages and links them; 0 when a stage does not compile.
    virtual GLuint loadProgram(const char* vertexSource, const char* fragmentSource) = 0;
    virtual void useProgram(GLuint program) = 0;
    virtual void deleteProgram(GLuint program) = 0;
    virtual void uniform(GLuint program, const char* name, float value) = 0;
    virtual void uniform(GLuint program, const char* name, int value) = 0;
};
