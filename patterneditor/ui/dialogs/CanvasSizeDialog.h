#pragma once
// The canvas-size dialog: shows the pattern's size (read-only) and takes a
// canvas size no smaller than it and within the bounds of the canvas (what
// the editor can open again), saying why when it is not. run() is the
// Canvas Size command.
#include "patterneditor/ui/dialogs/VCanvasSizeDialog.h"

class CanvasEdit;

class CanvasSizeDialog : public VCanvasSizeDialog
{
    Q_OBJECT

public:
    explicit CanvasSizeDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = true);

    // Canvas length (horizontal) and width (vertical) in inches; neither
    // may go below the pattern's.
    void setWidth(double inches);
    void setHeight(double inches);
    double width() const;
    double height() const;
    void setPatternSize(double width, double height);
    // The canvas whose bounds a size typed is held to.
    void setCanvas(const CanvasEdit* canvas) { m_canvas = canvas; }

    // Shows the canvas's sizes and, on OK, pads the canvas out to the
    // entered size (one undo step). False when cancelled, when the canvas
    // has no samples, or when the size did not grow; also when the canvas
    // could not take it (memory ran out): *why says so.
    static bool run(CanvasEdit* canvas, QWidget* parent, QString* why = nullptr);

public slots:
    // OK only while both canvas sizes are numbers no smaller than the
    // pattern's (the fields' own check admits any positive number) and the
    // canvas may take them; otherwise the limit line says why.
    virtual void checkSettings();

private:
    void makeRoomForTheNote();

    const CanvasEdit* m_canvas = nullptr;
};
