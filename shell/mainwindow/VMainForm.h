/*
 * Splits the main window between a form that holds the widgets and their wiring and a subclass
 * that supplies the behaviour. Every slot except languageChange() is pure virtual, so the form can
 * connect signals to its own slots and the call lands in the subclass's override. The connections
 * need their senders, so construction has to make the actions and input widgets first. The widget
 * pointers are public, which lets other code enable, check or read them directly.
 */
#pragma once
// The main window's form: it builds the action groups and actions with
// their object names and flags, the menu bar with its menus, the seven
// toolbars with the input toolbar filled, and connects actions and input
// widgets to slots that it declares but leaves to MainForm. Every visible
// text is set in languageChange(). The object names are part of the stored
// toolbar layouts, irregular capitals included.
#include <QMainWindow>
#include <QPixmap>

// Pointers need only these forward declarations. A source file that calls a member of one of these
// classes must include its full header.
class QAction;
class QActionGroup;
class QCheckBox;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QToolBar;
class FractionEdit;

// A subclass can be instantiated only once it implements every pure slot, so a slot added here
// stops each concrete subclass from compiling until it follows. The overrides need no slots
// section of their own, because the entry registered for this class dispatches virtually. No
// pointer below has an initializer, so each must be assigned before it is read.
class VMainForm : public QMainWindow
{
    Q_OBJECT
public:
    // While this constructor runs, the subclass part does not exist yet. Connecting a pure slot is
    // fine, but calling one directly is not, and languageChange() called here runs this class's
    // version. The default Qt::Window flag keeps the form a window of its own even when it is
    // given a parent.
    explicit VMainForm(QWidget* parent = nullptr, const char* name = nullptr,
                       Qt::WindowFlags flags = Qt::Window);
    ~VMainForm() override;

    // Action groups. QActionGroup has no text or drop-down flag of its own:
    // the form keeps them as the properties "text", "menuText", "dropDown"
    // and "checkable".
    QActionGroup *fileActionGroup, *importActionGroup, *editActionGroup, *helpActionGroup;
    QActionGroup *toolActionGroup, *orientActionGroup, *pathActionGroup, *surfaceActionGroup;
    QActionGroup *optsActionGroup, *renderActionGroup, *gridActionGroup, *lightActionGroup;
    // SurfacingActionGroup and surfaceActionGroup above are two separate members, as are
    // glLightingActionGroup and lightActionGroup. Check which one is meant before adding an
    // action.
    QActionGroup *glLightingActionGroup, *LayoutActionGroup, *SurfacingActionGroup, *CutsActionGroup;
    QActionGroup *PatternActionGroup, *BitOptActionGroup, *FeatherActionGroup, *frontFaceActionGroup;
    QActionGroup *rearFaceActionGroup, *glTextureActionGroup, *DraftActionGroup, *MergeStyleActionGroup;
    QActionGroup *ClipActionGroup, *textActionGroup, *CutSizeActionGroup, *SweepActionGroup;
    QActionGroup *helpHardwareManualsActionGroup;

    // Actions.
    QAction *fileNewAction, *fileOpenWithNavigationAction, *fileOpenWithPreviewAction, *openRecentAction;
    QAction *fileSaveAction, *fileSaveAsAction, *fileCloseAction, *fileUploadAction;
    QAction *filePrintAction, *fileExitAction, *fileDownloadAction, *fileDownloadFromDiskAction;
    QAction *flashControlAction, *dumpProjectPatternsAction, *importProjectPatternsAction, *fileFlashAction;
    QAction *dumpConstraintsAction, *vectorizeImageAction, *launchPatternEditorAction, *launchPatternEmbossaAction;
    QAction *importCO2CarFileAction, *importSTLFileAction, *importDXFFileAction, *importTracingImageAction;
    QAction *importImageFileAction, *importSurfaceFileAction, *importVezozOvEridFileAction, *editUndoAction;
    QAction *editRedoAction, *editCutAction, *editCopyAction, *editPasteAction;
    QAction *editSelectAllAction, *editDeleteAction, *boardSettingsAction, *preferencesAction;
    QAction *helpSamplesAction, *helpIndexAction, *helpAboutAction, *helpStart_WizardAction;
    QAction *helpTutorialsAction, *helpUpdate_SoftwareAction, *helpForumAction, *helpWebLoginAction;
    QAction *patternStoreAction, *homepageAction, *pointerToolAction, *magnifyToolAction;
    QAction *lookAtToolAction, *patternToolAction, *segmentsToolAction, *connectedToolAction;
    QAction *rectangleToolAction, *circleToolAction, *splineToolAction, *bezierToolAction;
    QAction *smartBezierToolAction, *routeToolAction, *ovalToolAction, *squareToolAction;
    QAction *textToolAction, *panToolAction, *rotateToolAction, *trimToolAction;
    QAction *arcToolAction, *drillToolAction, *keyholeToolAction, *addVertexToolAction;
    QAction *angleToolAction, *tiltToolAction, *VectorGroupAction, *attachToolAction;
    QAction *breakToolAction, *changeToLineToolAction, *changeToArcToolAction, *changeToSplineToolAction;
    QAction *horizontalToolAction, *removeAttachToolAction, *removeVertexToolAction, *makeTangentToolAction;
    QAction *verticalToolAction, *EditCutoutAction, *MakePatternAction, *ExtractPatternsAction;
    QAction *leftFaceAction, *rightFaceAction, *topFaceAction, *bottomFaceAction;
    QAction *isoFrontAction, *squareBoardAction, *bitAction, *profileAction;
    QAction *pathOffsetAction, *edgeRoutAction, *ReverseBitAction, *extrudeAction;
    QAction *revolveAction, *glLightingAction, *glPerspectiveAction, *viewLinesAction;
    QAction *viewLabelsAction, *autoRenderAction, *glRenderLoAction, *glRenderNormAction;
    QAction *glRenderHiAction, *glRenderBestAction, *snapGridAction, *snapEdgeAction;
    QAction *setSnapIntervalAction, *viewGridAction, *viewControlPtAction, *hideConnectedAction;
    QAction *centerGridAction, *viewLightingAction, *topLeftAction, *topCenterAction;
    QAction *topRightAction, *centerLeftAction, *centerRightAction, *botRightAction;
    QAction *botCenterAction, *botLeftAction, *CenterHorizAction, *CenterVertAction;
    QAction *AlignTopsAction, *AlignBottomsAction, *AlignLeftsAction, *AlignRightsAction;
    QAction *AlignHorizMidsAction, *AlignVertMidsAction, *CenterGroupHorizAction, *CenterGroupVertAction;
    QAction *MirrorHorizAction, *MirrorDiagAction, *MirrorVertAction, *FlipHorizAction;
    QAction *FlipVertAction, *Rotate90RightAction, *Rotate90LeftAction, *Rotate180Action;
    QAction *MirrorAllAction, *CenterAllAction, *SelectSurfaceAction, *SelectTextureAction;
    // cutAction is a different member from editCutAction, just as the slots cutPath(bool) and
    // editCut() are different.
    QAction *SelectMaterialAction, *SelectPuffingAction, *cutAction, *FlipCutoutAction;
    QAction *FlipFeatherAction, *HideCutoutAction, *ReverseCutAction, *regionAction;
    QAction *invertAction, *outlineAction, *CopyOffsetAction, *BitOptNoneAction;
    QAction *BitOptLowAction, *BitOptMedAction, *BitOptHighAction, *BitOptBestAction;
    QAction *FeatherNoneAction, *FeatherEigthInchAction, *FeatherQuarterInchAction, *FeatherHalfInchAction;
    QAction *FeatherCustomAction, *frontFaceAction, *frontFaceCWAction, *frontFaceCCWAction;
    QAction *rearFaceAction, *rearFaceCWAction, *rearFaceCCWAction, *rearFace180Action;
    QAction *woodTextureAction, *lithoTextureAction, *noTextureAction, *DraftNoneAction;
    QAction *DraftSmallAction, *DraftMediumAction, *DraftLargeAction, *MergeNormalAction;
    QAction *MergeAdditiveAction, *MergeSubtractiveAction, *ClipNoneAction, *ClipInclusiveAction;
    QAction *ClipExclusiveAction, *carvingFeatherAction, *layoutCenterAction, *layoutAlignAction;
    QAction *layoutMirrorAction, *layoutFlipRotateAction, *EditTextAction, *carvListAction;
    QAction *groupAction, *CutSize1_8Action, *CutSize1_16Action, *carvingDraftAction;
    QAction *toggleTabViewAction, *tileWindowsAction, *cascadeWindowsAction, *nextWindowAction;
    QAction *previousWindowAction, *SweepRoundAction, *SweepCornerAction, *SweepRailAction;
    QAction *HideCarvingAction, *PlaceTabsAction, *decorateWithTextAction, *removeTextDecorationAction;
    QAction *editEnvelopeAction, *patternTrajectoryAction, *bicubicPatchAction, *fileImportAction;
    QAction *helpHardwareManualNewerAction, *helpHardwareManualOlderAction, *helpSoftwareManualAction, *automaticUpdateAction;
    QAction *toggleGeneratePreviewsAction;

    // This is a separate name from QMainWindow::menuBar(), a function that creates an empty bar
    // when none has been installed.
    QMenuBar* menubar;
    QMenu *fileMenu, *editMenu, *drawingMenu, *carvingMenu;
    QMenu *layoutMenu, *toolsMenu, *viewMenu, *windowMenu;
    QMenu *helpMenu;
    // Sub-menus.
    QMenu *importMenu, *featherMenu, *draftMenu, *mergeStyleMenu;
    // The sub-menus are not among the nine that menus() returns, so code that walks that list must
    // descend through the menus' actions to reach them.
    QMenu *clipMenu, *bitOptMenu, *centerMenu, *alignMenu;
    QMenu *mirrorMenu, *flipRotateMenu, *cutSizeMenu, *sweepMenu;
    QMenu *renderMenu, *lightingMenu, *frontMenu, *backMenu;
    QMenu *textureMenu, *hardwareManualsMenu;

    // WindowLayoutStore derives a toolbar's settings key from its window title, not from its
    // object name. When it saves or restores this window, the titles must already be set and must
    // differ from each other. It also skips a toolbar whose parent is not the window itself.
    QToolBar *standardToolbar, *drawingToolbar, *carvingToolbar, *viewToolbar;
    QToolBar *layoutToolbar, *toolsToolbar, *inputToolbar;

    // The input toolbar.
    QCheckBox *piercedCheckBox, *flattenCheckBox, *autojoinCheckBox, *conformCheckBox, *floorFeatherCheckBox;
    // Depth, length and size each have a label for the unit beside the caption; the angle has a
    // caption only. Width and height have no captions of their own, only the one for size.
    QLabel *carvingDepthLabel, *carvingDepthUnitLabel, *carvingLengthLabel, *carvingLengthUnitLabel;
    QLabel *carvingAngleLabel, *carvingSizeLabel, *carvingSizeUnitLabel;
    // Each of the five boxes has a slot named after it, such as carvingDepthChanged() for
    // carvingDepthBox. Those slots take no argument, so an implementation has to read the new
    // value from the box.
    FractionEdit *carvingDepthBox, *carvingLengthBox, *carvingAngleBox, *carvingWidthBox, *carvingHeightBox;
    QPushButton* aspectButton;

    // The nine menus in menu-bar order.
    QList<QMenu*> menus() const;

public slots:
    // Being public, the slots can also be called as plain functions, without an action having
    // fired. An implementation should therefore not count on sender() being set.
    virtual void fileNew() = 0;
    virtual void fileOpenWithNavigation() = 0;
    virtual void fileClose() = 0;
    virtual void fileExit() = 0;
    virtual void editUndo() = 0;
    virtual void editRedo() = 0;
    virtual void editCut() = 0;
    virtual void editCopy() = 0;
    virtual void editPaste() = 0;
    virtual void carvingDepthChanged() = 0;
    // The change slots for the check boxes carry no state either, so the box must be asked for it.
    // Pierced, flatten, conform and floor feather have a slot each; none is named after
    // autojoinCheckBox.
    virtual void piercedChanged() = 0;
    virtual void flattenChanged() = 0;
    virtual void conformChanged() = 0;
    virtual void carvingHeightChanged() = 0;
    virtual void carvingLengthChanged() = 0;
    virtual void carvingAngleChanged() = 0;
    virtual void carvingWidthChanged() = 0;
    virtual void carvingCheckChanged() = 0;
    // The signature fits QActionGroup::triggered(QAction*), so one slot can serve a whole group
    // and tell the tools apart by the action it receives.
    virtual void toolSelected(QAction*) = 0;
    // A slot with a bool fits the toggled(bool) and triggered(bool) signals of QAction and gets
    // the new checked state. Dropping the parameter would still connect, but the state would then
    // have to be read from the action.
    virtual void carvingInvert(bool) = 0;
    virtual void leftFace() = 0;
    virtual void updateBoardOptions() = 0;
    virtual void rightFace() = 0;
    virtual void topFace() = 0;
    virtual void selectBit() = 0;
    virtual void selectProfile() = 0;
    virtual void pathOffset() = 0;
    virtual void extrude() = 0;
    virtual void revolve() = 0;
    virtual void fileUpload() = 0;
    virtual void dumpProjectPatterns() = 0;
    virtual void importProjectPatterns() = 0;
    virtual void isoFront() = 0;
    virtual void editSelectAll() = 0;
    virtual void editDelete() = 0;
    virtual void cutPath(bool) = 0;
    virtual void setSnapInterval() = 0;
    virtual void edgeRout() = 0;
    virtual void vectorize() = 0;
    virtual void helpOpenInBrowser() = 0;
    virtual void regionAction_toggled(bool) = 0;
    virtual void squareBoard() = 0;
    virtual void cutFlip() = 0;
    virtual void cutHide(bool) = 0;
    virtual void featherFlip() = 0;
    // The names that join an action and a signal do not connect themselves: Qt's
    // connectSlotsByName() looks for the form on_object_signal. Each of these slots therefore
    // needs an explicit connection, and a new one must be given its own.
    virtual void ReverseCutAction_activated() = 0;
    virtual void MirrorHorizAction_toggled(bool) = 0;
    virtual void MirrorVertAction_toggled(bool) = 0;
    virtual void CenterHorizAction_toggled(bool) = 0;
    virtual void CenterVertAction_toggled(bool) = 0;
    // No member is called MirrorDiagonallyAction; the nearest is MirrorDiagAction. A search for
    // the slot's prefix will not find the action.
    virtual void MirrorDiagonallyAction_toggled(bool) = 0;
    virtual void importSurfaceFile() = 0;
    virtual void AlignBottomsAction_activated() = 0;
    virtual void AlignLeftsAction_activated() = 0;
    virtual void AlignRightsAction_activated() = 0;
    virtual void AlignHorizMidsAction_activated() = 0;
    virtual void AlignVertMidsAction_activated() = 0;
    virtual void AlignTopsAction_activated() = 0;
    virtual void CenterGroupHorizAction_activated() = 0;
    virtual void CenterGroupVertAction_activated() = 0;
    virtual void FlipHorizAction_activated() = 0;
    virtual void FlipVertAction_activated() = 0;
    virtual void Rotate180Action_activated() = 0;
    virtual void Rotate90LeftAction_activated() = 0;
    virtual void Rotate90RightAction_activated() = 0;
    virtual void CopyOffsetAction_activated() = 0;
    virtual void SelectSurfaceAction_activated() = 0;
    virtual void SelectTextureAction_activated() = 0;
    virtual void SelectMaterialAction_activated() = 0;
    virtual void puffing() = 0;
    virtual void editText() = 0;
    virtual void reverseBit() = 0;
    virtual void boardSettings() = 0;
    virtual void preferences() = 0;
    virtual void moveToTop() = 0;
    virtual void moveToBottom() = 0;
    virtual void mirrorAll() = 0;
    virtual void centerAll() = 0;
    virtual void carvListAction_activated() = 0;
    // Here too the prefix matches no member: the action declared above is groupAction.
    virtual void groupCarvingsAction_activated() = 0;
    virtual void vectorizeImage() = 0;
    virtual void toggleTabView(bool) = 0;
    virtual void launchPatternEditor() = 0;
    virtual void launchPatternEmbossa() = 0;
    virtual void sweepRound() = 0;
    virtual void sweepCorner() = 0;
    virtual void sweepRail() = 0;
    virtual void showTilt() = 0;
    virtual void makeVectorGroup() = 0;
    // This is separate from cutHide(bool), just as HideCarvingAction and HideCutoutAction are
    // separate actions.
    virtual void carvingHideToggled(bool) = 0;
    virtual void placeTabsActionActivated() = 0;
    virtual void decorateWithTextActionActivated() = 0;
    virtual void removeTextDecorationActionActivated() = 0;
    virtual void editEnvelopeActivated() = 0;
    virtual void patternTrajectoryActivated() = 0;
    virtual void bicubicPatchActivated() = 0;
    virtual void editCutoutActionActivated() = 0;
    virtual void makePatternActionActivated() = 0;
    virtual void extractPatternsActionActivated() = 0;
    virtual void autoUpdateToggled(bool) = 0;
    // Unlike the other toggle slots, this one receives no state, so an implementation has to ask
    // toggleGeneratePreviewsAction whether it is checked.
    virtual void toggleGeneratePreviewsAction_Toggled() = 0;
    virtual void floorFeatherChanged() = 0;
    // The one slot with a body in this class. An override must call this version as well, or the
    // form's own texts stay unset or in the old language.
    virtual void languageChange();

protected:
    // Protected rather than private, so a subclass can use the pixmap too.
    QPixmap image0;

private:
    // The three flags are adjacent bools, so a swapped pair compiles without a warning. An
    // exclusive group lets at most one of its checkable actions be checked at a time, which suits
    // a choice of tool but not independent switches.
    QActionGroup* makeGroup(QObject* parent, const char* name, bool exclusive, bool dropDown, bool checkable);
    QAction* makeAction(QObject* parent, const char* name, bool toggle);
    void buildInputToolbar();
    // An action has to exist before a menu can take it, so this belongs after the actions are
    // made.
    void buildMenus();
    // QObject::connect() with a null sender fails with no more than a run-time warning, so an
    // action or input widget made after this call would stay silently unconnected.
    void makeConnections();
};
