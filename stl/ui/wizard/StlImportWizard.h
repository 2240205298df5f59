#pragma once
// The STL import wizard: choose a mesh file (or resume a workspace), turn,
// scale and convert it, cut it into pieces, and save the chosen pieces as
// library patterns, pattern files or STL files; or unroll it into a rotary
// project. Its pages are built by the form class below; the wizard holds
// the meshes, the tree of pieces and its history.
#include "relief/pattern/Pattern.h"
#include "stl/mesh/StlShape.h"
#include "stl/ui/slices/StlSliceItem.h"

#include <QDialog>
#include <QTimer>
#include <functional>
#include <memory>

class Board;
class BoardWin;
class Carving;
class OrientationWidget;
class ProgressReporter;
class ViewArea;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QSlider;
class QStackedWidget;
class QToolButton;
class STLWin;
class ViewArea;

namespace stl {

class SliceController;
class StlStart;
class StlUndo;

// The pages with every control the wizard drives, named as the wizard
// knows them.
class VStlImportWizard : public QDialog
{
    Q_OBJECT
public:
    explicit VStlImportWizard(QWidget* parent = nullptr);

    QStackedWidget* pages;
    QWidget *ChooseFilePage, *Import, *Adjust, *Confirm, *ConfirmImport;
    QPushButton *backPageButton, *nextButton, *finishButton, *cancelButton, *helpButton;
    QLabel* titleLabel;

    QFrame* _splashFrame;
    // Import
    ViewArea* stlViewAreaImport;
    OrientationWidget* orientationWidgetImport;
    QToolButton *spinLeftToolButtonImport, *rotateUpToolButtonImport, *spinRightToolButtonImport,
        *rotateLeftToolButtonImport, *flipToolButtonImport, *rotateRightToolButtonImport,
        *rotateDownToolButtonImport, *resetAxesRotationBtnImport;
    QComboBox *selectInUnitsCombo, *selectOutUnitsCombo;
    QLineEdit *xScaleEdit, *yScaleEdit, *zScaleEdit, *xSizeEdit, *ySizeEdit, *zSizeEdit;
    QToolButton* lockAspectToolButton;
    QCheckBox* rightHandedCheckBox;
    QLabel* errorLabel;
    QToolButton* repairToolButton;
    // Adjust
    ViewArea* stlViewAreaAdjust;
    StlDragListView* stlDragListView;
    QToolButton *flipToolButtonAdjust, *spinLeftToolButtonAdjust, *spinRightToolButtonAdjust,
        *rotateUpToolButtonAdjust, *rotateDownToolButtonAdjust, *rotateLeftToolButtonAdjust,
        *rotateRightToolButtonAdjust, *resetAxesRotationBtnAdjust;
    QLineEdit *tiltLineEdit, *spinLineEdit;
    QSlider *tiltSlider, *spinSlider;
    QToolButton *tiltRelUp1Btn, *tiltRelUp7Btn, *tiltRelDown7Btn, *tiltRelDown1Btn, *tiltAbsUp90Btn, *tiltAbsUp45Btn,
        *tiltCenterBtn, *tiltAbsDown45Btn, *tiltAbsDown90Btn;
    QToolButton *spinAbsCW180Btn, *spinAbsCW90Btn, *spinAbsCW45Btn, *spinCenterBtn, *spinAbsCCW45Btn,
        *spinAbsCCW90Btn, *spinAbsCCW180Btn, *spinRelCW1Btn, *spinRelCW7Btn, *spinRelCCW7Btn, *spinRelCCW1Btn;
    QLineEdit *frontLineEdit, *backLineEdit, *defaultLineEdit;
    QToolButton *editDefaultToolButton, *defaultToolButton, *frontButton, *toFrontButton, *centerToolButton,
        *toBackButton, *backButton;
    QLabel* unitsLabel;
    QSlider* sliceSlider;
    QToolButton *sliceToolButton, *rotaryToolButton, *undoSliceToolButton, *redoSliceToolButton;
    QButtonGroup* sectionButtonGroup;
    QRadioButton *sliceRadioButton, *sectionRadioButton;
    QWidget *sectionFrame, *visibilityFrame;
    QCheckBox *showPlaneCheckBox, *showBaseCheckBox, *showAxesCheckBox;
    QComboBox* showUndercutComboBox;
    QLabel* errorLabel2;
    // Confirm
    ViewArea* viewAreaConfirm;
    // ConfirmImport
    ViewArea* stlViewAreaConfirmImport;
    QTreeWidget* exportListView;
    QButtonGroup* saveModeButtonGroup;
    QRadioButton *stlFileRadioButton, *favoritesRadioButton, *patternRadioButton;
    QLineEdit* catLineEdit;
    QToolButton* browseToolButton;
    QWidget* patternOptionsButtonGroup;
    QToolButton *fullDepthToolButton, *flipSliceToolButton;
    QComboBox* showUndercutComboBoxConfirm;
    // The view tools of the four pages.
    QToolButton *pointerToolButtonImport, *rotateToolButtonImport, *panToolButtonImport, *zoomToolButtonImport;
    QToolButton *pointerToolButtonAdjust, *rotateToolButtonAdjust, *panToolButtonAdjust, *zoomToolButtonAdjust;
    QToolButton *pointerToolButtonConfirm, *rotateToolButtonConfirm, *panToolButtonConfirm, *zoomToolButtonConfirm;
    QToolButton *pointerToolButtonConfirmImport, *rotateToolButtonConfirmImport, *panToolButtonConfirmImport,
        *zoomToolButtonConfirmImport;

protected:
    virtual void languageChange();
};

class StlImportWizard : public VStlImportWizard, public StlDragListView::Listener
{
    Q_OBJECT
public:
    enum Mode { StlMode = 0, ChainedMode = 1, Co2CarMode = 2 };
    enum AspectRatio { Locked = 0, XYLocked = 1, Free = 2 };
    enum Axis { XAxis = 0, YAxis = 1, ZAxis = 2 };

    explicit StlImportWizard(int mode, QWidget* parent = nullptr);
    ~StlImportWizard() override;

    int exec() override;
    int launch(const StlShape& mesh);

    // Where a rotary project goes (the main window shows it); without one
    // the board is dropped.
    std::function<void(std::unique_ptr<Board>)> rotaryBoardReady;

    // The state, as the pages show it.
    double resolution = 128.0;
    double xScale = 1, yScale = 1, zScale = 1;
    double xExtent = 0, yExtent = 0, zExtent = 0;
    double conversionFactor = 1.0;
    QString outUnits = QStringLiteral("inches");
    QString inUnits;
    int aspectRatio = Locked;
    int mode;
    StlShape originalShape;
    StlShape workingShape;
    StlSliceItem* currentSlice = nullptr;
    StlCheckListItem* currentCheck = nullptr;
    QString modelName;
    int nextSectionNumber = 1, nextSliceNumber = 1;
    SliceController* sliceController;
    StlUndo* stlUndo;
    bool hasSlices = false;
    bool reverting = false;
    int checkColumnWidth = 24;
    QMenu* sliceMenu = nullptr;
    StlStart* startPanel;
    // The mesh views of the orientation, slicing and last pages.
    STLWin* importView;
    STLWin* adjustView;
    STLWin* confirmView;
    std::unique_ptr<StlShape> rotarySavedShape;

    bool acceptDrop(StlSliceItem* target, StlSliceItem* dropped) override;

    // Thumbnails asked for and not come yet (they are made on workers).
    int thumbnailsPending() const { return m_thumbnailsPending; }

    static double getConversionFactor(const QString& from, const QString& to);
    double getConversion() const;
    QWidget* currentPage() const;

    // A checked piece on the last page, its facets shared with the tree's;
    // back: its relief is made of its back (a double-sided piece's second).
    struct ReliefPiece
    {
        StlShape mesh;
        bool back = false;
    };

public slots:
    void showPage(QWidget* page, bool next, bool back, bool finish);
    void next();
    void back();
    void accept() override;
    void reject() override;
    void setupStl(bool resetView);
    void updateButtons();
    void showSize();
    void fileChosen();
    void browseFiles(const QString& extension);
    // False with *why (when given) saying what is wrong with the file, and
    // *tooBig whether only the free memory is too small for it.
    bool fileOpen(const QString& path, QString* why = nullptr, bool* tooBig = nullptr);
    void modeToggled(bool on);
    // Naming of pieces from either list's context menu.
    void contextMenu(QTreeWidgetItem* item, const QPoint& point, int column);
    void renameItem();
    void itemRenamed(QTreeWidgetItem* item, int column, const QString& text);
    // Orientation, units and scale.
    void unitsChanged();
    void autoGuessUnits();
    void scaleChanged(int axis, double factor);
    void sizeChanged(int axis, double size);
    void updateScale(double fx, double fy, double fz);
    void setAspectRatio(int a);
    void lockAspectRatioChanged();
    void rotate(const TransformMatrix& m);
    void rotateDown();
    void rotateRight();
    void spinRight();
    void rotateUp();
    void rotateLeft();
    void spinLeft();
    void flip();
    void flipZ();
    void resetAxes();
    bool revert(const QString& message, bool keepScale);
    bool implicitRevert();
    void explicitRevert();
    void repair();
    // Slicing.
    void absTilt(double v, bool spin);
    void relTilt(double d, bool spin);
    void updateTilt();
    void tiltCalcTimeout();
    void finishTimer();
    void planeChanged(double z, double front, double back);
    void takeSlice();
    void showSlice(QTreeWidgetItem* item);
    void undoSlice();
    void redoSlice();
    void rotaryToggled();
    // View options.
    void showPlaneToggled(bool on);
    void setRefAxis(bool on);
    void setRefPlane(bool on);
    void colorizeUndercutToggled(bool on);
    void setUndercutAngle(const QString& text);
    StlSliceItem* createSliceItem(StlSliceItem* parent, const StlShape* mesh, int type, bool last);
    void removeSliceItem(StlSliceItem* item, bool last);
    void modifySliceItem(StlSliceItem* item, const StlShape* mesh, int type, bool last);
    // Saving.
    void save();
    bool load(const QString& path);
    void saveModeChanged();
    void setSaveDir();
    int validateSaveDir(const QString& text);
    void initCatName();
    QString prepCats();
    QList<Pattern> genPats();
    QList<ReliefPiece> regenerateSliceList();
    bool savePatterns(const QString& folder);
    bool saveStlSlices(const QString& folder);
    bool saveToFavorites();
    bool confirmExit();
    void saveShape();


    // ---- the CO2-car import (mode 2; StlImportWizardCar.cpp) ----
public:
    // The board view on the car's "Confirm" page (hosted in the form's
    // viewAreaConfirm).
    BoardWin* boardView = nullptr;
    // The car board (boardView owns it), its two reliefs and the plane's
    // offsets from the body's mid-height, in cells.
    Board* carBoard = nullptr;
    Pattern frontPattern, backPattern;
    double frontOffset = 0, backOffset = 0;
    // The plane the body is split at; the car import never opens the
    // slicing page, so it stays at the mid-height the read centred.
    double carPlaneZ = 0;
    // The full-face pockets, hidden while the board is sent.
    QList<Carving*> carRegions;
    // Sends the finished board to the machine (the main window's upload);
    // without one, Finish only drills through and closes.
    std::function<void(Board&)> carUpload;
    // Runs the making of the halves off the window's thread with progress
    // and cancel; false after a cancel. Empty: the progress window.
    std::function<bool(const std::function<void(ProgressReporter*)>&)> carJobRunner;

    // The car check of the model's size: the message (empty when it fits)
    // for extents in model units, inchesPerUnit converting them.
    static QString carSizeMessage(double xExtent, double yExtent, double zExtent, double inchesPerUnit);
    void showCarSize();
    // Next on "Orientation": the board with every carving; false after a
    // cancel (the wizard stays where it is).
    bool setupBoard();
    // Finish: drills through, hides the pockets, uploads, shows them again.
    void finishCar();

private:
    void setupCar();
    void genCarPattern(int face, Pattern* out, double* offset, ProgressReporter* progress);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void setMode(int m);
    void hostViews();
    void applyUnits(const QString& in, const QString& out);
    void newRoot(const StlShape& mesh, int type);
    void thumbnail(StlSliceItem* item, STLWin* view);
    void thumbnail(StlSliceItem* item);
    void thumbnailReady(quint64 serial, const QImage& image);
    void refreshThumbnails();
    TransformMatrix sliceMatrix() const;
    void setSpinTilt(StlSliceItem* item, double spin, double tilt);
    QLineEdit* scaleEdit(int axis) const;
    QLineEdit* sizeEdit(int axis) const;
    double& scaleOf(int axis);
    double extentOf(int axis) const;

    QTimer tiltTimer;
    // The item whose name is being edited in place.
    QTreeWidgetItem* m_renaming = nullptr;
    // The folder the model was read from (a slice saved from the context
    // menu goes there).
    QString m_modelDir;
    // The last genPats stopped at a piece that makes no relief (and said so).
    bool m_reliefRefused = false;
    // Where a thumbnail made on a worker goes: the wizard while it lives (the
    // workers hold only a weak link to it).
    struct ThumbnailSink
    {
        StlImportWizard* wizard;
    };
    std::shared_ptr<ThumbnailSink> m_thumbnailSink;
    int m_thumbnailsPending = 0;
    quint64 m_thumbnailAfterRename = 0;
};

} // namespace stl
