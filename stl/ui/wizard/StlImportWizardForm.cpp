// The wizard's pages: every control with its name, text and tool tip.
#include "stl/ui/wizard/StlImportWizard.h"

#include "stl/ui/OrientationWin.h"
#include "views/area/ViewArea.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace stl {

namespace {

// Builds the wizard's widgets in plain code instead of a designer file. Small helpers make named
// tool buttons, fields, views and button boxes. The constructor uses them to fill five pages of a
// stacked widget, then adds the shared button row and calls languageChange() for the title and
// button texts. Helpers that make several buttons hand them back through pointer arguments, so the
// wizard's members point at widgets the Qt parent tree owns. No signals are connected here, and
// the order in which pages join the stack fixes their indexes.
QToolButton* tool(QWidget* parent, const char* name, const char* text, const char* tip, QSize fixed = QSize())
{
    // The parent owns the button from here on, so callers may drop the returned pointer or keep it
    // in a member without deleting it.
    auto* b = new QToolButton(parent);
    // The name is converted to a QString here, so callers may pass the bytes of a temporary, as
    // cameraBox() does with a joined QByteArray.
    b->setObjectName(QLatin1String(name));
    // A free function has no tr(), so the translation context is spelled out by hand.
    b->setText(QCoreApplication::translate("VStlImportWizard", text));
    // A null tip means no tool tip; the Browse button on the last page is made that way.
    if (tip)
        b->setToolTip(QCoreApplication::translate("VStlImportWizard", tip));
    // A default QSize is -1 by -1 and counts as invalid, so leaving the argument out lets the
    // style and layout size the button.
    if (fixed.isValid())
        b->setFixedSize(fixed);
    return b;
}

// A width of 0 leaves the field free to stretch. Callers that want a limit rather than a fixed
// width pass nothing and set it afterwards, as defaultLineEdit, backLineEdit and catLineEdit do.
QLineEdit* edit(QWidget* parent, const char* name, int width = 0)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    if (width)
        e->setFixedWidth(width);
    return e;
}

// The minimum height keeps the view usable when the rows below it need much space, and the
// expanding policy lets it take what is left over.
ViewArea* viewArea(QWidget* parent, const char* name, int minHeight)
{
    auto* a = new ViewArea(parent, name);
    a->setObjectName(QLatin1String(name));
    a->setMinimumHeight(minHeight);
    a->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return a;
}

// The view tools of a page: pointer, rotate, pan and zoom, one of them on.
QGroupBox* cameraBox(QWidget* parent, const char* suffix, bool lowerCase, QBoxLayout::Direction direction,
                     QToolButton** pointer, QToolButton** rotate, QToolButton** pan, QToolButton** zoom)
{
    auto* box = new QGroupBox(QCoreApplication::translate("VStlImportWizard", "View"), parent);
    // The suffix keeps object names apart between pages that share this helper: "Import" gives
    // cameraToolbuttonsImport and pointerToolButtonImport.
    box->setObjectName(QLatin1String("cameraToolbuttons" + QByteArray(suffix)));
    // Passing the box to the layout installs it there; the direction decides whether the four
    // tools form a column or a row.
    auto* l = new QBoxLayout(direction, box);
    l->setContentsMargins(4, 4, 4, 4);
    // One operand has to be a QByteArray for + to join the bytes, since two plain character
    // pointers cannot be added.
    const QByteArray s(suffix);
    *pointer = tool(box, ("pointerToolButton" + s).constData(), lowerCase ? "ptr" : "Ptr", "Regular pointer tool");
    *rotate = tool(box, ("rotateToolButton" + s).constData(), lowerCase ? "rot" : "Rot", "Rotate Tool");
    *pan = tool(box, ("panToolButton" + s).constData(), lowerCase ? "pan" : "Pan", "Pan Tool");
    *zoom = tool(box, ("zoomToolButton" + s).constData(), lowerCase ? "zoom" : "Zoom", "Zoom Tool");
    // A QButtonGroup is exclusive by default, so checking one tool releases the one before it. It
    // does not pick a first one, and none is checked in this helper.
    auto* group = new QButtonGroup(box);
    for (QToolButton* b : {*pointer, *rotate, *pan, *zoom}) {
        b->setCheckable(true);
        b->setMinimumSize(32, 32);
        l->addWidget(b);
        group->addButton(b);
    }
    // In a column, 32 pixels of button and two margins of 4 need 40 of the 48, the rest going to
    // the frame. In a row, four buttons and the margins need 136 of the 170, which leaves 34 for
    // the gaps and the frame.
    if (direction == QBoxLayout::TopToBottom)
        box->setFixedWidth(48);
    else
        box->setMinimumSize(170, 52);
    return box;
}

// Used for both "Colorize@" boxes. The user may type a value that is not in the list, and NoInsert
// keeps such text from being added as a new entry. The box is returned empty.
QComboBox* undercutBox(QWidget* parent, const char* name)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

// The model orientation buttons of a page.
QGroupBox* orientationBox(QWidget* parent, const char* suffix, QToolButton** spinLeft, QToolButton** rotateUp,
                          QToolButton** spinRight, QToolButton** rotateLeft, QToolButton** flipB,
                          QToolButton** rotateRight, QToolButton** rotateDown, QToolButton** reset)
{
    // The size is fixed, so the button pad does not spread out when the row gets wider. Three
    // columns of 32 pixels take 96 of the 124, and the title, margins and gaps use the rest.
    auto* box = new QGroupBox(QCoreApplication::translate("VStlImportWizard", "Model Orientation"), parent);
    box->setFixedSize(124, 172);
    auto* g = new QGridLayout(box);
    const QByteArray s(suffix);
    const QSize big(32, 32);
    *spinLeft = tool(box, ("spinLeftToolButton" + s).constData(), "SL",
                     "Rotate the model 90 degrees about the Z axis", big);
    *rotateUp = tool(box, ("rotateUpToolButton" + s).constData(), "U", "Rotate the model 90 degrees about the X axis",
                     big);
    *spinRight = tool(box, ("spinRightToolButton" + s).constData(), "SR",
                      "Rotate the model 90 degrees about the Z axis", big);
    *rotateLeft = tool(box, ("rotateLeftToolButton" + s).constData(), "L",
                       "Rotate the model 90 degrees about the Y axis", big);
    *flipB = tool(box, ("flipToolButton" + s).constData(), "F", "Flip to other side of the model", big);
    *rotateRight = tool(box, ("rotateRightToolButton" + s).constData(), "R",
                        "Rotate the model 90 degrees about the Y axis", big);
    *rotateDown = tool(box, ("rotateDownToolButton" + s).constData(), "D",
                       "Rotate the model 90 degrees about the X axis", big);
    *reset = tool(box, ("resetAxesRotationBtn" + s).constData(), "Reset", "Reset model orientation", big);
    // The grid mirrors the directions: up, left, right and down surround the flip button in the
    // middle, the two spins sit in the upper corners and reset in the lower right. The lower left
    // cell stays empty.
    g->addWidget(*spinLeft, 0, 0);
    g->addWidget(*rotateUp, 0, 1);
    g->addWidget(*spinRight, 0, 2);
    g->addWidget(*rotateLeft, 1, 0);
    g->addWidget(*flipB, 1, 1);
    g->addWidget(*rotateRight, 1, 2);
    g->addWidget(*rotateDown, 2, 1);
    g->addWidget(*reset, 2, 2);
    return box;
}

} // namespace

// Creates the whole dialog at once, hidden pages included, so code elsewhere can touch a control
// of a page that has not been shown yet. The widgets must exist before languageChange() runs at
// the end, because it writes to the row buttons through their members.
VStlImportWizard::VStlImportWizard(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("VStlImportWizard"));
    auto* top = new QVBoxLayout(this);
    titleLabel = new QLabel(this);
    QFont f = titleLabel->font();
    f.setBold(true);
    // The title is scaled from the dialog's own font, so it follows the user's setting: 10 points
    // become 14.
    f.setPointSizeF(f.pointSizeF() * 1.4);
    titleLabel->setFont(f);
    top->addWidget(titleLabel);
    pages = new QStackedWidget(this);
    // The stretch of 1 gives spare height to the pages; the title above and the button row below
    // keep their natural height.
    top->addWidget(pages, 1);

    // Start page.
    ChooseFilePage = new QWidget;
    // Pages are created without a parent and would be separate windows until addWidget() on the
    // stack adopts them.
    ChooseFilePage->setObjectName(QStringLiteral("ChooseFilePage"));
    auto* cl = new QVBoxLayout(ChooseFilePage);
    _splashFrame = new QFrame(ChooseFilePage);
    _splashFrame->setObjectName(QStringLiteral("_splashFrame"));
    _splashFrame->setFrameShape(QFrame::StyledPanel);
    _splashFrame->setFrameShadow(QFrame::Raised);
    cl->addWidget(_splashFrame);
    // The first page added to an empty stack becomes the current one, so the dialog opens here
    // unless another page is selected.
    pages->addWidget(ChooseFilePage);

    // Orientation page.
    Import = new QWidget;
    Import->setObjectName(QStringLiteral("Import"));
    auto* il = new QVBoxLayout(Import);
    stlViewAreaImport = viewArea(Import, "stlViewAreaImport", 300);
    // The view has the stretch and the control row has none, so extra height goes to the model.
    il->addWidget(stlViewAreaImport, 1);
    auto* irow = new QHBoxLayout;
    il->addLayout(irow);
    // The addresses of the members are passed, so the helper fills them in; they hold no usable
    // pointer before this call.
    irow->addWidget(cameraBox(Import, "Import", false, QBoxLayout::TopToBottom, &pointerToolButtonImport,
                              &rotateToolButtonImport, &panToolButtonImport, &zoomToolButtonImport));
    orientationWidgetImport = new OrientationWidget(Import, "orientationWidgetImport");
    orientationWidgetImport->setObjectName(QStringLiteral("orientationWidgetImport"));
    orientationWidgetImport->setMinimumSize(150, 150);
    irow->addWidget(orientationWidgetImport);
    irow->addWidget(orientationBox(Import, "Import", &spinLeftToolButtonImport, &rotateUpToolButtonImport,
                                   &spinRightToolButtonImport, &rotateLeftToolButtonImport, &flipToolButtonImport,
                                   &rotateRightToolButtonImport, &rotateDownToolButtonImport,
                                   &resetAxesRotationBtnImport));
    auto* units = new QGroupBox(tr("Units and Scale"), Import);
    auto* ug = new QGridLayout(units);
    selectInUnitsCombo = new QComboBox(units);
    selectInUnitsCombo->setObjectName(QStringLiteral("selectInUnitsCombo"));
    selectOutUnitsCombo = new QComboBox(units);
    selectOutUnitsCombo->setObjectName(QStringLiteral("selectOutUnitsCombo"));
    // The texts double as keys: unitsChanged() compares them with the stored units and passes them
    // on to the conversion, which is why they are not translated. The order matters too, because
    // autoGuessUnits() takes index 0 as its starting unit and treats a match at a higher index as
    // a change.
    for (QComboBox* c : {selectInUnitsCombo, selectOutUnitsCombo})
        c->addItems({QStringLiteral("inches"), QStringLiteral("centimeters"), QStringLiteral("millimeters")});
    selectInUnitsCombo->setToolTip(tr("Units the file imported was created in"));
    selectOutUnitsCombo->setToolTip(tr("Units the pattern is to be exported in"));
    ug->addWidget(new QLabel(tr("Model units"), units), 0, 0);
    // The combo spans columns 1 to 3, the same ones that hold the X, Y and Z fields below.
    ug->addWidget(selectInUnitsCombo, 0, 1, 1, 3);
    ug->addWidget(new QLabel(tr("Output units"), units), 1, 0);
    ug->addWidget(selectOutUnitsCombo, 1, 1, 1, 3);
    ug->addWidget(new QLabel(tr("X"), units), 2, 1);
    ug->addWidget(new QLabel(tr("Y"), units), 2, 2);
    ug->addWidget(new QLabel(tr("Z"), units), 2, 3);
    ug->addWidget(new QLabel(tr("Scale"), units), 3, 0);
    ug->addWidget(new QLabel(tr("Size"), units), 4, 0);
    // Scale goes in grid row 3 and size in row 4 with matching columns, so the two fields of an
    // axis stand above each other. They start blank and get their text from updateScale() and
    // showSize().
    xScaleEdit = edit(units, "xScaleEdit", 70);
    yScaleEdit = edit(units, "yScaleEdit", 70);
    zScaleEdit = edit(units, "zScaleEdit", 70);
    xSizeEdit = edit(units, "xSizeEdit", 70);
    ySizeEdit = edit(units, "ySizeEdit", 70);
    zSizeEdit = edit(units, "zSizeEdit", 70);
    ug->addWidget(xScaleEdit, 3, 1);
    ug->addWidget(yScaleEdit, 3, 2);
    ug->addWidget(zScaleEdit, 3, 3);
    ug->addWidget(xSizeEdit, 4, 1);
    ug->addWidget(ySizeEdit, 4, 2);
    ug->addWidget(zSizeEdit, 4, 3);
    // Not checkable, because the lock has three modes rather than two; setAspectRatio() shows the
    // mode by changing the button's text. It spans rows 3 and 4, since the mode governs scale and
    // size alike.
    lockAspectToolButton = tool(units, "lockAspectToolButton", "Lock", "Aspect ratio", QSize(32, 32));
    ug->addWidget(lockAspectToolButton, 3, 4, 2, 1);
    rightHandedCheckBox = new QCheckBox(tr("Right Handed"), units);
    rightHandedCheckBox->setObjectName(QStringLiteral("rightHandedCheckBox"));
    // Checked is the starting state, and revert() puts the box back to it.
    rightHandedCheckBox->setChecked(true);
    ug->addWidget(rightHandedCheckBox, 5, 0, 1, 2);
    irow->addWidget(units);
    auto* icol = new QVBoxLayout;
    errorLabel = new QLabel(Import);
    errorLabel->setObjectName(QStringLiteral("errorLabel"));
    errorLabel->setFrameShape(QFrame::Panel);
    errorLabel->setFrameShadow(QFrame::Sunken);
    // The label is empty while the scales agree with the aspect mode, so the minimum width keeps
    // its sunken frame from collapsing and the row from jumping when a message appears.
    errorLabel->setMinimumWidth(185);
    repairToolButton = tool(Import, "repairToolButton", "Repair", "Repair the model");
    icol->addWidget(errorLabel);
    icol->addWidget(repairToolButton);
    // The stretch holds the label and the repair button at the top of their column.
    icol->addStretch();
    irow->addLayout(icol);
    irow->addStretch();
    pages->addWidget(Import);

    // Slicing page.
    Adjust = new QWidget;
    Adjust->setObjectName(QStringLiteral("Adjust"));
    auto* al = new QVBoxLayout(Adjust);
    auto* split = new QSplitter(Qt::Horizontal, Adjust);
    // Giving the splitter as parent already places the view in it. The addWidget() calls below
    // then fix the order, view first and list second, which the stretch factor relies on.
    stlViewAreaAdjust = viewArea(split, "stlViewAreaAdjust", 260);
    stlDragListView = new StlDragListView(split, "stlDragListView");
    stlDragListView->setMaximumWidth(260);
    split->addWidget(stlViewAreaAdjust);
    split->addWidget(stlDragListView);
    // Index 0 is the model view, so it takes the growth when the window widens, while the slice
    // list is held to 260 pixels.
    split->setStretchFactor(0, 1);
    al->addWidget(split, 1);
    auto* arow = new QHBoxLayout;
    al->addLayout(arow);
    arow->addWidget(cameraBox(Adjust, "Adjust", false, QBoxLayout::TopToBottom, &pointerToolButtonAdjust,
                              &rotateToolButtonAdjust, &panToolButtonAdjust, &zoomToolButtonAdjust));
    arow->addWidget(orientationBox(Adjust, "Adjust", &spinLeftToolButtonAdjust, &rotateUpToolButtonAdjust,
                                   &spinRightToolButtonAdjust, &rotateLeftToolButtonAdjust, &flipToolButtonAdjust,
                                   &rotateRightToolButtonAdjust, &rotateDownToolButtonAdjust,
                                   &resetAxesRotationBtnAdjust));

    auto* tiltFrame = new QGroupBox(tr("Tilt Slicing Plane"), Adjust);
    tiltFrame->setObjectName(QStringLiteral("tiltFrame"));
    auto* tg = new QGridLayout(tiltFrame);
    // Two button sizes shared by the tilt, translate, spin and undo controls of this page: square
    // for steps and flat for most of the fixed angles.
    const QSize sq(32, 32), flat(32, 20);
    tiltRelUp1Btn = tool(tiltFrame, "tiltRelUp1Btn", "/\\", "Tilt Up", sq);
    tiltRelUp7Btn = tool(tiltFrame, "tiltRelUp7Btn", "+7", "Tilt Up by 7 degrees", sq);
    tiltLineEdit = edit(tiltFrame, "tiltLineEdit", 40);
    tiltRelDown7Btn = tool(tiltFrame, "tiltRelDown7Btn", "-7", "Tilt Down by 7 degrees", sq);
    tiltRelDown1Btn = tool(tiltFrame, "tiltRelDown1Btn", "\\/", "Tilt Down", sq);
    tiltSlider = new QSlider(Qt::Vertical, tiltFrame);
    tiltSlider->setObjectName(QStringLiteral("tiltSlider"));
    tiltSlider->setToolTip(tr("Rotate the slice plane about the X axis"));
    // Whole degrees, ending where the -90 and +90 buttons do. A page step of 15 crosses the range
    // in 12 steps, and an interval of 45 puts ticks at -90, -45, 0, 45 and 90. A vertical slider
    // has its maximum at the top, so these run in the same order as the buttons to its right.
    tiltSlider->setRange(-90, 90);
    tiltSlider->setPageStep(15);
    tiltSlider->setTickPosition(QSlider::TicksBothSides);
    tiltSlider->setTickInterval(45);
    tiltAbsUp90Btn = tool(tiltFrame, "tiltAbsUp90Btn", "+90", "Set Tilt angle to 90 degrees", flat);
    tiltAbsUp45Btn = tool(tiltFrame, "tiltAbsUp45Btn", "+45", "Set Tilt angle to 45 degrees", flat);
    tiltCenterBtn = tool(tiltFrame, "tiltCenterBtn", "---", "Set Tilt angle to 0 degrees", sq);
    tiltAbsDown45Btn = tool(tiltFrame, "tiltAbsDown45Btn", "-45", "Set Tilt angle to -45 degrees", flat);
    tiltAbsDown90Btn = tool(tiltFrame, "tiltAbsDown90Btn", "-90", "Set Tilt angle to -90 degrees", flat);
    // The two arrays are read in parallel by the loop below, index i being the grid row. Both need
    // exactly five entries; a change in length must also reach the loop bound and the row span of
    // the slider.
    QWidget* left[] = {tiltRelUp1Btn, tiltRelUp7Btn, tiltLineEdit, tiltRelDown7Btn, tiltRelDown1Btn};
    QWidget* right[] = {tiltAbsUp90Btn, tiltAbsUp45Btn, tiltCenterBtn, tiltAbsDown45Btn, tiltAbsDown90Btn};
    for (int i = 0; i < 5; ++i) {
        tg->addWidget(left[i], i, 0);
        tg->addWidget(right[i], i, 2);
    }
    tg->addWidget(tiltSlider, 0, 1, 5, 1);
    // Holding a relative button keeps stepping. The absolute ones are left out, since repeating
    // them would set the same angle again.
    for (QToolButton* b : {tiltRelUp1Btn, tiltRelUp7Btn, tiltRelDown7Btn, tiltRelDown1Btn})
        b->setAutoRepeat(true);
    arow->addWidget(tiltFrame);

    auto* mid = new QVBoxLayout;
    auto* sliceBox = new QGroupBox(tr("Translate Slicing Plane"), Adjust);
    sliceBox->setObjectName(QStringLiteral("sliceButtonGroup"));
    auto* sv = new QVBoxLayout(sliceBox);
    auto* fields = new QHBoxLayout;
    frontLineEdit = edit(sliceBox, "frontLineEdit", 65);
    frontLineEdit->setToolTip(tr("Distance to Front"));
    // Green marks the distance to the front and red, further down, the distance to the back, so
    // the two unlabelled fields can be told apart.
    frontLineEdit->setStyleSheet(QStringLiteral("color: rgb(0, 160, 0)"));
    editDefaultToolButton = tool(sliceBox, "editDefaultToolButton", "e", "Edit Default Thickness", QSize(12, 12));
    editDefaultToolButton->setCheckable(true);
    defaultToolButton = tool(sliceBox, "defaultToolButton", "D", "Set plane to default slice thickness");
    // Just the width is fixed, so the height still comes from the style; passing a QSize to tool()
    // would have fixed both.
    defaultToolButton->setFixedWidth(40);
    defaultLineEdit = edit(sliceBox, "defaultLineEdit");
    defaultLineEdit->setMaximumWidth(40);
    defaultLineEdit->setToolTip(tr("Default Thickness"));
    unitsLabel = new QLabel(tr("Centimeters"), sliceBox);
    unitsLabel->setObjectName(QStringLiteral("unitsLabel"));
    unitsLabel->setToolTip(tr("model units"));
    unitsLabel->setMaximumWidth(55);
    backLineEdit = edit(sliceBox, "backLineEdit");
    backLineEdit->setMaximumWidth(65);
    backLineEdit->setToolTip(tr("Distance to Back"));
    backLineEdit->setStyleSheet(QStringLiteral("color: rgb(220, 0, 0)"));
    fields->addWidget(frontLineEdit);
    fields->addStretch();
    // The list type is written out because the entries are buttons, a field and a label, and the
    // compiler cannot deduce one common pointer type from them. The stretches before and after
    // keep this group between the front field on the left and the back field on the right.
    for (QWidget* w : std::initializer_list<QWidget*>{editDefaultToolButton, defaultToolButton, defaultLineEdit,
                                                       unitsLabel})
        fields->addWidget(w);
    fields->addStretch();
    fields->addWidget(backLineEdit);
    sv->addLayout(fields);
    // Unlike the tilt and spin sliders, this one is given no range here and so starts with Qt's
    // default of 0 to 99.
    sliceSlider = new QSlider(Qt::Horizontal, sliceBox);
    sliceSlider->setObjectName(QStringLiteral("sliceSlider"));
    sliceSlider->setToolTip(tr("Plane Position (front to back)"));
    sv->addWidget(sliceSlider);
    auto* btns = new QHBoxLayout;
    frontButton = tool(sliceBox, "frontButton", "F", "Front Edge", sq);
    toFrontButton = tool(sliceBox, "toFrontButton", "<F", "Slide Forward", sq);
    // The two sliding buttons repeat while held; the edge buttons and the centre button jump to
    // one position, so a repeat would add nothing.
    toFrontButton->setAutoRepeat(true);
    centerToolButton = tool(sliceBox, "centerToolButton", "|", "Set plane to center of model");
    // A minimum rather than a fixed size, so this button may grow where its neighbours stay at 32
    // by 32.
    centerToolButton->setMinimumSize(sq);
    toBackButton = tool(sliceBox, "toBackButton", "B>", "Slide Back", sq);
    toBackButton->setAutoRepeat(true);
    backButton = tool(sliceBox, "backButton", "B", "Back Edge", sq);
    // A stretch follows each button, so the five spread over the width of the slider above,
    // starting at its left edge.
    for (QToolButton* b : {frontButton, toFrontButton, centerToolButton, toBackButton, backButton}) {
        btns->addWidget(b);
        btns->addStretch();
    }
    sv->addLayout(btns);
    mid->addWidget(sliceBox);

    auto* spinFrame = new QGroupBox(tr("Spin Slicing Plane"), Adjust);
    spinFrame->setObjectName(QStringLiteral("spinFrame"));
    auto* spv = new QVBoxLayout(spinFrame);
    auto* absRow = new QHBoxLayout;
    // Negative angles are clockwise and positive ones counter-clockwise, in the names and in the
    // button texts. The row runs from -180 to +180 in the same direction as the slider below it.
    spinAbsCW180Btn = tool(spinFrame, "spinAbsCW180Btn", "-180", "Set Spin angle to -180 degrees", flat);
    spinAbsCW90Btn = tool(spinFrame, "spinAbsCW90Btn", "-90", "Set Spin angle to -90 degrees", flat);
    spinAbsCW45Btn = tool(spinFrame, "spinAbsCW45Btn", "-45", "Set Spin angle to -45 degrees", flat);
    spinCenterBtn = tool(spinFrame, "spinCenterBtn", "|", "Set Spin angle to 0 degrees", flat);
    spinAbsCCW45Btn = tool(spinFrame, "spinAbsCCW45Btn", "+45", "Set Spin angle to 45 degrees", flat);
    spinAbsCCW90Btn = tool(spinFrame, "spinAbsCCW90Btn", "+90", "Set Spin angle to 90 degrees", flat);
    spinAbsCCW180Btn = tool(spinFrame, "spinAbsCCW180Btn", "+180", "Set Spin angle to 180 degrees", flat);
    for (QToolButton* b : {spinAbsCW180Btn, spinAbsCW90Btn, spinAbsCW45Btn, spinCenterBtn, spinAbsCCW45Btn,
                           spinAbsCCW90Btn, spinAbsCCW180Btn})
        absRow->addWidget(b);
    spv->addLayout(absRow);
    spinSlider = new QSlider(Qt::Horizontal, spinFrame);
    spinSlider->setObjectName(QStringLiteral("spinSlider"));
    spinSlider->setToolTip(tr("Rotate the slice plane about the Y axis"));
    // Spin covers a full turn each way, twice the span of tilt. With an interval of 45 the slider
    // shows nine ticks, from -180 to 180.
    spinSlider->setRange(-180, 180);
    spinSlider->setPageStep(15);
    spinSlider->setTickPosition(QSlider::TicksBothSides);
    spinSlider->setTickInterval(45);
    spv->addWidget(spinSlider);
    auto* relRow = new QHBoxLayout;
    spinRelCW1Btn = tool(spinFrame, "spinRelCW1Btn", "<", "Spin Clockwise 1 degree", sq);
    spinRelCW7Btn = tool(spinFrame, "spinRelCW7Btn", "-7", "Spin Clockwise 7 degrees", sq);
    spinLineEdit = edit(spinFrame, "spinLineEdit", 50);
    spinRelCCW7Btn = tool(spinFrame, "spinRelCCW7Btn", "+7", "Spin Counter-Clockwise 7 degrees", sq);
    spinRelCCW1Btn = tool(spinFrame, "spinRelCCW1Btn", ">", "Spin Counter-Clockwise 1 degree", sq);
    relRow->addStretch();
    // Again an explicit list type, because the angle field stands among the tool buttons. It sits
    // in the middle, with the clockwise steps to its left and the counter-clockwise ones to its
    // right.
    for (QWidget* w : std::initializer_list<QWidget*>{spinRelCW1Btn, spinRelCW7Btn, spinLineEdit, spinRelCCW7Btn,
                                                       spinRelCCW1Btn})
        relRow->addWidget(w);
    relRow->addStretch();
    // A second loop over the buttons alone, since a line edit has no auto-repeat.
    for (QToolButton* b : {spinRelCW1Btn, spinRelCW7Btn, spinRelCCW7Btn, spinRelCCW1Btn})
        b->setAutoRepeat(true);
    spv->addLayout(relRow);
    mid->addWidget(spinFrame);
    arow->addLayout(mid);

    auto* cut = new QVBoxLayout;
    auto* cutRow = new QHBoxLayout;
    sliceToolButton = tool(Adjust, "sliceToolButton", "CUT", "Slice Model", QSize(64, 64));
    rotaryToolButton = tool(Adjust, "rotaryToolButton", "Rot", "Rotary", QSize(48, 64));
    // Checkable, so it stays down as a mode, while the CUT button beside it is a plain push.
    rotaryToolButton->setCheckable(true);
    cutRow->addWidget(sliceToolButton);
    cutRow->addWidget(rotaryToolButton);
    cut->addLayout(cutRow);
    auto* undoRow = new QHBoxLayout;
    undoSliceToolButton = tool(Adjust, "undoSliceToolButton", "Undo", "Undo the last cut", sq);
    redoSliceToolButton = tool(Adjust, "redoSliceToolButton", "Redo", "Redo the last cut", sq);
    undoRow->addWidget(undoSliceToolButton);
    undoRow->addWidget(redoSliceToolButton);
    cut->addLayout(undoRow);
    sectionFrame = new QGroupBox(tr("Cut Style"), Adjust);
    // The box carries the object name sectionButtonGroup, while the member of that name is the
    // QButtonGroup made below, which gets no object name. A lookup by object name therefore finds
    // the box and not the group.
    sectionFrame->setObjectName(QStringLiteral("sectionButtonGroup"));
    sectionFrame->setToolTip(tr("Style of slice to take"));
    auto* sh = new QHBoxLayout(sectionFrame);
    sliceRadioButton = new QRadioButton(tr("Slice"), sectionFrame);
    sliceRadioButton->setObjectName(QStringLiteral("sliceRadioButton"));
    sliceRadioButton->setToolTip(
        tr("This style defaults to slicing the specified thickness off the front of the model"));
    // Slicing off a thickness is the starting style; the group below then allows one of the two at
    // a time.
    sliceRadioButton->setChecked(true);
    sectionRadioButton = new QRadioButton(tr("Bisect"), sectionFrame);
    sectionRadioButton->setObjectName(QStringLiteral("sectionRadioButton"));
    sectionRadioButton->setToolTip(tr("This style defaults to slicing the model into two equal halves"));
    sh->addWidget(sliceRadioButton);
    sh->addWidget(sectionRadioButton);
    // The group belongs to the dialog but does not own the radio buttons, which stay children of
    // their box. They are added without an id, so Qt assigns negative ones; compare button
    // pointers rather than expecting 0 and 1.
    sectionButtonGroup = new QButtonGroup(this);
    sectionButtonGroup->addButton(sliceRadioButton);
    sectionButtonGroup->addButton(sectionRadioButton);
    cut->addWidget(sectionFrame);
    visibilityFrame = new QGroupBox(tr("Visibility"), Adjust);
    visibilityFrame->setObjectName(QStringLiteral("visibilityButtonGroup"));
    visibilityFrame->setToolTip(tr("Toggle visibility of reference structures"));
    auto* vv = new QVBoxLayout(visibilityFrame);
    showPlaneCheckBox = new QCheckBox(tr("Slice Plane"), visibilityFrame);
    showPlaneCheckBox->setObjectName(QStringLiteral("showPlaneCheckBox"));
    showPlaneCheckBox->setToolTip(tr("Plane that slices through model"));
    // Of the three reference structures just the slice plane starts checked; the reference plane
    // and the vertical axis start off.
    showPlaneCheckBox->setChecked(true);
    showBaseCheckBox = new QCheckBox(tr("Reference Plane"), visibilityFrame);
    showBaseCheckBox->setObjectName(QStringLiteral("showBaseCheckBox"));
    showBaseCheckBox->setToolTip(tr("Circular plane the model rests on."));
    showAxesCheckBox = new QCheckBox(tr("Vertical Axis"), visibilityFrame);
    showAxesCheckBox->setObjectName(QStringLiteral("showAxesCheckBox"));
    vv->addWidget(showPlaneCheckBox);
    vv->addWidget(showBaseCheckBox);
    vv->addWidget(showAxesCheckBox);
    auto* colorRow = new QHBoxLayout;
    colorRow->addWidget(new QLabel(tr("Colorize@"), visibilityFrame));
    showUndercutComboBox = undercutBox(visibilityFrame, "showUndercutComboBox");
    colorRow->addWidget(showUndercutComboBox);
    vv->addLayout(colorRow);
    cut->addWidget(visibilityFrame);
    // The text given here is a starting value. Outside car mode, showSize() replaces it with the
    // same message it puts in errorLabel, or with an empty text when the scales are accepted.
    errorLabel2 = new QLabel(tr("Plane Z Too High to carve back side"), Adjust);
    errorLabel2->setObjectName(QStringLiteral("errorLabel2"));
    cut->addWidget(errorLabel2);
    arow->addLayout(cut);
    pages->addWidget(Adjust);

    // The car's confirm page (its board view belongs to the car import).
    Confirm = new QWidget;
    // This page joins the stack even when the wizard is used for an STL import, so the page after
    // it keeps its index in both cases.
    Confirm->setObjectName(QStringLiteral("Confirm"));
    auto* cl2 = new QVBoxLayout(Confirm);
    viewAreaConfirm = viewArea(Confirm, "viewAreaConfirm", 300);
    cl2->addWidget(viewAreaConfirm, 1);
    auto* crow2 = new QHBoxLayout;
    // Equal stretches on both sides centre the tool row under the view.
    crow2->addStretch();
    crow2->addWidget(cameraBox(Confirm, "Confirm", false, QBoxLayout::LeftToRight, &pointerToolButtonConfirm,
                               &rotateToolButtonConfirm, &panToolButtonConfirm, &zoomToolButtonConfirm));
    crow2->addStretch();
    cl2->addLayout(crow2);
    pages->addWidget(Confirm);

    // The last page of the STL import.
    ConfirmImport = new QWidget;
    ConfirmImport->setObjectName(QStringLiteral("ConfirmImport"));
    auto* ci = new QVBoxLayout(ConfirmImport);
    auto* split4 = new QSplitter(Qt::Horizontal, ConfirmImport);
    split4->setObjectName(QStringLiteral("splitter4"));
    stlViewAreaConfirmImport = viewArea(split4, "stlViewAreaConfirmImport", 260);
    exportListView = new QTreeWidget(split4);
    exportListView->setObjectName(QStringLiteral("exportListView"));
    exportListView->setMaximumWidth(250);
    // The second column has an empty header and so shows its content without a caption. With the
    // root decoration off, the tree looks like a flat list.
    exportListView->setColumnCount(2);
    exportListView->setHeaderLabels({tr("Pattern"), QString()});
    exportListView->setRootIsDecorated(false);
    split4->addWidget(stlViewAreaConfirmImport);
    split4->addWidget(exportListView);
    // As on the slicing page, index 0 is the view, and the pattern list is limited to 250 pixels.
    split4->setStretchFactor(0, 1);
    ci->addWidget(split4, 1);
    auto* crow = new QHBoxLayout;
    crow->addStretch();
    // The true argument selects the lower case captions, so this page shows "ptr" and "rot" where
    // the others show "Ptr" and "Rot".
    crow->addWidget(cameraBox(ConfirmImport, "ConfirmImport", true, QBoxLayout::LeftToRight,
                              &pointerToolButtonConfirmImport, &rotateToolButtonConfirmImport,
                              &panToolButtonConfirmImport, &zoomToolButtonConfirmImport));
    auto* modeBox = new QGroupBox(tr("Save Mode"), ConfirmImport);
    // The object name goes to the visible box here as well; the member saveModeButtonGroup is the
    // invisible group that makes the three modes exclusive.
    modeBox->setObjectName(QStringLiteral("saveModeButtonGroup"));
    auto* mv = new QVBoxLayout(modeBox);
    stlFileRadioButton = new QRadioButton(tr("STL"), modeBox);
    stlFileRadioButton->setObjectName(QStringLiteral("stlFileRadioButton"));
    favoritesRadioButton = new QRadioButton(tr("Favorites"), modeBox);
    favoritesRadioButton->setObjectName(QStringLiteral("favoritesRadioButton"));
    // Favorites is the save mode chosen until the user picks another one.
    favoritesRadioButton->setChecked(true);
    patternRadioButton = new QRadioButton(tr("Pattern"), modeBox);
    patternRadioButton->setObjectName(QStringLiteral("patternRadioButton"));
    saveModeButtonGroup = new QButtonGroup(this);
    for (QRadioButton* r : {stlFileRadioButton, favoritesRadioButton, patternRadioButton}) {
        mv->addWidget(r);
        saveModeButtonGroup->addButton(r);
    }
    crow->addStretch();
    crow->addWidget(modeBox);
    auto* saveBox = new QGroupBox(tr("Save Location"), ConfirmImport);
    saveBox->setObjectName(QStringLiteral("saveGroupBox"));
    auto* sbl = new QHBoxLayout(saveBox);
    catLineEdit = edit(saveBox, "catLineEdit");
    catLineEdit->setMinimumWidth(300);
    browseToolButton = tool(saveBox, "browseToolButton", "Browse", nullptr);
    browseToolButton->setMinimumHeight(32);
    sbl->addWidget(catLineEdit);
    sbl->addWidget(browseToolButton);
    crow->addWidget(saveBox);
    crow->addStretch();
    patternOptionsButtonGroup = new QGroupBox(tr("Pattern Options"), ConfirmImport);
    // Here the member really is the box, unlike the two members above with similar names, so
    // hiding or disabling it acts on the controls inside.
    patternOptionsButtonGroup->setObjectName(QStringLiteral("patternOptionsButtonGroup"));
    auto* pov = new QVBoxLayout(patternOptionsButtonGroup);
    auto* po = new QHBoxLayout;
    pov->addLayout(po);
    // The rows keep the order in which they were added to the column, so po with its two buttons
    // stands above po2, although po2 is filled first.
    auto* po2 = new QHBoxLayout;
    pov->addLayout(po2);
    po2->addWidget(new QLabel(tr("Colorize@"), patternOptionsButtonGroup));
    showUndercutComboBoxConfirm = undercutBox(patternOptionsButtonGroup, "showUndercutComboBoxConfirm");
    po2->addWidget(showUndercutComboBoxConfirm);
    fullDepthToolButton = tool(patternOptionsButtonGroup, "fullDepthToolButton", "Full", "Carve to full depth",
                               QSize(40, 40));
    fullDepthToolButton->setCheckable(true);
    // Full depth is on at the start; flip beside it is a plain button and keeps no checked state.
    fullDepthToolButton->setChecked(true);
    flipSliceToolButton = tool(patternOptionsButtonGroup, "flipSliceToolButton", "Flip", "Flip Slice", QSize(40, 40));
    po->addWidget(fullDepthToolButton);
    po->addWidget(flipSliceToolButton);
    crow->addWidget(patternOptionsButtonGroup);
    ci->addLayout(crow);
    pages->addWidget(ConfirmImport);

    auto* buttons = new QHBoxLayout;
    // The five row buttons are made without text, which languageChange() supplies. They are
    // children of the dialog and not of a page, so they stay in place when the page changes.
    helpButton = new QPushButton(this);
    helpButton->setObjectName(QStringLiteral("helpButton"));
    backPageButton = new QPushButton(this);
    backPageButton->setObjectName(QStringLiteral("backPageButton"));
    nextButton = new QPushButton(this);
    nextButton->setObjectName(QStringLiteral("nextButton"));
    finishButton = new QPushButton(this);
    finishButton->setObjectName(QStringLiteral("finishButton"));
    cancelButton = new QPushButton(this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    buttons->addWidget(helpButton);
    buttons->addStretch();
    for (QPushButton* b : {backPageButton, nextButton, finishButton, cancelButton}) {
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a line
        // edit would then click one of them. Turning this off, also for Help below, lets the user
        // finish a scale or angle with Enter without leaving the page.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    helpButton->setAutoDefault(false);
    top->addLayout(buttons);
    // Must come after the five buttons exist, since it uses their pointers unchecked.
    languageChange();
    resize(944, 630);
}

// Holds the texts of the window title and the shared button row in one place, so it can be called
// again after the constructor. It creates nothing and may run repeatedly. The texts on the pages
// are set by the constructor.
void VStlImportWizard::languageChange()
{
    setWindowTitle(tr("Stl Import Wizard"));
    // The ampersand marks the Alt shortcut letter, so H, B, N, F and C should stay distinct when a
    // text changes.
    helpButton->setText(tr("&Help"));
    backPageButton->setText(tr("< &Back"));
    nextButton->setText(tr("&Next >"));
    finishButton->setText(tr("&Finish"));
    cancelButton->setText(tr("&Cancel"));
}

} // namespace stl
