// The pattern preview drawn by Mesa under a virtual X server: a dome of
// 100 x 60 samples lit as the lighting equation says at its top, nothing
// beside it, a click on a sample picking that sample; and its picture.
#include "../../gl/tests/PixelView.h"
#include "tests/common/Screenshot.h"
#include "views/pattern/PatternWin.h"

#include <cmath>

namespace {

// 100 x 60 samples rising to a dome of 2001 at (50, 30), 1 at its rim.
Pattern dome()
{
    std::vector<uint16_t> map(6000);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x) {
            const double dx = (x - 50) / 50.0, dy = (y - 30) / 30.0;
            map[size_t(y * 100 + x)] = uint16_t(1 + std::lround(2000 * std::max(0.0, 1 - dx * dx - dy * dy)));
        }
    Pattern p(QStringLiteral("dome"), 100, 60, map.data());
    p.data->depth = 2001;
    p.setRise(0.25f);
    return p;
}

} // namespace

TEST(PatternWinPixels, ADomeIsLitAtItsTopAndAClickPicksItsSample)
{
    SKIP_WITHOUT_OPENGL();
    GLWin::_ambientLight = -1;
    GLWin::_lightPos = -1;
    PixelWindow w(QSize(300, 200));
    auto* view = new PatternWin(w.area, "preview");
    view->setPattern(dome());
    w.show(*view);
    ASSERT_GE(view->presentedFrames(), 2); // coarse, then refined
    const QImage frame = view->grabFramebuffer();
    screenshot::save(frame, QStringLiteral("views-pattern-preview-top"));

    // The top faces the viewer (normal (0, 0, 1)); light 1 from
    // (-0.426, 0.349, 0.835) with ambient 0.5, the wood's front material:
    // ambient 0.5 x 2 x (0.15, 0.1, 0.05) + diffuse 0.835 x (0.6, 0.4, 0.2);
    // the specular term (0.2 x 0.2 x 0.958^100) is below 0.001.
    const double nl = 0.835;
    const Rgb top = rgbAt(frame, 150, 100);
    EXPECT_NEAR(top.r, 0.15 + 0.6 * nl, 0.03);
    EXPECT_NEAR(top.g, 0.10 + 0.4 * nl, 0.03);
    EXPECT_NEAR(top.b, 0.05 + 0.2 * nl, 0.03);
    // Corners of the window are beyond the relief: the black background.
    const Rgb corner = rgbAt(frame, 3, 3);
    EXPECT_LT(corner.r + corner.g + corner.b, 0.01);

    // Sample (10, 5) at the container's scale and pan, worked out from the
    // fit: x = 150 + panX + s (10 - 50), window y = 100 - panY + s (30 - 5).
    const float s = w.area->curScale;
    const double x = 150 + w.area->panX + s * (10 - 50);
    const double wy = 100 - w.area->panY + s * (30 - 5);
    const int px = int(std::lround(x)), py = 199 - int(std::lround(wy));
    EXPECT_EQ(view->objectCoord(px, py), (ObjectPoint{0, 10, 5, true}));
    const Rgb there = rgbAt(frame, px, py);
    EXPECT_GT(there.r, 0.2); // the relief is there
    // The same through the container, as its hosts ask.
    EXPECT_EQ(w.area->objectCoord(px, py), (ObjectPoint{0, 10, 5, true}));

    // A picture of it turned toward the viewer's iso position, with the
    // trident and the base plane, for the eye.
    view->setTridentVisible(true);
    view->basePlane = true;
    view->setFace(6);
    PixelWindow::settle(*view);
    screenshot::save(view->grabFramebuffer(), QStringLiteral("views-pattern-preview"));
    screenshot::save(view->renderImage(600, 400, true), QStringLiteral("views-pattern-preview-large"));
}
