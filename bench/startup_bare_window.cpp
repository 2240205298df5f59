// The bare window bench_startup measures the designer's start against: a
// QMainWindow whose centre is an OpenGL widget that only clears, shown at
// the designer's first-run size and reporting the same two milestones
// ("mapped" at its first exposure, "frame" when its first frame was swapped
// to the screen). Built with the same compiler and flags as the designer.
//
// One argument picks a variant, to tell what the way the OpenGL picture
// reaches the window costs (bench_startup runs them when
// QEL_STARTUP_VARIANTS asks):
//   widget         the default: a QOpenGLWidget in the centre from the start
//   late-widget    the window shown with a plain centre, the QOpenGLWidget
//                  put there once the window was mapped (as a document's
//                  view arrives in the designer)
//   container      a QOpenGLWindow inside QWidget::createWindowContainer
//   late-container the container put there once the window was mapped
//   raster         no OpenGL at all: "frame" at the first paint after mapped
#include "foundation/runtime/StartupProbe.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QOpenGLWindow>
#include <QPainter>
#include <QTimer>
#include <QWindow>
#include <cstring>

namespace {

bool g_framed = false;

void markFrame()
{
    if (!g_framed)
        startupprobe::mark("frame");
    g_framed = true;
}

void clearGray(QOpenGLFunctions* f)
{
    f->glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    f->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// A grey OpenGL canvas, as a widget or as a native window.
template <class Base>
class GreyCanvas : public Base, protected QOpenGLFunctions
{
public:
    GreyCanvas() { QObject::connect(this, &Base::frameSwapped, this, markFrame); }

protected:
    void initializeGL() override { this->initializeOpenGLFunctions(); }
    void paintGL() override { clearGray(this); }
};
using Canvas = GreyCanvas<QOpenGLWidget>;
using CanvasWindow = GreyCanvas<QOpenGLWindow>;

// A plain centre: its first paint after the window was mapped is the frame
// of the raster variant.
class Plain : public QWidget
{
public:
    explicit Plain(bool marks) : m_marks(marks) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), Qt::gray);
        if (m_marks)
            QTimer::singleShot(0, this, markFrame);
    }

private:
    bool m_marks;
};

enum class Variant { Widget, LateWidget, Container, LateContainer, Raster };

Variant variantOf(int argc, char** argv)
{
    const char* v = argc > 1 ? argv[1] : "widget";
    if (std::strcmp(v, "late-widget") == 0)
        return Variant::LateWidget;
    if (std::strcmp(v, "container") == 0)
        return Variant::Container;
    if (std::strcmp(v, "late-container") == 0)
        return Variant::LateContainer;
    if (std::strcmp(v, "raster") == 0)
        return Variant::Raster;
    return Variant::Widget;
}

QWidget* makeCanvas(Variant v)
{
    if (v == Variant::Container || v == Variant::LateContainer)
        return QWidget::createWindowContainer(new CanvasWindow);
    return new Canvas;
}

// The first exposure of the window, as the designer reports its own; the
// late variants put their canvas in then.
class ExposeWatch : public QObject
{
public:
    ExposeWatch(QMainWindow* window, Variant variant) : m_window(window), m_variant(variant) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed() && !m_mapped) {
            startupprobe::mark("mapped");
            m_mapped = true;
            if (m_variant == Variant::LateWidget || m_variant == Variant::LateContainer)
                QTimer::singleShot(0, m_window, [this] { m_window->setCentralWidget(makeCanvas(m_variant)); });
        }
        return false;
    }

private:
    QMainWindow* m_window;
    Variant m_variant;
    bool m_mapped = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const Variant variant = variantOf(argc, argv);
    QMainWindow window;
    const bool late = variant == Variant::LateWidget || variant == Variant::LateContainer;
    if (late || variant == Variant::Raster)
        window.setCentralWidget(new Plain(variant == Variant::Raster));
    else
        window.setCentralWidget(makeCanvas(variant));
    window.resize(800, 600);
    window.show();
    ExposeWatch watch(&window, variant);
    window.windowHandle()->installEventFilter(&watch);
    return app.exec();
}
