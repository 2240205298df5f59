// Drawing outlines needs an OpenGL context with the fixed-function pipeline
// (a compatibility profile, as Mesa gives under a virtual X server). Where
// no such context can be made (the offscreen platform) the test is skipped;
// CTest also runs it under xvfb-run.
#include "relief/vector/SplineData.h"
#include "views/gl/GLDrawSink.h"
#include "views/gl/GlNative.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QSurfaceFormat>
#include <QtGui/qopengl.h>
#include <gtest/gtest.h>

using MPoint = QelMath::Point3d;

TEST(SplineDraw, LineStripsOfSharedOutlines)
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setVersion(2, 1);
    QOpenGLContext context;
    context.setFormat(format);
    if (!context.create())
        GTEST_SKIP() << "no OpenGL context on this platform";
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface) || context.isOpenGLES())
        GTEST_SKIP() << "no desktop OpenGL surface";

    // Draw into a framebuffer object of our own, one pixel per unit.
    const int size = 32;
    QOpenGLFunctions* gl = context.functions();
    GLuint fbo = 0, colour = 0;
    gl->glGenFramebuffers(1, &fbo);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    gl->glGenRenderbuffers(1, &colour);
    gl->glBindRenderbuffer(GL_RENDERBUFFER, colour);
    gl->glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size, size);
    gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    ASSERT_EQ(gl->glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    gl->glViewport(0, 0, size, size);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, size, 0, size, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gl->glClearColor(0, 0, 0, 1);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1, 1, 1);

    // One segment list seen twice: the second outline is moved down by 10.
    SplineData outline;
    outline.append(new VLinearSpline(MPoint(4, 16.5, 0), MPoint(28, 16.5, 0)));
    const SplineData moved = outline.translated(QelMath::Vector3d(0, -10, 0));
    ASSERT_EQ(moved.splines(), outline.splines());
    // The view's drawing half over the current context (no widget).
    GlNative native;
    GLDrawing view(&native);
    GLDrawSink sink(view);
    outline.draw(sink);
    moved.draw(sink);
    gl->glFinish();

    std::vector<unsigned char> pixels(size_t(size) * size * 4);
    gl->glReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    auto lit = [&](int x, int y) { return pixels[(size_t(y) * size + x) * 4] > 127; };
    for (int x : {5, 16, 26}) {
        EXPECT_TRUE(lit(x, 16)) << x;
        EXPECT_TRUE(lit(x, 6)) << x;
        EXPECT_FALSE(lit(x, 11)) << x;
    }
    EXPECT_FALSE(lit(1, 16));
    EXPECT_FALSE(lit(30, 6));

    gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl->glDeleteRenderbuffers(1, &colour);
    gl->glDeleteFramebuffers(1, &fbo);
    context.doneCurrent();
}
