#pragma once
// OpenGL views drawn for real (Mesa under a virtual X server), for the few
// checks that read pixels back. Without an X server with OpenGL the tests
// skip: Qt's offscreen platform has no OpenGL widgets.
#include "views/area/ViewArea.h"
#include "tests/common/Wait.h"
#include "views/gl/GLWin.h"

#include <cmath>
#include <QGuiApplication>
#include <QtTest/QTest>
#include <functional>
#include <gtest/gtest.h>

#define SKIP_WITHOUT_OPENGL()                                                                    \
    do {                                                                                          \
        if (QGuiApplication::platformName() != QLatin1String("xcb") || !GLWin::hasOpenGL())      \
            GTEST_SKIP() << "no OpenGL windows here (run under xvfb-run with Mesa)";              \
    } while (0)

class PixelView : public GLWin
{
public:
    explicit PixelView(ViewArea* area, const char* name = "pixels") : GLWin(area, name) {}

    std::function<bool(PixelView&, int, int, bool, bool*)> scene;
    // The content's half size in object units, centred on the origin.
    QSize half = QSize(50, 30);
    // Draw at one pixel per unit whatever the container's fit says.
    bool fixedScale = true;

    bool drawScene(int stepX, int stepY, bool refine, bool* labels) override
    {
        if (fixedScale) {
            setZoomScale(1.0f);
            loadMatrix(viewMatrix(1.0f, 0, 0, false));
            recordDrawingMatrix();
        }
        return scene ? scene(*this, stepX, stepY, refine, labels) : true;
    }
    QRect objectRect(float s, int px, int py) override
    {
        const double cx = width() / 2.0 + px, cy = height() / 2.0 + py;
        return QRect(QPoint(int(std::lround(cx - half.width() * s)), int(std::lround(cy - half.height() * s))),
                     QPoint(int(std::lround(cx + half.width() * s)), int(std::lround(cy + half.height() * s))));
    }
    ObjectPoint objectCoord(int, int) override { return ObjectPoint{}; }
    QPoint screenCoord(int, int) override { return QPoint(0, 0); }
};

// A window holding a container of the given size with the view in it,
// shown, with every pending draw (and refinement) done.
struct PixelWindow
{
    QWidget window;
    ViewArea* area;
    explicit PixelWindow(QSize size)
    {
        area = new ViewArea(&window, "pixels");
        area->allowHBar(false);
        area->allowVBar(false);
        area->setGeometry(QRect(QPoint(0, 0), size));
        window.resize(size);
    }
    void show(GLWin& view)
    {
        area->setChild(&view, &view);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        settle(view);
    }
    // Lets the view draw until its frame is finished and shown.
    static void settle(GLWin& view)
    {
        QCoreApplication::processEvents();
        EXPECT_TRUE(testutil::waitFor([&] { return !view.refinePending() && view.presentedFrames() > 0; }))
            << "the view did not finish its frame";
    }
};

// The colour of a pixel as 0..1 channels.
struct Rgb
{
    double r, g, b;
};
inline Rgb rgbAt(const QImage& image, int x, int y)
{
    const QColor c = image.pixelColor(x, y);
    return Rgb{c.redF(), c.greenF(), c.blueF()};
}
