// The STL import wizard: its construction, modes and mesh views, the view
// options, the pages in turn and the file read on the first of them. The
// orientation page, the tree of pieces and the saving are in files of their
// own (StlImportWizardOrientation, StlImportWizardPieces, StlImportWizardSave;
// the car import in StlImportWizardCar).
#include "stl/ui/wizard/StlImportWizard.h"

#include "foundation/messages/QelMessageBox.h"
#include "foundation/settings/QelSettings.h"
#include "foundation/ui/FileChoice.h"
#include "relief/pattern/Pattern.h"
#include "stl/ui/OrientationWin.h"
#include "stl/ui/STLWin.h"
#include "stl/ui/slices/SliceController.h"
#include "stl/ui/slices/StlUndo.h"
#include "stl/ui/start/StlStart.h"
#include "stl/ui/wizard/StlProgress.h"
#include "stl/ui/wizard/StlWizardShared.h"
#include "stl/workspace/StlWorkspace.h"
#include "views/area/ViewArea.h"
#include "views/board/BoardWin.h"

#include <QAbstractItemDelegate>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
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
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace stl {

using namespace wizard;

namespace {

double numberIn(const QLineEdit* e)
{
    bool ok = false;
    const double v = e->text().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

} // namespace

// The order of the steps matters. hostViews makes the three mesh views that setMode then
// configures, and startPanel must exist before showPage asks it to lay itself out. mode is already
// set in the initialiser list because hostViews and StlStart read it before setMode runs.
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

    // Created before the event filter goes onto _splashFrame below, since the filter passes every
    // resize of that frame on to startPanel.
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

    // activated and clicked come from the user's action, not from setCurrentIndex or setChecked,
    // so code can update these widgets without setting off a conversion or a flip.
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
    // Both sliders share absTilt; its second argument picks the angle, false for tilt and true for
    // spin. The sliders pass whole degrees, while the angle fields may pass fractions.
    connect(tiltSlider, &QSlider::valueChanged, this, [this](int v) { absTilt(v, false); });
    connect(spinSlider, &QSlider::valueChanged, this, [this](int v) { absTilt(v, true); });
    struct AngleButton
    {
        QToolButton* button;
        double value;
        bool spin, relative;
    };
    // Negative values are up for tilt and clockwise for spin. An absolute button sets the angle
    // through absTilt, a relative one adds to it through relTilt: tiltAbsUp45Btn asks for a tilt
    // of -45 whatever it was, while tiltRelUp7Btn asks for 7 less than now.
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
        // The row is captured by value because the list it comes from is gone once the loop ends,
        // long before the first click.
        connect(a.button, &QToolButton::clicked, this, [this, a] {
            if (a.relative)
                relTilt(a.value, a.spin);
            else
                absTilt(a.value, a.spin);
        });
    }
    // One shot for each start: tiltCalcTimeout runs once after the timer is started and not again
    // until something starts it anew.
    tiltTimer.setSingleShot(true);
    connect(&tiltTimer, &QTimer::timeout, this, &StlImportWizard::tiltCalcTimeout);
    // Checked before the toggled signals are connected below, so that setting the starting tool
    // does not run modeToggled for each page's button.
    for (QToolButton* b : {pointerToolButtonImport, pointerToolButtonAdjust, pointerToolButtonConfirm,
                           pointerToolButtonConfirmImport})
        b->setChecked(true);
    // toggled is used rather than clicked so that a button checked from code counts too.
    // modeToggled finds the tool through sender(), so these buttons must stay connected to it
    // directly and not through a lambda.
    for (QToolButton* b :
         {pointerToolButtonImport, rotateToolButtonImport, panToolButtonImport, zoomToolButtonImport,
          pointerToolButtonAdjust, rotateToolButtonAdjust, panToolButtonAdjust, zoomToolButtonAdjust,
          pointerToolButtonConfirm, rotateToolButtonConfirm, panToolButtonConfirm, zoomToolButtonConfirm,
          pointerToolButtonConfirmImport, rotateToolButtonConfirmImport, panToolButtonConfirmImport,
          zoomToolButtonConfirmImport})
        connect(b, &QToolButton::toggled, this, &StlImportWizard::modeToggled);
    connect(repairToolButton, &QToolButton::clicked, this, &StlImportWizard::repair);

    // A button's shortcut works only while the button is visible and enabled, so these keys follow
    // the page shown and the state updateButtons gives the slice button. The arrow keys take the
    // one-degree relative steps: Up is tilt -1 and Left is spin -1.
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
    // With the rotary tool on, the first press of Cancel only switches the tool off and the wizard
    // stays open; a second press then rejects.
    connect(cancelButton, &QPushButton::clicked, this, [this] {
        if (rotaryToolButton->isChecked())
            rotaryToolButton->setChecked(false);
        else
            reject();
    });

    // setMode comes after hostViews because it changes the views, and before the first page is
    // shown because it decides which controls are connected.
    setMode(mode);
    setupCar();
    // No page button shows at first: choosing a file in startPanel is what moves on, and only
    // Cancel is there to leave.
    showPage(ChooseFilePage, false, false, false);
}

StlImportWizard::~StlImportWizard()
{
    // The history may hold items taken out of the tree: it goes first.
    delete stlUndo;
}

// Builds one STLWin inside each of the three view areas and sets what does not depend on a loaded
// mesh. It runs once, from the constructor, before anything may call setupStl.
void StlImportWizard::hostViews()
{
    auto host = [](ViewArea* area, const char* name) {
        auto* view = new STLWin(area, name);
        area->setChild(view, view);
        // A short drag zooms a lot: the meshes fill the view at scale 1.
        area->zoomSensitivity = 10.0f;
        // All planes start at z = 0. In car mode this is where the halves are split, because
        // fileOpen centres the mesh; setupStl later moves the plane of confirmView to the bottom
        // of the current piece.
        view->setPlaneZ(0);
        return view;
    };
    importView = host(stlViewAreaImport, "importView");
    adjustView = host(stlViewAreaAdjust, "adjustView");
    confirmView = host(stlViewAreaConfirmImport, "confirmView");
    // Only the car import shows the plane on its first view. The STL import cuts on the Adjust
    // page, so there the plane belongs to adjustView.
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

// Sets up the controls for one kind of import. The car import needs little and returns early,
// leaving the slicing, undo, rename and save controls unconnected. Call it once only: most
// connections here are plain ones, so a second call would run each slot twice for a single click.
void StlImportWizard::setMode(int m)
{
    mode = m;
    if (mode == Co2CarMode) {
        setWindowTitle(tr("Tessellan Racing Dragster Model Importer"));
        helpButton->hide();
        // The same button means different things in the two modes: here it resets the axes, while
        // the STL import connects it to explicitRevert below.
        connect(resetAxesRotationBtnImport, &QToolButton::clicked, this, &StlImportWizard::resetAxes);
        return;
    }
    importView->setRefAxisVisible(true);
    adjustView->setRefPlaneVisible(true);
    adjustView->setRefAxisVisible(true);
    // The boxes are checked before their signals are connected, so that the starting state does
    // not run setupStl three times during construction. The views are set by hand above to match
    // the boxes.
    showPlaneCheckBox->setChecked(true);
    showBaseCheckBox->setChecked(true);
    showAxesCheckBox->setChecked(true);
    connect(showPlaneCheckBox, &QCheckBox::toggled, this, &StlImportWizard::showPlaneToggled);
    connect(showBaseCheckBox, &QCheckBox::toggled, this, &StlImportWizard::setRefPlane);
    connect(showAxesCheckBox, &QCheckBox::toggled, this, &StlImportWizard::setRefAxis);
    // Both boxes hold the same five items, and the fifth, empty at first, is kept for an angle
    // typed by the user. setUndercutAngle relies on that fixed place, index 4, and on the texts of
    // the other four.
    for (QComboBox* c : {showUndercutComboBox, showUndercutComboBoxConfirm}) {
        c->clear();
        c->addItems({QStringLiteral("Off"), QStringLiteral("0"), QStringLiteral("6"), QStringLiteral("7"), QString()});
        // With the box already full, Return in the editable box cannot append the typed text as a
        // sixth item. Index 3 below selects "7" as the starting angle.
        c->setMaxCount(5);
        c->setValidator(new QIntValidator(0, 90, c));
        c->setCurrentIndex(3);
        // textActivated comes from the user only, so setUndercutAngle can change the index of both
        // boxes without being called again by its own changes.
        connect(c, &QComboBox::textActivated, this, &StlImportWizard::setUndercutAngle);
    }
    adjustView->setUndercutVisible(true);
    confirmView->setUndercutVisible(true);
    // The position display goes with the plane, as in showPlaneToggled.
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
        // The item's type number is checked before the static_cast, so an item of another kind is
        // never treated as a check row. For such an item the click only shows the slice.
        auto* check = item && item->type() == StlCheckListItem::ItemType ? static_cast<StlCheckListItem*>(item)
                                                                          : nullptr;
        // A click in column 1 also flips the double-sided mark, and does so before showSlice, so
        // the slice is shown with the new setting.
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
        // The position is in the viewport's coordinates, which itemAt and columnAt expect, but the
        // menu needs a global one. A click below the last row gives a null item.
        connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint& pos) {
            contextMenu(list->itemAt(pos), list->viewport()->mapToGlobal(pos), list->columnAt(pos.x()));
        });
        // itemChanged comes for any change of an item, its icon and flags included. Only a change
        // of column 0 in the item held in m_renaming is a new name.
        connect(list, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
            if (item == m_renaming && column == 0)
                itemRenamed(item, column, item->text(0));
        });
        // An edit left without a change (or with Escape) ends the renaming
        // too, so that later changes of the item's text are not taken for it.
        connect(list->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] {
            // m_renaming is cleared before the flags are changed, because setFlags itself sends
            // itemChanged and would otherwise look like a second rename. A typed name has been
            // committed by the time the editor closes, so itemRenamed has already had it. The
            // waiting thumbnail is kept as a serial and looked up in the tree, with 0 meaning that
            // none waits.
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
    // The help button serves as Save in this mode; showPage shows it on the Adjust page alone.
    connect(helpButton, &QPushButton::clicked, this, &StlImportWizard::save);
    helpButton->setText(tr("Save"));
    connect(browseToolButton, &QToolButton::clicked, this, &StlImportWizard::setSaveDir);
}

// Keeps one tool chosen across all four sets of tool buttons and passes it to the views. It works
// only when called by a button's signal, since sender() tells which tool was chosen. The button
// that loses its check sends toggled(false), which is ignored.
void StlImportWizard::modeToggled(bool on)
{
    if (!on)
        return;
    using Tools = std::array<QToolButton*, 4>;
    // Each row holds one tool on all four pages, and its place must match that of its mode in the
    // array below. With panToolButtonAdjust as the sender, row 1 matches, the four pan buttons are
    // checked and the views get PanDrag.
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
            // Without the blocker, each setChecked here would call modeToggled again for the next
            // button.
            const QSignalBlocker quiet(b);
            b->setChecked(true);
        }
        for (STLWin* v : {importView, adjustView, confirmView})
            v->setMode(modes[k]);
        // The confirm area may hold a view that is not a BoardWin, or none; the cast then gives
        // null and the tool is set on the mesh views alone.
        if (auto* board = dynamic_cast<BoardWin*>(viewAreaConfirm->view()))
            board->setMode(modes[k]);
        return;
    }
}

// ---- view options ----

void StlImportWizard::showPlaneToggled(bool on)
{
    adjustView->setPlaneVisible(on);
    adjustView->setPositionVisible(on);
    // Cutting needs a visible plane, so hiding it can disable the slice button.
    updateButtons();
    // false keeps the zoom and rotation the user has set on the Import and Adjust pages; the views
    // only take up their shapes again and redraw.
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

// Takes the text of either undercut box, brings both boxes to it and sets the angle in both views.
// "Off" becomes -1. The angles 0, 6 and 7 have items of their own, and another number goes into
// the fifth. For example, "12" is written into item 4 of both boxes, selected there, and reaches
// the views as 12 * Pi / 180, about 0.209 radians.
void StlImportWizard::setUndercutAngle(const QString& text)
{
    const int angle = text == QLatin1String("Off") ? -1 : text.toInt();
    const bool fixed = angle == -1 || angle == 0 || angle == 6 || angle == 7;
    for (QComboBox* c : {showUndercutComboBox, showUndercutComboBoxConfirm}) {
        if (fixed) {
            // Typing changes the text of a box but not its index. With "7" typed over the custom
            // item the text already matches while index 4 is still selected, so the second test
            // moves the box to the real "7" at index 3.
            if (c->currentText() != text || c->currentIndex() == 4)
                c->setCurrentIndex(c->findText(text));
        } else {
            // The typed angle becomes the custom fifth item of both boxes.
            c->setItemText(4, text);
            c->setCurrentIndex(4);
        }
    }
    // "Off" leaves the last angle in the views and only turns the colouring off below.
    if (angle >= 0) {
        adjustView->setBitAngle(angle * Pi / 180);
        confirmView->setBitAngle(angle * Pi / 180);
    }
    colorizeUndercutToggled(angle >= 0);
}

// ---- the pages ----

double StlImportWizard::getConversionFactor(const QString& from, const QString& to)
{
    // The stl:: prefix is needed: without it the name would find this member first, and the
    // function would call itself without end.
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
    // exec can run more than once on the same wizard; UniqueConnection keeps a repeated run from
    // calling saveModeChanged twice for one click.
    for (QRadioButton* r : {stlFileRadioButton, favoritesRadioButton, patternRadioButton})
        connect(r, &QRadioButton::clicked, this, &StlImportWizard::saveModeChanged, Qt::UniqueConnection);
    return QDialog::exec();
}

// Runs the wizard on a mesh already in memory, skipping the file page. The root piece is made
// before showPage because setupStl reads the current slice, and autoGuessUnits runs once setupStl
// has set the extents.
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

// Shows a page with the buttons named by the three flags; a button left out is both hidden and
// disabled. The page must be one of those in the stack, since its index also picks the title: an
// index of -1 would read outside the array.
void StlImportWizard::showPage(QWidget* page, bool next, bool back, bool finish)
{
    nextButton->setVisible(next);
    backPageButton->setVisible(back);
    finishButton->setVisible(finish);
    nextButton->setEnabled(next);
    backPageButton->setEnabled(back);
    finishButton->setEnabled(finish);
    cancelButton->show();
    // The page becomes current before setupStl runs below, because setupStl asks currentPage which
    // view to fit and redraw.
    pages->setCurrentWidget(page);
    // The page's views take their size now, so that fitting them to their
    // mesh below uses the size they are shown at.
    if (page->layout())
        page->layout()->activate();
    // One title for each page, in the order of the stacked widget. A page added or moved there
    // needs the same change here.
    const QString titles[] = {tr("Import"), tr("Orientation"), tr("Slicing"), tr("Confirm"), tr("Confirm")};
    titleLabel->setText(titles[pages->indexOf(page)]);
    helpButton->setVisible(page == Adjust && mode != Co2CarMode);
    // The file page has no mesh view to fill; its panel is laid out to the frame's size instead.
    if (page == ChooseFilePage)
        startPanel->updateContent(_splashFrame->size());
    else
        setupStl(true);
}

// The STL import goes from the file page to Import, Adjust and ConfirmImport; the car import goes
// from Import straight to Confirm. Each step sets the buttons for the page it opens.
void StlImportWizard::next()
{
    QWidget* page = currentPage();
    // With a current slice there is already a model, so the file is not read again. A resumed work
    // space takes this way too, as fileChosen calls next after load succeeds.
    if (page == ChooseFilePage) {
        if (!currentSlice)
            fileChosen();
        else
            showPage(Import, true, false, false);
    } else if (page == Import && mode != Co2CarMode) {
        finishTimer();
        // The matrices of the current piece and of workingShape are replaced together, before
        // showPage hands both shapes to the views.
        if (currentSlice && currentSlice->data()->shape)
            currentSlice->data()->shape->matrix = TransformMatrix();
        workingShape.matrix = TransformMatrix();
        showPage(Adjust, true, true, false);
    } else if (page == Import && mode == Co2CarMode) {
        // If setupBoard returns false the wizard stays on the Import page.
        if (setupBoard())
            showPage(Confirm, false, true, true);
    } else if (page == Adjust && mode != Co2CarMode) {
        finishTimer();
        if (currentSlice && currentSlice->data()->shape)
            currentSlice->data()->shape->matrix = TransformMatrix();
        workingShape.matrix = TransformMatrix();
        showPage(ConfirmImport, false, true, true);
        exportListView->clear();
        // clear has just deleted the old rows, so the pointer to one of them must go as well.
        currentCheck = nullptr;
        for (QTreeWidgetItemIterator it(stlDragListView); *it; ++it) {
            StlSliceItem* s = asSlice(*it);
            // Only pieces without children are exported, since a piece that was cut is represented
            // by its parts. A root cut in two, with one half cut again, gives three rows: the
            // uncut half and the two parts of the other.
            if (!s || s->childCount())
                continue;
            auto* check = new StlCheckListItem(exportListView, s);
            if (s == currentSlice)
                currentCheck = check;
        }
        // The current slice may itself have been cut and so have no row. The first row then
        // becomes current, and the slice and the tree's selection follow it so that all three
        // agree.
        if (!currentCheck && exportListView->topLevelItemCount()) {
            currentCheck = static_cast<StlCheckListItem*>(exportListView->topLevelItem(0));
            currentSlice = currentCheck->sliceItem();
            stlDragListView->setCurrentItem(currentSlice);
        }
        if (currentCheck)
            exportListView->setCurrentItem(currentCheck);
        saveModeChanged();
        // showPage ran before the current slice could change, and setCurrentItem sends no
        // itemClicked, so the views are filled again for the row now selected.
        setupStl(false);
    }
}

// Goes back one page and leaves the pieces as they are. Import shows no Back button, so the file
// page cannot be reached again from it.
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

// ---- the mesh file ----

void StlImportWizard::browseFiles(const QString& extension)
{
    // Car mode takes precedence over the extension. Otherwise "sws" asks for a work space to
    // resume and any other extension asks for an STL file, each dialog starting in the folder last
    // used for its kind.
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
    // An empty path means the user cancelled; modelName then keeps its value.
    if (path.isEmpty())
        return;
    modelName = path;
    fileChosen();
}

// Opens the file named by modelName, which is a full path on entry. After an STL file is read it
// holds only the base name, up to the first dot: "/models/frog.v2.stl" becomes "frog", with
// "/models" in m_modelDir. A name that is no existing file, the empty one included, is ignored
// without a message.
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
    // The path is copied because modelName is overwritten below, while the folder and the
    // remembered last file still need the full path.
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
        // The last file is remembered only here, after a successful read, so a cancelled or
        // unreadable file does not change it.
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

// Reads the mesh into workingShape and originalShape and returns true only if the read ran to its
// end, gave no error and found at least one facet. After a cancel, why is empty and tooBig false,
// which lets fileChosen stay silent.
bool StlImportWizard::fileOpen(const QString& path, QString* why, bool* tooBig)
{
    // The reading job writes to these locals by reference, so they must outlive it:
    // runWithProgress may return only when the job no longer touches them.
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
    // After a cancel the part already read is dropped and both shapes become empty, so the
    // previous mesh is gone as well.
    workingShape = finished ? read : StlShape();
    originalShape = workingShape;
    originalShape.name = QFileInfo(path).baseName();
    workingShape.name = originalShape.name;
    if (why)
        *why = finished ? error : QString();
    return finished && error.isEmpty() && !originalShape.facets.isEmpty();
}

// Brings the views, extents, units and buttons in line with workingShape and the current slice,
// then redraws the current page. Call it after changing either of them. resetView asks for a fresh
// fit on the Import and Adjust pages; both confirm pages are fitted each time.
void StlImportWizard::setupStl(bool resetView)
{
    finishTimer();
    xExtent = workingShape.maxCorner.x - workingShape.minCorner.x;
    yExtent = workingShape.maxCorner.y - workingShape.minCorner.y;
    zExtent = workingShape.maxCorner.z - workingShape.minCorner.z;
    // There may be no current slice, or one without a shape. The two slice views then get an empty
    // shape rather than keep the old one.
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
            // Resetting the area changes the rotation of importView, so the cube is turned to
            // match it.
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
        // The plane lies at the lowest z of the piece, as a base under it; without a piece it
        // returns to 0.
        confirmView->setPlaneZ(slice ? slice->minCorner.z : 0);
        stlViewAreaConfirmImport->resetView();
        stlViewAreaConfirmImport->updateView();
    }
}

void StlImportWizard::updateButtons()
{
    // A piece with no facets cannot be cut. The rotary tool, when on, keeps the button enabled
    // even without a plane or a mesh.
    const bool mesh = currentSlice && currentSlice->data()->shape && !currentSlice->data()->shape->facets.isEmpty();
    sliceToolButton->setEnabled((adjustView->planeVisible() && mesh) || rotaryToolButton->isChecked());
}

// ---- the end of the run ----

void StlImportWizard::reject()
{
    // Escape comes here without passing the Cancel button's own test. With the rotary tool on, it
    // leaves the tool first if the tree has more than one top-level piece or another piece is
    // current. With just the one root, and that current, the dialog closes at once.
    if (rotaryToolButton->isChecked()
        && (currentSlice != stlDragListView->topLevelItem(0) || stlDragListView->topLevelItemCount() > 1)) {
        rotaryToolButton->click();
        return;
    }
    QDialog::reject();
}

// Finishes the import. The car always closes the wizard; the STL import closes it only when the
// chosen way of saving reports success, so after a failed save the user can choose again.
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

// Handles keys and focus for the watched fields. Returning true swallows an event, which keeps
// Return from reaching the dialog and pressing its default button; returning false lets the widget
// handle it as usual.
bool StlImportWizard::eventFilter(QObject* o, QEvent* e)
{
    // The frame already has its new size when this event arrives. The event is passed on so that
    // the frame still handles its own resize.
    if (o == _splashFrame && e->type() == QEvent::Resize) {
        startPanel->updateContent(_splashFrame->size());
        return false;
    }
    // Sends a field's value to the method behind it. An object that is not one of the eight number
    // fields is ignored.
    auto apply = [&](QObject* w) {
        if (w == xScaleEdit || w == yScaleEdit || w == zScaleEdit) {
            const int axis = w == xScaleEdit ? XAxis : w == yScaleEdit ? YAxis : ZAxis;
            scaleChanged(axis, numberIn(static_cast<QLineEdit*>(w)));
        } else if (w == xSizeEdit || w == ySizeEdit || w == zSizeEdit) {
            const int axis = w == xSizeEdit ? XAxis : w == ySizeEdit ? YAxis : ZAxis;
            sizeChanged(axis, numberIn(static_cast<QLineEdit*>(w)));
        } else if (w == tiltLineEdit) {
            // The tilt field has the opposite sign to the slider and buttons: typing 45 calls
            // absTilt(-45), the same as tiltAbsUp45Btn. Spin is passed on unchanged.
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
        // The filter sees the key before the field does, so the text that will result is worked
        // out here and checked ahead of the edit. Control characters, with codes up to 31, add
        // nothing.
        QString text = catLineEdit->text();
        if (k->key() == Qt::Key_Backspace)
            text.chop(1);
        else if (!k->text().isEmpty() && k->text().at(0).unicode() > 31)
            text += k->text();
        const int state = validateSaveDir(text);
        // State 2 clears the colour, 1 shows yellow and any other value red. The key is let
        // through in each case, so the colour warns but does not block typing.
        catLineEdit->setStyleSheet(state == 2   ? QString()
                                   : state == 1 ? QStringLiteral("background: yellow")
                                                : QStringLiteral("background: red"));
        return false;
    }
    // Each box and its line edit are both watched, since either may be the one to receive the key.
    const bool undercut = o == showUndercutComboBox || o == showUndercutComboBox->lineEdit()
                          || o == showUndercutComboBoxConfirm || o == showUndercutComboBoxConfirm->lineEdit();
    if (undercut) {
        if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                auto* box = o == showUndercutComboBox || o == showUndercutComboBox->lineEdit()
                                ? showUndercutComboBox
                                : showUndercutComboBoxConfirm;
                // Return applies the typed angle at once. Leaving the box does not apply it,
                // because a focus change goes to the base class below.
                setUndercutAngle(box->currentText());
                return true;
            }
        }
        return VStlImportWizard::eventFilter(o, e);
    }
    // The number fields are applied on Return and when they lose focus. The focus event is still
    // passed on, so the field can end its editing normally, while Return is swallowed after the
    // value is applied.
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

} // namespace stl
