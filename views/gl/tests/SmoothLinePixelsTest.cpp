// Thick solid lines are drawn smoothed. Their coverage must not reach the
// frame's alpha: the window system takes the frame as premultiplied, and a
// pixel of partial alpha then shows in a wrong colour (magenta came out
// green, yellow lavender), speckling the line. The lines keep their
// palette colours, in the frame and in the widget's picture.
#include "PixelView.h"
#include "tests/common/Screenshot.h"

TEST(SmoothLinePixels, ThickSolidLinesKeepTheirPaletteColours)
{
    SKIP_WITHOUT_OPENGL();
    PixelWindow w(QSize(200, 100));
    auto* view = new PixelView(w.area);
    view->enableRender(false);
    view->scene = [](PixelView& v, int, int, bool, bool*) {
        // Slanted, so that the smoothing has partly covered pixels to make.
        v.setColor(GLDrawing::Magenta);
        v.drawLine(3.0f, -80, -20, 1, 80, -5, 1, GLDrawing::Solid);
        v.setColor(GLDrawing::Yellow);
        v.drawLine(3.0f, -80, 5, 1, 80, 20, 1, GLDrawing::Solid);
        v.endDraw();
        return true;
    };
    w.show(*view);
    const QImage frame = view->grabFramebuffer();
    const QImage picture = w.window.grab().toImage();
    screenshot::save(picture, QStringLiteral("views-smooth-lines"));

    // Every pixel that is not background along either line is that line's
    // colour (or a darker shade of it at the smoothed edge), never another.
    struct Line
    {
        const char* name;
        int y0, y1;
        bool (*fits)(const QColor&);
    } lines[] = {
        {"magenta", -20, -5, [](const QColor& c) { return c.green() <= c.red() / 4 && std::abs(c.red() - c.blue()) < 40; }},
        {"yellow", 5, 20, [](const QColor& c) { return c.blue() <= c.red() / 4 && std::abs(c.red() - c.green()) < 40; }},
    };
    for (const QImage& image : {frame, picture}) {
        for (const Line& l : lines) {
            SCOPED_TRACE(l.name);
            int lit = 0, wrong = 0;
            for (int x = -70; x <= 70; x += 5) {
                // Window rows run down; object y runs up from the centre.
                const double y = l.y0 + (l.y1 - l.y0) * (x + 80) / 160.0;
                for (int dy = -3; dy <= 3; ++dy) {
                    const QColor c = image.pixelColor(100 + x, int(std::lround(50 - y)) + dy);
                    if (c.red() + c.green() + c.blue() < 60)
                        continue;
                    ++lit;
                    if (!l.fits(c))
                        ++wrong;
                }
            }
            EXPECT_GT(lit, 20);
            EXPECT_EQ(wrong, 0);
        }
    }
}
