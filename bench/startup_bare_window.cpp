// The bare window bench_startup measures the designer's start against: a
// QMainWindow whose centre is an OpenGL widget that only clears, shown at
// the designer's first-run size and reporting the same two milestones
// ("mapped" at its first exposure, "frame" when its first frame was swapped
// to the screen). Built with the same compiler and flags as the designer.
#include "foundation/runtime/StartupProbe.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QWindow>

namespace {

class Canvas : public QOpenGLWidget, protected QOpenGLFunctions
{
protected:
    void initializeGL() override { initializeOpenGLFunctions(); }
    void paintGL() override
    {
        glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
};

class Window : public QMainWindow
{
public:
    Window()
    {
        auto* canvas = new Canvas;
        setCentralWidget(canvas);
        connect(canvas, &QOpenGLWidget::frameSwapped, this, [this] {
            if (!m_framed)
                startupprobe::mark("frame");
            m_framed = true;
        });
    }

private:
    bool m_framed = false;
};

// The first exposure of the window, as the designer reports its own.
class ExposeWatch : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed() && !m_mapped) {
            startupprobe::mark("mapped");
            m_mapped = true;
        }
        return false;
    }

private:
    bool m_mapped = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Window window;
    window.resize(800, 600);
    window.show();
    ExposeWatch watch;
    window.windowHandle()->installEventFilter(&watch);
    return app.exec();
}
