// The board canvas drawn by Mesa under a virtual X server: the sample
// project's top face where its face matrix puts it, a selected carving's
// outline along its segments, and the window's picture.
#include "../../gl/tests/PixelView.h"
#include "model/board/Board.h"
#include "model/board/ProjectFile.h"
#include "model/carving/Carving.h"
#include "model/document/DocumentController.h"
#include "tests/common/Fixture.h"
#include "tests/common/Screenshot.h"
#include "views/board/BoardWin.h"
#include "views/gl/GlNative.h"

#include <functional>

namespace {

Carving* carvingNamed(Board& board, const QString& name)
{
    for (CarvingNode* n : board.nodes(Face(0)))
        if (n->isCarving() && n->name() == name)
            return static_cast<Carving*>(n);
    return nullptr;
}

// The widget pixel of a top-face point, from the canvas's own matrices.
QPoint pixelOf(BoardWin& view, double x, double y)
{
    const GlMat m = glm4::multiply(*reinterpret_cast<const GlMat*>(view.drawingMatrix()),
                                   BoardWin::calcFaceMatrix(view.board(), 0, 0, 0, 0, Quat()));
    double wx, wy, wz;
    glm4::project(x, y, 0, m.data(), view.projection(), view.viewport(), &wx, &wy, &wz);
    return QPoint(int(std::lround(wx)), view.viewport()[3] - 1 - int(std::lround(wy)));
}

bool whiteNear(const QImage& image, QPoint p, int radius)
{
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const Rgb c = rgbAt(image, p.x() + dx, p.y() + dy);
            if (c.r > 0.9 && c.g > 0.9 && c.b > 0.9)
                return true;
        }
    return false;
}

// The board's canvas in the window, rendered and shown (null when no frame
// showed).
BoardWin* shownView(PixelWindow& w, Board* board)
{
    auto* view = new BoardWin(w.area, "board");
    view->setBoard(board);
    view->document()->renderNow();
    w.show(*view);
    return view->presentedFrames() >= 1 ? view : nullptr;
}

// The sample project's board, with the default lighting (null, the reason
// reported, when it does not load).
Board* sampleBoard()
{
    GLWin::_ambientLight = -1;
    GLWin::_lightPos = -1;
    QString error;
    std::unique_ptr<Board> owned = ProjectFile::load(fixture::path("project", "sample.mpc"), &error);
    EXPECT_TRUE(owned) << qPrintable(error);
    return owned.release();
}

} // namespace

TEST(BoardWinPixels, TheTopFaceAndASelectedOutlineWhereTheBoardPutsThem)
{
    SKIP_WITHOUT_OPENGL();
    Board* board = sampleBoard();
    ASSERT_TRUE(board);
    Carving* shape = carvingNamed(*board, QStringLiteral("shape"));
    ASSERT_TRUE(shape);
    shape->setSelected(true, false);
    // Plain wood: the project's own picture would be its texture.
    board->hasTracingImage = false;

    PixelWindow w(QSize(600, 400));
    auto* view = new BoardWin(w.area, "board");
    view->setBoard(board);
    view->document()->renderNow();
    w.show(*view);
    ASSERT_GE(view->presentedFrames(), 1);
    const QImage frame = view->grabFramebuffer();
    screenshot::save(frame, QStringLiteral("views-board-canvas"));

    // The top face beside its centre lines: lit brown wood (red over green
    // over blue).
    const Rgb centre = rgbAt(frame, 320, 220);
    EXPECT_GT(centre.r, centre.g);
    EXPECT_GT(centre.g, centre.b);
    EXPECT_GT(centre.r, 0.2);
    // Beyond the board: the black background.
    const Rgb corner = rgbAt(frame, 2, 2);
    EXPECT_LT(corner.r + corner.g + corner.b, 0.05);
    // The face's corners lie where the face matrix puts them: wood just
    // inside, background just outside.
    const QPoint inside = pixelOf(*view, 3, 3), outside = pixelOf(*view, -6, -6);
    EXPECT_GT(rgbAt(frame, inside.x(), inside.y()).r, 0.15);
    const Rgb out = rgbAt(frame, outside.x(), outside.y());
    EXPECT_LT(out.r + out.g + out.b, 0.05);

    // Closer, so that the handles leave the outline between them visible:
    // the selected carving's outline passes a quarter of the way along
    // each straight segment between its outline points (white, within two
    // pixels).
    const QPoint shapeAt = pixelOf(*view, 120, 115);
    w.area->zoom(8, shapeAt, true);
    PixelWindow::settle(*view);
    const QImage near = view->grabFramebuffer();
    screenshot::save(near, QStringLiteral("views-board-canvas-selected"));
    int checked = 0;
    for (Vertex* v : shape->vertices()) {
        Vertex* next = v->type() == Vertex::Outline ? v->next(Vertex::Outline) : nullptr;
        if (!next || v->form() != Vertex::LineForm)
            continue;
        const double x = v->x().value() + (next->x().value() - v->x().value()) / 4;
        const double y = v->y().value() + (next->y().value() - v->y().value()) / 4;
        EXPECT_TRUE(whiteNear(near, pixelOf(*view, x, y), 2)) << x << "," << y;
        ++checked;
    }
    EXPECT_GT(checked, 0);
    // Away from every outline the wood shows no white.
    EXPECT_FALSE(whiteNear(near, pixelOf(*view, 120, 90), 2));
}

namespace {

bool colourNear(const QImage& image, QPoint p, int radius, const std::function<bool(const Rgb&)>& is)
{
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            if (is(rgbAt(image, p.x() + dx, p.y() + dy)))
                return true;
    return false;
}

} // namespace

// The marks of a selected outline on the screen: the yellow box of its
// sine segment and the white bar beside its level segment, where their
// face points put them; the picture shows the labels and spans too.
TEST(BoardWinPixels, TheMarksOfASelectedOutline)
{
    SKIP_WITHOUT_OPENGL();
    GLWin::_ambientLight = -1;
    GLWin::_lightPos = -1;
    auto* board = new Board(100, 1000, 500, 50, Inches, QStringLiteral("marks"));
    auto* shape = new Carving(board, TopFace, Carving::VectorOutline);
    Vertex* wave = shape->addVertex(150, 300, Vertex::VDimension, Vertex::FSine, Vertex::ICorner, nullptr);
    shape->addVertex(450, 300, Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
    shape->addVertex(750, 300, Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
    shape->addVertex(750, 100, Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
    shape->setSelected(true, false);

    PixelWindow w(QSize(800, 500));
    BoardWin* view = shownView(w, board);
    ASSERT_TRUE(view);
    const QImage frame = view->grabFramebuffer();
    screenshot::save(frame, QStringLiteral("views-board-canvas-marks"));

    double x0, y0, x1, y1;
    ASSERT_TRUE(wave->path() && wave->path()->bounds(&x0, &y0, &x1, &y1));
    const auto yellow = [](const Rgb& c) { return c.r > 0.6 && c.g > 0.6 && c.b < 0.3; };
    const auto white = [](const Rgb& c) { return c.r > 0.9 && c.g > 0.9 && c.b > 0.9; };
    // The box's left and right edges a quarter of the way up (the segment's
    // handles sit half way), and its bottom edge.
    const double quarter = y0 + (y1 - y0) / 4;
    EXPECT_TRUE(colourNear(frame, pixelOf(*view, x0, quarter), 2, yellow));
    EXPECT_TRUE(colourNear(frame, pixelOf(*view, x1, quarter), 2, yellow));
    EXPECT_TRUE(colourNear(frame, pixelOf(*view, (x0 + x1) / 2 + 40, y0), 2, yellow));
    EXPECT_FALSE(colourNear(frame, pixelOf(*view, (x0 + x1) / 2 + 40, quarter), 2, yellow));
    // (450,300) -> (750,300) runs towards larger x: its bar lies 25 cells
    // below it (this view shows less than 1 pixel per cell).
    ASSERT_LT(view->glScale(), 1.0);
    EXPECT_TRUE(colourNear(frame, pixelOf(*view, 600, 275), 2, white));
    // Between the segment and its bar: wood.
    EXPECT_FALSE(colourNear(frame, pixelOf(*view, 600, 287), 1, white));
}

// A wood picture on the faces: the lit face shows the picture's colours
// where its texture coordinates put them, not the plain white material it
// is drawn with.
TEST(BoardWinPixels, TheWoodPictureColoursTheFaces)
{
    SKIP_WITHOUT_OPENGL();
    GLWin::_ambientLight = -1;
    GLWin::_lightPos = -1;
    auto* board = new Board(100, 1000, 500, 50, Inches, QStringLiteral("wood"));
    // Left half brown, right half blue: which half lands where checks the
    // texture coordinates as well as the colours.
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(QColor(200, 120, 50));
    for (int y = 0; y < 64; ++y)
        for (int x = 32; x < 64; ++x)
            picture.setPixelColor(x, y, QColor(40, 80, 200));

    PixelWindow w(QSize(600, 400));
    auto* view = new BoardWin(w.area, "board");
    view->setBoard(board);
    view->setTexturePixmap(QPixmap::fromImage(picture));
    view->document()->renderNow();
    w.show(*view);
    ASSERT_GE(view->presentedFrames(), 1);
    const QImage frame = view->grabFramebuffer();
    screenshot::save(frame, QStringLiteral("views-board-canvas-wood"));

    const QPoint left = pixelOf(*view, 250, 150), right = pixelOf(*view, 750, 150);
    const Rgb brown = rgbAt(frame, left.x(), left.y()), blue = rgbAt(frame, right.x(), right.y());
    // Lit, so darker than the picture or a little brighter, but its hue.
    EXPECT_GT(brown.r, brown.g + 0.1) << brown.r << " " << brown.g << " " << brown.b;
    EXPECT_GT(brown.g, brown.b + 0.1) << brown.r << " " << brown.g << " " << brown.b;
    EXPECT_GT(blue.b, blue.r + 0.3) << blue.r << " " << blue.g << " " << blue.b;
    EXPECT_GT(blue.b, blue.g + 0.2) << blue.r << " " << blue.g << " " << blue.b;
    EXPECT_GT(brown.r, 0.3);

    // Moved into another window the view draws with a new OpenGL context,
    // where the picture uploaded into the old one does not exist: it still
    // shows the wood.
    QWidget other;
    other.resize(600, 400);
    w.area->setParent(&other);
    w.area->show();
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    const int shown = view->presentedFrames();
    view->updateGL();
    PixelWindow::settle(*view);
    ASSERT_GT(view->presentedFrames(), shown);
    const QImage moved = view->grabFramebuffer();
    screenshot::save(moved, QStringLiteral("views-board-canvas-wood-moved"));
    const Rgb brown2 = rgbAt(moved, left.x(), left.y()), blue2 = rgbAt(moved, right.x(), right.y());
    EXPECT_GT(brown2.r, brown2.g + 0.1) << brown2.r << " " << brown2.g << " " << brown2.b;
    EXPECT_GT(blue2.b, blue2.r + 0.3) << blue2.r << " " << blue2.g << " " << blue2.b;
    w.area->setParent(&w.window);
}

// The program's own wood picture, found by name in its folder: the face
// shows pine (light brown), not white.
TEST(BoardWinPixels, TheDefaultWoodShowsOnTheFaces)
{
    SKIP_WITHOUT_OPENGL();
    GLWin::_ambientLight = -1;
    GLWin::_lightPos = -1;
    auto* board = new Board(100, 1000, 500, 50, Inches, QStringLiteral("pine"));
    PixelWindow w(QSize(600, 400));
    auto* view = new BoardWin(w.area, "board");
    view->setBoard(board);
    ASSERT_TRUE(view->setWood(QStringLiteral(QEL_SHARE_DIR "/woods1/Pine_Natural.jpg")));
    view->document()->renderNow();
    w.show(*view);
    ASSERT_GE(view->presentedFrames(), 1);
    const QImage frame = view->grabFramebuffer();
    screenshot::save(frame, QStringLiteral("views-board-canvas-pine"));
    int wood = 0, checked = 0;
    for (const QPoint& at :
        {QPoint(200, 150), QPoint(400, 150), QPoint(250, 300), QPoint(750, 350), QPoint(900, 80)}) {
        const QPoint p = pixelOf(*view, at.x(), at.y());
        const Rgb c = rgbAt(frame, p.x(), p.y());
        ++checked;
        wood += c.r > c.g + 0.05 && c.g > c.b + 0.05 && c.b < 0.8;
    }
    EXPECT_EQ(wood, checked);
}

namespace {

int differingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return -1;
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int r = 0; r < x.height(); ++r) {
        const QRgb* p = reinterpret_cast<const QRgb*>(x.constScanLine(r));
        const QRgb* q = reinterpret_cast<const QRgb*>(y.constScanLine(r));
        for (int c = 0; c < x.width(); ++c)
            n += p[c] != q[c];
    }
    return n;
}

} // namespace

// While only the lines over the faces change (a drag), the faces of the
// last frame are put back instead of drawn again: the picture is the one a
// full redraw gives, and a changed height map is drawn anew.
TEST(BoardWinPixels, KeptFacesGiveTheSamePictureAsARedraw)
{
    SKIP_WITHOUT_OPENGL();
    GLWin::_ambientLight = -1;
    GLWin::_lightPos = -1;
    auto* board = new Board(100, 1000, 500, 50, Inches, QStringLiteral("kept"));
    auto* shape = new Carving(board, TopFace, Carving::VectorOutline);
    shape->addVertex(200, 100, Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
    shape->addVertex(800, 100, Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
    shape->addVertex(800, 400, Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
    shape->setSelected(true, false);
    QImage picture(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            picture.setPixelColor(x, y, QColor(150 + x, 90 + y, 40));
    PixelWindow w(QSize(600, 400));
    auto* view = new BoardWin(w.area, "board");
    view->setBoard(board);
    view->setTexturePixmap(QPixmap::fromImage(picture));
    view->document()->renderNow();
    w.show(*view);
    ASSERT_GE(view->presentedFrames(), 1);
    SurfaceMemo& memo = view->surfaceMemo();
    // Some relief, so that the lighting varies over the face (the maps are
    // the rendered ones, made when the board was shown).
    int16_t* depth = board->depthMap(Face(0));
    ASSERT_TRUE(depth);
    for (int y = 150; y < 350; ++y)
        for (int x = 300; x < 700; ++x)
            depth[size_t(y) * 1000 + size_t(x)] = int16_t(((x - 300) * (350 - y)) % 160);

    auto frame = [&] {
        view->updateGL();
        return view->grabFramebuffer();
    };
    frame(); // the first frame at the quick step keeps its faces
    const int reused = memo.reused();
    const QImage selected = frame();
    EXPECT_EQ(memo.reused(), reused + 1);

    // Only the outline changes: the faces are put back under it.
    shape->setSelected(false, false);
    const QImage kept = frame();
    EXPECT_EQ(memo.reused(), reused + 2);
    EXPECT_GT(differingPixels(selected, kept), 0); // the selection marks went
    screenshot::save(kept, QStringLiteral("views-board-canvas-kept-faces"));
    memo.setEnabled(false);
    const QImage redrawn = frame();
    screenshot::save(redrawn, QStringLiteral("views-board-canvas-redrawn-faces"));
    EXPECT_EQ(differingPixels(kept, redrawn), 0);

    // A changed height map is drawn again.
    memo.setEnabled(true);
    frame();
    const int before = memo.reused();
    for (int y = 150; y < 350; ++y)
        for (int x = 300; x < 700; ++x)
            depth[size_t(y) * 1000 + size_t(x)] = 0;
    const QImage flat = frame();
    EXPECT_EQ(memo.reused(), before);
    memo.setEnabled(false);
    EXPECT_EQ(differingPixels(flat, frame()), 0);
    EXPECT_GT(differingPixels(flat, kept), 0);
}

// The frames are copied between the view's framebuffers (the faces kept
// for a drag and put back, the finished frame onto the window) texel for
// texel, depth included: the sample's faces put back give the picture of
// drawing them, to the last byte and with the lines over them where a
// redraw puts them (blits of the depth lost some), and the frame shows as
// a blit showed it.
TEST(BoardWinPixels, FramesCopiedAsTheyAreGiveThePicturesOfARedraw)
{
    SKIP_WITHOUT_OPENGL();
    Board* board = sampleBoard();
    ASSERT_TRUE(board);
    board->hasTracingImage = false; // plain wood, lit
    PixelWindow w(QSize(600, 400));
    BoardWin* view = shownView(w, board);
    ASSERT_TRUE(view);
    SurfaceMemo& memo = view->surfaceMemo();
    // A frame whose faces are drawn and kept, then one that puts them back.
    auto frames = [&](bool direct) {
        GlNative::setDirectCopies(direct);
        memo.forget();
        view->updateGL();
        const QImage drawn = view->grabFramebuffer();
        const int reused = memo.reused();
        view->updateGL();
        EXPECT_EQ(memo.reused(), reused + 1);
        return std::make_pair(drawn, view->grabFramebuffer());
    };
    const auto blitted = frames(false);
    const auto copied = frames(true);
    GlNative::setDirectCopies(true);
    ASSERT_FALSE(copied.first.isNull());
    EXPECT_TRUE(copied.first == blitted.first);
    EXPECT_TRUE(copied.second == copied.first);
    EXPECT_EQ(differingPixels(copied.second, copied.first), 0);
    screenshot::save(copied.second, QStringLiteral("views-board-canvas-copied-frames"));
}

// A selection the model makes on its own (the checks before an upload
// select what they name) is drawn without anything else happening to the
// view: the handles leave the carving let go and appear on the one chosen.
TEST(BoardWinPixels, TheHandlesFollowASelectionTheModelMade)
{
    SKIP_WITHOUT_OPENGL();
    GLWin::_ambientLight = -1;
    GLWin::_lightPos = -1;
    auto* board = new Board(100, 1000, 500, 50, Inches, QStringLiteral("choice"));
    auto line = [&](int y) {
        auto* c = new Carving(board, TopFace, Carving::VectorOutline);
        c->addVertex(200, y, Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
        c->addVertex(800, y, Vertex::VDimension, Vertex::FLine, Vertex::ICorner, nullptr);
        return c;
    };
    Carving* first = line(150);
    Carving* second = line(350);
    first->setSelected(true, false);

    PixelWindow w(QSize(800, 500));
    BoardWin* view = shownView(w, board);
    ASSERT_TRUE(view);
    const QImage before = view->grabFramebuffer();
    const int renders = view->document()->renderCount();

    board->clearSelected();
    second->setSelected(true, false);
    PixelWindow::settle(*view);
    const QImage after = view->grabFramebuffer();
    screenshot::save(after, QStringLiteral("views-board-canvas-model-selection"));
    EXPECT_EQ(view->document()->renderCount(), renders) << "drawn again, not rendered";
    const QPoint firstEnd = pixelOf(*view, 200, 150), secondEnd = pixelOf(*view, 200, 350);
    EXPECT_NE(before.pixel(firstEnd), after.pixel(firstEnd)) << "the first line kept its handle";
    EXPECT_NE(before.pixel(secondEnd), after.pixel(secondEnd)) << "the second line got no handle";
}
