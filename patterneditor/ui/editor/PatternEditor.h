#pragma once
// The pattern editor: the one window in which relief patterns are edited
// sample by sample, each document in a tab of its own holding its canvas.
// The window keeps the current tool and each tool's settings, enables its
// actions by state, runs the file commands and the exports, and starts the
// filters on the current tab's canvas, which carries out every edit.
#include "patterneditor/canvas/CanvasEdit.h"
#include "patterneditor/ui/editor/VPatternEditor.h"
#include "widgets/CustomizeDialog.h"

#include <QPointer>
#include <QSplitter>
#include <QTabWidget>
#include <functional>

class BrushChooser;
class ComboAction;
class CanvasView;
class DoubleBox;
class ColorizationDlg;
class FilterDlg;
class LevelingDlg;
class PatternWin;
class QCheckBox;
class QDialog;
class QProgressBar;
class QToolButton;
class ViewArea;

class PatternEditor : public VPatternEditor, public PatternCanvasHost, public CustomizableWindow
{
    Q_OBJECT
public:
    class EditPane;
    class MyTabWidget;

    // One tool's settings, kept while another tool is current.
    struct ToolSettings
    {
        bool contiguous = true;
        int tolerance = 5100;
        int toolHeight = 16384;
        int pressure = 100;
        int sizes[3] = {12, 25, 50};
        int sizeSlot = 0;
        int brush = 0;
    };

    // What the editor needs of the program around it: the main window's
    // scan download, the library's rescan, the save question and how modal
    // dialogs run (tests answer them). Unset members do nothing (the
    // question: the toolkit's own three-button box).
    struct Shell
    {
        std::function<QWidget*()> mainWindow;
        std::function<void()> downloadScan;
        std::function<void(const QString& type)> rescanLibrary;
        // 1 save, 0 cancel, anything else discard.
        std::function<int(QWidget* parent, const QString& message, const QString& caption)> promptToSave;
        std::function<int(QDialog&)> runDialog;
        // The help page of that name, and the program's About box.
        std::function<void(const QString& page)> launchHelp;
        std::function<void()> about;
    };
    static Shell& shell();

    explicit PatternEditor(QWidget* parent = nullptr, const char* name = nullptr, Qt::WindowFlags fl = {});
    ~PatternEditor() override;

    // The one editor window: created on first use, shown and raised.
    static PatternEditor* launch();
    // A new tab holding a copy of the pattern; null (and a box) for a
    // vector pattern. With modified set, closing the tab asks to save.
    static PatternEditor* launch(const Pattern& pattern, bool modified);
    static PatternEditor* instance();

    EditPane* newPane(const Pattern& pattern);
    void showPane(EditPane* pane);
    bool closePane(EditPane* pane);
    // Takes the tab away without a question; it is deleted a moment later.
    void dropPane(EditPane* pane);
    EditPane* currentPane() const;
    CanvasEdit* currentCanvas() const;
    QList<EditPane*> panes() const;
    MyTabWidget* tabWidget() const { return m_tabs; }

    bool fileOpen(const QString& path);
    // Opens a file for the main window: the window shows only when the
    // file opened (a refused file leaves no empty editor behind its box).
    static bool openFile(const QString& path);
    bool doSaveAs(EditPane* pane, const QString& proposal);
    bool checkPatternSettings(EditPane* pane);

    void setStatus(const QString& text) override;
    void clearStatus();
    void setProgress(int done, int total) override;
    QString statusText() const;

    int tool() const { return m_tool; }
    int selectType() const;
    void setSelectType(int type);
    void setAllToolHeights(int height);
    const ToolSettings& toolSettings(int tool) const { return m_settings[size_t(tool)]; }
    // The default contents of a toolbar, null for a separator; empty for a
    // toolbar without defaults. defaultToolbar refills a toolbar with them
    // and is false (leaving the toolbar alone) when it has none.
    QList<QAction*> getToolBarDefaults(QToolBar* bar) const override;
    bool defaultToolbar(QToolBar* bar) override;
    // The pull-downs standing for the paint tools, the magic wands and the
    // light directions.
    ComboAction* paintCombo() const { return m_paintCombo; }
    ComboAction* wandCombo() const { return m_wandCombo; }
    ComboAction* lightingCombo() const { return m_lightingCombo; }
    // Whether a filter runs (toolbars, menus and tabs are off meanwhile).
    bool filterRunning() const;

    // PatternCanvasHost.
    ToolOptions toolOptions() const override;
    void setToolHeight(int height, bool allTools) override;
    void setTool(int tool) override;

    // Filters, transforms and the auxiliary dialogs.
    void launchFilter(int effect, int value);

    // The dialogs of the editor's auxiliary commands, on the current tab.
    // The filter dialog (one per window, non-modal) adjusts the filters
    // that take a value; canvas size and settings are modal, each OK one
    // undo step; every Diagnostics call opens a new non-modal dialog.
    void openFilterDialog(int effect);
    void editSize();
    void settings();
    void diagnostics();
    // Edit > Paste: the clipboard's picture as a new layer.
    void pastePicture();
    // Runs a command that grows the current canvas: a refusal it gives
    // back (the canvas's bound) or memory running out on the way is told
    // in a box, and the canvas stays as it was.
    bool growCanvas(const std::function<bool(QString*)>& command);
    // The box that says why the canvas did not take an edit (its bound, or
    // memory that ran out).
    void tellCanvasRefusal(const QString& why);
    // A tab's canvas undid an edit it could not finish (editFailed).
    void editFailed(EditPane* pane, const QString& why);
    FilterDlg* filterDlg() const { return m_filterDlg; }
    // The colorization dialog: its value re-emitted to every canvas, and
    // whether it allows colours (as the dialog says).
    void colorizationHandler(int value) { emit colorizationChanged(value); }
    bool colorizationOK() const { return m_colorOK; }
    void setColorizationOK(bool on) { m_colorOK = on; }
    ColorizationDlg* colorizationDlg() const { return m_colorDlg; }
    // The level tweak tool of every canvas levels through this dialog.
    LevelingDlg* levelingDlg() const { return m_levelDlg; }

    DoubleBox* heightDblBox = nullptr;
    DoubleBox* toleranceDblBox = nullptr;
    QLabel *heightDblLbl = nullptr, *toleranceDblLbl = nullptr, *contiguousLbl = nullptr,
           *foregroundLbl = nullptr;
    QCheckBox *contiguousBox = nullptr, *foregroundBox = nullptr;
    QProgressBar* progressBar() const { return m_progress; }

public slots:
    // The toolbar customisation dialog over this window.
    void customize();
    void fileNew() override;
    void fileOpen() override;
    void fileSave() override;
    void fileSaveAs() override;
    void fileClose() override;
    void fileDownload() override;
    void fileExport() override;
    void filePrint() override {}
    void fileExit() override;
    void helpContents() override;
    void helpIndex() override {}
    void helpAbout() override;
    void toolSelected(QAction* action) override;
    void penSelected(QAction* action) override;
    void selectTypeSelected(QAction*) override {}
    void updateGLOptions() override;
    void frontFace() override;
    void isoFront() override;
    void objectList() override {}
    void flipHoriz() override { launchFilter(Filter::FlipHorizontally, 0); }
    void flipVert() override { launchFilter(Filter::FlipVertically, 0); }
    void rotate90Right() override { launchFilter(Filter::Rotate, -90); }
    void rotate90Left() override { launchFilter(Filter::Rotate, 90); }
    void rotate180() override { launchFilter(Filter::Rotate, 180); }
    void raiseLower() override { launchFilter(Filter::RaiseLower, 0); }
    void invert() override { launchFilter(Filter::Invert, 0); }
    void roundEdges() override { launchFilter(Filter::RoundEdges, 0); }
    void patch() override { launchFilter(Filter::Patch, 0); }
    void smooth() override { launchFilter(Filter::Smooth, 0); }
    void denoise() override { launchFilter(Filter::Denoise, 0); }
    void quantize() override { launchFilter(Filter::Quantize, 0); }
    void trimEdges() override { launchFilter(Filter::TrimEdges, 0); }
    void blurFilter() override { launchFilter(Filter::Blur, 0); }
    void fileExportToImage() override;
    void fileExportToSTL() override;
    void colorization() override;
    void importImageFile() override;

    void updateUndo();
    void updatePaste();
    void updatePane();
    void updateNavigation();
    void updateToolbars();
    void updateSizeToolbar();
    // The Adjust Size fields show the relief's size and depth as last taken.
    void showSizeFields();
    void updateToolHeightScalar();
    void updateToleranceScalar();
    void acceptFilter();
    // Size slot A, B or C (0 to 2) of the current tool.
    void brushSizeSlot(int slot);

signals:
    void toolChanged(int tool);
    void colorizationChanged(int value);

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void timerEvent(QTimerEvent* e) override;
    bool eventFilter(QObject* obj, QEvent* e) override;

private:
    void buildStatusBar();
    void buildBrushChooser();
    bool filterMouse(QObject* obj, QEvent* e);
    void buildDialogs();
    void buildTabs();
    void buildInputToolbar();
    void buildSizeToolbar();
    void buildRecentMenu();
    void setOpenRecentMenu();
    void fillToolbars();
    void buildCombos();
    void assignIcons();
    // Window geometry and toolbar layout under the editor's own settings.
    void recordSettings();
    void getSettings();
    void fitToolbars();
    void connectPane(EditPane* pane);
    // While the pane's canvas levels (bandLow from 0), heights from that
    // palette index up show in colour on the canvas and the preview draws
    // its translucent base plane; bandLow -1 takes both back.
    void showLeveling(EditPane* pane, int bandLow);
    void updatePaneTab(EditPane* pane);
    void saveToolSettings();
    void loadToolSettings();
    bool writePatternFile(CanvasEdit* canvas, const QString& path);
    // fileOpen for a file not open yet.
    bool openNew(const QString& path);
    bool openArtwork(const QString& path);
    // A pattern file or a picture in a new tab; false with *error (or
    // *refused: a box has said why already) when it does not open.
    bool openPatternOrPicture(const QString& path, QString* error, bool* refused);
    QWidget* boxParent();
    void storeFileLocation(const QString& path);
    QString chooseSaveName(const QString& caption, const QString& start, const QString& filter,
                           QString* selectedFilter = nullptr);
    bool askReplace(const QString& path);
    void widthChanged();
    void heightChanged();
    void sizeChanged(bool width);
    void depthChanged();
    bool validate();
    int runDialog(QDialog& dialog);

    QMenu* m_recent = nullptr;
    QLabel* m_status = nullptr;
    QProgressBar* m_progress = nullptr;
    MyTabWidget* m_tabs = nullptr;
    bool m_ready = false;
    ComboAction* m_paintCombo = nullptr;
    ComboAction* m_wandCombo = nullptr;
    ComboAction* m_lightingCombo = nullptr;
    bool m_updating = false;
    int m_tool = EditorTool::Pointer;
    ToolSettings m_settings[21];
    BrushChooser* m_brushes = nullptr;
    QObject* m_filterMouse = nullptr; // the field whose mouse events are swallowed
    double m_width = 0, m_height = 0, m_depth = 0.25;
    int m_resolution = 0;
    QPointer<EditPane> m_filterPane;
    int m_currentFilter = 0;
    bool m_colorOK = false;
    // A size typed in the Adjust Size bar is being confirmed (a box it
    // shows takes the focus: that focus-out confirms nothing again).
    bool m_confirming = false;
    FilterDlg* m_filterDlg = nullptr;
    ColorizationDlg* m_colorDlg = nullptr;
    LevelingDlg* m_levelDlg = nullptr;
    QList<EditPane*> m_closing;
    int m_closeTimer = 0;
};

class PatternEditor::EditPane : public QSplitter
{
    Q_OBJECT
public:
    explicit EditPane(QWidget* parent);
    ~EditPane() override;
    CanvasEdit* canvas() const { return m_canvas; }
    CanvasView* view() const { return m_view; }
    PatternWin* preview() const { return m_preview; }
    // The 3D preview shows the canvas's composite again.
    void updatePreview();

private:
    CanvasEdit* m_canvas;
    ViewArea* m_previewArea;
    PatternWin* m_preview;
    ViewArea* m_area;
    CanvasView* m_view;
};

class PatternEditor::MyTabWidget : public QTabWidget
{
    Q_OBJECT
public:
    explicit MyTabWidget(QWidget* parent);
    // No tab: tab bar and close button hidden; two or more: both shown.
    void updateTabBar();
    void enableTabBar(bool on);
    QToolButton* closeButton() const { return m_close; }

private:
    QToolButton* m_close;
};
