/*
 * Drives one filter at a time on a canvas. start() asks the canvas to begin, then either runs a
 * filter without a value straight away or sets up the range and shows the dialog. The box and
 * slider feed each other. A new value passes through valueChanged() and updatePreview() to the
 * preview signal, waits in previewOnCanvas() for one timer shot and reaches the canvas in
 * runOnCanvas(). m_canvas and m_effect are set and cleared together and mark an open filter, which
 * closed(), abandon() or cancelOpenFilter() ends.
 */
#include "patterneditor/ui/dialogs/FilterDlg.h"

#include "patterneditor/canvas/CanvasEdit.h"
#include "relief/pattern/Filter.h"
#include "foundation/ui/DoubleBox.h"
#include "foundation/messages/QelMessageBox.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTimer>

namespace {

// The value range, labels and first value of each adjustable effect.
struct FilterSetup
{
    int effect, lo, hi;
    const char *minText, *maxText;
    int initial;
};

const FilterSetup* setupOf(int effect)
{
    static const FilterSetup table[] = {
        {Filter::RaiseLower, -8192, 8192, "Lower", "Higher", 0},
        {Filter::TrimEdges, 1, 25, "Less", "More", 0},
        {Filter::Blur, 1, 10, "Less", "More", 1},
        {Filter::Denoise, 1, 10, "Less", "More", 1},
        {Filter::Quantize, 1, 128, "Levels:", "", 128},
        {Filter::Smooth, 1, 10, "Less", "More", 1},
        {Filter::Median, 1, 10, "Less", "More", 1},
        {Filter::MinMedian, 1, 10, "Less", "More", 1},
        {Filter::MaxMedian, 1, 10, "Less", "More", 1},
        {Filter::Average, 1, 10, "Less", "More", 1},
    };
    for (const FilterSetup& s : table)
        if (s.effect == effect)
            return &s;
    // No entry means the effect has no value to adjust, so start() runs it without showing the
    // dialog.
    return nullptr;
}

} // namespace

FilterDlg::FilterDlg(QWidget* parent, const char* name, bool modal) : VFilterDlg(parent, name, modal)
{
    m_box = new DoubleBox(1, 1, 1, this, "filterBox");
    m_box->setPlaces(0);
    m_box->setScalar(1);
    VFilterDlgLayout->addWidget(m_box, 0, 2);
    // The two controls set each other without looping, because setting a value that is already
    // held emits no valueChanged.
    connect(m_box, &QSpinBox::valueChanged, filterSlider, &QSlider::setValue);
    connect(m_box, &QSpinBox::valueChanged, this, &FilterDlg::valueChanged);
    connect(filterSlider, &QSlider::valueChanged, m_box, &QSpinBox::setValue);
    connect(this, &QDialog::finished, this, &FilterDlg::closed);
    connect(this, &FilterDlg::preview, this, &FilterDlg::previewOnCanvas);
}

void FilterDlg::previewOnCanvas(int value)
{
    // If 3, 4 and 5 arrive before the timer fires, each overwrites the last and only 5 is run.
    m_pendingPreview = value;
    if (m_previewQueued)
        return;
    m_previewQueued = true;
    QTimer::singleShot(0, this, &FilterDlg::runPendingPreview);
}

void FilterDlg::runPendingPreview()
{
    // Cleared even if the filter was closed meanwhile and the run is skipped; left set, it would
    // block every later preview.
    m_previewQueued = false;
    // The run on the worker restarts from the untouched samples; the
    // canvas and its 3D preview show its result when it is done.
    if (m_canvas && m_effect && isVisible())
        runOnCanvas(float(m_pendingPreview), false);
}

bool FilterDlg::runOnCanvas(float value, bool acceptWhenDone)
{
    QString why;
    if (m_canvas->applyFilter(m_effect, value, acceptWhenDone, &why))
        return true;
    // The filter is ended and the dialog hidden before the message box starts its own event loop.
    cancelOpenFilter();
    if (!why.isEmpty())
        QelMessageBox::critical(parentWidget(), tr("Canvas Too Large"), why);
    return false;
}

void FilterDlg::abandon()
{
    // With these cleared before hiding, closed() and a queued preview find nothing open and return
    // early.
    m_canvas = nullptr;
    m_effect = 0;
    hide();
}

int FilterDlg::value() const
{
    return m_box->value();
}

void FilterDlg::setValue(int v)
{
    // Both controls signal while they are set; the flag stops valueChanged() from turning that
    // into a preview.
    m_updating = true;
    m_box->setValue(v);
    filterSlider->setValue(v);
    m_lastPreview = v;
    m_updating = false;
}

void FilterDlg::setPlaces(int places)
{
    m_box->setPlaces(places);
    m_box->setDecimalInput(places > 0);
    m_box->setScalar(m_box->getScalar()); // shows the value again
}

// A depth of 2 inches gives s = 2 / 16384, about 0.000122, so the step is int(8.19) = 8 raw units,
// shown as roughly 0.001.
void FilterDlg::setScalar(double s)
{
    m_box->setScalar(s);
    // One step of the box is about a thousandth in the shown units.
    m_box->setSingleStep(s < 1 && s > 0 ? std::max(1, int(0.001 / s)) : 1);
}

void FilterDlg::setRange(int lo, int hi, const QString& minText, const QString& maxText)
{
    m_updating = true;
    m_box->setRange(lo, hi);
    filterSlider->setRange(lo, hi);
    filterSlider->setPageStep(std::max(1, hi / 10));
    minLabel->setText(minText);
    minLabel->setVisible(!minText.isEmpty());
    maxLabel->setText(maxText);
    maxLabel->setVisible(!maxText.isEmpty());
    m_updating = false;
}

void FilterDlg::updatePreview()
{
    if (value() == m_lastPreview)
        return;
    m_lastPreview = value();
    emit preview(m_lastPreview);
}

void FilterDlg::valueChanged(int)
{
    if (!m_updating)
        updatePreview();
}

bool FilterDlg::adjustable(int effect)
{
    return setupOf(effect) != nullptr;
}

bool FilterDlg::start(CanvasEdit* canvas, int effect, double rise, float launchValue)
{
    cancelOpenFilter();
    // beginFilter() stands last, so it is called only once the other checks have passed.
    if (!canvas || effect == Filter::NoFilter || canvas->layers().empty() || !canvas->beginFilter(effect))
        return false;
    // Back to whole numbers, since an earlier Raise/Lower leaves three decimals and its own scale.
    setPlaces(0);
    setScalar(1);
    const FilterSetup* s = setupOf(effect);
    if (!s) {
        // Set just for this call, because runOnCanvas() works on these members.
        m_canvas = canvas;
        m_effect = effect;
        const bool running = runOnCanvas(launchValue, true);
        m_canvas = nullptr;
        m_effect = 0;
        return running;
    }
    setRange(s->lo, s->hi, tr(s->minText), s->maxText[0] ? tr(s->maxText) : QString());
    if (effect == Filter::RaiseLower) {
        setPlaces(3);
        // The end of the range, 8192, shows as half the depth: 0.25 for a depth of 0.5.
        setScalar(rise / 16384.0);
    }
    setValue(s->initial);
    m_canvas = canvas;
    m_effect = effect;
    setWindowTitle(Filter::effectName(effect));
    show();
    // setValue() suppressed its signals, so the first preview has to be run here.
    return runOnCanvas(float(value()), false);
}

void FilterDlg::closed(int result)
{
    // Hidden by start() for another filter: that one was cancelled there.
    if (!m_canvas || !m_effect)
        return;
    if (result == QDialog::Accepted)
        runOnCanvas(float(value()), true); // kept when the run is done
    else
        m_canvas->endFilter(false);
    m_canvas = nullptr;
    m_effect = 0;
}

void FilterDlg::cancelOpenFilter()
{
    if (m_canvas && m_effect)
        m_canvas->endFilter(false);
    m_canvas = nullptr;
    m_effect = 0;
    hide();
}
