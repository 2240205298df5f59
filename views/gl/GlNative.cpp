#include "views/gl/GlNative.h"

#include "views/gl/RasterGlWidget.h"

#include <QFontMetrics>
#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cstddef>

namespace {

bool s_directCopies = true;

} // namespace

GlNative::GlNative(RasterGlWidget* widget) : m_widget(widget) {}

void GlNative::setDirectCopies(bool on)
{
    s_directCopies = on;
}

GlNative::~GlNative() = default;

QOpenGLFunctions* GlNative::f() const
{
    return QOpenGLContext::currentContext()->functions();
}

void GlNative::releaseFrames()
{
    m_target = nullptr;
    m_back.reset();
    m_front.reset();
    m_image.reset();
    m_kept.reset();
}

QSize GlNative::frontSize() const
{
    return m_front ? m_front->size() : QSize();
}

void GlNative::bindTarget()
{
    if (m_target)
        m_target->bind();
}

void GlNative::makeCurrent()
{
    if (!m_widget)
        return;
    m_widget->makeCurrent();
    bindTarget();
}

namespace {

// Every frame buffer of a view has one format, so that colour and depth
// copy between them as they are.
void makeFrame(std::unique_ptr<QOpenGLFramebufferObject>& fbo, QSize size)
{
    if (fbo && fbo->size() == size)
        return;
    QOpenGLFramebufferObjectFormat format;
    format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
    format.setInternalTextureFormat(GL_RGBA8);
    fbo = std::make_unique<QOpenGLFramebufferObject>(size, format);
}

// A framebuffer's attachment: a texture or a renderbuffer, and its name
// (0: none).
struct Attachment
{
    GLenum target = 0;
    GLuint name = 0;
};

Attachment attachmentOf(QOpenGLExtraFunctions* g, GLuint fbo, GLenum point)
{
    g->glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    GLint type = GL_NONE, name = 0;
    g->glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, point, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    if (type != GL_TEXTURE && type != GL_RENDERBUFFER)
        return {};
    g->glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, point, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
    return {GLenum(type == GL_TEXTURE ? GL_TEXTURE_2D : GL_RENDERBUFFER), GLuint(name)};
}

bool canCopyImages(QOpenGLContext* c)
{
    return s_directCopies && c && !c->isOpenGLES()
           && (c->format().version() >= qMakePair(4, 3) || c->hasExtension("GL_ARB_copy_image"));
}

// Copies one frame's colour (and depth) to another frame of the same size
// as they are, texel for texel: what a blit of the same size does, without
// the shaders a software driver compiles for a blit. False, with nothing
// copied, where it cannot (attachments of other formats, no such copy).
// The framebuffer bound afterwards is none in particular: the caller binds
// its own again.
bool copyAttachments(GLuint to, GLuint from, QSize size, bool depth)
{
    QOpenGLContext* c = QOpenGLContext::currentContext();
    if (!canCopyImages(c))
        return false;
    QOpenGLExtraFunctions* g = c->extraFunctions();
    const GLenum points[2] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT};
    Attachment source[2], target[2];
    for (int i = 0; i < (depth ? 2 : 1); ++i) {
        source[i] = attachmentOf(g, from, points[i]);
        target[i] = attachmentOf(g, to, points[i]);
        if (!source[i].name || !target[i].name)
            return false;
    }
    g->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Errors of earlier calls are not this copy's.
    for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {
    }
    for (int i = 0; i < (depth ? 2 : 1); ++i)
        g->glCopyImageSubData(source[i].name, source[i].target, 0, 0, 0, 0, target[i].name, target[i].target, 0, 0,
                              0, 0, size.width(), size.height(), 1);
    return glGetError() == GL_NO_ERROR;
}

// The colour and depth of one frame into another of the same size: copied
// texel for texel where the context can, else blitted.
void copyFrame(QOpenGLFramebufferObject* to, QOpenGLFramebufferObject* from)
{
    const QSize size = from->size();
    if (copyAttachments(to->handle(), from->handle(), size, true))
        return;
    const QRect all(QPoint(0, 0), size);
    QOpenGLFramebufferObject::blitFramebuffer(to, all, from, all, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT,
                                              GL_NEAREST);
}

} // namespace

bool GlNative::beginFrame(int w, int h, bool image)
{
    if (!m_widget)
        return true;
    m_widget->makeCurrent();
    if (!QOpenGLContext::currentContext() || w <= 0 || h <= 0)
        return false;
    std::unique_ptr<QOpenGLFramebufferObject>& fbo = image ? m_image : m_back;
    makeFrame(fbo, QSize(w, h));
    if (!fbo->isValid())
        return false;
    m_target = fbo.get();
    return m_target->bind();
}

void GlNative::present()
{
    if (!m_widget || m_target != m_back.get())
        return;
    glFlush();
    std::swap(m_back, m_front);
    m_target = m_front.get();
    m_widget->frameChanged();
}

QImage GlNative::frameImage()
{
    if (!m_image)
        return QImage();
    glFinish();
    return m_image->toImage();
}

bool GlNative::keepFrame()
{
    if (!m_target || !QOpenGLContext::currentContext())
        return false;
    const QSize size = m_target->size();
    makeFrame(m_kept, size);
    if (!m_kept->isValid())
        return false;
    copyFrame(m_kept.get(), m_target);
    bindTarget();
    return true;
}

bool GlNative::restoreFrame()
{
    if (!m_target || !m_kept || !m_kept->isValid() || m_kept->size() != m_target->size()
        || !QOpenGLContext::currentContext())
        return false;
    copyFrame(m_target, m_kept.get());
    bindTarget();
    return true;
}

void GlNative::endFrame()
{
    if (m_target)
        QOpenGLFramebufferObject::bindDefault();
    m_target = nullptr;
    // The picture's clear around a frame of another size (showFront)
    // clears every channel: with the alpha masked, as the frames draw, a
    // software driver clears by drawing, which compiles shaders for it
    // first.
    if (m_widget && QOpenGLContext::currentContext())
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void GlNative::showFront()
{
    const GLuint target = m_widget ? m_widget->defaultFramebufferObject() : 0;
    f()->glBindFramebuffer(GL_FRAMEBUFFER, target);
    const qreal ratio = m_widget ? m_widget->devicePixelRatioF() : 1.0;
    const QSize size = m_widget ? m_widget->size() * ratio : QSize();
    const QSize s = m_front ? m_front->size() : QSize();
    if (s != size) {
        // Nothing drawn yet, or a frame of another size (the window was
        // just resized and the redraw is on its way): black around it. The
        // view's own clear colour stays as it was.
        GLfloat keep[4];
        glGetFloatv(GL_COLOR_CLEAR_VALUE, keep);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(keep[0], keep[1], keep[2], keep[3]);
    }
    if (!m_front)
        return;
    if (s == size && target != 0 && copyAttachments(target, m_front->handle(), s, false)) {
        f()->glBindFramebuffer(GL_FRAMEBUFFER, target);
        return;
    }
    // The frame's top left corner to the window's, never scaled.
    QOpenGLFramebufferObject* picture = m_widget ? m_widget->framebuffer() : nullptr;
    QOpenGLFramebufferObject::blitFramebuffer(picture, QRect(0, size.height() - s.height(), s.width(), s.height()),
                                              m_front.get(), QRect(QPoint(0, 0), s), GL_COLOR_BUFFER_BIT,
                                              GL_NEAREST);
    f()->glBindFramebuffer(GL_FRAMEBUFFER, target);
}

void GlNative::drawTexts(const std::vector<GlText>& texts, int width, int height)
{
    if (texts.empty())
        return;
    // Each text is set by the toolkit's raster painter into a small picture
    // that is then laid over the frame. (Painting through an OpenGL paint
    // device lost glyphs: when a later text grew the painter's glyph cache,
    // the glyphs already cached went missing from it.)
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, width, 0, height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_FOG);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_BLEND);
    // Premultiplied pictures; the frame keeps its opaque alpha.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelZoom(1, 1);
    for (const GlText& t : texts) {
        if (t.text.isEmpty())
            continue;
        // The text's box around its baseline start, y down, with a margin
        // for antialiasing.
        const QRect box = QFontMetrics(t.font).boundingRect(t.text).adjusted(-2, -2, 2, 2);
        if (box.isEmpty())
            continue;
        QImage picture(box.size(), QImage::Format_RGBA8888_Premultiplied);
        picture.fill(Qt::transparent);
        {
            QPainter painter(&picture);
            painter.setRenderHint(QPainter::TextAntialiasing);
            painter.setFont(t.font);
            painter.setPen(t.colour);
            painter.drawText(QPoint(-box.left(), -box.top()), t.text);
        }
        // OpenGL takes the bottom row first; the raster position is moved
        // from the origin, so that a picture partly outside still shows.
        picture = picture.mirrored();
        glRasterPos2i(0, 0);
        glBitmap(0, 0, 0, 0, float(t.x + box.left()), float(t.y - box.bottom()), nullptr);
        glDrawPixels(picture.width(), picture.height(), GL_RGBA, GL_UNSIGNED_BYTE, picture.constBits());
    }
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopClientAttrib();
    glPopAttrib();
    bindTarget();
}

void GlNative::begin(GLenum mode) { glBegin(mode); }
void GlNative::end() { glEnd(); }
void GlNative::vertex(float x, float y, float z) { glVertex3f(x, y, z); }
void GlNative::normal(float x, float y, float z) { glNormal3f(x, y, z); }
void GlNative::texCoord(float s, float t) { glTexCoord2f(s, t); }
void GlNative::color(float r, float g, float b, float a) { glColor4f(r, g, b, a); }
// A long triangle strip goes to the driver in overlapping pieces of at most
// kStripPiece vertices. The software renderer's path for two-sided lighting
// (and other per-triangle stages) hands its triangles on through a buffer of
// a few dozen vertices and, each time that buffer fills, marks every vertex
// of the whole draw as not yet emitted: a strip of n vertices costs about n
// squared / 30 writes, which made a pattern preview's fine frame twice as
// slow as its triangles. Each piece starts at an even vertex and repeats the
// two before it, so the triangles, their order and their winding are those
// of the one strip, and the picture is the same pixel for pixel.
void GlNative::drawStripInPieces(int count)
{
    static_assert(kStripPiece % 2 == 0, "pieces must start at even vertices to keep the winding");
    if (count <= kStripPiece) {
        glDrawArrays(GL_TRIANGLE_STRIP, 0, count);
        return;
    }
    for (int first = 0; first + 2 < count; first += kStripPiece - 2)
        glDrawArrays(GL_TRIANGLE_STRIP, first, std::min(kStripPiece, count - first));
}

void GlNative::drawArrays(GLenum mode, int count, const float* xyz, const float* normals, const float* st)
{
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, xyz);
    if (normals) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, 0, normals);
    }
    if (st) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 0, st);
    }
    if (mode == GL_TRIANGLE_STRIP)
        drawStripInPieces(count);
    else
        glDrawArrays(mode, 0, count);
    glDisableClientState(GL_VERTEX_ARRAY);
    if (normals)
        glDisableClientState(GL_NORMAL_ARRAY);
    if (st)
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

GLuint GlNative::genBuffer()
{
    GLuint b = 0;
    f()->glGenBuffers(1, &b);
    return b;
}

void GlNative::deleteBuffer(GLuint buffer)
{
    if (!buffer)
        return;
    f()->glDeleteBuffers(1, &buffer);
    // The software renderer keeps a deleted buffer's memory as long as the
    // last draw that read it stays the context's current one: a draw of
    // one point from memory of our own, writing nothing, takes its place.
    static const float point[3] = {0, 0, 0};
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthMask(GL_FALSE);
    glStencilMask(0);
    glDisableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, point);
    glDrawArrays(GL_POINTS, 0, 1);
    glPopClientAttrib();
    glPopAttrib();
}

void GlNative::bufferData(GLenum target, GLuint buffer, qsizetype bytes)
{
    f()->glBindBuffer(target, buffer);
    f()->glBufferData(target, bytes, nullptr, GL_STATIC_DRAW);
    f()->glBindBuffer(target, 0);
}

void GlNative::bufferSubData(GLenum target, GLuint buffer, qsizetype offset, qsizetype bytes, const void* data)
{
    f()->glBindBuffer(target, buffer);
    f()->glBufferSubData(target, offset, bytes, data);
    f()->glBindBuffer(target, 0);
}

void GlNative::drawMesh(GLuint vertices, GLuint indices, qsizetype first, qsizetype count)
{
    if (count <= 0)
        return;
    QOpenGLFunctions* g = f();
    g->glBindBuffer(GL_ARRAY_BUFFER, vertices);
    g->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(MeshVertex), nullptr);
    glNormalPointer(GL_BYTE, sizeof(MeshVertex), reinterpret_cast<const void*>(offsetof(MeshVertex, nx)));
    const GLboolean normalize = glIsEnabled(GL_NORMALIZE);
    glEnable(GL_NORMALIZE);
    glDrawElements(GL_TRIANGLES, GLsizei(count), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(first * qsizetype(sizeof(quint32))));
    if (!normalize)
        glDisable(GL_NORMALIZE);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    // The other draws hand over arrays of their own memory: no buffer may
    // stay bound for them.
    g->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    g->glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void GlNative::enable(GLenum cap) { glEnable(cap); }
void GlNative::disable(GLenum cap) { glDisable(cap); }
void GlNative::lineWidth(float width) { glLineWidth(width); }
void GlNative::lineStipple(int factor, unsigned short pattern) { glLineStipple(factor, pattern); }
void GlNative::pointSize(float size) { glPointSize(size); }
void GlNative::frontFace(GLenum mode) { glFrontFace(mode); }
void GlNative::blendFunc(GLenum source, GLenum destination) { glBlendFunc(source, destination); }
void GlNative::depthMask(bool write) { glDepthMask(write ? GL_TRUE : GL_FALSE); }
void GlNative::depthFunc(GLenum func) { glDepthFunc(func); }
void GlNative::shadeModel(GLenum mode) { glShadeModel(mode); }
void GlNative::hint(GLenum target, GLenum mode) { glHint(target, mode); }
void GlNative::clearColor(float r, float g, float b, float a) { glClearColor(r, g, b, a); }
void GlNative::clearDepth(double depth) { glClearDepth(depth); }
void GlNative::clear(GLbitfield mask)
{
    // The frame is opaque: cleared with the clear colour's alpha, after which
    // nothing drawn changes the alpha. Smoothed lines would otherwise write
    // their coverage there, and the window system, which takes the frame as
    // premultiplied, shows those pixels speckled in wrong colours.
    if (mask & GL_COLOR_BUFFER_BIT)
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClear(mask);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
}
void GlNative::viewport(int x, int y, int w, int h) { glViewport(x, y, w, h); }
GLenum GlNative::getError() { return glGetError(); }
void GlNative::finish() { glFinish(); }
void GlNative::material(GLenum face, GLenum pname, const float* v) { glMaterialfv(face, pname, v); }
void GlNative::light(GLenum light, GLenum pname, const float* v) { glLightfv(light, pname, v); }
void GlNative::lightModel(GLenum pname, const float* v)
{
    if (pname == GL_LIGHT_MODEL_AMBIENT)
        glLightModelfv(pname, v);
    else
        glLightModeli(pname, GLint(v[0]));
}
void GlNative::loadMatrix(GLenum mode, const double* m)
{
    glMatrixMode(mode);
    glLoadMatrixd(m);
    if (mode != GL_MODELVIEW)
        glMatrixMode(GL_MODELVIEW);
}
GLuint GlNative::genTexture()
{
    GLuint t = 0;
    glGenTextures(1, &t);
    return t;
}
void GlNative::bindTexture(GLuint texture) { glBindTexture(GL_TEXTURE_2D, texture); }
void GlNative::deleteTexture(GLuint texture) { glDeleteTextures(1, &texture); }
void GlNative::texImage(int w, int h, const void* rgba)
{
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}
void GlNative::activeTexture(GLenum unit) { f()->glActiveTexture(unit); }

GLuint GlNative::loadProgram(const char* vertexSource, const char* fragmentSource)
{
    QOpenGLFunctions* gl = f();
    auto compile = [&](GLenum kind, const char* source) -> GLuint {
        const GLuint s = gl->glCreateShader(kind);
        gl->glShaderSource(s, 1, &source, nullptr);
        gl->glCompileShader(s);
        GLint ok = 0;
        gl->glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[1024] = {};
            gl->glGetShaderInfoLog(s, sizeof log - 1, nullptr, log);
            qWarning("Shader did not compile: %s", log);
            gl->glDeleteShader(s);
            return 0;
        }
        return s;
    };
    const GLuint vs = compile(GL_VERTEX_SHADER, vertexSource);
    const GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource);
    if (!vs || !fs) {
        if (vs)
            gl->glDeleteShader(vs);
        if (fs)
            gl->glDeleteShader(fs);
        return 0;
    }
    const GLuint program = gl->glCreateProgram();
    gl->glAttachShader(program, vs);
    gl->glAttachShader(program, fs);
    gl->glLinkProgram(program);
    // The stages go with the program.
    gl->glDeleteShader(vs);
    gl->glDeleteShader(fs);
    return program;
}
void GlNative::useProgram(GLuint program) { f()->glUseProgram(program); }
void GlNative::deleteProgram(GLuint program)
{
    if (program)
        f()->glDeleteProgram(program);
}
void GlNative::uniform(GLuint program, const char* name, float value)
{
    if (!program)
        return;
    const GLint at = f()->glGetUniformLocation(program, name);
    if (at >= 0)
        f()->glUniform1f(at, value);
}
void GlNative::uniform(GLuint program, const char* name, int value)
{
    if (!program)
        return;
    const GLint at = f()->glGetUniformLocation(program, name);
    if (at >= 0)
        f()->glUniform1i(at, value);
}
