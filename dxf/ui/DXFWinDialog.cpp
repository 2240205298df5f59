#include "dxf/ui/DXFWinDialog.h"

#include "dxf/reader/DXFParser.h"
#include "dxf/ui/DXFImportList.h"
#include "dxf/ui/DXFOpening.h"
#include "dxf/ui/DXFProgress.h"
#include "dxf/ui/DXFStart.h"
#include "dxf/ui/DXFWin.h"
#include "dxf/workspace/DXFModel.h"
#include "dxf/workspace/DXFWorkspaceFile.h"
#include "foundation/io/Fio.h"
#include "foundation/runtime/QelMessageBox.h"
#include "foundation/runtime/QelSettings.h"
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
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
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

QString number3(double v)
{
    return QString::number(v, 'f', 3);
}

void colour(QLineEdit* e, bool flagged)
{
    QPalette p = e->palette();
    p.setColor(QPalette::Base, flagged ? QColor(Qt::yellow) : QColor(Qt::white));
    e->setPalette(p);
}

} // namespace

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
    okButton->setEnabled(false);
    pointerButton->setChecked(true);

    _startPage = new DXFStart(_splashFrame);
    splashFrameLayout->addWidget(_startPage);
    _splashFrame->setMinimumSize(sizeHint());

    connect(scaleEdit, &QLineEdit::textChanged, this, &DXFWinDialog::validateScale);
    connect(xWorkingModelSizeEdit, &QLineEdit::textChanged, this, &DXFWinDialog::validateXSize);
    connect(yWorkingModelSizeEdit, &QLineEdit::textChanged, this, &DXFWinDialog::validateYSize);
    connect(lengthLineEdit, &QLineEdit::textChanged, this, &DXFWinDialog::validateBoardLength);
    connect(widthLineEdit, &QLineEdit::textChanged, this, &DXFWinDialog::validateBoardWidth);
    connect(horizontalMarginLineEdit, &QLineEdit::textChanged, this, &DXFWinDialog::validateMarginLength);
    connect(verticalMarginLineEdit, &QLineEdit::textChanged, this, &DXFWinDialog::validateMarginWidth);
    connect(totalLengthLineEdit, &QLineEdit::textChanged, this, &DXFWinDialog::validateTotalLength);
    connect(totalWidthLineEdit, &QLineEdit::textChanged, this, &DXFWinDialog::validateTotalWidth);
    for (QObject* o : std::initializer_list<QObject*>{scaleEdit, xWorkingModelSizeEdit, yWorkingModelSizeEdit,
             lengthLineEdit, widthLineEdit, horizontalMarginLineEdit, verticalMarginLineEdit, totalLengthLineEdit,
             totalWidthLineEdit, dxfImportList, this})
        o->installEventFilter(this);

    connect(thresholdDoubleBox, &DoubleBox::dblValueChanged, this, &DXFWinDialog::thresholdChanged);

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

    _samplesDir = QDir::currentPath() + QStringLiteral("/samples");
}

DXFWinDialog::~DXFWinDialog()
{
    _timer.stop();
    if (_view) {
        dxfViewArea->setChild(nullptr, nullptr);
        delete _view;
        _view = nullptr;
    }
    delete _model;
    _model = nullptr;
}

double DXFWinDialog::factor(E_DXF_MEASUREMENT_UNITS_COMBOBOX_VALUE from, E_DXF_MEASUREMENT_UNITS_COMBOBOX_VALUE to) const
{
    return DXFCommon::s_rInstance().getMeasurementUnitConversionFactor(from, to);
}

// ---- the run ----

void DXFWinDialog::showStartPage()
{
    prepareSample();
    _importFrame->hide();
    _splashFrame->resize(size());
    _startPage->updateContent(_splashFrame->size());
    connect(_startPage, &DXFStart::browse, this, &DXFWinDialog::browseFiles, Qt::UniqueConnection);
    connect(_startPage, &DXFStart::sample, this, &DXFWinDialog::openSample, Qt::UniqueConnection);
    _splashFrame->show();
}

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
    if (_converter)
        ok = _converter(_fileName, _model, _importedUnits, _previewUnits, &progress);
    return ok;
}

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
        _fileName = target;
    }
}

void DXFWinDialog::openSample()
{
    if (_fileName.isEmpty()) {
        QelMessageBox::warning(this, tr("Import DXF File Error"), tr("No sample drawing is installed."));
        return;
    }
    fileChosen(true);
}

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

void DXFWinDialog::fileChosen(bool sample)
{
    if (_model)
        return; // one file per window
    setWindowTitle(_fileName);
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
    DXFOpening opening;
    QThread* here = thread();
    const Qt::SortOrder order = dxfImportList->rows()->sortOrder();
    // Not finished: cancelled (what was made is freed), or failed by an
    // exception (told in a box).
    const bool finished = runWithProgress(
        this, tr("Import DXF File"), tr("Reading %1").arg(QFileInfo(_fileName).fileName()), "ReadDrawing",
        [&](ProgressReporter* progress) { opening.readDrawing(_fileName, _view, order, here, progress); },
        _progressDelay);
    if (!finished || !opening.model) {
        if (finished)
            reportReading(opening.result, opening.text);
        dropView();
        return false;
    }
    reportReading(opening.result, opening.text);
    setupMeasurementUnits(opening.drawingUnits);
    // New boards start with half-inch margins; the workspace started scaled
    // for feet and decimetres, which the scale field shows.
    const double k = factor(0, _importedUnits);
    _newBoardMarginX *= k;
    _newBoardMarginY *= k;
    showScale(DXFCommon::startScale(opening.drawingUnits));
    _splashFrame->hide();
    _importFrame->show();
    init(opening);
    return true;
}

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
        if (!error.isEmpty())
            qWarning("DXFWinDialog: %s: %s", qPrintable(_fileName), qPrintable(error));
        QelMessageBox::critical(this, tr("Load Failed"), tr("File load failed"));
        return false;
    }
    createView();
    DXFOpening opening;
    opening.prepare(std::move(model), _view, dxfImportList->rows()->sortOrder());
    _newBoardMarginX = file.marginX;
    _newBoardMarginY = file.marginY;
    _importedUnits = opening.model->_units;
    _previewUnits = std::clamp(file.previewUnits, 0, 2);
    importedUnitsCombo->setCurrentIndex(_importedUnits);
    previewUnitsCombo->setCurrentIndex(_previewUnits);
    showScale(file.scale);
    _updateMeasurementUnitConversionFactor();
    _splashFrame->hide();
    _importFrame->show();
    init(opening);
    _updateOKButton();
    _model->selectBoard(0);
    updateButtonsForSelectionChange();
    return true;
}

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

void DXFWinDialog::createView()
{
    if (_view)
        return;
    std::unique_ptr<GlApi> gl;
    if (glFactory())
        gl = glFactory()();
    _view = new DXFWin(dxfViewArea, "dxfWin", {}, std::move(gl));
}

void DXFWinDialog::dropView()
{
    if (_initialised || !_view)
        return;
    delete _view;
    _view = nullptr;
}

void DXFWinDialog::init(DXFOpening& opening)
{
    _initialised = true;
    _model = opening.model.release();
    _view->setModel(_model);
    _view->adoptShapes(opening.shapes);
    _view->setPreviewUnits(_previewUnits);
    dxfViewArea->allowHBar(false);
    dxfViewArea->allowVBar(false);
    dxfViewArea->setChild(_view, _view);
    _view->show();
    dxfImportList->initialize(_model, std::move(opening.rows));

    connect(_model, &DXFModel::updateScale, this, &DXFWinDialog::updateScale);
    connect(_model, &DXFModel::unitsChanged, this, &DXFWinDialog::updateImportedUnits);
    connect(_model, &DXFModel::selectionChanged, this, &DXFWinDialog::updateSelection);
    connect(_model, &DXFModel::boardSelectionChanged, this, &DXFWinDialog::updateSelection);
    connect(_model, &DXFModel::hierarchyChanged, this, &DXFWinDialog::_updateOKButton);
    connect(_model->_undo, &DXFUndo::stateChanged, this, &DXFWinDialog::undoStateChanged);
    connect(_view, &DXFWin::rotateChanged, this, &DXFWinDialog::updateControlsForRotate);
    connect(rotateButton, &QToolButton::toggled, _view, &DXFWin::rotateMode);
    connect(_view, &DXFWin::createContextMenu, this, &DXFWinDialog::contextMenu);
    connect(&_timer, &QTimer::timeout, this, &DXFWinDialog::updateWorkingModelSize);
    _timer.start(200);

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
    const bool listInBulk = dxfImportList->inBulkUpdate();
    if (!listInBulk)
        dxfImportList->beginBulkUpdate();
    _model->selectAll(selected);
    if (!listInBulk)
        dxfImportList->endBulkUpdate();
    _bulkSelection = false;
    updateSelection();
}

// ---- Finish ----

void DXFWinDialog::_updateOKButton()
{
    bool any = false;
    if (_model)
        for (DXFBoard* b : _model->_boardList)
            if (!b->children().isEmpty()) {
                any = true;
                break;
            }
    okButton->setEnabled(any);
}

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
    DXFFullModelIterator it(_model);
    for (DXFModelItem* item = it.toFirst(); item; item = ++it)
        item->setSelected(item->getTopLevelParent() == _model->_unassignedList);
}

// ---- saving ----

QString DXFWinDialog::workspaceName(const QString& path)
{
    QString p = path;
    if (p.endsWith(QLatin1String(".dxf"), Qt::CaseInsensitive))
        p.chop(4);
    else if (p.endsWith(QLatin1String(".dws"), Qt::CaseInsensitive))
        return p;
    return p + QStringLiteral(".dws");
}

bool DXFWinDialog::menuSave()
{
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
    if (answer.isNull())
        return;
    if (answer.trimmed().isEmpty()) {
        QelMessageBox::critical(this, tr("Save Error"), tr("You did not enter a file name to save."));
        return;
    }
    if (QFileInfo(answer).suffix().isEmpty())
        answer += QStringLiteral(".dws");
    if (QFileInfo::exists(answer)) {
        if (QelMessageBox::warning(this, tr("File Exists"), answer + tr(" already exists.  Do you want to replace it?"),
                                   tr("Replace"), tr("Cancel"), QString(), 1, 1) != 0)
            return;
    }
    _fileName = answer;
    if (menuSave())
        settings.setLastFile(QFileInfo(_fileName), QelSettings::FileDxf);
}

void DXFWinDialog::showErrorDialog(const QString& text)
{
    DXFImportInfoDialog dialog(this, "DXFImportInfoDialog", true);
    dialog.textEdit1->setText(text);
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
    if (!_model || !_view)
        return VDXFWinDialog::eventFilter(watched, e);
    if (e->type() == QEvent::FocusOut && isNumberField(watched)) {
        commitField(watched);
        return VDXFWinDialog::eventFilter(watched, e);
    }
    if (e->type() != QEvent::KeyPress)
        return VDXFWinDialog::eventFilter(watched, e);
    auto* k = static_cast<QKeyEvent*>(e);
    const bool control = k->modifiers() & Qt::ControlModifier;
    const bool windowOrList = watched == this || watched == dxfImportList;
    if (!_view->inDragOrRotate()) {
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && isNumberField(watched)) {
            commitField(watched);
            return true;
        }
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
    if (control && k->key() == Qt::Key_R && toolTabWidget->currentWidget() == edit) {
        rotateButton->click();
        return true;
    }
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

// ---- units and scale ----

void DXFWinDialog::_updateMeasurementUnitConversionFactor()
{
    _unitFactor = factor(_importedUnits, _previewUnits);
}

void DXFWinDialog::importedUnitsChanged(int units)
{
    if (!_model || units == _importedUnits)
        return;
    _model->updateMeasurementUnits(_importedUnits, units, true);
    updateButtonsForSelectionChange();
}

void DXFWinDialog::updateImportedUnits(int units)
{
    _importedUnits = units;
    importedUnitsCombo->setCurrentIndex(units);
    const double f0 = _unitFactor;
    _updateMeasurementUnitConversionFactor();
    const double f1 = _unitFactor;
    _selectionDirty = true;
    if (f1 != 0) {
        _newBoardMarginX *= f0 / f1;
        _newBoardMarginY *= f0 / f1;
    }
    updateButtonsForSelectionChange();
    if (_view)
        _view->setPreviewUnits(_previewUnits);
}

void DXFWinDialog::previewUnitsChanged(int units)
{
    if (units == _previewUnits)
        return;
    _previewUnits = units;
    _updateMeasurementUnitConversionFactor();
    _selectionDirty = true;
    updateButtonsForSelectionChange();
    if (_view)
        _view->setPreviewUnits(units);
    const QString unit = DXFCommon::s_rInstance().getMeasurementUnitName(units);
    thresholdUnitLabel->setText(unit);
    boardLengthLabel->setText(unit);
    boardWidthLabel->setText(unit);
}

void DXFWinDialog::scaleChanged()
{
    _scaleChanged(scaleEdit->text());
}

void DXFWinDialog::_scaleChanged(const QString& text)
{
    bool ok = false;
    double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        v = 0;
    if (v == _scale)
        return;
    QPalette p = scaleEdit->palette();
    p.setColor(QPalette::Base, v > 0 ? QColor(Qt::white) : QColor(Qt::red));
    scaleEdit->setPalette(p);
    if (v > 0 && _model)
        _model->scale(v / _scale, true);
}

void DXFWinDialog::updateScale(double ratio)
{
    showScale(_scale * ratio);
    _selectionDirty = true;
    updateButtonsForSelectionChange();
}

void DXFWinDialog::showScale(double scale)
{
    _scale = scale;
    const QSignalBlocker block(scaleEdit);
    scaleEdit->setText(number3(_scale));
}

void DXFWinDialog::xWorkingModelSizeChanged()
{
    _workingModelSizeChanged(0, xWorkingModelSizeEdit->text());
}

void DXFWinDialog::yWorkingModelSizeChanged()
{
    _workingModelSizeChanged(1, yWorkingModelSizeEdit->text());
}

void DXFWinDialog::_workingModelSizeChanged(int axis, const QString& text)
{
    const double v = text.trimmed().toDouble();
    const double s = axis == 0 ? _workingSizeX : axis == 1 ? _workingSizeY : 0;
    const double ratio = axis >= 0 && axis <= 1 && s != 0 && _unitFactor != 0 ? v / (s * _unitFactor) : 1;
    _scaleChanged(number3(ratio * _scale));
}

void DXFWinDialog::updateWorkingModelSize()
{
    // Not while every item's selection is being set (the listing of a
    // drawing lets the timer run): once afterwards.
    if (!_model || !_selectionDirty || _undoRunning || _autoConnectRunning || _bulkSelection)
        return;
    _selectionDirty = false;
    showWorkingSize(_model->selectionSummary());
}

void DXFWinDialog::showWorkingSize(const DXFSelectionSummary& selection)
{
    const int n = selection.items;
    xWorkingModelSizeEdit->setEnabled(n > 0);
    yWorkingModelSizeEdit->setEnabled(n > 0);
    const QSignalBlocker bx(xWorkingModelSizeEdit), by(yWorkingModelSizeEdit);
    if (n > 0) {
        const DoubleRect& box = selection.itemsBox;
        _workingSizeX = box._right - box._left;
        _workingSizeY = box._bottom - box._top;
        const QString tx = removeTrailingZeros(number3(_workingSizeX * _unitFactor));
        const QString ty = removeTrailingZeros(number3(_workingSizeY * _unitFactor));
        xWorkingModelSizeEdit->setText(tx);
        yWorkingModelSizeEdit->setText(ty);
        selectedSizeLabel->setText(QString::number(n) + QStringLiteral(" Selected: ") + number3(_workingSizeX * _unitFactor) +
                                   QStringLiteral(" by ") + number3(_workingSizeY * _unitFactor) + QStringLiteral(" ") +
                                   previewUnitsCombo->currentText());
        itemCntlCD->display(n);
        closedCntlCD->display(selection.closed);
    } else {
        xWorkingModelSizeEdit->clear();
        yWorkingModelSizeEdit->clear();
        selectedSizeLabel->setText(tr("Nothing Selected"));
        itemCntlCD->display(0);
        closedCntlCD->display(0);
    }
}

void DXFWinDialog::updateSelection()
{
    _selectionDirty = true;
    if (!_bulkSelection)
        updateButtonsForSelectionChange();
}

void DXFWinDialog::truncateInput(const QString& text, QLineEdit* field)
{
    const int cursor = field->cursorPosition();
    QString t = text;
    const int dot = t.indexOf(QLatin1Char('.'));
    if (dot >= 0 && t.size() > dot + 4)
        t.truncate(dot + 4);
    if (t != field->text()) {
        const QSignalBlocker block(field);
        field->setText(t);
    }
    field->setCursorPosition(std::min(cursor, int(t.size())));
}

void DXFWinDialog::validateScale(const QString& t) { truncateInput(t, scaleEdit); }
void DXFWinDialog::validateXSize(const QString& t) { truncateInput(t, xWorkingModelSizeEdit); }
void DXFWinDialog::validateYSize(const QString& t) { truncateInput(t, yWorkingModelSizeEdit); }
void DXFWinDialog::validateBoardLength(const QString& t) { truncateInput(t, lengthLineEdit); }
void DXFWinDialog::validateBoardWidth(const QString& t) { truncateInput(t, widthLineEdit); }
void DXFWinDialog::validateMarginLength(const QString& t) { truncateInput(t, horizontalMarginLineEdit); }
void DXFWinDialog::validateMarginWidth(const QString& t) { truncateInput(t, verticalMarginLineEdit); }
void DXFWinDialog::validateTotalLength(const QString& t) { truncateInput(t, totalLengthLineEdit); }
void DXFWinDialog::validateTotalWidth(const QString& t) { truncateInput(t, totalWidthLineEdit); }

QString DXFWinDialog::removeTrailingZeros(QString text)
{
    while (text.size() >= 2 && text.endsWith(QLatin1Char('0')) && text.at(text.size() - 2) != QLatin1Char('.'))
        text.chop(1);
    return text;
}

// ---- auto-connect ----

void DXFWinDialog::thresholdChanged(double t)
{
    _threshold = t;
    const QSignalBlocker block(thresholdSlider);
    thresholdSlider->setValue(int(t * 1000 + 1e-9));
}

void DXFWinDialog::autoConnectSliderChanged()
{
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
        progress.dialog().setMinimumDuration(1000);
        _model->autoConnectSelectedItems(_threshold * factor(_previewUnits, _importedUnits), &progress);
    }
    _autoConnectRunning = false;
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
    itemCntlCD->display(QString());
    closedCntlCD->display(QString());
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
    const bool rotating = _view && _view->inRotate();
    undoToolButton->setEnabled(!rotating && (state == DXFUndo::CanUndo || state == DXFUndo::CanUndoRedo));
    redoToolButton->setEnabled(!rotating && (state == DXFUndo::CanRedo || state == DXFUndo::CanUndoRedo));
}

void DXFWinDialog::updateControlsForRotate(bool on)
{
    {
        const QSignalBlocker block(rotateButton);
        rotateButton->setChecked(on);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{dxfImportList, pointerButton, zoomButton, panButton,
             flipHorizontalButton, flipVerticalButton, saveButton, splitButton})
        w->setEnabled(!on);
    if (_view)
        _view->setSupressContextMenu(on);
    if (_model)
        _model->updateUndoState();
    updateButtonsForSelectionChange();
}

void DXFWinDialog::tabChanged(int)
{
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

// ---- shape commands ----

void DXFWinDialog::menuFlipHorizontal()
{
    if (!_model)
        return;
    _model->flipSelectedItems(DoublePoint::AxisX);
    updateButtonsForSelectionChange();
}

void DXFWinDialog::menuFlipVertical()
{
    if (!_model)
        return;
    _model->flipSelectedItems(DoublePoint::AxisY);
    updateButtonsForSelectionChange();
}

void DXFWinDialog::menuRotate()
{
    if (!_model)
        return;
    _model->rotateSelectedItems();
    updateButtonsForSelectionChange();
}

void DXFWinDialog::menuSelectAll()
{
    if (!_model)
        return;
    selectAllItems(true);
}

void DXFWinDialog::menuDeselectAll()
{
    if (!_model)
        return;
    selectAllItems(false);
}

void DXFWinDialog::menuGroup()
{
    if (_model)
        _model->groupSelectedItems();
}

void DXFWinDialog::menuRemoveSelectedGroups()
{
    if (_model)
        _model->removeSelectedGroups();
}

void DXFWinDialog::menuDelete()
{
    if (_model)
        _model->deleteSelectedItems();
}

void DXFWinDialog::menuRestore()
{
    if (_model)
        _model->restoreSelectedItems();
}

void DXFWinDialog::menuRename()
{
    if (!_model || _model->_selection.empty())
        return;
    if (_model->_selection.size() == 1) {
        dxfImportList->startItemRename(*_model->_selection.begin());
        return;
    }
    for (DXFModelItem* item : _model->_selection)
        if (qobject_cast<DXFGroup*>(item)) {
            dxfImportList->startItemRename(item);
            return;
        }
}

// ---- context menu ----

QMenu* DXFWinDialog::createContextMenu()
{
    auto* menu = new QMenu(this);
    if (!_model)
        return menu;
    int n = 0;
    DXFModelItem* only = nullptr;
    for (DXFModelItem* item : _model->_selection)
        if (!qobject_cast<DXFBoard*>(item)) {
            ++n;
            only = item;
        }
    auto add = [&](const QString& text, auto slot) { menu->addAction(text, this, slot); };
    auto tail = [&](bool deselect) {
        add(tr("Select &All"), &DXFWinDialog::menuSelectAll);
        if (deselect)
            add(tr("&Deselect All"), &DXFWinDialog::menuDeselectAll);
        menu->addSeparator();
        menu->addAction(n > 1 ? tr("&Toggle Grid") : tr("Toggle Grid"), _view, &DXFWin::toggleGrid);
        menu->addSeparator();
        add(tr("&Save"), &DXFWinDialog::menuSave);
        add(tr("Save As..."), &DXFWinDialog::menuSaveAs);
    };
    if (n == 0) {
        tail(false);
        return menu;
    }
    const bool flips = n == 1 ? _model->canFlipRotateSelectedItems() : _model->selectedItemsAreAllShapesOrGroups();
    if (flips) {
        add(tr("Flip Selection &Horizontally"), &DXFWinDialog::menuFlipHorizontal);
        add(tr("Flip Selection &Vertically"), &DXFWinDialog::menuFlipVertical);
        add(tr("&Rotate Selection"), &DXFWinDialog::menuRotate);
    }
    if ((n == 1 || flips) && _model->canGroupSelectedItems())
        add(tr("&Group Selection"), &DXFWinDialog::menuGroup);
    if (n > 1 && flips && _model->hasSelectedGroups())
        add(tr("Remove Selected Group(s)"), &DXFWinDialog::menuRemoveSelectedGroups);
    if (_model->canDeleteSelectedItems())
        add(tr("Move to Deleted List"), &DXFWinDialog::menuDelete);
    if (_model->canRestoreSelectedItems())
        add(tr("Restore from Deleted List"), &DXFWinDialog::menuRestore);
    if (n == 1 ? DXFModelInfo::isShapeOrGroup(only) : _model->hasOneSelectedGroup())
        add(tr("Re&name"), &DXFWinDialog::menuRename);
    menu->addSeparator();
    tail(true);
    return menu;
}

QStringList DXFWinDialog::contextMenuEntries()
{
    std::unique_ptr<QMenu> menu(createContextMenu());
    QStringList out;
    for (QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("|") : a->text());
    return out;
}

void DXFWinDialog::contextMenu(const QPoint& globalPos)
{
    QMenu* menu = createContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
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
    if (r._right - r._left == 0 || r._bottom - r._top == 0)
        r = _model->getAllItemsBoundingBox(false);
    zoomToBoundingBox(r);
}

void DXFWinDialog::zoomToWindow()
{
    if (_model)
        zoomToBoundingBox(_model->getAllItemsBoundingBox(true));
}

// ---- the board page ----

QLineEdit* DXFWinDialog::boardField(int index) const
{
    QLineEdit* fields[6] = {lengthLineEdit, widthLineEdit, horizontalMarginLineEdit, verticalMarginLineEdit,
        totalLengthLineEdit, totalWidthLineEdit};
    return fields[index];
}

void DXFWinDialog::updateButtonsForSelectionChange()
{
    updateButtons(nullptr);
}

void DXFWinDialog::updateButtons(const DoubleRect* selectedShapesBox)
{
    if (!_model)
        return;
    const bool canConnect = _model->canAutoConnectSelectedItems();
    autoConnectButton->setEnabled(canConnect);
    thresholdDoubleBox->setEnabled(canConnect);
    thresholdSlider->setEnabled(canConnect);
    QString title = boardFrame->title();
    double mx = _newBoardMarginX, my = _newBoardMarginY;
    double length = 0, width = 0;
    DXFBoard* b = _model->currentBoard();
    if (!b && !addBoardButton->isChecked())
        addBoardButton->setChecked(true);
    if (addBoardButton->isChecked() && (!b || !b->_selected)) {
        autoMoveCheckBox->setEnabled(true);
        autoMoveCheckBox->setChecked(true);
        title = tr("New Board Dimensions");
        const DoubleRect r = selectedShapesBox ? *selectedShapesBox : _model->getSelectedShapesBoundingBox();
        length = r._right - r._left;
        width = r._bottom - r._top;
        for (QWidget* w : std::initializer_list<QWidget*>{prevBoardButton, nextBoardButton, zoomToBoardButton,
                 deleteBoardButton, cloneBoardButton})
            w->setEnabled(false);
    } else if (b) {
        if (addBoardButton->isChecked())
            addBoardButton->setChecked(false);
        autoMoveCheckBox->setEnabled(false);
        prevBoardButton->setEnabled(_model->_currentBoardIndex > 0);
        nextBoardButton->setEnabled(_model->_currentBoardIndex < int(_model->_boardList.size()) - 1);
        title = b->_name;
        const DoubleRect r = b->getBoundingBox();
        length = r._right - r._left;
        width = r._bottom - r._top;
        mx = b->_marginX;
        my = b->_marginY;
        for (QWidget* w : std::initializer_list<QWidget*>{zoomToBoardButton, deleteBoardButton, cloneBoardButton})
            w->setEnabled(true);
    }
    boardFrame->setTitle(title);
    const double k = _unitFactor;
    _boardLength = length * k;
    _boardWidth = width * k;
    {
        const QSignalBlocker b0(lengthLineEdit), b1(widthLineEdit), b2(horizontalMarginLineEdit),
            b3(verticalMarginLineEdit);
        lengthLineEdit->setText(number3(_boardLength));
        widthLineEdit->setText(number3(_boardWidth));
        horizontalMarginLineEdit->setText(number3(mx * k));
        verticalMarginLineEdit->setText(number3(my * k));
    }
    validateBoard(nullptr);
    const bool rotating = _view && _view->inRotate();
    const bool flips = _model->canFlipRotateSelectedItems();
    rotateButton->setEnabled(flips);
    flipHorizontalButton->setEnabled(flips && !rotating);
    flipVerticalButton->setEnabled(flips && !rotating);
    splitButton->setEnabled(!rotating && !_model->_boardList.isEmpty());
}

void DXFWinDialog::validateBoard(QObject* committed)
{
    DXFBoardCheckInput in;
    for (int i = 0; i < 6; ++i)
        in.text[i] = boardField(i)->text();
    in.boardLength = _boardLength;
    in.boardWidth = _boardWidth;
    in.marginX = _newBoardMarginX * _unitFactor;
    in.marginY = _newBoardMarginY * _unitFactor;
    in.committed = DXFBoardField::None;
    for (int i = 0; i < 6; ++i)
        if (committed == boardField(i))
            in.committed = DXFBoardField(i);
    const DXFBoardCheckResult r = checkBoardFields(in, DXFBoardLimits::inUnits(_previewUnits));
    if (_unitFactor != 0) {
        if (r.storeMarginX)
            _newBoardMarginX = r.storedMarginX / _unitFactor;
        if (r.storeMarginY)
            _newBoardMarginY = r.storedMarginY / _unitFactor;
    }
    for (int i = 0; i < 6; ++i) {
        QLineEdit* e = boardField(i);
        const QSignalBlocker block(e);
        e->setText(number3(r.value[i]));
        colour(e, r.flagged[i]);
    }
}

void DXFWinDialog::boardModeToggled(bool on)
{
    if (addBoardButton->isChecked() != on) {
        addBoardButton->setChecked(on); // runs this slot again
        return;
    }
    if (!_model)
        return;
    if (DXFBoard* b = _model->currentBoard())
        b->DXFModelItem::setSelected(!on);
    if (on) {
        applyBoardButton->setText(tr("&Add New Board"));
    } else if (!_model->_boardList.isEmpty()) {
        applyBoardButton->setText(tr("&Apply Changes"));
    } else {
        addBoardButton->setChecked(true);
        return;
    }
    updateButtonsForSelectionChange();
}

void DXFWinDialog::boardApply()
{
    if (!_model)
        return;
    // What is typed counts only once checked.
    validateBoard(nullptr);
    const double f = factor(_previewUnits, _importedUnits);
    const double typedL = lengthLineEdit->text().toDouble(), typedW = widthLineEdit->text().toDouble();
    const double mx = horizontalMarginLineEdit->text().toDouble() * f;
    const double my = verticalMarginLineEdit->text().toDouble() * f;
    if (addBoardButton->isChecked()) {
        const double L = (std::abs(typedL - _boardLength) > 0.001 ? typedL : _boardLength) * f;
        const double W = (std::abs(typedW - _boardWidth) > 0.001 ? typedW : _boardWidth) * f;
        addBoard(DoublePoint(L, W), mx, my, autoMoveCheckBox->isChecked());
        boardModeToggled(false);
        return;
    }
    DXFBoard* b = _model->currentBoard();
    if (!b || f == 0)
        return;
    const DoubleRect r = b->getBoundingBox();
    const double curL = (r._right - r._left) / f, curW = (r._bottom - r._top) / f;
    const double L = (std::abs(typedL - curL) > 0.001 ? typedL : curL) * f;
    const double W = (std::abs(typedW - curW) > 0.001 ? typedW : curW) * f;
    b->_marginX = mx;
    b->_marginY = my;
    _model->resizeBoard(b, L, W);
    updateButtonsForSelectionChange();
}

void DXFWinDialog::addBoard(DoublePoint size, double marginX, double marginY)
{
    addBoard(size, marginX, marginY, false);
}

void DXFWinDialog::addBoard(DoublePoint size, double marginX, double marginY, bool autoMove)
{
    if (!_model)
        return;
    _model->addBoard(size, autoMove, marginX, marginY);
    if (autoMove)
        zoomToBoard();
    else
        zoomToWindow();
    _updateOKButton();
}

void DXFWinDialog::cloneBoard()
{
    if (!_model)
        return;
    DXFBoard* b = _model->currentBoard();
    if (!b)
        return;
    const DoubleRect r = b->getBoundingBox();
    addBoard(DoublePoint(r._right - r._left, r._bottom - r._top), b->_marginX, b->_marginY, false);
}

void DXFWinDialog::deleteBoard()
{
    if (!_model)
        return;
    _model->deleteCurrentBoard();
    boardModeToggled(false);
    _updateOKButton();
}

void DXFWinDialog::nextBoard()
{
    if (!_model)
        return;
    _model->selectBoard(_model->_currentBoardIndex + 1);
    updateButtonsForSelectionChange();
}

void DXFWinDialog::previousBoard()
{
    if (!_model)
        return;
    _model->selectBoard(_model->_currentBoardIndex - 1);
    updateButtonsForSelectionChange();
}

} // namespace dxf
