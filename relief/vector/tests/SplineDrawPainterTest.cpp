// Outlines drawn into a picture without OpenGL: the QPainter side of the
// drawing interface shows the same lines the views draw.
#include "foundation/draw/PainterDrawSink.h"
#include "relief/vector/SplineData.h"

#include <QPainter>
#include <gtest/gtest.h>

using MPoint = QelMath::Point3d;

TEST(SplineDrawPainter, SharedOutlinesLandOnThePixelsTheyName)
{
    QImage picture(32, 32, QImage::Format_RGB32);
    picture.fill(Qt::black);
    {
        QPainter painter(&picture);
        // One pixel per unit, y upward: object (x, y) at pixel (x, 32 - y).
        PainterDrawSink sink(painter, PainterDrawSink::fit(QRectF(0, 0, 32, 32), QSize(32, 32)));
        sink.setColor(Qt::white);
        SplineData outline;
        outline.append(new VLinearSpline(MPoint(4, 16.5, 0), MPoint(28, 16.5, 0)));
        const SplineData moved = outline.translated(QelMath::Vector3d(0, -10, 0));
        outline.draw(sink);
        moved.draw(sink);
    }
    auto lit = [&](int x, int y) { return qRed(picture.pixel(x, 31 - y)) > 127; };
    for (int x : {5, 16, 26}) {
        EXPECT_TRUE(lit(x, 16)) << x;
        EXPECT_TRUE(lit(x, 6)) << x;
        EXPECT_FALSE(lit(x, 11)) << x;
    }
    EXPECT_FALSE(lit(1, 16));
    EXPECT_FALSE(lit(30, 6));
}
