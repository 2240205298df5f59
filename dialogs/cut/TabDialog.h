#pragma once
// The tab dialog ("Create Tabs"): the style, width, height and depth of the
// tabs placed on the selected carvings. The depth must lie between the tab
// height and the board's thickness. One dialog lives as long as the main
// window and keeps its choices between runs; the main window refreshes
// them from the selection, runs it with exec(...) and applies choice().
#include "dialogs/cut/VTabDialog.h"
#include "foundation/math/Dim.h"

class TabDialog : public VTabDialog
{
    Q_OBJECT

public:
    // Carving::TabProfile values, the style list's items.
    enum Style { NotChosen = 0, NoTabs = 1, Wedge = 2, Round = 3, Flat = 4 };

    // What an accepted dialog hands back: lengths in board units.
    struct Choice
    {
        int profile = NotChosen;
        Dim width;
        Dim height;
        double depth = 0;
    };

    explicit TabDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = true);

    // Prepares the dialog for a board (its units per measure and thickness
    // in board units) and runs it. With reset it starts from Wedge tabs,
    // 1/8 by 1/8 inch, as deep as the board is thick.
    int exec(bool metric, int resolution, double maxDepth, bool reset);
    void prepare(bool metric, int resolution, double maxDepth, bool reset);

    int placeTabProfile() const;
    void setPlaceTabProfile(int profile);
    Dim placeTabWidth() const;
    Dim placeTabHeight() const;
    void setPlaceTabWidth(Dim width);
    void setPlaceTabHeight(Dim height);
    // In the display unit.
    Dim placeTabDepth() const;
    void setPlaceTabDepth(Dim depth);

    bool validateDepth();
    Choice choice() const;

    bool depthValid = true;
    bool metric = false;
    int resolution = 1;
    double maxDepth = 0;

public slots:
    void comboChanged();

private:
    void updateOk();
    bool m_ran = false;
};
