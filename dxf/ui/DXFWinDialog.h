#pragma once
// The window in which a drawing becomes projects: a start page that asks
// for a drawing, a saved workspace or the sample; then the item list beside
// the 2D view, with pages for scaling, auto-connecting, boards and shapes,
// an undo history and saving of the workspace. Finish turns every board of
// the workspace into a project through the converter the main window hands
// in.
#include "dxf/reader/DXFCommon.h"
#include "dxf/ui/DXFBoardCheck.h"
#include "dxf/ui/VDXFWinDialog.h"
#include "dxf/workspace/DXFUndo.h"
#include "foundation/math/DoubleRect.h"

#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

class GlApi;
class QMenu;
class ProgressReporter;

namespace dxf {

class DXFModel;
class DXFStart;
class DXFWin;
struct DXFOpening;
struct DXFSelectionSummary;
enum E_DXF_IMPORT_ERROR : int;

class DXFWinDialog : public VDXFWinDialog
{
    Q_OBJECT
public:
    // Turns the workspace into project boards, one per workspace board,
    // advancing the progress dialog; answers whether it finished.
    using Converter = std::function<bool(const QString& fileName, DXFModel* model,
                                         E_DXF_MEASUREMENT_UNITS_COMBOBOX_VALUE importedUnits,
                                         E_DXF_MEASUREMENT_UNITS_COMBOBOX_VALUE previewUnits,
                                         ProgressReporter* progress)>;
    // Runs a modal dialog of the window (the message window of the
    // import's details); tests answer it without a window.
    using DialogRunner = std::function<int(QDialog&)>;
    // The OpenGL facade for the view; none draws with OpenGL itself.
    using GlFactory = std::function<std::unique_ptr<GlApi>()>;

    DXFWinDialog(QWidget* parent, const char* name);
    ~DXFWinDialog() override;

    int exec() override;
    void accept() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

    // The steps of exec() before and after the modal run, for callers that
    // drive the window themselves.
    void showStartPage();
    bool convertWorkspace();

    void setConverter(Converter c) { _converter = std::move(c); }
    void setDialogRunner(DialogRunner r) { _runDialog = std::move(r); }
    static void setGlFactory(GlFactory f);
    // The installed samples folder (default: the current folder's
    // "samples") and the parent of the sample copy's error box.
    void setSamplesDir(const QString& dir) { _samplesDir = dir; }
    void setMainWindow(QWidget* w) { _mainWindow = w; }
    // After how long the window shows the progress of reading a drawing.
    void setProgressDelay(int ms) { _progressDelay = ms; }

    // Chooses that file as if picked on the start page.
    void loadFile(const QString& path);
    // Copies the installed sample drawings into the library once; the last
    // sample's copy becomes the file name.
    void prepareSample();

    DXFModel* model() const { return _model; }
    DXFWin* view() const { return _view; }
    DXFStart* startPage() const { return _startPage; }
    const QString& fileName() const { return _fileName; }
    E_DXF_MEASUREMENT_UNITS_COMBOBOX_VALUE importedUnits() const { return _importedUnits; }
    E_DXF_MEASUREMENT_UNITS_COMBOBOX_VALUE previewUnits() const { return _previewUnits; }
    double scaleValue() const { return _scale; }
    double newBoardMarginX() const { return _newBoardMarginX; }
    double newBoardMarginY() const { return _newBoardMarginY; }
    double threshold() const { return _threshold; }
    // The context menu's entries for the current selection ("|" for a
    // separator), without running it.
    QStringList contextMenuEntries();
    QMenu* createContextMenu();

    static QString removeTrailingZeros(QString text);
    // The workspace file's name for a drawing or workspace path: the
    // extension ".dxf" (any case) becomes ".dws"; other names get ".dws".
    static QString workspaceName(const QString& path);

public slots:
    void openSample();
    void menuRotate();
    void menuFlipHorizontal();
    void menuFlipVertical();
    void menuSelectAll();
    void menuDeselectAll();
    void menuRename();
    void contextMenu(const QPoint& globalPos);
    void addBoard(DoublePoint size, double marginX, double marginY);
    void addBoard(DoublePoint size, double marginX, double marginY, bool autoMove);
    void menuGroup();
    void menuRemoveSelectedGroups();
    void menuDelete();
    void menuRestore();
    void doAutoConnect();
    bool menuSave();
    void menuSaveAs();
    void deleteBoard();
    void cloneBoard();
    void boardApply();
    void boardModeToggled(bool on);
    void previousBoard();
    void nextBoard();
    void updateButtonsForSelectionChange();
    void _updateOKButton();
    void pointerButtonClicked();
    void panButtonClicked();
    void zoomButtonClicked();
    void updateScale(double ratio);
    void scaleChanged();
    void xWorkingModelSizeChanged();
    void yWorkingModelSizeChanged();
    void splitShapesAcrossBoards();
    void updateControlsForRotate(bool on);
    void tabChanged(int index);
    void browseFiles(const QString& kind);
    void thresholdChanged(double t);
    void autoConnectSliderChanged();
    void undo();
    void redo();
    void undoStateChanged(dxf::DXFUndo::UndoState state);
    void updateWorkingModelSize();
    void updateSelection();
    void previewUnitsChanged(int units);
    void importedUnitsChanged(int units);
    void updateImportedUnits(int units);
    void zoomToBoundingBox(DoubleRect rect);
    void zoomToBoard();
    void zoomToSelection();
    void zoomToWindow();
    void validateScale(const QString& text);
    void validateXSize(const QString& text);
    void validateYSize(const QString& text);
    void validateBoardLength(const QString& text);
    void validateBoardWidth(const QString& text);
    void validateMarginLength(const QString& text);
    void validateMarginWidth(const QString& text);
    void validateTotalLength(const QString& text);
    void validateTotalWidth(const QString& text);
    void validateBoard(QObject* committed);

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void fileChosen(bool sample);
    bool loadWorkspace();
    bool importDrawing();
    // The box that tells what the reading left out, refused or remarked.
    void reportReading(E_DXF_IMPORT_ERROR result, const QString& text);
    void setupMeasurementUnits(int drawingUnits);
    // The view exists before a workspace is made for it (from the start).
    void createView();
    // Shows the opened workspace: its model, drawings and rows.
    void init(DXFOpening& opening);
    // The body of updateButtonsForSelectionChange, with the selected shapes'
    // box when it is known already.
    void updateButtons(const DoubleRect* selectedShapesBox);
    // The selection's size and counts in the working-size fields and the
    // counters.
    void showWorkingSize(const DXFSelectionSummary& selection);
    void showScale(double scale);
    // Selects or deselects every item, refreshing the list and the buttons once.
    void selectAllItems(bool selected);
    void _updateMeasurementUnitConversionFactor();
    void _scaleChanged(const QString& text);
    void _workingModelSizeChanged(int axis, const QString& text);
    bool _validate();
    void truncateInput(const QString& text, QLineEdit* field);
    void showErrorDialog(const QString& text);
    double factor(E_DXF_MEASUREMENT_UNITS_COMBOBOX_VALUE from, E_DXF_MEASUREMENT_UNITS_COMBOBOX_VALUE to) const;
    QLineEdit* boardField(int index) const;
    bool isNumberField(QObject* o) const;
    void commitField(QObject* field);
    bool writeWorkspace(const QString& path);

    DXFModel* _model = nullptr;
    DXFWin* _view = nullptr;
    DXFStart* _startPage = nullptr;
    QString _fileName;
    E_DXF_MEASUREMENT_UNITS_COMBOBOX_VALUE _importedUnits = 0;
    E_DXF_MEASUREMENT_UNITS_COMBOBOX_VALUE _previewUnits = 0;
    double _unitFactor = 1.0;
    double _scale = 1.0;
    double _workingSizeX = 1.0;
    double _workingSizeY = 1.0;
    double _boardLength = 0.0;
    double _boardWidth = 0.0;
    double _newBoardMarginX = 0.5;
    double _newBoardMarginY = 0.5;
    double _threshold = 0.125;
    bool _selectionDirty = true;
    bool _undoRunning = false;
    bool _autoConnectRunning = false;
    // Every item's selection is being set at once.
    bool _bulkSelection = false;
    QTimer _timer;
    QString _samplesDir;
    QWidget* _mainWindow = nullptr;
    int _progressDelay = 300;
    Converter _converter;
    DialogRunner _runDialog;
};

} // namespace dxf
