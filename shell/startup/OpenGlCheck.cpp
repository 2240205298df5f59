/*
 * Tests for OpenGL by making a throwaway context current off screen; mode 2 forces Mesa's software
 * renderer through the environment.
 */
#include "shell/startup/OpenGlCheck.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QtGlobal>

void applyHardwareAcceleration(int mode)
{
    if (mode == 2)
        qputenv("LIBGL_ALWAYS_SOFTWARE", "1");
}

bool hasOpenGL()
{
    QOpenGLContext context;
    if (!context.create())
        return false;
    QOffscreenSurface surface;
    // Uses the format the context actually got, because makeCurrent needs a compatible surface.
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid())
        return false;
    const bool ok = context.makeCurrent(&surface);
    if (ok)
        context.doneCurrent();
    return ok;
}
