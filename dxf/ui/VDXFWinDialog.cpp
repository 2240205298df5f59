/*
 * Builds the widget trees of two dialogs in their constructors and stores the widgets in public
 * members for other code to use. The large dialog holds two frames in one vertical layout: a
 * workspace page with list, drawing view, tool column and bottom buttons, and an empty start frame
 * to be filled from outside. Small helpers create and name the widgets, so each section reads as
 * create, configure, place. Order matters in several places: splitter children and tabs get their
 * index from it, and the tab chain and the final size come last because they need the finished
 * widgets. The only signals connected here are those that accept or reject a dialog.
 */
#include "dxf/ui/VDXFWinDialog.h"

#include "dxf/ui/DXFImportList.h"
#include "foundation/ui/DoubleBox.h"
#include "views/area/ViewArea.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSplitter>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace dxf {

namespace {

// Sets the object name and hands back the same pointer with its own type, so a widget can be
// created, named and assigned in one expression. Names are read as Latin-1. Most are spelled like
// the member that holds the widget, which lets findChild or a style sheet reach it by that name.
template <class W>
W* named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// The style asks for an icon only, but no icon is set here. QToolButton shows its text as long as
// the icon is null, so the short text stands in until one is assigned. With toggle the button
// keeps a checked state; otherwise it is a plain push.
QToolButton* toolButton(QWidget* parent, const char* name, const QString& text, const QString& tip,
                        bool toggle = false)
{
    auto* b = named(new QToolButton(parent), name);
    b->setText(text);
    b->setToolTip(tip);
    b->setCheckable(toggle);
    b->setAutoRaise(false);
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return b;
}

// No validator or input mask is installed, so whoever reads the field has to cope with text that
// is not a number.
QLineEdit* field(QWidget* parent, const char* name, const QString& text)
{
    auto* e = named(new QLineEdit(parent), name);
    e->setText(text);
    return e;
}

QLabel* label(QWidget* parent, const char* name, const QString& text)
{
    return named(new QLabel(text, parent), name);
}

// The display has five digits, so the largest count that fits is 99999.
QLCDNumber* counter(QWidget* parent, const char* name, const QString& tip)
{
    auto* l = named(new QLCDNumber(5, parent), name);
    l->setSegmentStyle(QLCDNumber::Flat);
    l->setToolTip(tip);
    return l;
}

} // namespace

// Creates each widget the class declares, so the pointers are valid once this constructor has
// returned. Ownership goes to the Qt parents, and nothing has to be deleted by hand.
VDXFWinDialog::VDXFWinDialog(QWidget* parent, const char* name) : QDialog(parent)
{
    setObjectName(QString::fromLatin1(name ? name : "VDXFWinDialog"));
    setModal(true);
    // This call replaces the whole set of flags, so Qt::Dialog has to be repeated for the window
    // to stay a dialog. It is made before the window is shown, since changing the flags of a
    // visible widget hides it.
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    setWindowTitle(tr("DXF Dialog"));
    setMinimumSize(835, 630);

    // Passing this to the constructor installs the layout on the dialog. Both frames go into it
    // further down.
    VDXFWinDialogLayout = named(new QVBoxLayout(this), "VDXFWinDialogLayout");
    VDXFWinDialogLayout->setContentsMargins(11, 11, 11, 11);
    VDXFWinDialogLayout->setSpacing(6);

    // ---- the workspace page ----
    _importFrame = named(new QFrame(this), "_importFrame");
    auto* importLayout = new QVBoxLayout(_importFrame);
    importLayout->setContentsMargins(0, 0, 0, 0);
    importLayout->setSpacing(6);

    // Created without a parent; importLayout takes ownership when the row is added to it near the
    // end of the page.
    auto* top = new QHBoxLayout;
    // The splitter takes in its children as they are created with it as parent, without addWidget.
    // The list is therefore index 0 and the view index 1, and the stretch factors and sizes below
    // rely on that order.
    listWinSplitter = named(new QSplitter(Qt::Horizontal, _importFrame), "listWinSplitter");
    dxfImportList = new DXFImportList(listWinSplitter, "dxfImportList");
    dxfImportList->setToolTip(tr("The list of imported DXF items."));
    dxfImportList->setWhatsThis(tr("The list of imported DXF items."));
    dxfViewArea = new ViewArea(listWinSplitter, "dxfViewArea");
    listWinSplitter->setStretchFactor(0, 1);
    listWinSplitter->setStretchFactor(1, 3);
    // The sizes work as proportions when the splitter is not 600 pixels wide: 180 to 420 gives the
    // list 30 percent. The stretch factors then guide how later changes of width are shared.
    listWinSplitter->setSizes({180, 420});
    top->addWidget(listWinSplitter, 1);

    // The column of tools on the right.
    auto* toolsColumn = new QVBoxLayout;
    auto* undoRow = new QHBoxLayout;
    // These buttons, the View group and the tab widget are created as children of _importFrame,
    // but move to the tools widget when toolsColumn is installed on it below.
    undoToolButton = toolButton(_importFrame, "undoToolButton", tr("Undo"), tr("Undo the last action"));
    redoToolButton = toolButton(_importFrame, "redoToolButton", tr("Redo"), tr("Redo the last action"));
    undoRow->addWidget(undoToolButton);
    undoRow->addWidget(redoToolButton);
    undoRow->addStretch();
    toolsColumn->addLayout(undoRow);

    groupBox7_2 = named(new QGroupBox(tr("View"), _importFrame), "groupBox7_2");
    auto* viewGrid = new QGridLayout(groupBox7_2);
    // Exclusive, so checking one of the three tools unchecks the others, and a click on the
    // checked one leaves it checked. The buttons are added without ids, so QButtonGroup gives them
    // negative ones from -2 downwards; compare the button pointers rather than count on 0, 1, 2.
    viewToolButtonGroup = named(new QButtonGroup(groupBox7_2), "viewToolButtonGroup");
    viewToolButtonGroup->setExclusive(true);
    pointerButton = toolButton(groupBox7_2, "pointerButton", tr("Ptr"), tr("Regular pointer tool"), true);
    panButton = toolButton(groupBox7_2, "panButton", tr("Pan"), tr("Pan Tool"), true);
    zoomButton = toolButton(groupBox7_2, "zoomButton", tr("Zoom"), tr("Zoom Tool"), true);
    // An exclusive group does not check a button by itself, so the starting tool has to be chosen
    // here.
    pointerButton->setChecked(true);
    viewToolButtonGroup->addButton(pointerButton);
    viewToolButtonGroup->addButton(panButton);
    viewToolButtonGroup->addButton(zoomButton);
    zoomToolButtonGroup = named(new QButtonGroup(groupBox7_2), "zoomToolButtonGroup");
    // These three are one-off commands and not checkable, so there is no state to keep exclusive.
    // The group serves to handle their clicks in one place.
    zoomToolButtonGroup->setExclusive(false);
    zoomToSelectionButton = toolButton(groupBox7_2, "zoomToSelectionButton", tr("ZTS"), tr("Zoom to all selected shapes"));
    zoomToWindowButton = toolButton(groupBox7_2, "zoomToWindowButton", tr("ZTW"), tr("Zoom to fit everything"));
    zoomToBoardButton = toolButton(groupBox7_2, "zoomToBoardButton", tr("ZTB"), tr("Zoom to selected board"));
    zoomToolButtonGroup->addButton(zoomToSelectionButton);
    zoomToolButtonGroup->addButton(zoomToWindowButton);
    zoomToolButtonGroup->addButton(zoomToBoardButton);
    viewGrid->addWidget(pointerButton, 0, 0);
    viewGrid->addWidget(panButton, 0, 1);
    viewGrid->addWidget(zoomButton, 0, 2);
    viewGrid->addWidget(zoomToSelectionButton, 1, 0);
    viewGrid->addWidget(zoomToWindowButton, 1, 1);
    viewGrid->addWidget(zoomToBoardButton, 1, 2);
    toolsColumn->addWidget(groupBox7_2);

    // The pages get their index from the order of the addTab calls: scale 0, autoconnect 1, edit
    // 2, shapes 3. Inserting a page earlier shifts those after it.
    toolTabWidget = named(new QTabWidget(_importFrame), "toolTabWidget");
    toolTabWidget->setTabPosition(QTabWidget::North);

    // Scaling.
    scale = named(new QWidget(toolTabWidget), "scale");
    auto* scaleLayout = new QVBoxLayout(scale);
    groupBox6 = named(new QGroupBox(tr("Design Units"), scale), "groupBox6");
    auto* g6 = new QVBoxLayout(groupBox6);
    importedUnitsCombo = named(new QComboBox(groupBox6), "importedUnitsCombo");
    // The units stand in the same order here and in previewUnitsCombo, so an index means the same
    // unit in both. The texts are translated and partly differ (centimeters against cm), so they
    // cannot serve as keys.
    importedUnitsCombo->addItems({tr("inches"), tr("centimeters"), tr("millimeters")});
    importedUnitsCombo->setToolTip(tr("Units the file imported was created in"));
    g6->addWidget(importedUnitsCombo);
    scaleLayout->addWidget(groupBox6);
    groupBox7 = named(new QGroupBox(tr("Scale Factor"), scale), "groupBox7");
    auto* g7 = new QVBoxLayout(groupBox7);
    // The field starts at a factor of one, and the maximum length limits only the number of
    // characters, not the value.
    scaleEdit = field(groupBox7, "scaleEdit", QStringLiteral("1.00"));
    scaleEdit->setMaxLength(20);
    g7->addWidget(scaleEdit);
    scaleLayout->addWidget(groupBox7);
    groupBox8 = named(new QGroupBox(tr("Working Units and Size"), scale), "groupBox8");
    auto* g8 = new QGridLayout(groupBox8);
    xScaleTextLabel = label(groupBox8, "xScaleTextLabel", tr("X"));
    yScaleTextLabel = label(groupBox8, "yScaleTextLabel", tr("Y"));
    xWorkingModelSizeEdit = field(groupBox8, "xWorkingModelSizeEdit", QString());
    yWorkingModelSizeEdit = field(groupBox8, "yWorkingModelSizeEdit", QString());
    previewUnitsCombo = named(new QComboBox(groupBox8), "previewUnitsCombo");
    previewUnitsCombo->addItems({tr("inches"), tr("cm"), tr("mm")});
    previewUnitsCombo->setToolTip(tr("Units the pattern is to be exported in"));
    g8->addWidget(xScaleTextLabel, 0, 0);
    g8->addWidget(xWorkingModelSizeEdit, 0, 1);
    g8->addWidget(yScaleTextLabel, 1, 0);
    g8->addWidget(yWorkingModelSizeEdit, 1, 1);
    // Spans both columns, below the two size fields that it gives the unit for.
    g8->addWidget(previewUnitsCombo, 2, 0, 1, 2);
    scaleLayout->addWidget(groupBox8);
    scaleLayout->addStretch();
    toolTabWidget->addTab(scale, tr("Scaling"));

    // Auto connect.
    autoconnect = named(new QWidget(toolTabWidget), "autoconnect");
    auto* acLayout = new QGridLayout(autoconnect);
    autoConnectButton = named(new QPushButton(tr("Apply Auto Connect"), autoconnect), "autoConnectButton");
    autoConnectButton->setToolTip(tr("Auto Connect selected shapes"));
    thresholdSlider = named(new QSlider(Qt::Horizontal, autoconnect), "thresholdSlider");
    // The slider has the same whole-number range and starting value as thresholdDoubleBox below. A
    // change to one of them has to be made in the other as well, or the two will disagree.
    thresholdSlider->setRange(1, 1000);
    thresholdSlider->setValue(125);
    thresholdLabel = label(autoconnect, "thresholdLabel", tr("Threshold:"));
    // Thousandths kept as a whole number, shown and typed as a decimal.
    thresholdDoubleBox = new DoubleBox(autoconnect, "thresholdDoubleBox");
    // With a scalar of 0.001 and three places, the stored 125 appears as 0.125, and the range of 1
    // to 1000 as 0.001 to 1.000. Code that reads the value has to allow for that factor.
    thresholdDoubleBox->init(1, 1000, 1);
    thresholdDoubleBox->setPlaces(3);
    thresholdDoubleBox->setDecimalInput(true);
    thresholdDoubleBox->setScalar(0.001);
    thresholdDoubleBox->setValue(125);
    thresholdUnitLabel = label(autoconnect, "thresholdUnitLabel", tr("Centimeters"));
    itemCntLabel = label(autoconnect, "itemCntLabel", tr("Selected"));
    itemCntLabel->setAlignment(Qt::AlignCenter);
    itemCntlCD = counter(autoconnect, "itemCntlCD", tr("Number of shapes selected"));
    closedCntLabel = label(autoconnect, "closedCntLabel", tr("Closed"));
    closedCntlCD = counter(autoconnect, "closedCntlCD", tr("Number of closed shapes selected"));
    acLayout->addWidget(autoConnectButton, 0, 0, 1, 3);
    acLayout->addWidget(thresholdLabel, 1, 0);
    acLayout->addWidget(thresholdDoubleBox, 1, 1);
    acLayout->addWidget(thresholdUnitLabel, 1, 2);
    acLayout->addWidget(thresholdSlider, 2, 0, 1, 3);
    acLayout->addWidget(itemCntLabel, 3, 0);
    acLayout->addWidget(itemCntlCD, 3, 1);
    acLayout->addWidget(closedCntLabel, 4, 0);
    acLayout->addWidget(closedCntlCD, 4, 1);
    // The empty row 5 takes the spare height, which keeps the rows above together at the top.
    acLayout->setRowStretch(5, 1);
    toolTabWidget->addTab(autoconnect, tr("Auto Connect"));

    // Boards.
    edit = named(new QWidget(toolTabWidget), "edit");
    auto* editLayout = new QVBoxLayout(edit);
    auto* modeRow = new QHBoxLayout;
    addBoardButton = toolButton(edit, "addBoardButton", tr("Add\nBoard"), tr("Toggle Board mode"), true);
    // The button is checked before any connection is made in this constructor, so a slot connected
    // later to its toggled signal is not told of this first state.
    addBoardButton->setChecked(true);
    // This has no visible effect until an icon is assigned; it then sets the size the icon is
    // drawn at.
    addBoardButton->setIconSize(QSize(64, 64));
    autoMoveCheckBox = named(new QCheckBox(tr("Auto Move"), edit), "autoMoveCheckBox");
    autoMoveCheckBox->setToolTip(tr("Automatically move selected shapes to new board on creation"));
    modeRow->addWidget(addBoardButton);
    modeRow->addWidget(autoMoveCheckBox);
    modeRow->addStretch();
    editLayout->addLayout(modeRow);
    boardFrame = named(new QGroupBox(tr("New Board Dimensions"), edit), "boardFrame");
    // Each of the two rows reads as a sum across seven columns: name, work area, "+ 2 x", margin,
    // "=", total, unit. A length of 10 with a margin of 1 thus stands for a total of 12. Only the
    // fields are laid out here; the arithmetic is not done in this constructor.
    auto* bf = new QGridLayout(boardFrame);
    prevBoardButton = toolButton(boardFrame, "prevBoardButton", tr("Up"), tr("Previous Board"));
    nextBoardButton = toolButton(boardFrame, "nextBoardButton", tr("Down"), tr("Next Board"));
    textLabel5 = label(boardFrame, "textLabel5", tr("Work Area"));
    textLabel6 = label(boardFrame, "textLabel6", tr("Margin"));
    textLabel7 = label(boardFrame, "textLabel7", tr("Total Size"));
    lengthLabel = label(boardFrame, "lengthLabel", tr("Length:"));
    widthLabel = label(boardFrame, "widthLabel", tr("Width:"));
    textLabel2 = label(boardFrame, "textLabel2", tr("+ 2 x"));
    textLabel1 = label(boardFrame, "textLabel1", tr("+ 2 x"));
    textLabel3 = label(boardFrame, "textLabel3", tr("="));
    textLabel4 = label(boardFrame, "textLabel4", tr("="));
    lengthLineEdit = field(boardFrame, "lengthLineEdit", QStringLiteral("0.0"));
    widthLineEdit = field(boardFrame, "widthLineEdit", QStringLiteral("0.0"));
    horizontalMarginLineEdit = field(boardFrame, "horizontalMarginLineEdit", QStringLiteral("0.0"));
    verticalMarginLineEdit = field(boardFrame, "verticalMarginLineEdit", QStringLiteral("0.0"));
    totalLengthLineEdit = field(boardFrame, "totalLengthLineEdit", QStringLiteral("0.0"));
    totalWidthLineEdit = field(boardFrame, "totalWidthLineEdit", QStringLiteral("0.0"));
    boardLengthLabel = label(boardFrame, "boardLengthLabel", tr("in"));
    boardWidthLabel = label(boardFrame, "boardWidthLabel", tr("in"));
    auto* stepRow = new QHBoxLayout;
    stepRow->addWidget(prevBoardButton);
    stepRow->addWidget(nextBoardButton);
    stepRow->addStretch();
    // The step buttons span all seven columns, so their width does not stretch the name column.
    bf->addLayout(stepRow, 0, 0, 1, 7);
    bf->addWidget(textLabel5, 1, 1);
    bf->addWidget(textLabel6, 1, 3);
    bf->addWidget(textLabel7, 1, 5);
    bf->addWidget(lengthLabel, 2, 0);
    bf->addWidget(lengthLineEdit, 2, 1);
    bf->addWidget(textLabel2, 2, 2);
    // The horizontal margin belongs to the length row and the vertical margin to the width row.
    // The "+ 2 x" says that the margin counts on both sides.
    bf->addWidget(horizontalMarginLineEdit, 2, 3);
    bf->addWidget(textLabel3, 2, 4);
    bf->addWidget(totalLengthLineEdit, 2, 5);
    bf->addWidget(boardLengthLabel, 2, 6);
    bf->addWidget(widthLabel, 3, 0);
    bf->addWidget(widthLineEdit, 3, 1);
    bf->addWidget(textLabel1, 3, 2);
    bf->addWidget(verticalMarginLineEdit, 3, 3);
    bf->addWidget(textLabel4, 3, 4);
    bf->addWidget(totalWidthLineEdit, 3, 5);
    bf->addWidget(boardWidthLabel, 3, 6);
    editLayout->addWidget(boardFrame);
    auto* boardButtons = new QHBoxLayout;
    cloneBoardButton = toolButton(edit, "cloneBoardButton", tr("Clone"), tr("Clone selected board"));
    applyBoardButton = named(new QPushButton(tr("&Add New Board"), edit), "applyBoardButton");
    applyBoardButton->setToolTip(tr("Confirm Add/Edit Board operation"));
    // A push button in a dialog is auto-default unless told otherwise, and would take over the
    // default role from okButton when it gets the focus. This keeps that role where it is.
    applyBoardButton->setAutoDefault(false);
    deleteBoardButton = toolButton(edit, "deleteBoardButton", tr("Del"), tr("Delete selected board"));
    boardButtons->addWidget(cloneBoardButton);
    boardButtons->addWidget(applyBoardButton);
    boardButtons->addWidget(deleteBoardButton);
    editLayout->addLayout(boardButtons);
    editLayout->addStretch();
    toolTabWidget->addTab(edit, tr("Boards"));

    // Shapes.
    shapes = named(new QWidget(toolTabWidget), "shapes");
    auto* shapesLayout = new QGridLayout(shapes);
    flipHorizontalButton = toolButton(shapes, "flipHorizontalButton", tr("FlipH"), tr("Flip selected shapes Horizontally"));
    flipVerticalButton = toolButton(shapes, "flipVerticalButton", tr("FlipV"), tr("Flip selected shapes Vertically"));
    // Of the four buttons on this page only this one is checkable, as it stands for a mode that
    // stays on; the others act once per click.
    rotateButton = toolButton(shapes, "rotateButton", tr("Rotate"), tr("Toggle Rotation Mode"), true);
    splitButton = toolButton(shapes, "splitButton", tr("Split"), tr("Split Across Boards"));
    shapesLayout->addWidget(flipHorizontalButton, 0, 0);
    shapesLayout->addWidget(flipVerticalButton, 0, 1);
    shapesLayout->addWidget(rotateButton, 1, 0);
    shapesLayout->addWidget(splitButton, 1, 1);
    shapesLayout->setRowStretch(2, 1);
    toolTabWidget->addTab(shapes, tr("Shapes"));
    toolsColumn->addWidget(toolTabWidget, 1);
    auto* tools = new QWidget(_importFrame);
    // Installing the layout moves the widgets already placed in it under tools, which is why they
    // could be created before tools existed.
    tools->setLayout(toolsColumn);
    toolsColumn->setContentsMargins(0, 0, 0, 0);
    // The column stops at 360 pixels, so on a wide window the extra room goes to the splitter,
    // which was added with a stretch of 1.
    tools->setMaximumWidth(360);
    top->addWidget(tools);
    importLayout->addLayout(top, 1);

    auto* bottom = new QHBoxLayout;
    // The size in this text is only a sample to fill the label until a real one is set. The
    // stretch given to the label below pushes the buttons to the right edge.
    selectedSizeLabel = label(_importFrame, "selectedSizeLabel", tr("Selected Size: 500 by 500 centimeters"));
    okButton = named(new QPushButton(tr("&Finish"), _importFrame), "okButton");
    okButton->setToolTip(tr("Export to Vedaravi"));
    saveButton = named(new QPushButton(tr("&Save"), _importFrame), "saveButton");
    saveButton->setWhatsThis(tr("Save work session"));
    cancelButton = named(new QPushButton(tr("&Cancel"), _importFrame), "cancelButton");
    cancelButton->setToolTip(tr("Exit back to Vedaravi"));
    // Like applyBoardButton, these two must not become the default button when they are given the
    // focus.
    for (QPushButton* b : {saveButton, cancelButton})
        b->setAutoDefault(false);
    bottom->addWidget(selectedSizeLabel, 1);
    bottom->addWidget(okButton);
    bottom->addWidget(saveButton);
    bottom->addWidget(cancelButton);
    importLayout->addLayout(bottom);
    VDXFWinDialogLayout->addWidget(_importFrame);

    // ---- the start page's frame ----
    _splashFrame = named(new QFrame(this), "_splashFrame");
    splashFrameLayout = named(new QVBoxLayout(_splashFrame), "splashFrameLayout");
    splashFrameLayout->setContentsMargins(0, 0, 0, 0);
    splashFrameLayout->setSpacing(6);
    VDXFWinDialogLayout->addWidget(_splashFrame);

    // Return in a line edit that does not consume the key presses this button, and so accepts the
    // dialog.
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    // Each call puts its second widget right after the first, so the pairs must form an unbroken
    // chain in this order. On the board page the chain follows the rows: length, its margin, its
    // total, and then the same for the width.
    setTabOrder(dxfImportList, toolTabWidget);
    setTabOrder(toolTabWidget, autoMoveCheckBox);
    setTabOrder(autoMoveCheckBox, lengthLineEdit);
    setTabOrder(lengthLineEdit, horizontalMarginLineEdit);
    setTabOrder(horizontalMarginLineEdit, totalLengthLineEdit);
    setTabOrder(totalLengthLineEdit, widthLineEdit);
    setTabOrder(widthLineEdit, verticalMarginLineEdit);
    setTabOrder(verticalMarginLineEdit, totalWidthLineEdit);
    setTabOrder(totalWidthLineEdit, applyBoardButton);
    setTabOrder(applyBoardButton, okButton);
    setTabOrder(okButton, saveButton);
    setTabOrder(saveButton, cancelButton);
    setTabOrder(cancelButton, autoConnectButton);
    setTabOrder(autoConnectButton, thresholdSlider);
    setTabOrder(thresholdSlider, importedUnitsCombo);
    setTabOrder(importedUnitsCombo, scaleEdit);
    setTabOrder(scaleEdit, xWorkingModelSizeEdit);
    setTabOrder(xWorkingModelSizeEdit, yWorkingModelSizeEdit);
    setTabOrder(yWorkingModelSizeEdit, previewUnitsCombo);

    // Done last, because the size hint depends on the filled layouts. Each dimension takes the
    // larger value: a hint of 900 by 600 gives a window of 900 by 630.
    resize(minimumSizeHint().expandedTo(QSize(835, 630)));
}

// Builds a read-only text box above a row of buttons; the caller puts the message into textEdit1.
// Whether the dialog blocks other windows when opened with show() is up to the modal argument.
DXFImportInfoDialog::DXFImportInfoDialog(QWidget* parent, const char* name, bool modal) : QDialog(parent)
{
    setObjectName(QString::fromLatin1(name ? name : "DXFImportInfoDialog"));
    setModal(modal);
    setSizeGripEnabled(true);
    setMinimumSize(511, 282);
    setWindowTitle(tr("DXF Import Information"));
    setToolTip(tr("DXF Import Information"));
    setWhatsThis(tr("DXF Import Information"));
    auto* layout = new QVBoxLayout(this);
    textEdit1 = named(new QTextEdit(this), "textEdit1");
    textEdit1->setReadOnly(true);
    textEdit1->setToolTip(tr("DXF Import Information"));
    textEdit1->setWhatsThis(tr("DXF Import Information"));
    layout->addWidget(textEdit1);
    auto* row = new QHBoxLayout;
    buttonHelp = named(new QPushButton(tr("&Help"), this), "buttonHelp");
    // This replaces the Alt+H shortcut that came from the "&Help" text. A later setText would set
    // the shortcut from its text again and so drop F1.
    buttonHelp->setShortcut(QKeySequence(Qt::Key_F1));
    buttonOk = named(new QPushButton(tr("&OK"), this), "buttonOk");
    buttonOk->setDefault(true);
    buttonCancel = named(new QPushButton(tr("&Cancel"), this), "buttonCancel");
    row->addWidget(buttonHelp);
    // The stretch keeps Help at the left edge and the other two buttons at the right.
    row->addStretch();
    row->addWidget(buttonOk);
    row->addWidget(buttonCancel);
    layout->addLayout(row);
    connect(buttonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

} // namespace dxf
