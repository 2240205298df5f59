#pragma once
// The pattern diagnostics dialog: the stored properties of a pattern as a
// table of names and values, a snapshot taken when the pattern is set.
// showFor() is the Diagnostics command.
#include "patterneditor/ui/dialogs/VPatternDiagnosticsDialog.h"

class CanvasEdit;
class Pattern;

class PatternDiagnosticsDialog : public VPatternDiagnosticsDialog
{
    Q_OBJECT

public:
    explicit PatternDiagnosticsDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false);

    void setPattern(const Pattern& pattern);

    // A new non-modal dialog over parent (which owns it) showing the
    // canvas's composite pattern; null without a canvas.
    static PatternDiagnosticsDialog* showFor(CanvasEdit* canvas, QWidget* parent);

public slots:
    void checkSettings() override {}
};
