#pragma once
// The pixel canvas of one pattern-editor tab, without its widget: the relief
// as a stack of layers merged into one composite height map, edits whose
// pixel changes become undo steps of the touched rectangle only, the
// selection (wand mask plus selection areas) and the tools that act on it.
// The display (ui/) draws what areaChanged() names; the window forwards the
// mouse as CanvasMouse and answers through PatternCanvasHost.
#include "foundation/math/Plane.h"
#include "foundation/undo/Undo.h"
#include "patterneditor/canvas/CanvasTypes.h"
#include "patterneditor/canvas/DataCopy.h"
#include "patterneditor/canvas/SelectArea.h"
#include "relief/pattern/Filter.h"
#include "relief/pattern/Mask.h"
#include "relief/pattern/Pattern.h"

#include <QImage>

class BlurBase;
class Fio;
class QThread;
namespace artwork {
struct Record;
}
namespace CanvasUndo {
struct LayerMap;
}
#include <QObject>
#include <QRect>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class CanvasEdit : public QObject, public UndoTarget
{
    Q_OBJECT
public:
    class EditObj;
    class PatternObj;

    explicit CanvasEdit(PatternCanvasHost* editor = nullptr, QObject* parent = nullptr);
    ~CanvasEdit() override;

    PatternCanvasHost* editor() const { return m_editor; }

    // What an edit that ran out of memory says.
    static constexpr const char* noMemoryText = "Not enough memory for the canvas.";

    // Layers, in creation order; the canvas owns them. A new layer is
    // normalised and padded (PatternObj); a stored one (read from the
    // artwork file) is taken as it is, so that reading it changes nothing.
    PatternObj* addPattern(int x, int y, const Pattern& pattern, bool normalise = true);
    PatternObj* addStoredPattern(int x, int y, const Pattern& pattern);
    // The layer of a pattern a tab is opened with (a pattern file, a
    // picture, a library pattern): normalised and padded as a new layer;
    // a 16-bit relief (depth above 255) at the depth scale that keeps its
    // depth in inches (its largest height at its rise and depth).
    PatternObj* addOpenedPattern(const Pattern& pattern);
    const std::vector<EditObj*>& layers() const { return m_layers; }
    PatternObj* firstPattern() const;
    QRect canvasRect() const { return m_canvasRect; }
    // The canvas point views map relative to (CanvasViewport::originX/Y):
    // where the canvas first lay.
    QPoint viewOrigin() const { return m_viewOrigin; }
    // The relief as one map: a later layer's relief over the earlier ones, its
    // zeros over nothing. The display draws it; every saving road reads it.
    const Pattern& composite() const { return m_composite; }
    // Composite sample at a canvas point (0 outside).
    int compositeAt(const QPoint& canvasPoint) const;
    // Non-zero bounds of the composite, in composite coordinates.
    QRect compositeBounds() const;

    // Re-renders the composite and returns a copy of it with its depth and
    // rise set; the area form re-renders only there (composite
    // coordinates).
    Pattern render(bool notify);
    void render(const QRect& area, bool notify);
    // The relief's depth in inches: its largest height at the depth scale
    // (what render gives as the rise, without a copy).
    double reliefDepth() const;
    // Gives the relief that depth in inches (its largest height at the new
    // depth scale), as one undo step; false when there is no relief or
    // nothing changed, or (*why says so) when the depth scale it takes is
    // past what the artwork file holds.
    bool setReliefDepth(double inches, QString* why = nullptr);
    // Why a depth scale of k inches is refused: past what the artwork file
    // takes.
    static QString depthScaleRefusal(float k);

    // Edits: every change of layer samples runs between these.
    void beginEdit(const QString& name);
    void endEdit();
    void revertEdit();
    bool editOpen() const { return m_editOpen; }
    void beginWandEdit(const char* name);
    void endWandEdit(bool active);

    Undo& undoStack() { return m_undo; }
    bool editUndo();
    bool editRedo();
    bool undo(UndoEvent* event, bool redo) override;
    void finalize(UndoEvent* event, bool undone) override;

    // Selection.
    const Mask& selection() const { return m_selection; }
    const Mask& wandMask() const { return m_wandMask; }
    bool wandActive() const { return m_wandActive; }
    int maskGeneration() const { return m_maskGeneration; }
    const std::vector<std::unique_ptr<SelectArea>>& selectAreas() const { return m_areas; }
    void addSelectArea(const QRect& rect, SelectArea::Type type);
    void recalcMask();
    bool hasSelection() const { return m_selection.hasData(); }

    // View mapping (widget pixels <-> canvas samples).
    void setViewport(const CanvasViewport& viewport) { m_view = viewport; }
    const CanvasViewport& viewport() const { return m_view; }
    static QPoint scr2obj(int x, int y, const CanvasViewport& v);
    static QPoint obj2scr(int x, int y, const CanvasViewport& v);
    QPoint scr2obj(const QPoint& p) const { return scr2obj(p.x(), p.y(), m_view); }
    QPoint obj2scr(const QPoint& p) const { return obj2scr(p.x(), p.y(), m_view); }
    QRect scr2obj(const QRect& r) const;
    QRect obj2scr(const QRect& r) const;

    // Mouse and keys (modes of CanvasInput).
    int mousePress(const CanvasMouse& e);
    int mouseMove(const CanvasMouse& e, int& mode);
    void mouseRelease(const CanvasMouse& e, int mode);
    int keyPress(int key) const;
    void keyRelease(int mode);
    int actionAt(const QPoint& canvasPoint, SelectArea** area = nullptr, SelectArea::Hit* hit = nullptr) const;

    // Tools.
    EditorPen toolPen(double scale) const;
    void doPen(const QPoint& widgetPoint, const EditorPen& pen, bool restore, bool start);
    void applyPen(PatternObj* layer, const QPoint& canvasPoint, int z, const EditorPen& pen,
                  bool restore);
    void inLineBlur(PatternObj* layer, const QPoint& centre, const EditorPen& pen, int strength);
    // A dab changed the square (canvas coordinates): shown at once, or with
    // the other dabs of the mouse event.
    void dabDone(PatternObj* layer, const QRect& square);
    void doFill(const QPoint& widgetPoint);
    void doDropper(const QPoint& widgetPoint);
    void doWand(const QPoint& widgetPoint, bool subtract);
    QImage copyImage() const;
    void doDelete(bool crop);
    void editDelete() { doDelete(false); }
    void editCrop() { doDelete(true); }
    void editSelectNone() { selectNone("Select None"); }
    void editSelectAll() {}
    // Copy then Delete; the picture is for the clipboard.
    QImage editCut();
    // The window switched tools: the tweaks of a tool left or entered reset.
    void toolChanged(int previous, int tool);
    // The tweak guide the display draws: the centering line (widget points)
    // while one is drawn.
    bool centeringLine(QPointF& start, QPointF& end) const;
    // The level tweak's guides, also drawn by the display: the levelling
    // rectangle (widget points) and the points picked so far (composite
    // coordinates; stage 2 has two of them, stage 4 three). Entering or
    // leaving the tool returns the stage to 0; Select None hides the
    // rectangle.
    struct LevelGuide
    {
        bool rectShown = false;
        QPointF corner1, corner2;
        int stage = 0;
        std::array<QPoint, 3> picked{};
    };
    const LevelGuide& levelGuide() const { return m_levelGuide; }
    void setLevelGuide(const LevelGuide& guide) { m_levelGuide = guide; }

    // Levelling (the level tweak tool). The release of its press opens an
    // edit and asks for the levelling dialog with the horizontal plane
    // through the picked point; each preview of the dialog, and its close
    // (finished), runs applyLeveling with the dialog's values.
    struct Leveling
    {
        Plane3d plane;  // in the first layer's sample coordinates
        int offset = 0;
        bool cancelled = false;
        bool topClipping = false, bottomClipping = false, dithering = false;
    };
    void doLeveling(const QPoint& compositePoint);
    // Levels now (on this thread) with the values; finished ends the
    // levelling (cancelled: as it was; otherwise one undo step).
    void applyLeveling(const Leveling& values, bool finished);
    // The same on a worker, as the dialog asks: each request's levelling is
    // computed off this thread and shown when done, the latest winning
    // (an older one still running is dropped when it ends); a finishing
    // request ends the levelling once its result is in (at once when the
    // preview shown already has its values, or when cancelled).
    void requestLeveling(const Leveling& values, bool finished);
    bool levelingActive() const { return m_levelingOpen; }
    // Whether a levelling computed on the worker is still to be shown.
    bool levelingPending() const { return m_levelWorker != nullptr; }
    // Centering (the rotate tweak tool): the rotation in degrees that makes
    // the line from start to end horizontal or vertical.
    static float centeringAngle(const QPointF& start, const QPointF& end);

    // Filter runs: a filter is previewed on the worker thread, layer after
    // layer, each run starting again from the samples as they were when
    // beginFilter opened its edit; endFilter keeps the result (one undo
    // step) or puts the samples back (a change, told by patternChanged
    // like every other). Progress goes to the host; the
    // filterNotify signal says a run over every layer has finished. While
    // a run is going the canvas takes no tool input.
    // A rotation whose turned layers would be past the bounds of the
    // artwork file is not started (false, *why naming the bound), nor is
    // a run that memory runs out for as it starts, or whose worker the
    // system refuses (*why says so); the caller ends the filter. Memory
    // running out later, on the worker or as the canvas takes a result,
    // or the worker of a later layer refused, ends the filter with the
    // samples put back and is told by editFailed.
    bool beginFilter(int effect);
    bool applyFilter(int effect, float value, bool acceptWhenDone = false, QString* why = nullptr);
    // Why the layers turned by degrees about the middle of their relief (as a
    // rotation run turns them) would be past the bounds of the artwork
    // file; empty when they would not. Measured, nothing turned.
    QString rotationRefusal(float degrees) const;
    bool endFilter(bool accept);
    bool acceptFilter() { return endFilter(true); }
    void cancelFilter();
    bool filterRunning() const { return m_filterRunning; }

    // Commands on the layers (each one undo step). Those that grow the
    // canvas hold it to the bounds an artwork file is read with, so that
    // what the editor makes it opens again: past them, and when memory runs
    // out on the way, the canvas stays as it was and false comes back with
    // *why (the bound, or the memory). scale: the first layer's relief
    // scaled by (fx, fy), its margin kept (see PatternObj::scale).
    bool scale(double fx, double fy, QString* why = nullptr);
    // The first layer padded to width x height, its map's (left, top) at
    // the new map's corner: its samples stay where they lie on the canvas.
    void pad(int left, int top, int width, int height);
    // Trim: every layer cut to its non-zero samples and the selection
    // dropped, one undo step.
    void retrim();
    // A layer at (0, 0) from a picture (the clipboard's, given by the
    // window); false when the picture gives no samples.
    bool pasteImage(const QImage& image, QString* why = nullptr);
    // The Canvas Size command: the size of the composite's non-zero samples
    // and of the whole canvas in inches at the composite's resolution
    // (false when there are no samples); editSize pads the canvas out to a
    // larger size with the old canvas centred, as one undo step, and never
    // shrinks it (false when nothing changed).
    struct SizeInches
    {
        double patternWidth = 0, patternHeight = 0, canvasWidth = 0, canvasHeight = 0;
        int resolution = 0;
    };
    bool sizeInches(SizeInches& out);
    bool editSize(double newWidth, double newHeight, QString* why = nullptr);
    // Why the canvas may not take that size, that scaling of its first
    // layer, or a layer of that pattern at (x, y) (padded as a new layer
    // is); empty when it may.
    QString sizeRefusal(double newWidth, double newHeight) const;
    QString scaleRefusal(double fx, double fy) const;
    QString addRefusal(int x, int y, const Pattern& pattern) const;
    // Why the artwork file this canvas writes would be refused by its
    // reader (the canvas, the layers, the relief, the depth scale); empty
    // when it would be read. Saving refuses to write such a file.
    QString fileRefusal() const;
    // Why the editor would not open this pattern (a pattern file, a
    // picture or a library pattern holding it): its header values, its
    // size, the canvas its padded layer would make. Writers of such files
    // refuse to write one the editor would not open again.
    // memory: also against the memory free (a write leaves it out).
    static QString openRefusal(const Pattern& pattern, bool memory = true);
    // Why the relief as a pattern (a pattern file, a picture, a library
    // pattern; finished as getPattern(true) gives it) is not written: no
    // relief at all (nothingToSaveText), or what openRefusal (without the
    // memory) says.
    static QString savedPatternRefusal(const Pattern& relief);
    static constexpr const char* nothingToSaveText =
        "The pattern has no relief: every sample is 0, so there is nothing to save.";
    // Accepted pattern settings as one undo step: the first layer scaled by
    // (fx, fy) and its used height range stretched to percent of the full
    // range (percent < 1 keeps the heights). False when nothing changed.
    bool applySettings(double fx, double fy, int percent, QString* why = nullptr);
    // Run where a canvas that changed size makes its composite, before it
    // allocates it (tests make memory run out there).
    static std::function<void()>& beforeComposite();
    // Takes over changed pattern settings (size, depth) for the layer of
    // that pattern's name.
    void updatePattern(const Pattern& p);
    // Rescales the first layer's heights to percent of the full range.
    void editSettings(int percent);
    // The artwork as one pattern; finished: trimmed to its non-zero samples
    // and given the artwork's name and sizes.
    Pattern getPattern(bool finished);
    // The pattern a tab was opened from, as it was read. Its layer holds it
    // normalised (the used heights stretched over the full range); while
    // the artwork is still just that (the same finished samples and depth),
    // the pattern to save is the one read, under the artwork's name, so a
    // pattern file saved again without an edit is the pattern it was.
    // Otherwise it is the finished artwork, its heights lifted past
    // NarrowDepth when they are all below it (liftedPastNarrowScale).
    void keepOpenedPattern(const Pattern& asRead);
    Pattern patternToSave();
    // A pattern whose depth is NarrowDepth or less opens on the scale of a
    // map of one byte per sample (its full scale is the window's, whatever
    // its rise says); above it, as the relief its rise and depth state.
    static constexpr int NarrowDepth = 255;
    // The relief with every height multiplied by the smallest whole factor
    // that takes its largest past NarrowDepth (a copy of its own; as it is
    // when the largest is past it already or it has no relief). Heights keep
    // their ratios exactly, the depth is the largest height and the rise
    // the inches of that height, as before: every reader of the pattern
    // gives the same inches, and the editor no longer takes it for a map of
    // one byte per sample.
    static Pattern liftedPastNarrowScale(const Pattern& relief);

    // The artwork file (".mpw"). save() writes through a temporary file
    // renamed over the target; on failure *error holds the path, ": " and
    // the reason, and no file is left. load() reads into an empty canvas and
    // changes nothing when the file is bad (*error: the stream's message);
    // data after the record still loads, with *warning set and no file name
    // remembered.
    bool save(const QString& path, QString* error);
    bool save(Fio* f) const;
    bool load(const QString& path, QString* error, QString* warning);
    bool load(Fio* f);
    // Takes an artwork read apart from the canvas (artwork::readFile, on a
    // worker thread) into this empty canvas.
    void take(artwork::Record&& record);
    // Name, size in inches, depth scale and resolution from the last layer.
    void takeSizeFromLastLayer();
    // Every layer's pattern states what its samples mean: 16384 stands for
    // depthScale inches (depth 16384, rise depthScale). Kept whenever a
    // layer or the depth scale changes, so that a layer written to the
    // artwork file reads back as the same depth scale, never a deeper one.
    void conformLayers();
    void conformLayer(Pattern::Data* d) const;

    // Artwork fields (kept for the artwork file).
    QString name, description, fileName;
    float widthInches = 3.0f, heightInches = 3.0f;
    float depthScale = 0.25f;
    int resolution = 0;
    QString firstId, secondId, artworkId;
    int formatValue = 1;
    bool padding = true;
    int paddingMargin = 200;

signals:
    // An edit begun by the mouse, or ended on a worker or by a finished
    // run, was refused (it would make what the artwork reader refuses) or
    // ran out of memory: it was undone, and why says why.
    void editFailed(const QString& why);
    // The composite changed over this canvas rectangle; the display redraws
    // it (grown by a sample).
    void areaChanged(const QRect& canvasArea);
    // The canvas rectangle (and with it the composite) changed size.
    void canvasResized();
    void selectionChanged();
    void patternChanged();
    void updateUI();
    // The levelling dialog is wanted: its plane, the non-zero bounds of the
    // composite, its resolution and the palette band's new low end.
    void levelingRequested(const Plane3d& plane, const QRect& bounds, int resolution, int bandLow);
    // Levelling ended: the palette band returns to its full range.
    void levelingFinished();
    // A centering line was drawn and the artwork is being turned by this
    // many degrees (the display centres the view again).
    void rotateRequested(float degrees);
    // A filter run has gone over every layer.
    void filterNotify();
    // The zoom tool: zoom the view by factor about a widget point.
    void zoomRequested(float factor, const QPoint& about);

protected:
    void timerEvent(QTimerEvent* e) override;

private:
    // The canvas with `layer` replaced by a w x h map at (x, y) whose
    // non-zero samples lie in relief (map coordinates), or with such a map
    // added (layer null), against the bounds of the artwork file.
    QString growthRefusal(const EditObj* layer, qint64 x, qint64 y, qint64 w, qint64 h, const QRect& relief) const;
    // The same with several layers replaced (or added: a null layer).
    struct Placed
    {
        const EditObj* layer = nullptr;
        qint64 x = 0, y = 0, w = 0, h = 0;
        QRect relief;
    };
    QString growthRefusal(const std::vector<Placed>& placed, bool memory = true) const;
    // The canvas with those layers placed against the bounds of the file,
    // in the words of `what`; memory: also against the memory free.
    QString extentRefusal(const std::vector<Placed>& placed, const QString& what, bool memory) const;
    // The layer a pattern added at (x, y) makes (padded as a new layer).
    Placed addedLayer(int x, int y, const Pattern& pattern) const;
    // The point a turn goes about, in half samples (the corner of canvas
    // sample (x, y) is (2x, 2y)): the middle of the relief of every layer,
    // on a sample's centre or corner so that a quarter turn takes samples
    // onto samples. Where the middle lies between the two (the relief an
    // odd number of samples wider than high, or the reverse), the point of
    // the turn before is kept while it is half a sample from the middle,
    // so that a turn and its opposite, or four quarter turns, bring every
    // sample back where it was.
    // (Positions far out on the canvas need more than an int in half
    // samples.)
    struct TurnPoint
    {
        qint64 x = 0, y = 0;
        bool operator==(const TurnPoint&) const = default;
    };
    TurnPoint turnCentre() const;
    // Where a turn by degrees about centre (half samples) takes the canvas
    // sample cell (x, y): exactly for quarter turns; the way the samples of
    // a layer turn (clockwise on the screen for negative degrees).
    static TurnPoint turnedCell(qint64 x, qint64 y, const TurnPoint& centre, float degrees);
    // A layer's rotation run about centre (half samples) as startFilter
    // sets it up (all but its source).
    void setUpRotation(const PatternObj* layer, const TurnPoint& centre, Filter::RotateInfo& job) const;
    // Where the layer of a measured job turned by degrees about centre lies,
    // and its relief in it.
    Placed placedRotation(const PatternObj* layer, const Filter::RotateInfo& job, float degrees,
                          const TurnPoint& centre) const;
    // Ends a filter run that cannot go on (memory ran out): the samples
    // put back, the step dropped, editFailed told.
    void failFilter(const QString& why);
    // An open edit given up: every layer back to its samples as the edit
    // began, what it recorded undone and its step dropped.
    void abandonEdit();
    // After memory ran out in the middle of a change: the composite made
    // again for the layers as they are, the view keeping its origin; when
    // even that fails, none until the next change makes one.
    void rebuildComposite() noexcept;
    // Memory ran out even while an edit was being put back: it is
    // forgotten as it stands and the composite made again.
    void dropOpenEdit() noexcept;
    bool grownSize(double newWidth, double newHeight, qint64& w, qint64& h) const;
    // The corner of the canvas grown to w x h about its middle.
    QPoint grownCorner(qint64 w, qint64 h) const;
    // Runs an edit that allocates; memory running out on the way undoes
    // and forgets what it recorded (false, *why says so).
    bool guarded(const std::function<bool()>& edit, QString* why);
    // Input that may allocate (a stroke, a fill, a deletion, a turn begun
    // by the mouse): memory running out on the way undoes what it began
    // and is told by editFailed. False when it did.
    bool survived(const std::function<void()>& input);
    // Undo or redo, memory running out on the way putting the step back
    // where it was (told by editFailed).
    bool guardedStep(bool forward);
    // Starts the run over the current layer on the filter's worker; false
    // when the system refused the worker (nothing runs).
    bool startFilter();
    void doCentering();
    void filterDone();
    void placeRotation(PatternObj* layer);
    void stopProgress();

    friend class EditObj;
    friend class PatternObj;
    void registerLayer(EditObj* layer);
    // Takes a layer whose construction failed off the canvas, without
    // deleting it.
    void forgetLayer(EditObj* layer);
    // Puts an added layer on the canvas's list at index (shown), or takes
    // it off (it stays the canvas's), and draws the canvas again.
    void showLayer(EditObj* layer, int index, bool shown);
    bool step(bool forward);
    // Closes an edit given up with its samples put back: its checkpoint
    // goes when nothing stays recorded after it, and the artwork counts as
    // changed only if it did before (putting samples back is no change).
    void forgetOpenEdit();
    // Drops the wand selection and the selection areas: a step of its own
    // under stepName, or (null) part of the step open.
    void selectNone(const char* stepName);
    void recalcSize();
    void renderArea(const QRect& area);
    bool shareComposite();
    bool m_renderAll = false;
    ToolOptions options() const;
    bool pointInView(const QPoint& widgetPoint) const;
    // Composite point under a widget point inside the composite's non-zero
    // bounds, or false.
    bool pickComposite(const QPoint& widgetPoint, QPoint& compositePoint) const;
    void pressAction(int action, const CanvasMouse& e, int& mode);
    void releaseAction(const CanvasMouse& e, int mode);

    PatternCanvasHost* m_editor;
    Undo m_undo{20};
    std::vector<EditObj*> m_layers;
    std::vector<std::unique_ptr<EditObj>> m_owned;
    QRect m_canvasRect{QPoint(0, 0), QPoint(-1, -1)};
    QPoint m_viewOrigin;
    Pattern m_composite;
    CanvasViewport m_view;

    Mask m_wandMask;
    Mask m_selection;
    std::unique_ptr<DataCopy> m_wandSnapshot;
    int m_maskGeneration = 0;
    int m_wandDepth = 0;
    bool m_wandActive = false;
    // Wand records of the step being undone or redone that were made
    // before the canvas last changed size (they do nothing).
    int m_oldMaskRecords = 0;
    std::vector<std::unique_ptr<SelectArea>> m_areas;
    SelectArea* m_pickedArea = nullptr;
    SelectArea::Hit m_pickedHit;
    bool m_editOpen = false;
    // The canvas was in the file's bounds as the open edit began.
    bool m_editFits = true;
    // The artwork counted as changed as the open edit began.
    bool m_editWasModified = false;
    UndoEvent* m_editCheckpoint = nullptr;
    // Levelling: the press point (composite x, y and height), the open
    // levelling and the layer's rise and the depth scale it started from.
    QPoint m_levelPoint;
    int m_levelHeight = 0;
    bool m_levelingOpen = false;
    float m_levelStartRise = 0, m_levelStartScale = 0;
    // The levelling on the worker: the first layer's samples as it began,
    // the run going, the latest request waiting for it, and the values of
    // the preview shown.
    struct LevelRun
    {
        Leveling values;
        bool finish = false;
    };
    std::vector<uint16_t> m_levelBase;
    std::unique_ptr<QThread> m_levelWorker;
    std::unique_ptr<LevelRun> m_levelWaiting;
    int m_levelGeneration = 0;
    std::unique_ptr<Leveling> m_levelShown;
    void startLevelRun();
    void levelNow(const Leveling& values, bool finished);
    // Memory ran out while levelling: it ends as cancelled, told by
    // editFailed.
    void levelingOutOfMemory();
    void levelRunDone(int generation, const Leveling& values, std::vector<uint16_t>&& samples, double k,
                      bool finish);
    void showLevelled(const Leveling& values, std::vector<uint16_t>&& samples, double k);
    void finishLeveling(bool cancelled);
    bool m_centeringSet = false;
    LevelGuide m_levelGuide;

    // The filter run.
    Filter m_filter;
    Filter::RotateInfo m_rotateJob;
    std::vector<uint16_t> m_filterSource; // the layer's samples as the run began
    int m_effect = 0;
    float m_parameter = 0;
    size_t m_filterLayer = 0;
    QRect m_startRect;
    // The point the running turn goes about, and the last turn's (see
    // turnCentre), in half samples.
    TurnPoint m_turnCentre;
    TurnPoint m_lastTurnCentre;
    bool m_turned = false;
    int m_progressTimer = 0;
    bool m_filterRunning = false;
    bool m_acceptWhenDone = false;

    // The pattern the tab was opened from, and the finished artwork it
    // gave (see keepOpenedPattern).
    Pattern m_opened, m_openedFinished;

    // The stroke in progress. Its dabs' updates are gathered into one per
    // mouse event (m_strokeArea, while m_gathering); a blur stroke blends
    // from the stroke base blurred once (m_blurBase).
    EditorPen m_pen;
    bool m_gathering = false;
    QRect m_strokeArea;
    std::unique_ptr<BlurBase> m_blurBase;
    QPoint m_lastStroke{INT_MIN, INT_MIN};
    int m_lastHeight = INT_MIN;
    std::vector<double> m_factors; // p / A per cell of the pen below
    const EditorPen::Data* m_factorPen = nullptr;
    int m_factorHeight = -1;
    bool m_flatPen = false;
    QPointF m_dragStart, m_dragEnd;
    bool m_rubberBand = false;
};

class CanvasEdit::EditObj : public UndoTarget
{
public:
    enum Type { PatternLayer = 0 };
    EditObj(Type type, CanvasEdit* canvas) : m_type(type), m_canvas(canvas) {}
    ~EditObj() override = default;

    Type type() const { return m_type; }
    CanvasEdit* canvas() const { return m_canvas; }
    QRect rect() const { return m_rect; }
    void setRect(const QRect& r, Undo* undo);
    void setRect(int x, int y, int w, int h, Undo* undo) { setRect(QRect(x, y, w, h), undo); }
    void move(int x, int y, Undo* undo) { setRect(QRect(QPoint(x, y), m_rect.size()), undo); }

    virtual void beginEdit(Undo* undo) = 0;
    virtual void revertEdit(Undo* undo) = 0;
    virtual void endEdit(Undo* undo) = 0;
    // Re-renders the composite over r (canvas coordinates) and tells the
    // display.
    void update(const QRect& r);
    void update();
    bool undo(UndoEvent* event, bool redo) override;

protected:
    Type m_type;
    CanvasEdit* m_canvas;
    QRect m_rect{QPoint(0, 0), QPoint(-1, -1)};
    QRect m_drawn{QPoint(0, 0), QPoint(-1, -1)};
};

class CanvasEdit::PatternObj : public CanvasEdit::EditObj
{
public:
    // A layer holding a private copy of pattern at (x, y): normalised to
    // 1..16383 (normalise) and padded with the canvas margin (pad).
    PatternObj(CanvasEdit* canvas, int x, int y, const Pattern& pattern, bool normalise = true, bool pad = true);
    ~PatternObj() override;

    const Pattern& pattern() const { return m_pattern; }
    int width() const { return m_pattern.data ? m_pattern.data->w : 0; }
    int height() const { return m_pattern.data ? m_pattern.data->h : 0; }
    const uint16_t* samples() const { return m_pattern.data ? m_pattern.data->heights.get() : nullptr; }
    // The samples, after saving what r (layer coordinates) holds for undo;
    // every tool writes through this.
    uint16_t* writable(const QRect& r);
    // The samples of r (layer coordinates) as they were when the open edit
    // began (the live samples when none is open).
    void original(const QRect& r, uint16_t* out) const;
    int originalAt(int x, int y) const;
    // The layer's map replaced by p, where its place's corner was or at
    // `at`: one undo event holding map and place together.
    void setPattern(const Pattern& p, Undo* undo);
    void setPattern(const Pattern& p, const QPoint& at, Undo* undo);
    // The relief (the box of the non-zero samples) scaled by (fx, fy),
    // the empty sides around it kept as they are; false when there is no
    // relief.
    bool scale(double fx, double fy, Undo* undo);
    bool pad(int left, int top, int width, int height, Undo* undo);
    bool trim(Undo* undo);
    // Levels the heights against a plane (see CanvasLeveling.cpp); returns
    // 2 - the height scale it applied.
    double levelWedge(const Plane3d& plane, int offset, unsigned char flags, const Mask& mask, Undo* undo);

    void beginEdit(Undo* undo) override;
    void revertEdit(Undo* undo) override;
    void endEdit(Undo* undo) override;
    QRect fill(const QPoint& seed, int level, int tolerance, int value, bool contiguous,
               bool foregroundOnly, const Mask& mask);
    bool undo(UndoEvent* event, bool redo) override;
    void finalize(UndoEvent* event, bool undone) override;

private:
    // A pattern replaced while an edit is open: the snapshot follows the
    // new samples (the replacement is an undo step of its own).
    void restartSnapshot();
    // The layer takes the incoming map and its place; the outgoing record
    // takes the layer's map.
    void trade(CanvasUndo::LayerMap& incoming, CanvasUndo::LayerMap& outgoing);

    Pattern m_pattern;
    Pattern m_kept;
    std::unique_ptr<DataCopy> m_snapshot;
};
