#pragma once
// What the window tests of the model's and the readers' notices share: the
// boxes of a caption once the window has settled, their texts, and plain
// boards to raise them on.
#include "model/carving/tests/CarvingTestUtil.h"
#include "model/document/DocumentController.h"
#include "relief/pattern/Pattern.h"
#include "relief/vector/SplineData.h"
#include "shell/mainwindow/tests/WindowFixture.h"
#include "shell/window/ShellHooks.h"

#include <QFont>
#include <array>

namespace shelltest {

// The boxes of that caption shown once the window has settled: the active
// document shows what its last change made and no box is up, so that a
// notice still on its way would have shown.
inline int settledCount(MainForm& w, const RealBoxes& boxes, const QString& caption)
{
    waitFor([&] {
        BoardWin* canvas = w.activeWin();
        return canvas && canvas->document()->isRenderCurrent() && !QApplication::activeModalWidget();
    });
    QCoreApplication::processEvents();
    return boxes.count(caption);
}

// The texts of the boxes of that caption.
inline QStringList textsOf(const RealBoxes& boxes, const QString& caption)
{
    QStringList texts;
    for (int i = 0; i < boxes.captions.size(); ++i)
        if (boxes.captions[i] == caption)
            texts << boxes.texts.value(i);
    return texts;
}

// A 12 x 8 inch board at the program's resolution, `thickness` inches thick.
inline std::unique_ptr<Board> plainBoard(double thickness, const char* name)
{
    return std::make_unique<Board>(128, 12 * 128, 8 * 128, int(thickness * 128), Inches, QString::fromLatin1(name));
}

// A closed rectangle of the top face, in inches.
inline Carving* rectangle(Board* b, double x0, double y0, double x1, double y1)
{
    return testoutline::polyline(b, TopFace,
        {{x0 * 128, y0 * 128}, {x1 * 128, y0 * 128}, {x1 * 128, y1 * 128}, {x0 * 128, y1 * 128}}, true);
}

// The program's hooks for a test's length, as the program installs them at
// start-up: the readers know the main window (and say what only the window
// tells the user, a missing font).
struct ProgramHooks
{
    ProgramHooks() { ShellHooks::installDefault(); }
    ~ProgramHooks() { AppHooks::install(before); }
    AppHooks* before = AppHooks::instance();
};

// A text relief "O" in a font no computer has, named `name`.
inline Pattern textInMissingFont(const QString& name)
{
    SplineData outlines;
    for (auto [x0, y0, x1, y1] : {std::array{0, 0, 8, 8}, std::array{2, 2, 6, 6}}) {
        outlines.append(new VLinearSpline(QelMath::Point3d(x0, y0, 0), QelMath::Point3d(x1, y0, 0)));
        outlines.append(new VLinearSpline(QelMath::Point3d(x1, y0, 0), QelMath::Point3d(x1, y1, 0)));
        outlines.append(new VLinearSpline(QelMath::Point3d(x1, y1, 0), QelMath::Point3d(x0, y1, 0)));
        outlines.append(new VLinearSpline(QelMath::Point3d(x0, y1, 0), QelMath::Point3d(x0, y0, 0)));
    }
    Pattern p(name, QStringLiteral("O"), &outlines, {QPoint(2, 0)}, QFont(QStringLiteral("No Such Family 37"), 20), 1,
              0, Pattern::Raster, true);
    p.setItemName(name, false);
    return p;
}

// What the window says of that font.
inline QString missingFontText()
{
    return QStringLiteral("A font used in this project [No Such Family 37] isn't installed on this computer.\n"
                          "A best guess substitution was made from the available fonts.\n");
}

} // namespace shelltest
