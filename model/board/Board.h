#pragma once
// The document a user edits: one workpiece with its units, three dimensions
// and six faces. Each face holds a tree of carving nodes and two maps that the
// render pass fills: a depth map of signed 16-bit cells in 1/16 of a cell and
// an owner map of 16-bit render indices. The board also keeps the read-only
// anchor points that outline constraints attach to, its undo stack and the
// defaults new cuts take. Everything here runs on the GUI thread.
//
// The board is the document; its render engine (BoardRenderer) fills the
// maps, and the render entry points below forward to it. Edits never render
// inline: they ask for a render (requestRender), which whoever drives the
// document (the document controller) runs, coalesced, later. Warnings that
// arise in model work are kept as notices for the caller to show.
#include "foundation/io/Base32.h"
#include "foundation/messages/Notice.h"
#include "foundation/threads/OfflineTask.h"
#include "foundation/undo/Undo.h"
#include "geometry/solver/ConsVar.h"
#include "geometry/vertex/VertexOwner.h"
#include "model/board/Face.h"
#include "model/board/NodeHost.h"
#include "relief/pattern/Pattern.h"
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <climits>
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

class Bit;
class BoardRenderer;
class RenderEngine;
class Fio;
class QEvent;
class RenderEndTask;
class Carving;
class CarvingGroup;
class CarvingNode;
class Vertex;

class Board;

// The board as its carvings' vertices see it.
class BoardVertexSide : public VertexBoard
{
public:
    explicit BoardVertexSide(Board* board) : m_board(board) {}
    double unitsPerInch() const override;
    Undo* undoStack() const override;
    int faceWidth(int face) const override;
    int faceHeight(int face) const override;
    ConsPoint* mirrorAnchor(int face, Anchor which) const override;
    ConsPoint* originPoint() const override;
    void setChangedSinceRender() override;
    bool holdsDerivedVertices() const override;

private:
    Board* m_board;
};

class Board : public QObject, public UndoTarget, public NodeHost
{
    Q_OBJECT
public:
    enum UndoCode { NodeAdded = 600, NodeTaken = 601, Resized = 604 };
    // Anchor slots of a face, in the order they are saved.
    enum Anchor { Origin = 0, Centre, FarCorner, VertAxisBottom, VertAxisTop, HorizAxisLeft,
                  HorizAxisRight, AnchorsPerFace };
    static constexpr int anchorCount = AnchorsPerFace * faceCount + 1;
    // Largest edge and cells-per-unit a board may have.
    static constexpr int maxDimension = 200000;
    static constexpr int maxUpm = 2048;
    // The most cells one map may hold over all six faces (each map takes two
    // bytes a cell, so at most 512 MB a map): nearly three times the largest
    // board the machine takes (144 x 15 x 5 inches at 128 cells per inch).
    // Sizes are computed in 64 bits and checked against it before anything
    // is allocated.
    static constexpr int64_t maxMapCells = int64_t(1) << 28;

    // The resize record on the undo stack: new values, then the old ones.
    class ResizeEvent : public UndoEvent
    {
    public:
        ResizeEvent(Board* board, MeasureSystem ms, int upm, int l, int w, int t,
                    MeasureSystem oldMs, int oldUpm, int oldL, int oldW, int oldT)
            : UndoEvent(board, Resized), ms(ms), upm(upm), l(l), w(w), t(t), oldMs(oldMs),
              oldUpm(oldUpm), oldL(oldL), oldW(oldW), oldT(oldT)
        {
        }
        MeasureSystem ms;
        int upm, l, w, t;
        MeasureSystem oldMs;
        int oldUpm, oldL, oldW, oldT;
    };

    // A new board of the given size in cells.
    Board(int upm, int length, int width, int thickness, MeasureSystem ms, const QString& name,
          bool co2Car = false, bool profileBoard = false, bool envelopeBoard = false,
          bool trajectoryBoard = false);
    // An empty board for the record reader: no units, no maps.
    Board();
    ~Board() override;

    void init(int upm, MeasureSystem ms, const QString& name);
    void freeBoard();
    void setUpm(int upm, MeasureSystem ms);

    // Changes units and dimensions. True when the maps were (re)built or
    // nothing changed; false when only the units changed, a dimension is 0
    // (no maps), or the size is refused (error set, nothing changed).
    // Without `withMaps` the maps are left for makeMaps (the record reader
    // makes them once the whole record has read).
    bool resize(MeasureSystem ms, int upm, int length, int width, int thickness, bool undoable,
                QString* error = nullptr, bool withMaps = true);
    // Makes the maps for the present size when there are none.
    void makeMaps();
    // The reason a size is refused, or a null text when it is acceptable.
    static QString checkSize(int upm, int length, int width, int thickness);
    // Cells of one map for a board of that size (64 bits; never overflows
    // for dimensions in int range).
    static int64_t mapCells(int64_t length, int64_t width, int64_t thickness);

    static Face topSide(Face f);
    static Face bottomSide(Face f);
    static Face leftSide(Face f);
    static Face rightSide(Face f);
    static Face backSide(Face f);

    void setPatternBit(Bit* bit) { patternBit = bit; }
    void setUndo(Undo* undo);
    void clearUndo();
    Undo* undoStack() const override { return m_undo; }
    VertexBoard* vertexBoard() override { return &m_vertexSide; }

    bool undo(UndoEvent* event, bool redo) override;

    void incSelectState() override;

    // The top level of each face's carving tree.
    bool addNode(CarvingNode* node, int index, bool undoable) override;
    bool takeNode(CarvingNode* node, int index, bool undoable) override;
    CarvingNode* nodeAt(Face face, int index) const;
    int findNode(const CarvingNode* node) const override;
    void dropNode(Face face, int index) override { m_nodes[size_t(face)].removeAt(index); }
    void postAdd(CarvingNode* node) override;
    void postTake(CarvingNode* node) override;
    const QList<CarvingNode*>& nodes(Face face) const override { return m_nodes[size_t(face)]; }
    const QList<Carving*>& renderList(Face face) const { return m_renderLists[size_t(face)]; }
    QList<Carving*>& renderList(Face face) { return m_renderLists[size_t(face)]; }

    void flagDuplicateVertex(Vertex* v) { duplicateVertices.append(v); }
    void setDirty();
    void clearObscured();
    bool hasCutOut() const;
    Carving* getEdgeRout() const;
    Bit* edgeBit() const;
    Carving* setEdgeBit(Bit* bit);
    void drill(int x, int y, int depth, int radius, unsigned short owner, Face face);
    int minZRowDepth(int row) const;
    void setMirrorVertAxis(int x, Face face);

    // ---- record (magic 0x1E58), the body of a project file ----
    // Writes the board; a board already written to this stream writes only
    // its head and tag.
    bool save(Fio* f) const;
    // Reads a board of any version from 1 to 18: a new board (the caller
    // owns it), the board already read under the same tag, or null with
    // the stream's error set. A failure deletes the partly read board.
    static Board* load(Fio* f);
    // Reads one legacy constraint record (boards of version 1) and creates
    // the constraints it stands for.
    bool convertConstraint(Fio* f);
    static constexpr const char* checksumFailText = "Checksum failed on Board::load";

    // Lookups and selection.
    Carving* carvingAt(Face face, int x, int y) const;
    int carvingsIn(Face face, int x1, int y1, int x2, int y2, QList<Carving*>& list) const;
    Carving* selectionAt(Face face, int x, int y, int tolerance, Carving* after) const;
    // A carving whose outline or tool path passes near (x, y). The outline
    // and tool paths come with the curve outlines; until then this looks only
    // at the bounds of each carving grown by the tolerance.
    Carving* pathAt(Face face, int x, int y, int tolerance, bool selectedOnly) const;
    int numSelected(Face face) const;
    int numSelected() const;
    bool clearSelected(Face face);
    bool clearSelected();
    // Re-seats the dimension constraints after the anchors moved; finished
    // together with carving recentring in the curve outline work.
    bool fixConstraints();

    // ---- rendering (faces into their depth and owner maps) ----
    // How applyBit treats the region: stamp the bit around every carved
    // cell, or search the deepest depth the bit reaches without gouging
    // (into carvings by their optimisation level, or into none).
    enum BitMode { ApplyMode = 0, OptimizeMode = 1, FitMode = 2 };
    // The extra skim depth while compiling, in inches.
    static constexpr double FEATHER_ABOVE = 0.04;
    // The custom event that brings a finished background render back to
    // the GUI thread (a registered type: the historical value does not fit
    // the toolkit's event type).
    static int renderEventType();

    // The render engine working on this board.
    BoardRenderer& renderer() const;
    // Asks for a render of the board (renderRequested()); edits call this
    // instead of rendering inline.
    void requestRender() override;
    // Whether a compile pass is running on the board: tool paths are then
    // built finer and with corner marks.
    bool compilePassRunning() const;

    // Re-renders every face and emits rendered().
    void render();
    // Renders one face. noFinish skips feathering, drafting and every bit
    // application; chain points at the last task submitted so far (null: no
    // tasks are created).
    void render(Face face, bool noFinish, OfflineTask** chain);
    void applyBit(Face face, int x0, int y0, int x1, int y1, Bit* bit, BitMode mode, OfflineTask* task,
                  int featherAbove);
    void multiBit(Face face, int x0, int y0, int x1, int y1, Bit* bit, int featherAbove);
    int featherAboveBoard(Face face, int x0, int y0, int x1, int y1, int passes);
    void rout(int x, int y, int depth, unsigned short owner, Bit* bit, Face face);
    void keyhole(int x1, int y1, Bit* headBit, int x2, int y2, Bit* neckBit, int depth,
                 unsigned short owner, Face face);
    void edgeRout(int start, int end, int depth, Bit* bit, Face edgeFace, int offset, unsigned short owner);
    int maxZRowDepth(int row) const;
    QImage getPreview(Face face) const;
    // Diagnostics: the window's depths as letters in the debug log, and the
    // window of a map as a numbered PNG (name1.png, name2.png, ...) with a
    // histogram of its values in the log; answers the file written.
    void showData(const char* title, Face face, int x, int y, int w, int h) const;
    static QString dumpImage(const QString& name, int x0, int y0, int x1, int y1, int stride,
                             const int16_t* values);
    // Saves a window of the depth and owner maps; popData puts the saved
    // cells that were owned back, raised onto the lowest owned depth the
    // window has now (c: that depth minus base, or c - base without one).
    void pushData(Face face, int x, int y, int w, int h, int base);
    void popData(Face face, int x, int y, int w, int h, int& c);
    void feather(Carving* carving, int f, int max, bool inner);
    void doDraft(Carving* carving, int level);
    void hidePiece(Carving* carving, bool inner);
    void renderSurface(Face face);
    void extrudeLine(Face face, int position, int depth);
    void renderEdge(Face face, int topWalk, int topStart, int backWalk, int backStart);
    // Waits for (or cancels and waits for) the board's render tasks.
    void waitTasks();
    void cancelTasks();
    // The completion pass of a background render (worker thread).
    void renderEnd(RenderEndTask* task);
    bool event(QEvent* e) override;
    // The bit relief patterns are carved with (the process default when the
    // board has none).
    Bit* reliefBit() const;

    // ---- compilation and its checks ----
    // The cut program of the board; empty with the emitter's error in
    // `error` when anything failed.
    QByteArray compile(bool multiBit, QString* error);
    // Whether the board is too thick to cut through; the first refusal of a
    // thickness (every one with always) posts the "Board Too Thick To Cut"
    // notice.
    bool tooThickToCut(bool always);
    static Notice tooThickNotice();
    int checkJig();
    bool checkJigEdge(Face face, int firstRow, int endRow, int count) const;
    static QString jigWarning(int flags);
    bool validateCarveDepth(QStringList& names);
    // The carvings too deep to cut (Carving::tooDeepToCut), faces in turn;
    // nothing is selected or rendered.
    QList<Carving*> carvingsTooDeep() const;
    // Names the carvings that are hidden, or have no depth and are neither a
    // cut-out nor a drill hole; true when there is none.
    bool checkHiddenCarvings(QStringList& names);
    bool checkConform(QStringList& names);
    bool validateThruCuts(float depth, const Bit* bit);
    int warnedThickness = 0;
    // Runs the render's bit and completion work on the calling thread, in
    // the order the background chain would run it (tools, tests).
    bool synchronousRender = false;

    // ---- notices ----
    // Warnings and questions raised by model work on this board (a render,
    // a compile, a load, a refused setter), kept until the caller takes them
    // to show them. Posting never shows anything; noticesPosted() follows
    // once the event loop runs again.
    void postNotice(const Notice& notice);
    void postNotices(const Notices& notices);
    const Notices& notices() const { return m_notices; }
    Notices takeNotices();

    // Takes a share of an object that is a carving's modifier (an envelope,
    // a pattern trajectory). A carving's copies and the undo steps share
    // it, on this board and on others a copy went to, so it lives as long
    // as the last board holding it; `destroy` frees it then. Taking one
    // twice keeps one share.
    void adopt(void* object, void (*destroy)(void*));
    bool adopted(const void* object) const;

    // Map access. Face maps are row-major, width x height cells; null when
    // the board has no maps.
    bool hasMaps() const { return !m_depth.empty(); }
    int64_t mapCellCount() const { return int64_t(m_depth.size()); }
    // Sizes of a face in cells; 0 for a value that is no face.
    int faceWidth(int f) const override { return f >= 0 && f < faceCount ? m_width[size_t(f)] : 0; }
    int faceHeight(int f) const override { return f >= 0 && f < faceCount ? m_height[size_t(f)] : 0; }
    int faceThickness(int f) const override { return f >= 0 && f < faceCount ? m_thickness[size_t(f)] : 0; }
    int16_t* depthRow(Face f, int y) const { return m_depthRows[size_t(f)][size_t(y)]; }
    uint16_t* ownerRow(Face f, int y) const { return m_ownerRows[size_t(f)][size_t(y)]; }
    int16_t* depthMap(Face f) const;
    uint16_t* ownerMap(Face f) const;
    // The row pointers of a face's maps (null when the face has no rows).
    int16_t* const* depthRows(Face f) const { return m_depthRows[size_t(f)].data(); }
    uint16_t* const* ownerRows(Face f) const { return m_ownerRows[size_t(f)].data(); }
    TaskGroup& renderTasks();

    ConsPoint* anchor(Face f, Anchor a) { return &m_anchors[size_t(f) * AnchorsPerFace + a]; }
    ConsPoint* boardOrigin() { return &m_anchors[anchorCount - 1]; }
    // All anchors in record order: seven per face, faces 0 to 5, then the
    // board origin.
    ConsPoint* anchorAt(int i) { return &m_anchors[size_t(i)]; }

    // Fields of the document (see the class comment).
    MeasureSystem measureSystem = Inches;
    QString name;
    int upm = 0;
    float unitsPerInch = 0;
    float unitsPerCm = 0;
    Bit* patternBit = nullptr;
    bool selectionPending = false;
    int selectState = 0;
    bool undoChanged = false;
    int reserved = 0;
    Base32 authorId, ownerId, boardId;
    QString reservedText;
    QString fileKey;
    int reservedNumber = 1;
    int finish = 0;
    QString skinTexture, coreTexture;
    double transitionDepth1 = 0, transitionDepth2 = 0;
    int maxCarveDepth = 0;
    bool co2Car = false, profileBoard = false, envelopeBoard = false, trajectoryBoard = false,
         rotary = false, scanBoard = false;
    Pattern scanSource, scanPattern;
    int scanReference[3] = {0, 0, 0};
    bool conformToScan = false;
    int scanFilterSteps = 0;
    int minimumBodyDepth = 0;
    int partOffDepth = 0;
    uint16_t defaultMinimumTabs = 3;
    uint16_t defaultTabSpacing = 1;
    int defaultTabHeight = 1;
    QImage tracingImage;
    bool hasTracingImage = false;
    QList<Vertex*> duplicateVertices;
    bool forceRender = false;
    int renderRequests = 0;
    // The project uses features the machine cannot scale: its program says
    // so and the upload tells the user.
    bool noScale = false;

    // The identifier new boards take for their author and owner.
    static Base32 localUserId();

    // Node bookkeeping: every node that names this board is released with
    // it, whether it is in a tree or only held by the undo history.
    void adopt(CarvingNode* node) override;
    void release(CarvingNode* node) override;

    // The rest of what the tree's nodes, carvings and cuts ask of the board.
    Board* board() override { return this; }
    void nodeInfoChanged(CarvingNode* node) override { emit infoChanged(node); }
    void markUndoChanged() override { undoChanged = true; }
    Terms terms() const override;
    bool adoptsModifiers() const override { return !trajectoryBoard && !envelopeBoard; }

signals:
    void selectionChanged();
    // render() has merged every face (its background part may still run).
    void rendered();
    // A render's background part has finished: the maps are complete. The
    // number is the render's (BoardRenderer::generation()).
    void renderFinished(quint64 generation);
    // An edit asks for a render; what drives the document runs one.
    void renderRequested();
    // Notices were posted (sent from the event loop, never mid-pass).
    void noticesPosted();
    void infoChanged(CarvingNode* node);
    void nodeInserted(CarvingNode* node);
    void nodeRemoved(CarvingNode* node);

public slots:
    void doSelectionChanged();

private slots:
    void announceNotices();

private:
    void setFaceSizes(int length, int width, int thickness);
    void setAnchors();

    Undo* m_undo = nullptr;
    std::vector<int16_t> m_depth;
    std::vector<uint16_t> m_owner;
    std::array<std::vector<int16_t*>, faceCount> m_depthRows;
    std::array<std::vector<uint16_t*>, faceCount> m_ownerRows;
    std::array<int, faceCount> m_width{}, m_height{}, m_thickness{};
    std::array<ConsPoint, anchorCount> m_anchors;
    std::array<QList<CarvingNode*>, faceCount> m_nodes;
    std::array<QList<Carving*>, faceCount> m_renderLists;
    std::unique_ptr<RenderEngine> m_renderer;
    Notices m_notices;
    bool m_noticesPending = false;
    // The window saved by pushData.
    struct PushedWindow
    {
        int base = 0;
        std::vector<int16_t> depth;
        std::vector<uint16_t> owner;
    } m_pushed;
    std::unordered_set<CarvingNode*> m_owned;
    std::vector<std::shared_ptr<void>> m_adopted;
    bool m_destroying = false;
    BoardVertexSide m_vertexSide{this};
};
