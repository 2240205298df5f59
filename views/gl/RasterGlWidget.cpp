/*
 * Draws a view with OpenGL into an offscreen framebuffer, reads the pixels back into an image and
 * paints that image on the widget. initialize() makes the context and surface once, at first show
 * or earlier on request, and the other steps depend on it. frameChanged() marks the image stale;
 * the next paintEvent() then runs renderPicture(), which calls resizeGL() when needed and
 * paintGL(), while other repaints reuse the image.
 */
#include "views/gl/RasterGlWidget.h"

#include <QMetaObject>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QPainter>
#include <QResizeEvent>

#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif

RasterGlWidget::RasterGlWidget(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), m_format(QSurfaceFormat::defaultFormat())
{
    // Every pixel is painted from the picture: no background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
}

RasterGlWidget::~RasterGlWidget()
{
    // The framebuffer is an object of this context, so it can be freed only while the context is
    // current.
    if (m_context && m_surface && m_context->makeCurrent(m_surface.get())) {
        m_fbo.reset();
        m_context->doneCurrent();
    }
    m_fbo.release(); // without a current context there is nothing to free it in
    m_context.reset();
    m_surface.reset();
}

bool RasterGlWidget::isValid() const
{
    return m_initialized && m_context && m_context->isValid();
}

// Size in device pixels, fractions cut off: a width of 101 at a ratio of 1.5 gives 151.
QSize RasterGlWidget::framePixels() const
{
    const qreal r = devicePixelRatioF();
    return QSize(int(width() * r), int(height() * r));
}

// Tries once. A failure is remembered, so later paints and resizes return false at once instead of
// trying and warning again.
bool RasterGlWidget::initialize()
{
    if (m_initialized)
        return true;
    if (m_failed)
        return false;
    auto context = std::make_unique<QOpenGLContext>();
    context->setFormat(m_format);
    // Sharing has to be set before create(); without a global share context this is null and the
    // context shares nothing.
    context->setShareContext(QOpenGLContext::globalShareContext());
    auto surface = std::make_unique<QOffscreenSurface>(screen());
    if (!context->create()) {
        m_failed = true;
        qWarning("The OpenGL context of view %s could not be made", qPrintable(objectName()));
        return false;
    }
    // The surface takes the format the context really got, which may differ from the one asked
    // for, so that the two fit together.
    surface->setFormat(context->format());
    surface->create();
    if (!surface->isValid() || !context->makeCurrent(surface.get())) {
        m_failed = true;
        qWarning("The OpenGL context of view %s could not be used", qPrintable(objectName()));
        return false;
    }
    m_context = std::move(context);
    m_surface = std::move(surface);
    // Set before initializeGL(), because makeCurrent() does nothing until it is true and a view
    // may call it from there.
    m_initialized = true;
    initializeGL();
    return true;
}

void RasterGlWidget::makeCurrent()
{
    if (!m_initialized || !m_context->makeCurrent(m_surface.get()))
        return;
    if (m_fbo)
        m_fbo->bind();
}

void RasterGlWidget::doneCurrent()
{
    if (m_context)
        m_context->doneCurrent();
}

unsigned RasterGlWidget::defaultFramebufferObject() const
{
    return m_fbo ? m_fbo->handle() : 0;
}

// Returns false without touching the last picture or the stale mark, so the old picture can still
// be shown and the next paint tries again.
bool RasterGlWidget::renderPicture()
{
    const QSize px = framePixels();
    if (!initialize() || px.isEmpty())
        return false;
    makeCurrent();
    if (!m_fbo || m_fbo->size() != px) {
        QOpenGLFramebufferObjectFormat format;
        format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
        format.setInternalTextureFormat(GL_RGBA8);
        m_fbo = std::make_unique<QOpenGLFramebufferObject>(px, format);
    }
    if (!m_fbo->isValid() || !m_fbo->bind())
        return false;
    // Catches sizes that resizeEvent() passed over, such as a resize while hidden. resizeGL() gets
    // the widget's logical size, while the viewport below is in device pixels.
    if (m_resized != size()) {
        m_resized = size();
        resizeGL(width(), height());
        m_fbo->bind();
    }
    QOpenGLFunctions* f = m_context->functions();
    f->glViewport(0, 0, px.width(), px.height());
    paintGL();
    // paintGL() may leave another framebuffer bound, and glReadPixels reads from the bound one.
    m_fbo->bind();
    // Read as the window's pixels are kept (0xAARRGGBB in memory order on
    // this byte order), bottom row first, then turned upright; the
    // picture is opaque whatever the frame's alpha.
    QImage picture(px, QImage::Format_RGB32);
    f->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    f->glReadPixels(0, 0, px.width(), px.height(), GL_BGRA, GL_UNSIGNED_BYTE, picture.bits());
    picture = std::move(picture).mirrored(false, true);
    for (int y = 0; y < picture.height(); ++y) {
        auto* row = reinterpret_cast<quint32*>(picture.scanLine(y));
        // Sets only the alpha byte: 0x00204060 becomes 0xff204060.
        for (int x = 0; x < picture.width(); ++x)
            row[x] |= 0xff000000u;
    }
    picture.setDevicePixelRatio(devicePixelRatioF());
    m_picture = std::move(picture);
    m_stale = false;
    return true;
}

QImage RasterGlWidget::grabFramebuffer()
{
    if (!renderPicture())
        return QImage();
    // Changing the ratio detaches the copy, so m_picture keeps its own; the caller gets an image
    // measured in device pixels.
    QImage copy = m_picture;
    copy.setDevicePixelRatio(1.0);
    return copy;
}

void RasterGlWidget::frameChanged()
{
    m_stale = true;
    update();
}

void RasterGlWidget::paintEvent(QPaintEvent*)
{
    bool drawn = false;
    if (m_stale || m_picture.size() != framePixels())
        drawn = renderPicture();
    QPainter p(this);
    const QSize shown = m_picture.isNull() ? QSize() : m_picture.deviceIndependentSize().toSize();
    // The widget promises to paint every pixel itself, so whatever a missing or smaller picture
    // leaves uncovered must be filled.
    if (shown.width() < width() || shown.height() < height())
        p.fillRect(rect(), Qt::black);
    if (!m_picture.isNull())
        p.drawImage(0, 0, m_picture);
    // Queued, so that slots run after this paint event has ended, and sent only when a new picture
    // was drawn.
    if (drawn)
        QMetaObject::invokeMethod(this, &RasterGlWidget::frameSwapped, Qt::QueuedConnection);
}

void RasterGlWidget::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // While hidden no context is made for a resize; renderPicture() notices the changed size
    // later.
    if (isHidden() || !initialize())
        return;
    makeCurrent();
    m_resized = size();
    resizeGL(width(), height());
    m_stale = true;
}

void RasterGlWidget::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    initialize();
}
