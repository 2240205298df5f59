#include "views/gl/GLDrawSink.h"

#include <QtGui/qopengl.h>

void GLDrawSink::beginStrip()
{
    glBegin(GL_LINE_STRIP);
}

void GLDrawSink::vertex(double x, double y, double z)
{
    glVertex3d(x, y, z);
}

void GLDrawSink::endStrip()
{
    glEnd();
}

void GLDrawSink::pushName(std::uint32_t name)
{
    glPushName(GLuint(name));
}

void GLDrawSink::popName()
{
    glPopName();
}
