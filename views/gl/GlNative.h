#pragma once
// The real OpenGL behind the facade: the fixed-function pipeline of a
// compatibility context, shaders and framebuffers through Qt's function
// resolver. A view draws each frame into a framebuffer object of its own
// and shows only finished ones: present() swaps the back frame with the
// front frame that the widget's paint copies to the window.
#include "views/gl/GlApi.h"

#include <memory>

class QOpenGLFramebufferObject;
class QOpenGLFunctions;
class RasterGlWidget;

class GlNative : public GlApi
{
public:
    // With a widget: its context and frames. Without: whatever context is
    // current, drawing into whatever is bound (frames do nothing).
    explicit GlNative(RasterGlWidget* widget = nullptr);
    ~GlNative() override;

    // Frees the frames; the widget's context must be current.
    void releaseFrames();
    // Off: frames are copied with framebuffer blits, the older way (to
    // compare the pictures of the two).
    static void setDirectCopies(bool on);
    // The size of the shown frame (empty before the first present).
    QSize frontSize() const;

    void makeCurrent() override;
    bool beginFrame(int w, int h, bool image) override;
    void present() override;
    QImage frameImage() override;
    void endFrame() override;
    void showFront() override;
    bool keepFrame() override;
    bool restoreFrame() override;
    void drawTexts(const std::vector<GlText>& texts, int width, int height) override;
    void begin(GLenum mode) override;
    void end() override;
    void vertex(float x, float y, float z) override;
    void normal(float x, float y, float z) override;
    void texCoord(float s, float t) override;
    void color(float r, float g, float b, float a) override;
    void drawArrays(GLenum mode, int count, const float* xyz, const float* normals, const float* st) override;
    // The most vertices of a triangle strip given to the driver in one draw.
    static constexpr int kStripPiece = 512;
    GLuint genBuffer() override;
    void deleteBuffer(GLuint buffer) override;
    void bufferData(GLenum target, GLuint buffer, qsizetype bytes) override;
    void bufferSubData(GLenum target, GLuint buffer, qsizetype offset, qsizetype bytes, const void* data) override;
    void drawMesh(GLuint vertices, GLuint indices, qsizetype first, qsizetype count) override;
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
    QOpenGLFunctions* f() const;
    void bindTarget();
    void drawStripInPieces(int count);

    RasterGlWidget* m_widget;
    std::unique_ptr<QOpenGLFramebufferObject> m_back;
    std::unique_ptr<QOpenGLFramebufferObject> m_front;
    std::unique_ptr<QOpenGLFramebufferObject> m_image;
    std::unique_ptr<QOpenGLFramebufferObject> m_kept;
    QOpenGLFramebufferObject* m_target = nullptr; // the frame being drawn
};
