// The view base drawn for real under a virtual X server with Mesa: a few
// framebuffer pixels, checked with a tolerance, for the shaders, labels,
// glyph quads, frames that are never shown unfinished, and pictures made
// off screen.
#include "PixelView.h"
#include "tests/common/Wait.h"
#include "tests/common/Screenshot.h"
#include "views/gl/GLFont.h"
#include "views/gl/GlNative.h"

#include <cmath>

namespace {

// A flat grid of n x n samples of value v at (x, y), z scaled by zScale.
void flatGrid(PixelView& v, float x, float y, int n, short value, float zScale, int step)
{
    static std::vector<short> map;
    map.assign(size_t(n) * n, value);
    v.pushMatrix();
    v.translate(x, y, 0);
    v.drawSurface(map.data(), n, n, 2, zScale, 0, step, step, nullptr, false, false, false);
    v.popMatrix();
}

// A ribbon of `count` strip vertices across the view, twisting about its
// length so that both of its faces show, with normals across it.
struct Ribbon
{
    std::vector<float> xyz, normals;
    explicit Ribbon(int count)
    {
        const int columns = (count + 1) / 2;
        for (int i = 0; i < count; ++i) {
            const float t = float(i / 2) / float(std::max(1, columns - 1));
            const float a = 5.0f * 3.14159265f * t, side = i % 2 ? 25.0f : -25.0f;
            xyz.insert(xyz.end(), {-90 + 180 * t, side * std::cos(a), side * std::sin(a)});
            normals.insert(normals.end(), {0.0f, -std::sin(a), std::cos(a)});
        }
    }
    int count() const { return int(xyz.size() / 3); }
};

// A view in the window that draws a green quad over most of it.
PixelView* greenQuadView(PixelWindow& w)
{
    auto* view = new PixelView(w.area);
    view->scene = [](PixelView& v, int, int, bool, bool*) {
        v.setRgba(Qt::green);
        v.drawQuadFlat(-50, -30, 0, 100, 60, nullptr);
        return true;
    };
    return view;
}

} // namespace

TEST(GLViewPixels, TheLithophaneIsGreyByThicknessAndRedOutsideIt)
{
    SKIP_WITHOUT_OPENGL();
    PixelWindow w(QSize(200, 100));
    auto* view = new PixelView(w.area);
    view->enableRender(false);
    view->setFastStepSize(1);
    bool configured = false;
    view->scene = [&](PixelView& v, int sx, int, bool, bool*) {
        if (!configured) {
            v.configureLithopaneShader(0.5);
            configured = true;
        }
        // Depth below the surface t = -z: 0, 0.25, 0.6 and raised (-0.2).
        flatGrid(v, -95, -20, 40, 10, 0.0f, sx);
        flatGrid(v, -45, -20, 40, 10, -0.025f, sx);
        flatGrid(v, 5, -20, 40, 10, -0.06f, sx);
        flatGrid(v, 55, -20, 40, 10, 0.02f, sx);
        return true;
    };
    w.show(*view);
    const QImage frame = view->grabFramebuffer();
    screenshot::save(frame, QStringLiteral("views-lithophane"));
    // Window (x, y) from the bottom; the grids span x -95..-55 and so on.
    auto at = [&](int x) { return rgbAt(frame, 100 + x, 50); };
    const Rgb surface = at(-75), quarter = at(-25), deep = at(25), raised = at(75), outside = at(-98);
    EXPECT_NEAR(surface.r, 0.4, 0.03);
    EXPECT_NEAR(surface.g, 0.4, 0.03);
    EXPECT_NEAR(surface.b, 0.4, 0.03);
    EXPECT_NEAR(quarter.g, 0.7, 0.03); // 0.6 x 0.25 / 0.5 + 0.4
    EXPECT_NEAR(deep.r, 1.0, 0.03);
    EXPECT_NEAR(deep.g, 0.0, 0.03);
    EXPECT_NEAR(raised.r, 1.0, 0.03);
    EXPECT_NEAR(raised.b, 0.0, 0.03);
    EXPECT_NEAR(outside.r, 0.0, 0.03);
}

TEST(GLViewPixels, AnAbandonedFrameIsNeverShown)
{
    SKIP_WITHOUT_OPENGL();
    PixelWindow w(QSize(120, 80));
    auto* view = new PixelView(w.area);
    view->enableRender(false);
    bool finish = true;
    int colour = GLDrawing::Blue;
    int scenes = 0; // the times the scene was drawn
    view->scene = [&](PixelView& v, int, int, bool, bool*) {
        ++scenes;
        v.setRgba(GLDrawing::qcolor(colour));
        v.drawQuadFlat(-50, -30, 0, 100, 60, nullptr);
        return finish;
    };
    w.show(*view);
    const Rgb shown = rgbAt(view->grabFramebuffer(), 60, 40);
    EXPECT_GT(shown.b, 0.9);
    // Red drawn to the end of the scene, which then says it was abandoned.
    colour = GLDrawing::Red;
    finish = false;
    const int frames = view->presentedFrames();
    const int drawn = scenes;
    view->updateGL();
    ASSERT_TRUE(testutil::waitFor([&] { return scenes > drawn && !view->refinePending(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(view->presentedFrames(), frames);
    const Rgb still = rgbAt(view->grabFramebuffer(), 60, 40);
    EXPECT_GT(still.b, 0.9);
    EXPECT_LT(still.r, 0.1);
    // Finished, it is shown.
    finish = true;
    view->updateGL();
    ASSERT_TRUE(testutil::waitFor([&] { return view->presentedFrames() > frames; }));
    EXPECT_GT(rgbAt(view->grabFramebuffer(), 60, 40).r, 0.9);
}

// Between frames the view's context writes every channel (the frames
// themselves keep their alpha opaque): the widget's own clear before each
// paint is then a clear, not a quad drawn for the mask, for which a
// software driver compiles shaders first.
TEST(GLViewPixels, AFinishedFrameLeavesEveryChannelWritable)
{
    SKIP_WITHOUT_OPENGL();
    PixelWindow w(QSize(120, 80));
    PixelView* view = greenQuadView(w);
    w.show(*view);
    ASSERT_GE(view->presentedFrames(), 1);
    const QImage shown = view->grabFramebuffer();
    EXPECT_GT(rgbAt(shown, 60, 40).g, 0.9);
    EXPECT_EQ(qAlpha(shown.pixel(60, 40)), 255);
    view->makeCurrent();
    GLboolean mask[4] = {GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    view->doneCurrent();
    EXPECT_TRUE(mask[0] && mask[1] && mask[2] && mask[3]);
}

TEST(GLViewPixels, AViewMovedToAnotherWindowStillDraws)
{
    SKIP_WITHOUT_OPENGL();
    PixelWindow w(QSize(120, 80));
    PixelView* view = greenQuadView(w);
    w.show(*view);
    EXPECT_GT(rgbAt(view->grabFramebuffer(), 60, 40).g, 0.9);
    QWidget other;
    other.resize(120, 80);
    w.area->setParent(&other);
    w.area->show();
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    view->updateGL();
    PixelWindow::settle(*view);
    EXPECT_GT(rgbAt(view->grabFramebuffer(), 60, 40).g, 0.9);
    w.area->setParent(&w.window); // back, so that its window deletes it
}

TEST(GLViewPixels, LabelsAndGlyphQuadsLandWhereTheyWereDrawn)
{
    SKIP_WITHOUT_OPENGL();
    PixelWindow w(QSize(200, 120));
    auto* view = new PixelView(w.area);
    view->enableRender(false);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(24);
    std::unique_ptr<GLFont> digits;
    float advance = 0;
    view->scene = [&](PixelView& v, int, int, bool, bool* labels) {
        if (!digits)
            digits = std::make_unique<GLFont>(&v, font, Qt::white, Qt::black, QStringLiteral("0123456789"));
        // Glyph quads at the left, lit white material on a white glyph.
        v.setColor(GLDrawing::White);
        advance = digits->draw(-90, -10, 0, QStringLiteral("88"), 1);
        v.endDraw();
        // A label at the right, baseline at window y 60 - 10.
        v.drawLabel(font, Qt::yellow, QStringLiteral("M"), 40, -10, 0, 0, nullptr);
        *labels = true;
        return true;
    };
    w.show(*view);
    const QImage frame = view->grabFramebuffer();
    screenshot::save(frame, QStringLiteral("views-labels-and-glyphs"));
    // Inked pixels in a window rectangle (x from the left, y from the bottom).
    auto inked = [&](int x0, int y0, int x1, int y1, auto test) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (test(rgbAt(frame, x, frame.height() - 1 - y)))
                    ++n;
        return n;
    };
    auto bright = [](const Rgb& c) { return c.r + c.g + c.b > 1.0; };
    auto yellow = [](const Rgb& c) { return c.r > 0.5 && c.g > 0.5 && c.b < 0.3; };
    const int glyphTop = 60 - 10 + digits->glyphHeight();
    EXPECT_GT(inked(10, 50, 10 + int(advance), glyphTop, bright), 20);
    EXPECT_EQ(inked(10, 0, 10 + int(advance), 48, bright), 0);        // nothing below the quads
    EXPECT_EQ(inked(12 + int(advance), 40, 130, 100, bright), 0);     // nor beside them
    EXPECT_GT(inked(140, 50, 170, 75, yellow), 10);                   // the label above its baseline
    EXPECT_EQ(inked(140, 20, 170, 48, yellow), 0);
}

TEST(GLViewPixels, PicturesOffScreenAtAnySize)
{
    SKIP_WITHOUT_OPENGL();
    PixelWindow w(QSize(160, 100));
    auto* view = new PixelView(w.area);
    view->fixedScale = false; // the container's fit and zoom
    view->scene = [&](PixelView& v, int, int, bool, bool*) {
        v.setRgba(Qt::blue);
        v.drawQuadFlat(-20, -10, 0, 40, 20, nullptr);
        return true;
    };
    w.show(*view);
    const float s = w.area->curScale;
    ASSERT_GT(s, 0.5f);
    const int frames = view->presentedFrames();
    // At the window's zoom the quad keeps its pixel size in a larger picture.
    const QImage same = view->renderImage(320, 200);
    ASSERT_EQ(same.size(), QSize(320, 200));
    const int edge = int(20 * s);
    EXPECT_EQ(same.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(same.pixelColor(160, 100), QColor(Qt::blue));
    EXPECT_EQ(same.pixelColor(160 + edge - 4, 100), QColor(Qt::blue));
    EXPECT_EQ(same.pixelColor(160 + edge + 4, 100), QColor(Qt::white));
    // Scaled to show what the window shows: the quad doubles with it.
    const QImage fitted = view->renderImage(320, 200, true);
    EXPECT_EQ(fitted.pixelColor(160 + 2 * edge - 6, 100), QColor(Qt::blue));
    EXPECT_EQ(fitted.pixelColor(160 + 2 * edge + 6, 100), QColor(Qt::white));
    screenshot::save(fitted, QStringLiteral("views-offscreen-picture"));
    // The window's own frame is untouched and no frame was presented.
    EXPECT_EQ(view->presentedFrames(), frames);
    EXPECT_FLOAT_EQ(w.area->curScale, s);
    const QImage shown = view->grabFramebuffer();
    EXPECT_EQ(shown.pixelColor(80, 50), QColor(Qt::blue));
    EXPECT_EQ(shown.pixelColor(2, 2), QColor(Qt::black));
    EXPECT_EQ(view->renderPixmap(0, 0).size(), QSize(160, 100));
}

// A long triangle strip goes to the driver in pieces; with two-sided lighting
// (the pattern preview's) the picture is the one a single draw of the strip
// gives, pixel for pixel: lengths just past a piece, several pieces, and an
// odd count that ends in the middle of a piece.
TEST(GLViewPixels, LongStripsDrawnInPiecesShowWhatOneDrawShows)
{
    SKIP_WITHOUT_OPENGL();
    PixelWindow w(QSize(200, 80));
    auto* view = new PixelView(w.area);
    view->enableRender(false);
    w.show(*view);
    const int piece = GlNative::kStripPiece;
    for (const int count : {piece - 1, piece + 1, piece + 2, 3 * piece + 7, 9001}) {
        const Ribbon ribbon(count);
        auto picture = [&](bool oneDraw) {
            view->scene = [&, oneDraw](PixelView& v, int, int, bool, bool*) {
                const float one = 1.0f;
                v.gl().lightModel(GL_LIGHT_MODEL_TWO_SIDE, &one);
                v.setLighting(true);
                if (!oneDraw) {
                    v.gl().drawArrays(GL_TRIANGLE_STRIP, ribbon.count(), ribbon.xyz.data(),
                                      ribbon.normals.data(), nullptr);
                    return true;
                }
                glEnableClientState(GL_VERTEX_ARRAY);
                glEnableClientState(GL_NORMAL_ARRAY);
                glVertexPointer(3, GL_FLOAT, 0, ribbon.xyz.data());
                glNormalPointer(GL_FLOAT, 0, ribbon.normals.data());
                glDrawArrays(GL_TRIANGLE_STRIP, 0, ribbon.count());
                glDisableClientState(GL_VERTEX_ARRAY);
                glDisableClientState(GL_NORMAL_ARRAY);
                return true;
            };
            view->updateGL();
            return view->grabFramebuffer();
        };
        const QImage whole = picture(true), pieces = picture(false);
        EXPECT_EQ(pieces, whole) << count << " vertices";
        if (count == 9001)
            screenshot::save(pieces, QStringLiteral("views-strip-in-pieces"));
        // Both faces of the ribbon are lit, and they differ from the background.
        const QColor background = whole.pixelColor(2, 2);
        int lit = 0;
        for (int x = 20; x < 180; x += 4)
            lit += whole.pixelColor(x, 40) != background;
        EXPECT_GT(lit, 30) << count;
    }
}
