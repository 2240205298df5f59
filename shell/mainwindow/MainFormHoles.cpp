// The dialogs the board canvas asks for when its drill or keyhole tool
// places a new hole, or a double click edits one.
#include "dialogs/cut/DrillDialog.h"
#include "dialogs/cut/KeyholeDialog.h"
#include "shell/mainwindow/MainForm.h"

// Runs the drill or keyhole dialog for the canvas and returns the choice through the caller's
// struct. With existing set, the struct is also the input that fills the dialog; otherwise the
// dialog starts as for a new hole. The struct is written only after the user accepts, so a cancel,
// like a null board or struct, returns false and leaves it untouched.
bool MainForm::chooseDrill(const Board* board, int face, DrillChoice* out, bool existing)
{
    if (!board || !out)
        return false;
    DrillDialog dialog(board, Face(face), this, "drillDialog", true);
    if (existing)
        dialog.setHole(out->depth, out->diameter, out->bit, out->maxPassDepth);
    else
        dialog.setNewHole();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const DrillDialog::Choice c = dialog.choice();
    out->depth = c.depth;
    out->diameter = c.diameter;
    out->bit = c.bit;
    out->maxPassDepth = c.maxPassDepth;
    return true;
}

bool MainForm::chooseKeyhole(const Board* board, int face, KeyholeChoice* out, bool existing)
{
    if (!board || !out)
        return false;
    KeyholeDialog dialog(board, Face(face), this, "keyholeDialog", true);
    if (existing)
        dialog.setKeyhole(out->depth, QelMath::Vector2d(out->slotX, out->slotY));
    else
        dialog.setNewKeyhole();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const KeyholeDialog::Choice c = dialog.choice();
    out->depth = c.depth;
    out->slotX = c.slot.x;
    out->slotY = c.slot.y;
    return true;
}
