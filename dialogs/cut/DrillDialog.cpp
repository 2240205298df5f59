/*
 * Edits one drilled hole: its diameter, its depth or a way through the board, the bit and an
 * optional maximum pass depth. The opener fills the fields with setNewHole or setHole, exec
 * computes the limits, and choice() converts the fields back to board units. A depth of 0 stands
 * for a through hole both going in and coming out. The limits build on each other: the bit and
 * face bound the depth, and the depth bounds the pass depth, so a valid depth triggers a new pass
 * depth check. Each check stores its own flag, and OK needs all three.
 */
#include "dialogs/cut/DrillDialog.h"
#include "dialogs/common/DialogUtil.h"
#include "foundation/ui/LengthField.h"
#include "dialogs/common/PassDepth.h"
#include "model/board/Board.h"
#include "model/cut/CutLimits.h"
#include "bits/Bit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

DrillDialog::DrillDialog(const Board* board, Face face, QWidget* parent, const char* name, bool modal)
    : VDrillDialog(parent, name, modal), m_board(board), m_face(face)
{
    if (board) {
        m_unitsPerMeasure = board->upm;
        m_unitsPerInch = board->unitsPerInch;
        m_metric = board->measureSystem == Centimeters;
    }
    // Must follow the block above, which decides m_metric; init() then uses the same flag for the
    // unit names and the diameter floor.
    m_unitFactor = CutLimits::unitFactor(m_metric);
    init();
}

void DrillDialog::init()
{
    const QString unit = dialogutil::unitName(m_metric);
    diameterUnitLabel->setText(unit);
    depthUnitLabel->setText(unit);
    maxPassDepthUnitLabel->setText(unit);
    lengthField::setMinLimit(diameterBox, CutLimits::drillDiameterFloor(m_metric));
    lengthField::setMinLimit(depthBox, 0);
    setCursor(Qt::ArrowCursor);
    diameterBox->setFocus();
    updateThruLabel(true);
    warningTextLabel->hide();
}

int DrillDialog::exec()
{
    // The constructor computes no limits, so they are worked out here, once the opener has filled
    // the fields and before the dialog shows.
    updateLimits();
    return VDrillDialog::exec();
}

void DrillDialog::setNewHole()
{
    // A new hole starts without a maximum pass depth. The choice between through and depth is left
    // as it stands.
    passdepth::fill(maxPassDepthCheckBox, maxPassDepthFractionEdit, CutLimits::noPassDepth, m_unitsPerMeasure);
    cuttingBitComboBox->setCurrentIndex(0);
    lengthField::setValue(diameterBox, inchesToUnits(0.125), 3);
}

void DrillDialog::setHole(double depthUnits, double diameterUnits, const Bit* holeBit, double maxPassDepth)
{
    // Through holes have no depth of their own, so the depth box keeps its text. Any other depth
    // is scaled to the display unit: at 1000 units per measure, 250 units show as 0.25.
    if (depthUnits == 0) {
        thruButton->setChecked(true);
    } else {
        depthButton->setChecked(true);
        lengthField::setValue(depthBox, depthUnits / m_unitsPerMeasure, 3);
    }
    cuttingBitComboBox->setCurrentIndex(CutLimits::drillBitIndex(holeBit));
    lengthField::setValue(diameterBox, diameterUnits / m_unitsPerMeasure, 3);
    passdepth::fill(maxPassDepthCheckBox, maxPassDepthFractionEdit, maxPassDepth, m_unitsPerMeasure);
}

double DrillDialog::depth() const
{
    return depthButton->isChecked() ? lengthField::value(depthBox) : 0;
}

DrillDialog::Choice DrillDialog::choice() const
{
    Choice c;
    c.depth = depth() * m_unitsPerMeasure;
    c.diameter = lengthField::value(diameterBox) * m_unitsPerMeasure;
    c.bit = bit();
    // A pass depth that is not handed back becomes noPassDepth, so the opener gets a definite
    // number in every case.
    c.maxPassDepth = passdepth::handBack(maxPassDepthCheckBox, maxPassDepthFractionEdit, m_unitsPerMeasure)
                         .value_or(CutLimits::noPassDepth);
    return c;
}

Bit* DrillDialog::bit() const
{
    return CutLimits::drillBit(cuttingBitComboBox->currentIndex());
}

int DrillDialog::faceDepth() const
{
    return m_board ? m_board->faceThickness(m_face) : 0;
}

void DrillDialog::help()
{
    dialogutil::openHelp(HelpTopic::DrillTool);
}

void DrillDialog::updateLimits()
{
    // The last call is needed although validateDepth may already have made it: an invalid depth
    // skips that step, and the pass depth would keep old limits.
    validateDiameter(QString());
    updateDepthLimits();
    updateMaxPassDepthLimits();
}

void DrillDialog::recheckDepth(const QString&)
{
    // The diameter is checked again too, because its circle hint depends on whether the hole goes
    // through.
    updateLimits();
}

void DrillDialog::updateDepthLimits()
{
    // With no board the maximum is 0, so no entered depth can pass the check for above 0 and at
    // most the maximum.
    depthMaximum = m_board ? CutLimits::drillDepthMaximum(bit(), faceDepth(), m_unitsPerMeasure, m_metric) : 0;
    validateDepth(QString());
}

void DrillDialog::updateMaxPassDepthLimits()
{
    if (m_board) {
        passDepthMinimum = CutLimits::passDepthMinimum(m_unitsPerInch, m_unitsPerMeasure);
        // A through hole is bounded by the face thickness, any other by its own depth: with 0.5 in
        // the depth box, the pass depth maximum is 0.5.
        passDepthMaximum = thruButton->isChecked()
                               ? CutLimits::drillPassDepthMaximum(faceDepth(), m_unitsPerMeasure)
                               : lengthField::value(depthBox);
    } else {
        passDepthMaximum = lengthField::value(depthBox);
    }
    validateMaxPassDepth(QString());
}

void DrillDialog::validateDepth(const QString&)
{
    if (thruButton->isChecked()) {
        depthValid = CutLimits::cutsThrough(bit(), faceDepth(), m_unitsPerMeasure, m_metric);
        updateThruLabel(depthValid);
    } else {
        const double v = lengthField::value(depthBox);
        depthValid = v > 0 && v <= depthMaximum;
        // Takes back the red of an earlier through check, which does not apply to a hole with a
        // set depth.
        updateThruLabel(true);
    }
    dialogutil::showValidity(depthBox, depthValid);
    updateOkButton();
    // The pass depth maximum follows the depth just accepted. validateMaxPassDepth does not call
    // back here, so the two cannot loop.
    if (depthValid)
        updateMaxPassDepthLimits();
}

void DrillDialog::updateThruLabel(bool ok)
{
    QPalette p = thruLabel->palette();
    p.setColor(QPalette::Window, ok ? QColor(Qt::lightGray) : QColor(Qt::red));
    thruLabel->setPalette(p);
    thruLabel->setText(ok ? tr("Through the Board") : tr("Through the Board (too thick)"));
}

void DrillDialog::validateDiameter(const QString&)
{
    const double v = lengthField::value(diameterBox);
    diameterValid = CutLimits::drillDiameterFits(bit(), v, m_metric);
    dialogutil::showValidity(diameterBox, diameterValid);
    // The hint is advice only: it appears for a through hole whose diameter is valid and does not
    // disable OK.
    warningTextLabel->setVisible(thruButton->isChecked() && diameterValid && CutLimits::suggestCircle(v, m_metric));
    updateOkButton();
}

void DrillDialog::validateMaxPassDepth(const QString&)
{
    passDepthValid =
        passdepth::check(maxPassDepthCheckBox, maxPassDepthFractionEdit, passDepthMinimum, passDepthMaximum);
    updateOkButton();
}

void DrillDialog::maxPassDepthCheckBoxToggled(bool)
{
    passDepthValid = passdepth::toggled(maxPassDepthCheckBox, maxPassDepthFractionEdit, passDepthMinimum, passDepthMaximum);
    updateOkButton();
}

void DrillDialog::updateOkButton()
{
    buttonOk->setEnabled(diameterValid && passDepthValid && depthValid);
}
