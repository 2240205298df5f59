// The wizard's orientation page: the units of the mesh and of the output,
// scale and size on each axis with the aspect lock, the quarter turns and
// the mirror, reverting to the mesh as read, and its repair.
#include "stl/ui/wizard/StlImportWizard.h"

#include "foundation/messages/QelMessageBox.h"
#include "stl/repair/StlRepairToolkit.h"
#include "stl/ui/OrientationWin.h"
#include "stl/ui/STLWin.h"
#include "stl/ui/slices/SliceController.h"
#include "stl/ui/slices/StlUndo.h"
#include "stl/ui/wizard/StlProgress.h"
#include "stl/ui/wizard/StlWizardShared.h"
#include "stl/workspace/StlWorkspace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>

namespace stl {

using namespace wizard;

namespace {

// Turns what the user enters on the orientation page into changes of units or of the mesh. Units
// change numbers alone: applyUnits() stores them and passes the new factor to the slice controller
// and three views. Scaling and turning multiply one matrix into both the current slice's shape and
// workingShape, which must stay in step, and then call setupStl(). Once hasSlices is set, a new
// scale or model unit first needs the user's consent to revert. Sizes, messages and the Next
// button are refreshed by showSize().
void paint(QLineEdit* e, bool ok)
{
    // The state is kept in a property beside the style sheet, so isRed() can ask for it without
    // parsing style text.
    e->setProperty("qelRed", !ok);
    e->setStyleSheet(ok ? QString() : QStringLiteral("background: red"));
}

bool isRed(const QLineEdit* e)
{
    return e->property("qelRed").toBool();
}

} // namespace

void StlImportWizard::showSize()
{
    if (mode == Co2CarMode) {
        showCarSize();
        return;
    }
    QString message;
    bool accepted = true;
    // The XY lock ignores Z: scales of 2, 2 and 3 pass here but fail under the full lock.
    if (aspectRatio == XYLocked && xScale != yScale) {
        paint(xScaleEdit, false);
        paint(yScaleEdit, false);
        paint(zScaleEdit, true);
        accepted = false;
    } else if (aspectRatio == Locked && (yScale != xScale || zScale != xScale)) {
        for (QLineEdit* e : {xScaleEdit, yScaleEdit, zScaleEdit})
            paint(e, false);
        accepted = false;
    } else {
        for (QLineEdit* e : {xScaleEdit, yScaleEdit, zScaleEdit})
            paint(e, true);
    }
    if (!accepted)
        message = tr("<font color=\"red\">Scales are out of sync with aspect mode</font>");
    // Extents are in model units; the factor turns them into output units for display.
    xSizeEdit->setText(fixed3(xExtent * conversionFactor));
    ySizeEdit->setText(fixed3(yExtent * conversionFactor));
    zSizeEdit->setText(fixed3(zExtent * conversionFactor));
    errorLabel->setText(message);
    errorLabel2->setText(message);
    // On the other pages Next is left as it is.
    if (currentPage() == Import || currentPage() == Adjust)
        nextButton->setEnabled(accepted);
}

void StlImportWizard::unitsChanged()
{
    const QString in = selectInUnitsCombo->currentText(), out = selectOutUnitsCombo->currentText();
    if (out != outUnits) {
        applyUnits(in, out);
    } else if (in != inUnits) {
        if (!hasSlices || implicitRevert()) {
            applyUnits(in, out);
        } else {
            // The refused unit is undone in the combo. If that calls this method again, both texts
            // match the stored units and nothing happens. A text that is not found gives -1, which
            // is raised to 0.
            const int at = selectInUnitsCombo->findText(inUnits);
            selectInUnitsCombo->setCurrentIndex(std::max(0, at));
        }
    }
}

void StlImportWizard::applyUnits(const QString& in, const QString& out)
{
    outUnits = out;
    inUnits = in;
    conversionFactor = getConversionFactor(inUnits, outUnits);
    sliceController->setUnits(inUnits, outUnits);
    sliceController->setConversionFactor(conversionFactor);
    for (STLWin* v : {importView, adjustView, confirmView}) {
        v->setUnits(outUnits);
        v->setConversionFactor(conversionFactor);
    }
    // The default plane is three quarters of an inch in model units, for millimetres 19.05.
    sliceController->setDefaultPlane(0.75 * getConversionFactor(QStringLiteral("inches"), inUnits));
    showSize();
}

void StlImportWizard::autoGuessUnits()
{
    selectInUnitsCombo->setCurrentIndex(0);
    selectOutUnitsCombo->setCurrentIndex(0);
    unitsChanged();
    const int guess = selectInUnitsCombo->findText(guessUnits(xExtent, yExtent));
    // Index 0 is already applied and -1 means no match, so neither needs a second pass.
    if (guess > 0) {
        selectInUnitsCombo->setCurrentIndex(guess);
        unitsChanged();
    }
    updateScale(1, 1, 1);
}

QLineEdit* StlImportWizard::scaleEdit(int axis) const
{
    return axis == XAxis ? xScaleEdit : axis == YAxis ? yScaleEdit : zScaleEdit;
}

QLineEdit* StlImportWizard::sizeEdit(int axis) const
{
    return axis == XAxis ? xSizeEdit : axis == YAxis ? ySizeEdit : zSizeEdit;
}

double& StlImportWizard::scaleOf(int axis)
{
    return axis == XAxis ? xScale : axis == YAxis ? yScale : zScale;
}

double StlImportWizard::extentOf(int axis) const
{
    return axis == XAxis ? xExtent : axis == YAxis ? yExtent : zExtent;
}

void StlImportWizard::scaleChanged(int axis, double f)
{
    // revert() sets this flag while its question is open, so a field that reports a change
    // meanwhile cannot start a second one.
    if (reverting)
        return;
    // An unchanged value is skipped unless a field is red, because then the colours need
    // refreshing.
    if (f == scaleOf(axis) && !isRed(scaleEdit(axis)) && !isRed(sizeEdit(axis)))
        return;
    if (hasSlices && !implicitRevert()) {
        // Factors of 1 leave the mesh alone but write the stored scales back over the refused
        // entry.
        updateScale(1, 1, 1);
        return;
    }
    // The mesh already carries the old scale, so the ratio is applied: going from 2 to 3
    // multiplies it by 1.5.
    const double ox = xScale, oy = yScale, oz = zScale;
    paint(scaleEdit(axis), f > 0);
    // Written as a negation so that NaN is rejected along with zero and negative values.
    if (!(f > 0))
        return;
    scaleOf(axis) = f;
    if (aspectRatio == Locked)
        xScale = yScale = zScale = f;
    else if (aspectRatio == XYLocked && axis != ZAxis)
        xScale = yScale = f;
    updateScale(xScale / ox, yScale / oy, zScale / oz);
}

void StlImportWizard::sizeChanged(int axis, double s)
{
    paint(sizeEdit(axis), s > 0);
    const double extent = extentOf(axis) * conversionFactor;
    // The measured extent includes the current scale. With extent 4, scale 2 and a wanted size of
    // 6 the new scale is 6 / 4 * 2 = 3. A zero extent would divide by zero and gives 1 instead.
    const double factor = s > 0 && extent > 0 ? s / extent * scaleOf(axis) : 1;
    scaleChanged(axis, factor);
}

// Takes factors relative to the present mesh, not final scales; callers set xScale, yScale and
// zScale themselves.
void StlImportWizard::updateScale(double fx, double fy, double fz)
{
    finishTimer();
    if (fx != 1 || fy != 1 || fz != 1) {
        const TransformMatrix m = TransformMatrix::scaleFactory(fx, fy, fz);
        if (currentSlice && currentSlice->data()->shape)
            currentSlice->data()->shape->transform(m);
        workingShape.transform(m);
    }
    setupStl(false);
    xScaleEdit->setText(fixed3(xScale));
    yScaleEdit->setText(fixed3(yScale));
    zScaleEdit->setText(fixed3(zScale));
    sliceController->setDefault();
    showSize();
}

void StlImportWizard::setAspectRatio(int a)
{
    aspectRatio = a;
    lockAspectToolButton->setText(a == XYLocked ? tr("XY") : a == Free ? tr("Free") : tr("Lock"));
    showSize();
}

void StlImportWizard::lockAspectRatioChanged()
{
    // Steps through the three modes and wraps around, which relies on their values being 0 to 2.
    setAspectRatio((aspectRatio + 1) % 3);
}

void StlImportWizard::rotate(const TransformMatrix& m)
{
    finishTimer();
    if (currentSlice && currentSlice->data()->shape)
        currentSlice->data()->shape->transform(m);
    workingShape.transform(m);
    setupStl(false);
}

// Down, right and spin right use the negative quarter turns, their opposites the positive ones, so
// a button and its opposite cancel out.
void StlImportWizard::rotateDown() { rotate(TransformMatrix::factory(TransformMatrix::MatrixType::RotXNeg90)); }
void StlImportWizard::rotateRight() { rotate(TransformMatrix::factory(TransformMatrix::MatrixType::RotYNeg90)); }
void StlImportWizard::spinRight() { rotate(TransformMatrix::factory(TransformMatrix::MatrixType::RotZNeg90)); }
void StlImportWizard::rotateUp() { rotate(TransformMatrix::factory(TransformMatrix::MatrixType::RotXPos90)); }
void StlImportWizard::rotateLeft() { rotate(TransformMatrix::factory(TransformMatrix::MatrixType::RotYPos90)); }
void StlImportWizard::spinLeft() { rotate(TransformMatrix::factory(TransformMatrix::MatrixType::RotZPos90)); }
void StlImportWizard::flip() { rotate(TransformMatrix::factory(TransformMatrix::MatrixType::RotY180)); }

void StlImportWizard::flipZ()
{
    // A mirror image cannot be reached by turning; a second call undoes it.
    const TransformMatrix m = TransformMatrix::factory(TransformMatrix::MatrixType::MirrorZ);
    if (currentSlice && currentSlice->data()->shape)
        currentSlice->data()->shape->transform(m);
    workingShape.transform(m);
    setupStl(false);
}

void StlImportWizard::resetAxes()
{
    finishTimer();
    if (!currentSlice || !currentSlice->data()->shape)
        return;
    setSpinTilt(currentSlice, 0, 0);
    tiltLineEdit->setText(QStringLiteral("0"));
    spinLineEdit->setText(QStringLiteral("0"));
    // The inverse is stored first, so both shapes get the same matrix even if transforming the
    // slice changes its own.
    const TransformMatrix m = currentSlice->data()->shape->matrix.inverse();
    currentSlice->data()->shape->transform(m);
    workingShape.transform(m);
    updateTilt();
    sliceController->setDefault();
    setupStl(true);
}

bool StlImportWizard::revert(const QString& message, bool keepScale)
{
    reverting = true;
    const int answer = QelMessageBox::question(this, tr("Confirm Revert Model"), message, tr("Revert"), tr("Cancel"));
    reverting = false;
    // Answer 0 is the first button, Revert; otherwise nothing has been touched yet.
    if (answer != 0)
        return false;
    hasSlices = false;
    finishTimer();
    stlUndo->reset();
    workingShape = originalShape;
    newRoot(originalShape, StlSliceData::Section);
    currentCheck = nullptr;
    rightHandedCheckBox->setChecked(true);
    sliceController->setSection(false);
    sliceController->setDefault();
    orientationWidgetImport->resetView();
    if (keepScale) {
        // The mesh is back at its original size, so the full scales serve as factors here. This
        // keeps the ratios in scaleChanged() right when it continues after a revert.
        const double fx = xScale, fy = yScale, fz = zScale;
        updateScale(fx, fy, fz);
    } else {
        xScale = yScale = zScale = 1;
        setAspectRatio(Locked);
        updateScale(1, 1, 1);
    }
    setupStl(true);
    thumbnail(currentSlice, importView);
    return true;
}

bool StlImportWizard::implicitRevert()
{
    return revert(tr("<p align=\"center\">Scaling and Resizing operation can only be performed on the original, "
                     "unsliced, model. Would you like to revert, losing all slices, and continue with this change? "
                     "</p>"),
                  true);
}

void StlImportWizard::explicitRevert()
{
    revert(tr("<p align=\"center\">Are you sure you want to revert the model to its original state? All previous "
              "changes will be lost.</p>"),
           false);
}

void StlImportWizard::repair()
{
    finishTimer();
    // The tolerance is 1/128 inch in model units, about 0.198 for millimetres.
    const double tolerance = getConversionFactor(QStringLiteral("inches"), inUnits) / 128;
    bool ok = false;
    StlShape repaired;
    const StlShape source = originalShape;
    // Welding and edge building take a while on big meshes.
    if (!runWithProgress(this, tr("Repairing STL Model"), "Stl Repair", [&](ProgressReporter*) {
            StlRepairToolkit kit(source, tolerance);
            ok = kit.autoRepair();
            if (ok)
                repaired = kit.repairedShape();
        }))
        return;
    if (!ok)
        return;
    // originalShape is not replaced, so a later revert returns to the mesh as it was read.
    workingShape = repaired;
    workingShape.name = originalShape.name;
    // The history refers to the items of the tree about to go.
    stlUndo->reset();
    hasSlices = false;
    currentCheck = nullptr;
    newRoot(workingShape, StlSliceData::Section);
    setupStl(true);
}

} // namespace stl
