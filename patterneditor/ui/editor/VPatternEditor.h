/*
 * Declares an abstract main window whose constructor creates the whole form and whose pure virtual
 * slots a derived class must supply. The widgets and actions are public members, so the derived
 * window reads and sets them directly. User actions travel the other way, through the connections
 * to the slots.
 */
#pragma once
// The pattern editor window's form: its actions and action groups, the menu
// bar, the eight toolbars with the size, brush and pressure widgets, every
// visible text (languageChange) and the connections of the actions to the
// slots that PatternEditor implements. No editing logic lives here.
#include <QMainWindow>

// Forward declarations are enough because the members are pointers; code that uses them includes
// the Qt headers itself.
class QAction;
class QActionGroup;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;
class QToolBar;

// None of the pointers has an initializer. They become valid during the constructor, as the build
// methods run, and the objects belong to the window through Qt's parent chain.
class VPatternEditor : public QMainWindow
{
    Q_OBJECT
public:
    explicit VPatternEditor(QWidget* parent = nullptr, const char* name = nullptr, Qt::WindowFlags fl = {});
    ~VPatternEditor() override;

    // Command groups let several checks stand at once; the tool, pen, brush, select type and
    // lighting groups are exclusive.
    QActionGroup *fileActionGroup, *fileImportActionGroup, *editActionGroup, *helpActionGroup,
        *filterActionGroup, *toolActionGroup, *penActionGroup, *paintBrushAction, *carveBrushAction,
        *selectTypeActionGroup, *lightActionGroup, *glLightingActionGroup, *optsActionGroup,
        *orientActionGroup;

    QAction *fileNewAction, *fileOpenAction, *fileSaveAction, *fileSaveAsAction, *fileCloseAction,
        *fileDownloadAction, *fileExportAction, *filePrintAction, *fileExitAction, *fileExportToImageAction,
        *fileExportToSTLAction, *importImageFileAction;
    QAction *editUndoAction, *editRedoAction, *editCutAction, *editCopyAction, *editPasteAction,
        *editSelectAllAction, *editSelectNoneAction, *editDeleteAction, *editCropAction, *editSettingsAction,
        *flipHorizAction, *flipVertAction, *rotate90RightAction, *rotate90LeftAction, *rotate180Action;
    QAction *helpContentsAction, *helpIndexAction, *helpAboutAction;
    QAction *raiseLowerAction, *invertAction, *roundEdgesAction, *trimEdgesAction, *patchAction,
        *smoothAction, *blurFilterAction, *denoiseAction, *quantizeAction;
    // All of these join toolActionGroup except colorizationAction, which has no group and is not
    // checkable.
    QAction *pointerAction, *rotateAction, *panAction, *zoomAction, *paintAction, *eraserAction, *blurAction,
        *fillAction, *dropperAction, *centeringAction, *levelingAction, *rectSelectAction,
        *circleSelectAction, *freehandSelectAction, *colorizationAction, *carveToolAction, *magicPaintAction,
        *magicWandContAction, *magicWandAreaAction, *magicWandUprAction, *magicWandLwrAction,
        *magicWandAction;
    QAction *singleSelectAction, *addSelectAction, *minusSelectAction;
    QAction *viewLightingAction, *topLeftAction, *topCenterAction, *topRightAction, *centerLeftAction,
        *centerRightAction, *botRightAction, *botCenterAction, *botLeftAction;
    QAction *glTextureAction, *glPerspectiveAction, *highlightAction, *frontFaceAction, *isoFrontAction,
        *objectListAction, *layoutFlipRotateAction, *new_itemAction, *fileImportAction, *editCanvasSizeAction;

    // The toolbars, in creation order.
    QToolBar *standardToolbar, *toolsToolbar, *brushToolbar, *selectionToolbar, *filterToolbar,
        *flipRotateToolbar, *inputToolbar, *sizeToolbar;
    QMenu *fileMenu, *editMenu, *filterMenu, *toolsMenu, *viewMenu, *helpMenu;
    // Submenus: import sits in File, flip and rotate in Edit, lighting in View.
    QMenu *importMenu, *flipRotateMenu, *lightingMenu;

    QLabel* brushSizeLable;
    // Holds 1 to 100 and starts at 99; the value belongs to the slot picked with A, B or C.
    QSpinBox* brushSizeBox;
    QPushButton *pbBrushA, *pbBrushB, *pbBrushC;
    QLabel* toolPressureLabel;
    QSpinBox* toolPressureBox;
    QLabel *widthTextLabel, *heightTextLabel, *depthTextLabel, *errorTextLabel;
    // Plain text fields with no validator set here, so their content can be any text.
    QLineEdit *widthLineEdit, *heightLineEdit, *depthLineEdit;
    QPushButton* lockAspectButton;

public slots:
    // A new command needs a slot here, an action in buildActions and a row in connectActions.
    virtual void fileNew() = 0;
    virtual void fileOpen() = 0;
    virtual void fileSave() = 0;
    virtual void fileSaveAs() = 0;
    virtual void fileClose() = 0;
    virtual void fileDownload() = 0;
    virtual void fileExport() = 0;
    virtual void filePrint() = 0;
    virtual void fileExit() = 0;
    virtual void helpContents() = 0;
    virtual void helpIndex() = 0;
    virtual void helpAbout() = 0;
    // Receives the action the user triggered in the group; penSelected and selectTypeSelected work
    // the same way.
    virtual void toolSelected(QAction* action) = 0;
    virtual void penSelected(QAction* action) = 0;
    virtual void selectTypeSelected(QAction* action) = 0;
    // Takes no argument, so the lighting, texture and perspective signals can share it; the state
    // is read from the actions.
    virtual void updateGLOptions() = 0;
    virtual void frontFace() = 0;
    virtual void isoFront() = 0;
    virtual void objectList() = 0;
    virtual void flipHoriz() = 0;
    virtual void flipVert() = 0;
    virtual void rotate90Right() = 0;
    virtual void rotate90Left() = 0;
    virtual void rotate180() = 0;
    virtual void raiseLower() = 0;
    virtual void invert() = 0;
    virtual void roundEdges() = 0;
    virtual void patch() = 0;
    virtual void smooth() = 0;
    virtual void denoise() = 0;
    virtual void quantize() = 0;
    virtual void fileExportToImage() = 0;
    virtual void fileExportToSTL() = 0;
    virtual void colorization() = 0;
    // The one public slot with a body in this class, so a derived window may leave it out.
    virtual void trimEdges();
    virtual void importImageFile() = 0;
    virtual void blurFilter() = 0;

protected slots:
    virtual void languageChange();

private:
    // The constructor calls these once each, in the order declared, with languageChange before
    // connectActions.
    void buildActions();
    void buildToolbars();
    void buildMenus();
    void connectActions();
    void actionTexts();
};
