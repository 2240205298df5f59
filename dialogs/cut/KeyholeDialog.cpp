/*
 * Moves a keyhole's depth and slot between board units and the form's fields, and lets OK through
 * only for a depth in range. Setters divide by the units per measure and choice goes the other
 * way. The depth check runs from updateDepthLimits to validateDepth to updateOkButton, with
 * depthMaximum and depthValid as the shared state.
 */
#include "dialogs/cut/KeyholeDialog.h"
#include "bits/Bit.h"
#include "bits/StandardBits.h"
#include "dialogs/common/DialogUtil.h"
#include "foundation/ui/LengthField.h"
#include "model/board/Board.h"
#include "model/cut/CutLimits.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <cmath>

KeyholeDialog::KeyholeDialog(const Board* board, Face face, QWidget* parent, const char* name, bool modal)
    : VKeyholeDialog(parent, name, modal), m_board(board), m_face(face)
{
    // Without a board the factor stays 1, and updateDepthLimits later sets a maximum of 0, so no
    // depth but 0 passes.
    if (board) {
        m_unitsPerMeasure = board->upm;
        m_metric = board->measureSystem == Centimeters;
    }
    const QString unit = dialogutil::unitName(m_metric);
    depthUnitLabel->setText(unit);
    lengthUnitLabel->setText(unit);
    lengthField::setMinLimit(depthBox, 0);
    lengthField::setMinLimit(lengthBox, 0);
    depthValid = false;
}

int KeyholeDialog::exec()
{
    // depthMaximum starts at 0, so the limit has to be worked out before the user sees the form.
    updateDepthLimits();
    return VKeyholeDialog::exec();
}

void KeyholeDialog::setNewKeyhole()
{
    // The defaults are in inches and f scales them to the display unit; 0.325 stands in when
    // keyhole3_8 is null.
    const double f = CutLimits::unitFactor(m_metric);
    lengthField::setValue(depthBox, (keyhole3_8 ? keyhole3_8->defaultDepth() : 0.325) * f, 3);
    directionComboBox->setCurrentIndex(CutLimits::Up);
    lengthField::setValue(lengthBox, 0.75 * f, 3);
}

void KeyholeDialog::setKeyhole(double depthUnits, const QelMath::Vector2d& slot)
{
    lengthField::setValue(depthBox, depthUnits / m_unitsPerMeasure, 3);
    // A slot of (300, 400) at 1000 units per measure shows as 0.5.
    lengthField::setValue(lengthBox, std::hypot(slot.x, slot.y) / m_unitsPerMeasure, 3);
    setDirection(slot);
}

double KeyholeDialog::depth() const
{
    return lengthField::value(depthBox);
}

double KeyholeDialog::length() const
{
    return lengthField::value(lengthBox);
}

QelMath::Vector2d KeyholeDialog::slotVector() const
{
    return CutLimits::keyholeSlot(directionComboBox->currentIndex(), length(), m_unitsPerMeasure, m_face);
}

void KeyholeDialog::setDirection(const QelMath::Vector2d& slot)
{
    directionComboBox->setCurrentIndex(CutLimits::keyholeDirection(slot, m_face));
}

KeyholeDialog::Choice KeyholeDialog::choice() const
{
    // Only the depth is multiplied here: slotVector already passes the units per measure on, so
    // scaling it again would convert twice.
    return Choice{depth() * m_unitsPerMeasure, slotVector()};
}

void KeyholeDialog::updateDepthLimits()
{
    depthMaximum = m_board ? CutLimits::keyholeDepthMaximum(m_board->faceThickness(m_face), m_unitsPerMeasure,
                                                            m_metric)
                           : 0;
    lengthField::setMaxLimit(depthBox, depthMaximum);
    validateDepth(QString());
}

void KeyholeDialog::validateDepth(const QString&)
{
    const double v = depth();
    // Both ends count as valid, so a depth equal to the maximum passes.
    depthValid = v >= 0 && v <= depthMaximum;
    dialogutil::showValidity(depthBox, depthValid);
    updateOkButton();
}

void KeyholeDialog::recheckDepth(const QString&)
{
    updateDepthLimits();
}

void KeyholeDialog::updateOkButton()
{
    buttonOk->setEnabled(depthValid);
}
