/*
 * Edits a canvas size in inches against two read-only pattern fields. Each text change in an
 * editable field runs checkSettings(), which asks the canvas only once both numbers pass the
 * pattern check, then sets the note, the OK button and the dialog's height. run() fills the dialog
 * from a canvas and hands the accepted numbers to editSize(). Here width() and height() mean
 * inches and hide QWidget's pixel versions.
 */
#include "patterneditor/ui/dialogs/CanvasSizeDialog.h"

#include "patterneditor/canvas/CanvasEdit.h"
#include "patterneditor/file/ArtworkFile.h"
#include "widgets/FractionEdit.h"

#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QPushButton>

CanvasSizeDialog::CanvasSizeDialog(QWidget* parent, const char* name, bool modal)
    : VCanvasSizeDialog(parent, name, modal)
{
    for (FractionEdit* box : {widthBox, heightBox}) {
        box->setMinLimit(0);
        // Set before the connect below, so filling in the zeros does not run checkSettings().
        box->setValue(0.0, 3);
        connect(box, &QLineEdit::textChanged, this, &CanvasSizeDialog::checkSettings);
    }
    for (FractionEdit* box : {patWidthBox, patHeightBox}) {
        box->setFrame(false);
        box->setReadOnly(true);
        box->setValue(0.0, 3);
    }
}

void CanvasSizeDialog::setPatternSize(double w, double h)
{
    patWidthBox->setValue(w, 3);
    patHeightBox->setValue(h, 3);
}

void CanvasSizeDialog::setWidth(double inches)
{
    // The minimum is read back from the pattern field, so setPatternSize() has to come first;
    // until then that field holds the constructor's 0.
    widthBox->setValue(inches, 3);
    widthBox->setMinLimit(patWidthBox->value());
}

void CanvasSizeDialog::setHeight(double inches)
{
    heightBox->setValue(inches, 3);
    heightBox->setMinLimit(patHeightBox->value());
}

void CanvasSizeDialog::checkSettings()
{
    auto fits = [](const FractionEdit* box, const FractionEdit* pattern) {
        return box->valid() && box->value() >= pattern->value();
    };
    const bool typed = fits(widthBox, patWidthBox) && fits(heightBox, patHeightBox);
    QString refusal = typed && m_canvas ? m_canvas->sizeRefusal(width(), height()) : QString();
    if (!refusal.isEmpty() && m_canvas->composite().data) {
        // The bound in the inches the fields take, at this resolution.
        const double res = m_canvas->composite().data->resolution;
        const QLocale english(QLocale::English);
        // The area bound divides by the resolution twice, the side bound once: at 200 samples per
        // inch a square inch takes 40000 samples, an inch of side 200.
        refusal += tr(" At %1 samples per inch: at most %2 square inches, %3 in on a side.")
                       .arg(res)
                       .arg(english.toString(double(artwork::MaxSamples) / (res * res), 'f', 3),
                            english.toString(double(Pattern::MaxStoredSide) / res, 'f', 3));
    }
    limitLabel->setText(refusal);
    limitLabel->setVisible(!refusal.isEmpty());
    buttonOk->setEnabled(typed && refusal.isEmpty());
    makeRoomForTheNote();
}

// The note wraps over several lines: the dialog grows to hold it rather
// than squeeze the size fields.
void CanvasSizeDialog::makeRoomForTheNote()
{
    QLayout* l = layout();
    // isHidden() reads the label's own state, so a note set before the dialog is on screen still
    // counts.
    if (!l || limitLabel->isHidden())
        return;
    const int w = QWidget::width();
    const int needed = l->hasHeightForWidth() ? l->totalHeightForWidth(w) : l->totalSizeHint().height();
    // Only ever grows: the height stays when the note goes away.
    if (needed > QWidget::height())
        resize(w, needed);
}

double CanvasSizeDialog::width() const
{
    return widthBox->value();
}

double CanvasSizeDialog::height() const
{
    return heightBox->value();
}

bool CanvasSizeDialog::run(CanvasEdit* canvas, QWidget* parent, QString* why)
{
    CanvasEdit::SizeInches size;
    if (!canvas || !canvas->sizeInches(size))
        return false;
    CanvasSizeDialog dialog(parent, "canvasSizeDialog", true);
    // The canvas goes in before the sizes, so the checks their text changes set off already know
    // its bounds. *why is passed only to editSize(); the earlier returns leave it untouched.
    dialog.setCanvas(canvas);
    dialog.setPatternSize(size.patternWidth, size.patternHeight);
    dialog.setWidth(size.canvasWidth);
    dialog.setHeight(size.canvasHeight);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    return canvas->editSize(dialog.width(), dialog.height(), why);
}
