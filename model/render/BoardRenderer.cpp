// The board render: every face merged from its carvings, the bit brought in
// (in background tasks, or inline while compiling), cut-throughs resolved
// and the edge faces derived. A compile pass runs the same passes writing
// its cuts to the output it is handed.
#include "model/render/BoardRenderer.h"
#include "foundation/runtime/AppHooks.h"
#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/carving/Carving.h"
#include "model/render/MapOps.h"
#include "model/render/RenderOutput.h"
#include "model/render/RenderTasks.h"
#include "model/render/RenderWay.h"
#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Runs the render passes over a board and forwards the board's render calls to its engine.
// render() and compile() both go through runPass(), which empties the maps, renders the faces,
// then joins cut-throughs and derives the edges. The passes share the plan and the board's maps,
// so older tasks must have ended before a pass writes there. Interactively, stamps and bit work
// are chained behind a tail task and closed by an end task, while a synchronous render keeps its
// tasks and runs them before returning. A compile works inline, because its cuts depend on the
// maps as they stand at that moment.
int roundHalfAway(double v) { return int(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }

// Where an interactive pass writes its cuts: nowhere.
RenderOutput& noOutput()
{
    static NoOutput none;
    return none;
}

} // namespace

// Board::renderer() casts the board's engine to BoardRenderer without a check, so an engine of
// another type made here would break the forwarding calls below.
std::unique_ptr<RenderEngine> makeRenderEngine(Board& board) { return std::make_unique<BoardRenderer>(board); }

BoardRenderer::BoardRenderer(Board& board) : m_board(board) {}

BoardRenderer::~BoardRenderer()
{
    // The tail task calls back into this object, so the tasks have to end before the members go.
    // Kept tasks were not submitted and are deleted separately.
    cancelTasks();
    m_tasks.clear();
    discardKeptTasks();
}

void BoardRenderer::stopTasks(bool discardKept)
{
    cancelTasks();
    m_tasks.clear();
    if (discardKept)
        discardKeptTasks();
}

void BoardRenderer::submitRenderTask(OfflineTask* task)
{
    // In the synchronous case the raw pointer is owned here until runKeptTasks() runs and deletes
    // it or discardKeptTasks() drops it.
    if (m_board.synchronousRender)
        m_inlineTasks.push_back(task);
    else
        task->submit();
}

void BoardRenderer::discardKeptTasks()
{
    for (OfflineTask* t : m_inlineTasks)
        delete t;
    m_inlineTasks.clear();
}

void BoardRenderer::render()
{
    // Raised before the pass, so that the end task, which is given this number, can be told from
    // one of an earlier render. A compile leaves it alone.
    ++m_generation;
    RenderPass pass(*this, m_plan, noOutput(), false, false);
    runPass(pass);
}

void BoardRenderer::compile(RenderOutput& out, bool multiBit)
{
    RenderPass pass(*this, m_plan, out, true, multiBit);
    // For code that asks compilePassRunning() because it does not hold the pass itself.
    m_compiling = true;
    runPass(pass);
    m_compiling = false;
}

void BoardRenderer::renderFace(Face face, bool noFinish, OfflineTask** chain)
{
    RenderPass pass(*this, m_plan, noOutput(), false, false);
    NoInteraction quiet;
    renderFace(pass, face, noFinish, chain);
}

int BoardRenderer::featherAbove(const RenderPass& pass) const
{
    return pass.compiling ? roundHalfAway(double(m_board.unitsPerInch) * Board::FEATHER_ABOVE) : 0;
}

void BoardRenderer::runPass(RenderPass& pass)
{
    Board& b = m_board;
    const bool compiling = pass.compiling;
    if (compiling) {
        // A compile lets running tasks finish, an interactive pass cancels them because its own
        // result replaces theirs. Either way none may still write the maps that are cleared below.
        waitTasks();
        if (!b.rotary) {
            int flags = b.checkJig();
            if (flags) {
                Notice n;
                n.kind = MessageService::Warning;
                n.title = QCoreApplication::translate("Board", "Auto-Jig");
                n.text = Board::jigWarning(flags);
                b.postNotice(n);
            }
        }
    } else {
        cancelTasks();
    }
    // Nothing in the pass may show a box or let user events reach the model.
    NoInteraction quiet;
    // Without maps no face is rendered and a compile writes no cuts, yet listeners still get
    // rendered() and the force flag is cleared, as at the normal end.
    if (!b.hasMaps()) {
        emit b.rendered();
        b.forceRender = false;
        return;
    }
    for (Face f : {TopFace, BackFace}) {
        const size_t w = size_t(b.faceWidth(f));
        inRenderBands(b.faceHeight(f), 64, [&](int from, int to) {
            // Rows 64 to 128 of a face 1000 cells wide start at cell 64000 and cover 64000 cells.
            const size_t at = size_t(from) * w, n = size_t(to - from) * w;
            std::fill_n(b.depthMap(f) + at, n, int16_t(0));
            std::fill_n(b.ownerMap(f) + at, n, uint16_t(0));
        });
    }
    for (Face f : {LongEdge1, LongEdge2, EndEdge1, EndEdge2})
        renderSurface(f);
    b.renderList(TopFace).clear();
    b.renderList(BackFace).clear();

    // An interactive render hands its stamps to a task that heads its
    // chain, so that the bit work after it finds the maps as the pass
    // would have left them.
    const bool background = !compiling && !b.synchronousRender;
    // Made before the faces, so that their tasks can be chained behind it, but submitted after
    // them, once it is settled whether it gets the stamps.
    RenderTailTask* tail =
        background ? new RenderTailTask(&m_tasks, [this](const Stamps& stamps) { renderTail(stamps); }) : nullptr;
    OfflineTask* last = tail ? static_cast<OfflineTask*>(tail) : &m_tasks;
    OfflineTask** chain = &last;
    const bool B = !b.nodes(BackFace).isEmpty();
    const bool T = !b.nodes(TopFace).isEmpty();
    auto piece = [&](Face f, int kind) { pass.out.beginPiece(f, kind); };
    // A compile pass emits its cuts in the order it makes them, reading the
    // maps as it goes: it cuts every stamp at once.
    m_keepStamps = !compiling;
    // Compiling a co2Car board takes the top first and renders both faces as soon as either has
    // carvings. Other passes take the back first and skip a face without carvings, except that a
    // rotary or scan board has its top rendered regardless.
    if (b.co2Car && compiling) {
        if (B || T) {
            piece(TopFace, 32);
            renderFace(pass, TopFace, false, chain);
        }
        if (T || B) {
            piece(BackFace, 32);
            renderFace(pass, BackFace, false, chain);
        }
    } else {
        if (B) {
            piece(BackFace, b.rotary ? 64 : 0);
            renderFace(pass, BackFace, false, chain);
        }
        if (T || b.rotary || b.scanBoard) {
            piece(TopFace, b.scanBoard ? 128 : b.rotary ? 64 : 0);
            renderFace(pass, TopFace, false, chain);
        }
    }
    m_keepStamps = false;

    // Hiding a cut-out's piece reads the carving, which only the pass may
    // do: then the faces are finished here.
    if (tail && !piecesToHide()) {
        // The exchange leaves m_stamps empty, so a later pass cannot cut these stamps again.
        tail->setStamps(std::exchange(m_stamps, Stamps()));
    } else {
        // The stamps must be in the maps before finishing, which reads the depths they leave.
        flushStamps();
        finishFaces(true);
    }
    if (!compiling && b.synchronousRender) {
        std::vector<OfflineTask*> tasks;
        // runKeptTasks() deletes the tasks, so the member is emptied first and holds no dangling
        // pointers.
        tasks.swap(m_inlineTasks);
        runKeptTasks(std::move(tasks));
        renderEnd(nullptr);
    } else if (!compiling) {
        // Made after the faces, when last names the end of the chain they built.
        auto* end = new RenderEndTask(last, &b, m_generation);
        if (tail)
            tail->submit();
        end->submit();
        m_tasks.submit();
        AppHooks::instance()->trackTask(&m_tasks);
    }
    // In a background render this is emitted while tasks may still be running; the finished maps
    // come with the completion event.
    emit b.rendered();
    b.forceRender = false;
}

bool BoardRenderer::hidesPiece(Carving* c) const
{
    return c->isCutOut() && c->cutHidden && !c->isHidden() && c->canCut() && !m_board.tooThickToCut(false);
}

bool BoardRenderer::piecesToHide() const
{
    const QList<Carving*>& list = m_board.renderList(TopFace);
    return std::any_of(list.begin(), list.end(), [this](Carving* c) { return hidesPiece(c); });
}

void BoardRenderer::finishFaces(bool hidePieces)
{
    Board& b = m_board;
    const int w = b.faceWidth(TopFace), h = b.faceHeight(TopFace);
    // Map depths count sixteenths of a cell, so a board 48 cells thick is cut through at 768.
    const int full = 16 * b.faceThickness(TopFace);
    // Each top row meets only its own back row.
    inRenderBands(h, 64, [&](int from, int to) {
        // The back is stored mirrored top to bottom: with 500 rows, top row 0 meets back row 499.
        for (int j = from; j < to; ++j)
            joinCutThroughs(b.depthRow(TopFace, j), b.depthRow(BackFace, h - 1 - j), w, full);
    });
    if (hidePieces)
        for (Carving* c : b.renderList(TopFace)) {
            if (hidesPiece(c))
                hidePiece(c, c->cutInner);
        }
    // Edges come last, after joining and hiding have changed the faces they are derived from. The
    // start values keep the mirroring: for LongEdge1, 0 on top goes with h - 1 on the back.
    renderEdge(LongEdge1, 1, 0, 1, h - 1);
    renderEdge(LongEdge2, 0, h - 1, 0, 0);
    renderEdge(EndEdge1, 2, 0, 3, 0);
    renderEdge(EndEdge2, 3, w - 1, 2, w - 1);
}

CarvingRenderData& renderDataOf(const CarvingNode* node)
{
    if (Board* board = node->board())
        return board->renderer().plan().of(node);
    // Reset on each call, so a reference from an earlier call on the same thread loses its
    // contents.
    thread_local CarvingRenderData scratch;
    scratch = CarvingRenderData();
    return scratch;
}

const Pattern& renderedPattern(const Carving* carving)
{
    static const Pattern none;
    const Board* board = carving->board();
    // A carving without a board or an entry gets the shared empty pattern, so callers need no null
    // check.
    const CarvingRenderData* data = board ? board->renderer().plan().find(carving) : nullptr;
    return data ? data->working : none;
}

std::function<void(Board&, Face)>& BoardRenderer::editorBoardCheck()
{
    // Built on first use, so a check can be installed during start-up whatever the order in which
    // files are initialised.
    static std::function<void(Board&, Face)> check;
    return check;
}

// ------------------------------------------------------------ the board's entry points

BoardRenderer& Board::renderer() const { return static_cast<BoardRenderer&>(*m_renderer); }
void Board::render() { renderer().render(); }
void Board::render(Face face, bool noFinish, OfflineTask** chain) { renderer().renderFace(face, noFinish, chain); }
bool Board::compilePassRunning() const { return renderer().compilePassRunning(); }
TaskGroup& Board::renderTasks() { return renderer().tasks(); }
void Board::waitTasks() { renderer().waitTasks(); }
void Board::cancelTasks() { renderer().cancelTasks(); }
void Board::renderEnd(RenderEndTask* task) { renderer().renderEnd(task); }
void Board::clearObscured() { renderer().plan().clearObscuredChanged(); }

void Board::applyBit(Face face, int x0, int y0, int x1, int y1, Bit* bit, BitMode mode, OfflineTask* task,
                     int featherAbove)
{
    renderer().applyBit(face, x0, y0, x1, y1, bit, mode, task, featherAbove);
}

void Board::multiBit(Face face, int x0, int y0, int x1, int y1, Bit* bit, int featherAbove)
{
    // Outside a compile pass the cuts go nowhere: only the maps change.
    renderer().multiBit(noOutput(), face, x0, y0, x1, y1, bit, featherAbove);
}

int Board::featherAboveBoard(Face face, int x0, int y0, int x1, int y1, int passes)
{
    return renderer().featherAboveBoard(face, x0, y0, x1, y1, passes);
}

void Board::rout(int x, int y, int depth, unsigned short owner, Bit* bit, Face face)
{
    renderer().rout(x, y, depth, owner, bit, face);
}

void Board::keyhole(int x1, int y1, Bit* headBit, int x2, int y2, Bit* neckBit, int depth, unsigned short owner,
                    Face face)
{
    renderer().keyhole(x1, y1, headBit, x2, y2, neckBit, depth, owner, face);
}

void Board::edgeRout(int start, int end, int depth, Bit* bit, Face edgeFace, int offset, unsigned short owner)
{
    renderer().edgeRout(start, end, depth, bit, edgeFace, offset, owner);
}

void Board::drill(int x, int y, int depth, int radius, unsigned short owner, Face face)
{
    renderer().drill(x, y, depth, radius, owner, face);
}

void Board::feather(Carving* carving, int f, int max, bool inner) { renderer().feather(carving, f, max, inner); }
void Board::doDraft(Carving* carving, int level) { renderer().doDraft(carving, level); }
void Board::hidePiece(Carving* carving, bool inner) { renderer().hidePiece(carving, inner); }
void Board::renderSurface(Face face) { renderer().renderSurface(face); }
void Board::extrudeLine(Face face, int position, int depth) { renderer().extrudeLine(face, position, depth); }

void Board::renderEdge(Face face, int topWalk, int topStart, int backWalk, int backStart)
{
    renderer().renderEdge(face, topWalk, topStart, backWalk, backStart);
}
