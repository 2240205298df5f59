#pragma once
// A widget drawn with OpenGL into a framebuffer of its own, off screen, and
// shown as a picture by the window's ordinary painting.
//
// A toolkit OpenGL widget turns its whole window into an OpenGL one: every
// repaint of any widget in it, a page shown in a wizard or a label's new
// text, is composed through OpenGL, and with a software driver on a busy
// machine that composition waited on the driver's threads for tens of
// milliseconds each time. Here the window stays a plain one: the OpenGL
// picture is read back once when it changed, and repaints only copy it.
//
// The interface is the toolkit widget's own (initializeGL, resizeGL,
// paintGL, makeCurrent, grabFramebuffer, frameSwapped), so that views are
// written as for that widget; frameChanged() is what a view calls when its
// picture changed (update() alone repaints the picture already read).
#include <QImage>
#include <QSurfaceFormat>
#include <QWidget>
#include <memory>

class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLFramebufferObject;

class RasterGlWidget : public QWidget
{
    Q_OBJECT
public:
    explicit RasterGlWidget(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~RasterGlWidget() override;

    QSurfaceFormat format() const { return m_format; }
    // Before the widget is first shown.
    void setFormat(const QSurfaceFormat& format) { m_format = format; }
    // Whether the context was made (the widget was shown once).
    bool isValid() const;
    // Null until the widget was first shown.
    QOpenGLContext* context() const { return m_context.get(); }
    // The widget's context current, its own framebuffer bound when it has
    // one; nothing before the context was made.
    void makeCurrent();
    void doneCurrent();
    // The framebuffer that paintGL() draws into (0 before the first paint).
    unsigned defaultFramebufferObject() const;
    QOpenGLFramebufferObject* framebuffer() const { return m_fbo.get(); }
    // paintGL() drawn now, the picture returned as the widget shows it.
    QImage grabFramebuffer();
    // The picture changed: the next paint draws it with paintGL() again.
    void frameChanged();
    // Makes the context now rather than when the widget is first shown: a
    // window that opens with the view hidden pays for it as it opens, not in
    // the middle of what shows the view. False where none can be made.
    bool prepareContext() { return initialize(); }

signals:
    // A picture drawn by paintGL() was put on the window.
    void frameSwapped();

protected:
    virtual void initializeGL() {}
    virtual void resizeGL(int, int) {}
    virtual void paintGL() {}

    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    QSize framePixels() const;
    bool initialize();
    bool renderPicture();

    QSurfaceFormat m_format;
    std::unique_ptr<QOffscreenSurface> m_surface;
    std::unique_ptr<QOpenGLContext> m_context;
    std::unique_ptr<QOpenGLFramebufferObject> m_fbo;
    QImage m_picture;
    bool m_initialized = false;
    bool m_failed = false;
    bool m_stale = true;
    QSize m_resized; // the size resizeGL() was last given
};
