#pragma once
// The bit selection dialog: the bit, carving depth, inset and optional
// maximum pass depth for the selected carvings of one face (or for the
// board's edge rout). Each field turns red while its value is out of the
// limits the board and the chosen bit allow, and OK is enabled only while
// all are valid and a bit is chosen (or "No Bit" was pressed, where the
// opener allows none). The dialog reads the board and changes nothing: its
// opener reads choice() after an accepted run and applies it.
#include "dialogs/cut/VBitSelectDialog.h"
#include "model/board/Face.h"

#include <QListWidgetItem>
#include <optional>

class Bit;
class Board;
class QListWidget;

class BitSelectDialog : public VBitSelectDialog
{
    Q_OBJECT

public:
    // One entry of a bit list: the bit's picture and name.
    class BitEntry : public QListWidgetItem
    {
    public:
        BitEntry(QListWidget* list, Bit* bit);
        Bit* bit;
    };

    // What an accepted dialog hands back, lengths in board units. A value
    // left out stays as it was.
    struct Choice
    {
        Bit* bit = nullptr; // null: no bit
        std::optional<double> depth;
        std::optional<double> inset;
        std::optional<double> maxPassDepth; // 65535: no maximum
    };

    BitSelectDialog(const Board* board, Face face, QWidget* parent = nullptr, const char* name = nullptr,
                    bool modal = true);
    ~BitSelectDialog() override;

    // Selects the bit's entry, also on a page that is not shown; null
    // clears the choice. False (and nothing changed) for a bit in no list.
    bool setBit(Bit* bit);
    void allowStraight(bool on);
    void allowPiloted(bool on);
    void allowMacro(bool on);
    void selectPilotPage();

    // Recomputes every limit, then runs the dialog.
    int exec() override;

    // Fills the fields from board units (three decimals). A maximum pass
    // depth of 65535 means none: the check box goes off and the field is
    // cleared and disabled.
    void setDepth(double boardUnits);
    void setInset(double boardUnits);
    void setMaxPassDepth(double boardUnits);

    Choice choice() const;

    void updateLimits();
    void updateDepthLimits();
    void updateInsetLimits();
    void updateMaxPassDepthLimits();
    void updateOkButton();
    double inchesToUIUnits(double inches) const;

    QListWidget* straightList;
    QListWidget* profileList;
    QListWidget* macroList;

    Bit* chosenBit = nullptr;
    // Set by the opener when the carvings cannot do without a bit.
    bool bitRequired = false;
    // "No Bit" was pressed (and no bit picked since): OK then hands back
    // no bit on purpose.
    bool noBitChosen = false;

    // Limits in the display unit.
    double depthMaximum = 0;
    double insetMinimum = 0;
    double insetMaximum = 0;
    double passDepthMinimum = 0;
    double passDepthMaximum = 0;

    bool depthValid = false;
    bool passDepthValid = false;
    bool insetValid = false;

public slots:
    void bitSelected(QListWidgetItem* item);
    void help() override;
    void noBit() override;
    void validateMaxPassDepth(const QString&) override;
    void validateDepth(const QString&) override;
    void validateInset(const QString&) override;
    void maxPassDepthCheckBoxToggled(bool on) override;

private:
    QListWidget* listFor(const Bit* bit) const;
    QListWidget* makeList(QWidget* page, const char* name);

    const Board* m_board;
    Face m_face;
    double m_unitsPerMeasure = 1;
    double m_unitsPerInch = 1;
    bool m_metric = false;
};
