#pragma once
// The program's main window: the form's actions with their icons, shortcuts
// and drop-downs, the toolbars with their stored layouts, the status bar,
// the settings that bring the window back as the user left it, and the
// commands behind every action. Commands whose window is not part of this
// version go through one seam per window, which says so plainly.
// Its collaborators, each owned here: DocumentWindows (the document windows
// themselves), DocumentCommands (new, open, save, compile), ImportCommands
// (side files and outside material), LibraryCommands (the pattern library),
// StatusBarTasks (the status bar); the commands see the window only through
// CommandWindow.
#include "widgets/CustomizeDialog.h"
#include "shell/mainwindow/CommandWindow.h"
#include "shell/mainwindow/StatusBarTasks.h"
#include "shell/mainwindow/VMainForm.h"
#include "shell/mainwindow/DocumentWindows.h"
#include "shell/window/ShellWindow.h"
#include "views/board/BoardWin.h"

#include "foundation/math/Segment.h"
#include "model/board/Face.h"
#include "model/property/CarvingCommands.h"

#include <QIcon>
#include <QList>
#include <QPointer>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class Board;
class Pattern;
class RotaryBoardWin;
class SplineData;
class CarvingCommands;
class CarvingNode;
class CarvingDialogCommands;
struct CarvingInfo;
class PatternModeller;
class PropertyPanel;
class QDialog;
class MachineRoads;
class ComboAction;
class ViewArea;
class QImage;
class QelSettings;
class TextDialog;
class Undo;
class CarvListDialog;
class BoardSettingsDialog;
class CarvTiltDialog;
class PatternTools;
class DocumentCommands;
class ImportCommands;
class LibraryCommands;
class Surface;
class QDir;

class MainForm : public VMainForm, public ShellWindow, public CustomizableWindow, public CanvasHost,
                 public CommandWindow
{
    Q_OBJECT
public:
    explicit MainForm(bool showStartPage, QWidget* parent = nullptr);
    ~MainForm() override;

    // The pattern editor: a tab for a copy of the pattern (modified: it
    // asks to be saved); a relief file's pattern, or the image import when
    // the editor cannot edit it.
    void openInPatternEditor(const Pattern& pattern, bool modified) override;
    void openReliefPattern(const Pattern& pattern) override;

    // ShellWindow
    QMainWindow* window() override { return this; }
    bool fileOpen(const QString& path, bool maximize) override;
    void fileNew() override;
    void fileOpenWithNavigation() override;
    bool compile(const QString& path) override;
    void userNotify() override;
    void showHandedOver(const QString& path) override;
    void showStatus(const QString& text) override { setStatus(text); }
    void rescanPatternLibrary() override;
    // The profile editor of a surface kind on the carvings (the target
    // first; for a rail sweep the rail second), docked beside the workspace.
    void openProfileEditorOn(int kind, const QList<Carving*>& carvings);
    void cleanup() override;
    bool showStartWizard() const override { return m_startWizard; }
    void setShowStartWizard(bool on) override { m_startWizard = on; }

    // CommandWindow: what the document, import and library commands use.
    VMainForm& form() override { return *this; }
    bool standardUnitsPreferred() const override { return standardUnits; }
    bool patternModellerKnown() const override { return !patternModellerPath().isEmpty(); }

    // ---- document windows ----
    BoardWin* activeWin() const override;
    // The active board's unit name ("in" or "cm"; empty without a board);
    // `metric`, when given, is set only when there is a board.
    QString getBoardSystem(bool* metric = nullptr) const;
    // The pattern bit new boards carve relief patterns with, by its place in
    // the list of bits, given to the active board too (which renders); a
    // place outside the list changes nothing.
    void setPatternBit(int bit);
    BoardWin* slaveWin() const;
    // The shader of the board's faces on the active and the linked view,
    // as the texture choice and the board's layers ask.
    void applyShading();
    void setActiveWin(BoardWin* canvas);
    // The document windows: which is active, tabs or workspace, closing.
    DocumentWindows& windows() { return *m_windows; }
    // Every road that opens or makes something hides the welcome page first.
    void hideStartWizard() override;
    // CanvasHost
    bool labelsOn() const override;
    BoardWin* secondView() const override { return slaveWin(); }
    // The drill and keyhole dialogs for the canvas (MainFormHoles.cpp).
    bool chooseDrill(const Board* board, int face, DrillChoice* choice, bool existing) override;
    bool chooseKeyhole(const Board* board, int face, KeyholeChoice* choice, bool existing) override;
    const SplineData* textPreview(Board** board, int* face) const override;
    // The text dialog for the canvas's text tool and Edit Text
    // (MainFormText.cpp).
    bool askText(const TextAsk& ask, Pattern* out) override;
    // A picture dropped on a canvas goes to the image-to-relief wizard.
    bool importDroppedImage(const QImage& image, Pattern* out) override;
    // A double click on carvings with a generated surface (ModifierEditors.cpp).
    bool editSurface(int kind, const QList<Carving*>& carvings) override;

    // Icons, shortcuts and what's-this help.
    void assignIconSets();
    void assignKeyboardShortcuts();
    void whatsThisSetup();

    // Toolbars.
    QList<QAction*> getToolBarDefaults(QToolBar* bar) const override;
    bool defaultToolbar(QToolBar* bar) override;
    QStringList olderFormAdditions(QToolBar* bar) const override;
    bool isCustomizable() const { return true; }
    static int findItemByName(QMenu* menu, const QString& word);
    QList<QToolBar*> toolbars() const;

    // Settings.
    void getSettings();
    void recordSettings();
    void setBoardWinOptions();
    void saveBoardWinOptions();

    // Enabled states for a window without documents.
    void resetDefaultActions();

    // The context menu of enabled carving actions.
    bool addEnabledActions(QMenu* menu, bool suppress);
    const char* menuName(QMenu* menu) const;
    const QIcon& menuIcon(QMenu* menu) const;

    // Status bar and background tasks.
    void setStatus(const QString& text) override;
    void clearStatus() override { setStatus(tr("Ready")); }
    // The status text and the progress of the background tasks.
    StatusBarTasks& statusBarTasks() const { return *m_status; }

    // The drop-downs, by object name.
    ComboAction* combo(const QString& name) const;
    QMenu* recentMenu() const { return m_recentMenu; }
    QMenu* contextMenu(int i) const { return m_contextMenus.value(i); }
    QToolBar* utilityToolbar() const { return m_utilityToolbar; }
    QToolBar* toolbar3d() const { return m_toolbar3d; }
    int currentTool() const override { return m_tool; }
    void setTool(int tool) override;
    // The action of a tool number (the pointer's for 15 and 16), and the
    // number of a tool action (-1: none).
    QAction* toolAction(int tool) const;
    int toolNumber(const QAction* action) const;
    bool resetToolOn() const override { return resetTool; }
    bool autoJoinOn() const override { return autoJoin(); }
    bool askValue(ValueAsk& ask) override;
    void addWindowActions(QMenu* menu, bool twoSided) override;
    bool windowCommandEnabled(WindowCommand c) const override;
    void windowCommand(WindowCommand c) override;
    void refreshCarvingList() override;
    // The carving list's row of the node, when the list is shown.
    void refreshCarvingRow(CarvingNode* node) override;
    void openVectorGroup(CarvingVectorGroup* group) override;
    // The undo and redo actions follow the active canvas's undo stack.
    void setUndoState(Undo* undo);
    // ---- modifier editors (ModifierEditors.cpp) ----
    // An editor's canvas stands in for the active document canvas (null:
    // the document's own again): activeWin() is then the editor's canvas,
    // so that the window's tools, edit commands, undo and redo act on the
    // editor's board. The view actions come back as they were when the
    // editor closes.
    void setSurrogate(BoardWin* editor);
    // Whether an editor's canvas stands in for the active document canvas.
    bool editorOpen() const;
    // Ends an editor still open (its panel deleted, its board dropped).
    void endOpenEditor();
    // The active document window's own canvas, whatever stands in for it.
    BoardWin* documentWin() const override;
    // The carving list: hidden while an editor's canvas exists (true when
    // it was visible), and shown again.
    bool hideCarvList();
    void showCarvList(bool show);
    // The kind under which a canvas's view options are stored: "profile",
    // "envelope", "trajectory", or empty for the board canvas and the
    // other editors.
    static QString boardWinKind(const BoardWin* canvas);
    void bottomFace();

    // The one main window while it exists (lower code reaches it as
    // mainForm(), a plain widget).
    static MainForm* instance();

    PatternModeller* patternModeller() const { return m_modeller; }
    // The file commands on documents, the imports and side files, and the
    // roads into the pattern library.
    DocumentCommands* documents() const { return m_documents.get(); }
    ImportCommands* imports() const { return m_imports.get(); }
    LibraryCommands* library() const { return m_library.get(); }
    // The pattern library dock, made at start-up; its chosen pattern is what
    // the pattern tool places and the trajectory editor adds.
    PatternTools* patternTools() const;
    bool scaleToFitBoard() const override;
    bool selectedPattern(Pattern* out) const override;
    void clearSelectedPattern() override;
    // Hands a copy of the pattern to the outside modeller.
    void launchPatternEmbossa(const Pattern& pattern) override;
    // The path of the outside pattern modeller; empty when none was found.
    static void setPatternModellerPath(const QString& path);
    static QString patternModellerPath();
    // Whether the preview builder's worker runs (the preview open dialog).
    static void setPreviewBuilderRunning(bool on);
    // Compile mode ("-t"): the File menu also offers the machine logic
    // flash. Set before the window is made.
    static void setCompileMode(bool on);

    // Opens a document window for a new or loaded board (with its tracing
    // image, if any); takes the board.
    void createWin(std::unique_ptr<Board> board, const QImage* image, const QString& fileName = QString()) override;
    // BoardWindows: a single-view window for a board (taken over), made
    // without being shown, then shown and made active; importers that open
    // many boards use the pair.
    BoardWin* startCreateBoardWin(Board* board, const QString& fileName = QString()) override;
    void finishCreateBoardWin(BoardWin* canvas) override;
    // The board of the active document window and its project file's path
    // (null when never saved); null when no document window is active.
    Board* activeBoard(QString* path) override;
    // The upload road for a board (the command's and the importers' road).
    void fileUpload(Board* board, const QString& path) override;
    // The card commands (made on first use).
    MachineRoads* machineRoads() override;

    // The text tool's dialog, made on first use (it starts the font helper).
    TextDialog* textDialog();

    // ---- the property bar and the carving commands ----
    PropertyPanel* propertyPanel() const { return m_panel; }
    CarvingDialogCommands* carvingDialogs() const { return m_carvingDialogs; }
    // Applies a record to the active board's selection as one step; with
    // readControls the marked values come from the bar and the actions.
    bool sendCarvingInfo(CarvingInfo info, bool readControls);
    void doPathOffset(float distance, QelMath::FilletType fillet);
    // The board dialogs the carving commands ask for (copy offsets, a
    // surface), run through runDialog.
    bool askCopyOffsets(const CarvingCommands::OffsetRequest& request, std::vector<std::pair<Dim, Dim>>* offsets);
    QelPtr<Surface> askSurface(int kind, const Surface& common);
    // The puffing options, started from the selection's common surface;
    // false when cancelled.
    bool askPuff(const Surface& common, bool metric, CarvingCommands::PuffAnswer* answer);
    // Stores a copy of the relief under `name` in the library category;
    // asks before replacing an item of that name.
    bool savePatternToLibrary(const Pattern& pattern, const QString& name, const QString& category);
    // The board settings dialog (made on first use) and the tilt panel
    // (null until the tilt tool was first chosen).
    BoardSettingsDialog* boardSettingsDialog();
    CarvTiltDialog* tiltDialog() const;
    void hideTilt();
    // The samples window over a folder of samples.
    void showSamples(const QDir& folder) override;
    // Enables the actions for a view (null: none) and refreshes the bar.
    void updateActions(BoardWin* canvas);
    void followViewOptions(const BoardWin* canvas);
    void takeTextureOption(BoardWin* canvas);
    void updateActions() override;
    // Auto-Join of the trim tool (the bar's box while that tool is current).
    bool autoJoin() const;
    void setAutoJoin(bool on);
    // Runs a modal dialog of these commands (the dialog commands' runner).
    int runDialog(QDialog& dialog) override;

    // ---- side files and outside material ----

    // Flags kept from the settings.
    bool resetTool = true;
    bool standardUnits = true;
    int profileDockPreference = 0;
    bool fixMerge = true;
    bool useTexture = true;

signals:
    void toolChanged(int tool);
    // The active canvas changed (null: none).
    void winChanged(BoardWin* canvas);

public slots:
    void fileClose() override;
    void fileExit() override;
    void editUndo() override;
    void editRedo() override;
    void editCut() override;
    void editCopy() override;
    void editPaste() override;
    void carvingDepthChanged() override;
    void piercedChanged() override;
    void flattenChanged() override;
    void conformChanged() override;
    void carvingHeightChanged() override;
    void carvingLengthChanged() override;
    void carvingAngleChanged() override;
    void carvingWidthChanged() override;
    void carvingCheckChanged() override;
    void toolSelected(QAction* action) override;
    void carvingInvert(bool on) override;
    void leftFace() override;
    void updateBoardOptions() override;
    void rightFace() override;
    void topFace() override;
    void selectBit() override;
    void selectProfile() override;
    void pathOffset() override;
    void extrude() override;
    void revolve() override;
    void fileUpload() override;
    void dumpProjectPatterns() override;
    void importProjectPatterns() override;
    void isoFront() override;
    void editSelectAll() override;
    void editDelete() override;
    void cutPath(bool on) override;
    void setSnapInterval() override;
    void edgeRout() override;
    void vectorize() override;
    void helpOpenInBrowser() override;
    void regionAction_toggled(bool on) override;
    void squareBoard() override;
    void cutFlip() override;
    void cutHide(bool on) override;
    void featherFlip() override;
    void ReverseCutAction_activated() override;
    void MirrorHorizAction_toggled(bool on) override;
    void MirrorVertAction_toggled(bool on) override;
    void CenterHorizAction_toggled(bool on) override;
    void CenterVertAction_toggled(bool on) override;
    void MirrorDiagonallyAction_toggled(bool on) override;
    void importSurfaceFile() override;
    void AlignBottomsAction_activated() override;
    void AlignLeftsAction_activated() override;
    void AlignRightsAction_activated() override;
    void AlignHorizMidsAction_activated() override;
    void AlignVertMidsAction_activated() override;
    void AlignTopsAction_activated() override;
    void CenterGroupHorizAction_activated() override;
    void CenterGroupVertAction_activated() override;
    void FlipHorizAction_activated() override;
    void FlipVertAction_activated() override;
    void Rotate180Action_activated() override;
    void Rotate90LeftAction_activated() override;
    void Rotate90RightAction_activated() override;
    void CopyOffsetAction_activated() override;
    void SelectSurfaceAction_activated() override;
    void SelectTextureAction_activated() override;
    void SelectMaterialAction_activated() override;
    void puffing() override;
    void editText() override;
    void reverseBit() override;
    void boardSettings() override;
    void preferences() override;
    void moveToTop() override;
    void moveToBottom() override;
    void mirrorAll() override;
    void centerAll() override;
    void carvListAction_activated() override;
    void groupCarvingsAction_activated() override;
    void vectorizeImage() override;
    void toggleTabView(bool on) override;
    void launchPatternEditor() override;
    void launchPatternEmbossa() override;
    void sweepRound() override;
    void sweepCorner() override;
    void sweepRail() override;
    void showTilt() override;
    void makeVectorGroup() override;
    void carvingHideToggled(bool on) override;
    void placeTabsActionActivated() override;
    void decorateWithTextActionActivated() override;
    void removeTextDecorationActionActivated() override;
    void editEnvelopeActivated() override;
    void patternTrajectoryActivated() override;
    void bicubicPatchActivated() override;
    // The envelope editor, the pattern trajectory editor and the bicubic
    // patch panel on one carving.
    void openEnvelopeEditorOn(Carving* carving);
    void openTrajectoryEditorOn(Carving* carving);
    void openBicubicPatchOn(Carving* carving);
    // "Decorate with Text" on a carving of the active board: the text
    // dialog along its outline; true when accepted and set.
    bool decorateWithText(Carving* carving);
    void editCutoutActionActivated() override;
    void makePatternActionActivated() override;
    void extractPatternsActionActivated() override;
    void autoUpdateToggled(bool on) override;
    void toggleGeneratePreviewsAction_Toggled() override;
    void floorFeatherChanged() override;

    // The drop-downs' receivers.
    void mergeStyleSelected(QAction* action);
    void clipSelected(QAction* action);
    void bitOptSelected(QAction* action);
    void featherSelected(QAction* action);
    void draftSelected(QAction* action);
    void frontFaceSelected(QAction* action);
    void rearFaceSelected(QAction* action);
    void updateLightingPos(QAction* action);
    void cutSizeSelected(QAction* action);
    void sweepClicked();
    void autoRender(bool on);

    void customize();
    void updatePasteAction();
    void setOpenRecentMenu();

protected:
    void closeEvent(QCloseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    QMenu* createPopupMenu() override;

private:
    void initPropertyPanel();
    void initCanvasCommands();
    // The actions whose work is wholly a collaborator's go to it directly.
    void connectCommandActions();
    static void installPatternEditorHooks();
    void showCarvingActions(const Board* board, const CarvingInfo& info);
    void showTiltRecord(const Board* board, const CarvingInfo& info);
    void tiltClosing();
    void tiltChanged();
    void carvingInfoApplied(const CarvingInfo& info);
    // Gives the keyboard to the active canvas.
    void focusCanvas();
    void sendRecord(const std::function<void(CarvingInfo&)>& fill, bool readControls = true);
    void rotateBy(int degrees);
    void surfaceKind(int kind);
    Face activeFace() const;
    void applyOptions(BoardWin* canvas);
    void buildCombos();
    void buildContextMenus();
    void completeMenus();
    bool isInputField(QObject* o) const;
    void inputFieldLeft(QObject* field);

    std::unique_ptr<DocumentWindows> m_windows;
    StatusBarTasks* m_status = nullptr;
    QToolBar* m_utilityToolbar = nullptr;
    QToolBar* m_toolbar3d = nullptr;
    QMenu* m_recentMenu = nullptr;
    QMenu* m_toolbarsMenu = nullptr;
    QList<QMenu*> m_contextMenus;
    QList<ComboAction*> m_combos;
    std::vector<std::pair<QAction*, int>> m_contextTable;
    // The document window's containers (one, or two in a splitter with a
    // turned view), its canvas on the board, kept hidden by the window.
    BoardWin* makeDocumentWindow(Board* board, const QString& fileName, bool split, RotaryBoardWin** rotary);
    QPointer<QObject> m_latch;
    bool m_startWizard = true;
    bool m_autoRender = true;
    int m_tool = 0;
    bool m_closing = false;
    TextDialog* m_textDialog = nullptr;
    // The carving list dock, made on first use.
    QPointer<CarvListDialog> m_carvList;
    // The board settings dialog and the tilt panel, made on first use.
    BoardSettingsDialog* m_boardSettings = nullptr;
    QPointer<CarvTiltDialog> m_tiltDialog;
    QMetaObject::Connection m_tiltToolLink;
    bool m_tiltUpdating = false;
    MachineRoads* m_roads = nullptr;
    PatternModeller* m_modeller = nullptr;
    PropertyPanel* m_panel = nullptr;
    CarvingDialogCommands* m_carvingDialogs = nullptr;
    std::unique_ptr<CarvingCommands> m_carvingCommands;
    QMetaObject::Connection m_documentLink, m_selectionLink, m_undoLink;
    // While an editor is open: the document canvas it stands in for, the
    // link that passes tool changes to it, and the view actions' states
    // before it opened.
    QPointer<BoardWin> m_surrogateOf;
    QMetaObject::Connection m_editorToolLink;
    std::vector<std::pair<QAction*, bool>> m_viewActionsBefore;
    bool m_restoringViewActions = false;
    std::unique_ptr<DocumentCommands> m_documents;
    std::unique_ptr<ImportCommands> m_imports;
    std::unique_ptr<LibraryCommands> m_library;
};
