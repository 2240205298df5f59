#pragma once
// The drill dialog: the bit that drills a hole, its diameter, through the
// board or to a depth, and an optional maximum pass depth. It refuses a
// diameter narrower than the bit, a depth beyond the bit's reach or the
// board's thickness, and a through hole in a board thicker than the bit
// cuts ("(too thick)"); it suggests a circle with a cut-through for wide
// through holes. The board canvas fills it (setNewHole or setHole), runs
// it and applies choice().
#include "dialogs/cut/VDrillDialog.h"
#include "model/board/Face.h"

class Bit;
class Board;

class DrillDialog : public VDrillDialog
{
    Q_OBJECT

public:
    // What an accepted dialog hands back, in board units.
    struct Choice
    {
        double depth = 0; // 0: through the board
        double diameter = 0;
        Bit* bit = nullptr;
        double maxPassDepth = 65535; // 65535: no maximum
    };

    DrillDialog(const Board* board, Face face, QWidget* parent = nullptr, const char* name = nullptr,
                bool modal = true);

    // Recomputes the limits, then runs the dialog.
    int exec() override;

    // A new hole: the 1/8 inch bit and diameter, no maximum pass depth.
    void setNewHole();
    // An existing hole, from board units (depth 0: through).
    void setHole(double depth, double diameter, const Bit* bit, double maxPassDepth);

    // The depth typed when drilling to a depth, else 0 (through).
    double depth() const;
    Choice choice() const;
    double inchesToUnits(double inches) const { return inches * m_unitFactor; }

    void updateDepthLimits();
    void updateMaxPassDepthLimits();
    void updateThruLabel(bool ok);
    void updateOkButton();

    double passDepthMinimum = 0;
    double passDepthMaximum = 0;
    double depthMaximum = 0;
    bool depthValid = false;
    bool passDepthValid = false;
    bool diameterValid = false;

public slots:
    void help() override;
    void updateLimits() override;
    void validateDiameter(const QString&) override;
    void validateDepth(const QString&) override;
    void validateMaxPassDepth(const QString&) override;
    void maxPassDepthCheckBoxToggled(bool on) override;
    void recheckDepth(const QString&) override;

private:
    void init();
    Bit* bit() const;
    int faceDepth() const;

    const Board* m_board;
    Face m_face;
    double m_unitsPerMeasure = 1;
    double m_unitsPerInch = 1;
    double m_unitFactor = 1;
    bool m_metric = false;
};
