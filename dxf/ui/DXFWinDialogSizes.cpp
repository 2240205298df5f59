// The import window's Scaling and Boards pages: the drawing's units, scale
// and working size, and the boards it is laid out on.
#include "dxf/ui/DXFWinDialog.h"

#include "dxf/ui/DXFWin.h"
#include "dxf/workspace/DXFModel.h"
#include "foundation/ui/DoubleBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace dxf {

namespace {

// Fixed notation with three decimals, so 2.5 gives "2.500". This is the precision truncateInput
// allows in typed text, and boardApply's tolerance of 0.001 allows for its rounding.
QString number3(double v)
{
    return QString::number(v, 'f', 3);
}

void colour(QLineEdit* e, bool flagged)
{
    QPalette p = e->palette();
    p.setColor(QPalette::Base, flagged ? QColor(Qt::yellow) : QColor(Qt::white));
    e->setPalette(p);
}

} // namespace

// ---- units and scale ----

void DXFWinDialog::_updateMeasurementUnitConversionFactor()
{
    // The model's lengths are in the imported units: multiplying by _unitFactor gives what the
    // fields show, dividing turns a field's value back. Run this after either unit changes and
    // before any field is refilled.
    _unitFactor = factor(_importedUnits, _previewUnits);
}

// Passes the change to the model and leaves _importedUnits alone; updateImportedUnits is what
// stores the new unit.
void DXFWinDialog::importedUnitsChanged(int units)
{
    if (!_model || units == _importedUnits)
        return;
    _model->updateMeasurementUnits(_importedUnits, units, true);
    updateButtonsForSelectionChange();
}

void DXFWinDialog::updateImportedUnits(int units)
{
    // Stored before the combo box moves, so that a call of importedUnitsChanged caused by the move
    // finds equal units and stops there.
    _importedUnits = units;
    importedUnitsCombo->setCurrentIndex(units);
    const double f0 = _unitFactor;
    _updateMeasurementUnitConversionFactor();
    const double f1 = _unitFactor;
    _selectionDirty = true;
    if (f1 != 0) {
        // Keeps the new-board margins as shown while their stored values change. With a factor
        // going from 1 to 2, a margin of 0.5 is stored as 0.25 and still shows as 0.25 * 2 = 0.5.
        _newBoardMarginX *= f0 / f1;
        _newBoardMarginY *= f0 / f1;
    }
    updateButtonsForSelectionChange();
    if (_view)
        _view->setPreviewUnits(_previewUnits);
}

// Changes only how lengths are shown: the stored margins and sizes stay in imported units. The
// unit and its factor must be set before the refresh, which reads both.
void DXFWinDialog::previewUnitsChanged(int units)
{
    if (units == _previewUnits)
        return;
    _previewUnits = units;
    _updateMeasurementUnitConversionFactor();
    _selectionDirty = true;
    updateButtonsForSelectionChange();
    if (_view)
        _view->setPreviewUnits(units);
    const QString unit = DXFCommon::s_rInstance().getMeasurementUnitName(units);
    thresholdUnitLabel->setText(unit);
    boardLengthLabel->setText(unit);
    boardWidthLabel->setText(unit);
}

void DXFWinDialog::scaleChanged()
{
    _scaleChanged(scaleEdit->text());
}

void DXFWinDialog::_scaleChanged(const QString& text)
{
    bool ok = false;
    double v = text.trimmed().toDouble(&ok);
    // Text that is no number, or an infinite one, counts as 0. Like a negative value, it turns the
    // field red and leaves the model unscaled.
    if (!ok || !std::isfinite(v))
        v = 0;
    if (v == _scale)
        return;
    QPalette p = scaleEdit->palette();
    p.setColor(QPalette::Base, v > 0 ? QColor(Qt::white) : QColor(Qt::red));
    scaleEdit->setPalette(p);
    // The model takes a ratio, not an absolute scale: going from 2 to 3 passes 1.5. _scale is not
    // stored here; updateScale multiplies it by the ratio, 2 * 1.5 = 3.
    if (v > 0 && _model)
        _model->scale(v / _scale, true);
}

void DXFWinDialog::updateScale(double ratio)
{
    showScale(_scale * ratio);
    _selectionDirty = true;
    updateButtonsForSelectionChange();
}

void DXFWinDialog::showScale(double scale)
{
    _scale = scale;
    // Without the block, writing the scale into the field would signal a text change as if the
    // user had typed it.
    const QSignalBlocker block(scaleEdit);
    scaleEdit->setText(number3(_scale));
}

void DXFWinDialog::xWorkingModelSizeChanged()
{
    _workingModelSizeChanged(0, xWorkingModelSizeEdit->text());
}

void DXFWinDialog::yWorkingModelSizeChanged()
{
    _workingModelSizeChanged(1, yWorkingModelSizeEdit->text());
}

// Turns a typed width (axis 0) or height (axis 1) into a scale for the whole drawing. A size of 4
// with a factor of 2 shows as 8; typing 12 gives 12 / (4 * 2) = 1.5, so a scale of 1 becomes
// "1.500". Unreadable text counts as 0 and ends as a refused scale. An unknown axis, a zero size
// or a zero factor gives the ratio 1, which avoids dividing by zero.
void DXFWinDialog::_workingModelSizeChanged(int axis, const QString& text)
{
    const double v = text.trimmed().toDouble();
    const double s = axis == 0 ? _workingSizeX : axis == 1 ? _workingSizeY : 0;
    const double ratio = axis >= 0 && axis <= 1 && s != 0 && _unitFactor != 0 ? v / (s * _unitFactor) : 1;
    _scaleChanged(number3(ratio * _scale));
}

void DXFWinDialog::updateWorkingModelSize()
{
    // Not while every item's selection is being set (the listing of a
    // drawing lets the timer run): once afterwards.
    if (!_model || !_selectionDirty || _undoRunning || _autoConnectRunning || _bulkSelection)
        return;
    // Cleared only when the work is done: a call turned away during an undo or auto-connect leaves
    // the flag set, so a later call catches up.
    _selectionDirty = false;
    showWorkingSize(_model->selectionSummary());
}

void DXFWinDialog::showWorkingSize(const DXFSelectionSummary& selection)
{
    const int n = selection.items;
    xWorkingModelSizeEdit->setEnabled(n > 0);
    yWorkingModelSizeEdit->setEnabled(n > 0);
    // The sizes written below are results, not input; unblocked, their change signals could be
    // taken for a typed size and rescale the drawing.
    const QSignalBlocker bx(xWorkingModelSizeEdit), by(yWorkingModelSizeEdit);
    if (n > 0) {
        const DoubleRect& box = selection.itemsBox;
        _workingSizeX = box._right - box._left;
        _workingSizeY = box._bottom - box._top;
        // The fields drop trailing zeros while the label keeps three decimals: 2.5 shows as "2.5"
        // in the field and "2.500" in the label.
        const QString tx = removeTrailingZeros(number3(_workingSizeX * _unitFactor));
        const QString ty = removeTrailingZeros(number3(_workingSizeY * _unitFactor));
        xWorkingModelSizeEdit->setText(tx);
        yWorkingModelSizeEdit->setText(ty);
        selectedSizeLabel->setText(QString::number(n) + QStringLiteral(" Selected: ") + number3(_workingSizeX * _unitFactor) +
                                   QStringLiteral(" by ") + number3(_workingSizeY * _unitFactor) + QStringLiteral(" ") +
                                   previewUnitsCombo->currentText());
        itemCntlCD->display(n);
        closedCntlCD->display(selection.closed);
    } else {
        xWorkingModelSizeEdit->clear();
        yWorkingModelSizeEdit->clear();
        selectedSizeLabel->setText(tr("Nothing Selected"));
        itemCntlCD->display(0);
        closedCntlCD->display(0);
    }
}

void DXFWinDialog::updateSelection()
{
    // Marked even while all items are being set, so the size is recomputed afterwards; only the
    // button refresh is skipped for each single item.
    _selectionDirty = true;
    if (!_bulkSelection)
        updateButtonsForSelectionChange();
}

// Cuts, without rounding, what follows the third decimal: in "1.23456" the dot is at 1, so five
// characters stay, "1.234". Text without a dot is left as it is.
void DXFWinDialog::truncateInput(const QString& text, QLineEdit* field)
{
    // Read before setText, which moves the cursor to the end. It is put back below, clamped to the
    // shortened text.
    const int cursor = field->cursorPosition();
    QString t = text;
    const int dot = t.indexOf(QLatin1Char('.'));
    if (dot >= 0 && t.size() > dot + 4)
        t.truncate(dot + 4);
    if (t != field->text()) {
        const QSignalBlocker block(field);
        field->setText(t);
    }
    field->setCursorPosition(std::min(cursor, int(t.size())));
}

void DXFWinDialog::validateScale(const QString& t) { truncateInput(t, scaleEdit); }
void DXFWinDialog::validateXSize(const QString& t) { truncateInput(t, xWorkingModelSizeEdit); }
void DXFWinDialog::validateYSize(const QString& t) { truncateInput(t, yWorkingModelSizeEdit); }
void DXFWinDialog::validateBoardLength(const QString& t) { truncateInput(t, lengthLineEdit); }
void DXFWinDialog::validateBoardWidth(const QString& t) { truncateInput(t, widthLineEdit); }
void DXFWinDialog::validateMarginLength(const QString& t) { truncateInput(t, horizontalMarginLineEdit); }
void DXFWinDialog::validateMarginWidth(const QString& t) { truncateInput(t, verticalMarginLineEdit); }
void DXFWinDialog::validateTotalLength(const QString& t) { truncateInput(t, totalLengthLineEdit); }
void DXFWinDialog::validateTotalWidth(const QString& t) { truncateInput(t, totalWidthLineEdit); }

// Leaves one digit after the point: "2.500" becomes "2.5" and "3.000" becomes "3.0". The text must
// have a decimal point, since "100" would shrink to "1"; number3 supplies one.
QString DXFWinDialog::removeTrailingZeros(QString text)
{
    while (text.size() >= 2 && text.endsWith(QLatin1Char('0')) && text.at(text.size() - 2) != QLatin1Char('.'))
        text.chop(1);
    return text;
}

// ---- the board page ----

QLineEdit* DXFWinDialog::boardField(int index) const
{
    // The order is shared with DXFBoardField and with the text, value and flagged arrays of the
    // board check, so change them together. The index must be 0 to 5; it is not checked.
    QLineEdit* fields[6] = {lengthLineEdit, widthLineEdit, horizontalMarginLineEdit, verticalMarginLineEdit,
        totalLengthLineEdit, totalWidthLineEdit};
    return fields[index];
}

void DXFWinDialog::updateButtonsForSelectionChange()
{
    updateButtons(nullptr);
}

// Brings the page in line with the model: first the connect controls, then the board fields for
// either a new board or the current one, last the rotate, flip and split buttons. A null box means
// that the model is asked for it, and only in the new-board case.
void DXFWinDialog::updateButtons(const DoubleRect* selectedShapesBox)
{
    if (!_model)
        return;
    const bool canConnect = _model->canAutoConnectSelectedItems();
    autoConnectButton->setEnabled(canConnect);
    thresholdDoubleBox->setEnabled(canConnect);
    thresholdSlider->setEnabled(canConnect);
    QString title = boardFrame->title();
    double mx = _newBoardMarginX, my = _newBoardMarginY;
    double length = 0, width = 0;
    DXFBoard* b = _model->currentBoard();
    // Without a board only adding makes sense. Checking the button runs boardModeToggled and so
    // this method again; the nested run finds it checked and does not repeat this step.
    if (!b && !addBoardButton->isChecked())
        addBoardButton->setChecked(true);
    // Add mode lasts only while the current board is unselected. Once it is selected, the other
    // branch unchecks the button and shows that board's own size and margins.
    if (addBoardButton->isChecked() && (!b || !b->_selected)) {
        autoMoveCheckBox->setEnabled(true);
        autoMoveCheckBox->setChecked(true);
        title = tr("New Board Dimensions");
        const DoubleRect r = selectedShapesBox ? *selectedShapesBox : _model->getSelectedShapesBoundingBox();
        length = r._right - r._left;
        width = r._bottom - r._top;
        for (QWidget* w : std::initializer_list<QWidget*>{prevBoardButton, nextBoardButton, zoomToBoardButton,
                 deleteBoardButton, cloneBoardButton})
            w->setEnabled(false);
    } else if (b) {
        if (addBoardButton->isChecked())
            addBoardButton->setChecked(false);
        autoMoveCheckBox->setEnabled(false);
        prevBoardButton->setEnabled(_model->_currentBoardIndex > 0);
        nextBoardButton->setEnabled(_model->_currentBoardIndex < int(_model->_boardList.size()) - 1);
        title = b->_name;
        const DoubleRect r = b->getBoundingBox();
        length = r._right - r._left;
        width = r._bottom - r._top;
        mx = b->_marginX;
        my = b->_marginY;
        for (QWidget* w : std::initializer_list<QWidget*>{zoomToBoardButton, deleteBoardButton, cloneBoardButton})
            w->setEnabled(true);
    }
    boardFrame->setTitle(title);
    const double k = _unitFactor;
    // Kept unrounded beside the three-decimal text, so that boardApply can tell a typed size from
    // a rounded one.
    _boardLength = length * k;
    _boardWidth = width * k;
    {
        const QSignalBlocker b0(lengthLineEdit), b1(widthLineEdit), b2(horizontalMarginLineEdit),
            b3(verticalMarginLineEdit);
        // These four texts must be in place before validateBoard, which reads them back from the
        // fields and then rewrites all six, totals included.
        lengthLineEdit->setText(number3(_boardLength));
        widthLineEdit->setText(number3(_boardWidth));
        horizontalMarginLineEdit->setText(number3(mx * k));
        verticalMarginLineEdit->setText(number3(my * k));
    }
    validateBoard(nullptr);
    const bool rotating = _view && _view->inRotate();
    const bool flips = _model->canFlipRotateSelectedItems();
    rotateButton->setEnabled(flips);
    // Flipping is off while the view rotates; the rotate button itself stays available then.
    flipHorizontalButton->setEnabled(flips && !rotating);
    flipVerticalButton->setEnabled(flips && !rotating);
    splitButton->setEnabled(!rotating && !_model->_boardList.isEmpty());
}

// Checks the six fields together and writes the results back, with flagged ones in yellow.
// "committed" is the field just finished; null or any other object counts as none.
void DXFWinDialog::validateBoard(QObject* committed)
{
    DXFBoardCheckInput in;
    for (int i = 0; i < 6; ++i)
        in.text[i] = boardField(i)->text();
    in.boardLength = _boardLength;
    in.boardWidth = _boardWidth;
    in.marginX = _newBoardMarginX * _unitFactor;
    in.marginY = _newBoardMarginY * _unitFactor;
    in.committed = DXFBoardField::None;
    for (int i = 0; i < 6; ++i)
        if (committed == boardField(i))
            in.committed = DXFBoardField(i);
    // The limits are taken in the preview units, because the texts and the sizes and margins
    // passed in are in them too.
    const DXFBoardCheckResult r = checkBoardFields(in, DXFBoardLimits::inUnits(_previewUnits));
    // Margins are stored in imported units, so the checked value is divided by the factor; a zero
    // factor would make it infinite or not a number.
    if (_unitFactor != 0) {
        if (r.storeMarginX)
            _newBoardMarginX = r.storedMarginX / _unitFactor;
        if (r.storeMarginY)
            _newBoardMarginY = r.storedMarginY / _unitFactor;
    }
    for (int i = 0; i < 6; ++i) {
        QLineEdit* e = boardField(i);
        const QSignalBlocker block(e);
        e->setText(number3(r.value[i]));
        colour(e, r.flagged[i]);
    }
}

// Also called directly, by boardApply and deleteBoard. It then only moves the button, whose signal
// runs the slot again to do the rest.
void DXFWinDialog::boardModeToggled(bool on)
{
    if (addBoardButton->isChecked() != on) {
        addBoardButton->setChecked(on); // runs this slot again
        return;
    }
    if (!_model)
        return;
    // The qualified call runs DXFModelItem's own setSelected, even if DXFBoard overrides it. The
    // current board is selected when editing and deselected when adding.
    if (DXFBoard* b = _model->currentBoard())
        b->DXFModelItem::setSelected(!on);
    if (on) {
        applyBoardButton->setText(tr("&Add New Board"));
    } else if (!_model->_boardList.isEmpty()) {
        applyBoardButton->setText(tr("&Apply Changes"));
    } else {
        // No board is left to edit, as after deleting the last one, so add mode comes back. The
        // nested run sets the text and refreshes, hence the return.
        addBoardButton->setChecked(true);
        return;
    }
    updateButtonsForSelectionChange();
}

void DXFWinDialog::boardApply()
{
    if (!_model)
        return;
    // What is typed counts only once checked.
    validateBoard(nullptr);
    // The reverse of _unitFactor: field values times f are in the model's imported units.
    const double f = factor(_previewUnits, _importedUnits);
    const double typedL = lengthLineEdit->text().toDouble(), typedW = widthLineEdit->text().toDouble();
    const double mx = horizontalMarginLineEdit->text().toDouble() * f;
    const double my = verticalMarginLineEdit->text().toDouble() * f;
    if (addBoardButton->isChecked()) {
        // A difference within 0.001 is taken for the field's rounding. A length of 3.33333 shows
        // as 3.333, so the unrounded 3.33333 is used; a typed 3.5 differs by more and is taken as
        // typed.
        const double L = (std::abs(typedL - _boardLength) > 0.001 ? typedL : _boardLength) * f;
        const double W = (std::abs(typedW - _boardWidth) > 0.001 ? typedW : _boardWidth) * f;
        addBoard(DoublePoint(L, W), mx, my, autoMoveCheckBox->isChecked());
        boardModeToggled(false);
        return;
    }
    DXFBoard* b = _model->currentBoard();
    // A zero f would divide by zero below, where the board's size is turned into preview units for
    // the same comparison.
    if (!b || f == 0)
        return;
    const DoubleRect r = b->getBoundingBox();
    const double curL = (r._right - r._left) / f, curW = (r._bottom - r._top) / f;
    const double L = (std::abs(typedL - curL) > 0.001 ? typedL : curL) * f;
    const double W = (std::abs(typedW - curW) > 0.001 ? typedW : curW) * f;
    b->_marginX = mx;
    b->_marginY = my;
    _model->resizeBoard(b, L, W);
    updateButtonsForSelectionChange();
}

void DXFWinDialog::addBoard(DoublePoint size, double marginX, double marginY)
{
    addBoard(size, marginX, marginY, false);
}

void DXFWinDialog::addBoard(DoublePoint size, double marginX, double marginY, bool autoMove)
{
    if (!_model)
        return;
    _model->addBoard(size, autoMove, marginX, marginY);
    // The view follows the board only when it was added with autoMove; otherwise it zooms to the
    // window.
    if (autoMove)
        zoomToBoard();
    else
        zoomToWindow();
    _updateOKButton();
}

void DXFWinDialog::cloneBoard()
{
    if (!_model)
        return;
    DXFBoard* b = _model->currentBoard();
    if (!b)
        return;
    // Copies only size and margins, not the shapes lying on the board. All are already in the
    // model's units, so nothing is converted.
    const DoubleRect r = b->getBoundingBox();
    addBoard(DoublePoint(r._right - r._left, r._bottom - r._top), b->_marginX, b->_marginY, false);
}

void DXFWinDialog::deleteBoard()
{
    if (!_model)
        return;
    _model->deleteCurrentBoard();
    // Shows whichever board is now current, or returns to add mode if none is left.
    boardModeToggled(false);
    _updateOKButton();
}

void DXFWinDialog::nextBoard()
{
    if (!_model)
        return;
    // The index is not checked here; updateButtons enables the button only while a later board
    // exists, and previousBoard relies on its button likewise.
    _model->selectBoard(_model->_currentBoardIndex + 1);
    updateButtonsForSelectionChange();
}

void DXFWinDialog::previousBoard()
{
    if (!_model)
        return;
    _model->selectBoard(_model->_currentBoardIndex - 1);
    updateButtonsForSelectionChange();
}

} // namespace dxf
