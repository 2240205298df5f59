#include "views/board/BoardWin.h"
#include "views/gl/GLFont.h"

#include "curves/SmCompositeCurve.h"
#include "curves/SmCurve.h"
#include "curves/outline/SmPath.h"
#include "geometry/solver/Constraint.h"
#include "foundation/runtime/QelSettings.h"
#include "foundation/runtime/Undo.h"
#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/carving/Carving.h"
#include "model/cut/Cut.h"
#include "model/document/DocumentController.h"
#include "model/render/BoardRenderer.h"
#include "relief/outline/SplineData.h"
#include "relief/paths/Path.h"
#include "views/area/ViewArea.h"
#include "views/board/BoardInput.h"
#include "views/board/CanvasCommands.h"
#include "views/gl/GLDrawSink.h"
#include "views/gl/GlMatrix.h"

#include <QFontMetrics>
#include <cmath>
#include <cstdint>

using BoardWinUtil::roundAway;

namespace {

const QFont& labelFont()
{
    static const QFont font(QStringLiteral("Arial"), 10);
    return font;
}

// The minimum of a face's depths that are not cut through (0 without any).
int smallestDepth(const Board* board, int face)
{
    const int w = board->faceWidth(face), h = board->faceHeight(face);
    int best = INT_MAX;
    for (int y = 0; y < h; ++y) {
        const int16_t* row = board->depthRow(Face(face), y);
        for (int x = 0; x < w; ++x)
            if (row[x] >= 0 && row[x] < best)
                best = row[x];
    }
    return best == INT_MAX ? 0 : best;
}

} // namespace

void BoardWin::GroupBox::add(Carving* c, Board* b, int f)
{
    if (count != 0 && (board != b || face != f))
        return;
    int x, y, w, h;
    c->dimensions(&x, &y, &w, &h);
    if (count == 0) {
        x1 = x;
        y1 = y;
        x2 = x + w;
        y2 = y + h;
    } else {
        x1 = std::min(x1, x);
        y1 = std::min(y1, y);
        x2 = std::max(x2, x + w);
        y2 = std::max(y2, y + h);
    }
    board = b;
    face = f;
    carvings.append(c);
    ++count;
}

BoardWin::BoardWin(ViewArea* area, const char* name, Qt::WindowFlags flags, std::unique_ptr<GlApi> gl)
    : GLWin(area, name, flags, std::move(gl))
{
    setRenderQuality(Normal);
    m_input = std::make_unique<BoardInput>(this);
    // A new view shows the wood and finish the user chose as defaults.
    setWood(QelSettings::defaultTexture());
    setSurfaceProperties(QelSettings::defaultFinish());
    setAcceptDrops(true);
}

BoardWin::~BoardWin()
{
    delete m_commands;
    m_commands = nullptr;
    m_document.reset();
    m_input.reset();
}

CanvasCommands* BoardWin::commands()
{
    if (!m_commands)
        m_commands = new CanvasCommands(this);
    return m_commands;
}

// ---------------------------------------------------------------- board

Board* BoardWin::releaseBoard()
{
    if (!m_board)
        return nullptr;
    Board* board = m_document ? m_document->takeBoard().release() : m_board;
    m_document.reset();
    if (m_selBoard == m_board)
        m_selBoard = nullptr;
    if (m_groupBox.board == m_board)
        m_groupBox.clear();
    m_board = nullptr;
    m_lastSelection = -1;
    m_drawnSelection = -1;
    forgetEditMarks();
    setMouseTracking(false);
    return board;
}

void BoardWin::setBoard(Board* board)
{
    // The board already shown stays (deleting it first would leave the
    // canvas on a deleted board).
    if (board && board == m_board)
        return;
    if (m_selBoard == m_board)
        m_selBoard = nullptr;
    if (m_groupBox.board == m_board)
        m_groupBox.clear();
    m_document.reset();
    forgetEditMarks();
    m_board = board;
    if (board) {
        m_snapInterval = 0.5;
        m_gridX = m_gridY = 0;
        // Twenty steps back; the board keeps (and deletes) its stack.
        board->setUndo(new Undo(20));
        m_document = std::make_unique<DocumentController>(std::unique_ptr<Board>(board));
        connect(m_document.get(), &DocumentController::renderFinished, this, &BoardWin::documentRendered);
        connect(m_document.get(), &DocumentController::selectionChanged, this,
                &BoardWin::documentSelectionChanged);
        if (board->hasTracingImage) {
            m_texturePixmap = std::make_unique<QPixmap>(QPixmap::fromImage(board->tracingImage));
            m_textureReload = true;
        }
    }
    m_lastSelection = -1;
    m_drawnSelection = -1;
    setMouseTracking(board != nullptr);
    if (isVisible()) {
        if (area())
            area()->resetView();
        update(false);
    }
}

void BoardWin::forgetEditMarks()
{
    // They point into the board that goes.
    m_snapTarget = nullptr;
    m_attachPreview = AttachPreview();
    m_advAttach.clear();
}

void BoardWin::setShown(bool shown)
{
    emit shownChanged(shown);
}

void BoardWin::documentRendered()
{
    if (isVisible())
        updateGL();
    else
        scheduleDraw();
}

void BoardWin::documentSelectionChanged()
{
    if (m_board && m_board->selectState != m_drawnSelection)
        scheduleDraw();
}

void BoardWin::setTexturePixmap(const QPixmap& pixmap)
{
    m_texturePixmap = std::make_unique<QPixmap>(pixmap);
    m_textureReload = true;
}

bool BoardWin::setWood(const QString& name)
{
    const QString path = QelSettings::texturePath(name);
    QPixmap wood;
    if (path.isEmpty() || !wood.load(path))
        return false;
    setTexturePixmap(wood);
    m_woodName = name;
    return true;
}

void BoardWin::update(bool force)
{
    updateGL();
    if (m_selBoard && m_selBoard->numSelected() > 0) {
        if (force || m_selBoard->selectState != m_lastSelection)
            m_lastSelection = m_selBoard->selectState;
    }
}

void BoardWin::setSurrogate(BoardWin* canvas)
{
    m_surrogate = canvas;
    if (isVisible())
        update(true);
}

int BoardWin::currentTool() const
{
    return m_host ? m_host->currentTool() : 0;
}

bool BoardWin::labelsWanted() const
{
    const bool on = m_host ? m_host->labelsOn() : m_labels;
    return on || (m_board && m_board->co2Car);
}

// ---------------------------------------------------------------- options

BoardWin::RenderQuality BoardWin::qualityForEntry(int entry)
{
    static const RenderQuality table[] = {Normal, Low, High, Best};
    return entry >= 0 && entry < 4 ? table[entry] : Normal;
}

int BoardWin::fastStepFor(RenderQuality quality)
{
    switch (quality) {
    case Best:
        return 1;
    case High:
        return 2;
    case Low:
        return 5;
    default:
        return 3;
    }
}

void BoardWin::setRenderQuality(RenderQuality quality)
{
    m_quality = quality;
    setFastStepSize(fastStepFor(quality));
    setGoodStepSize(1);
}

void BoardWin::setOptions(const Options& o)
{
    enableTexture(o.texture);
    const bool wasOrtho = isOrtho();
    enableOrtho(!o.perspective);
    enableRender(o.refine);
    m_refineOption = o.refine;
    m_lines = o.lines;
    m_grid = o.grid;
    m_controlPoints = o.controlPoints;
    m_hideConnected = o.hideConnected;
    m_snapGrid = o.snapGrid;
    m_centerGrid = o.centerGrid;
    m_snapEdge = o.snapEdge;
    m_labels = o.labels;
    setRenderQuality(o.renderQuality);
    if (wasOrtho != isOrtho() && area())
        area()->resetView();
}

BoardWin::Options BoardWin::getOptions() const
{
    Options o;
    o.texture = textureEnabled();
    o.perspective = !isOrtho();
    o.refine = m_refineOption;
    o.lines = m_lines;
    o.grid = m_grid;
    o.controlPoints = m_controlPoints;
    o.hideConnected = m_hideConnected;
    o.snapGrid = m_snapGrid;
    o.centerGrid = m_centerGrid;
    o.snapEdge = m_snapEdge;
    o.labels = m_labels;
    o.renderQuality = m_quality;
    return o;
}

// ---------------------------------------------------------------- geometry

GlMat BoardWin::calcFaceMatrix(const Board* board, int face, float tx, float ty, float tz, const Quat& rotation)
{
    Quat q(1, 0, 0, 0);
    switch (face) {
    case 1:
        q = q * Quat::rotation(90, 1, 0, 0);
        q = q * Quat::rotation(180, 0, 1, 0);
        break;
    case 2:
        q = q * Quat::rotation(90, 0, 0, 1);
        q = q * Quat::rotation(90, 0, 1, 0);
        break;
    case 3:
        q = q * Quat::rotation(180, 1, 0, 0);
        break;
    case 4:
        q = q * Quat::rotation(-90, 1, 0, 0);
        break;
    case 5:
        q = q * Quat::rotation(-90, 0, 0, 1);
        q = q * Quat::rotation(-90, 0, 1, 0);
        break;
    default:
        break;
    }
    q = q * rotation;
    GlMat r;
    q.toMatrix(r.data()); // row order, read as columns: as OpenGL takes them
    const float W = float(board ? board->faceWidth(face) : 0), H = float(board ? board->faceHeight(face) : 0),
                D = float(board ? board->faceThickness(face) : 0);
    GlMat m = glm4::multiply(glm4::translation(tx, ty, tz), r);
    m = glm4::multiply(m, glm4::translation((1 - W) / 2, (H - 1) / 2, (D - 1) / 2));
    // Face rows run toward negative y.
    for (int i = 4; i < 8; ++i)
        m[size_t(i)] = -m[size_t(i)];
    return m;
}

void BoardWin::boardRect(const GlMat& view, float tx, float ty, float tz, const Quat& rotation, double* minX,
                         double* maxX, double* minY, double* maxY)
{
    const GlMat m = glm4::multiply(view, calcFaceMatrix(m_board, 0, tx, ty, tz, rotation));
    const int W = m_board->faceWidth(0), H = m_board->faceHeight(0), D = m_board->faceThickness(0);
    bool first = true;
    for (int i = 0; i < 8; ++i) {
        const double x = (i & 1) ? W - 1 : 0, y = (i & 2) ? H - 1 : 0, z = (i & 4) ? -(D - 1) : 0;
        double wx, wy, wz;
        glm4::project(x, y, z, m.data(), m_projection.data(), m_viewport, &wx, &wy, &wz);
        if (first || wx < *minX)
            *minX = wx;
        if (first || wx > *maxX)
            *maxX = wx;
        if (first || wy < *minY)
            *minY = wy;
        if (first || wy > *maxY)
            *maxY = wy;
        first = false;
    }
}

QRect BoardWin::objectRect(float scale, int panX, int panY)
{
    if (!m_board || !m_board->hasMaps())
        return QRect(QPoint(0, 0), QPoint(-1, -1));
    syncViewport();
    m_projection = projectionFor(m_viewport[2], m_viewport[3], &m_eyeDistance, &m_near, &m_far);
    const GlMat view = viewMatrix(scale, panX, panY, true);
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    boardRect(view, 0, 0, 0, Quat(), &minX, &maxX, &minY, &maxY);
    const int vh = m_viewport[3];
    return QRect(QPoint(roundAway(minX), vh - roundAway(maxY) - 1), QPoint(roundAway(maxX), vh - roundAway(minY) - 1));
}

ObjectPoint BoardWin::objectCoord(int x, int y)
{
    const BoardPixel p = mapCoord(x, y);
    if (p.face < 0)
        return ObjectPoint{};
    return ObjectPoint{p.face, int(p.x.value()), int(p.y.value()), true};
}

BoardPixel BoardWin::mapCoord(int x, int y, Board* board, int face)
{
    BoardPixel r;
    r.screenX = x;
    r.screenY = y;
    pick(x, y);
    int vertexHit = -1, otherHit = -1, edgeHit = -1, bundleHit = -1;
    bool haveFallback = false;
    int fallbackFace = -1;
    double fallbackX = 0, fallbackY = 0;
    for (const Hit& hit : hits()) {
        const PickRecord& rec = picks()[size_t(hit.index)];
        switch (rec.id) {
        case PickFace: {
            const auto data = reinterpret_cast<std::intptr_t>(rec.data);
            if (data >= 256 || !m_board)
                break;
            const int f = int(data & 15);
            if (f >= faceCount)
                break;
            const double px = hit.point.x, py = hit.point.y;
            const int W = m_board->faceWidth(f), H = m_board->faceHeight(f);
            const bool inside = px >= 0 && px < W && py >= 0 && py < H;
            const bool solid = inside && m_visible[size_t(f)] && m_board->hasMaps()
                               && m_board->depthRow(Face(f), int(py))[int(px)] >= 0;
            const bool requested = board == m_board;
            if ((r.face < 0 && solid) || (requested && r.board != board && inside) || (requested && f == face)) {
                r.board = m_board;
                r.face = f;
                r.x = px;
                r.y = py;
            } else if (inside && !solid && !haveFallback) {
                haveFallback = true;
                fallbackFace = f;
                fallbackX = px;
                fallbackY = py;
            }
            break;
        }
        case PickVertex:
        case PickArcMid:
        case PickArcCentre:
        case PickPrevControl:
        case PickNextControl: {
            const auto* v = static_cast<const Vertex*>(rec.data);
            if (vertexHit < 0 || (v && v->type() == Vertex::Outline))
                vertexHit = hit.index;
            break;
        }
        case PickBoxBottom:
        case PickBoxTop:
        case PickBoxLeft:
        case PickBoxRight:
            edgeHit = hit.index;
            break;
        case PickBundle:
            bundleHit = hit.index;
            break;
        case PickLabel:
            break;
        default:
            otherHit = hit.index;
            break;
        }
    }
    r.pickIndex = vertexHit >= 0 ? vertexHit : otherHit >= 0 ? otherHit : edgeHit >= 0 ? edgeHit : bundleHit;
    if (r.face < 0 && r.pickIndex < 0 && haveFallback) {
        r.board = m_board;
        r.face = fallbackFace;
        r.x = fallbackX;
        r.y = fallbackY;
    }
    if (board || !m_host)
        return r;
    if (r.face < 0)
        m_host->clearStatus();
    else
        m_host->setStatus(statusText(r.board, r));
    return r;
}

const char* BoardWin::faceName(int face)
{
    static const char* const names[] = {"Front Face", "Top Edge", "Left Edge", "Rear Face", "Bottom Edge",
                                        "Right Edge"};
    return face >= 0 && face < faceCount ? names[face] : "";
}

QString BoardWin::statusText(Board* board, const BoardPixel& at)
{
    if (!board || at.face < 0 || at.face >= faceCount)
        return QString();
    const QByteArray name = board->name.toUtf8();
    const char* unit = board->measureSystem == Centimeters ? " cm" : "\"";
    const double u = board->upm > 0 ? board->upm : 1;
    const int f = at.face;
    const int cx = std::clamp(int(at.x.value()), 0, std::max(0, board->faceWidth(f) - 1));
    const int cy = std::clamp(int(at.y.value()), 0, std::max(0, board->faceHeight(f) - 1));
    QString object;
    Carving* c = board->pathAt(Face(f), cx, cy, 1, true);
    if (!c)
        c = board->carvingAt(Face(f), cx, cy);
    if (c) {
        if (c->type == Carving::ReliefPattern)
            object = QStringLiteral("  [Pattern: ") + c->pattern.name + QLatin1Char(']');
        else
            object = QStringLiteral("  [Carving: ") + c->displayName() + QLatin1Char(']');
    }
    const QByteArray obj = object.toUtf8();
    const double x = at.x.value() / u, y = at.y.value() / u;
    if (!board->rotary) {
        const double depth = board->hasMaps() ? board->depthRow(Face(f), cy)[cx] / (u * 16) : 0.0;
        return QString::asprintf("%s %s: %.3f%s x %.3f%s x %.3f%s %s", name.constData(), faceName(f), x, unit, y,
                                 unit, depth, unit, obj.constData());
    }
    const double D = board->faceThickness(0);
    const double t = D - board->maxZRowDepth(cy) / 16.0;
    const double m = D - board->minZRowDepth(cy) / 16.0;
    QString text;
    if (t != m)
        text = QString::asprintf("%s %s: %.3f%s x %.3f%s : Dia. [%.3f - %.3f]%s %s", name.constData(), faceName(f),
                                 x, unit, y, unit, 2 * t / u, 2 * m / u, unit, obj.constData());
    else
        text = QString::asprintf("%s %s: %.3f%s x %.3f%s : Dia. %.3f%s %s", name.constData(), faceName(f), x, unit,
                                 y, unit, 2 * t / u, unit, obj.constData());
    const double lowest = board->hasMaps() ? smallestDepth(board, 0) : 0;
    text += QString::asprintf(" Req. Dia.: %.3f%s", (D - lowest / 16) * 2 / u, unit);
    return text;
}

bool BoardWin::selFace(Board** board, int* face) const
{
    if (m_selBoard && m_selBoard->numSelected() > 0) {
        *board = m_selBoard;
        *face = m_selFace;
        return true;
    }
    return false;
}

bool BoardWin::topFace(Board** board, int* face) const
{
    if (!m_board)
        return false;
    *board = m_board;
    GLWin* self = const_cast<BoardWin*>(this);
    *face = self->trackball().matrix()[10] >= 0 ? 0 : 3;
    return true;
}

void BoardWin::squareBoard()
{
    Quat r = trackball().rotation();
    std::vector<Quat> candidates;
    const double h = std::sqrt(0.5);
    for (int i = 0; i < 4; ++i)
        for (double s : {1.0, -1.0}) {
            double c[4] = {0, 0, 0, 0};
            c[i] = s;
            candidates.emplace_back(c[0], c[1], c[2], c[3]);
        }
    for (int bits = 0; bits < 16; ++bits)
        candidates.emplace_back(bits & 1 ? -0.5 : 0.5, bits & 2 ? -0.5 : 0.5, bits & 4 ? -0.5 : 0.5,
                                bits & 8 ? -0.5 : 0.5);
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            for (int signs = 0; signs < 4; ++signs) {
                double c[4] = {0, 0, 0, 0};
                c[i] = signs & 1 ? -h : h;
                c[j] = signs & 2 ? -h : h;
                candidates.emplace_back(c[0], c[1], c[2], c[3]);
            }
    double best = 9999999.99;
    Quat t = r;
    for (const Quat& c : candidates) {
        const double d = (c - r).magnitude2();
        if (d < best) {
            best = d;
            t = c;
        }
    }
    const int n = ArcBall::smoothSteps(t - r);
    if (n > 1) {
        const Quat step = (t - r) / n;
        for (int k = 1; k < n; ++k) {
            r += step;
            r.normalize();
            trackball().setRotation(r);
            update(false);
        }
    }
    trackball().setRotation(t);
    update(false);
}

// ---------------------------------------------------------------- drawing

bool BoardWin::drawScene(int stepX, int stepY, bool refine, bool* labels)
{
    *labels = labelsWanted();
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
    for (size_t i = 0; i < m_labelFonts.size(); ++i)
        if (!m_labelFonts[i])
            m_labelFonts[i] = std::make_unique<GLFont>(this, QFont(), colours[i].first, colours[i].second, digits);
}

bool BoardWin::drawBoard(Board* board, int tag, int stepX, int stepY, bool refine, float tx, float ty, float tz,
                         const Quat& rotation)
{
    endDraw();
    std::array<GlMat, faceCount> matrices;
    for (int f = 0; f < faceCount; ++f) {
        matrices[size_t(f)] = calcFaceMatrix(board, f, tx, ty, tz, rotation);
        pickPlane(matrices[size_t(f)].data(), PickFace,
                  reinterpret_cast<void*>(std::intptr_t(f | (tag << 8))));
    }
    const bool useTexture = textureEnabled() && m_texture;
    // The back face is seen from below: its picture is mirrored along the
    // rows so that it reads the same way as on the top face. (Only the
    // surfaces carry the picture.)
    auto faceTextureMatrix = [&](int f) {
        if (board->hasTracingImage)
            gl().loadMatrix(GL_TEXTURE, (f == 3 ? glm4::scaling(1, -1, 1) : glm4::identity()).data());
    };
    auto enterFace = [&](int f) {
        pushMatrix();
        multMatrix(matrices[size_t(f)]);
        recordDrawingMatrix(false);
        m_faceMatrix = matrices[size_t(f)].data();
    };
    auto leaveFace = [&] {
        popMatrix();
        recordDrawingMatrix(false);
        m_faceMatrix = nullptr;
    };
    // A face is drawn where its centre shows.
    for (int f = 0; f < faceCount; ++f) {
        enterFace(f);
        double wx = 0, wy = 0, wz = 0;
        project(board->faceWidth(f) / 2, board->faceHeight(f) / 2, 0, &wx, &wy, &wz);
        m_visible[size_t(f)] = mapCoord(int(wx), m_viewport[3] - 1 - int(wy), board).face == f;
        leaveFace();
    }

    // The surfaces first, all of them, then what lies over them: with the
    // depth test that is the picture the face-by-face order gives, and the
    // finished surfaces can be kept and put back while only the lines over
    // them change (a drag).
    auto surfaceKey = [&] {
        SurfaceMemo& k = m_surfaceMemo;
        k.begin();
        k.add(m_drawMatrix);
        k.add(m_projection);
        k.add(m_viewport);
        k.add(m_zoomScale);
        k.add(matrices);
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
            if (m_visible[size_t(f)] && W > 0 && H > 0 && board->depthMap(Face(f)))
                k.add(board->depthMap(Face(f)), size_t(W) * size_t(H) * sizeof(int16_t));
        }
    };
    const bool memo = m_surfaceMemo.enabled() && !renderingToImage() && tag == 0;
    bool restored = false;
    if (memo) {
        surfaceKey();
        restored = m_surfaceMemo.matches() && gl().restoreFrame();
        if (restored) {
            m_surfaceMemo.countReuse();
            // What drawing the surfaces leaves on.
            setLighting(true);
        }
    }
    if (!restored) {
        for (int f = 0; f < faceCount; ++f) {
            faceTextureMatrix(f);
            enterFace(f);
            setColor(useTexture ? White : Brown);
            if (m_visible[size_t(f)]
                && !drawSurface(board->depthMap(Face(f)), board->faceWidth(f), board->faceHeight(f), 2, -0.0625f,
                                -1, stepX, stepY, useTexture ? m_texture.get() : nullptr, refine, refine, false)) {
                leaveFace();
                m_surfaceMemo.forget();
                return false;
            }
            leaveFace();
        }
        if (memo) {
            // Kept only when nothing changed while they were drawn (events
            // are handled between rows of a refining draw).
            const QByteArray before = m_surfaceMemo.key();
            surfaceKey();
            if (m_surfaceMemo.key() == before && gl().keepFrame())
                m_surfaceMemo.keep();
            else
                m_surfaceMemo.forget();
        }
    }

    for (int f = 0; f < faceCount; ++f) {
        const int W = board->faceWidth(f), H = board->faceHeight(f);
        const bool visible = m_visible[size_t(f)];
        enterFace(f);
        setColor(useTexture ? White : Brown);
        if ((f == 0 || f == 3) && visible && m_keepOut) {
            drawKeepOut(W, H);
            setColor(useTexture ? White : Brown);
        }
        if (f == 0 || f == 3)
            drawGrid(W, H);
        if ((f == 0 || f == 3) && m_lines) {
            setColor(DarkGrey);
            drawLine(1, W / 2, 0, 0, W / 2, H - 1, 0, Dotted);
            drawLine(1, 0, H / 2, 0, W - 1, H / 2, 0, Dotted);
        }
        // An attachment being placed on a carving of this face.
        if (m_attachPreview.carving && m_attachPreview.carving->face() == f && visible && m_attachPreview.point
            && m_attachPreview.target)
            drawAttachment(m_attachPreview.point, m_attachPreview.target, m_attachPreview.axis, PickLabel, nullptr,
                           Yellow, QString());
        if (m_bandFace == f) {
            setColor(Black);
            drawLine(1, m_bandX1, m_bandY1, 0, m_bandX2, m_bandY1, 0, Dotted);
            drawLine(1, m_bandX2, m_bandY1, 0, m_bandX2, m_bandY2, 0, Dotted);
            drawLine(1, m_bandX2, m_bandY2, 0, m_bandX1, m_bandY2, 0, Dotted);
            drawLine(1, m_bandX1, m_bandY2, 0, m_bandX1, m_bandY1, 0, Dotted);
        }
        if (m_lines)
            drawOutlines(board, f);
        drawSelected(board, f, refine);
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
    return true;
}

void BoardWin::drawKeepOut(int W, int H)
{
    const int R = int(m_board->unitsPerInch);
    const float red[4] = {1, 0, 0, 0.2f};
    gl().enable(GL_BLEND);
    gl().blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (W > 7 * R && H > R) {
        const float e = 3.5f * R;
        drawQuadFlat(0, 0, 1, e, float(H), red);
        drawQuadFlat(float(W) - e, 0, 1, e, float(H), red);
        drawQuadFlat(e, 0, 1, float(W) - 2 * e, 0.5f * R, red);
        drawQuadFlat(e, float(H) - 0.5f * R, 1, float(W) - 2 * e, 0.5f * R, red);
    } else {
        drawQuadFlat(0, 0, 1, float(W), float(H), red);
    }
    endDraw();
    gl().disable(GL_BLEND);
}

void BoardWin::drawGrid(int W, int H)
{
    if (m_snapInterval == 0)
        return;
    const double G = m_snapInterval * (m_board->upm > 0 ? m_board->upm : 1);
    if (m_centerGrid) {
        const double w0 = m_board->faceWidth(0) / 2.0, h0 = m_board->faceHeight(0) / 2.0;
        m_gridX = w0 - std::trunc(w0 / G) * G;
        m_gridY = h0 - std::trunc(h0 / G) * G;
    } else {
        m_gridX = m_gridY = 0;
    }
    if (!m_grid || G <= 0)
        return;
    setColor(Grey);
    for (double y = m_gridY; y < H + 0.001; y += G)
        if (y > -0.001)
            drawLine(1, 0, roundAway(y), 0, W - 1, roundAway(y), 0, Dotted);
    for (double x = m_gridX; x < W + 0.001; x += G)
        if (x > -0.001)
            drawLine(1, roundAway(x), 0, 0, roundAway(x), H - 1, 0, Dotted);
}

bool BoardWin::groupSelected(const CarvingNode* node) const
{
    for (const CarvingNode* p = node->parent(); p; p = p->parent())
        if (p->isSelected())
            return true;
    return false;
}

bool BoardWin::carvingLeavesNoMark(Carving* c) const
{
    if (c->type == Carving::EdgeRout || c->region || c->hasDepth())
        return false;
    if (c->type == Carving::ReliefPattern && !c->getSmPath())
        return false;
    if (c->pattern.data && c->pattern.data->renderMode == Pattern::Centerline)
        return false;
    return true;
}

namespace {

template <typename F> void forLeaves(const QList<CarvingNode*>& nodes, F&& f)
{
    for (CarvingNode* n : nodes) {
        if (n->isCarving())
            f(static_cast<Carving*>(n));
        else
            forLeaves(static_cast<CarvingGroup*>(n)->children(), f);
    }
}

template <typename F> void forNodes(const QList<CarvingNode*>& nodes, F&& f)
{
    for (CarvingNode* n : nodes) {
        f(n);
        if (!n->isCarving())
            forNodes(static_cast<CarvingGroup*>(n)->children(), f);
    }
}

} // namespace

void BoardWin::drawOutlines(Board* board, int face)
{
    forLeaves(board->nodes(Face(face)), [&](Carving* c) {
        if (c->isSelected())
            return;
        if (groupSelected(c)) {
            if (m_selFace < 0 || (m_selBoard == board && m_selFace == face))
                m_groupBox.add(c, board, face);
            setColor(White);
            const bool outline = c->type == Carving::VectorOutline
                                 || !(c->type == Carving::EdgeRout || c->region
                                      || (c->type == Carving::ReliefPattern && !c->getSmPath()));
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

void BoardWin::drawSelected(Board* board, int face, bool refine)
{
    const bool rout = currentTool() == 17;
    const double s = glScale();
    const double u = board->upm > 0 ? board->upm : 1;
    Carving* const figure = m_input ? m_input->figure() : nullptr;
    Vertex* const toolVertex = m_input ? m_input->extendVertex() : nullptr;
    forNodes(board->nodes(Face(face)), [&](CarvingNode* n) {
        if (!n->isSelected())
            return;
        if (!refine) {
            m_selBoard = board;
            m_selFace = face;
            m_lastSelection = board->selectState;
        }
        if (!n->isCarving() || board->trajectoryBoard)
            return;
        auto* c = static_cast<Carving*>(n);
        if (!refine && (m_groupBox.count == 0 || (m_groupBox.board == board && m_groupBox.face == face)))
            m_groupBox.add(c, board, face);
        Vertex* lastOutline = nullptr;
        for (Vertex* v : c->vertices()) {
            if ((v->type() == Vertex::Placed) != rout)
                continue;
            if (v->type() == Vertex::Outline)
                lastOutline = v;
            Dim ex, ey;
            if (v->getExtent(&ex, &ey)) {
                setColor(White);
                drawLine(1.5f, int(v->x().value()), int(v->y().value()), 0, int(ex.value()), int(ey.value()), 0,
                         Solid);
            }
            if (v->hasCenter() && !m_hideConnected) {
                const D<Dim> ctr = v->center();
                endDraw();
                setColor(Yellow);
                drawSphere(float(3 / s), float(ctr.x.value()), float(ctr.y.value()), 0);
                pickSphere(float(3 / s), float(ctr.x.value()), float(ctr.y.value()), 0, PickArcCentre, v,
                           m_faceMatrix);
                Dim mx, my;
                if (v->form() == Vertex::ArcForm && v->arcMidpoint(&mx, &my))
                    drawLine(0.5f, int(ctr.x.value()), int(ctr.y.value()), 0, int(mx.value()), int(my.value()), 0,
                             Dotted);
                if (m_snapTarget && m_snapTarget == v->centerPt())
                    drawChevrons(int(ctr.x.value()), int(ctr.y.value()));
            }
            if (m_snapTarget == v || (v == toolVertex && !figure)) {
                setColor(BoardWinUtil::vertexColor(v));
                drawChevrons(int(v->x().value()), int(v->y().value()));
            }
            drawVertexMarks(c, v);
        }
        if (c->canTilt() && m_showTilt) {
            int x, y, w, h;
            c->dimensions(&x, &y, &w, &h);
            drawTiltQuad(x + w / 2.0f, y + h / 2.0f, 1, float(w), float(h), c->hTilt, c->vTilt);
        }
        setColor(White);
        setLineType(Solid);
        drawPath(c);
        // The figure in progress: what the tool would add from its last
        // point (a circle or an oval has only its centre so far).
        if (c == figure) {
            if (!lastOutline)
                lastOutline = c->vertices().value(0);
            if (lastOutline)
                drawToolPreview(lastOutline);
        }
        if (!m_visible[size_t(face)])
            return;
        // The spans from the carving to the nearest reference lines, unless
        // an attachment already fixes the carving along that axis.
        bool xMarker = true, yMarker = true;
        std::array<AdvAttach, 2>& adv = m_advAttach[c];
        adv = {};
        for (Vertex* v : c->vertices()) {
            if ((v->type() == Vertex::Placed) != rout)
                continue;
            drawAttachments(board, v, &xMarker, &yMarker);
            if (v->centerPt())
                drawAttachments(board, v->centerPt(), &xMarker, &yMarker);
            if (v->type() == Vertex::Outline || v->type() == Vertex::Midpoint || v->type() == Vertex::Reference) {
                if (xMarker)
                    advAttach(v, 1, &adv[0]);
                if (yMarker)
                    advAttach(v, 2, &adv[1]);
            }
            // Length labels of straight segments of vector outlines.
            if (c->type != Carving::VectorOutline || v->type() != Vertex::Outline || v->form() != Vertex::LineForm
                || !v->next())
                continue;
            Vertex* w = v->next(Vertex::Outline);
            if (!w)
                continue;
            DistanceCons* length = BoardWinUtil::distConstraint(v, w, BoardWinUtil::LengthCons);
            double value;
            if (length) {
                value = length->val(2)->value.value() / u;
            } else {
                const double dx = w->x().value() - v->x().value(), dy = w->y().value() - v->y().value();
                value = std::sqrt(dx * dx + dy * dy) / u;
            }
            const int mx = int((v->x().value() + w->x().value()) / 2), my = int((v->y().value() + w->y().value()) / 2);
            drawLabel(labelFont(), length && length->val(2)->readOnly ? QColor(Qt::yellow) : QColor(Qt::blue),
                      BoardWinUtil::fmtLabel(length ? length->val(2) : nullptr, value, 3), mx, my, 0,
                      PickLengthLabel, v);
        }
        if (!labelsWanted())
            return;
        if (xMarker && adv[0].edge)
            drawAttachment(adv[0].vertex, adv[0].edge, 1, PickAdvAttachX, c, Green, QString());
        if (yMarker && adv[1].edge)
            drawAttachment(adv[1].vertex, adv[1].edge, 2, PickAdvAttachY, c, Green, QString());
    });
}

BoardWin::AdvAttach BoardWin::advancedAttachment(Carving* carving, int axis) const
{
    const auto it = m_advAttach.constFind(carving);
    if (it == m_advAttach.constEnd() || (axis != 1 && axis != 2))
        return AdvAttach();
    return (*it)[size_t(axis - 1)];
}

bool BoardWin::advAttach(Vertex* v, int axis, AdvAttach* best) const
{
    auto* carving = dynamic_cast<Carving*>(v->owner());
    ConsPoint* edge = nullptr;
    Dim d = 0.0;
    if (!carving || !BoardWinUtil::closestEdge(carving->board(), int(carving->face()), v->x(), v->y(), axis, &edge, &d))
        return false;
    if (best->edge) {
        const double mine = std::fabs(d.value()), theirs = std::fabs(best->distance.value());
        if (!(mine < theirs)) {
            if (!d.isEqual(best->distance))
                return false;
            // A tie goes to a constrainable or reference point over an
            // outline point.
            const bool mineFirm = v->type() == Vertex::Midpoint || v->type() == Vertex::Reference;
            if (!(mineFirm && best->vertex && best->vertex->type() == Vertex::Outline))
                return false;
        }
    }
    best->vertex = v;
    best->edge = edge;
    best->distance = d;
    return true;
}

void BoardWin::drawVertexMarks(Carving* c, Vertex* v)
{
    const double s = glScale();
    // The box of a sine or spiral segment: its edges set the amplitude and
    // the wavelength when dragged.
    if (v->form() == Vertex::SineForm || v->form() == Vertex::SpiralForm) {
        double x0, y0, x1, y1;
        VertexPath* path = v->path();
        if (path && path->bounds(&x0, &y0, &x1, &y1)) {
            const int l = roundAway(x0), r = roundAway(x1), b = roundAway(y0), t = roundAway(y1);
            setColor(Yellow);
            drawLine(1.5f, l, b, 0, r, b, 0, Solid);
            drawLine(1.5f, r, b, 0, r, t, 0, Solid);
            drawLine(1.5f, r, t, 0, l, t, 0, Solid);
            drawLine(1.5f, l, t, 0, l, b, 0, Solid);
            const float w = float(1.5 / s);
            pickLine(w, float(l), float(b), 0, float(r), float(b), 0, PickBoxBottom, v, m_faceMatrix);
            pickLine(w, float(r), float(b), 0, float(r), float(t), 0, PickBoxRight, v, m_faceMatrix);
            pickLine(w, float(r), float(t), 0, float(l), float(t), 0, PickBoxTop, v, m_faceMatrix);
            pickLine(w, float(l), float(t), 0, float(l), float(b), 0, PickBoxLeft, v, m_faceMatrix);
        }
    }
    // A bar beside a segment that is exactly level or upright.
    if (v->form() != Vertex::LineForm || c->type != Carving::VectorOutline || v->intersect() == Vertex::Smooth)
        return;
    Vertex* w = v->next(Vertex::Outline);
    if (!w)
        return;
    const bool level = v->isHorizontal(), upright = v->isVertical();
    if (!level && !upright)
        return;
    const int half = roundAway(10 / s), off = std::min(roundAway(25 / s), 25);
    const int mx = roundAway((v->x().value() + w->x().value()) / 2),
              my = roundAway((v->y().value() + w->y().value()) / 2);
    setColor(White);
    if (level) {
        const int y = w->x().value() > v->x().value() ? my - off : my + off;
        drawLine(1.5f, mx - half, y, 0, mx + half, y, 0, Solid);
    } else {
        const int x = w->y().value() > v->y().value() ? mx + off : mx - off;
        drawLine(1.5f, x, my - half, 0, x, my + half, 0, Solid);
    }
}

void BoardWin::drawToolPreview(Vertex* v)
{
    if (!m_input)
        return;
    const BoardPixel& m = m_input->hoverPixel();
    const int mx = roundAway(m.x.value()), my = roundAway(m.y.value());
    const int vx = roundAway(v->x().value()), vy = roundAway(v->y().value());
    Vertex* from = m_input->extendVertex() ? m_input->extendVertex() : v;
    const int fx = roundAway(from->x().value()), fy = roundAway(from->y().value());
    int dx = mx - vx, dy = my - vy;
    setColor(White);
    setLineType(Solid);
    switch (currentTool()) {
    case 11: // square
    case 12: // rectangle
        if (currentTool() == 11) {
            const int side = std::max(std::abs(dx), std::abs(dy));
            dx = dx < 0 ? -side : side;
            dy = dy < 0 ? -side : side;
        }
        drawLine(1.5f, vx, vy, 0, vx + dx, vy, 0, Solid);
        drawLine(1.5f, vx + dx, vy, 0, vx + dx, vy + dy, 0, Solid);
        drawLine(1.5f, vx + dx, vy + dy, 0, vx, vy + dy, 0, Solid);
        drawLine(1.5f, vx, vy + dy, 0, vx, vy, 0, Solid);
        break;
    case 13: { // circle
        const int r = roundAway(std::sqrt(double(dx) * dx + double(dy) * dy));
        drawEllipse(1.5f, vx, vy, 0, r, r, Solid);
        break;
    }
    case 14: // oval
        drawEllipse(1.5f, vx, vy, 0, std::abs(dx), std::abs(dy), Solid);
        break;
    case 20: { // arc
        double cx = 0, cy = 0;
        const int way = from->getCenterForTangentArc(mx, my, &cx, &cy, false);
        if (way == 1) {
            drawArc(Dim(mx), Dim(my), Dim(cx), Dim(cy), fx, fy, 0, 1.5f, Solid);
        } else if (way == -1) {
            drawArc(Dim(fx), Dim(fy), Dim(cx), Dim(cy), mx, my, 0, 1.5f, Solid);
        } else if (m_board
                   && from->getCenterForFreeArc(mx, my, m_board->faceWidth(0), m_board->faceHeight(0), &cx, &cy)) {
            drawArc(Dim(fx), Dim(fy), Dim(cx), Dim(cy), mx, my, 0, 1.5f, Solid);
        }
        break;
    }
    default:
        drawLine(1.5f, fx, fy, 0, mx, my, 0, Solid);
        break;
    }
}

void BoardWin::drawAttachment(ConsPoint* a, ConsPoint* b, int axis, int pickKind, void* pickData, Color colour,
                              const QString& text)
{
    if (!a || !b)
        return;
    const Dim tx = axis == 2 ? a->x : b->x, ty = axis == 1 ? a->y : b->y;
    QString label = text;
    if (label.isEmpty()) {
        double d = BoardWinUtil::attachDist(a, b, axis, m_board && m_board->upm > 0 ? m_board->upm : 1);
        if (pickKind != PickAttachLabel)
            d = std::fabs(d);
        label = BoardWinUtil::fmtFloat(d, 3);
    }
    drawSpan(a->x, a->y, tx, ty, colour, label, BoardWinUtil::AlignEnd, pickKind, pickData);
}

void BoardWin::drawAttachments(Board* board, ConsPoint* p, bool* xMarker, bool* yMarker)
{
    if (!p)
        return;
    const double u = board && board->upm > 0 ? board->upm : 1;
    const bool labels = labelsWanted();
    for (int i = 0; i < p->constraints.count(); ++i) {
        Constraint* k = p->constraints.at(i);
        if (!k || !k->active || k->kind != Constraint::Distance)
            continue;
        auto* d = static_cast<DistanceCons*>(k);
        ConsValue* value = d->val(2);
        if (!value->readOnly && value->name.isEmpty())
            continue;
        if (!d->point(0)->readOnly && !d->point(1)->readOnly)
            continue;
        if (d->axis == Constraint::X)
            *xMarker = false;
        else if (d->axis == Constraint::Y)
            *yMarker = false;
        if (!labels)
            continue;
        ConsPoint* other = d->point(0) == p ? d->point(1) : d->point(0);
        drawAttachment(p, other, int(d->axis), PickAttachLabel, d, value->readOnly ? Yellow : Green,
                       BoardWinUtil::fmtLabel(value, value->value.value() / u, 3));
    }
}

void BoardWin::drawCornerAngles(Board* board, int face)
{
    if (!labelsWanted() || board->trajectoryBoard)
        return;
    const float s = glScale();
    forLeaves(board->nodes(Face(face)), [&](Carving* c) {
        if (!c->isSelected() || c->type != Carving::VectorOutline)
            return;
        for (Vertex* v : c->vertices()) {
            if (v->type() != Vertex::Outline || v->form() != Vertex::LineForm || v->intersect() != Vertex::Corner)
                continue;
            Vertex *prev = nullptr, *next = nullptr;
            v->findPeers(&prev, &next);
            if (!prev || !next || prev->form() != Vertex::LineForm || prev->intersect() == Vertex::Smooth
                || next->intersect() == Vertex::Smooth)
                continue;
            AngleCons* cons = BoardWinUtil::angleConstraint(prev, v, next);
            ConsPoint* a = prev;
            ConsPoint* b = next;
            double angle;
            if (cons) {
                angle = cons->val(3)->value.value();
                a = cons->point(0);
                b = cons->point(2);
            } else {
                angle = AngleCons::angle(prev, v, next).value();
                if (angle > 180)
                    angle = 360 - angle;
            }
            setColor(cons && cons->val(3)->readOnly ? Yellow : Green);
            const float vx = float(v->x().value()), vy = float(v->y().value());
            Point3d<float> first(float(a->x.value()) - vx, float(a->y.value()) - vy, 0);
            Point3d<float> second(float(b->x.value()) - vx, float(b->y.value()) - vy, 0);
            float lx = 0, ly = 0;
            drawAngle(lx, ly, 1, vx, vy, 0, 20 / s, first, second, Solid, cons == nullptr);
            if (m_visible[size_t(face)])
                drawAngleLabel(lx, ly, BoardWinUtil::fmtLabel(cons ? cons->val(3) : nullptr, angle, 1), v);
        }
    });
}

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
    static const Color colours[referenceCurveCount] = {Red, Green, Yellow, Black};
    for (size_t i = 0; i < m_referenceCurves.size(); ++i) {
        const SmCompositeCurve* curves = m_referenceCurves[i].get();
        if (!curves || curves->getNumberOfCurves() == 0)
            continue;
        endDraw();
        setColor(colours[i]);
        GLDrawSink sink(*this);
        for (unsigned k = 0; k < curves->getNumberOfCurves(); ++k) {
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
    const float s = glScale(), D = 10 / s, size = 5 / s;
    const float xm = (b.x1 + b.x2) / 2.0f, ym = (b.y1 + b.y2) / 2.0f;
    const float pos[8][2] = {{xm, b.y1 - D},     {b.x2 + D, b.y1 - D}, {b.x2 + D, ym}, {b.x2 + D, b.y2 + D},
                             {xm, b.y2 + D},     {b.x1 - D, b.y2 + D}, {b.x1 - D, ym}, {b.x1 - D, b.y1 - D}};
    for (int i = 0; i < 8; ++i)
        drawHandle(size, pos[i][0], pos[i][1], 0, 45 * i, PickGroupHandle,
                   reinterpret_cast<void*>(std::intptr_t(45 * i)), m_faceMatrix);
}

void BoardWin::drawHandles(Board* board, int face)
{
    const bool rout = currentTool() == 17;
    const float s = glScale();
    const double u = board->upm > 0 ? board->upm : 1;
    forLeaves(board->nodes(Face(face)), [&](Carving* c) {
        if (!c->isSelected())
            return;
        for (Vertex* v : c->vertices()) {
            if ((v->type() == Vertex::Placed) != rout)
                continue;
            if (m_hideConnected && !(v->type() == Vertex::Outline && (!v->prev() || !v->next())))
                continue;
            const float x = float(v->x().value()), y = float(v->y().value());
            const float radius = (v->type() == Vertex::Midpoint || v->type() == Vertex::Reference) ? 4 / s : 5 / s;
            endDraw();
            setColor(BoardWinUtil::vertexColor(v));
            drawSphere(radius, x, y, 0);
            pickSphere(radius, x, y, 0, PickVertex, v, m_faceMatrix);
            Dim mx, my;
            if (v->form() == Vertex::ArcForm && v->arcMidpoint(&mx, &my)) {
                setColor(Green);
                drawSphere(4 / s, float(mx.value()), float(my.value()), 0);
                pickSphere(4 / s, float(mx.value()), float(my.value()), 0, PickArcMid, v, m_faceMatrix);
                if (v->hasCenter() && m_visible[size_t(face)])
                    drawLabel(labelFont(), v->radiusFixed() ? QColor(Qt::yellow) : QColor(Qt::blue),
                              QStringLiteral("R=") + BoardWinUtil::fmtFloat(v->radius().value() / u, 3),
                              int(mx.value()), int(my.value()), 0, PickRadiusLabel, v);
            }
            if (m_controlPoints)
                drawControlPoints(v);
            if (v->intersect() == Vertex::Tangent && m_visible[size_t(face)])
                drawLabel(labelFont(), QColor(Qt::yellow), QStringLiteral("T"), int(x), int(y), 0, PickLabel,
                          nullptr);
        }
    });
}

void BoardWin::drawControlPoints(Vertex* v)
{
    const float s = glScale();
    const float vx = float(v->x().value()), vy = float(v->y().value());
    const auto show = [&](double x, double y, int kind) {
        if (Dim(x - vx).isEqual(Dim(0.0)) && Dim(y - vy).isEqual(Dim(0.0)))
            return;
        endDraw();
        setColor(LightBlue);
        drawSphere(4 / s, float(x), float(y), 0);
        pickSphere(4 / s, float(x), float(y), 0, kind, v, m_faceMatrix);
        setColor(Black);
        drawLine(2, roundAway(vx), roundAway(vy), 0, roundAway(x), roundAway(y), 0, Dotted);
    };
    double x, y;
    if (v->form() == Vertex::BezierForm) {
        v->getNextBezierControlPoint(x, y);
        show(x, y, PickNextControl);
    }
    Vertex* prev = v->prev(Vertex::Outline);
    if (prev && prev->form() == Vertex::BezierForm) {
        v->getPrevBezierControlPoint(x, y);
        show(x, y, PickPrevControl);
    }
}

void BoardWin::drawPath(Carving* c)
{
    const bool rout = currentTool() == 17 && c->first(Vertex::Placed) != nullptr;
    SmPath* outline = c->getSmPath();
    if (!outline) {
        // Outlines of vector patterns live in the pattern the render placed
        // on the face, not in a curve of the carving.
        const bool vectorData = (c->type == Carving::ReliefPattern && c->pattern.data && c->pattern.data->splines)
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
    PathList list = c->paths();
    for (int i = 0; i < list.count(); ++i) {
        Path* p = list.at(i);
        if (!p)
            continue;
        bool solid = false, dashed = false;
        toolPathSwitches(c, c->cut, &solid, &dashed);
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
        reachPlaced(x0, y0);
        double walked = 0, x, y;
        bool moved = false;
        while (it.next(x, y)) {
            const double step = std::hypot(x - x0, y - y0);
            if (solid || (dashed && (long long)(walked * s / perInch * 16) % 2 == 0))
                drawLine(1.5f, roundAway(x0), roundAway(y0), 0, roundAway(x), roundAway(y), 0, Solid);
            walked += step;
            moved = moved || step > 0;
            x0 = x;
            y0 = y;
            reachPlaced(x, y);
        }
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
        x0 = x;
        y0 = y;
    }
}

void BoardWin::drawChevrons(int x, int y)
{
    const int c = int(5 / glScale() + 0.5), d = 2 * c;
    drawLine(1.5f, x + d, y - c, 0, x + c, y, 0, Solid);
    drawLine(1.5f, x + d, y + c, 0, x + c, y, 0, Solid);
    drawLine(1.5f, x - d, y - c, 0, x - c, y, 0, Solid);
    drawLine(1.5f, x - d, y + c, 0, x - c, y, 0, Solid);
    drawLine(1.5f, x - c, y - d, 0, x, y - c, 0, Solid);
    drawLine(1.5f, x + c, y - d, 0, x, y - c, 0, Solid);
    drawLine(1.5f, x - c, y + d, 0, x, y + c, 0, Solid);
    drawLine(1.5f, x + c, y + d, 0, x, y + c, 0, Solid);
}

void BoardWin::drawSpan(Dim x1, Dim y1, Dim x2, Dim y2, Color colour, const QString& text, TextAlign align,
                        int pickKind, void* pickData)
{
    int tw = 0, th = 0;
    if (!text.isEmpty() && m_labelFonts[0]) {
        tw = int(m_labelFonts[0]->width(text, 1));
        th = m_labelFonts[0]->glyphHeight();
    } else if (!text.isEmpty()) {
        const QFontMetrics fm(labelFont());
        tw = fm.horizontalAdvance(text);
        th = fm.height();
    }
    const BoardWinUtil::SpanLayout l =
        BoardWinUtil::spanLayout(x1.value(), y1.value(), x2.value(), y2.value(), glScale(), tw, th, align);
    setColor(colour);
    drawLine(2, l.x1, l.y1, 0, l.x2, l.y2, 0, Solid);
    drawLine(2, l.x1, l.y1, 0, l.x1 + l.p.x(), l.y1 + l.p.y(), 0, Solid);
    drawLine(2, l.x1, l.y1, 0, l.x1 + l.q.x(), l.y1 + l.q.y(), 0, Solid);
    drawLine(2, l.x2, l.y2, 0, l.x2 - l.p.x(), l.y2 - l.p.y(), 0, Solid);
    drawLine(2, l.x2, l.y2, 0, l.x2 - l.q.x(), l.y2 - l.q.y(), 0, Solid);
    if (text.isEmpty())
        return;
    drawLabel(labelFont(), colour == Green ? QColor(Qt::green) : QColor(Qt::yellow), text, l.labelX, l.labelY, 1,
              pickKind, pickData);
}

void BoardWin::drawAngleLabel(float x, float y, const QString& text, Vertex* v)
{
    drawLabel(labelFont(), qcolor(currentColor()), text, int(x), int(y), 0, PickAngleLabel, v);
}
