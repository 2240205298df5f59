#pragma once
// The keyhole dialog: a keyhole slot's depth, the direction it runs from
// where the user placed it, and its length. The depth is held to the
// keyhole bit's reach and the board's thickness. Everything is in the
// board's display unit and goes into board units by the board's units per
// measure, so a metric board's keyhole reads and converts in centimetres.
// The board canvas fills it (setNewKeyhole or setKeyhole), runs it and
// applies choice().
#include "dialogs/cut/VKeyholeDialog.h"
#include "foundation/math/QelMath.h"
#include "model/board/Face.h"

class Board;

class KeyholeDialog : public VKeyholeDialog
{
    Q_OBJECT

public:
    // What an accepted dialog hands back, in board units.
    struct Choice
    {
        double depth = 0;
        QelMath::Vector2d slot; // from the placed point to the slot's end
    };

    KeyholeDialog(const Board* board, Face face, QWidget* parent = nullptr, const char* name = nullptr,
                  bool modal = true);

    int exec() override;

    // A new keyhole: the keyhole bit's default depth, Up, 3/4 inch long.
    void setNewKeyhole();
    // An existing keyhole, from its depth and slot in board units.
    void setKeyhole(double depth, const QelMath::Vector2d& slot);

    double depth() const;
    double length() const;
    // The slot from its start to its end, in board units.
    QelMath::Vector2d slotVector() const;
    // Selects the direction a slot vector runs in.
    void setDirection(const QelMath::Vector2d& slot);
    Choice choice() const;
    void updateOkButton();

    double depthMaximum = 0;
    bool depthValid = false;

public slots:
    void updateDepthLimits() override;
    void validateDepth(const QString&) override;
    void recheckDepth(const QString&) override;

private:
    const Board* m_board;
    Face m_face;
    double m_unitsPerMeasure = 1;
    bool m_metric = false;
};
