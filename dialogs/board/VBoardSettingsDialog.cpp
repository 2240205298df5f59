/*
 * Builds the board settings form in its constructor: three tab pages with size rows, texture and
 * finish choices and a bit choice, above a row of buttons. The widgets are created without text
 * and languageChange() then fills in the captions, so the constructor calls it once the widgets
 * exist and before it works out the window's size. The form neither loads nor reads board values;
 * its widgets are public members through which other code does that.
 */
#include "dialogs/board/VBoardSettingsDialog.h"
#include "foundation/ui/FormParts.h"
#include "foundation/ui/LengthField.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using formparts::make;

namespace {

// One row of a size frame: label, field and unit.
QLineEdit* sizeRow(QGridLayout* grid, int row, QWidget* parent, QLabel** label, const char* labelName,
                   const char* boxName, QLabel** units, const char* unitsName)
{
    *label = make<QLabel>(parent, labelName);
    // The label and unit label go back through pointers because languageChange() sets their texts
    // later; the field is the return value.
    QLineEdit* box = lengthField::create(parent, boxName);
    box->setMinimumWidth(100);
    box->setMaximumHeight(30);
    *units = make<QLabel>(parent, unitsName);
    grid->addWidget(*label, row, 0);
    grid->addWidget(box, row, 1);
    grid->addWidget(*units, row, 2);
    return box;
}

// Being checkable lets an exclusive button group keep one of these pressed. The 60-pixel icon in a
// 64-pixel button leaves a border of 2 pixels on each side.
QToolButton* textureButton(QWidget* parent, const char* name)
{
    auto* b = make<QToolButton>(parent, name);
    b->setCheckable(true);
    b->setFixedSize(64, 64);
    b->setIconSize(QSize(60, 60));
    b->setAutoFillBackground(true);
    // The palette is copied, changed and set back, so the button colour turns white while the
    // other colour roles stay as they were.
    QPalette pal = b->palette();
    pal.setColor(QPalette::Button, Qt::white);
    b->setPalette(pal);
    return b;
}

} // namespace

VBoardSettingsDialog::VBoardSettingsDialog(QWidget* parent, const char* name, bool modal, Qt::WindowFlags fl)
    : QDialog(parent, fl)
{
    VBoardSettingsDialogLayout = formparts::setUp(this, name, "VBoardSettingsDialog", modal, false);
    tabWidget2 = make<QTabWidget>(this, "tabWidget2");

    // Dimensions: a flat board's frame and a rotary piece's frame.
    tab = make<QWidget>(tabWidget2, "tab");
    auto* tabLayout = new QVBoxLayout(tab);
    boardFrame = make<QFrame>(tab, "boardFrame");
    auto* bg = new QGridLayout(boardFrame);
    // The member names and the captions differ: languageChange() labels widthBox "Length:",
    // heightBox "Width:" and depthBox "Thickness:". Go by the caption when reading or filling
    // these fields.
    widthBox = sizeRow(bg, 0, boardFrame, &widthLabel, "widthLabel", "widthBox", &unitsLabel1, "unitsLabel1");
    heightBox =
        sizeRow(bg, 1, boardFrame, &heightLabel, "heightLabel", "heightBox", &unitsLabel2, "unitsLabel2");
    depthBox = sizeRow(bg, 2, boardFrame, &depthLabel, "depthLabel", "depthBox", &unitsLabel3, "unitsLabel3");
    // This frame shares the page with boardFrame, and the form itself hides neither of them.
    rotaryFrame = make<QFrame>(tab, "rotaryFrame");
    auto* rg = new QGridLayout(rotaryFrame);
    lengthBox =
        sizeRow(rg, 0, rotaryFrame, &lengthLabel, "lengthLabel", "lengthBox", &unitsLabel6, "unitsLabel6");
    diameterBox = sizeRow(rg, 1, rotaryFrame, &diameterLabel, "diameterLabel", "diameterBox", &unitsLabel5,
                          "unitsLabel5");
    partOffBox =
        sizeRow(rg, 2, rotaryFrame, &partOffLabel, "partOffLabel", "partOffBox", &unitsLabel7, "unitsLabel7");
    tabLayout->addWidget(boardFrame);
    tabLayout->addWidget(rotaryFrame);
    tabLayout->addStretch(1);
    tabWidget2->addTab(tab, QString());

    // Stain/Finish: the two texture buttons with their thicknesses, the
    // texture grid's panel, the finish and "Set as default".
    tab_2 = make<QWidget>(tabWidget2, "tab_2");
    auto* finishGrid = new QGridLayout(tab_2);
    buttonGroup1 = make<QWidget>(tab_2, "buttonGroup1");
    auto* bgl = new QGridLayout(buttonGroup1);
    bgl->setContentsMargins(0, 0, 0, 0);
    // buttonGroup is the invisible object that keeps one texture button on at a time; buttonGroup1
    // is the widget that holds the buttons on screen.
    buttonGroup = new QButtonGroup(buttonGroup1);
    buttonGroup->setExclusive(true);
    surfaceButton = textureButton(buttonGroup1, "surfaceButton");
    // Turned on before it joins the group, so the group has a checked button from the start and
    // checkedId() gives 0, the surface.
    surfaceButton->setChecked(true);
    coreButton = textureButton(buttonGroup1, "coreButton");
    buttonGroup->addButton(surfaceButton, 0);
    buttonGroup->addButton(coreButton, 1);
    textLabel1 = make<QLabel>(buttonGroup1, "textLabel1");
    skinThicknessBox = lengthField::create(buttonGroup1, "skinThicknessBox");
    unitsLabel4 = make<QLabel>(buttonGroup1, "unitsLabel4");
    textLabel2 = make<QLabel>(buttonGroup1, "textLabel2");
    coreThicknessBox = lengthField::create(buttonGroup1, "coreThicknessBox");
    unitsLabel8 = make<QLabel>(buttonGroup1, "unitsLabel8");
    for (QLineEdit* e : {skinThicknessBox, coreThicknessBox})
        e->setMaximumWidth(80);
    // Each texture button spans two rows, with its caption in the upper one and its thickness and
    // unit in the lower: rows 0 and 1 for the surface, 2 and 3 for the core.
    bgl->addWidget(surfaceButton, 0, 0, 2, 1);
    bgl->addWidget(textLabel1, 0, 1, 1, 2);
    bgl->addWidget(skinThicknessBox, 1, 1);
    bgl->addWidget(unitsLabel4, 1, 2);
    bgl->addWidget(coreButton, 2, 0, 2, 1);
    bgl->addWidget(textLabel2, 2, 1, 1, 2);
    bgl->addWidget(coreThicknessBox, 3, 1);
    bgl->addWidget(unitsLabel8, 3, 2);
    imgFrame = make<QFrame>(tab_2, "imgFrame");
    imgFrame->setFrameShape(QFrame::Panel);
    imgFrame->setFrameShadow(QFrame::Sunken);
    // Keeps at least 256 by 128 pixels inside the frame's border; with a frame width of 1 the
    // minimum is 258 by 130. The width depends on the frame's shape, so the shape has to be set
    // first.
    imgFrame->setMinimumSize(256 + 2 * imgFrame->frameWidth(), 128 + 2 * imgFrame->frameWidth());
    auto* imgLayout = new QVBoxLayout(imgFrame);
    imgLayout->setContentsMargins(imgFrame->frameWidth(), imgFrame->frameWidth(), imgFrame->frameWidth(),
                                  imgFrame->frameWidth());
    line1 = make<QFrame>(tab_2, "line1");
    line1->setFrameShape(QFrame::HLine);
    line1->setFrameShadow(QFrame::Sunken);
    groupBox2 = make<QGroupBox>(tab_2, "groupBox2");
    auto* gbl = new QHBoxLayout(groupBox2);
    finishComboBox = make<QComboBox>(groupBox2, "finishComboBox");
    // The three empty items must exist before languageChange() runs, since setItemText() changes
    // an item but does not add one.
    for (int i = 0; i < 3; ++i)
        finishComboBox->addItem(QString());
    gbl->addWidget(finishComboBox);
    gbl->addStretch(1);
    defaultCheckBox = make<QCheckBox>(tab_2, "defaultCheckBox");
    finishGrid->addWidget(buttonGroup1, 0, 0);
    finishGrid->addWidget(imgFrame, 0, 1);
    finishGrid->addWidget(line1, 1, 0, 1, 2);
    finishGrid->addWidget(groupBox2, 2, 0, 1, 2);
    finishGrid->addWidget(defaultCheckBox, 3, 0, 1, 2);
    // Extra width goes to the column of imgFrame, while the texture buttons keep to the width they
    // need.
    finishGrid->setColumnStretch(1, 1);
    tabWidget2->addTab(tab_2, QString());

    // Pattern Bit.
    TabPage = make<QWidget>(tabWidget2, "TabPage");
    auto* pl = new QVBoxLayout(TabPage);
    textLabel1_4 = make<QLabel>(TabPage, "textLabel1_4");
    textLabel1_2 = make<QLabel>(TabPage, "textLabel1_2");
    // The list of bits starts empty, as the form adds no items to it.
    patBitBox = make<QComboBox>(TabPage, "patBitBox");
    auto* row = new QHBoxLayout();
    row->addWidget(textLabel1_2);
    row->addWidget(patBitBox, 1);
    pl->addWidget(textLabel1_4);
    pl->addLayout(row);
    pl->addStretch(1);
    tabWidget2->addTab(TabPage, QString());

    VBoardSettingsDialogLayout->addWidget(tabWidget2, 1);
    buttonLayout = formparts::buttonRow(this, &buttonHelp, &buttonOk, &buttonCancel);
    VBoardSettingsDialogLayout->addLayout(buttonLayout);

    // A virtual call in a constructor runs this class's version, so an override in a derived class
    // is not reached here and has to be called separately.
    languageChange();
    // Comes after the captions are set, because the minimum size depends on their length. A hint
    // of 520 by 360, for instance, gives a window of 520 by 379.
    resize(QSize(500, 379).expandedTo(minimumSizeHint()));
    formparts::tabOrder(
        {tabWidget2, widthBox, heightBox, depthBox, patBitBox, finishComboBox, buttonHelp, buttonOk, buttonCancel});
    // Cancel is the one button this constructor connects; it makes no connection for OK or Help.
    connect(buttonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

VBoardSettingsDialog::~VBoardSettingsDialog() = default;

// Can be called again to retranslate the form, as it changes texts only and leaves field values
// and selections alone.
void VBoardSettingsDialog::languageChange()
{
    setWindowTitle(tr("Board Settings"));
    // The tabs are addressed by number, so these indexes must follow the order of the addTab()
    // calls in the constructor.
    tabWidget2->setTabText(0, tr("Dimensions"));
    tabWidget2->setTabText(1, tr("Stain/Finish"));
    tabWidget2->setTabText(2, tr("Pattern Bit"));
    widthLabel->setText(tr("Length:"));
    heightLabel->setText(tr("Width:"));
    depthLabel->setText(tr("Thickness:"));
    lengthLabel->setText(tr("Length:"));
    diameterLabel->setText(tr("Diameter:"));
    partOffLabel->setText(tr("Part-Off Dia:"));
    // A later call writes this unit over whatever text the eight labels show by then, so code that
    // changes the units has to set them again afterwards.
    for (QLabel* l : {unitsLabel1, unitsLabel2, unitsLabel3, unitsLabel4, unitsLabel5, unitsLabel6, unitsLabel7,
                      unitsLabel8})
        l->setText(tr("in"));
    surfaceButton->setText(tr("S"));
    coreButton->setText(tr("C"));
    textLabel1->setText(tr("Skin thickness"));
    textLabel2->setText(tr("Core thickness"));
    groupBox2->setTitle(tr("Wood Finish:"));
    // The position in the list identifies the finish: 0 is flat, 1 semi gloss and 2 high gloss.
    // Reordering these changes what a given index means.
    finishComboBox->setItemText(0, tr("Flat"));
    finishComboBox->setItemText(1, tr("Semi Gloss"));
    finishComboBox->setItemText(2, tr("High Gloss"));
    defaultCheckBox->setText(tr("Set as default"));
    textLabel1_4->setText(tr("This selection determines which bit is used to carve\nall relief patterns on the "
                             "board.  Wider or flatter bits\nwill remove more area, thereby distorting all "
                             "patterns.\nWe strongly recommend keeping this set to the 1/16\"\ncarving bit "
                             "unless you are attempting a special effect."));
    textLabel1_2->setText(tr("Select Pattern Bit:"));
    buttonHelp->setText(tr("&Help"));
    // Must follow setText(), which replaces the shortcut with the one its ampersand implies; in
    // the other order F1 would be lost.
    buttonHelp->setShortcut(QKeySequence(tr("F1")));
    buttonOk->setText(tr("&OK"));
    buttonCancel->setText(tr("&Cancel"));
}
