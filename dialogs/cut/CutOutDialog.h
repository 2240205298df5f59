#pragma once
// The cut-out dialog: how the selected cut-outs of a face are cut free (the
// bit, the tabs that hold the piece, the inset and an optional maximum pass
// depth). "Board Too Thick" shows, and Accept is disabled, while the chosen
// bit cannot cut through the board; a field out of its limits turns red and
// disables Accept too. One dialog lives as long as the main window, which
// fills it from the selection, runs it with exec(board, face) and applies
// choice(); its flip and hide buttons act on the board at once through the
// main window's commands.
#include "dialogs/cut/VCutOutDialog.h"
#include "model/board/Face.h"

#include <optional>

class Bit;
class Board;

class CutOutDialog : public VCutOutDialog
{
    Q_OBJECT

public:
    static constexpr const char* defaultMinimumTabsKey = "defaultMinimumTabs";
    static constexpr const char* defaultTabSpacingKey = "defaultTabSpacing";
    static constexpr const char* defaultTabHeightKey = "defaultTabHeight";

    // What an accepted dialog hands back. A tab value left out was shown as
    // the empty item (the selection's carvings differ) and stays as each
    // carving has it; lengths are in board units.
    struct Choice
    {
        std::optional<int> minimumTabs; // 0 to 7
        std::optional<int> tabSpacing;  // tabs per foot, 1 to 8
        std::optional<int> tabHeight;   // 0 to 3: 1/16, 1/8, 3/16, 1/4 inch
        std::optional<double> inset;
        std::optional<double> maxPassDepth; // 65535: no maximum
        Bit* cutBit = nullptr;
        bool projectDefault = false;
        bool globalDefault = false;
    };

    explicit CutOutDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = true);

    // Prepares the dialog for the board (not null) and face, then runs it.
    int exec(const Board* board, Face face);
    // Prepares without running (what exec does first).
    void prepare(const Board* board, Face face);
    // Lets go of the board a run was prepared for (its limits stay shown).
    void forgetBoard() { m_board = nullptr; }
    const Board* board() const { return m_board; }

    // Filling from the selection: a value the selected carvings differ in
    // shows as an empty item at the top of its list, removed again when
    // they agree.
    void setMinimumTabs(int tabs, bool varies = false);
    void setTabSpacing(int tabsPerFoot, bool varies = false);
    void setTabHeight(int height, bool varies = false);
    // The inset in board units (0 when the selection's insets differ) and
    // the maximum pass depth (65535: none), shown in the display unit.
    void setInset(double boardUnits, double unitsPerMeasure);
    void setMaxPassDepth(double boardUnits, double unitsPerMeasure);
    void setCutBit(const Bit* bit);

    Choice choice() const;
    // The tab values chosen as defaults for new projects.
    static void storeGlobalDefaults(const Choice& c);

    double inchesToUnits(double inches) const { return inches * m_unitFactor; }
    void updateLimits();
    void updateInsetLimits();
    void updateMaxPassDepthLimits();
    void validateDepth();
    void updateOkButton();

    double passDepthMinimum = 0;
    double passDepthMaximum = 0;
    double insetMaximum = 0;
    double insetMinimum = 0;
    bool passDepthValid = false;
    bool insetValid = false;
    bool cutsThrough = false;

public slots:
    void validateMaxPassDepth(const QString&) override;
    void validateInset(const QString&) override;
    void bitChanged(int index) override;
    void maxPassDepthCheckBoxToggled(bool on) override;

private:
    const Board* m_board = nullptr;
    Face m_face = TopFace;
    double m_unitsPerMeasure = 1;
    double m_unitsPerInch = 1;
    double m_unitFactor = 1;
};
