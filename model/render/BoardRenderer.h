#pragma once
// The render engine of a board. It fills the depth and owner maps of the
// board's six faces from the carvings: the merge of each face, the bit
// brought in, cut-throughs joined and the edge faces derived. Interactively
// the slow bit work runs in background tasks chained under the renderer's
// task group and a completion event brings the finished maps back to the
// GUI thread; a compile pass runs everything inline and writes the cuts it
// makes to the output it is handed (the cut program writer).
//
// The renderer works on the board it was made for: the board is the
// document (carvings, maps, undo) and keeps the render entry points its
// callers use (Board::render, Board::compile, Board::applyBit ...), which
// forward here. What the renderer keeps of each carving is in its plan
// (RenderPlan), not on the carving. A pass never opens a box or lets events
// run: warnings go to the board's notices (Board::postNotice).
#include "model/board/Face.h"
#include "model/board/RenderEngine.h"
#include "model/render/FaceMaps.h"
#include "model/render/RenderPass.h"
#include "model/render/RenderPlan.h"
#include "model/render/RoutStamps.h"
#include "foundation/threads/OfflineTask.h"
#include <QtGlobal>
#include <array>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

class Bit;
class Board;
class Carving;
class FaceRender;
class RenderEndTask;
class RenderOutput;
class RenderTailTask;

class BoardRenderer final : public RenderEngine
{
public:
    explicit BoardRenderer(Board& board);
    ~BoardRenderer() override;
    BoardRenderer(const BoardRenderer&) = delete;
    BoardRenderer& operator=(const BoardRenderer&) = delete;

    Board& board() const { return m_board; }
    // What the renderer keeps of the board's carvings.
    RenderPlan& plan() { return m_plan; }
    const RenderPlan& plan() const { return m_plan; }

    // ---- the board's engine ----
    void stopTasks(bool discardKept) override;
    void forget(const CarvingNode* node) override { m_plan.forget(node); }

    // ---- whole passes ----
    // An interactive render of every face: the bit work goes to background
    // tasks (run inline instead when the board asks for a synchronous
    // render); Board::rendered() is emitted at the end.
    void render();
    // A compile pass over every face, everything inline, the cuts written to
    // out; multiBit: reliefs are carved with a roughing and a finishing bit.
    void compile(RenderOutput& out, bool multiBit);
    // One face of an interactive pass (see Board::render(Face, bool,
    // OfflineTask**)).
    void renderFace(Face face, bool noFinish, OfflineTask** chain);
    // Asked when a render leaves an editor board as its editor drew it (no
    // force-render), after the face's carvings are brought up to date: the
    // modifier that owns the board compares them with what it keeps (a
    // pattern trajectory its bundles). The carving modifiers install it.
    static std::function<void(Board&, Face)>& editorBoardCheck();
    // Whether a compile pass is running (the carvings then build their tool
    // paths finer and with corner marks).
    bool compilePassRunning() const { return m_compiling; }
    // The number of the last interactive render; the completion event of a
    // render carries its number.
    quint64 generation() const { return m_generation; }

    // ---- the bit and the map primitives ----
    void applyBit(Face face, int x0, int y0, int x1, int y1, Bit* bit, int mode, OfflineTask* task,
                  int featherAbove);
    // The two-bit split of a compile pass: rough with a 1/4 inch ballnose,
    // finish with the bit; each carve goes to out.
    void multiBit(RenderOutput& out, Face face, int x0, int y0, int x1, int y1, Bit* bit, int featherAbove);
    int featherAboveBoard(Face face, int x0, int y0, int x1, int y1, int passes);
    void rout(int x, int y, int depth, unsigned short owner, Bit* bit, Face face);
    // One rout() stamp, and a pass's stamps per face (see RoutStamps.h).
    using Stamp = RoutStamp;
    using Stamps = RoutStamps;
    // Cuts stamps into their faces: the rows in bands side by side, each
    // band taking every stamp in order, so that each cell sees the same
    // writes in the same order as stamps cut one after another.
    void cutStamps(const Stamps& stamps);
    void keyhole(int x1, int y1, Bit* headBit, int x2, int y2, Bit* neckBit, int depth, unsigned short owner,
                 Face face);
    void edgeRout(int start, int end, int depth, Bit* bit, Face edgeFace, int offset, unsigned short owner);
    void drill(int x, int y, int depth, int radius, unsigned short owner, Face face);
    void feather(Carving* carving, int f, int max, bool inner);
    // The feathers of a face's carvings that have one, as feather() one
    // after another.
    void featherAll(Face face, const QList<Carving*>& carvings, int max);
    void doDraft(Carving* carving, int level);
    void hidePiece(Carving* carving, bool inner);
    void renderSurface(Face face);
    void extrudeLine(Face face, int position, int depth);
    void renderEdge(Face face, int topWalk, int topStart, int backWalk, int backStart);

    // ---- the task chain ----
    TaskGroup& tasks() { return m_tasks; }
    // Submits a task of the chain, or keeps it to run inline at the end of
    // a synchronous render.
    void submitRenderTask(OfflineTask* task);
    // Tasks a synchronous face render kept and nobody ran yet (tests).
    const std::vector<OfflineTask*>& keptTasks() const { return m_inlineTasks; }
    void discardKeptTasks();
    // Runs and deletes the kept tasks: where one does not depend on those
    // before it, side by side on up to `threads` threads (see
    // useRenderThreads), else in the order they were kept.
    void runKeptTasks(std::vector<OfflineTask*> tasks);
    // Waits for (or cancels and waits for) the render tasks.
    void waitTasks();
    void cancelTasks();
    // The completion pass of an interactive render (worker thread, or
    // inline); posts the completion event to the board.
    void renderEnd(RenderEndTask* task);
    // The background part that heads an interactive render's chain: the
    // stamps the pass kept, then the faces finished (see finishFaces).
    void renderTail(const Stamps& stamps);
    // The thread the last background part ran on (tests).
    std::thread::id tailThread() const { return m_tailThread; }

private:
    friend class FaceRender;
    // A face's maps as the map passes take them (none where the board has
    // no maps or no such face).
    FaceMaps mapsOf(Face face) const;
    void runPass(RenderPass& pass);
    void renderFace(RenderPass& pass, Face face, bool noFinish, OfflineTask** chain);
    // The extra depth of the compile skim in cells, 0 interactively.
    int featherAbove(const RenderPass& pass) const;
    void cutStamp(const Stamp& s, Face face, int rowFrom, int rowTo);
    // Cuts the stamps kept for a face (all faces) now, before other work
    // reads or writes its maps.
    void flushStamps(Face face);
    void flushStamps();
    // After the faces' carvings: cut-throughs joined, the pieces of hidden
    // cut-outs taken away (when asked), the edge faces derived.
    void finishFaces(bool hidePieces);
    // Whether finishing needs the carvings (a cut-out hides its piece).
    bool piecesToHide() const;
    bool hidesPiece(Carving* c) const;

    Board& m_board;
    RenderPlan m_plan;
    TaskGroup m_tasks;
    std::vector<OfflineTask*> m_inlineTasks;
    bool m_compiling = false;
    quint64 m_generation = 0;
    // While an interactive pass runs, rout() keeps its stamps here instead
    // of cutting them: the tool paths are the carvings' part of the work,
    // the stamps the maps' part, which the pass's background part cuts.
    bool m_keepStamps = false;
    Stamps m_stamps;
    std::thread::id m_tailThread;
};

// The render data of a carving (or vector group) in its board's renderer's
// plan; one without a board writes into a scratch entry of its thread,
// which nothing keeps.
CarvingRenderData& renderDataOf(const CarvingNode* node);
// The pattern last laid on the face for the carving (empty before its
// first render).
const Pattern& renderedPattern(const Carving* carving);
