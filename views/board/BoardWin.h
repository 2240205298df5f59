#pragma once
// The board canvas: the OpenGL view of one board in a zoom-and-pan
// container. It draws the six faces as height-map surfaces placed around
// the board's centre, with the keep-out zones, the grid and the centre
// lines, the outlines of the carvings, the handles and labels of the
// selected ones and the pick primitives through which a screen point is
// mapped onto a face cell. The board is its document: the canvas owns it
// through a document controller, whose finished renders it shows.
//
// The canvas never includes the main window: what it needs from its host
// (the current tool, whether labels are on, where status texts go) it reads
// through the small CanvasHost interface. Its input and commands see it
// through BoardCanvas, which it implements.
#include "foundation/math/Quat.h"
#include "foundation/messages/Notice.h"
#include "model/board/Face.h"
#include "views/board/BoardCanvas.h"
#include "views/board/BoardWinUtil.h"
#include "views/board/CanvasHost.h"
#include "views/board/CanvasSnap.h"
#include "views/gl/GLWin.h"
#include "views/gl/SurfaceMemo.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class Board;
class CanvasCommands;
class Carving;
class ConsValue;
class QMenu;
class Cut;
class CarvingNode;
class CarvingVectorGroup;
class DocumentController;
class GLFont;
class Path;
class Pattern;
class SmCompositeCurve;
class SplineData;
class ConsPoint;
class Undo;
class Bit;
class BoardInput;

class BoardWin : public GLWin, public BoardCanvas
{
    Q_OBJECT

public:
    enum RenderQuality : std::int32_t { Normal = 0, Best = 1, High = 2, Low = 3 };
    using TextAlign = BoardWinUtil::TextAlign;

    // The view options the window stores and applies: eleven flags, then
    // the render quality, in this order (other code reads the record's
    // bytes).
    struct Options
    {
        bool texture = false;
        bool perspective = false;
        bool refine = true;
        bool lines = true;
        bool grid = false;
        bool controlPoints = true;
        bool hideConnected = false;
        bool snapGrid = false;
        bool centerGrid = false;
        bool snapEdge = false;
        bool labels = true;
        RenderQuality renderQuality = Normal;
    };

    BoardWin(ViewArea* area, const char* name, Qt::WindowFlags flags = {}, std::unique_ptr<GlApi> gl = {});
    ~BoardWin() override;

    void setHost(CanvasHost* host) { m_host = host; }
    GLWin* glWin() override { return this; }
    BoardWin* boardWin() override { return this; }
    GLWin* secondView() const override;
    CanvasHost* host() const override { return m_host; }
    // The host's current tool (0, the pointer, without a host).
    int currentTool() const override;

    // ---- the board ----
    // Takes the board over (null: none); the previous one is deleted.
    virtual void setBoard(Board* board);
    Board* board() const override { return m_board; }
    // Lets go of the board without deleting it (a board another object
    // owns, shown here for editing); the canvas is left without a board.
    Board* releaseBoard();
    // The document the board belongs to (null without a board).
    DocumentController* document() const override { return m_document.get(); }
    virtual void setShown(bool shown);
    // The project file the board was loaded from or last saved to (empty
    // for a new board).
    void setFileName(const QString& path) { m_fileName = path; }
    const QString& fileName() const { return m_fileName; }
    void setReadOnly(bool on) { m_readOnly = on; }
    // A fixed input mode (0: none) that mouse moves use whatever the
    // container brings, except during a rotation; it sets its cursor.
    void setMode(InputMode mode);
    bool isReadOnly() const override { return m_readOnly; }
    // Another canvas standing in for this one while an editor is open: the
    // window's tools and commands go to it, and this canvas opens no
    // context menu (null: none). The editor owns and deletes its canvas.
    void setSurrogate(BoardWin* canvas);
    BoardWin* surrogate() const { return m_surrogate; }
    // Whether a right click may open the context menu: never on a canvas
    // with a surrogate, nor on one that was told not to (editing canvases).
    void setContextMenus(bool on) { m_contextMenus = on; }
    bool contextMenus() const override { return m_contextMenus && !m_surrogate; }

    // ---- options ----
    void setOptions(const Options& options);
    Options getOptions() const;
    void setRenderQuality(RenderQuality quality);
    RenderQuality renderQuality() const { return m_quality; }
    // The quality of an entry of the window's drop-down (normal, low,
    // high, best).
    static RenderQuality qualityForEntry(int entry);
    static int fastStepFor(RenderQuality quality);
    void setKeepOutShown(bool on) override { m_keepOut = on; }
    bool keepOutShown() const override { return m_keepOut; }
    void setShowTilt(bool on) { m_showTilt = on; }
    bool showTilt() const { return m_showTilt; }
    double snapInterval() const { return m_snapInterval; }
    void setSnapInterval(double v) { m_snapInterval = v; }
    double gridOffsetX() const { return m_gridX; }
    double gridOffsetY() const { return m_gridY; }
    void setTexturePixmap(const QPixmap& pixmap);
    // Shows the wood picture of that name from the texture folders on the
    // faces and remembers the name; false (the view unchanged) when no such
    // picture loads.
    bool setWood(const QString& name);
    const QString& woodName() const { return m_woodName; }

    // ---- geometry ----
    static GlMat calcFaceMatrix(const Board* board, int face, float tx, float ty, float tz, const Quat& rotation);
    void boardRect(const GlMat& view, float tx, float ty, float tz, const Quat& rotation, double* minX,
                   double* maxX, double* minY, double* maxY);
    QRect objectRect(float scale, int panX, int panY) override;
    ObjectPoint objectCoord(int x, int y) override;
    QPoint screenCoord(int, int) override { return QPoint(0, 0); }
    // The face cell under a widget pixel; with no board asked for, the
    // status bar reports it.
    BoardPixel mapCoord(int x, int y, Board* board = nullptr, int face = -1) override;
    // The status-bar text for a point of a board.
    static QString statusText(Board* board, const BoardPixel& at);
    static const char* faceName(int face);
    bool selFace(Board** board, int* face) const override;
    bool topFace(Board** board, int* face) const override;
    void squareBoard();
    bool faceVisible(int face) const { return face >= 0 && face < faceCount && m_visible[size_t(face)]; }

    // Repaints now; with force (or a changed selection) the host's
    // property panel is told.
    void update(bool force) override;

    // ---- drawing ----
    bool drawScene(int stepX, int stepY, bool refine, bool* labels) override;
    void makeLabelFonts();
    // The faces of the last frame, put back while only what lies over them
    // changes.
    SurfaceMemo& surfaceMemo() { return m_surfaceMemo; }
    virtual bool drawBoard(Board* board, int tag, int stepX, int stepY, bool refine, float tx, float ty, float tz,
                           const Quat& rotation);
    void drawPath(Carving* carving);
    void drawPath(Board* board, const Path* path);
    void drawChevrons(int x, int y);
    void drawSpan(Dim x1, Dim y1, Dim x2, Dim y2, Color colour, const QString& text, TextAlign align, int pickKind,
                  void* pickData);
    void drawAngleLabel(float x, float y, const QString& text, Vertex* v);
    const GroupBox& groupBox() const override { return m_groupBox; }
    // A span showing how far b lies from a along x (axis 1), y (axis 2) or
    // directly; without text it is labelled with that distance.
    void drawAttachment(ConsPoint* a, ConsPoint* b, int axis, int pickKind, void* pickData, Color colour,
                        const QString& text);
    // The spans of the fixed or named distances that tie p to a fixed point;
    // one along x clears *xMarker, one along y *yMarker.
    void drawAttachments(Board* board, ConsPoint* p, bool* xMarker, bool* yMarker);

    // ---- marks the editing code sets for the drawing ----
    // The point a dragged or new point would be joined to (chevrons).
    void setSnapTarget(ConsPoint* point) override { m_snapTarget = point; }
    ConsPoint* snapTarget() const { return m_snapTarget; }
    void setAttachPreview(const AttachPreview& preview) override { m_attachPreview = preview; }
    const AttachPreview& attachPreview() const { return m_attachPreview; }
    AdvAttach advancedAttachment(Carving* carving, int axis) const override;
    // Offers v as the nearer point along the axis; true when it replaced
    // `best`.
    bool advAttach(Vertex* v, int axis, AdvAttach* best) const;
    // Up to four curves drawn over a face (in red, green, yellow, black) for
    // an editor that lines things up with them; face -1 or no curves: none.
    static constexpr int referenceCurveCount = 4;
    void setReferenceCurves(int face, std::vector<std::unique_ptr<SmCompositeCurve>> curves);
    int referenceFace() const { return m_referenceFace; }
    const std::vector<std::unique_ptr<SmCompositeCurve>>& referenceCurves() const { return m_referenceCurves; }
    // The font that measures label texts; null before the first frame.
    const GLFont* labelMeasureFont() const { return m_labelFonts[0].get(); }

    // ---- what the input and the commands read and mark ----
    // The face whose carvings are selected, as the last frame or the last
    // selection change found it (null and -1: none); it may hold no
    // selected carving any more (selFace answers only while it does).
    Board* selectedBoard() const override { return m_selBoard; }
    int selectedFace() const { return m_selFace; }
    // A carving of the board's face was selected: a selection on the face
    // held before is cleared and the window hears of the new face.
    void selectionMovedTo(Board* board, int face) override;
    // Carvings just pasted on the board's face are its selection.
    void setSelectedFace(Board* board, int face) override
    {
        m_selBoard = board;
        m_selFace = face;
    }
    const Band& band() const override { return m_band; }
    void setBand(const Band& band) override { m_band = band; }
    // The snapping the view's options ask for (grid, edges, the grid's step
    // and origin, the zoom); the caller adds the board and the keys.
    CanvasSnap snapping() const override;
    bool linesShown() const override { return m_lines; }
    bool controlPointsShown() const override { return m_controlPoints; }
    void showControlPoints(bool on) override { m_controlPoints = on; }

    // ---- input (keys, mouse, double clicks: see BoardInput) ----
    InputMode keyPress(QKeyEvent* e) override;
    bool keyRelease(QKeyEvent* e, InputMode keyMode) override;
    InputMode mousePress(QMouseEvent* e) override;
    bool mouseMove(QMouseEvent* e, InputMode& mode, const QPoint& last) override;
    bool mouseRelease(QMouseEvent* e, InputMode mode) override;
    InputMode mouseDblPress(QMouseEvent* e) override;
    bool handleTimer(QTimerEvent* e) override;
    void keyButtonUpdate(int keyState) override;
    BoardInput* input() const { return m_input.get(); }
    // The canvas's commands: context menu, clipboard, undo, constraints
    // and vertex edits (made on first use).
    CanvasCommands* commands() override;
    CanvasInputControl* inputControl() override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

    // Developer entry points.
    void dumpFaceImage() {}
    void dumpVertices() {}
    void dumpPattern() {}
    void dumpConstraints() {}

signals:
    void faceSelected(Board* board, int face);
    void shownChanged(bool shown);

public slots:
    // A finished render of the document: shown at once when visible.
    void documentRendered();
    // The document's selection changed: drawn again unless the last frame
    // already shows it. (The checks behind a message box select what they
    // name without a word to the views.)
    void documentSelectionChanged();
    // What the model raised on the document (warnings of a load, a render,
    // a compile, a refused edit): each shown once, over this canvas's
    // window. The document announces them from the event loop.
    void showNotices(const Notices& notices);
    // The window's tool changed: the active canvas ends what it was drawing.
    void toolChanged(int tool);
    // The next clicks step through the carvings stacked under the point.
    void querySelect();

protected:
    void enterEvent(QEnterEvent*) override {}
    bool labelsWanted() const;
    // The face's visible flags; the rotary view writes its own.
    std::array<bool, faceCount> m_visible{};
    Board* m_board = nullptr;
    Texture* woodTexture() const { return m_texture.get(); }

private:
    // The six faces' matrices of one drawn board.
    using FaceMatrices = std::array<GlMat, faceCount>;
    // The faces' matrices and pick planes, and which faces show.
    FaceMatrices placeFaces(Board* board, int tag, float tx, float ty, float tz, const Quat& rotation);
    // Drawing on a face (its pick matrix set) and back.
    void enterFace(const GlMat& matrix);
    void leaveFace();
    // The surfaces of the shown faces, drawn or (`keepable`) put back as
    // the last frame kept them; false when a refining draw was given up.
    bool drawSurfaces(Board* board, const FaceMatrices& matrices, bool keepable, int stepX, int stepY, bool refine,
                      bool useTexture);
    // What the surfaces are drawn from, as the memo's key.
    void surfaceKey(const Board* board, const FaceMatrices& matrices, int stepX, int stepY, bool useTexture);
    // What lies over a face's surface: keep-out zones, grid, centre lines,
    // the attachment being placed, the band, outlines and selection marks.
    void drawFaceMarks(Board* board, int face, const GlMat& matrix, bool refine, bool useTexture);
    void drawKeepOut(int w, int h);
    void drawGrid(int w, int h);
    void drawOutlines(Board* board, int face);
    void drawSelected(Board* board, int face, bool refine);
    void drawHandles(Board* board, int face);
    void drawGroupBox(Board* board, int face);
    void drawToolPaths(Carving* carving);
    // The pieces of a selected vertex: snap chevrons, the box of a sine or
    // spiral segment, the bar beside a level segment.
    void drawVertexMarks(Carving* carving, Vertex* v);
    // The outline the current tool would add from v to the mouse.
    void drawToolPreview(Vertex* v);
    void drawControlPoints(Vertex* v);
    void drawCornerAngles(Board* board, int face);
    void drawReferenceCurves(int face);
    void drawTextPreview(Board* board, int face);
    void forgetEditMarks();
    // How a tool path of a carving is drawn from a point on, by the cut in
    // force there: solid, dashed, or (neither) not at all.
    void toolPathSwitches(Carving* carving, const Cut* cut, bool* solid, bool* dashed) const;
    bool carvingLeavesNoMark(Carving* carving) const;
    bool groupSelected(const CarvingNode* node) const;

    CanvasHost* m_host = nullptr;
    QString m_fileName;
    std::unique_ptr<DocumentController> m_document;
    bool m_readOnly = false;
    bool m_lines = true;
    bool m_grid = false;
    bool m_controlPoints = true;
    bool m_hideConnected = false;
    bool m_snapGrid = false;
    bool m_centerGrid = false;
    bool m_snapEdge = false;
    bool m_labels = true;
    bool m_refineOption = true;
    RenderQuality m_quality = Normal;
    bool m_keepOut = false;
    bool m_showTilt = false;
    double m_snapInterval = 0.5;
    double m_gridX = 0, m_gridY = 0;
    std::unique_ptr<QPixmap> m_texturePixmap;
    QString m_woodName;
    std::unique_ptr<Texture> m_texture;
    bool m_textureReload = true;
    // The glyphs of the dimension labels in three colour pairs, made with
    // the first frame; the first measures the labels' texts.
    std::array<std::unique_ptr<GLFont>, 3> m_labelFonts;
    SurfaceMemo m_surfaceMemo;
    Board* m_selBoard = nullptr;
    int m_selFace = -1;
    int m_lastSelection = -1;
    int m_drawnSelection = -1; // the board's selection state the handles were last placed for
    GroupBox m_groupBox;
    Band m_band;
    const double* m_faceMatrix = nullptr; // the face being drawn (pick matrix of its handles)
    ConsPoint* m_snapTarget = nullptr;
    AttachPreview m_attachPreview;
    QHash<Carving*, std::array<AdvAttach, 2>> m_advAttach; // per selected carving, x then y
    int m_referenceFace = -1;
    std::vector<std::unique_ptr<SmCompositeCurve>> m_referenceCurves;
    std::unique_ptr<BoardInput> m_input;
    CanvasCommands* m_commands = nullptr; // a child object
    QPointer<BoardWin> m_surrogate;
    bool m_contextMenus = true;
};

static_assert(sizeof(BoardWin::Options) == 16, "eleven flags, padding, then a 32-bit quality");
static_assert(offsetof(BoardWin::Options, lines) == 3, "the fourth byte is the lines flag");
static_assert(offsetof(BoardWin::Options, renderQuality) == 12, "the quality follows the flags");
