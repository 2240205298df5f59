/*
 * Builds the surfacing form from top to bottom: browser and preview, the material controls, the
 * interval entry and the buttons. Controls that serve one kind of surface sit in a frame of their
 * own, so a subclass can show or hide them with a single call. User actions travel from the
 * widgets' signals to virtual slots, most of them pure, so the subclass decides what they do. The
 * constructor sets values and texts first and connects the signals last, an order the pure slots
 * depend on.
 */
#include "dialogs/carving/VSurfaceDialog.h"
#include "foundation/ui/FormParts.h"
#include "foundation/ui/LengthField.h"
#include "library/ui/browser/ColWidget.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtDebug>

using formparts::make;

namespace {

// The range is set first because QSpinBox clamps a value to the range in force, 0 to 99 by
// default; a starting value of 100 would otherwise become 99.
QSpinBox* spin(QWidget* parent, const char* name, int low, int high, int value)
{
    auto* s = make<QSpinBox>(parent, name);
    s->setRange(low, high);
    s->setValue(value);
    return s;
}

} // namespace

// The signals are connected at the very end on purpose. Setting a range, a value or a check mark
// can emit a change signal, and while this constructor runs the subclass does not exist yet, so
// such a signal would reach a pure virtual slot.
VSurfaceDialog::VSurfaceDialog(QWidget* parent, const char* name, bool modal, Qt::WindowFlags fl)
    : QDialog(parent, fl)
{
    VSurfaceDialogLayout = formparts::setUp(this, name, "VSurfaceDialog", modal, true);

    auto* top = new QHBoxLayout();
    groupBox7 = make<QGroupBox>(this, "groupBox7");
    auto* g7 = new QVBoxLayout(groupBox7);
    colWidget = new ColWidget(groupBox7, "colWidget");
    g7->addWidget(colWidget);
    groupBox2 = make<QGroupBox>(this, "groupBox2");
    auto* g2 = new QVBoxLayout(groupBox2);
    preview = make<QLabel>(groupBox2, "preview");
    // Equal to SurfaceDialog::previewSize, so a whole preview fits. The sample counts relate to
    // the same size: 4 samples over 256 give a frequency of 4 / 256 = 0.015625.
    preview->setMinimumSize(256, 256);
    preview->setAlignment(Qt::AlignCenter);
    g2->addWidget(preview);
    // Equal stretch factors share the width between browser and preview, while the factor on the
    // row itself gives it the spare height of the dialog.
    top->addWidget(groupBox7, 1);
    top->addWidget(groupBox2, 1);
    VSurfaceDialogLayout->addLayout(top, 1);

    // Holds the Clone and Save buttons as well as both parameter groups, so hiding this one frame
    // removes everything that belongs to materials.
    perlinFrame = make<QFrame>(this, "perlinFrame");
    auto* pf = new QHBoxLayout(perlinFrame);
    auto* cs = new QVBoxLayout();
    cloneButton = make<QToolButton>(perlinFrame, "cloneButton");
    saveButton = make<QToolButton>(perlinFrame, "saveButton");
    cs->addWidget(cloneButton);
    cs->addWidget(saveButton);
    // Keeps the two buttons at the top when the parameter groups beside them are taller.
    cs->addStretch(1);
    pf->addLayout(cs);
    noiseOptionsGroupBox = make<QGroupBox>(perlinFrame, "noiseOptionsGroupBox");
    auto* ng = new QGridLayout(noiseOptionsGroupBox);
    textLabel1 = make<QLabel>(noiseOptionsGroupBox, "textLabel1");
    // Whole samples across the preview, at least 1. A stored frequency need not be a whole count:
    // 0.0155 gives 256 x 0.0155 = 3.968, which the dialog's test expects to see as 4.
    gridHDensitySpinBox = spin(noiseOptionsGroupBox, "gridHDensitySpinBox", 1, 100, 4);
    textLabel2 = make<QLabel>(noiseOptionsGroupBox, "textLabel2");
    gridVDensitySpinBox = spin(noiseOptionsGroupBox, "gridVDensitySpinBox", 1, 100, 4);
    textLabel3 = make<QLabel>(noiseOptionsGroupBox, "textLabel3");
    octaveSpinBox = spin(noiseOptionsGroupBox, "octaveSpinBox", 1, 10, 4);
    textLabel4 = make<QLabel>(noiseOptionsGroupBox, "textLabel4");
    // A percentage of a fraction kept in the material: 0.5 there is 50 here, and the upper limit
    // of 99 keeps an entered persistence below 1.
    persistencePercentSpinBox = spin(noiseOptionsGroupBox, "persistencePercentSpinBox", 0, 99, 25);
    useNoiseSmoothingCheckBox = make<QCheckBox>(noiseOptionsGroupBox, "useNoiseSmoothingCheckBox");
    useNoiseSmoothingCheckBox->setChecked(true);
    ng->addWidget(textLabel1, 0, 0);
    ng->addWidget(gridHDensitySpinBox, 0, 1);
    ng->addWidget(textLabel3, 0, 2);
    ng->addWidget(octaveSpinBox, 0, 3);
    ng->addWidget(textLabel2, 1, 0);
    ng->addWidget(gridVDensitySpinBox, 1, 1);
    ng->addWidget(textLabel4, 1, 2);
    ng->addWidget(persistencePercentSpinBox, 1, 3);
    ng->addWidget(useNoiseSmoothingCheckBox, 2, 0, 1, 4);
    pf->addWidget(noiseOptionsGroupBox);
    outputFiltersGroupBox = make<QGroupBox>(perlinFrame, "outputFiltersGroupBox");
    auto* og = new QGridLayout(outputFiltersGroupBox);
    textLabel6 = make<QLabel>(outputFiltersGroupBox, "textLabel6");
    thresholdPercentSpinBox = spin(outputFiltersGroupBox, "thresholdPercentSpinBox", 0, 99, 0);
    textLabel5 = make<QLabel>(outputFiltersGroupBox, "textLabel5");
    scaleSpinBox = spin(outputFiltersGroupBox, "scaleSpinBox", 1, 99, 20);
    useCosFilterCheckBox = make<QCheckBox>(outputFiltersGroupBox, "useCosFilterCheckBox");
    textLabel6_2 = make<QLabel>(outputFiltersGroupBox, "textLabel6_2");
    blurSpinBox = spin(outputFiltersGroupBox, "blurSpinBox", 0, 20, 0);
    // Needs no member, since nothing refers to it again; its parent group box owns and deletes it.
    auto* separator = new QFrame(outputFiltersGroupBox);
    separator->setFrameShape(QFrame::VLine);
    separator->setFrameShadow(QFrame::Sunken);
    og->addWidget(textLabel6, 0, 0);
    og->addWidget(thresholdPercentSpinBox, 0, 1);
    og->addWidget(textLabel5, 1, 0);
    og->addWidget(scaleSpinBox, 1, 1);
    // Spans rows 0 and 1 only, because the check box takes all five columns of row 2.
    og->addWidget(separator, 0, 2, 2, 1);
    og->addWidget(textLabel6_2, 0, 3);
    og->addWidget(blurSpinBox, 0, 4);
    og->addWidget(useCosFilterCheckBox, 2, 0, 1, 5);
    pf->addWidget(outputFiltersGroupBox);
    VSurfaceDialogLayout->addWidget(perlinFrame);

    // A frame apart from the material controls, so the interval can be shown for textures without
    // them.
    intervalFrame = make<QFrame>(this, "intervalFrame");
    auto* ifl = new QHBoxLayout(intervalFrame);
    intervalLabel = make<QLabel>(intervalFrame, "intervalLabel");
    // Comes from lengthField instead of make, the module whose setValue() the tests also use to
    // fill this entry.
    intervalEdit = lengthField::create(intervalFrame, "intervalEdit");
    intervalEdit->setMinimumWidth(50);
    intervalEdit->setMaximumWidth(80);
    intervalUnitLabel = make<QLabel>(intervalFrame, "intervalUnitLabel");
    ifl->addStretch(1);
    ifl->addWidget(intervalLabel);
    ifl->addWidget(intervalEdit);
    ifl->addWidget(intervalUnitLabel);
    ifl->addStretch(1);
    VSurfaceDialogLayout->addWidget(intervalFrame);

    auto* buttons = new QHBoxLayout();
    buttonHelp = make<QPushButton>(this, "buttonHelp");
    clearButton = make<QPushButton>(this, "clearButton");
    buttonOk = make<QPushButton>(this, "buttonOk");
    // Return presses the default button, but only while it is enabled; disabling OK therefore
    // blocks Return too.
    buttonOk->setDefault(true);
    buttonCancel = make<QPushButton>(this, "buttonCancel");
    buttons->addWidget(buttonHelp);
    buttons->addStretch(1);
    buttons->addWidget(clearButton);
    buttons->addWidget(buttonOk);
    buttons->addWidget(buttonCancel);
    VSurfaceDialogLayout->addLayout(buttons);

    // Texts go in before the resize, so that the size hint already allows for them.
    languageChange();
    resize(QSize(768, 583).expandedTo(minimumSizeHint()));

    // accept() is virtual, so naming QDialog's version here still runs an override in the
    // subclass. The same holds for the slots connected below.
    connect(buttonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(clearButton, &QPushButton::clicked, this, &VSurfaceDialog::clearSelection);
    connect(buttonHelp, &QPushButton::clicked, this, &VSurfaceDialog::help);
    connect(cloneButton, &QToolButton::clicked, this, &VSurfaceDialog::cloneClicked);
    connect(saveButton, &QToolButton::clicked, this, &VSurfaceDialog::saveClicked);
    connect(gridHDensitySpinBox, &QSpinBox::valueChanged, this, &VSurfaceDialog::hSamplesChanged);
    connect(gridVDensitySpinBox, &QSpinBox::valueChanged, this, &VSurfaceDialog::vSamplesChanged);
    connect(octaveSpinBox, &QSpinBox::valueChanged, this, &VSurfaceDialog::octavesChanged);
    connect(persistencePercentSpinBox, &QSpinBox::valueChanged, this, &VSurfaceDialog::persistenceChanged);
    connect(thresholdPercentSpinBox, &QSpinBox::valueChanged, this, &VSurfaceDialog::thresholdChanged);
    connect(scaleSpinBox, &QSpinBox::valueChanged, this, &VSurfaceDialog::scaleChanged);
    connect(blurSpinBox, &QSpinBox::valueChanged, this, &VSurfaceDialog::blurChanged);
    // stateChanged carries a Qt::CheckState as an int: 0 is unchecked, 1 partially checked and 2
    // checked. A handler that compares with 1 would miss a ticked box.
    connect(useNoiseSmoothingCheckBox, &QCheckBox::stateChanged, this, &VSurfaceDialog::useSmoothingChanged);
    connect(useCosFilterCheckBox, &QCheckBox::stateChanged, this, &VSurfaceDialog::useCosFilter);
}

VSurfaceDialog::~VSurfaceDialog() = default;

void VSurfaceDialog::help()
{
    qWarning("VSurfaceDialog::help(): Not implemented yet");
}

// Writes only captions and the Help shortcut, never a parameter value, so another call leaves the
// user's entries alone.
void VSurfaceDialog::languageChange()
{
    setWindowTitle(tr("Select Surfacing"));
    groupBox7->setTitle(tr("Selections"));
    groupBox2->setTitle(tr("Preview"));
    cloneButton->setText(tr("Clone"));
    saveButton->setText(tr("Save"));
    noiseOptionsGroupBox->setTitle(tr("Noise Options"));
    textLabel1->setText(tr("H Samples"));
    textLabel2->setText(tr("V Samples"));
    textLabel3->setText(tr("Octaves"));
    textLabel4->setText(tr("Persistence %"));
    useNoiseSmoothingCheckBox->setText(tr("Noise Smoothing"));
    outputFiltersGroupBox->setTitle(tr("Output Filters"));
    textLabel6->setText(tr("Threshold %"));
    textLabel5->setText(tr("Scale"));
    useCosFilterCheckBox->setText(tr("Cos Filter"));
    textLabel6_2->setText(tr("Blur"));
    intervalLabel->setText(tr("Interval:"));
    intervalUnitLabel->setText(tr("in"));
    buttonHelp->setText(tr("&Help"));
    // Must come after setText(), which sets the shortcut from the ampersand in the text. F1 thus
    // replaces Alt+H; in the other order Alt+H would replace F1.
    buttonHelp->setShortcut(QKeySequence(tr("F1")));
    clearButton->setText(tr("Clear Selection"));
    buttonOk->setText(tr("&OK"));
    buttonCancel->setText(tr("&Cancel"));
}
