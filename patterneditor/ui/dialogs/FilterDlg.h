#pragma once
// The filter dialog: the value of an adjustable filter on a slider and a
// number box. Every new value asks for a preview; start() drives a filter
// on a canvas with it: the previews run on the canvas's worker thread, OK
// keeps the result as one undo step, Cancel (or closing) puts the samples
// back. Created once per window, non-modal.
#include "patterneditor/ui/dialogs/VFilterDlg.h"

#include <QPointer>

class CanvasEdit;
class DoubleBox;

class FilterDlg : public VFilterDlg
{
    Q_OBJECT

public:
    explicit FilterDlg(QWidget* parent = nullptr, const char* name = "filterDlg", bool modal = false);

    int value() const;
    void setValue(int v);
    void setPlaces(int places);
    void setScalar(double s);
    void setRange(int lo, int hi, const QString& minText, const QString& maxText);
    DoubleBox* box() const { return m_box; }

    // Starts effect on the canvas: effects that take no value run at once
    // with launchValue and keep their result when done; the others open this dialog set up
    // for the effect (rise: the pattern's depth in inches, which Raise/Lower
    // shows its value in) with a first preview. A filter still open on a
    // canvas is cancelled first. False when the canvas refuses the filter.
    bool start(CanvasEdit* canvas, int effect, double rise, float launchValue = 0);
    // Whether effect is adjusted in this dialog.
    static bool adjustable(int effect);
    // The effect being adjusted (0 when none), and the canvas it runs on.
    int effect() const { return m_effect; }
    CanvasEdit* canvas() const { return m_canvas; }
    // The canvas ended the filter itself (it could not finish it): the
    // dialog closes without touching the canvas again.
    void abandon();

signals:
    void preview(int value);

public slots:
    void updatePreview();
    void valueChanged(int value);

private:
    void closed(int result);
    void cancelOpenFilter();
    // A new value to preview on the canvas: the run starts once the events
    // queued so far are handled, with the latest value of those (a drag
    // of the slider previews where it stopped, not every step on the way).
    void previewOnCanvas(int value);
    void runPendingPreview();
    // A run on the canvas with that value; one that cannot begin (memory
    // ran out) ends the filter and says why.
    bool runOnCanvas(float value, bool acceptWhenDone);

    int m_lastPreview = 0;
    bool m_updating = false;
    DoubleBox* m_box;
    QPointer<CanvasEdit> m_canvas;
    int m_effect = 0;
    int m_pendingPreview = 0;
    bool m_previewQueued = false;
};
