#pragma once
// The pictures of the profile editor's four fit buttons, drawn rather than
// loaded: a profile stretched between the guides that the button fits it
// to (the whole board, left and right, left and centre, centre and right).
#include <QPixmap>
#include <QString>

// The picture named by a fit button ("AdjustToBoard_22.png",
// "AdjustVisible_22.png", "AdjustLeft_22.png", "AdjustRight_22.png"), side
// pixels square; a null pixmap for any other name.
QPixmap fitPicture(const QString& name, int side = 22);
