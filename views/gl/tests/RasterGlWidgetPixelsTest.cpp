// The OpenGL widget that the window shows as a picture: what it drew reaches
// the screen, a repaint that is no new picture does not draw again, and its
// window stays a plain one (no OpenGL composition of the whole window).
#include "PixelView.h"
#include "tests/common/Wait.h"
#include "views/gl/RasterGlWidget.h"

#include <QLabel>
#include <QOpenGLFunctions>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// Clears to its colour; counts its draws and its paints.
class ClearWidget : public RasterGlWidget
{
public:
    QColor colour = Qt::red;
    int draws = 0;
    int paints = 0;
    int swaps = 0;
    ClearWidget() { connect(this, &RasterGlWidget::frameSwapped, this, [this] { ++swaps; }); }

protected:
    void paintGL() override
    {
        ++draws;
        QOpenGLFunctions* f = context()->functions();
        f->glClearColor(float(colour.redF()), float(colour.greenF()), float(colour.blueF()), 0.5f);
        f->glClear(GL_COLOR_BUFFER_BIT);
    }
    void paintEvent(QPaintEvent* e) override
    {
        ++paints;
        RasterGlWidget::paintEvent(e);
    }
};

// The screen's pixel at the widget's point, as the X server holds it.
QColor onScreen(QWidget& w, QPoint at)
{
    const QPoint global = w.mapToGlobal(at);
    return w.screen()->grabWindow(0, global.x(), global.y(), 1, 1).toImage().pixelColor(0, 0);
}

bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2
           && std::abs(a.blue() - b.blue()) <= 2;
}

} // namespace

TEST(RasterGlWidgetPixels, TheScreenShowsTheDrawnPictureAndRepaintsReuseIt)
{
    SKIP_WITHOUT_OPENGL();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* label = new QLabel(QStringLiteral("a label"));
    auto* view = new ClearWidget;
    layout->addWidget(label);
    layout->addWidget(view);
    window.resize(160, 140);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(testutil::waitFor([&] { return view->swaps > 0; }));
    ASSERT_TRUE(view->isValid());
    const QPoint middle = view->rect().center();
    EXPECT_TRUE(testutil::waitFor([&] { return near(onScreen(*view, middle), Qt::red); }))
        << qPrintable(onScreen(*view, middle).name());
    // The window is drawn by the toolkit's painter, not composed with OpenGL.
    ASSERT_NE(window.windowHandle(), nullptr);
    EXPECT_EQ(window.windowHandle()->surfaceType(), QSurface::RasterSurface);

    // Another widget's new text repaints the window: the picture is shown
    // again as it was read, without drawing it anew.
    const int draws = view->draws, paints = view->paints;
    label->setText(QStringLiteral("another label, longer"));
    view->update();
    ASSERT_TRUE(testutil::waitFor([&] { return view->paints > paints; }));
    EXPECT_EQ(view->draws, draws);
    EXPECT_TRUE(near(onScreen(*view, middle), Qt::red));

    // A new picture is drawn and reaches the screen.
    view->colour = Qt::blue;
    view->frameChanged();
    EXPECT_TRUE(testutil::waitFor([&] { return view->draws > draws && near(onScreen(*view, middle), Qt::blue); }))
        << qPrintable(onScreen(*view, middle).name());
    // Opaque whatever the frame's alpha, and read upright.
    const QImage grabbed = view->grabFramebuffer();
    ASSERT_EQ(grabbed.size(), view->size() * view->devicePixelRatioF());
    EXPECT_EQ(qAlpha(grabbed.pixel(2, 2)), 255);
    EXPECT_TRUE(near(grabbed.pixelColor(2, grabbed.height() - 3), Qt::blue));
}

// Upright: a picture's top row is the window's top row.
TEST(RasterGlWidgetPixels, ThePictureIsUpright)
{
    SKIP_WITHOUT_OPENGL();
    class Halves : public RasterGlWidget
    {
    protected:
        void paintGL() override
        {
            QOpenGLFunctions* f = context()->functions();
            const int w = width(), h = height();
            f->glEnable(GL_SCISSOR_TEST);
            f->glScissor(0, 0, w, h / 2); // OpenGL's bottom half
            f->glClearColor(0, 1, 0, 1);
            f->glClear(GL_COLOR_BUFFER_BIT);
            f->glScissor(0, h / 2, w, h - h / 2);
            f->glClearColor(1, 0, 1, 1);
            f->glClear(GL_COLOR_BUFFER_BIT);
            f->glDisable(GL_SCISSOR_TEST);
        }
    } view;
    view.resize(100, 80);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_TRUE(testutil::waitFor([&] { return near(onScreen(view, QPoint(50, 70)), Qt::green); }));
    EXPECT_TRUE(near(onScreen(view, QPoint(50, 10)), Qt::magenta));
    const QImage grabbed = view.grabFramebuffer();
    EXPECT_TRUE(near(grabbed.pixelColor(50, 70), Qt::green));
    EXPECT_TRUE(near(grabbed.pixelColor(50, 10), Qt::magenta));
}
