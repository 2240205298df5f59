#include "patterneditor/ui/dialogs/CanvasSizeDialog.h"

#include "patterneditor/canvas/CanvasEdit.h"
#include "widgets/FractionEdit.h"

#include <QPushButton>

CanvasSizeDialog::CanvasSizeDialog(QWidget* parent, const char* name, bool modal)
    : VCanvasSizeDialog(parent, name, modal)
{
    for (FractionEdit* box : {widthBox, heightBox}) {
        box->setMinLimit(0);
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
    buttonOk->setEnabled(fits(widthBox, patWidthBox) && fits(heightBox, patHeightBox));
}

double CanvasSizeDialog::width() const
{
    return widthBox->value();
}

double CanvasSizeDialog::height() const
{
    return heightBox->value();
}

bool CanvasSizeDialog::run(CanvasEdit* canvas, QWidget* parent)
{
    CanvasEdit::SizeInches size;
    if (!canvas || !canvas->sizeInches(size))
        return false;
    CanvasSizeDialog dialog(parent, "canvasSizeDialog", true);
    dialog.setPatternSize(size.patternWidth, size.patternHeight);
    dialog.setWidth(size.canvasWidth);
    dialog.setHeight(size.canvasHeight);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    return canvas->editSize(dialog.width(), dialog.height());
}
