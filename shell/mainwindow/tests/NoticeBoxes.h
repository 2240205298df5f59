#pragma once
// What the window tests of the model's and the readers' notices share: the
// boxes of a caption once the window has settled, their texts, and plain
// boards to raise them on.
#include "model/carving/tests/CarvingTestUtil.h"
#include "model/document/DocumentController.h"
#include "shell/mainwindow/tests/WindowFixture.h"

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

} // namespace shelltest
