/*
 * Lets the user edit the snapping and grid options in a dialog whose interval limits come from the
 * board. The static edit function does the whole round: it fills the controls, runs the dialog and
 * copies the values back only on acceptance.
 */
#include "dialogs/property/SnapIntervalDlg.h"
#include "foundation/ui/LengthField.h"
#include "foundation/runtime/AppHooks.h"
#include "model/board/Board.h"
#include <QCheckBox>
#include <algorithm>

SnapIntervalDlg::SnapIntervalDlg(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : VSnapIntervalDlg(parent, name, modal, flags)
{
    labelGrid_ckBox->hide();
}

void SnapIntervalDlg::help()
{
    // "Layout.htm#_Snap_and_Grid"
    AppHooks::instance()->showHelpTopic(8);
}

// One board unit, expressed in the board's measure; a upm below 1 counts as 1.
double SnapIntervalDlg::minimum(const Board& board) { return 1.0 / std::max(board.upm, 1); }

double SnapIntervalDlg::maximum(const Board& board)
{
    const int side = std::min(board.faceWidth(TopFace), board.faceHeight(TopFace));
    // The division is done in integers before the conversion, so a shorter side of 1000 units at
    // 128 per measure gives 7, not 7.8.
    return double(side / std::max(board.upm, 1));
}

bool SnapIntervalDlg::edit(const Board& board, Options* options, const std::function<int(SnapIntervalDlg&)>& run)
{
    SnapIntervalDlg dlg(nullptr, "SnapIntervalDlg", false);
    lengthField::setValue(dlg.snapInterval, options->interval, 3);
    lengthField::setMinLimit(dlg.snapInterval, minimum(board));
    lengthField::setMaxLimit(dlg.snapInterval, maximum(board));
    dlg.snapToGrid_ckBox->setChecked(options->snapGrid);
    dlg.snapToEdges_ckBox->setChecked(options->snapEdges);
    dlg.viewGrid_ckBox->setChecked(options->viewGrid);
    dlg.viewControlPt_ckBox->setChecked(options->viewControlPoints);
    dlg.centerGrid_ckBox->setChecked(options->centerGrid);
    // A caller can pass its own run function to answer the prepared dialog; an empty one means
    // exec().
    const int result = run ? run(dlg) : dlg.exec();
    if (result != QDialog::Accepted)
        return false;
    options->interval = lengthField::value(dlg.snapInterval);
    options->viewGrid = dlg.viewGrid_ckBox->isChecked();
    options->viewControlPoints = dlg.viewControlPt_ckBox->isChecked();
    options->centerGrid = dlg.centerGrid_ckBox->isChecked();
    options->snapGrid = dlg.snapToGrid_ckBox->isChecked();
    options->snapEdges = dlg.snapToEdges_ckBox->isChecked();
    return true;
}
