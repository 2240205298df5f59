/*
 * Shows one board in an OpenGL view and ties it to its document, its input and its host. setBoard
 * hands the board to a DocumentController, whose signals bring redraws and notices, and
 * releaseBoard takes it out again. Mouse positions go through mapCoord, which picks the scene and
 * returns the face, the point on it and the handle hit; BoardInput acts on that result and the
 * status line describes it. The selected board and face are kept beside the shown board, so both
 * must be cleared when the board goes.
 */
#include "views/board/BoardWin.h"
#include "views/gl/GLFont.h"

#include "curves/SmCompositeCurve.h"
#include "curves/SmCurve.h"
#include "curves/path/SmPath.h"
#include "geometry/solver/Constraint.h"
#include "foundation/settings/QelSettings.h"
#include "foundation/undo/Undo.h"
#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/carving/Carving.h"
#include "model/cut/Cut.h"
#include "model/document/DocumentController.h"
#include "relief/vector/SplineData.h"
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

// The minimum of a face's depths that are not cut through (0 without any).
int smallestDepth(const Board* board, int face)
{
    // Reads the depth rows directly, so the board must have its maps; statusText tests that first.
    // The whole face is scanned on each call, so the cost grows with its area.
    const int w = board->faceWidth(face), h = board->faceHeight(face);
    int best = INT_MAX;
    for (int y = 0; y < h; ++y) {
        const int16_t* row = board->depthRow(Face(face), y);
        for (int x = 0; x < w; ++x)
            if (row[x] >= 0 && row[x] < best)
                best = row[x];
    }
    // INT_MAX still standing means that no depth counted, for a face of no size or one cut through
    // everywhere.
    return best == INT_MAX ? 0 : best;
}

} // namespace

void BoardCanvas::GroupBox::add(Carving* c, Board* b, int f)
{
    // The first carving fixes the board and face of the box; later ones from elsewhere are ignored
    // without notice.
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
        // The box grows to hold both. A carving at (10, 10) of 20 by 20 and one at (25, 5) of 10
        // by 10 give the corners (10, 5) and (35, 30).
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
    // Taken down by hand in this order while the window's other members still exist: the commands,
    // which were built on this window, then the document with the board it owns, then the input.
    delete m_commands;
    m_commands = nullptr;
    m_document.reset();
    m_input.reset();
}

CanvasCommands* BoardWin::commands()
{
    // Made on first use and owned by the window; callers must not delete it.
    if (!m_commands)
        m_commands = new CanvasCommands(this);
    return m_commands;
}

CanvasInputControl* BoardWin::inputControl()
{
    return m_input.get();
}

GLWin* BoardWin::secondView() const
{
    return m_host ? m_host->secondView() : nullptr;
}

// ---------------------------------------------------------------- board

Board* BoardWin::releaseBoard()
{
    if (!m_board)
        return nullptr;
    // The board passes to the caller, who must delete it. It has to leave the document before the
    // reset below, which would otherwise delete it.
    Board* board = m_document ? m_document->takeBoard().release() : m_board;
    m_document.reset();
    // The selection and the group box are cleared only if they refer to this board, as they may
    // belong to another.
    if (m_selBoard == m_board)
        m_selBoard = nullptr;
    if (m_groupBox.board == m_board)
        m_groupBox.clear();
    m_board = nullptr;
    // -1 stands for no known select state, so the next board's state counts as a change.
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
    // The old board is deleted with its document below, so pointers to it are dropped first.
    // Passing null therefore deletes the shown board, while releaseBoard hands it over.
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
        // From here the document owns the board and m_board is a plain pointer to it. The
        // connections end with the document, so replacing it needs no disconnect.
        m_document = std::make_unique<DocumentController>(std::unique_ptr<Board>(board));
        connect(m_document.get(), &DocumentController::renderFinished, this, &BoardWin::documentRendered);
        connect(m_document.get(), &DocumentController::selectionChanged, this,
                &BoardWin::documentSelectionChanged);
        connect(m_document.get(), &DocumentController::noticesRaised, this, &BoardWin::showNotices);
        if (board->hasTracingImage) {
            m_texturePixmap = std::make_unique<QPixmap>(QPixmap::fromImage(board->tracingImage));
            m_textureReload = true;
        }
    }
    m_lastSelection = -1;
    m_drawnSelection = -1;
    // Without tracking, Qt reports moves only while a button is held, and the hover point and
    // cursor would not follow the mouse.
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
    // A visible view is drawn at once; a hidden one merely notes that a draw is due.
    if (isVisible())
        updateGL();
    else
        scheduleDraw();
}

void BoardWin::documentSelectionChanged()
{
    // A selection that is already on the screen needs no second draw.
    if (m_board && m_board->selectState != m_drawnSelection)
        scheduleDraw();
}

void BoardWin::showNotices(const Notices& notices)
{
    for (const Notice& n : notices)
        showNotice(n, window());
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
    // On a missing path or an image that fails to load, the former texture and its name both stay,
    // so the two remain a pair.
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
    // The host's setting overrides the view's own, which counts only without a host. A board with
    // co2Car set shows its labels either way.
    const bool on = m_host ? m_host->labelsOn() : m_labels;
    return on || (m_board && m_board->co2Car);
}

// ---------------------------------------------------------------- options

BoardWin::RenderQuality BoardWin::qualityForEntry(int entry)
{
    // The entries do not run from coarse to fine: 0 is Normal and 1 is Low. A number outside the
    // table gives Normal.
    static const RenderQuality table[] = {Normal, Low, High, Best};
    return entry >= 0 && entry < 4 ? table[entry] : Normal;
}

int BoardWin::fastStepFor(RenderQuality quality)
{
    // A larger step is coarser: Low takes 5, Normal 3, High 2 and Best 1.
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
    // The quality changes just the fast step. With Best both steps are 1.
    setGoodStepSize(1);
}

void BoardWin::setOptions(const Options& o)
{
    enableTexture(o.texture);
    // Read before the projection is switched, so that the view is reset below only when it really
    // changed; other options leave the user's zoom and position alone.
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
    // The mirror of setOptions: a new option must be added to both, or it is lost when the options
    // are read and set again. Perspective is stored as its opposite, isOrtho.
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
    // Each case turns its face to where the front face lies, so 0 needs no turn. The numbers are
    // those of faceName: 1 top, 2 left, 3 rear, 4 bottom, 5 right.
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
    // Puts the middle of the board at the origin. With W at 101 the shift is -50, so column 0 lies
    // at -50 and column 100 at 50. The shift in y is positive because the rows are negated below:
    // row 0 lies at the top.
    m = glm4::multiply(m, glm4::translation((1 - W) / 2, (H - 1) / 2, (D - 1) / 2));
    // Face rows run toward negative y.
    for (int i = 4; i < 8; ++i)
        m[size_t(i)] = -m[size_t(i)];
    return m;
}

void BoardWin::boardRect(const GlMat& view, float tx, float ty, float tz, const Quat& rotation, double* minX,
                         double* maxX, double* minY, double* maxY)
{
    // m_board must not be null, and m_projection and m_viewport must already be set, as objectRect
    // does before its call.
    const GlMat m = glm4::multiply(view, calcFaceMatrix(m_board, 0, tx, ty, tz, rotation));
    const int W = m_board->faceWidth(0), H = m_board->faceHeight(0), D = m_board->faceThickness(0);
    bool first = true;
    for (int i = 0; i < 8; ++i) {
        // The three bits of i pick a corner: i = 5 gives the right side, the first row and the
        // back. Depth runs toward negative z.
        const double x = (i & 1) ? W - 1 : 0, y = (i & 2) ? H - 1 : 0, z = (i & 4) ? -(D - 1) : 0;
        double wx, wy, wz;
        glm4::project(x, y, z, m.data(), m_projection.data(), m_viewport, &wx, &wy, &wz);
        // The first corner sets all four results, so the values the caller passed in do not
        // matter.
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
    // Without a board or its maps the result is an empty rectangle, the same as Qt's default one.
    if (!m_board || !m_board->hasMaps())
        return QRect(QPoint(0, 0), QPoint(-1, -1));
    syncViewport();
    m_projection = projectionFor(m_viewport[2], m_viewport[3], &m_eyeDistance, &m_near, &m_far);
    const GlMat view = viewMatrix(scale, panX, panY, true);
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    boardRect(view, 0, 0, 0, Quat(), &minX, &maxX, &minY, &maxY);
    const int vh = m_viewport[3];
    // OpenGL counts y from the bottom and Qt from the top, so the largest y becomes the upper
    // edge. In a viewport 600 high, a y of 500 turns into row 99.
    return QRect(QPoint(roundAway(minX), vh - roundAway(maxY) - 1), QPoint(roundAway(maxX), vh - roundAway(minY) - 1));
}

ObjectPoint BoardWin::objectCoord(int x, int y)
{
    const BoardPixel p = mapCoord(x, y);
    // Off the board a default ObjectPoint is returned. Otherwise the fractions are dropped, so
    // 12.7 becomes column 12.
    if (p.face < 0)
        return ObjectPoint{};
    return ObjectPoint{p.face, int(p.x.value()), int(p.y.value()), true};
}

BoardPixel BoardWin::mapCoord(int x, int y, Board* board, int face)
{
    BoardPixel r;
    r.screenX = x;
    r.screenY = y;
    // hits() and picks() are read as this pick left them. pickIndex in the result is an index into
    // picks(), so it should be used before another pick is made.
    pick(x, y);
    int vertexHit = -1, otherHit = -1, edgeHit = -1, bundleHit = -1;
    bool haveFallback = false;
    int fallbackFace = -1;
    double fallbackX = 0, fallbackY = 0;
    for (const Hit& hit : hits()) {
        const PickRecord& rec = picks()[size_t(hit.index)];
        switch (rec.id) {
        case PickFace: {
            // A face's record carries a number in place of a pointer: its low four bits are the
            // face, so 3 and 19 both mean face 3. Values from 256 up are passed over.
            const auto data = reinterpret_cast<std::intptr_t>(rec.data);
            if (data >= 256 || !m_board)
                break;
            const int f = int(data & 15);
            if (f >= faceCount)
                break;
            const double px = hit.point.x, py = hit.point.y;
            const int W = m_board->faceWidth(f), H = m_board->faceHeight(f);
            const bool inside = px >= 0 && px < W && py >= 0 && py < H;
            // Solid means a visible face with wood at this pixel; a negative depth is cut through.
            // The tests before depthRow keep the row and column within the map.
            const bool solid = inside && m_visible[size_t(f)] && m_board->hasMaps()
                               && m_board->depthRow(Face(f), int(py))[int(px)] >= 0;
            const bool requested = board == m_board;
            // Without a request the first solid hit wins, so a look through a hole finds the face
            // behind it. For a requested board a cut through spot counts as well, and its
            // requested face replaces any earlier hit, even with the point outside the face, as at
            // x = -5.
            if ((r.face < 0 && solid) || (requested && r.board != board && inside) || (requested && f == face)) {
                r.board = m_board;
                r.face = f;
                r.x = px;
                r.y = py;
            } else if (inside && !solid && !haveFallback) {
                // The first spot that is hidden or cut through is remembered, and used after the
                // loop only if neither a solid face nor a handle was hit.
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
            // The first point hit is kept unless a later one belongs to an outline vertex, which
            // takes its place. The other kinds below keep their last hit instead.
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
    // Points come before other marks, then box edges, then bundles, so a small handle is not lost
    // behind a larger one. With otherHit 7 and edgeHit 3 the result is 7; with no hit it is -1.
    r.pickIndex = vertexHit >= 0 ? vertexHit : otherHit >= 0 ? otherHit : edgeHit >= 0 ? edgeHit : bundleHit;
    if (r.face < 0 && r.pickIndex < 0 && haveFallback) {
        r.board = m_board;
        r.face = fallbackFace;
        r.x = fallbackX;
        r.y = fallbackY;
    }
    // A lookup for a given board leaves the status line alone; only a free one reports the place,
    // or clears the line off the board.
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
    // Kept in a local variable because the format calls take a bare pointer into it; a temporary
    // would be gone by then.
    const QByteArray name = board->name.toUtf8();
    const char* unit = board->measureSystem == Centimeters ? " cm" : "\"";
    // A measure of zero or less is replaced by 1, as the lengths below are divided by it.
    const double u = board->upm > 0 ? board->upm : 1;
    const int f = at.face;
    // The point may lie beyond the face, so the lookups use a clamped place while the text shows
    // the true one. The inner max keeps the bounds of clamp in order on a face of no width.
    const int cx = std::clamp(int(at.x.value()), 0, std::max(0, board->faceWidth(f) - 1));
    const int cy = std::clamp(int(at.y.value()), 0, std::max(0, board->faceHeight(f) - 1));
    QString object;
    // A path within one unit is named before a carving that covers the place, so that thin lines
    // can be found on top of an area.
    Carving* c = board->pathAt(Face(f), cx, cy, 1, true);
    if (!c)
        c = board->carvingAt(Face(f), cx, cy);
    if (c) {
        if (isReliefKind(c->type))
            object = QStringLiteral("  [Pattern: ") + c->pattern.name + QLatin1Char(']');
        else
            object = QStringLiteral("  [Carving: ") + c->displayName() + QLatin1Char(']');
    }
    const QByteArray obj = object.toUtf8();
    const double x = at.x.value() / u, y = at.y.value() / u;
    if (!board->rotary) {
        // Depths are stored in sixteenths of a board unit: a depth of 800 with upm at 100 is 800 /
        // 1600, shown as 0.500.
        const double depth = board->hasMaps() ? board->depthRow(Face(f), cy)[cx] / (u * 16) : 0.0;
        return QString::asprintf("%s %s: %.3f%s x %.3f%s x %.3f%s %s", name.constData(), faceName(f), x, unit, y,
                                 unit, depth, unit, obj.constData());
    }
    const double D = board->faceThickness(0);
    // On a rotary board the thickness acts as the radius. With D at 100 and a deepest cut of 160,
    // t is 100 - 10 = 90, and the text shows twice that, divided by u. t comes from the deepest
    // point of the row and m from the shallowest.
    const double t = D - board->maxZRowDepth(cy) / 16.0;
    const double m = D - board->minZRowDepth(cy) / 16.0;
    QString text;
    if (t != m)
        text = QString::asprintf("%s %s: %.3f%s x %.3f%s : Dia. [%.3f - %.3f]%s %s", name.constData(), faceName(f),
                                 x, unit, y, unit, 2 * t / u, 2 * m / u, unit, obj.constData());
    else
        text = QString::asprintf("%s %s: %.3f%s x %.3f%s : Dia. %.3f%s %s", name.constData(), faceName(f), x, unit,
                                 y, unit, 2 * t / u, unit, obj.constData());
    // The stock has to cover the highest wood left on the whole face. With D at 100 and a smallest
    // depth of 32, that is (100 - 2) * 2 = 196 board units.
    const double lowest = board->hasMaps() ? smallestDepth(board, 0) : 0;
    text += QString::asprintf(" Req. Dia.: %.3f%s", (D - lowest / 16) * 2 / u, unit);
    return text;
}

bool BoardWin::selFace(Board** board, int* face) const
{
    // m_selBoard may outlast its last selected carving, so the count is tested too. When the
    // result is false, board and face are left untouched.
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
    // trackball() is not const, hence the cast; the rotation is merely read. Element 10 tells
    // whether the front still points toward the viewer, so the answer is 0 or 3 and never an edge.
    GLWin* self = const_cast<BoardWin*>(this);
    *face = self->trackball().matrix()[10] >= 0 ? 0 : 3;
    return true;
}

void BoardWin::squareBoard()
{
    Quat r = trackball().rotation();
    // Collects the 24 rotations that leave a box square to the axes, each with both signs: 8 with
    // a single component, 16 with four halves and 24 with two components. As q and -q are the same
    // rotation, having both lets the nearest one also give the shorter way round.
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
    // The steps run straight from r to t, and normalizing brings each back to a proper rotation.
    // With n at 5 four frames are drawn here and the fifth comes from the lines after the loop.
    if (n > 1) {
        const Quat step = (t - r) / n;
        for (int k = 1; k < n; ++k) {
            r += step;
            r.normalize();
            trackball().setRotation(r);
            update(false);
        }
    }
    // Set exactly, so that no rounding from the steps remains.
    trackball().setRotation(t);
    update(false);
}

// ---------------------------------------------------------------- what the input marks

void BoardWin::selectionMovedTo(Board* board, int face)
{
    if (board == m_selBoard && face == m_selFace)
        return;
    // The old face's selection is cleared before the move, which keeps the selection on one face
    // at a time.
    if (m_selBoard && m_selBoard->numSelected() > 0 && m_selFace >= 0)
        m_selBoard->clearSelected(Face(m_selFace));
    m_selBoard = board;
    m_selFace = face;
    m_lastSelection = -1;
    emit faceSelected(board, face);
}

CanvasSnap BoardWin::snapping() const
{
    // A copy of the present settings: later changes to the grid or the zoom do not reach it, so it
    // should be fetched anew for each use.
    CanvasSnap s;
    s.snapGrid = m_snapGrid;
    s.snapEdge = m_snapEdge;
    s.interval = m_snapInterval;
    s.originX = m_gridX;
    s.originY = m_gridY;
    s.viewScale = glScale();
    return s;
}

// ---------------------------------------------------------------- input (see BoardInput)

ViewObject::InputMode BoardWin::keyPress(QKeyEvent* e)
{
    // A read-only canvas leaves its keys to the view. Key releases and the mouse still reach the
    // input.
    return m_readOnly ? GLWin::keyPress(e) : m_input->keyPress(e);
}

bool BoardWin::keyRelease(QKeyEvent* e, InputMode keyMode)
{
    return m_input->keyRelease(e, keyMode);
}

ViewObject::InputMode BoardWin::mousePress(QMouseEvent* e)
{
    return m_input->mousePress(e);
}

void BoardWin::setMode(InputMode mode)
{
    m_input->setForcedMode(mode);
}

bool BoardWin::mouseMove(QMouseEvent* e, InputMode& mode, const QPoint& last)
{
    // mode is passed on by reference, so a change the input makes to it reaches the caller.
    return m_input->mouseMove(e, mode, last);
}

bool BoardWin::mouseRelease(QMouseEvent* e, InputMode mode)
{
    return m_input->mouseRelease(e, mode);
}

ViewObject::InputMode BoardWin::mouseDblPress(QMouseEvent* e)
{
    return m_input->mouseDblPress(e);
}

bool BoardWin::handleTimer(QTimerEvent* e)
{
    return m_input->handleTimer(e);
}

void BoardWin::keyButtonUpdate(int keyState)
{
    m_input->keysChanged(keyState);
}

void BoardWin::querySelect()
{
    m_input->querySelect();
}

void BoardWin::toolChanged(int)
{
    // The new tool's number is not needed, as the input asks for the current tool when it acts.
    m_input->toolChanged();
}

void BoardWin::dragEnterEvent(QDragEnterEvent* e)
{
    m_input->dragEnter(e);
}

void BoardWin::dragMoveEvent(QDragMoveEvent* e)
{
    m_input->dragMove(e);
}

void BoardWin::dropEvent(QDropEvent* e)
{
    m_input->drop(e);
}
