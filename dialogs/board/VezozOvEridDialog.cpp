/*
 * Puts a preview window into the form's view area and keeps it in step with the smoothing passes.
 * Construction, a spin box change and a resize all end in doPreview, which smooths the kept scan
 * and hands the result to the window. The other setters and getters work directly on the form's
 * widgets, which hold the values.
 */
#include "dialogs/board/VezozOvEridDialog.h"
#include "foundation/ui/LengthField.h"
#include "model/board/ScanSmoothing.h"
#include "views/area/ViewArea.h"
#include "views/gl/GlApi.h"
#include "views/pattern/PatternWin.h"

#include <QCheckBox>
#include <QLabel>
#include <QSpinBox>

VezozOvEridDialog::VezozOvEridDialog(QWidget* parent, const Pattern& scan, std::unique_ptr<GlApi> gl)
    : VVezozOvEridDialog(parent, "VezozOvEridDialog", false), scanPattern(scan)
{
    previewWin = new PatternWin(scanViewArea, "Preview", std::move(gl));
    scanViewArea->setChild(previewWin, previewWin);
    doPreview(0);
}

VezozOvEridDialog::~VezozOvEridDialog()
{
    // scanViewArea belongs to the form and outlives previewWin, so its pointers are cleared before
    // the window is deleted.
    scanViewArea->setChild(nullptr, nullptr);
    delete previewWin;
}

void VezozOvEridDialog::applyFilter(int passes)
{
    // Starts from scanPattern each time, so passes do not add up: 3 followed by 1 gives one pass,
    // not four.
    smoothedPattern = smoothScan(scanPattern, passes);
}

void VezozOvEridDialog::doPreview(int passes)
{
    applyFilter(passes);
    if (previewWin)
        previewWin->setPattern(smoothedPattern);
}

void VezozOvEridDialog::resizeEvent(QResizeEvent* e)
{
    VVezozOvEridDialog::resizeEvent(e);
    doPreview(smoothSpinBox->value());
}

void VezozOvEridDialog::setDepth(double inches)
{
    lengthField::setValue(depthFractionEdit, inches, 3);
}

double VezozOvEridDialog::depth() const
{
    return lengthField::value(depthFractionEdit);
}

void VezozOvEridDialog::setFilterSteps(int passes)
{
    // QSpinBox emits valueChanged only when the number differs; that signal then refreshes the
    // preview through the form's connection.
    smoothSpinBox->setValue(passes);
}

int VezozOvEridDialog::filterSteps() const
{
    return smoothSpinBox->value();
}

void VezozOvEridDialog::setConform(bool on)
{
    conformCheckBox->setChecked(on);
}

bool VezozOvEridDialog::conform() const
{
    return conformCheckBox->isChecked();
}

void VezozOvEridDialog::setWidthLabel(double inches)
{
    widthTextLabel->setText(QString::number(inches, 'f', 2));
}

void VezozOvEridDialog::setHeightLabel(double inches)
{
    heightTextLabel->setText(QString::number(inches, 'f', 2));
}
