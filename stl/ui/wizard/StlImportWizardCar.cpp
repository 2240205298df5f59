// The car import of the STL import wizard: a CO2-powered racing car body is
// read centred, checked against the blank's size, split at its mid-height
// into two reliefs and laid out on the two-sided car board (stl/car), shown
// on the "Confirm" page and sent to the machine on Finish.
#include "foundation/messages/QelMessageBox.h"
#include "model/board/Board.h"
#include "stl/car/CarBoard.h"
#include "stl/ui/wizard/StlImportWizard.h"
#include "stl/ui/wizard/StlProgress.h"
#include "views/area/ViewArea.h"
#include "views/board/BoardWin.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace stl {

void StlImportWizard::setupCar()
{
    if (mode != Co2CarMode)
        return;
    boardView = new BoardWin(viewAreaConfirm, "boardView");
    viewAreaConfirm->setChild(boardView, boardView);
    viewAreaConfirm->zoomSensitivity = 800.0f;
    boardView->setContextMenus(false);
}

QString StlImportWizard::carSizeMessage(double x, double y, double z, double inchesPerUnit)
{
    double e[3] = {x, y, z};
    std::sort(e, e + 3);
    const double cells = inchesPerUnit * car::kCellsPerInch;
    const bool tooLong = e[2] * cells >= car::kBoardWidth;
    const bool tooHigh = e[1] * cells >= car::kBoardHeight;
    const bool tooDeep = e[0] * cells >= car::kMaxBodyDepth;
    QString words;
    if (tooLong)
        words = QStringLiteral("Long") + (tooHigh ? QStringLiteral(" and High") : QString())
                + (tooDeep ? QStringLiteral(" and Deep") : QString());
    else if (tooHigh)
        words = QStringLiteral("High") + (tooDeep ? QStringLiteral(" and Deep") : QString());
    else if (tooDeep)
        words = QStringLiteral("Deep");
    if (words.isEmpty())
        return QString();
    return tr("<font color=\"red\">Too %1 for Import</font>").arg(words);
}

void StlImportWizard::showCarSize()
{
    const QString message = carSizeMessage(xExtent, yExtent, zExtent,
                                           getConversionFactor(inUnits, QStringLiteral("inches")));
    const bool accepted = message.isEmpty();
    xSizeEdit->setText(QString::number(xExtent * conversionFactor, 'f', 3));
    ySizeEdit->setText(QString::number(yExtent * conversionFactor, 'f', 3));
    zSizeEdit->setText(QString::number(zExtent * conversionFactor, 'f', 3));
    if (accepted) {
        errorLabel->setText(tr("No issues found"));
        frontLineEdit->setStyleSheet(QString());
        backLineEdit->setStyleSheet(QString());
    } else {
        errorLabel->setText(message);
        errorLabel2->setText(message);
    }
    nextButton->setEnabled(accepted && currentPage() != Confirm);
}

void StlImportWizard::genCarPattern(int face, Pattern* out, double* offset, ProgressReporter* progress)
{
    const StlShape* mesh = currentSlice ? currentSlice->data()->shape : nullptr;
    *out = mesh ? car::halfPattern(*mesh, car::Face(face), carPlaneZ,
                                   getConversionFactor(QStringLiteral("inches"), inUnits), progress, offset)
                : Pattern();
}

bool StlImportWizard::setupBoard()
{
    if (!currentSlice || !currentSlice->data()->shape || !boardView)
        return false;
    const double u = getConversionFactor(QStringLiteral("inches"), inUnits);
    car::CarBoardInput input;
    input.modelName = modelName;
    // The halves and the axle map are made on a worker: the mesh is only
    // read there, and the modal progress window keeps it unchanged.
    auto job = [&](ProgressReporter* progress) {
        genCarPattern(car::Top, &input.front, &input.frontOffset, progress);
        if (progress && progress->wasCancelled())
            return;
        genCarPattern(car::Back, &input.back, &input.backOffset, progress);
        if (progress && progress->wasCancelled())
            return;
        input.axleSlab = car::axleSlab(*currentSlice->data()->shape, u);
    };
    const bool finished = carJobRunner ? carJobRunner(job)
                                       : runWithProgress(this, tr("Creating Patterns"), "Co2 Car Import", job);
    if (!finished)
        return false;
    frontPattern = input.front;
    backPattern = input.back;
    frontOffset = input.frontOffset;
    backOffset = input.backOffset;

    car::CarBoard built = car::buildCarBoard(input);
    carRegions = built.regions;
    carBoard = built.board.release();
    // The view takes the board over (and deletes the one made before).
    boardView->setBoard(carBoard);
    boardView->setMouseTracking(false);
    // Fitted afresh to the new board when the page shows.
    viewAreaConfirm->resetView();
    if (!built.warning.isEmpty())
        QelMessageBox::warning(this, car::axleWarningTitle(), built.warning, tr("OK"));
    return true;
}

void StlImportWizard::finishCar()
{
    if (!carBoard)
        return;
    car::sendCarBoard(*carBoard, carRegions, carUpload);
}

} // namespace stl
