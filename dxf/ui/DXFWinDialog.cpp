/*
 * Runs the import dialog: a start page asks for a drawing or workspace, the chosen file becomes a
 * model shown in a canvas and a list, and on acceptance a converter turns that model into a
 * project. Both ways of opening fill a DXFOpening and end in init, which takes the model over and
 * connects it to the canvas and the controls. The dialog owns both: the canvas is made in the
 * constructor, while the model stays null until a file has opened, so the handlers test for it.
 * Tool buttons and keys end in calls to the model or the canvas, whose signals bring the controls
 * up to date.
 */
#include "dxf/ui/DXFWinDialog.h"

#include "dxf/reader/DXFParser.h"
#include "dxf/ui/DXFImportList.h"
#include "dxf/ui/DXFOpening.h"
#include "dxf/ui/DXFProgress.h"
#include "dxf/ui/DXFStart.h"
#include "dxf/ui/DXFWin.h"
#include "dxf/workspace/DXFModel.h"
#include "dxf/workspace/DXFUndo.h"
#include "dxf/workspace/DXFWorkspaceFile.h"
#include "foundation/io/Fio.h"
#include "foundation/messages/QelMessageBox.h"
#include "foundation/settings/QelSettings.h"
#include "foundation/ui/DoubleBox.h"
#include "foundation/ui/FileChoice.h"
#include "foundation/ui/IconSet.h"
#include "foundation/runtime/Util.h"
#include "views/area/ViewArea.h"
#include "views/gl/GlApi.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLCDNumber>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QSplitter>
#include <QTabWidget>
#include <QTextEdit>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace dxf {

namespace {

// One factory is shared by all dialogs. As a function's static it is made on first use, so
// setGlFactory may be called from other static initialisation without depending on its order.
DXFWinDialog::GlFactory& glFactory()
{
    static DXFWinDialog::GlFactory f;
    return f;
}

void setIcon(QToolButton* b, const QString& word)
{
    const QIcon icon = iconSet(word);
    if (!icon.isNull()) {
        b->setIcon(icon);
    }
    // Without pictures the button shows its text.
    b->setToolButtonStyle(icon.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
}

} // namespace

// Must be called before a dialog is constructed: the constructor already makes the canvas, and
// createView asks for the factory only then.
void DXFWinDialog::setGlFactory(GlFactory f)
{
    glFactory() = std::move(f);
}

DXFWinDialog::DXFWinDialog(QWidget* parent, const char* name) : VDXFWinDialog(parent, name)
{
    // Pictures of the tool buttons.
    const struct
    {
        QToolButton* button;
        const char* word;
    } icons[] = {{pointerButton, "pointer"}, {zoomButton, "zoom"}, {panButton, "pan"},
        {flipHorizontalButton, "flipV"}, {flipVerticalButton, "flipH"}, {zoomToBoardButton, "ZoomToBoard"},
        {cloneBoardButton, "CloneBoard"}, {zoomToSelectionButton, "ZoomToSelection"},
        {rotateButton, "RotateSelection"}, {prevBoardButton, "Upboard"}, {nextBoardButton, "Downboard"},
        {deleteBoardButton, "Removeboard"}, {undoToolButton, "undo"}, {redoToolButton, "redo"},
        {zoomToWindowButton, "FitToPage"}, {splitButton, "DXFTrimTool"}};
    for (const auto& i : icons)
        setIcon(i.button, QString::fromLatin1(i.word));
    {
        // The button is a toggle, so it carries one picture for the checked state and one for the
        // unchecked. Either may be missing; only when both are does the button fall back to its
        // text.
        QIcon add;
        QPixmap on, off;
        if (QFile::exists(QStringLiteral(":/icons/Addboard_64_highlight.png")) &&
            on.load(QStringLiteral(":/icons/Addboard_64_highlight.png")))
            add.addPixmap(on, QIcon::Normal, QIcon::On);
        if (QFile::exists(QStringLiteral(":/icons/Addboard_64.png")) && off.load(QStringLiteral(":/icons/Addboard_64.png")))
            add.addPixmap(off, QIcon::Normal, QIcon::Off);
        if (!add.isNull()) {
            addBoardButton->setIcon(add);
            addBoardButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
        } else {
            addBoardButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
        }
    }
    setCursor(Qt::ArrowCursor);
    okButton->setDefault(true);
    // Stays disabled until _updateOKButton finds a board with something on it.
    okButton->setEnabled(false);
    pointerButton->setChecked(true);

    _startPage = new DXFStart(_splashFrame);
    splashFrameLayout->addWidget(_startPage);
    _splashFrame->setMinimumSize(sizeHint());

    // While text is typed it is only checked. The value is applied by commitField, on Return or
    // when the field loses focus, so a half-typed number does not resize anything.
    connect(scaleEdit, &QLineEdit::textChanged, this, &DXFWinDialog::validateScale);
    connect(xWorkingModelSizeEdit, &QLineEdit::textChanged, this, &DXFWinDialog::validateXSize);
    connect(yWorkingModelSizeEdit, &QLineEdit::textChanged, this, &DXFWinDialog::validateYSize);
    connect(lengthLineEdit, &QLineEdit::textChanged, this, &DXFWinDialog::validateBoardLength);
    connect(widthLineEdit, &QLineEdit::textChanged, this, &DXFWinDialog::validateBoardWidth);
    connect(horizontalMarginLineEdit, &QLineEdit::textChanged, this, &DXFWinDialog::validateMarginLength);
    connect(verticalMarginLineEdit, &QLineEdit::textChanged, this, &DXFWinDialog::validateMarginWidth);
    connect(totalLengthLineEdit, &QLineEdit::textChanged, this, &DXFWinDialog::validateTotalLength);
    connect(totalWidthLineEdit, &QLineEdit::textChanged, this, &DXFWinDialog::validateTotalWidth);
    // The number fields are watched for Return and loss of focus, the list and the window itself
    // for the shortcuts. All of them arrive in eventFilter.
    for (QObject* o : std::initializer_list<QObject*>{scaleEdit, xWorkingModelSizeEdit, yWorkingModelSizeEdit,
             lengthLineEdit, widthLineEdit, horizontalMarginLineEdit, verticalMarginLineEdit, totalLengthLineEdit,
             totalWidthLineEdit, dxfImportList, this})
        o->installEventFilter(this);

    connect(thresholdDoubleBox, &DoubleBox::dblValueChanged, this, &DXFWinDialog::thresholdChanged);

    // activated fires only for a choice made by the user. The setCurrentIndex calls made while a
    // file is opened therefore do not run the unit change handlers on a workspace that is still
    // being set up.
    connect(importedUnitsCombo, qOverload<int>(&QComboBox::activated), this, &DXFWinDialog::importedUnitsChanged);
    connect(previewUnitsCombo, qOverload<int>(&QComboBox::activated), this, &DXFWinDialog::previewUnitsChanged);
    connect(addBoardButton, &QToolButton::toggled, this, &DXFWinDialog::boardModeToggled);
    connect(zoomToBoardButton, &QToolButton::clicked, this, &DXFWinDialog::zoomToBoard);
    connect(zoomToSelectionButton, &QToolButton::clicked, this, &DXFWinDialog::zoomToSelection);
    connect(zoomToWindowButton, &QToolButton::clicked, this, &DXFWinDialog::zoomToWindow);
    connect(deleteBoardButton, &QToolButton::clicked, this, &DXFWinDialog::deleteBoard);
    connect(cloneBoardButton, &QToolButton::clicked, this, &DXFWinDialog::cloneBoard);
    connect(applyBoardButton, &QPushButton::clicked, this, &DXFWinDialog::boardApply);
    connect(flipHorizontalButton, &QToolButton::clicked, this, &DXFWinDialog::menuFlipHorizontal);
    connect(flipVerticalButton, &QToolButton::clicked, this, &DXFWinDialog::menuFlipVertical);
    connect(splitButton, &QToolButton::clicked, this, &DXFWinDialog::splitShapesAcrossBoards);
    connect(saveButton, &QPushButton::clicked, this, &DXFWinDialog::menuSaveAs);
    connect(pointerButton, &QToolButton::clicked, this, &DXFWinDialog::pointerButtonClicked);
    connect(panButton, &QToolButton::clicked, this, &DXFWinDialog::panButtonClicked);
    connect(zoomButton, &QToolButton::clicked, this, &DXFWinDialog::zoomButtonClicked);
    connect(undoToolButton, &QToolButton::clicked, this, &DXFWinDialog::undo);
    connect(redoToolButton, &QToolButton::clicked, this, &DXFWinDialog::redo);
    connect(autoConnectButton, &QPushButton::clicked, this, &DXFWinDialog::doAutoConnect);
    connect(thresholdSlider, &QSlider::valueChanged, this, &DXFWinDialog::autoConnectSliderChanged);
    connect(prevBoardButton, &QToolButton::clicked, this, &DXFWinDialog::previousBoard);
    connect(nextBoardButton, &QToolButton::clicked, this, &DXFWinDialog::nextBoard);
    connect(dxfImportList, &DXFImportList::createContextMenu, this, &DXFWinDialog::contextMenu);
    connect(toolTabWidget, &QTabWidget::currentChanged, this, &DXFWinDialog::tabChanged);

    // Taken from the current directory at construction, so a later change of directory does not
    // move the place where samples are looked for.
    _samplesDir = QDir::currentPath() + QStringLiteral("/samples");
    // The view comes with the window, hidden in the workspace page: a window
    // given its first OpenGL view once shown is made again for OpenGL, which
    // under a software renderer held the window a few hundred milliseconds
    // in the middle of the reading.
    createView();
}

DXFWinDialog::~DXFWinDialog()
{
    _timer.stop();
    // The canvas goes before the model because it keeps a plain pointer to it. The area is told to
    // let go of the canvas first, so that it is not left holding a deleted child.
    if (_view) {
        dxfViewArea->setChild(nullptr, nullptr);
        delete _view;
        _view = nullptr;
    }
    delete _model;
    _model = nullptr;
}

// The number a length in the first unit is multiplied by to give it in the second: with a factor
// of 25.4, a length of 0.5 becomes 12.7.
double DXFWinDialog::factor(E_DXF_MEASUREMENT_UNITS_COMBOBOX_VALUE from, E_DXF_MEASUREMENT_UNITS_COMBOBOX_VALUE to) const
{
    return DXFCommon::s_rInstance().getMeasurementUnitConversionFactor(from, to);
}

// ---- the run ----

void DXFWinDialog::showStartPage()
{
    // Comes first because it leaves the path of a sample in _fileName, which openSample relies on.
    prepareSample();
    _importFrame->hide();
    // The frame takes the dialog's size before the page is laid out, since updateContent is given
    // the frame's size.
    _splashFrame->resize(size());
    _startPage->updateContent(_splashFrame->size());
    // The unique connection keeps a second showing of the start page from making one click open
    // the file dialog twice.
    connect(_startPage, &DXFStart::browse, this, &DXFWinDialog::browseFiles, Qt::UniqueConnection);
    connect(_startPage, &DXFStart::sample, this, &DXFWinDialog::openSample, Qt::UniqueConnection);
    _splashFrame->show();
}

// Blocks until the user is done. A result other than Accepted is handed back at once and nothing
// is converted.
int DXFWinDialog::exec()
{
    showStartPage();
    const int result = QDialog::exec();
    if (result != Accepted)
        return result;
    convertWorkspace();
    return Accepted;
}

bool DXFWinDialog::convertWorkspace()
{
    if (!_model)
        return false;
    // The progress total is the number of entities in all shapes, not the number of shapes: two
    // shapes of 3 and 5 entities give 8 steps. Boards and other items add nothing.
    int total = 0;
    DXFFullModelIterator it(_model);
    for (DXFModelItem* item = it.toFirst(); item; item = ++it)
        if (auto* shape = qobject_cast<DXFShape*>(item))
            total += int(shape->_entityList.size());
    DXFProgress progress(this, QStringLiteral("Create Project"), tr("Create Project"), tr("Creating Project"),
                         tr("Cancel"), total);
    progress.setCount(0);
    progress.show();
    bool ok = false;
    // The converter is optional; without one the method returns false and no project is made.
    if (_converter)
        ok = _converter(_fileName, _model, _importedUnits, _previewUnits, &progress);
    return ok;
}

// Copies the installed sample drawings to the user's library folder, so that the user works on a
// copy. A drawing already there is left alone, which keeps changes made to it. Without an
// installed samples folder the list is empty and _fileName stays as it was.
void DXFWinDialog::prepareSample()
{
    QDir installed(_samplesDir);
    const QString userDir = QelSettings::libraryDir() + QStringLiteral("/samples");
    const QStringList entries = installed.exists()
                                    ? installed.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase)
                                    : QStringList();
    bool madeDir = false;
    for (const QString& name : entries) {
        if (QFileInfo(name).completeSuffix() != QLatin1String("dxf"))
            continue;
        // The folder is made only when the first drawing turns up, so an installation without
        // samples leaves no empty folder behind.
        if (!madeDir) {
            QDir().mkpath(userDir);
            madeDir = true;
        }
        const QString target = QDir(userDir).absolutePath() + QLatin1Char('/') + name;
        if (!QFileInfo::exists(target)) {
            const QString error = fileCopy(installed.filePath(name), QDir::toNativeSeparators(target));
            if (!error.isEmpty()) {
                QelMessageBox::critical(_mainWindow ? _mainWindow : this,
                                        tr("Operation failed:Check your Samples directory"),
                                        tr("Operation failed due to the following error:\n") + error);
            }
        }
        // Each drawing overwrites the one before, so the last in name order, ignoring case, is the
        // one openSample opens: of a.dxf and B.dxf it is B.dxf.
        _fileName = target;
    }
}

void DXFWinDialog::openSample()
{
    // Empty here means that prepareSample found no drawing and no file was chosen before.
    if (_fileName.isEmpty()) {
        QelMessageBox::warning(this, tr("Import DXF File Error"), tr("No sample drawing is installed."));
        return;
    }
    fileChosen(true);
}

// The kind only selects the caption and the filter. How the answer is read is decided later in
// fileChosen, by the file's extension.
void DXFWinDialog::browseFiles(const QString& kind)
{
    QelSettings settings;
    const QString dir = settings.getLastDir(QelSettings::FileDxf);
    const bool workspace = kind == QLatin1String("dws");
    const QString filter = workspace ? tr("DXF Work Space (*.dws);;") : tr("DXF Files (*.dxf);;");
    const QString caption = workspace ? tr("Load DXF Work Space") : tr("Import DXF File");
    const QString answer = chooseFileToOpen(this, caption, dir, filter);
    if (answer.isEmpty())
        return;
    _fileName = answer;
    fileChosen(false);
}

void DXFWinDialog::loadFile(const QString& path)
{
    _fileName = path;
    fileChosen(false);
}

// Common end of browsing, the sample and loadFile: _fileName must be set before the call. A load
// that fails leaves _model null, so the user can choose another file in the same window.
void DXFWinDialog::fileChosen(bool sample)
{
    if (_model)
        return; // one file per window
    setWindowTitle(_fileName);
    // A sample is not remembered as the last file, so the next file dialog still starts in the
    // user's own folder.
    if (!sample) {
        QelSettings settings;
        settings.setLastFile(QFileInfo(_fileName), QelSettings::FileDxf);
    }
    const QString ext = QFileInfo(_fileName).completeSuffix().toLower();
    if (ext == QLatin1String("dws")) {
        loadWorkspace();
    } else if (ext == QLatin1String("dxf")) {
        importDrawing();
    } else {
        QelMessageBox::critical(this, tr("Import DXF File Error"),
                                tr("%1 is neither a DXF drawing (.dxf) nor a DXF work space (.dws).").arg(_fileName));
    }
}

bool DXFWinDialog::importDrawing()
{
    // The drawing is read and its workspace made on a worker thread: the
    // window keeps painting, the progress window can cancel, and what is
    // left for this thread is to show what was made.
    createView();
    // The worker fills this object through references captured by the lambda, so it has to outlive
    // the run. What it made is freed with it on the early return.
    DXFOpening opening;
    QThread* here = thread();
    // Read here, before the worker starts, so that the worker need not ask a widget for it.
    const Qt::SortOrder order = dxfImportList->rows()->sortOrder();
    // Not finished: cancelled (what was made is freed), or failed by an
    // exception (told in a box).
    const bool finished = runWithProgress(
        this, tr("Import DXF File"), tr("Reading %1").arg(QFileInfo(_fileName).fileName()), "ReadDrawing",
        [&](ProgressReporter* progress) { opening.readDrawing(_fileName, _view, order, here, progress); },
        _progressDelay);
    // Two different ends meet here. A cancelled run returns silently, since the user asked for it;
    // a finished run without a model is a failed reading and is reported.
    if (!finished || !opening.model) {
        if (finished)
            reportReading(opening.result, opening.text);
        return false;
    }
    reportReading(opening.result, opening.text);
    // Has to come before the margins are scaled and before init, because both use the units it
    // sets.
    setupMeasurementUnits(opening.drawingUnits);
    // New boards start with half-inch margins; the workspace started scaled
    // for feet and decimetres, which the scale field shows.
    const double k = factor(0, _importedUnits);
    // The scaling is in place, so it must run once per window. It does: a failed or cancelled
    // reading returned above, and after a successful one fileChosen refuses further files. With a
    // factor of 25.4 a margin of 0.5 becomes 12.7.
    _newBoardMarginX *= k;
    _newBoardMarginY *= k;
    showScale(DXFCommon::startScale(opening.drawingUnits));
    _splashFrame->hide();
    _importFrame->show();
    init(opening);
    return true;
}

// Sorts results into three kinds: complete, with an optional report; nothing usable, told as an
// error; and everything else, taken as a partial import with a warning. A code not listed here
// therefore counts as partial. In both offers of a report the answer 1 is the second button,
// Details.
void DXFWinDialog::reportReading(E_DXF_IMPORT_ERROR result, const QString& text)
{
    switch (result) {
    case E_DXF_IMPORT_ERROR_NONE:
        // Nothing was left out; remarks (a count that disagrees, a unit
        // read as inches) are offered all the same.
        if (!text.isEmpty()
            && QelMessageBox::information(this, tr("Import DXF File"),
                                          tr("The DXF file was imported. The report has remarks on how it was read."),
                                          tr("OK"), tr("Details..."), QString(), 0, 1)
                == 1)
            showErrorDialog(text);
        return;
    case E_DXF_IMPORT_ERROR_NULL_IMPORTSTRPTR:
    case E_DXF_IMPORT_ERROR_NULL_DXFSHAPEDATALISTPTR:
    case E_DXF_IMPORT_ERROR_EMPTY_FILE_NAME:
    case E_DXF_IMPORT_ERROR_DXF_FILE_NOT_EXIST:
    case E_DXF_IMPORT_ERROR_FAILED:
        // An empty name and a missing file are reported like the others:
        // going on would leave an empty workspace.
        QelMessageBox::critical(this, tr("Import DXF File Error"),
                                text.isEmpty() ? DXFParser().getImportErrorStr(result) : text);
        return;
    default:
        if (QelMessageBox::warning(this, tr("Import DXF File Warning"), tr("Not all of the DXF file could be imported."),
                                   tr("OK"), tr("Details..."), QString(), 0, 1)
            == 1)
            showErrorDialog(text);
        return;
    }
}

// Both the imported and the preview unit start as the drawing's workspace unit, so nothing is
// converted for display until the user picks another. The conversion factor is refreshed last
// because it depends on both.
void DXFWinDialog::setupMeasurementUnits(int drawingUnits)
{
    const int units = DXFCommon::workspaceUnits(drawingUnits);
    _importedUnits = _previewUnits = units;
    importedUnitsCombo->setCurrentIndex(units);
    previewUnitsCombo->setCurrentIndex(units);
    _updateMeasurementUnitConversionFactor();
}

bool DXFWinDialog::loadWorkspace()
{
    // Read into a file object of its own: a failed read changes nothing.
    DXFWorkspaceFile file;
    QString error;
    std::unique_ptr<DXFModel> model(file.load(_fileName, &error));
    if (!model) {
        QelMessageBox::critical(this, tr("Load Failed"),
                                tr("The DXF work space '%1' could not be loaded: %2.")
                                    .arg(_fileName, error.isEmpty() ? tr("it is not a work space") : error));
        return false;
    }
    createView();
    DXFOpening opening;
    opening.prepare(std::move(model), _view, dxfImportList->rows()->sortOrder());
    // The saved margins are taken as they stand, without the scaling importDrawing gives the
    // starting ones.
    _newBoardMarginX = file.marginX;
    _newBoardMarginY = file.marginY;
    // Must be read before init, which releases the model from the opening and leaves opening.model
    // null.
    _importedUnits = opening.model->_units;
    // The number comes from the file and is used as a combo box index, so it is held to 0..2: a
    // stored 7 becomes 2, a stored -1 becomes 0.
    _previewUnits = std::clamp(file.previewUnits, 0, 2);
    importedUnitsCombo->setCurrentIndex(_importedUnits);
    previewUnitsCombo->setCurrentIndex(_previewUnits);
    showScale(file.scale);
    _updateMeasurementUnitConversionFactor();
    _splashFrame->hide();
    _importFrame->show();
    init(opening);
    // Needs the model that init has just set. The items were already on their boards before
    // hierarchyChanged was connected, so the button is brought up to date by hand.
    _updateOKButton();
    _model->selectBoard(0);
    updateButtonsForSelectionChange();
    return true;
}

// Saves the dialog's own settings, which are the preview units, the scale and the new board
// margins, beside the model. loadWorkspace reads the same four back, but takes the imported units
// from the model itself. Returns false without a model or when the save fails; telling the user is
// left to the caller.
bool DXFWinDialog::writeWorkspace(const QString& path)
{
    if (!_model)
        return false;
    DXFWorkspaceFile file;
    file.previewUnits = _previewUnits;
    file.scale = _scale;
    file.marginX = _newBoardMarginX;
    file.marginY = _newBoardMarginY;
    QString error;
    if (!file.save(path, _model, &error)) {
        qWarning("DXFWinDialog: %s: %s", qPrintable(path), qPrintable(error));
        return false;
    }
    return true;
}

// Makes the canvas once; later calls return at once, so the ways of opening a file can call it
// without checking.
void DXFWinDialog::createView()
{
    if (_view)
        return;
    std::unique_ptr<GlApi> gl;
    if (glFactory())
        gl = glFactory()();
    // A factory that is set but returns null counts as no factory: the canvas then uses real
    // OpenGL and its context is prepared now.
    const bool native = !gl;
    _view = new DXFWin(dxfViewArea, "dxfWin", {}, std::move(gl));
    // Its OpenGL context too: made later, the view's first show in the
    // middle of the reading waited for it (20-53 ms at load 9).
    if (native)
        _view->prepareContext();
}

void DXFWinDialog::init(DXFOpening& opening)
{
    // Ownership passes from the opening to the dialog, whose destructor deletes the model. From
    // here on the rest of the opening is only handed out: shapes to the canvas, rows to the list,
    // selection figures to the fields.
    _model = opening.model.release();
    _view->setModel(_model);
    _view->adoptShapes(opening.shapes);
    _view->setPreviewUnits(_previewUnits);
    dxfViewArea->allowHBar(false);
    dxfViewArea->allowVBar(false);
    dxfViewArea->setChild(_view, _view);
    _view->show();
    dxfImportList->initialize(_model, std::move(opening.rows));

    // Connected after the canvas and the list are filled, so signals raised while filling them do
    // not run these handlers. Since these are plain connections, a second init would make each
    // handler run twice.
    connect(_model, &DXFModel::updateScale, this, &DXFWinDialog::updateScale);
    connect(_model, &DXFModel::unitsChanged, this, &DXFWinDialog::updateImportedUnits);
    connect(_model, &DXFModel::selectionChanged, this, &DXFWinDialog::updateSelection);
    connect(_model, &DXFModel::boardSelectionChanged, this, &DXFWinDialog::updateSelection);
    connect(_model, &DXFModel::hierarchyChanged, this, &DXFWinDialog::_updateOKButton);
    connect(_model->_undo, &DXFUndo::stateChanged, this, &DXFWinDialog::undoStateChanged);
    connect(_view, &DXFWin::rotateChanged, this, &DXFWinDialog::updateControlsForRotate);
    // This connection and the one for rotateChanged form a loop: the button turns rotation on in
    // the canvas, and the canvas reports back to the button. updateControlsForRotate breaks it by
    // blocking the button's signals.
    connect(rotateButton, &QToolButton::toggled, _view, &DXFWin::rotateMode);
    connect(_view, &DXFWin::createContextMenu, this, &DXFWinDialog::contextMenu);
    connect(&_timer, &QTimer::timeout, this, &DXFWinDialog::updateWorkingModelSize);
    // The working size is refreshed five times a second at most, rather than on each change of the
    // model.
    _timer.start(200);

    // Called after stateChanged is connected, so that a state reported by it reaches the undo and
    // redo buttons.
    _model->updateUndoState();
    const QString unit = DXFCommon::s_rInstance().getMeasurementUnitName(_previewUnits);
    thresholdUnitLabel->setText(unit);
    boardLengthLabel->setText(unit);
    boardWidthLabel->setText(unit);
    // The selection's sizes and counts came with the workspace: a
    // selection of a million shapes is not gone through again here.
    showWorkingSize(opening.selection);
    _selectionDirty = false;
    updateButtons(&opening.selection.shapesBox);
    _view->resetZoom();
}

void DXFWinDialog::selectAllItems(bool selected)
{
    // Each item's selection signal would refresh the buttons over the whole
    // selection: refreshed once at the end instead.
    _bulkSelection = true;
    // The caller may have begun a bulk update of the list already. Only an update begun here is
    // ended here, otherwise the caller's would be closed too early.
    const bool listInBulk = dxfImportList->inBulkUpdate();
    if (!listInBulk)
        dxfImportList->beginBulkUpdate();
    _model->selectAll(selected);
    if (!listInBulk)
        dxfImportList->endBulkUpdate();
    // Cleared before updateSelection, so that this one refresh is not taken for part of the bulk
    // change.
    _bulkSelection = false;
    updateSelection();
}

// ---- Finish ----

void DXFWinDialog::_updateOKButton()
{
    // One item on one board is enough, so the search stops at the first board that has children.
    // Without a model the button is disabled.
    bool any = false;
    if (_model)
        for (DXFBoard* b : _model->_boardList)
            if (!b->children().isEmpty()) {
                any = true;
                break;
            }
    okButton->setEnabled(any);
}

// True means the dialog may close: there is no model, no item is left unassigned, or the user
// chose to finish all the same, which is button 1. Button 0 returns to the dialog.
bool DXFWinDialog::_validate()
{
    if (!_model || _model->getNumUnassignedItems() == 0)
        return true;
    return QelMessageBox::question(this, tr("Unassigned Items Warning"),
                                   tr("Some items have not been assigned to boards.\nIf you finish importing, the "
                                      "unassigned items\nwill not be imported."),
                                   tr("Return to Import Dialog"), tr("Finish Importing"), QString(), 0, 0) == 1;
}

void DXFWinDialog::accept()
{
    if (_validate()) {
        done(Accepted);
        return;
    }
    // The user went back to the dialog. Exactly the unassigned items are selected, and all others
    // deselected, to show what still needs a board. The model is not null here, since _validate
    // returns true without one.
    DXFFullModelIterator it(_model);
    for (DXFModelItem* item = it.toFirst(); item; item = ++it)
        item->setSelected(item->getTopLevelParent() == _model->_unassignedList);
}

// ---- saving ----

QString DXFWinDialog::workspaceName(const QString& path)
{
    // Gives the path a workspace is saved under: "part.dxf" becomes "part.dws", "part.DWS" stays
    // as it is, and "part" or "part.txt" gets the ending added, as in "part.txt.dws". Case is
    // ignored when comparing the endings.
    QString p = path;
    if (p.endsWith(QLatin1String(".dxf"), Qt::CaseInsensitive))
        p.chop(4);
    else if (p.endsWith(QLatin1String(".dws"), Qt::CaseInsensitive))
        return p;
    return p + QStringLiteral(".dws");
}

bool DXFWinDialog::menuSave()
{
    // Saving changes the dialog's current file to the workspace name, so an imported drawing is
    // not overwritten by a workspace.
    _fileName = workspaceName(_fileName);
    if (!writeWorkspace(_fileName)) {
        QelMessageBox::critical(this, tr("Save Error"), tr("An error occurred saving the file"));
        return false;
    }
    return true;
}

void DXFWinDialog::menuSaveAs()
{
    QelSettings settings;
    _fileName = workspaceName(_fileName);
    const QString dir = settings.getLastDir(QelSettings::FileDxf);
    // The start folder with the workspace's name in it preselects the name.
    const QString start = _fileName.isEmpty() ? dir : QDir(dir).filePath(QFileInfo(_fileName).fileName());
    QString answer = chooseFileToSave(this, tr("Save Work Space"), start, tr("DXF WorkSpaces (*.dws)"));
    // A null answer is a cancelled dialog and ends quietly; an empty or blank one is a name that
    // was not entered and is told.
    if (answer.isNull())
        return;
    if (answer.trimmed().isEmpty()) {
        QelMessageBox::critical(this, tr("Save Error"), tr("You did not enter a file name to save."));
        return;
    }
    // The ending is added before the check for an existing file, so that for a name typed without
    // one the question is about the file that will be written.
    if (QFileInfo(answer).suffix().isEmpty())
        answer += QStringLiteral(".dws");
    if (QFileInfo::exists(answer)) {
        if (QelMessageBox::warning(this, tr("File Exists"), answer + tr(" already exists.  Do you want to replace it?"),
                                   tr("Replace"), tr("Cancel"), QString(), 1, 1) != 0)
            return;
    }
    _fileName = answer;
    // The folder is remembered only after a successful save.
    if (menuSave())
        settings.setLastFile(QFileInfo(_fileName), QelSettings::FileDxf);
}

void DXFWinDialog::showErrorDialog(const QString& text)
{
    DXFImportInfoDialog dialog(this, "DXFImportInfoDialog", true);
    dialog.textEdit1->setText(text);
    // A handler set here runs the dialog in place of the blocking exec.
    if (_runDialog)
        _runDialog(dialog);
    else
        dialog.exec();
}

// ---- keys ----

bool DXFWinDialog::isNumberField(QObject* o) const
{
    return o == scaleEdit || o == xWorkingModelSizeEdit || o == yWorkingModelSizeEdit || o == lengthLineEdit ||
           o == widthLineEdit || o == horizontalMarginLineEdit || o == verticalMarginLineEdit ||
           o == totalLengthLineEdit || o == totalWidthLineEdit;
}

// Applies a number field's text. The scale and the two working sizes have handlers of their own;
// the remaining six, which describe the board, are worked out together, and validateBoard is told
// which one was edited.
void DXFWinDialog::commitField(QObject* field)
{
    if (field == scaleEdit)
        scaleChanged();
    else if (field == xWorkingModelSizeEdit)
        xWorkingModelSizeChanged();
    else if (field == yWorkingModelSizeEdit)
        yWorkingModelSizeChanged();
    else
        validateBoard(field);
}

bool DXFWinDialog::eventFilter(QObject* watched, QEvent* e)
{
    // The filters are installed in the constructor, before there is a model. Until a file is open,
    // events pass through untouched.
    if (!_model || !_view)
        return VDXFWinDialog::eventFilter(watched, e);
    if (e->type() == QEvent::FocusOut && isNumberField(watched)) {
        // The event is passed on afterwards, since the field itself must also learn that it lost
        // the focus. A field confirmed with Return is committed again here when the user leaves
        // it, so committing must bear repetition.
        commitField(watched);
        return VDXFWinDialog::eventFilter(watched, e);
    }
    if (e->type() != QEvent::KeyPress)
        return VDXFWinDialog::eventFilter(watched, e);
    auto* k = static_cast<QKeyEvent*>(e);
    const bool control = k->modifiers() & Qt::ControlModifier;
    const bool windowOrList = watched == this || watched == dxfImportList;
    // During a drag or a turn the commands below are held back, because they would change the
    // model or the view in the middle of the gesture. The rotation keys further down stay
    // available.
    if (!_view->inDragOrRotate()) {
        // Swallowed after the commit: passed on, Return would reach the dialog and press its
        // default button, which finishes the import.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && isNumberField(watched)) {
            commitField(watched);
            return true;
        }
        // Only for keys sent to the window or the list. In a number field Ctrl+Z, Ctrl+X and
        // Delete keep their usual text editing meaning.
        if (windowOrList) {
            if (control && k->key() == Qt::Key_Z) {
                _model->undo();
                return true;
            }
            if (control && k->key() == Qt::Key_Y) {
                _model->redo();
                return true;
            }
            if (k->key() == Qt::Key_Delete) {
                // The key is swallowed even when nothing can be deleted, and the same goes for
                // Ctrl+X below, which restores the selected items rather than cutting them.
                if (_model->canDeleteSelectedItems())
                    _model->deleteSelectedItems();
                return true;
            }
            if (control && k->key() == Qt::Key_X) {
                if (_model->canRestoreSelectedItems())
                    _model->restoreSelectedItems();
                return true;
            }
            if (control && k->key() == Qt::Key_O) {
                zoomToWindow();
                return true;
            }
            if (control && k->key() == Qt::Key_G) {
                _view->toggleGrid();
                return true;
            }
        }
    }
    // Outside the test for a running gesture, so that the same key can also end a rotation. It
    // works only on the edit tab, and goes through the button so that the button and the canvas
    // stay in step.
    if (control && k->key() == Qt::Key_R && toolTabWidget->currentWidget() == edit) {
        rotateButton->click();
        return true;
    }
    // Escape ends a rotation. With none active it goes on to keyPressEvent, which ignores it.
    if (k->key() == Qt::Key_Escape && rotateButton->isChecked()) {
        rotateButton->click();
        return true;
    }
    return VDXFWinDialog::eventFilter(watched, e);
}

void DXFWinDialog::keyPressEvent(QKeyEvent* e)
{
    // Escape never closes the window.
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    VDXFWinDialog::keyPressEvent(e);
}

// ---- auto-connect ----

void DXFWinDialog::thresholdChanged(double t)
{
    _threshold = t;
    const QSignalBlocker block(thresholdSlider);
    // The slider counts thousandths, so 0.25 puts it at 250. The small addition makes up for
    // rounding: a product of 289.9999999999999 would otherwise be cut to 289. Its signals are
    // blocked, or the slider would write its rounded value back over the exact threshold.
    thresholdSlider->setValue(int(t * 1000 + 1e-9));
}

void DXFWinDialog::autoConnectSliderChanged()
{
    // Held to 1..1000, so the slider gives a threshold from 0.001 to 1 and not zero.
    const int v = std::clamp(thresholdSlider->value(), 1, 1000);
    const QSignalBlocker block(thresholdDoubleBox);
    thresholdDoubleBox->setValue(v);
    _threshold = v / 1000.0;
}

void DXFWinDialog::doAutoConnect()
{
    if (!_model)
        return;
    _autoConnectRunning = true;
    {
        DXFProgress progress(this, QStringLiteral("Auto Connecting"), tr("Auto Connecting"), QString(),
                             tr("Abort Auto Connect"), 0);
        // A run shorter than a second shows no progress window.
        progress.dialog().showAfter(1000);
        // The threshold is entered in preview units but the model works in imported units: 0.1
        // with a factor of 25.4 is passed as 2.54. The inner block ends after this call, so the
        // progress window is gone before the buttons are refreshed.
        _model->autoConnectSelectedItems(_threshold * factor(_previewUnits, _importedUnits), &progress);
    }
    _autoConnectRunning = false;
    // Connecting changes the selected shapes, so their counts and sizes must be worked out afresh
    // by the refresh that follows.
    _selectionDirty = true;
    updateButtonsForSelectionChange();
}

void DXFWinDialog::splitShapesAcrossBoards()
{
    if (_model)
        _model->splitSelectedItemsAcrossBoards();
}

// ---- undo ----

void DXFWinDialog::undo()
{
    if (!_model)
        return;
    _undoRunning = true;
    // The counters are blanked for the time of the undo, so that they do not show figures of the
    // state being left.
    itemCntlCD->display(QString());
    closedCntlCD->display(QString());
    // Override cursors are stacked, so each one set needs its restore; an early return between the
    // two would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    _model->undo();
    QApplication::restoreOverrideCursor();
    _undoRunning = false;
    boardModeToggled(false);
}

void DXFWinDialog::redo()
{
    if (!_model)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    _model->redo();
    QApplication::restoreOverrideCursor();
    boardModeToggled(false);
}

void DXFWinDialog::undoStateChanged(DXFUndo::UndoState state)
{
    // While a rotation is active both buttons are off, whatever the state. Otherwise CanUndoRedo
    // enables both, and the other two states one each.
    const bool rotating = _view && _view->inRotate();
    undoToolButton->setEnabled(!rotating && (state == DXFUndo::CanUndo || state == DXFUndo::CanUndoRedo));
    redoToolButton->setEnabled(!rotating && (state == DXFUndo::CanRedo || state == DXFUndo::CanUndoRedo));
}

void DXFWinDialog::updateControlsForRotate(bool on)
{
    {
        // Without the block, setting the button would send the change back to the canvas that has
        // just reported it.
        const QSignalBlocker block(rotateButton);
        rotateButton->setChecked(on);
    }
    // These would interfere with a rotation in progress. The rotate button is left out, since it
    // is what ends the rotation.
    for (QWidget* w : std::initializer_list<QWidget*>{dxfImportList, pointerButton, zoomButton, panButton,
             flipHorizontalButton, flipVerticalButton, saveButton, splitButton})
        w->setEnabled(!on);
    if (_view)
        _view->setSupressContextMenu(on);
    // Asks for the undo state again, because undoStateChanged takes the rotation into account and
    // the state itself may not have changed.
    if (_model)
        _model->updateUndoState();
    updateButtonsForSelectionChange();
}

void DXFWinDialog::tabChanged(int)
{
    // Changing the tab ends a rotation, as its shortcut works only on the edit tab.
    if (rotateButton->isChecked())
        rotateButton->click();
}

void DXFWinDialog::pointerButtonClicked()
{
    if (_view)
        _view->pointerButtonClicked();
}

void DXFWinDialog::panButtonClicked()
{
    if (_view)
        _view->panButtonClicked();
}

void DXFWinDialog::zoomButtonClicked()
{
    if (_view)
        _view->zoomButtonClicked();
}

// ---- zoom ----

void DXFWinDialog::zoomToBoundingBox(DoubleRect rect)
{
    if (_view)
        _view->zoomToBoundingBox(rect);
}

void DXFWinDialog::zoomToBoard()
{
    if (!_model)
        return;
    DXFBoard* b = _model->currentBoard();
    if (!b)
        return;
    DoubleRect r = b->getBoundingBox();
    // The view takes in the margins around the board. With y pointing down the top is the smaller
    // value, so it is lowered and the bottom raised: 0..48 with a margin of 0.5 becomes
    // -0.5..48.5.
    r._left -= b->_marginX;
    r._right += b->_marginX;
    r._top -= b->_marginY;
    r._bottom += b->_marginY;
    zoomToBoundingBox(r);
}

void DXFWinDialog::zoomToSelection()
{
    if (!_model)
        return;
    DoubleRect r = _model->getSelectedItemsBoundingBox();
    // A box without width or height gives no usable zoom, so the view goes to all items instead.
    // That covers an empty selection and also a single level line: from (0, 5) to (10, 5) the
    // height is 0.
    if (r._right - r._left == 0 || r._bottom - r._top == 0)
        r = _model->getAllItemsBoundingBox(false);
    zoomToBoundingBox(r);
}

void DXFWinDialog::zoomToWindow()
{
    if (_model)
        zoomToBoundingBox(_model->getAllItemsBoundingBox(true));
}

} // namespace dxf
