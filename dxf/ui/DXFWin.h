#pragma once
// The 2D canvas of the drawing import window: the boards and shapes of the
// workspace over a metric grid with a scale label. The user selects shapes
// by clicking and by a rubber band, drags and turns the selection, zooms
// and pans. The view edits nothing itself: selection goes through the
// items, moves and turns through the model, which records them.
//
// Workspace coordinates are the model's (y down, like the widget's): a
// widget pixel p shows the point (p - pan) / scale.
#include "dxf/reader/DXFCommon.h"
#include "dxf/workspace/DXFModelItem.h"
#include "foundation/math/DoubleRect.h"
#include "views/gl/GLWin.h"

#include <QFont>
#include <QObject>
#include <QTimer>

#include <map>
#include <memory>
#include <set>

class ProgressReporter;

namespace dxf {

class DXFModel;
class DXFWin;

// The drawing of one board or shape, with the item's box cached.
class DXFWinShape
{
public:
    DXFWinShape(DXFWin* win, DXFModelItem* item);

    void drawShape(double scale);
    DXFModelItem* item() const { return _item; }
    const DoubleRect& bounds() const { return _bounds; }
    void refreshBounds();

private:
    void drawBoard(double scale);

    DXFWin* _win;
    DXFModelItem* _item;
    DoubleRect _bounds;
    double _shapeZ;
    double _boardZ;
};

class DXFWin : public GLWin, public DXFItemWatcher
{
    Q_OBJECT
public:
    // The view's own interaction states beside the shared ones.
    enum DXFInputMode { SelectMode = 0, MoveMode = 2, ZoomMode = 3, PanMode = 4, RotateMode = 5, BandMode = 19 };

    static constexpr double BOARD_Z_VALUE = 0.0;
    static constexpr double GRID_Z_VALUE = -1.0;
    static constexpr double SHAPE_Z_VALUE = -2.0;
    static constexpr double EDIT_Z_VALUE = -3.0;
    static constexpr double TEXT_Z_VALUE = -4.0;
    static constexpr int MAX_DIVISIONS = 10;
    static constexpr int MIN_DIVISIONS = 5;
    // How far, in pixels, the chords that draw a curve may stray from it.
    static constexpr double CHORD_TOLERANCE = 0.1;
    // No curve is cut into more segments than this, whatever the zoom.
    static constexpr int MAX_SEGMENTS = 20000;
    // Drawings of more shapes than this are drawn with plain lines: a
    // software renderer draws antialiased ones several times slower.
    static constexpr size_t SMOOTH_SHAPES_LIMIT = 20000;
    // A long draw lets the window's events through after this long, and
    // reads the clock after this many shapes.
    static constexpr int SLICE_MS = 40;
    static constexpr int SHAPES_BETWEEN_LOOKS = 64;

    DXFWin(ViewArea* area, const char* name, Qt::WindowFlags flags = {}, std::unique_ptr<GlApi> gl = {});
    ~DXFWin() override;

    // The drawings of a workspace's boards and shapes, made before the view
    // shows them (on any thread; see prepareShapes), with their whole box.
    struct PreparedShapes
    {
        std::map<DXFModelItem*, DXFWinShape*> shapes;
        DoubleRect bounds;
        // The link the shapes' items tell the view through.
        std::shared_ptr<DXFItemWatch> watch;
        // Deletes the drawings not taken over.
        void clear();
    };
    // One drawing per board and shape of the model, each following its
    // item (plain data: it may be made on any thread). The view is only
    // named, never touched: this may run on a worker while the window
    // waits. With a progress reporter, false when cancelled (the shapes
    // made are then deleted).
    static bool prepareShapes(DXFWin* view, const DXFModel* model, ProgressReporter* progress,
                              PreparedShapes* shapes);
    // Shows the prepared drawings in place of any it had, taking them over
    // (the prepared set is left empty).
    void adoptShapes(PreparedShapes& prepared);

    virtual void setMode(int mode);
    virtual void setDirty();
    virtual void setViewDirty();
    virtual bool inDragOrRotate() const;
    virtual void pointerButtonClicked();
    virtual void panButtonClicked();
    virtual void zoomButtonClicked();
    virtual void setPreviewUnits(E_DXF_MEASUREMENT_UNITS_COMBOBOX_VALUE units);
    virtual void zoomToBoundingBox(const DoubleRect& rect);
    virtual bool inRotate() const;
    virtual void setModel(DXFModel* model);
    virtual void updateBoundingBox();
    virtual DXFWinShape* hitShape(const DoublePoint& w);
    virtual void saveMode();
    virtual void restoreMode();
    virtual void computeGridSteps();

    // The workspace point under a widget pixel, and back.
    DoublePoint objectCoord(const QPoint& p) const;
    QPoint screenCoord(const DoublePoint& w) const;
    // The area's zoom scale (pixels per workspace unit); 0 before layout.
    double viewScale() const;

    // The view base's interface.
    void resizeGL(int w, int h) override;
    bool drawScene(int stepX, int stepY, bool refine, bool* labels) override;
    void updateView() override;
    InputMode keyPress(QKeyEvent* e) override;
    bool keyRelease(QKeyEvent* e, InputMode mode) override;
    InputMode mousePress(QMouseEvent* e) override;
    InputMode mouseDblPress(QMouseEvent* e) override { return mousePress(e); }
    bool mouseMove(QMouseEvent* e, InputMode& mode, const QPoint& last) override;
    bool mouseRelease(QMouseEvent* e, InputMode mode) override;
    bool mouseWheel(QWheelEvent* e) override;
    QRect objectRect(float zoom, int panX, int panY) override;
    ObjectPoint objectCoord(int, int) override { return ObjectPoint{0, 0, 0, true}; }
    QPoint screenCoord(int, int) override { return QPoint(0, 0); }

    // State for the window and for tests.
    int mode() const { return _mode; }
    DXFModel* model() const { return _model; }
    const std::map<DXFModelItem*, DXFWinShape*>& shapes() const { return _shapes; }
    const DoubleRect& viewBounds() const { return _viewBounds; }
    double gridStep() const { return _gridStep; }
    double majorGridStep() const { return _majorGridStep; }
    bool showGrid() const { return _showGrid; }
    bool suppressContextMenu() const { return _suppressContextMenu; }
    bool viewDirty() const { return _viewDirty; }
    bool rubberBandActive() const { return _rubberBandActive; }
    // How many draws drew every shape to the end, and how many began (some
    // are given up for a newer one).
    int completeDraws() const { return _completeDraws; }
    int startedDraws() const { return _startedDraws; }
    double rotateApplied() const { return _rotateApplied; }
    E_DXF_MEASUREMENT_UNITS_COMBOBOX_VALUE previewUnits() const { return _previewUnits; }
    // The text of the grid label.
    QString gridLabel() const;
    // The grid label's font: the 16 point label font, a smaller size where
    // the view is too narrow to show the label whole (down to 6 points).
    QFont gridLabelFont() const;

public slots:
    void created(DXFModelItem* item);
    void removed(DXFModelItem* item);
    void updateAll();
    void itemChanged(DXFModelItem* item) override;
    void rotateMode(bool on);
    void toggleGrid();
    void resetZoom();
    void viewTimerUpdate();
    void setSupressContextMenu(bool on);

signals:
    void createContextMenu(const QPoint& globalPos);
    void rotateChanged(bool on);

protected:
    void initializeGL() override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    friend class DXFWinShape;
    // Turns the area's scale and pans after a zoom about a workspace point
    // so that the point stays under the same pixel.
    void keepPointAt(const DoublePoint& before, const QPoint& pixel);
    void refreshArea();
    void selectionStep(const DoublePoint& w, bool control);
    void drawGrid();
    void drawGridLabel();
    void drawRubberBand();
    void drawRotateGuide();
    // Segments of lines; endLines(false) closes them only outside a
    // whole-scene pass, endLines(true) always.
    void beginLines();
    void endLines(bool always);
    // Draws every shape; a long draw lets the window's events through in
    // between (false when it was given up for a newer one).
    bool drawShapes(double scale);
    double unitFactor() const;

    void cutWatch();

    DXFModel* _model = nullptr;
    std::map<DXFModelItem*, DXFWinShape*> _shapes;
    std::shared_ptr<DXFItemWatch> _watch;
    // Counts changes to the drawings: a draw that lets events through
    // stops when it changed meanwhile.
    quint64 _shapesVersion = 0;
    int _completeDraws = 0;
    int _startedDraws = 0;
    DoubleRect _viewBounds;
    bool _boundsDirty = true;
    bool _viewDirty = true;
    int _mode = SelectMode;
    int _savedMode = SelectMode;
    bool _suppressContextMenu = false;
    bool _overSelection = false;
    bool _panTool = false;
    bool _rubberBandPending = false;
    bool _rightPan = false;
    bool _shiftZoom = false;
    bool _rubberBandActive = false;
    bool _rotateGuide = false;
    bool _showGrid = true;
    bool _showGridLabel = true;
    bool _ownContextMenu = false;
    bool _fitted = false;
    bool _batchLines = false;
    bool _linesOpen = false;
    DoublePoint _zoomAnchor, _dragLast, _rotateLast, _bandAnchor, _bandCorner, _guideCenter;
    QPoint _panAnchor;
    double _rotateAccum = 0.0;
    double _rotateApplied = 0.0;
    double _guideRadius = 0.0;
    double _gridStep = 1.0;
    double _majorGridStep = 5.0;
    std::unique_ptr<std::set<DXFModelItem*>> _bandBaseSelection;
    E_DXF_MEASUREMENT_UNITS_COMBOBOX_VALUE _previewUnits = 0;
    QFont _labelFont;
    QTimer _refreshTimer;
};

} // namespace dxf
