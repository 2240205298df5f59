#pragma once
// The board settings dialog: the size of the active board (a flat board or
// a rotary piece), its wood (surface and core textures, the thickness of
// the surface layer and of the core, the finish) and its pattern bit.
//
// The opener keeps one dialog, hands it the active board before each run
// (setBoard) with the shared members below, runs it, and after an accepted
// run applies the results to the board itself. The dialog refreshes itself
// from the board every time it is shown. On OK it checks the size silently,
// complains only about a size the user actually changed, checks the
// board's through cuts against the new thickness and bit, and works out the
// new grid.
//
// The size checks of this class (machine limits told in a warning box over
// the given parent, or checked silently without one) serve the new-board
// dialog as well.
#include "dialogs/board/VBoardSettingsDialog.h"

#include <QImage>
#include <functional>

class Bit;
class Board;
class ImageGridView;

class BoardSettingsDialog : public VBoardSettingsDialog
{
    Q_OBJECT

public:
    explicit BoardSettingsDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = true,
                                 Qt::WindowFlags flags = Qt::WindowFlags());
    ~BoardSettingsDialog() override;

    // The board of the active board window (null: none) and that window's
    // finish index; shown at the next show.
    void setBoard(Board* board, int windowFinish);
    Board* board() const { return m_board; }

    // Shared with the opener (see the class comment).
    int measureSystem = 0;
    bool keepResolution = false;
    int unitsPerMeasure = 0;
    int width = 0, height = 0, depth = 0;
    int partOffRadius = 0;
    Bit* patternBit = nullptr;
    QString surfaceTexture;
    QString coreTexture;

    double transitionDepth1() const;
    double transitionDepth2() const;
    Bit* getPatBit();
    // The bit chosen in the list; null after telling "Bit selection error."
    Bit* selectedBit();
    // The pattern bit named `name` and its place in the list (-1: none).
    Bit* getBit(const QString& name, int* index) const;
    int bitIndex(const Bit* bit) const;
    void pop_patBitBox();
    // The bits a board may carve its relief patterns with: visible ballnose
    // bits narrower than 0.26 inch, in the bit list's order.
    static QList<Bit*> patternBits();
    // The texture files of the wood folders, each folder's sorted by name.
    static QStringList textureNames();

    ImageGridView* textureGrid() const { return m_grid; }
    // Whether laminated stock can be shown (OpenGL 2.1 or later).
    bool laminates() const { return m_laminates; }

    // The through-cut check run on OK: true when every through cut, drill
    // hole and pierced carving can be cut at the thickness with the bit.
    // By default the board's own check, its warning shown over the dialog.
    std::function<bool(float thickness, const Bit* bit)> thruCutCheck;

    void setVisible(bool visible) override;

public slots:
    void accept() override;
    void help();
    void textureClicked(const QString& name);
    void toggleThickness(bool);

public:
    // A flat board's length, width and thickness in centimetres (metric) or
    // inches. True when acceptable; a board below the minimum size is
    // accepted only when the user chooses "Proceed" (never without a
    // parent). Each out value that is not null is written on every call:
    // units per measure and cells along, across and through the board.
    static bool validate(double length, double width, double thickness, bool metric, QWidget* parent,
                         int* unitsPerMeasure, int* lengthCells, int* widthCells, int* thicknessCells);
    // A rotary piece's length, diameter and part-off diameter; out: units
    // per measure, circumference, length, radius and part-off radius in
    // cells. A piece below the minimum is never accepted.
    static bool validateRotary(double length, double diameter, double partOff, bool metric, QWidget* parent,
                               int* unitsPerMeasure, int* circumference, int* lengthCells, int* radius,
                               int* partOffRadius);

private:
    // Fills every field from the board (nothing without one).
    void refresh();

    Board* m_board = nullptr;
    int m_windowFinish = 0;
    ImageGridView* m_grid = nullptr;
    bool m_laminates = false;
};
