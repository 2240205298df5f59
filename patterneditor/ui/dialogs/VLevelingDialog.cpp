/*
 * Builds a dialog whose widgets sit at fixed pixel positions, with no layout, so resizing the
 * window moves none of them. The constructor creates and places the controls, languageChange
 * writes their texts, and the depth slider and box are then tied to each other. The angle sliders,
 * the check boxes and Reset are left unconnected for the code that uses the form.
 */
#include "patterneditor/ui/dialogs/VLevelingDialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

namespace {
// Names and positions a widget and returns it with its own type, so creation, placing and
// assignment fit in one statement. The coordinates are relative to the widget's parent.
template <class W>
W* place(W* w, const char* name, int x, int y, int width, int height)
{
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(x, y, width, height);
    return w;
}
} // namespace

VLevelingDialog::VLevelingDialog(QWidget* parent, const char* name, bool modal) : QDialog(parent)
{
    setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("VLevelingDialog"));
    setModal(modal);
    setMinimumSize(380, 240);
    // Leaves a margin of 10 at the right and bottom: OK ends at 325 + 75 = 400 across and 226 + 26
    // = 252 down.
    resize(410, 262);

    pixmapLabel = place(new QLabel(this), "pixmapLabel", 10, 10, 170, 140);
    // Stretches the picture to fill the label, without keeping its proportions.
    pixmapLabel->setScaledContents(true);
    pixmapLabel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    XSlider = place(new QSlider(Qt::Vertical, this), "XSlider", 190, 10, 20, 140);
    // The LevelingDlg tests take one step as a tenth of a degree, so 5 steps are half a degree and
    // 200 would be 20.
    XSlider->setRange(-200, 200);
    textLabel1_2_2 = place(new QLabel(this), "textLabel1_2_2", 214, 70, 14, 20);
    YSlider = place(new QSlider(Qt::Horizontal, this), "YSlider", 10, 190, 140, 20);
    YSlider->setRange(-200, 200);
    textLabel1_2 = place(new QLabel(this), "textLabel1_2", 154, 190, 14, 20);

    textLabel1 = place(new QLabel(this), "textLabel1", 245, 10, 50, 22);
    textLabel1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    depthSpinBox = place(new QSpinBox(this), "depthSpinBox", 300, 10, 60, 22);
    depthSpinBox->setRange(-200, 200);
    depthSlider = place(new QSlider(Qt::Horizontal, this), "depthSlider", 245, 38, 140, 20);
    depthSlider->setRange(-200, 200);
    buttonGroup1 = place(new QGroupBox(this), "buttonGroup1", 245, 64, 140, 70);
    // The group box is the parent here, so 10, 20 is 255, 84 in the dialog. A group box does not
    // make check boxes exclusive; both may be ticked.
    cbBottomClipping = place(new QCheckBox(buttonGroup1), "cbBottomClipping", 10, 20, 120, 20);
    cbTopClipping = place(new QCheckBox(buttonGroup1), "cbTopClipping", 10, 44, 120, 20);
    cbDither = place(new QCheckBox(this), "cbDither", 250, 140, 130, 20);
    cbAxisPivot = place(new QCheckBox(this), "cbAxisPivot", 250, 164, 130, 20);

    resetButton = place(new QPushButton(this), "resetButton", 10, 226, 70, 26);
    // With auto-default off for all three buttons, Enter typed in a number box has no default
    // button to press and does not close the dialog.
    resetButton->setAutoDefault(false);
    buttonCancel = place(new QPushButton(this), "buttonCancel", 245, 226, 75, 26);
    buttonCancel->setAutoDefault(false);
    buttonOk = place(new QPushButton(this), "buttonOk", 325, 226, 75, 26);
    buttonOk->setAutoDefault(false);
    buttonOk->setDefault(false);

    languageChange();
    connect(buttonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(buttonOk, &QPushButton::clicked, this, &QDialog::accept);
    // Both ranges must change together. If the slider ended at 10 while the box allowed 50, typing
    // 50 from rest would stop the slider at 10, and its signal would pull the box back to 10.
    connect(depthSlider, &QSlider::valueChanged, depthSpinBox, &QSpinBox::setValue);
    connect(depthSpinBox, &QSpinBox::valueChanged, depthSlider, &QSlider::setValue);
}

void VLevelingDialog::languageChange()
{
    setWindowTitle(tr("Leveling"));
    textLabel1_2_2->setText(tr("X"));
    textLabel1_2->setText(tr("Y"));
    textLabel1->setText(tr("Depth"));
    buttonGroup1->setTitle(tr("Allow Clipping"));
    cbBottomClipping->setText(tr("Bottom"));
    cbTopClipping->setText(tr("Top"));
    cbDither->setText(tr("Dither"));
    cbAxisPivot->setText(tr("Axis Pivot"));
    resetButton->setText(tr("Reset"));
    buttonCancel->setText(tr("&Cancel"));
    buttonOk->setText(tr("&OK"));
}
