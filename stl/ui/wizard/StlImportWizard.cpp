#include "stl/ui/wizard/StlImportWizard.h"

#include "foundation/runtime/QelMessageBox.h"
#include "foundation/runtime/QelSettings.h"
#include "foundation/ui/FileChoice.h"
#include "library/ui/dialogs/CategoryBrowserDialog.h"
#include "library/ui/dialogs/SaveItemDialog.h"
#include "model/board/Board.h"
#include "relief/pattern/Pattern.h"
#include "stl/mesh/MeshThumbnail.h"
#include "stl/mesh/StlRotary.h"
#include "stl/repair/StlRepairToolkit.h"
#include "stl/ui/OrientationWin.h"
#include "stl/ui/STLWin.h"
#include "stl/ui/slices/SliceController.h"
#include "stl/ui/slices/StlUndo.h"
#include "stl/ui/start/StlStart.h"
#include "stl/ui/wizard/StlProgress.h"
#include "stl/workspace/StlWorkspace.h"
#include "views/area/ViewArea.h"
#include "views/board/BoardWin.h"

#include <QAbstractItemDelegate>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>
#include <QThreadPool>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace stl {

namespace {

constexpr double Pi = 3.141592653589793;

void paint(QLineEdit* e, bool ok)
{
    e->setProperty("qelRed", !ok);
    e->setStyleSheet(ok ? QString() : QStringLiteral("background: red"));
}

bool isRed(const QLineEdit* e)
{
    return e->property("qelRed").toBool();
}

double numberIn(const QLineEdit* e)
{
    bool ok = false;
    const double v = e->text().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

QString fixed3(double v)
{
    return QString::number(v, 'f', 3);
}

// The rotary questions as message boxes over the wizard.
class BoxQuestions : public RotaryQuestions
{
public:
    explicit BoxQuestions(QWidget* parent) : m_parent(parent) {}
    bool continueTooLarge(const QString& title, const QString& text) override
    {
        return QelMessageBox::warning(nullptr, title, text, QObject::tr("Cancel"), QObject::tr("Ignore"), QString(),
                                      0)
               == 1;
    }
    void refuseTooLong(const QString& title, const QString& text) override
    {
        QelMessageBox::warning(nullptr, title, text, QObject::tr("OK"));
    }

private:
    QWidget* m_parent;
};

StlSliceItem* asSlice(QTreeWidgetItem* item)
{
    return item && item->type() == StlSliceItem::ItemType ? static_cast<StlSliceItem*>(item) : nullptr;
}

} // namespace

// Where a thumbnail made on a worker goes: the wizard while it lives (the
// workers hold only a weak link to it).
struct StlImportWizard::ThumbnailSink
{
    StlImportWizard* wizard;
};

StlImportWizard::StlImportWizard(int m, QWidget* parent)
    : VStlImportWizard(parent), mode(m), m_thumbnailSink(std::make_shared<ThumbnailSink>(ThumbnailSink{this}))
{
    stlUndo = new StlUndo(undoSliceToolButton, redoSliceToolButton);
    sliceController = new SliceController(this);
    sliceController->setupController(toFrontButton, frontButton, frontLineEdit, toBackButton, backButton,
                                     backLineEdit, centerToolButton, sliceSlider, sectionRadioButton,
                                     sliceRadioButton, showPlaneCheckBox, sectionButtonGroup, defaultLineEdit,
                                     defaultToolButton, editDefaultToolButton, unitsLabel);
    setGeometry(20, 20, 1018, 713);
    hostViews();
    repairToolButton->hide();

    startPanel = new StlStart(_splashFrame, mode);
    connect(startPanel, &StlStart::browse, this, &StlImportWizard::browseFiles);
    connect(startPanel, &StlStart::exit, this, &QWidget::close);
    exportListView->setColumnWidth(1, checkColumnWidth);

    for (QObject* o : std::initializer_list<QObject*>{xScaleEdit, yScaleEdit, zScaleEdit, xSizeEdit, ySizeEdit,
                                                       zSizeEdit, _splashFrame, tiltLineEdit, spinLineEdit,
                                                       catLineEdit, showUndercutComboBox,
                                                       showUndercutComboBoxConfirm})
        o->installEventFilter(this);
    // Keys typed into an editable box reach its line edit first.
    showUndercutComboBox->lineEdit()->installEventFilter(this);
    showUndercutComboBoxConfirm->lineEdit()->installEventFilter(this);

    connect(selectInUnitsCombo, qOverload<int>(&QComboBox::activated), this, &StlImportWizard::unitsChanged);
    connect(selectOutUnitsCombo, qOverload<int>(&QComboBox::activated), this, &StlImportWizard::unitsChanged);
    connect(lockAspectToolButton, &QToolButton::clicked, this, &StlImportWizard::lockAspectRatioChanged);
    connect(rightHandedCheckBox, &QCheckBox::clicked, this, &StlImportWizard::flipZ);
    // The rotate buttons drive the slot of the opposite name.
    for (auto [b, slot] : std::initializer_list<std::pair<QToolButton*, void (StlImportWizard::*)()>>{
             {spinRightToolButtonImport, &StlImportWizard::spinRight},
             {spinRightToolButtonAdjust, &StlImportWizard::spinRight},
             {spinLeftToolButtonImport, &StlImportWizard::spinLeft},
             {spinLeftToolButtonAdjust, &StlImportWizard::spinLeft},
             {flipToolButtonImport, &StlImportWizard::flip},
             {flipToolButtonAdjust, &StlImportWizard::flip},
             {flipSliceToolButton, &StlImportWizard::flip},
             {rotateUpToolButtonImport, &StlImportWizard::rotateDown},
             {rotateUpToolButtonAdjust, &StlImportWizard::rotateDown},
             {rotateDownToolButtonImport, &StlImportWizard::rotateUp},
             {rotateDownToolButtonAdjust, &StlImportWizard::rotateUp},
             {rotateLeftToolButtonImport, &StlImportWizard::rotateRight},
             {rotateLeftToolButtonAdjust, &StlImportWizard::rotateRight},
             {rotateRightToolButtonImport, &StlImportWizard::rotateLeft},
             {rotateRightToolButtonAdjust, &StlImportWizard::rotateLeft},
             {resetAxesRotationBtnAdjust, &StlImportWizard::resetAxes},
         })
        connect(b, &QToolButton::clicked, this, slot);
    connect(tiltSlider, &QSlider::valueChanged, this, [this](int v) { absTilt(v, false); });
    connect(spinSlider, &QSlider::valueChanged, this, [this](int v) { absTilt(v, true); });
    struct AngleButton
    {
        QToolButton* button;
        double value;
        bool spin, relative;
    };
    for (const AngleButton& a : std::initializer_list<AngleButton>{
             {tiltCenterBtn, 0, false, false},   {tiltAbsUp45Btn, -45, false, false},
             {tiltAbsDown45Btn, 45, false, false}, {tiltAbsUp90Btn, -90, false, false},
             {tiltAbsDown90Btn, 90, false, false}, {tiltRelUp1Btn, -1, false, true},
             {tiltRelDown1Btn, 1, false, true},   {tiltRelUp7Btn, -7, false, true},
             {tiltRelDown7Btn, 7, false, true},   {spinCenterBtn, 0, true, false},
             {spinAbsCW45Btn, -45, true, false},  {spinAbsCCW45Btn, 45, true, false},
             {spinAbsCW90Btn, -90, true, false},  {spinAbsCCW90Btn, 90, true, false},
             {spinAbsCW180Btn, -180, true, false}, {spinAbsCCW180Btn, 180, true, false},
             {spinRelCW1Btn, -1, true, true},     {spinRelCCW1Btn, 1, true, true},
             {spinRelCW7Btn, -7, true, true},     {spinRelCCW7Btn, 7, true, true},
         }) {
        connect(a.button, &QToolButton::clicked, this, [this, a] {
            if (a.relative)
                relTilt(a.value, a.spin);
            else
                absTilt(a.value, a.spin);
        });
    }
    tiltTimer.setSingleShot(true);
    connect(&tiltTimer, &QTimer::timeout, this, &StlImportWizard::tiltCalcTimeout);
    for (QToolButton* b : {pointerToolButtonImport, pointerToolButtonAdjust, pointerToolButtonConfirm,
                           pointerToolButtonConfirmImport})
        b->setChecked(true);
    for (QToolButton* b :
         {pointerToolButtonImport, rotateToolButtonImport, panToolButtonImport, zoomToolButtonImport,
          pointerToolButtonAdjust, rotateToolButtonAdjust, panToolButtonAdjust, zoomToolButtonAdjust,
          pointerToolButtonConfirm, rotateToolButtonConfirm, panToolButtonConfirm, zoomToolButtonConfirm,
          pointerToolButtonConfirmImport, rotateToolButtonConfirmImport, panToolButtonConfirmImport,
          zoomToolButtonConfirmImport})
        connect(b, &QToolButton::toggled, this, &StlImportWizard::modeToggled);
    connect(repairToolButton, &QToolButton::clicked, this, &StlImportWizard::repair);

    sliceToolButton->setShortcut(Qt::Key_Space);
    undoSliceToolButton->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    redoSliceToolButton->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y));
    tiltRelUp1Btn->setShortcut(Qt::Key_Up);
    tiltRelDown1Btn->setShortcut(Qt::Key_Down);
    spinRelCW1Btn->setShortcut(Qt::Key_Left);
    spinRelCCW1Btn->setShortcut(Qt::Key_Right);
    frontButton->setShortcut(Qt::Key_Home);
    backButton->setShortcut(Qt::Key_End);
    toFrontButton->setShortcut(Qt::Key_PageUp);
    toBackButton->setShortcut(Qt::Key_PageDown);

    connect(backPageButton, &QPushButton::clicked, this, &StlImportWizard::back);
    connect(nextButton, &QPushButton::clicked, this, &StlImportWizard::next);
    connect(finishButton, &QPushButton::clicked, this, &StlImportWizard::accept);
    connect(cancelButton, &QPushButton::clicked, this, [this] {
        if (rotaryToolButton->isChecked())
            rotaryToolButton->setChecked(false);
        else
            reject();
    });

    setMode(mode);
    setupCar();
    showPage(ChooseFilePage, false, false, false);
}

StlImportWizard::~StlImportWizard()
{
    // The history may hold items taken out of the tree: it goes first.
    delete stlUndo;
}

void StlImportWizard::hostViews()
{
    auto host = [](ViewArea* area, const char* name) {
        auto* view = new STLWin(area, name);
        area->setChild(view, view);
        // A short drag zooms a lot: the meshes fill the view at scale 1.
        area->zoomSensitivity = 10.0f;
        view->setPlaneZ(0);
        return view;
    };
    importView = host(stlViewAreaImport, "importView");
    adjustView = host(stlViewAreaAdjust, "adjustView");
    confirmView = host(stlViewAreaConfirmImport, "confirmView");
    importView->setPlaneVisible(mode == Co2CarMode);
    for (STLWin* v : {adjustView, confirmView}) {
        v->setPlaneVisible(true);
        v->setUndercutVisible(true);
    }
    // The cube and the mesh turn together, whichever the user drags.
    OrientationWin* cube = orientationWidgetImport->win;
    connect(cube, &OrientationWin::orientationChanged, importView, &STLWin::setRotation);
    connect(importView, &STLWin::orientationChanged, cube, &OrientationWin::setRotation);
    // Without OpenGL (a headless run) a window cannot show the views: they
    // stay out of sight and the pages work without them.
    if (!GLWin::hasOpenGL())
        for (QWidget* v : std::initializer_list<QWidget*>{importView, adjustView, confirmView, cube})
            v->hide();
}

void StlImportWizard::setMode(int m)
{
    mode = m;
    if (mode == Co2CarMode) {
        setWindowTitle(tr("Tessellan Racing Dragster Model Importer"));
        helpButton->hide();
        connect(resetAxesRotationBtnImport, &QToolButton::clicked, this, &StlImportWizard::resetAxes);
        return;
    }
    importView->setRefAxisVisible(true);
    adjustView->setRefPlaneVisible(true);
    adjustView->setRefAxisVisible(true);
    showPlaneCheckBox->setChecked(true);
    showBaseCheckBox->setChecked(true);
    showAxesCheckBox->setChecked(true);
    connect(showPlaneCheckBox, &QCheckBox::toggled, this, &StlImportWizard::showPlaneToggled);
    connect(showBaseCheckBox, &QCheckBox::toggled, this, &StlImportWizard::setRefPlane);
    connect(showAxesCheckBox, &QCheckBox::toggled, this, &StlImportWizard::setRefAxis);
    for (QComboBox* c : {showUndercutComboBox, showUndercutComboBoxConfirm}) {
        c->clear();
        c->addItems({QStringLiteral("Off"), QStringLiteral("0"), QStringLiteral("6"), QStringLiteral("7"), QString()});
        c->setMaxCount(5);
        c->setValidator(new QIntValidator(0, 90, c));
        c->setCurrentIndex(3);
        connect(c, &QComboBox::textActivated, this, &StlImportWizard::setUndercutAngle);
    }
    adjustView->setUndercutVisible(true);
    confirmView->setUndercutVisible(true);
    if (adjustView->planeVisible())
        adjustView->setPositionVisible(true);
    errorLabel2->hide();
    stlDragListView->listener = this;
    connect(sliceController, &SliceController::newPlaneZ, this, &StlImportWizard::planeChanged);
    connect(sliceToolButton, &QToolButton::clicked, this, &StlImportWizard::takeSlice);
    connect(undoSliceToolButton, &QToolButton::clicked, this, &StlImportWizard::undoSlice);
    connect(redoSliceToolButton, &QToolButton::clicked, this, &StlImportWizard::redoSlice);
    connect(rotaryToolButton, &QToolButton::toggled, this, &StlImportWizard::rotaryToggled);
    connect(stlDragListView, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { showSlice(item); });
    connect(exportListView, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int column) {
        auto* check = item && item->type() == StlCheckListItem::ItemType ? static_cast<StlCheckListItem*>(item)
                                                                          : nullptr;
        if (check && column == 1)
            check->toggleDoubleSided();
        showSlice(item);
    });
    sliceMenu = new QMenu(this);
    sliceMenu->setObjectName(QStringLiteral("sliceMenu"));
    for (QTreeWidget* list : {static_cast<QTreeWidget*>(stlDragListView), exportListView}) {
        // Names change only through the menu's Rename.
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint& pos) {
            contextMenu(list->itemAt(pos), list->viewport()->mapToGlobal(pos), list->columnAt(pos.x()));
        });
        connect(list, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
            if (item == m_renaming && column == 0)
                itemRenamed(item, column, item->text(0));
        });
        // An edit left without a change (or with Escape) ends the renaming
        // too, so that later changes of the item's text are not taken for it.
        connect(list->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] {
            QTreeWidgetItem* item = std::exchange(m_renaming, nullptr);
            if (item)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            // A thumbnail that came while the name was typed shows now.
            if (const quint64 serial = std::exchange(m_thumbnailAfterRename, 0))
                for (QTreeWidgetItemIterator it(stlDragListView); *it; ++it)
                    if (StlSliceItem* s = asSlice(*it); s && s->data()->serial == serial)
                        s->setThumbnail(s->data()->thumbnail);
        });
    }
    connect(resetAxesRotationBtnImport, &QToolButton::clicked, this, &StlImportWizard::explicitRevert);
    connect(helpButton, &QPushButton::clicked, this, &StlImportWizard::save);
    helpButton->setText(tr("Save"));
    connect(browseToolButton, &QToolButton::clicked, this, &StlImportWizard::setSaveDir);
}

void StlImportWizard::modeToggled(bool on)
{
    if (!on)
        return;
    using Tools = std::array<QToolButton*, 4>;
    const Tools kinds[] = {
        {pointerToolButtonImport, pointerToolButtonAdjust, pointerToolButtonConfirm, pointerToolButtonConfirmImport},
        {panToolButtonImport, panToolButtonAdjust, panToolButtonConfirm, panToolButtonConfirmImport},
        {zoomToolButtonImport, zoomToolButtonAdjust, zoomToolButtonConfirm, zoomToolButtonConfirmImport},
        {rotateToolButtonImport, rotateToolButtonAdjust, rotateToolButtonConfirm, rotateToolButtonConfirmImport},
    };
    const ViewObject::InputMode modes[] = {ViewObject::NoInput, ViewObject::PanDrag, ViewObject::ZoomDrag,
                                           ViewObject::RotatePress};
    for (int k = 0; k < 4; ++k) {
        if (std::find(kinds[k].begin(), kinds[k].end(), sender()) == kinds[k].end())
            continue;
        for (QToolButton* b : kinds[k]) {
            const QSignalBlocker quiet(b);
            b->setChecked(true);
        }
        for (STLWin* v : {importView, adjustView, confirmView})
            v->setMode(modes[k]);
        if (auto* board = dynamic_cast<BoardWin*>(viewAreaConfirm->view()))
            board->setMode(modes[k]);
        return;
    }
}

void StlImportWizard::contextMenu(QTreeWidgetItem* item, const QPoint& point, int)
{
    if (!item || !sliceMenu)
        return;
    sliceMenu->clear();
    if (currentPage() == Adjust) {
        if (StlSliceItem* s = asSlice(item))
            currentSlice = s;
    } else if (currentPage() == ConfirmImport && item->type() == StlCheckListItem::ItemType) {
        currentCheck = static_cast<StlCheckListItem*>(item);
    }
    sliceMenu->addAction(tr("Rename"), this, &StlImportWizard::renameItem);
    sliceMenu->addAction(tr("Save"), this, &StlImportWizard::saveShape);
    sliceMenu->popup(point);
}

void StlImportWizard::renameItem()
{
    QTreeWidget* list = nullptr;
    QTreeWidgetItem* item = nullptr;
    if (currentPage() == Adjust) {
        list = stlDragListView;
        item = currentSlice;
    } else if (currentPage() == ConfirmImport) {
        list = exportListView;
        item = currentCheck;
    }
    if (!item)
        return;
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    m_renaming = item;
    list->editItem(item, 0);
}

void StlImportWizard::itemRenamed(QTreeWidgetItem* item, int, const QString& text)
{
    if (!item)
        return;
    m_renaming = nullptr;
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    StlSliceItem* slice = asSlice(item);
    StlCheckListItem* check = nullptr;
    if (!slice && item->type() == StlCheckListItem::ItemType) {
        check = static_cast<StlCheckListItem*>(item);
        slice = check->sliceItem();
    }
    if (!slice)
        return;
    if (text.isEmpty()) {
        // The editor already shows the empty text: the old name comes back.
        item->setText(0, slice->data()->name);
        return;
    }
    const QString old = slice->data()->name;
    if (slice->data()->shape)
        slice->data()->shape->name = text;
    slice->setName(text);
    if (check)
        return;
    stlUndo->append(new StlRenameEvent(slice, old, true));
    for (int i = 0; i < exportListView->topLevelItemCount(); ++i) {
        auto* c = static_cast<StlCheckListItem*>(exportListView->topLevelItem(i));
        if (c->sliceItem() == slice)
            c->setText(0, text);
    }
}

void StlImportWizard::saveShape()
{
    StlSliceItem* slice = nullptr;
    if (currentPage() == Adjust)
        slice = currentSlice;
    else if (currentPage() == ConfirmImport && currentCheck)
        slice = currentCheck->sliceItem();
    if (!slice || !slice->data()->shape)
        return;
    finishTimer();
    const StlShape& mesh = *slice->data()->shape;
    const QString dir = m_modelDir.isEmpty() ? QFileInfo(modelName).absolutePath() : m_modelDir;
    const QString path = QDir(dir).filePath(mesh.name + QStringLiteral(".stl"));
    if (!mesh.saveBinary(path, nullptr))
        QelMessageBox::critical(this, tr("Save Failure"),
                                tr("%1 could not be written.").arg(QDir::toNativeSeparators(path)), tr("dismiss"));
}

void StlImportWizard::showPlaneToggled(bool on)
{
    adjustView->setPlaneVisible(on);
    adjustView->setPositionVisible(on);
    updateButtons();
    setupStl(false);
}

void StlImportWizard::setRefAxis(bool on)
{
    importView->setRefAxisVisible(on);
    adjustView->setRefAxisVisible(on);
    setupStl(false);
}

void StlImportWizard::setRefPlane(bool on)
{
    adjustView->setRefPlaneVisible(on);
    setupStl(false);
}

void StlImportWizard::colorizeUndercutToggled(bool on)
{
    adjustView->setUndercutVisible(on);
    confirmView->setUndercutVisible(on);
    setupStl(false);
}

void StlImportWizard::setUndercutAngle(const QString& text)
{
    const int angle = text == QLatin1String("Off") ? -1 : text.toInt();
    const bool fixed = angle == -1 || angle == 0 || angle == 6 || angle == 7;
    for (QComboBox* c : {showUndercutComboBox, showUndercutComboBoxConfirm}) {
        if (fixed) {
            if (c->currentText() != text || c->currentIndex() == 4)
                c->setCurrentIndex(c->findText(text));
        } else {
            // The typed angle becomes the custom fifth item of both boxes.
            c->setItemText(4, text);
            c->setCurrentIndex(4);
        }
    }
    if (angle >= 0) {
        adjustView->setBitAngle(angle * Pi / 180);
        confirmView->setBitAngle(angle * Pi / 180);
    }
    colorizeUndercutToggled(angle >= 0);
}

void StlImportWizard::repair()
{
    finishTimer();
    const double tolerance = getConversionFactor(QStringLiteral("inches"), inUnits) / 128;
    bool ok = false;
    StlShape repaired;
    const StlShape source = originalShape;
    // Welding and edge building take a while on big meshes.
    if (!runWithProgress(this, tr("Repairing STL Model"), "Stl Repair", [&](ProgressReporter*) {
            StlRepairToolkit kit(source, tolerance);
            ok = kit.autoRepair();
            if (ok)
                repaired = kit.repairedShape();
        }))
        return;
    if (!ok)
        return;
    workingShape = repaired;
    workingShape.name = originalShape.name;
    // The history refers to the items of the tree about to go.
    stlUndo->reset();
    hasSlices = false;
    currentCheck = nullptr;
    newRoot(workingShape, StlSliceData::Section);
    setupStl(true);
}

double StlImportWizard::getConversionFactor(const QString& from, const QString& to)
{
    return stl::getConversionFactor(from, to);
}

double StlImportWizard::getConversion() const
{
    return getConversionFactor(outUnits, QStringLiteral("inches"));
}

QWidget* StlImportWizard::currentPage() const
{
    return pages->currentWidget();
}

int StlImportWizard::exec()
{
    for (QRadioButton* r : {stlFileRadioButton, favoritesRadioButton, patternRadioButton})
        connect(r, &QRadioButton::clicked, this, &StlImportWizard::saveModeChanged, Qt::UniqueConnection);
    return QDialog::exec();
}

int StlImportWizard::launch(const StlShape& mesh)
{
    originalShape = workingShape = mesh;
    initCatName();
    newRoot(originalShape, StlSliceData::Section);
    showPage(Import, true, false, false);
    setupStl(true);
    autoGuessUnits();
    return QDialog::exec();
}

void StlImportWizard::showPage(QWidget* page, bool next, bool back, bool finish)
{
    nextButton->setVisible(next);
    backPageButton->setVisible(back);
    finishButton->setVisible(finish);
    nextButton->setEnabled(next);
    backPageButton->setEnabled(back);
    finishButton->setEnabled(finish);
    cancelButton->show();
    pages->setCurrentWidget(page);
    // The page's views take their size now, so that fitting them to their
    // mesh below uses the size they are shown at.
    if (page->layout())
        page->layout()->activate();
    const QString titles[] = {tr("Import"), tr("Orientation"), tr("Slicing"), tr("Confirm"), tr("Confirm")};
    titleLabel->setText(titles[pages->indexOf(page)]);
    helpButton->setVisible(page == Adjust && mode != Co2CarMode);
    if (page == ChooseFilePage)
        startPanel->updateContent(_splashFrame->size());
    else
        setupStl(true);
}

void StlImportWizard::newRoot(const StlShape& mesh, int type)
{
    stlDragListView->clear();
    auto* root = new StlSliceItem(stlDragListView, &mesh, StlSliceData::Type(type), nullptr);
    root->setName(mesh.name);
    root->setExpanded(true);
    currentSlice = root;
    stlViewAreaImport->resetView();
    stlViewAreaImport->updateView();
    thumbnail(root, importView);
}

// The picture is made on a worker, as the view would show the mesh; the
// item shows it when it comes (the one it was made for, if still there).
void StlImportWizard::thumbnail(StlSliceItem* item, STLWin* view)
{
    if (!item || !item->data()->shape)
        return;
    const StlSliceData* d = item->data();
    const quint64 serial = d->serial;
    const StlShape mesh = *d->shape;
    const QColor border = StlSliceData::background(d->type);
    const ThumbnailLight light = view->thumbnailLight();
    const UndercutTest test = view->thumbnailTest(mesh);
    const std::weak_ptr<ThumbnailSink> sink = m_thumbnailSink;
    ++m_thumbnailsPending;
    QThreadPool::globalInstance()->start([mesh, border, light, test, sink, serial] {
        const QImage image = meshThumbnail(mesh, 32, 32, border, light, test);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [sink, serial, image] {
                if (const std::shared_ptr<ThumbnailSink> s = sink.lock())
                    s->wizard->thumbnailReady(serial, image);
            },
            Qt::QueuedConnection);
    });
}

void StlImportWizard::thumbnailReady(quint64 serial, const QImage& image)
{
    --m_thumbnailsPending;
    // A new picture is no edit of the item: a name being typed in place
    // must be neither taken as finished nor reset by it (the view puts the
    // item's text back into an open editor when the item changes), so the
    // picture waits for the end of the renaming.
    const QSignalBlocker quiet(stlDragListView);
    for (QTreeWidgetItemIterator it(stlDragListView); *it; ++it) {
        StlSliceItem* s = asSlice(*it);
        if (!s || s->data()->serial != serial)
            continue;
        if (s == m_renaming) {
            s->data()->thumbnail = image;
            m_thumbnailAfterRename = serial;
        } else {
            s->setThumbnail(image);
        }
    }
}

// Items brought back by undo or redo may hold records whose thumbnails
// came while they were out of the tree.
void StlImportWizard::refreshThumbnails()
{
    for (QTreeWidgetItemIterator it(stlDragListView); *it; ++it)
        if (StlSliceItem* s = asSlice(*it); s && s->data()->shape && s->data()->thumbnail.isNull())
            thumbnail(s);
}

void StlImportWizard::thumbnail(StlSliceItem* item)
{
    thumbnail(item, adjustView);
}

void StlImportWizard::next()
{
    QWidget* page = currentPage();
    if (page == ChooseFilePage) {
        if (!currentSlice)
            fileChosen();
        else
            showPage(Import, true, false, false);
    } else if (page == Import && mode != Co2CarMode) {
        finishTimer();
        if (currentSlice && currentSlice->data()->shape)
            currentSlice->data()->shape->matrix = TransformMatrix();
        workingShape.matrix = TransformMatrix();
        showPage(Adjust, true, true, false);
    } else if (page == Import && mode == Co2CarMode) {
        if (setupBoard())
            showPage(Confirm, false, true, true);
    } else if (page == Adjust && mode != Co2CarMode) {
        finishTimer();
        if (currentSlice && currentSlice->data()->shape)
            currentSlice->data()->shape->matrix = TransformMatrix();
        workingShape.matrix = TransformMatrix();
        showPage(ConfirmImport, false, true, true);
        exportListView->clear();
        currentCheck = nullptr;
        for (QTreeWidgetItemIterator it(stlDragListView); *it; ++it) {
            StlSliceItem* s = asSlice(*it);
            if (!s || s->childCount())
                continue;
            auto* check = new StlCheckListItem(exportListView, s);
            if (s == currentSlice)
                currentCheck = check;
        }
        if (!currentCheck && exportListView->topLevelItemCount()) {
            currentCheck = static_cast<StlCheckListItem*>(exportListView->topLevelItem(0));
            currentSlice = currentCheck->sliceItem();
            stlDragListView->setCurrentItem(currentSlice);
        }
        if (currentCheck)
            exportListView->setCurrentItem(currentCheck);
        saveModeChanged();
        setupStl(false);
    }
}

void StlImportWizard::back()
{
    QWidget* page = currentPage();
    if (page == Adjust)
        showPage(Import, true, false, false);
    else if (page == ConfirmImport)
        showPage(Adjust, true, true, false);
    else if (page == Confirm)
        showPage(Import, true, false, false);
}

void StlImportWizard::browseFiles(const QString& extension)
{
    QelSettings settings;
    QString path;
    if (mode == Co2CarMode)
        path = chooseFileToOpen(this, tr("Tessellan Racing Model"), settings.getLastDir(QelSettings::FileRacingModel),
                                QStringLiteral("StereoLithography (*.stl);;"));
    else if (extension == QLatin1String("sws"))
        path = chooseFileToOpen(this, tr("Resume STL"), settings.getLastDir(QelSettings::FileStl),
                                QStringLiteral("StereoLithography Work Space (*.sws);;"));
    else
        path = chooseFileToOpen(this, tr("STL File"), settings.getLastDir(QelSettings::FileStl),
                                QStringLiteral("StereoLithography (*.stl);;"));
    if (path.isEmpty())
        return;
    modelName = path;
    fileChosen();
}

void StlImportWizard::fileChosen()
{
    if (!QFileInfo(modelName).isFile())
        return;
    if (modelName.endsWith(QLatin1String("sws"))) {
        m_modelDir = QFileInfo(modelName).absolutePath();
        if (load(modelName)) {
            next();
        }
        return;
    }
    const QString path = modelName;
    QString why;
    bool tooBig = false;
    if (!fileOpen(path, &why, &tooBig)) {
        // A cancel is no error; a reason, when there is one, names the file.
        // A sound file the memory cannot hold is not called corrupted.
        if (tooBig)
            QelMessageBox::critical(this, tr("Not Enough Memory"), why, tr("dismiss"));
        else if (!why.isEmpty())
            QelMessageBox::critical(this, tr("File Error"), tr("Invalid or corrupted Stl file") + "\n\n" + why,
                                    tr("dismiss"));
        return;
    }
    modelName = QFileInfo(path).baseName();
    m_modelDir = QFileInfo(path).absolutePath();
    if (mode == Co2CarMode) {
        QelSettings().setLastFile(QFileInfo(path), QelSettings::FileRacingModel);
        newRoot(originalShape, StlSliceData::Slice);
    } else {
        QelSettings().setLastFile(QFileInfo(path), QelSettings::FileStl);
        initCatName();
        newRoot(originalShape, StlSliceData::Section);
    }
    showPage(Import, true, false, false);
    autoGuessUnits();
}

bool StlImportWizard::fileOpen(const QString& path, QString* why, bool* tooBig)
{
    StlShape read;
    QString error;
    bool memory = false;
    // The progress, given no total, follows the bytes read.
    const bool finished = runWithProgress(this, tr("Loading STL File"), "Stl Load", [&](ProgressReporter* p) {
        read = StlShape::readFile(path, p, &error, &memory);
    });
    if (tooBig)
        *tooBig = finished && memory;
    // The car's halves are split at its mid-height: z = 0.
    if (finished && mode == Co2CarMode)
        read.centerObject();
    workingShape = finished ? read : StlShape();
    originalShape = workingShape;
    originalShape.name = QFileInfo(path).baseName();
    workingShape.name = originalShape.name;
    if (why)
        *why = finished ? error : QString();
    return finished && error.isEmpty() && !originalShape.facets.isEmpty();
}

void StlImportWizard::setupStl(bool resetView)
{
    finishTimer();
    xExtent = workingShape.maxCorner.x - workingShape.minCorner.x;
    yExtent = workingShape.maxCorner.y - workingShape.minCorner.y;
    zExtent = workingShape.maxCorner.z - workingShape.minCorner.z;
    const StlShape* slice = currentSlice ? currentSlice->data()->shape : nullptr;
    importView->setShape(workingShape);
    adjustView->setShape(slice ? *slice : StlShape());
    confirmView->setShape(slice ? *slice : StlShape());
    sliceController->setUnits(inUnits, outUnits);
    updateTilt();
    sliceController->setDefault();
    updateButtons();
    showSize();
    QWidget* page = currentPage();
    if (page == Import) {
        if (resetView) {
            stlViewAreaImport->resetView();
            orientationWidgetImport->win->setRotation(importView->trackball().rotation());
        }
        stlViewAreaImport->updateView();
    } else if (page == Adjust) {
        if (resetView) {
            stlViewAreaAdjust->resetView();
            // The fit is taken square on and kept: the view's extent of a
            // turned mesh (two corners of its box) can be far too small.
            stlViewAreaAdjust->scale();
            // Seen from above the front, a little turned, so that the plane
            // shows as a plane.
            if (adjustView->planeVisible() && mode != Co2CarMode)
                adjustView->setRotation(Quat(0.916, 0.1206, -0.3794, -0.05));
        }
        stlViewAreaAdjust->updateView();
    } else if (page == Confirm) {
        viewAreaConfirm->resetView();
        viewAreaConfirm->updateView();
    } else if (page == ConfirmImport) {
        confirmView->setPlaneZ(slice ? slice->minCorner.z : 0);
        stlViewAreaConfirmImport->resetView();
        stlViewAreaConfirmImport->updateView();
    }
}

void StlImportWizard::updateButtons()
{
    const bool mesh = currentSlice && currentSlice->data()->shape && !currentSlice->data()->shape->facets.isEmpty();
    sliceToolButton->setEnabled((adjustView->planeVisible() && mesh) || rotaryToolButton->isChecked());
}

void StlImportWizard::showSize()
{
    if (mode == Co2CarMode) {
        showCarSize();
        return;
    }
    QString message;
    bool accepted = true;
    if (aspectRatio == XYLocked && xScale != yScale) {
        paint(xScaleEdit, false);
        paint(yScaleEdit, false);
        paint(zScaleEdit, true);
        accepted = false;
    } else if (aspectRatio == Locked && (yScale != xScale || zScale != xScale)) {
        for (QLineEdit* e : {xScaleEdit, yScaleEdit, zScaleEdit})
            paint(e, false);
        accepted = false;
    } else {
        for (QLineEdit* e : {xScaleEdit, yScaleEdit, zScaleEdit})
            paint(e, true);
    }
    if (!accepted)
        message = tr("<font color=\"red\">Scales are out of sync with aspect mode</font>");
    xSizeEdit->setText(fixed3(xExtent * conversionFactor));
    ySizeEdit->setText(fixed3(yExtent * conversionFactor));
    zSizeEdit->setText(fixed3(zExtent * conversionFactor));
    errorLabel->setText(message);
    errorLabel2->setText(message);
    if (currentPage() == Import || currentPage() == Adjust)
        nextButton->setEnabled(accepted);
}

// ---- units, scale and orientation ----

void StlImportWizard::unitsChanged()
{
    const QString in = selectInUnitsCombo->currentText(), out = selectOutUnitsCombo->currentText();
    if (out != outUnits) {
        applyUnits(in, out);
    } else if (in != inUnits) {
        if (!hasSlices || implicitRevert()) {
            applyUnits(in, out);
        } else {
            const int at = selectInUnitsCombo->findText(inUnits);
            selectInUnitsCombo->setCurrentIndex(std::max(0, at));
        }
    }
}

void StlImportWizard::applyUnits(const QString& in, const QString& out)
{
    outUnits = out;
    inUnits = in;
    conversionFactor = getConversionFactor(inUnits, outUnits);
    sliceController->setUnits(inUnits, outUnits);
    sliceController->setConversionFactor(conversionFactor);
    for (STLWin* v : {importView, adjustView, confirmView}) {
        v->setUnits(outUnits);
        v->setConversionFactor(conversionFactor);
    }
    sliceController->setDefaultPlane(0.75 * getConversionFactor(QStringLiteral("inches"), inUnits));
    showSize();
}

void StlImportWizard::autoGuessUnits()
{
    selectInUnitsCombo->setCurrentIndex(0);
    selectOutUnitsCombo->setCurrentIndex(0);
    unitsChanged();
    const int guess = selectInUnitsCombo->findText(guessUnits(xExtent, yExtent));
    if (guess > 0) {
        selectInUnitsCombo->setCurrentIndex(guess);
        unitsChanged();
    }
    updateScale(1, 1, 1);
}

QLineEdit* StlImportWizard::scaleEdit(int axis) const
{
    return axis == XAxis ? xScaleEdit : axis == YAxis ? yScaleEdit : zScaleEdit;
}

QLineEdit* StlImportWizard::sizeEdit(int axis) const
{
    return axis == XAxis ? xSizeEdit : axis == YAxis ? ySizeEdit : zSizeEdit;
}

double& StlImportWizard::scaleOf(int axis)
{
    return axis == XAxis ? xScale : axis == YAxis ? yScale : zScale;
}

double StlImportWizard::extentOf(int axis) const
{
    return axis == XAxis ? xExtent : axis == YAxis ? yExtent : zExtent;
}

void StlImportWizard::scaleChanged(int axis, double f)
{
    if (reverting)
        return;
    if (f == scaleOf(axis) && !isRed(scaleEdit(axis)) && !isRed(sizeEdit(axis)))
        return;
    if (hasSlices && !implicitRevert()) {
        updateScale(1, 1, 1);
        return;
    }
    const double ox = xScale, oy = yScale, oz = zScale;
    paint(scaleEdit(axis), f > 0);
    if (!(f > 0))
        return;
    scaleOf(axis) = f;
    if (aspectRatio == Locked)
        xScale = yScale = zScale = f;
    else if (aspectRatio == XYLocked && axis != ZAxis)
        xScale = yScale = f;
    updateScale(xScale / ox, yScale / oy, zScale / oz);
}

void StlImportWizard::sizeChanged(int axis, double s)
{
    paint(sizeEdit(axis), s > 0);
    const double extent = extentOf(axis) * conversionFactor;
    const double factor = s > 0 && extent > 0 ? s / extent * scaleOf(axis) : 1;
    scaleChanged(axis, factor);
}

void StlImportWizard::updateScale(double fx, double fy, double fz)
{
    finishTimer();
    if (fx != 1 || fy != 1 || fz != 1) {
        const TransformMatrix m = TransformMatrix::scaleFactory(fx, fy, fz);
        if (currentSlice && currentSlice->data()->shape)
            currentSlice->data()->shape->transform(m);
        workingShape.transform(m);
    }
    setupStl(false);
    xScaleEdit->setText(fixed3(xScale));
    yScaleEdit->setText(fixed3(yScale));
    zScaleEdit->setText(fixed3(zScale));
    sliceController->setDefault();
    showSize();
}

void StlImportWizard::setAspectRatio(int a)
{
    aspectRatio = a;
    lockAspectToolButton->setText(a == XYLocked ? tr("XY") : a == Free ? tr("Free") : tr("Lock"));
    showSize();
}

void StlImportWizard::lockAspectRatioChanged()
{
    setAspectRatio((aspectRatio + 1) % 3);
}

void StlImportWizard::rotate(const TransformMatrix& m)
{
    finishTimer();
    if (currentSlice && currentSlice->data()->shape)
        currentSlice->data()->shape->transform(m);
    workingShape.transform(m);
    setupStl(false);
}

void StlImportWizard::rotateDown() { rotate(TransformMatrix::factory(TransformMatrix::MatrixType::RotXNeg90)); }
void StlImportWizard::rotateRight() { rotate(TransformMatrix::factory(TransformMatrix::MatrixType::RotYNeg90)); }
void StlImportWizard::spinRight() { rotate(TransformMatrix::factory(TransformMatrix::MatrixType::RotZNeg90)); }
void StlImportWizard::rotateUp() { rotate(TransformMatrix::factory(TransformMatrix::MatrixType::RotXPos90)); }
void StlImportWizard::rotateLeft() { rotate(TransformMatrix::factory(TransformMatrix::MatrixType::RotYPos90)); }
void StlImportWizard::spinLeft() { rotate(TransformMatrix::factory(TransformMatrix::MatrixType::RotZPos90)); }
void StlImportWizard::flip() { rotate(TransformMatrix::factory(TransformMatrix::MatrixType::RotY180)); }

void StlImportWizard::flipZ()
{
    const TransformMatrix m = TransformMatrix::factory(TransformMatrix::MatrixType::MirrorZ);
    if (currentSlice && currentSlice->data()->shape)
        currentSlice->data()->shape->transform(m);
    workingShape.transform(m);
    setupStl(false);
}

void StlImportWizard::resetAxes()
{
    finishTimer();
    if (!currentSlice || !currentSlice->data()->shape)
        return;
    setSpinTilt(currentSlice, 0, 0);
    tiltLineEdit->setText(QStringLiteral("0"));
    spinLineEdit->setText(QStringLiteral("0"));
    const TransformMatrix m = currentSlice->data()->shape->matrix.inverse();
    currentSlice->data()->shape->transform(m);
    workingShape.transform(m);
    updateTilt();
    sliceController->setDefault();
    setupStl(true);
}

bool StlImportWizard::revert(const QString& message, bool keepScale)
{
    reverting = true;
    const int answer = QelMessageBox::question(this, tr("Confirm Revert Model"), message, tr("Revert"), tr("Cancel"));
    reverting = false;
    if (answer != 0)
        return false;
    hasSlices = false;
    finishTimer();
    stlUndo->reset();
    workingShape = originalShape;
    newRoot(originalShape, StlSliceData::Section);
    currentCheck = nullptr;
    rightHandedCheckBox->setChecked(true);
    sliceController->setSection(false);
    sliceController->setDefault();
    orientationWidgetImport->resetView();
    if (keepScale) {
        const double fx = xScale, fy = yScale, fz = zScale;
        updateScale(fx, fy, fz);
    } else {
        xScale = yScale = zScale = 1;
        setAspectRatio(Locked);
        updateScale(1, 1, 1);
    }
    setupStl(true);
    thumbnail(currentSlice, importView);
    return true;
}

bool StlImportWizard::implicitRevert()
{
    return revert(tr("<p align=\"center\">Scaling and Resizing operation can only be performed on the original, "
                     "unsliced, model. Would you like to revert, losing all slices, and continue with this change? "
                     "</p>"),
                  true);
}

void StlImportWizard::explicitRevert()
{
    revert(tr("<p align=\"center\">Are you sure you want to revert the model to its original state? All previous "
              "changes will be lost.</p>"),
           false);
}

// ---- slicing ----

void StlImportWizard::setSpinTilt(StlSliceItem* item, double spin, double tilt)
{
    item->data()->spin = spin;
    item->data()->tilt = tilt;
}

void StlImportWizard::absTilt(double v, bool spin)
{
    if (!currentSlice)
        return;
    const QSlider* s = spin ? spinSlider : tiltSlider;
    v = std::clamp(v, double(s->minimum()), double(s->maximum()));
    (spin ? currentSlice->data()->spin : currentSlice->data()->tilt) = -v;
    updateTilt();
}

void StlImportWizard::relTilt(double d, bool spin)
{
    if (!currentSlice)
        return;
    absTilt(d - (spin ? currentSlice->data()->spin : currentSlice->data()->tilt), spin);
}

void StlImportWizard::updateTilt()
{
    if (!currentSlice)
        return;
    const double s = currentSlice->data()->spin, t = currentSlice->data()->tilt;
    {
        const QSignalBlocker a(spinSlider), b(tiltSlider);
        adjustView->setSpinAngle(s);
        spinSlider->setValue(int(std::round(-s)));
        spinLineEdit->setText(QString::number(-s, 'f', 2));
        adjustView->setTiltAngle(t);
        tiltSlider->setValue(int(std::round(-t)));
        tiltLineEdit->setText(QString::number(t, 'f', 2));
    }
    if (rotaryToolButton->isChecked()) {
        stlViewAreaAdjust->updateView();
        return;
    }
    const StlShape* mesh = currentSlice->data()->shape;
    if (int(s) == 0 && int(t) == 0) {
        tiltTimer.stop();
        const double oldFront = sliceController->maxZ;
        sliceController->minZ = mesh ? mesh->minCorner.z : 0;
        sliceController->maxZ = mesh ? mesh->maxCorner.z : 0;
        sliceController->updatePlane(sliceController->maxZ - oldFront + sliceController->planeZ,
                                     SliceController::External);
    } else {
        tiltTimer.start(16);
    }
}

TransformMatrix StlImportWizard::sliceMatrix() const
{
    const double s = currentSlice->data()->spin * Pi / 180, t = currentSlice->data()->tilt * Pi / 180;
    TransformMatrix m = TransformMatrix::factory(TransformMatrix::MatrixType::EulerAngles, 0, s, 0);
    m *= TransformMatrix(t, std::cos(s), 0, std::sin(s));
    return m;
}

namespace {

// The z range of a mesh's corners moved by `offset` and turned by m, and
// the largest distance of them from the y axis, without copying the mesh.
struct TurnedExtent
{
    double minZ = 0, maxZ = 0, maxRadius = 0;
};

TurnedExtent turnedExtent(const StlShape& mesh, const TransformMatrix& m, const Point3d<double>& offset,
                          double zShift)
{
    TurnedExtent e;
    bool first = true;
    double r2 = 0;
    for (const StlFile::Facet& f : mesh.facets) {
        for (const Point3d<double>* c : {&f.corner1, &f.corner2, &f.corner3}) {
            const Point3d<double> p = m.transform(*c + offset);
            const double z = p.z + zShift;
            e.minZ = first ? z : std::min(e.minZ, z);
            e.maxZ = first ? z : std::max(e.maxZ, z);
            r2 = std::max(r2, p.x * p.x + z * z);
            first = false;
        }
    }
    e.maxRadius = std::sqrt(r2);
    return e;
}

} // namespace

void StlImportWizard::tiltCalcTimeout()
{
    if (!currentSlice || !currentSlice->data()->shape)
        return;
    const StlShape& mesh = *currentSlice->data()->shape;
    if (rotaryToolButton->isChecked()) {
        // The smallest stock that holds the piece turned as the rotary
        // project will turn it.
        const double s = currentSlice->data()->spin * Pi / 180, t = currentSlice->data()->tilt * Pi / 180;
        TransformMatrix m = TransformMatrix::factory(TransformMatrix::MatrixType::EulerAngles, 0, -s, 0);
        m *= TransformMatrix(t, 1, 0, 0);
        const double r = turnedExtent(mesh, m.inverse(), Point3d<double>(0, 0, 0), adjustView->planeZ()).maxRadius;
        const double u = getConversionFactor(QStringLiteral("inches"), inUnits);
        adjustView->setMinDiameter(2 * r, r / u <= StlShape::MAX_CYLINDER_RADIUS);
        stlViewAreaAdjust->updateView();
        return;
    }
    // The piece turned about its centre.
    const Point3d<double> centre = (mesh.minCorner + mesh.maxCorner) * 0.5;
    const TurnedExtent e = turnedExtent(mesh, sliceMatrix(), centre * -1.0, 0);
    const double oldFront = sliceController->maxZ;
    sliceController->minZ = e.minZ + centre.z;
    sliceController->maxZ = e.maxZ + centre.z;
    sliceController->updatePlane(sliceController->maxZ + sliceController->planeZ - oldFront,
                                 SliceController::External);
}

void StlImportWizard::finishTimer()
{
    if (tiltTimer.isActive()) {
        tiltTimer.stop();
        tiltCalcTimeout();
    }
}

void StlImportWizard::planeChanged(double z, double front, double back)
{
    adjustView->setPlaneZ(z);
    adjustView->setFrontDistance(front);
    adjustView->setBackDistance(back);
    stlViewAreaAdjust->updateView();
    if (viewAreaConfirm->view())
        viewAreaConfirm->updateView();
    showSize();
    if (rotaryToolButton->isChecked())
        tiltTimer.start(16);
}

void StlImportWizard::takeSlice()
{
    finishTimer();
    if (!currentSlice || !currentSlice->data()->shape)
        return;
    StlSliceData* d = currentSlice->data();
    if (rotaryToolButton->isChecked()) {
        const double u = getConversionFactor(QStringLiteral("inches"), inUnits);
        StlShape copy = *d->shape;
        copy.centerObject();
        BoxQuestions questions(this);
        if (!rotary::prepare(copy, u, sliceController->planeZ, d->tilt, d->spin, &questions))
            return;
        RotaryRaster raster;
        if (!runWithProgress(this, tr("Creating Rotary Project"), "Stl Rotary",
                             [&](ProgressReporter* p) { raster = rotary::raster(copy, u, p, nullptr); }))
            return;
        if (raster.grid.empty() || raster.minDepth > raster.maxDepth)
            return;
        std::unique_ptr<Board> board = rotary::makeBoard(raster, copy.name);
        if (rotaryBoardReady)
            rotaryBoardReady(std::move(board));
        return;
    }
    const bool section = sliceController->sectionMode;
    const bool tilted = int(d->spin) != 0 || int(d->tilt) != 0;
    const int type = d->type;
    StlShape work = *d->shape;
    double z = sliceController->planeZ;
    TransformMatrix inv;
    sliceController->setSection(false);
    if (tilted) {
        const TransformMatrix m = sliceMatrix();
        inv = m.inverse();
        work.transform(m);
        z = work.maxCorner.z - (sliceController->maxZ - z);
    }
    if (type != StlSliceData::Working && !(z >= work.minCorner.z + 0.001 && z <= work.maxCorner.z - 0.001))
        return;
    // The cut faces carry tag 1, so that joining pieces again drops them.
    // A big mesh takes a while: the cut runs on a worker, with Cancel.
    StlShape front, back;
    int openCuts = 0;
    const bool finished = runWithProgress(this, tr("Slicing STL Model"), "Stl Slice", [&](ProgressReporter* p) {
        // Each cut counts its facets twice: once cutting, once capping.
        p->setTotal(int(std::min<qsizetype>(4 * work.facets.size(), std::numeric_limits<int>::max())));
        front = work.slice(z, work.maxCorner.z + 1, true, 1, p, &openCuts);
        if (!p->wasCancelled())
            back = work.slice(work.minCorner.z - 1, z, true, 1, p);
    });
    if (!finished)
        return;
    if (openCuts > 0)
        QelMessageBox::warning(this, tr("Cut Not Closed"),
                               tr("The model has a hole where it was cut: the outline of the cut does not close "
                                  "there, and both pieces are left open along it."),
                               tr("OK"));
    hasSlices = true;
    if (tilted) {
        back.transform(inv);
        if (section)
            front.transform(inv);
    }
    StlSliceItem* cut = currentSlice;
    if (section) {
        StlSliceItem* parent = type == StlSliceData::Working ? asSlice(cut->parent()) : cut;
        if (!parent)
            return;
        StlSliceItem* f = createSliceItem(parent, &front, StlSliceData::Section, false);
        StlSliceItem* b = createSliceItem(parent, &back, StlSliceData::Section, false);
        if (tilted) {
            setSpinTilt(f, d->spin, d->tilt);
            setSpinTilt(b, d->spin, d->tilt);
        }
        if (type == StlSliceData::Working)
            removeSliceItem(cut, true);
        else
            modifySliceItem(cut, nullptr, StlSliceData::Split, true);
        currentSlice = f;
        stlDragListView->setCurrentItem(f);
    } else {
        StlSliceItem* container = nullptr;
        StlSliceItem* parent = asSlice(cut->parent());
        if (parent && type != StlSliceData::Section) {
            back.name = d->shape->name;
            if (back.maxCorner.z - back.minCorner.z > 0.001) {
                modifySliceItem(cut, &back, type, false);
            } else {
                removeSliceItem(cut, false);
                currentSlice = nullptr;
            }
            container = parent;
        } else {
            StlSliceItem* w = createSliceItem(cut, &back, StlSliceData::Working, false);
            if (tilted)
                setSpinTilt(w, d->spin, d->tilt);
            modifySliceItem(cut, nullptr, StlSliceData::Split, false);
            container = cut;
            currentSlice = w;
            stlDragListView->setCurrentItem(w);
        }
        StlSliceItem* slice = createSliceItem(container, &front, StlSliceData::Slice, true);
        container->setExpanded(true);
        if (!currentSlice) {
            currentSlice = slice;
            stlDragListView->setCurrentItem(slice);
        }
    }
    setupStl(false);
}

StlSliceItem* StlImportWizard::createSliceItem(StlSliceItem* parent, const StlShape* mesh, int type, bool last)
{
    QString name;
    if (type == StlSliceData::Working)
        name = QStringLiteral("Working");
    else if (type == StlSliceData::Slice)
        name = QStringLiteral("Slice%1").arg(nextSliceNumber++);
    else if (type == StlSliceData::Section)
        name = QStringLiteral("Section%1").arg(nextSectionNumber++);
    else
        qWarning("createSliceItem: unknown type!");
    StlShape copy = mesh ? *mesh : StlShape();
    copy.name = name;
    StlSliceItem* after = parent->getLastChild();
    auto* item = new StlSliceItem(parent, &copy, StlSliceData::Type(type), after);
    item->setName(name);
    thumbnail(item);
    stlUndo->append(new StlCreateEvent(item, parent, after, last));
    return item;
}

void StlImportWizard::removeSliceItem(StlSliceItem* item, bool last)
{
    stlUndo->append(new StlDeleteEvent(item, item->parent(), item->getPrevSibling(), last));
}

void StlImportWizard::modifySliceItem(StlSliceItem* item, const StlShape* mesh, int type, bool last)
{
    auto* data = new StlSliceData(*item->data());
    data->type = StlSliceData::Type(type);
    data->setShape(mesh);
    StlSliceData* old = item->swapData(data);
    if (type != StlSliceData::Split)
        thumbnail(item);
    item->setExpanded(true);
    item->setDragAllowed(type != StlSliceData::Split);
    item->setDropAllowed(type != StlSliceData::Split);
    item->showRecord();
    stlUndo->append(new StlModifyEvent(item, old, last));
}

bool StlImportWizard::acceptDrop(StlSliceItem* target, StlSliceItem* dropped)
{
    finishTimer();
    if (!target || !dropped || target == dropped || !target->data()->shape || !dropped->data()->shape)
        return false;
    StlShape copy = *dropped->data()->shape;
    TransformMatrix m = target->data()->shape->matrix;
    m *= copy.matrix.inverse();
    copy.transform(m);
    StlShape joined = StlShape::combine(*target->data()->shape, copy, 1);
    joined.name = target->data()->shape->name;
    currentSlice = target;
    modifySliceItem(target, &joined, target->data()->type, false);
    target->setName(target->data()->name);
    removeSliceItem(dropped, true);
    showSlice(target);
    return true;
}

void StlImportWizard::showSlice(QTreeWidgetItem* item)
{
    finishTimer();
    if (currentPage() == ConfirmImport) {
        if (!item || item->type() != StlCheckListItem::ItemType)
            return;
        currentCheck = static_cast<StlCheckListItem*>(item);
        currentSlice = currentCheck->sliceItem();
        setupStl(true);
        return;
    }
    if (StlSliceItem* s = asSlice(item)) {
        currentSlice = s;
        setupStl(true);
        sliceController->setDefault();
    }
}

void StlImportWizard::undoSlice()
{
    stlUndo->undo();
    currentSlice = asSlice(stlDragListView->topLevelItem(0));
    refreshThumbnails();
    setupStl(false);
}

void StlImportWizard::redoSlice()
{
    stlUndo->redo();
    currentSlice = asSlice(stlDragListView->topLevelItem(0));
    refreshThumbnails();
    setupStl(false);
}

void StlImportWizard::rotaryToggled()
{
    if (!currentSlice || !currentSlice->data()->shape)
        return;
    const bool on = rotaryToolButton->isChecked();
    const double u = getConversionFactor(QStringLiteral("inches"), inUnits);
    StlShape* mesh = currentSlice->data()->shape;
    const double oldFront = sliceController->maxZ;
    adjustView->setRefCylinderRadius(StlShape::MAX_CYLINDER_RADIUS * u);
    adjustView->setRefCylinderVisible(on);
    if (on) {
        rotarySavedShape = std::make_unique<StlShape>(*mesh);
        mesh->centerObject();
        adjustView->setRefAxisVisible(false);
        adjustView->setRefPlaneVisible(false);
        adjustView->setUndercutVisible(false);
        adjustView->setPlaneVisible(false);
        adjustView->setPositionVisible(false);
        adjustView->setMinDiameterVisible(true);
        if (!sectionRadioButton->isChecked())
            sectionRadioButton->click();
        sectionFrame->setEnabled(false);
        visibilityFrame->setEnabled(false);
        sliceController->maxZ = StlShape::MAX_CYLINDER_RADIUS * u;
        sliceController->minZ = -StlShape::MAX_CYLINDER_RADIUS * u;
        stlViewAreaAdjust->resetView();
        backPageButton->hide();
        nextButton->hide();
        sliceSlider->setValue((sliceSlider->minimum() + sliceSlider->maximum()) / 2);
        cancelButton->setText(tr("Done"));
        sliceToolButton->setToolTip(tr("Create Rotary Project"));
        tiltTimer.start(16);
    } else {
        if (rotarySavedShape)
            *mesh = *rotarySavedShape;
        rotarySavedShape.reset();
        adjustView->setRefAxisVisible(showAxesCheckBox->isChecked());
        adjustView->setRefPlaneVisible(showBaseCheckBox->isChecked());
        adjustView->setUndercutVisible(showUndercutComboBox->currentText() != QLatin1String("Off"));
        adjustView->setPlaneVisible(showPlaneCheckBox->isChecked());
        adjustView->setPositionVisible(showPlaneCheckBox->isChecked());
        adjustView->setMinDiameterVisible(false);
        sliceController->minZ = mesh->minCorner.z;
        sliceController->maxZ = mesh->maxCorner.z;
        sectionFrame->setEnabled(true);
        visibilityFrame->setEnabled(true);
        backPageButton->show();
        nextButton->show();
        cancelButton->setText(tr("&Cancel"));
        sliceToolButton->setToolTip(tr("Slice Model"));
    }
    sliceController->updatePlane(sliceController->maxZ + sliceController->planeZ - oldFront,
                                 SliceController::External);
    setupStl(true);
    stlViewAreaAdjust->updateView();
}

void StlImportWizard::reject()
{
    if (rotaryToolButton->isChecked()
        && (currentSlice != stlDragListView->topLevelItem(0) || stlDragListView->topLevelItemCount() > 1)) {
        rotaryToolButton->click();
        return;
    }
    QDialog::reject();
}

void StlImportWizard::accept()
{
    if (mode == Co2CarMode) {
        finishCar();
        QDialog::accept();
        return;
    }
    bool done = false;
    if (favoritesRadioButton->isChecked())
        done = saveToFavorites();
    else if (patternRadioButton->isChecked())
        done = savePatterns(catLineEdit->text());
    else if (stlFileRadioButton->isChecked())
        done = saveStlSlices(catLineEdit->text());
    if (done)
        QDialog::accept();
}

bool StlImportWizard::eventFilter(QObject* o, QEvent* e)
{
    if (o == _splashFrame && e->type() == QEvent::Resize) {
        startPanel->updateContent(_splashFrame->size());
        return false;
    }
    auto apply = [&](QObject* w) {
        if (w == xScaleEdit || w == yScaleEdit || w == zScaleEdit) {
            const int axis = w == xScaleEdit ? XAxis : w == yScaleEdit ? YAxis : ZAxis;
            scaleChanged(axis, numberIn(static_cast<QLineEdit*>(w)));
        } else if (w == xSizeEdit || w == ySizeEdit || w == zSizeEdit) {
            const int axis = w == xSizeEdit ? XAxis : w == ySizeEdit ? YAxis : ZAxis;
            sizeChanged(axis, numberIn(static_cast<QLineEdit*>(w)));
        } else if (w == tiltLineEdit) {
            absTilt(-numberIn(tiltLineEdit), false);
        } else if (w == spinLineEdit) {
            absTilt(numberIn(spinLineEdit), true);
        }
    };
    if (o == catLineEdit && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            validateSaveDir(catLineEdit->text());
            return true;
        }
        QString text = catLineEdit->text();
        if (k->key() == Qt::Key_Backspace)
            text.chop(1);
        else if (!k->text().isEmpty() && k->text().at(0).unicode() > 31)
            text += k->text();
        const int state = validateSaveDir(text);
        catLineEdit->setStyleSheet(state == 2   ? QString()
                                   : state == 1 ? QStringLiteral("background: yellow")
                                                : QStringLiteral("background: red"));
        return false;
    }
    const bool undercut = o == showUndercutComboBox || o == showUndercutComboBox->lineEdit()
                          || o == showUndercutComboBoxConfirm || o == showUndercutComboBoxConfirm->lineEdit();
    if (undercut) {
        if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                auto* box = o == showUndercutComboBox || o == showUndercutComboBox->lineEdit()
                                ? showUndercutComboBox
                                : showUndercutComboBoxConfirm;
                setUndercutAngle(box->currentText());
                return true;
            }
        }
        return VStlImportWizard::eventFilter(o, e);
    }
    if (o != catLineEdit && o != _splashFrame) {
        if (e->type() == QEvent::FocusOut) {
            apply(o);
        } else if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                apply(o);
                return true;
            }
        }
    }
    return VStlImportWizard::eventFilter(o, e);
}

// ---- saving ----

void StlImportWizard::save()
{
    QelSettings settings;
    QString path = chooseFileToSave(this, tr("Save STL Workspace"), settings.getLastDir(QelSettings::FileStl),
                                    QStringLiteral("StereoLithography Work Space (*.sws);;"));
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".sws");
    StlWorkspace w;
    w.modelName = modelName;
    w.xScale = xScale;
    w.yScale = yScale;
    w.zScale = zScale;
    w.aspectRatio = aspectRatio;
    w.conversionFactor = conversionFactor;
    w.outUnits = outUnits;
    w.inUnits = inUnits;
    w.nextSectionNumber = nextSectionNumber;
    w.nextSliceNumber = nextSliceNumber;
    w.defaultThickness = sliceController->defaultThickness;
    w.original = originalShape;
    w.tree = asSlice(stlDragListView->topLevelItem(0));
    bool ok = false;
    QString error;
    const bool finished = runWithProgress(this, tr("Saving STL Workspace"), "Stl Save", [&](ProgressReporter* p) {
        p->setTotal(w.facetTotal());
        ok = w.saveFile(path, p, &error);
    });
    if (finished && !ok)
        QelMessageBox::critical(this, tr("Save Failure"), tr("Warning: Save failed due to internal error"),
                                tr("dismiss"));
}

bool StlImportWizard::load(const QString& path)
{
    StlWorkspace w;
    bool ok = false;
    QString error;
    const bool finished = runWithProgress(this, tr("Loading STL Workspace"), "Stl Load",
                                          [&](ProgressReporter* p) { ok = w.loadFile(path, p, &error); });
    if (!finished)
        return false;
    if (!ok) {
        QelMessageBox::critical(this, tr("Load Failure"), tr("Warning: File load Failed"), tr("dismiss"));
        return false;
    }
    modelName = w.modelName;
    xScale = w.xScale;
    yScale = w.yScale;
    zScale = w.zScale;
    conversionFactor = w.conversionFactor;
    outUnits = w.outUnits;
    inUnits = w.inUnits;
    nextSectionNumber = w.nextSectionNumber;
    nextSliceNumber = w.nextSliceNumber;
    stlUndo->reset();
    stlDragListView->clear();
    if (w.loadedTree)
        stlDragListView->addTopLevelItem(StlSliceItem::fromNode(*w.loadedTree, nullptr, nullptr));
    originalShape = w.original;
    workingShape = originalShape;
    workingShape.transform(TransformMatrix::scaleFactory(xScale, yScale, zScale));
    currentSlice = asSlice(stlDragListView->topLevelItem(0));
    if (!currentSlice)
        newRoot(originalShape, StlSliceData::Section);
    currentSlice->setExpanded(true);
    hasSlices = currentSlice->childCount() > 0;
    selectOutUnitsCombo->setCurrentIndex(std::max(0, selectOutUnitsCombo->findText(outUnits)));
    selectInUnitsCombo->setCurrentIndex(std::max(0, selectInUnitsCombo->findText(inUnits)));
    outUnits.clear(); // so that the units are applied again
    unitsChanged();
    initCatName();
    xScaleEdit->setText(fixed3(xScale));
    yScaleEdit->setText(fixed3(yScale));
    zScaleEdit->setText(fixed3(zScale));
    setAspectRatio(w.aspectRatio);
    setupStl(true);
    sliceController->setDefaultPlane(w.defaultThickness);
    return true;
}

static SaveMode currentSaveMode(const QRadioButton* stlB, const QRadioButton* favB, const QRadioButton* patB)
{
    return favB->isChecked()   ? SaveMode::Favorites
           : patB->isChecked() ? SaveMode::Pattern
           : stlB->isChecked() ? SaveMode::Stl
                               : SaveMode::None;
}

void StlImportWizard::saveModeChanged()
{
    QelSettings settings;
    if (favoritesRadioButton->isChecked())
        initCatName();
    else if (stlFileRadioButton->isChecked())
        catLineEdit->setText(settings.getLastDir(QelSettings::FileStl));
    else if (patternRadioButton->isChecked())
        catLineEdit->setText(settings.getLastDir(QelSettings::FilePattern));
    patternOptionsButtonGroup->setEnabled(!stlFileRadioButton->isChecked());
    exportListView->setColumnWidth(1, stlFileRadioButton->isChecked() ? 0 : checkColumnWidth);
    validateSaveDir(catLineEdit->text());
}

void StlImportWizard::setSaveDir()
{
    QelSettings settings;
    if (favoritesRadioButton->isChecked()) {
        QString text = catLineEdit->text();
        text.replace(QLatin1Char('\\'), QLatin1Char('/'));
        CategoryBrowserDialog browser(nullptr, "categoryBrowser", true);
        browser.setCat(text.section(QLatin1Char('/'), -1));
        if (browser.exec() == QDialog::Accepted)
            catLineEdit->setText(browser.getCatPath());
    } else if (stlFileRadioButton->isChecked() || patternRadioButton->isChecked()) {
        const auto type = stlFileRadioButton->isChecked() ? QelSettings::FileStl : QelSettings::FilePattern;
        const QString dir = QFileDialog::getExistingDirectory(this, tr("Directory for save"), settings.getLastDir(type));
        if (!dir.isEmpty())
            catLineEdit->setText(dir + QLatin1Char('/'));
    } else {
        qWarning("No save mode selected");
    }
    validateSaveDir(catLineEdit->text());
}

int StlImportWizard::validateSaveDir(const QString& text)
{
    const int state = stl::validateSaveDir(currentSaveMode(stlFileRadioButton, favoritesRadioButton,
                                                           patternRadioButton),
                                           text);
    if (currentPage() == ConfirmImport)
        finishButton->setEnabled(state != SaveDirInvalid);
    return state;
}

void StlImportWizard::initCatName()
{
    QString name = modelName.mid(modelName.lastIndexOf(QLatin1Char('/')) + 1);
    name = name.left(name.indexOf(QLatin1Char('.')) < 0 ? name.size() : name.indexOf(QLatin1Char('.')));
    // The favourites' category of that name when there is one, else a new
    // one under the category the browser opens on.
    CategoryBrowserDialog browser(nullptr, "categoryBrowser", true);
    browser.setCat(name);
    QString path = browser.getCatPath();
    // Without favourites yet the category goes below "Favorites", which the
    // save makes.
    if (path.isEmpty())
        path = QStringLiteral("Favorites");
    if (!path.contains(name))
        path += QLatin1Char('/') + name;
    catLineEdit->setText(path);
}

QString StlImportWizard::prepCats()
{
    const QString path = normalizeCategoryPath(catLineEdit->text());
    catLineEdit->setText(path);
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    SaveItemDialog dialog(nullptr, "saveItemDialog", false);
    for (int i = 1; i < parts.size(); ++i) {
        dialog.makeActiveCat(parts[i - 1]);
        dialog.addNewChildCat(parts[i]);
    }
    return parts.isEmpty() ? QString() : parts.last();
}

QList<StlShape> StlImportWizard::regenerateSliceList()
{
    finishTimer();
    QList<StlShape> out;
    for (int i = 0; i < exportListView->topLevelItemCount(); ++i) {
        auto* check = static_cast<StlCheckListItem*>(exportListView->topLevelItem(i));
        if (check->checkState(0) == Qt::Unchecked || !check->getShape())
            continue;
        StlShape mesh = *check->getShape();
        if (check->isDoubleSided()) {
            StlShape back = mesh;
            mesh.name += QStringLiteral("_Front");
            back.name += QStringLiteral("_Back");
            back.transform(TransformMatrix::factory(TransformMatrix::MatrixType::RotY180));
            out << mesh << back;
        } else {
            out << mesh;
        }
    }
    return out;
}

QList<Pattern> StlImportWizard::genPats()
{
    m_reliefRefused = false;
    const QList<StlShape> meshes = regenerateSliceList();
    int total = 0;
    for (const StlShape& m : meshes)
        total += int(m.facets.size());
    const double unit = getConversionFactor(QStringLiteral("inches"), inUnits);
    const bool fullDepth = fullDepthToolButton->isChecked();
    QList<Pattern> patterns;
    QString refusal;
    const bool finished = runWithProgress(this, tr("Creating Patterns"), "Stl Import", [&](ProgressReporter* p) {
        p->setTotal(total);
        for (const StlShape& m : meshes) {
            StlShape copy = m;
            ReliefRefusal why;
            Pattern pattern = copy.makePattern(StlShape::Front, resolution, unit, true, p, true, fullDepth, &why);
            if (p->wasCancelled())
                return;
            if (!pattern.data) {
                refusal = tr("%1 makes no relief: %2.").arg(m.name, why.text);
                return;
            }
            pattern.name = m.name;
            patterns << pattern;
        }
    });
    if (!finished || !refusal.isEmpty())
        patterns.clear();
    if (finished && !refusal.isEmpty()) {
        // Said by name, and the wizard stays open for the piece to be left
        // out or changed.
        m_reliefRefused = true;
        QelMessageBox::warning(this, tr("No Relief"),
                               refusal + "\n\n" + tr("Uncheck it on this page, or change it, and finish again."),
                               tr("OK"));
    }
    return patterns;
}

bool StlImportWizard::confirmExit()
{
    // Nothing came of the export because a piece makes no relief: the user
    // was told which, and stays.
    if (std::exchange(m_reliefRefused, false))
        return false;
    return QelMessageBox::question(this, tr("Empty Export Notification"),
                                   tr("<p align=\"center\"> No slices selected for export. Do you want to...</p>"),
                                   tr("Exit Wizard"), tr("Return to Wizard"))
           == 0;
}

namespace {

// 0 write, 1 stop, 2 write this and all later ones.
int askOverwrite(QWidget* parent, const QString& path)
{
    return QelMessageBox::question(parent, QObject::tr("Overwrite file ?"),
                                   path + QObject::tr("Exists, Overwrite File ?"), QObject::tr("Yes"),
                                   QObject::tr("No"), QObject::tr("All"));
}

} // namespace

bool StlImportWizard::savePatterns(const QString& folder)
{
    if (!QDir().mkpath(folder))
        return false;
    const QList<Pattern> patterns = genPats();
    if (patterns.isEmpty())
        return confirmExit();
    bool yesToAll = false;
    for (const Pattern& p : patterns) {
        const QString path = QDir(folder).filePath(p.name + QStringLiteral(".ptn"));
        if (!yesToAll && QFileInfo::exists(path)) {
            const int answer = askOverwrite(this, QDir::toNativeSeparators(path));
            if (answer == 1)
                return false;
            yesToAll = answer == 2;
        }
        if (!p.save(path, 7)) {
            QelMessageBox::critical(this, tr("Save Failure"),
                                    tr("%1 could not be written.").arg(QDir::toNativeSeparators(path)),
                                    tr("dismiss"));
            return false;
        }
    }
    QelSettings().setLastFile(QFileInfo(folder), QelSettings::FilePattern);
    return true;
}

bool StlImportWizard::saveStlSlices(const QString& folder)
{
    finishTimer();
    if (!QDir().mkpath(folder))
        return false;
    QList<StlShape> meshes;
    for (int i = 0; i < exportListView->topLevelItemCount(); ++i) {
        auto* check = static_cast<StlCheckListItem*>(exportListView->topLevelItem(i));
        if (check->checkState(0) != Qt::Unchecked && check->getShape())
            meshes << *check->getShape();
    }
    if (meshes.isEmpty())
        return confirmExit();
    bool yesToAll = false;
    for (const StlShape& m : meshes) {
        const QString path = QDir(folder).filePath(m.name + QStringLiteral(".stl"));
        if (!yesToAll && QFileInfo::exists(path)) {
            const int answer = askOverwrite(this, QDir::toNativeSeparators(path));
            if (answer == 1)
                return false;
            yesToAll = answer == 2;
        }
        bool ok = false;
        if (!runWithProgress(this, tr("Saveing Stl Slices"), "Stl Save", [&](ProgressReporter* p) {
                p->setTotal(int(m.facets.size()));
                ok = m.saveBinary(path, p);
            }))
            return true;
        if (!ok) {
            QelMessageBox::critical(this, tr("Save Failure"),
                                    tr("%1 could not be written.").arg(QDir::toNativeSeparators(path)),
                                    tr("dismiss"));
            return false;
        }
    }
    QelSettings().setLastFile(QFileInfo(folder), QelSettings::FileStl);
    return true;
}

bool StlImportWizard::saveToFavorites()
{
    const QList<Pattern> patterns = genPats();
    if (patterns.isEmpty())
        return confirmExit();
    const QString category = prepCats();
    SaveItemDialog dialog(nullptr, "saveItemDialog", false);
    if (!dialog.isUsable()) {
        QelMessageBox::critical(this, tr("Save Failure"), dialog.openError(), tr("dismiss"));
        return false;
    }
    QList<CollectionItem*> items;
    for (const Pattern& p : patterns)
        items << new Pattern(p, true);
    // A busy, read-only or full collection says why; the wizard stays open.
    return dialog.tellIfNotSaved(dialog.multiItemSave(items, category), this);
}

} // namespace stl
