// Drawing a board: the faces placed around the board's centre, their
// surfaces (kept between frames while only what lies over them changes),
// and over each face the keep-out zones, the grid, the centre lines, the
// band of a band selection, the outlines of the carvings with their tool
// paths, the box of a selected group, reference curves and the text tool's
// preview. The marks of the selected carvings are in BoardWinMarks.cpp.
#include "views/board/BoardWin.h"
#include "views/board/CarvingWalk.h"
#include "views/gl/GLFont.h"

#include "curves/SmCompositeCurve.h"
#include "curves/SmCurve.h"
#include "curves/path/SmPath.h"
#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/carving/Carving.h"
#include "model/cut/Cut.h"
#include "model/render/BoardRenderer.h"
#include "relief/paths/Path.h"
#include "relief/vector/SplineData.h"
#include "views/gl/GLDrawSink.h"
#include "views/gl/GlMatrix.h"

#include <cmath>
#include <cstdint>

using BoardWinUtil::roundAway;

// Draws one frame; false means drawBoard was broken off, and then faceSelected is not sent. A pass
// with refine false looks for the selection afresh: drawSelected finds the selected face again
// while it draws, and the signal goes out only if the result differs from what was stored before.
bool BoardWin::drawScene(int stepX, int stepY, bool refine, bool* labels)
{
    *labels = labelsWanted();
    // The flag is cleared before loading, so a pixmap that cannot be loaded is tried once and not
    // in every frame. If loadTexture gives nothing, m_texture is empty and the faces are drawn in
    // plain brown.
    if (m_textureReload) {
        m_textureReload = false;
        if (m_texturePixmap && !m_texturePixmap->isNull()) {
            m_texture.reset(loadTexture(*m_texturePixmap));
            if (m_texture)
                enableTexture(true);
        }
    }
    makeLabelFonts();
    Board* const oldBoard = m_selBoard;
    const int oldFace = m_selFace;
    // A refining pass must keep the selected face found by the pass before it, because
    // drawSelected sets m_selBoard and m_selFace only when refine is false. Clearing them in both
    // cases would report a lost selection.
    if (!refine) {
        m_selBoard = nullptr;
        m_selFace = -1;
        m_groupBox.clear();
        m_advAttach.clear();
        if (!renderingToImage())
            m_drawnSelection = m_board ? m_board->selectState : -1;
    }
    if (m_board && m_board->hasMaps() && !drawBoard(m_board, 0, stepX, stepY, refine, 0, 0, 0, Quat()))
        return false;
    if (m_selBoard != oldBoard || m_selFace != oldFace)
        emit faceSelected(m_selBoard, m_selFace);
    return true;
}

void BoardWin::makeLabelFonts()
{
    static const QString digits = QStringLiteral(" 0123456789.-");
    const std::pair<QColor, QColor> colours[] = {
        {Qt::black, Qt::green}, {Qt::black, Qt::yellow}, {Qt::white, Qt::blue}};
    // Filled slots are left alone, so later frames create nothing. The colours are indexed by
    // slot, so a larger m_labelFonts needs another pair in the table above.
    for (size_t i = 0; i < m_labelFonts.size(); ++i)
        if (!m_labelFonts[i])
            m_labelFonts[i] = std::make_unique<GLFont>(this, QFont(), colours[i].first, colours[i].second, digits);
}

// placeFaces has to come first, since it fills m_visible, which the surfaces and the marks both
// read. False means the surfaces were broken off, and then no marks are drawn. The tag goes into
// the pick data of the faces, and a board with a tag other than 0 does without the kept frame.
bool BoardWin::drawBoard(Board* board, int tag, int stepX, int stepY, bool refine, float tx, float ty, float tz,
                         const Quat& rotation)
{
    endDraw();
    const FaceMatrices matrices = placeFaces(board, tag, tx, ty, tz, rotation);
    const bool useTexture = textureEnabled() && m_texture;
    // The surfaces first, all of them, then what lies over them: with the
    // depth test that is the picture the face-by-face order gives, and the
    // finished surfaces can be kept and put back while only the lines over
    // them change (a drag).
    if (!drawSurfaces(board, matrices, tag == 0, stepX, stepY, refine, useTexture))
        return false;
    for (int f = 0; f < faceCount; ++f)
        drawFaceMarks(board, f, matrices[size_t(f)], refine, useTexture);
    return true;
}

// Works in two rounds: the pick planes of all faces are registered before the second loop asks
// mapCoord which face lies at each projected centre. The matrices are returned so that surfaces
// and marks use the same placement.
BoardWin::FaceMatrices BoardWin::placeFaces(Board* board, int tag, float tx, float ty, float tz,
                                            const Quat& rotation)
{
    FaceMatrices matrices;
    for (int f = 0; f < faceCount; ++f) {
        matrices[size_t(f)] = calcFaceMatrix(board, f, tx, ty, tz, rotation);
        // The pick data packs the face into the low eight bits and the tag above them: face 3 with
        // tag 2 gives 3 | 512 = 515.
        pickPlane(matrices[size_t(f)].data(), PickFace,
                  reinterpret_cast<void*>(std::intptr_t(f | (tag << 8))));
    }
    // A face is drawn where its centre shows.
    for (int f = 0; f < faceCount; ++f) {
        enterFace(matrices[size_t(f)]);
        double wx = 0, wy = 0, wz = 0;
        project(board->faceWidth(f) / 2, board->faceHeight(f) / 2, 0, &wx, &wy, &wz);
        // Window rows from project count from the bottom and mapCoord wants them from the top: in
        // a viewport 600 high, row 0 becomes 599. Only the centre is tested, so a face with a
        // covered centre counts as hidden even if a corner shows.
        m_visible[size_t(f)] = mapCoord(int(wx), m_viewport[3] - 1 - int(wy), board).face == f;
        leaveFace();
    }
    return matrices;
}

// Makes the face's own coordinates current for drawing and picking. m_faceMatrix points into the
// matrix passed in, so that matrix must stay alive until leaveFace, and the two calls must be
// paired on every way out.
void BoardWin::enterFace(const GlMat& matrix)
{
    pushMatrix();
    multMatrix(matrix);
    recordDrawingMatrix(false);
    m_faceMatrix = matrix.data();
}

void BoardWin::leaveFace()
{
    popMatrix();
    recordDrawingMatrix(false);
    m_faceMatrix = nullptr;
}

// Collects everything the look of the surfaces depends on into one key, which drawSurfaces
// compares with that of the kept frame. A new setting that changes the surfaces has to be added
// here, or an outdated picture would be put back.
void BoardWin::surfaceKey(const Board* board, const FaceMatrices& matrices, int stepX, int stepY, bool useTexture)
{
    SurfaceMemo& k = m_surfaceMemo;
    k.begin();
    k.add(m_drawMatrix);
    k.add(m_projection);
    k.add(m_viewport);
    k.add(m_zoomScale);
    k.add(matrices);
    // The texture's serial counts only while the texture is used, so exchanging an unused one does
    // not spoil the kept frame.
    const qint64 values[] = {stepX,
                             stepY,
                             useTexture,
                             useTexture ? qint64(m_texture->serial) : 0,
                             board->hasTracingImage,
                             qint64(shaderSerial()),
                             m_shader != nullptr,
                             qint64(finish()),
                             GLWin::_ambientLight,
                             GLWin::_lightPos};
    k.add(values);
    for (int f = 0; f < faceCount; ++f) {
        const int W = board->faceWidth(f), H = board->faceHeight(f);
        const int face[] = {f, W, H, m_visible[size_t(f)]};
        k.add(face);
        // The whole depth map goes in, two bytes a point, so a change to a single height is
        // noticed: 1000 by 500 points are 1,000,000 bytes. Hidden faces add just their size and
        // flag, as their maps are not drawn.
        if (m_visible[size_t(f)] && W > 0 && H > 0 && board->depthMap(Face(f)))
            k.add(board->depthMap(Face(f)), size_t(W) * size_t(H) * sizeof(int16_t));
    }
}

// Puts the kept frame back if its key still matches, and otherwise draws the visible faces and
// tries to keep the result. Images and boards with a tag other than 0 bypass the memo. False means
// that drawSurface stopped early.
bool BoardWin::drawSurfaces(Board* board, const FaceMatrices& matrices, bool keepable, int stepX, int stepY,
                            bool refine, bool useTexture)
{
    const bool memo = m_surfaceMemo.enabled() && !renderingToImage() && keepable;
    if (memo) {
        surfaceKey(board, matrices, stepX, stepY, useTexture);
        // restoreFrame can fail even when the key matches; the surfaces are then drawn as if
        // nothing had been kept.
        if (m_surfaceMemo.matches() && gl().restoreFrame()) {
            m_surfaceMemo.countReuse();
            // What drawing the surfaces leaves on.
            setLighting(true);
            return true;
        }
    }
    for (int f = 0; f < faceCount; ++f) {
        // The back face is seen from below: its picture is mirrored along
        // the rows so that it reads the same way as on the top face. (Only
        // the surfaces carry the picture.)
        if (board->hasTracingImage)
            gl().loadMatrix(GL_TEXTURE, (f == 3 ? glm4::scaling(1, -1, 1) : glm4::identity()).data());
        enterFace(matrices[size_t(f)]);
        setColor(useTexture ? White : Brown);
        if (m_visible[size_t(f)]
            && !drawSurface(board->depthMap(Face(f)), board->faceWidth(f), board->faceHeight(f), 2, -0.0625f, -1,
                            stepX, stepY, useTexture ? m_texture.get() : nullptr, refine, refine, false)) {
            // The matrix pushed by enterFace has to come off on this way out too. The memo is
            // dropped because the frame now holds only part of the surfaces.
            leaveFace();
            m_surfaceMemo.forget();
            return false;
        }
        leaveFace();
    }
    if (memo) {
        // Kept only when nothing changed while they were drawn (events are
        // handled between rows of a refining draw).
        const QByteArray before = m_surfaceMemo.key();
        // This rebuilds the key inside m_surfaceMemo, which is why the old one was copied first.
        surfaceKey(board, matrices, stepX, stepY, useTexture);
        if (m_surfaceMemo.key() == before && gl().keepFrame())
            m_surfaceMemo.keep();
        else
            m_surfaceMemo.forget();
    }
    return true;
}

// Draws what lies over one face. It also runs for hidden faces, so marks that must not appear
// there test m_visible themselves. The order matters: drawOutlines and drawSelected gather the
// group box that drawGroupBox then draws.
void BoardWin::drawFaceMarks(Board* board, int f, const GlMat& matrix, bool refine, bool useTexture)
{
    const int W = board->faceWidth(f), H = board->faceHeight(f);
    const bool visible = m_visible[size_t(f)];
    enterFace(matrix);
    setColor(useTexture ? White : Brown);
    if ((f == 0 || f == 3) && visible && m_keepOut) {
        drawKeepOut(W, H);
        // drawKeepOut leaves blending off but may have changed the colour, so the face colour is
        // set again.
        setColor(useTexture ? White : Brown);
    }
    if (f == 0 || f == 3)
        drawGrid(W, H);
    if ((f == 0 || f == 3) && m_lines) {
        setColor(DarkGrey);
        // The halves are whole numbers: a face 801 wide gets its line at 400.
        drawLine(1, W / 2, 0, 0, W / 2, H - 1, 0, Dotted);
        drawLine(1, 0, H / 2, 0, W - 1, H / 2, 0, Dotted);
    }
    // An attachment being placed on a carving of this face.
    if (m_attachPreview.carving && m_attachPreview.carving->face() == f && visible && m_attachPreview.point
        && m_attachPreview.target)
        drawAttachment(m_attachPreview.point, m_attachPreview.target, m_attachPreview.axis, PickLabel, nullptr,
                       Yellow, QString());
    if (m_band.face == f) {
        const Band& b = m_band;
        setColor(Black);
        drawLine(1, b.x1, b.y1, 0, b.x2, b.y1, 0, Dotted);
        drawLine(1, b.x2, b.y1, 0, b.x2, b.y2, 0, Dotted);
        drawLine(1, b.x2, b.y2, 0, b.x1, b.y2, 0, Dotted);
        drawLine(1, b.x1, b.y2, 0, b.x1, b.y1, 0, Dotted);
    }
    if (m_lines)
        drawOutlines(board, f);
    drawSelected(board, f, refine);
    // Has to follow drawOutlines and drawSelected, which add the carvings to m_groupBox.
    if (currentTool() != 9)
        drawGroupBox(board, f);
    if (!board->trajectoryBoard)
        drawHandles(board, f);
    drawCornerAngles(board, f);
    drawReferenceCurves(f);
    drawTextPreview(board, f);
    endDraw();
    leaveFace();
}

// Tints the zones with a red of 20 percent opacity, so the surface shows through. The widths are
// in inches, turned into board units with R.
void BoardWin::drawKeepOut(int W, int H)
{
    const int R = int(m_board->unitsPerInch);
    const float red[4] = {1, 0, 0, 0.2f};
    gl().enable(GL_BLEND);
    gl().blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The side bands take 3.5 inches each and the other two half an inch each, so a face must be
    // more than 7 by 1 inches to leave a free middle; a smaller one is tinted whole. With R = 100
    // and W = 1000 the side bands cover 0 to 350 and 650 to 1000.
    if (W > 7 * R && H > R) {
        const float e = 3.5f * R;
        drawQuadFlat(0, 0, 1, e, float(H), red);
        drawQuadFlat(float(W) - e, 0, 1, e, float(H), red);
        // These strips run only between the side bands, 300 wide in that example. Overlapping
        // quads would blend twice and show darker corners.
        drawQuadFlat(e, 0, 1, float(W) - 2 * e, 0.5f * R, red);
        drawQuadFlat(e, float(H) - 0.5f * R, 1, float(W) - 2 * e, 0.5f * R, red);
    } else {
        drawQuadFlat(0, 0, 1, float(W), float(H), red);
    }
    // Drawing is ended before blending goes off, so that the quads are finished while it is still
    // on.
    endDraw();
    gl().disable(GL_BLEND);
}

// Besides drawing, this sets m_gridX and m_gridY, the position of the first grid lines. That
// happens before m_grid is tested, so the offsets are up to date even while the grid is hidden.
void BoardWin::drawGrid(int W, int H)
{
    if (m_snapInterval == 0)
        return;
    const double G = m_snapInterval * (m_board->upm > 0 ? m_board->upm : 1);
    if (m_centerGrid) {
        const double w0 = m_board->faceWidth(0) / 2.0, h0 = m_board->faceHeight(0) / 2.0;
        // Shifts the grid so that a line passes through the centre: with w0 = 500 and G = 150,
        // three whole steps fit, the offset is 50, and lines fall at 50, 200, 350 and 500.
        m_gridX = w0 - std::trunc(w0 / G) * G;
        m_gridY = h0 - std::trunc(h0 / G) * G;
    } else {
        m_gridX = m_gridY = 0;
    }
    // A step of zero or less would keep the loops below from ending.
    if (!m_grid || G <= 0)
        return;
    setColor(Grey);
    // The small tolerance keeps a line that belongs on the edge when the repeated additions end
    // slightly beyond it.
    for (double y = m_gridY; y < H + 0.001; y += G)
        if (y > -0.001)
            drawLine(1, 0, roundAway(y), 0, W - 1, roundAway(y), 0, Dotted);
    for (double x = m_gridX; x < W + 0.001; x += G)
        if (x > -0.001)
            drawLine(1, roundAway(x), 0, 0, roundAway(x), H - 1, 0, Dotted);
}

// Starts at the parent, so the node's own selection does not count; a group at any level above it
// does.
bool BoardWin::groupSelected(const CarvingNode* node) const
{
    for (const CarvingNode* p = node->parent(); p; p = p->parent())
        if (p->isSelected())
            return true;
    return false;
}

// True only if none of the tests below finds something else about the carving, such as a region, a
// depth or a centreline pattern. drawOutlines then draws its path in black.
bool BoardWin::carvingLeavesNoMark(Carving* c) const
{
    if (routesBoardEdge(c->type) || c->region || c->hasDepth())
        return false;
    if (isReliefKind(c->type) && !c->getSmPath())
        return false;
    if (c->pattern.data && c->pattern.data->renderMode == Pattern::Centerline)
        return false;
    return true;
}

// Selected carvings are skipped because drawSelected draws them. Members of a selected group are
// outlined and added to the group box; the others get a path only if carvingLeavesNoMark says so.
void BoardWin::drawOutlines(Board* board, int face)
{
    forLeaves(board->nodes(Face(face)), [&](Carving* c) {
        if (c->isSelected())
            return;
        if (groupSelected(c)) {
            // Keeps the box to one face: m_selFace is below 0 until drawSelected has met a
            // selected node, and after that only carvings of that same face are added.
            if (m_selFace < 0 || (m_selBoard == board && m_selFace == face))
                m_groupBox.add(c, board, face);
            setColor(White);
            // Kinds without an outline to follow, such as edge routes, regions and reliefs with no
            // curve, are shown by their bounding rectangle instead.
            const bool outline = hasDrawnPoints(c->type)
                                 || !(routesBoardEdge(c->type) || c->region
                                      || (isReliefKind(c->type) && !c->getSmPath()));
            if (outline) {
                drawPath(c);
            } else {
                int x, y, w, h;
                c->dimensions(&x, &y, &w, &h);
                drawLine(1.5f, x, y, 0, x + w, y, 0, WideDotted);
                drawLine(1.5f, x + w, y, 0, x + w, y + h, 0, WideDotted);
                drawLine(1.5f, x + w, y + h, 0, x, y + h, 0, WideDotted);
                drawLine(1.5f, x, y + h, 0, x, y, 0, WideDotted);
            }
            return;
        }
        if (carvingLeavesNoMark(c)) {
            setColor(Black);
            drawPath(c);
        }
    });
}

// Takes over the curves and drops those beyond referenceCurveCount, since the drawing has one
// colour for each place. An empty list sets the face to -1, which matches no face.
void BoardWin::setReferenceCurves(int face, std::vector<std::unique_ptr<SmCompositeCurve>> curves)
{
    if (curves.size() > size_t(referenceCurveCount))
        curves.resize(size_t(referenceCurveCount));
    m_referenceCurves = std::move(curves);
    m_referenceFace = m_referenceCurves.empty() ? -1 : face;
}

void BoardWin::drawReferenceCurves(int face)
{
    if (face != m_referenceFace)
        return;
    // The place in the list decides the colour: the first entry is red, the second green. An empty
    // entry is skipped but keeps its place, so the later colours do not shift.
    static const Color colours[referenceCurveCount] = {Red, Green, Yellow, Black};
    for (size_t i = 0; i < m_referenceCurves.size(); ++i) {
        const SmCompositeCurve* curves = m_referenceCurves[i].get();
        if (!curves || curves->getNumberOfCurves() == 0)
            continue;
        endDraw();
        setColor(colours[i]);
        GLDrawSink sink(*this);
        for (unsigned k = 0; k < curves->getNumberOfCurves(); ++k) {
            // The curve from getCurve is owned here and deleted after each turn.
            std::unique_ptr<SmCurve> curve(curves->getCurve(k));
            if (curve)
                curve->draw(sink);
        }
    }
}

void BoardWin::drawTextPreview(Board* board, int face)
{
    if (!m_host)
        return;
    Board* on = nullptr;
    int onFace = -1;
    const SplineData* preview = m_host->textPreview(&on, &onFace);
    // The host names the board and face its preview belongs to, and it is drawn on that face
    // alone.
    if (!preview || on != board || onFace != face || !preview->splines() || preview->splines()->count() == 0)
        return;
    endDraw();
    setColor(White);
    GLDrawSink sink(*this);
    preview->draw(sink);
}

void BoardWin::drawGroupBox(Board* board, int face)
{
    if (m_groupBox.count == 0 || m_groupBox.board != board || m_groupBox.face != face)
        return;
    // A single carving gets no group box, and the box is emptied so that its count no longer
    // stands at 1.
    if (m_groupBox.count == 1) {
        m_groupBox.clear();
        return;
    }
    const GroupBox& b = m_groupBox;
    setColor(Yellow);
    drawLine(1.5f, b.x1, b.y1, 0, b.x2, b.y1, 0, Dotted);
    drawLine(1.5f, b.x2, b.y1, 0, b.x2, b.y2, 0, Dotted);
    drawLine(1.5f, b.x2, b.y2, 0, b.x1, b.y2, 0, Dotted);
    drawLine(1.5f, b.x1, b.y2, 0, b.x1, b.y1, 0, Dotted);
    // Dividing by the scale keeps handles and gaps the same size on screen at any zoom: at scale 2
    // the gap is 5 board units and the size 2.5.
    const float s = glScale(), D = 10 / s, size = 5 / s;
    const float xm = (b.x1 + b.x2) / 2.0f, ym = (b.y1 + b.y2) / 2.0f;
    const float pos[8][2] = {{xm, b.y1 - D},     {b.x2 + D, b.y1 - D}, {b.x2 + D, ym}, {b.x2 + D, b.y2 + D},
                             {xm, b.y2 + D},     {b.x1 - D, b.y2 + D}, {b.x1 - D, ym}, {b.x1 - D, b.y1 - D}};
    // The positions go round the box in steps of 45 degrees from the middle of the y1 side, so
    // entry 2, the middle of the x2 side, is 90. The angle itself is the pick data, so the order
    // of the table must not change.
    for (int i = 0; i < 8; ++i)
        drawHandle(size, pos[i][0], pos[i][1], 0, 45 * i, PickGroupHandle,
                   reinterpret_cast<void*>(std::intptr_t(45 * i)), m_faceMatrix);
}

// Chooses among three sources: the carving's own curve, the splines of its rendered vector
// pattern, or its tool paths. Tool paths are drawn if neither of the others exists, or if tool 17
// is active and the carving has placed points.
void BoardWin::drawPath(Carving* c)
{
    const bool rout = currentTool() == 17 && c->first(Vertex::Placed) != nullptr;
    SmPath* outline = c->getSmPath();
    if (!outline) {
        // Outlines of vector patterns live in the pattern the render placed
        // on the face, not in a curve of the carving.
        const bool vectorData = (isReliefKind(c->type) && c->pattern.data && c->pattern.data->splines)
                                || c->pattern.isVector();
        if (!vectorData) {
            drawToolPaths(c);
            return;
        }
        const Pattern& rendered = renderedPattern(c);
        if (rendered.data && rendered.data->splines) {
            endDraw();
            setColor(White);
            GLDrawSink sink(*this);
            sink.setLineWidth(1.5f);
            rendered.data->splines->draw(sink);
        }
        return;
    }
    setColor(c->isSelected() ? White : Black);
    if (!rout) {
        endDraw();
        GLDrawSink sink(*this);
        sink.setLineWidth(1.5f);
        outline->draw(sink);
        return;
    }
    drawToolPaths(c);
}

void BoardWin::toolPathSwitches(Carving* c, const Cut* cut, bool* solid, bool* dashed) const
{
    // For a selected carving the paths of the chosen cut are solid and the others dashed;
    // drawToolPaths lets solid win when both are set.
    if (c->isSelected()) {
        *solid = c->selectedCut == cut;
        *dashed = true;
    } else {
        *solid = false;
        // In a selected group every path is dashed; otherwise only the
        // paths whose cut (if any) has no bit to cut with.
        *dashed = groupSelected(c) || !cut || !cut->bit;
    }
}

void BoardWin::drawToolPaths(Carving* c)
{
    const double s = glScale();
    const double perInch = m_board && m_board->unitsPerInch > 0 ? m_board->unitsPerInch : 1;
    // Each point placed along the outline carries a cut of its own: from
    // where the walk reaches it, its cut decides how the path is drawn.
    Vertex* nextPlaced = c->first(Vertex::Placed);
    // nextPlaced is not reset between paths: the placed points are used up one by one, so they are
    // found only if the paths reach them in their own order.
    PathList list = c->paths();
    for (int i = 0; i < list.count(); ++i) {
        Path* p = list.at(i);
        if (!p)
            continue;
        bool solid = false, dashed = false;
        toolPathSwitches(c, c->cut, &solid, &dashed);
        // Compares rounded coordinates, because the walk may miss the placed point by a fraction:
        // 99.6 and 100.2 both count as 100.
        const auto reachPlaced = [&](double x, double y) {
            if (nextPlaced && roundAway(x) == roundAway(nextPlaced->x().value())
                && roundAway(y) == roundAway(nextPlaced->y().value())) {
                toolPathSwitches(c, nextPlaced->cut, &solid, &dashed);
                nextPlaced = nextPlaced->next(Vertex::Placed);
            }
        };
        PathIterator it(p);
        double x0, y0;
        if (!it.first(x0, y0))
            continue;
        // The path may begin on a placed point, whose cut must then apply from the first step.
        reachPlaced(x0, y0);
        double walked = 0, x, y;
        bool moved = false;
        while (it.next(x, y)) {
            const double step = std::hypot(x - x0, y - y0);
            // Dashes are 1/16 inch long divided by the scale: with 160 units per inch and scale 1,
            // steps starting at 0 to 10 are drawn, those from 10 to 20 left out. A step is drawn
            // whole or not at all, by where it starts.
            if (solid || (dashed && (long long)(walked * s / perInch * 16) % 2 == 0))
                drawLine(1.5f, roundAway(x0), roundAway(y0), 0, roundAway(x), roundAway(y), 0, Solid);
            walked += step;
            moved = moved || step > 0;
            x0 = x;
            y0 = y;
            reachPlaced(x, y);
        }
        // A path that stays on one point would leave nothing to see, so it gets a small diamond,
        // at least one unit from centre to tip however far the view is zoomed in.
        if (!moved && (solid || dashed)) {
            const int d = std::max(1, roundAway(2 / s));
            const int cx = roundAway(x0), cy = roundAway(y0);
            drawLine(1.5f, cx - d, cy, 0, cx, cy + d, 0, Solid);
            drawLine(1.5f, cx, cy + d, 0, cx + d, cy, 0, Solid);
            drawLine(1.5f, cx + d, cy, 0, cx, cy - d, 0, Solid);
            drawLine(1.5f, cx, cy - d, 0, cx - d, cy, 0, Solid);
        }
    }
}

// Draws a bare path in the current colour. An empty path or a single point draws nothing.
void BoardWin::drawPath(Board*, const Path* path)
{
    if (!path)
        return;
    PathIterator it(path);
    double x0, y0, x, y;
    if (!it.first(x0, y0))
        return;
    while (it.next(x, y)) {
        drawLine(1.5f, roundAway(x0), roundAway(y0), 0, roundAway(x), roundAway(y), 0, Solid);
        // The exact position is carried on and rounded only for drawing, so rounding errors do not
        // add up.
        x0 = x;
        y0 = y;
    }
}
