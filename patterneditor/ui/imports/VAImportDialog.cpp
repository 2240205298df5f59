/*
 * Builds the two pages of the import wizard and writes their texts, leaving the behaviour to the
 * class derived from it. The constructor creates and lays out the crop page, then the page with
 * size, options and preview, and calls languageChange once the widgets exist. The widgets stay in
 * members and carry object names, so other code can reach them. Apart from the F1 shortcut no
 * signal is connected here. The pages hold a completeness flag and tell the wizard when it
 * changes.
 */
#include "patterneditor/ui/imports/VAImportDialog.h"

#include "patterneditor/ui/crop/ImageEdit.h"
#include "views/area/ViewArea.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QVBoxLayout>

// The flag is stored before the signal goes out, because the wizard answers completeChanged at
// once by asking the page whether it is complete and setting its buttons to match. An unchanged
// value returns early, so callers may repeat a call freely without signalling again.
void ImportWizardPage::setComplete(bool complete)
{
    if (complete == m_complete)
        return;
    m_complete = complete;
    emit completeChanged();
}

namespace {

// The parent owns the button, so the caller needs only a plain pointer. Auto-default is still on
// when it returns; the callers below switch it off themselves.
QPushButton* smallButton(QWidget* parent, const char* name)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setFixedSize(22, 22);
    return b;
}

QLineEdit* sizeEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    // The limit also holds for text set by code: QLineEdit cuts anything longer than 20
    // characters.
    e->setMaxLength(20);
    // Wide enough for every size the wizard fills in (four figures, as
    // "0.5625" or "12.35"): squeezed beside the lock button, a field showed
    // only the end of its text ("1.563" as ".563").
    const QFontMetrics fm(e->font());
    // Room for the sample text plus two average characters for the cursor and margins, and 8
    // pixels for the frame. If the sample measures 46 pixels and an average character 6, the
    // minimum is 46 + 12 + 8 = 66. It is measured once, from the font the field has when it is
    // created.
    e->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("00.0000")) + 2 * fm.averageCharWidth() + 8);
    return e;
}

} // namespace

VAImportDialog::VAImportDialog(QWidget* parent, const char* name, bool modal)
    : QWizard(parent)
{
    setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("vaimportdialog"));
    setModal(modal);
    // Set explicitly because QWizard otherwise picks its style by platform, and the page titles
    // and margins would differ from one to the next.
    setWizardStyle(QWizard::ClassicStyle);
    setOption(QWizard::HaveHelpButton, true);
    // F1 asks for help as the Help button does. The wizard sets its
    // buttons' texts again on every page, and a button's text sets its
    // shortcut: the key belongs to the window instead.
    connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this, &QWizard::helpRequested);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setSizeGripEnabled(false);

    // The crop page.
    TwoDPage = new ImportWizardPage(this);
    TwoDPage->setObjectName(QStringLiteral("TwoDPage"));
    auto* cropLayout = new QVBoxLayout(TwoDPage);
    cropLayout->setContentsMargins(11, 11, 11, 11);
    cropLayout->setSpacing(6);
    textLabel1 = new QLabel(TwoDPage);
    textLabel1->setObjectName(QStringLiteral("textLabel1"));
    // Without wrapping, the whole sentence on one line would set the least width of the page.
    textLabel1->setWordWrap(true);
    textLabel1->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    cropLayout->addWidget(textLabel1);
    cropLayout->addSpacing(20);
    auto* layout6 = new QGridLayout();
    layout6->setObjectName(QStringLiteral("layout6"));
    groupBox1 = new QGroupBox(TwoDPage);
    groupBox1->setObjectName(QStringLiteral("groupBox1"));
    groupBox1->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* sourceLayout = new QVBoxLayout(groupBox1);
    filePushButton = new QPushButton(groupBox1);
    filePushButton->setObjectName(QStringLiteral("filePushButton"));
    // Buttons in a dialog are auto-default unless told otherwise, so Return could press this one
    // when it has the focus instead of the wizard's own button. The other buttons on these pages
    // are switched off for the same reason.
    filePushButton->setAutoDefault(false);
    clipboardPushButton = new QPushButton(groupBox1);
    clipboardPushButton->setObjectName(QStringLiteral("clipboardPushButton"));
    clipboardPushButton->setAutoDefault(false);
    sourceLayout->addWidget(filePushButton);
    sourceLayout->addWidget(clipboardPushButton);
    sourceLayout->addStretch(1);
    _2dva = new ImageEdit(TwoDPage, "_2dva");
    _2dva->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    _2dva->setMinimumSize(32, 32);
    layout6->addWidget(groupBox1, 0, 0);
    layout6->addWidget(_2dva, 0, 1);
    // Only the column of the crop view stretches, so a wider window gives its extra width to the
    // picture while the source box keeps its own.
    layout6->setColumnStretch(1, 1);
    cropLayout->addLayout(layout6, 1);
    // Registered under a named id, not with addPage, so that code can refer to the page by that
    // id. QWizard runs through its pages in rising order of id unless nextId is overridden, so the
    // ids decide the order, not the order of these calls.
    setPage(CropPage, TwoDPage);

    // The size, options and preview page.
    WizardPage = new ImportWizardPage(this);
    WizardPage->setObjectName(QStringLiteral("WizardPage"));
    auto* viewLayout = new QVBoxLayout(WizardPage);
    viewLayout->setContentsMargins(11, 11, 11, 11);
    viewLayout->setSpacing(6);
    // Stays in the layout while empty, so a message can appear above the controls without a widget
    // being added.
    errorTextLabel = new QLabel(WizardPage);
    errorTextLabel->setObjectName(QStringLiteral("errorTextLabel"));
    errorTextLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    viewLayout->addWidget(errorTextLabel);
    viewLayout->addSpacing(20);
    auto* row = new QHBoxLayout();
    auto* column = new QVBoxLayout();

    buttonGroup2_2 = new QGroupBox(WizardPage);
    buttonGroup2_2->setObjectName(QStringLiteral("buttonGroup2_2"));
    buttonGroup2_2->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    buttonGroup2_2->setMinimumWidth(130);
    auto* sizeGrid = new QGridLayout(buttonGroup2_2);
    widthTextLabel = new QLabel(buttonGroup2_2);
    widthTextLabel->setObjectName(QStringLiteral("widthTextLabel"));
    widthTextLabel->setAlignment(Qt::AlignCenter);
    lockAspectButton = smallButton(buttonGroup2_2, "lockAspectButton");
    lockAspectButton->setCheckable(true);
    // Starts locked to agree with m_locked in AImportDialog, which also starts true; change both
    // together.
    lockAspectButton->setChecked(true);
    lockAspectButton->setFlat(false);
    lockAspectButton->setAutoDefault(false);
    {
        // Works on a copy of the button's palette, so only the face colour changes and the other
        // colours stay as inherited.
        QPalette pal = lockAspectButton->palette();
        pal.setColor(QPalette::Button, QColor(236, 233, 216));
        lockAspectButton->setPalette(pal);
    }
    heightTextLabel = new QLabel(buttonGroup2_2);
    heightTextLabel->setObjectName(QStringLiteral("heightTextLabel"));
    heightTextLabel->setAlignment(Qt::AlignCenter);
    widthEdit = sizeEdit(buttonGroup2_2, "widthEdit");
    heightEdit = sizeEdit(buttonGroup2_2, "heightEdit");
    depthTextLabel = new QLabel(buttonGroup2_2);
    depthTextLabel->setObjectName(QStringLiteral("depthTextLabel"));
    depthTextLabel->setAlignment(Qt::AlignCenter);
    depthEdit = sizeEdit(buttonGroup2_2, "depthEdit");
    depthUnitsLabel = new QLabel(buttonGroup2_2);
    depthUnitsLabel->setObjectName(QStringLiteral("depthUnitsLabel"));
    sizeGrid->addWidget(widthTextLabel, 0, 0);
    sizeGrid->addWidget(lockAspectButton, 0, 1, Qt::AlignCenter);
    sizeGrid->addWidget(heightTextLabel, 0, 2);
    sizeGrid->addWidget(widthEdit, 1, 0);
    sizeGrid->addWidget(heightEdit, 1, 2);
    auto* depthRow = new QHBoxLayout();
    depthRow->addWidget(depthTextLabel);
    depthRow->addWidget(depthEdit, 1);
    depthRow->addWidget(depthUnitsLabel);
    // The depth row spans all three columns of the grid, so its label, field and unit do not widen
    // the separate width, lock and height columns above.
    sizeGrid->addLayout(depthRow, 2, 0, 1, 3);
    column->addWidget(buttonGroup2_2);

    buttonGroup2 = new QGroupBox(WizardPage);
    buttonGroup2->setObjectName(QStringLiteral("buttonGroup2"));
    buttonGroup2->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    buttonGroup2->setMinimumWidth(130);
    auto* options = new QVBoxLayout(buttonGroup2);
    raiseLowerTextLabel = new QLabel(buttonGroup2);
    raiseLowerTextLabel->setObjectName(QStringLiteral("raiseLowerTextLabel"));
    options->addWidget(raiseLowerTextLabel);
    auto* sliderRow = new QHBoxLayout();
    auto* sliderColumn = new QVBoxLayout();
    // No range is set here, so the slider keeps Qt's 0 to 99 until other code gives it one.
    raiseLowerSlider = new QSlider(Qt::Vertical, buttonGroup2);
    raiseLowerSlider->setObjectName(QStringLiteral("raiseLowerSlider"));
    sliderColumn->addStretch(1);
    sliderColumn->addWidget(raiseLowerSlider, 0, Qt::AlignHCenter);
    sliderColumn->addStretch(1);
    auto* arrows = new QVBoxLayout();
    raisePushButton = smallButton(buttonGroup2, "raisePushButton");
    centerPushButton = smallButton(buttonGroup2, "centerPushButton");
    lowerPushButton = smallButton(buttonGroup2, "lowerPushButton");
    for (QPushButton* b : {raisePushButton, centerPushButton, lowerPushButton})
        b->setAutoDefault(false);
    arrows->addWidget(raisePushButton);
    // The stretches on both sides of the middle button push raise to the top and lower to the
    // bottom, in line with the ends of the vertical slider's travel.
    arrows->addStretch(1);
    arrows->addWidget(centerPushButton);
    arrows->addStretch(1);
    arrows->addWidget(lowerPushButton);
    sliderRow->addLayout(sliderColumn);
    sliderRow->addLayout(arrows);
    options->addLayout(sliderRow);
    invertPushButton = new QPushButton(buttonGroup2);
    invertPushButton->setObjectName(QStringLiteral("invertPushButton"));
    // A plain push button that shows no state of its own; whether the relief is inverted is kept
    // in m_invert of AImportDialog.
    invertPushButton->setCheckable(false);
    invertPushButton->setAutoDefault(false);
    options->addWidget(invertPushButton);
    roundEdgesCheckBox = new QCheckBox(buttonGroup2);
    roundEdgesCheckBox->setObjectName(QStringLiteral("roundEdgesCheckBox"));
    roundEdgesCheckBox->setChecked(true);
    options->addWidget(roundEdgesCheckBox);
    column->addWidget(buttonGroup2);
    column->addStretch(1);

    preview = new ViewArea(WizardPage, "preview");
    preview->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    preview->setMinimumSize(200, 200);
    row->addLayout(column);
    // The preview alone has a stretch factor, so it takes the width left over by the column of
    // controls.
    row->addWidget(preview, 1);
    viewLayout->addLayout(row, 1);
    setPage(ViewPage, WizardPage);

    // Has to follow the creation of both pages, as it writes through their widget pointers, and
    // come before the resize, as the texts affect the size hint.
    languageChange();
    // Takes the larger of the two in each direction: a hint of 600 by 400 gives 600 by 524. Long
    // translations can thus widen the window, but it does not open smaller than 546 by 524.
    resize(minimumSizeHint().expandedTo(QSize(546, 524)));
}

// Writes the texts through tr, so calling it after a change of translator renews them. It touches
// no field values and no check states.
void VAImportDialog::languageChange()
{
    setWindowTitle(tr("Import Image"));
    TwoDPage->setTitle(tr("Select Crop"));
    textLabel1->setText(
        tr("Please select a file to import and drag yellow selection grid to choose the desired area."));
    groupBox1->setTitle(tr("Source"));
    filePushButton->setText(tr("From File"));
    clipboardPushButton->setText(tr("From Clipboard"));

    WizardPage->setTitle(tr("3D View"));
    // Also clears a message that is showing at the time of the call.
    errorTextLabel->setText(QString());
    buttonGroup2_2->setTitle(tr("Size"));
    // Setting a text on a QLabel drops any picture it shows, so pictures for these two labels have
    // to be set after this call. A derived class can do so in its own constructor, which runs
    // after this one.
    widthTextLabel->setText(QString());
    heightTextLabel->setText(QString());
    lockAspectButton->setText(QString());
    lockAspectButton->setToolTip(tr("Lock / Unlock aspect ratio"));
    lockAspectButton->setWhatsThis(
        tr("This control determines whether width and height change together\nin such a way that the ratio of "
           "width to height remains constant (Locked),\nor if width and height can be changed independently "
           "(Unlocked)."));
    widthEdit->setToolTip(tr("Adjust pattern width"));
    widthEdit->setWhatsThis(tr("Use this control to enter the desired pattern width in inches."));
    heightEdit->setToolTip(tr("Adjust pattern height"));
    heightEdit->setWhatsThis(tr("Use this control to enter the desired pattern height in inches."));
    depthTextLabel->setText(tr("Depth"));
    depthEdit->setToolTip(tr("Adjust pattern depth"));
    // Help text only: nothing here enforces the limit, so a change to the accepted depth has to be
    // made in this sentence too.
    depthEdit->setWhatsThis(tr("Use this control to enter the desired pattern depth in inches.\nThe depth must be a "
                               "positive number less than 0.8 inches."));
    depthUnitsLabel->setText(tr("in."));
    buttonGroup2->setTitle(tr("Options"));
    raiseLowerTextLabel->setText(tr("<p align=\"center\">Raise / Lower</p>"));
    raisePushButton->setText(tr(">"));
    centerPushButton->setText(tr("C"));
    lowerPushButton->setText(tr("<"));
    invertPushButton->setText(tr("Invert"));
    invertPushButton->setToolTip(tr("Invert pattern"));
    invertPushButton->setWhatsThis(tr("Use this control to invert the pattern."));
    roundEdgesCheckBox->setText(tr("Floor Edges"));
    roundEdgesCheckBox->setToolTip(tr("Force edges of pattern to a common height"));
    roundEdgesCheckBox->setWhatsThis(tr("Check this control to force edges of pattern to a common height."));
}
