#pragma once
// The "Snap to Grid" dialog and the command that runs it on a board view's
// grid options: the interval in the board's unit, from one board cell up to
// the whole number of units of the board's smaller side.
#include "dialogs/property/VSnapIntervalDlg.h"
#include <functional>

class Board;

class SnapIntervalDlg : public VSnapIntervalDlg
{
    Q_OBJECT
public:
    SnapIntervalDlg(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                    Qt::WindowFlags flags = {});

    // The grid options of a view, as its actions show them.
    struct Options
    {
        double interval = 0; // in the board's unit
        bool snapGrid = false, snapEdges = false, viewGrid = false, viewControlPoints = false,
             centerGrid = false;
    };
    // The limits of the interval for a board.
    static double minimum(const Board& board);
    static double maximum(const Board& board);

    // setSnapInterval: shows the options, runs the dialog (through `run`:
    // exec() by default) and, when accepted, takes its values into
    // `options`. Returns whether it was accepted; the caller re-applies the
    // view options either way.
    static bool edit(const Board& board, Options* options,
                     const std::function<int(SnapIntervalDlg&)>& run = nullptr);

public slots:
    void help() override;
};
