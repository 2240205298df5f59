#pragma once
// The import wizard driven the way a user drives it, for the tests and the
// benchmark: a mesh file opened through the start page's import link, shown
// on the orientation page, Next clicked, a slice taken with the slicing
// button, and (when asked) Next and Finish, saving the pieces' reliefs as
// pattern files; all the while a timer on the window's thread counts how
// often the window handled its events in each step and the longest it went
// without, and the process's peak memory is watched. Needs the wizard shown
// (an X server with OpenGL).
#include "stl/ui/STLWin.h"
#include "stl/ui/start/StlStart.h"
#include "stl/ui/wizard/StlImportWizard.h"
#include "stl/ui/wizard/tests/WizardTestUtil.h"
#include "tests/common/Wait.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>
#include <algorithm>
#include <functional>
#include <malloc.h>

namespace wizardflow {

// The middle of the link to `href` in a rendered page, in the coordinates
// of the page's viewport; a null point when the page has no such link.
inline QPoint linkPoint(QTextBrowser* b, const QString& href)
{
    QTextDocument* doc = b->document();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.charFormat().anchorHref() != href)
                continue;
            QTextCursor from(doc), to(doc);
            from.setPosition(f.position());
            to.setPosition(f.position() + f.length());
            const QRect a = b->cursorRect(from), z = b->cursorRect(to);
            return QPoint((a.left() + z.left()) / 2, (a.top() + a.bottom()) / 2);
        }
    }
    return QPoint();
}

// A number of kilobytes from /proc/self/status ("VmRSS", "VmHWM"), in bytes.
inline qint64 statusBytes(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(qstrlen(key)) + 1).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

// The bytes the C library has handed out and not had back, from its heaps
// and in mappings of their own: what is alive, whatever the library keeps
// for reuse (which the process's resident size counts too, so that a step
// after another that freed much reuses memory without its peak showing it).
inline qint64 liveBytes()
{
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks + m.hblkhd);
}

// The peak memory starts again from what the process holds now.
inline void resetPeakMemory()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// A view has shown a frame drawn after `frames` and has nothing left to draw.
inline bool drawnSince(const STLWin* v, int frames)
{
    return v->presentedFrames() > frames && !v->refinePending() && !v->drawingNow();
}

// What a 5 ms timer on the window's thread saw during one step: how often
// it ran, and the longest wait between two of its runs.
struct Phase
{
    int ticks = 0;
    qint64 longestBlockMs = 0;
};

struct Figures
{
    bool read = false, shown = false, sliced = false, finished = false;
    Phase reading, showing, cutting, finishing; // each step, from its click
    qint64 longestBlockMs = 0; // the longest wait of all
    qint64 readMs = 0;         // from the click on the link to the page with the mesh
    qint64 peakBytes = 0;      // peak resident memory over the memory before the reading
    qint64 peakLiveBytes = 0;  // the most alive at a tick over what was alive before the reading
    qint64 finishPeakBytes = 0; // peak resident memory through Finish over the resident memory before it
    int loadMaximum = 0;       // the load's progress window, when it showed
    int loadValue = 0;
    QImage orientation, slicing, cut; // the views' frames after each step
};

// Opens `path` in the shown wizard `w` (on its start page) and takes one
// slice, waiting at most `ms` for each step. With a folder, it then goes on
// to the last page and finishes, saving the pieces' reliefs as pattern
// files there; with `favorites`, it finishes in the mode the page proposes
// (the favourites, under the category proposed) instead.
inline Figures readShowAndCut(stl::StlImportWizard& w, wizardtest::Scripted& scripted, const QString& path,
                              int ms, const QString& patternFolder = QString(), bool favorites = false)
{
    Figures out;
    QTimer ticks;
    QElapsedTimer since;
    Phase* phase = &out.reading;
    qint64 liveBefore = liveBytes();
    auto tick = [&] {
        const qint64 gap = since.restart();
        out.longestBlockMs = std::max(out.longestBlockMs, gap);
        phase->longestBlockMs = std::max(phase->longestBlockMs, gap);
        ++phase->ticks;
        out.peakLiveBytes = std::max(out.peakLiveBytes, liveBytes() - liveBefore);
        if (auto* d = w.findChild<QProgressDialog*>(QStringLiteral("Stl Load")); d && d->isVisible()) {
            out.loadMaximum = std::max(out.loadMaximum, d->maximum());
            out.loadValue = std::max(out.loadValue, d->value());
        }
    };
    QObject::connect(&ticks, &QTimer::timeout, tick);
    // The frames kept for the pictures are this harness's, not the user's:
    // their time is no wait of the window's.
    auto grab = [&](GLWin* view) {
        tick();
        const QImage frame = view->grabFramebuffer();
        since.restart();
        return frame;
    };
    QTest::qWait(50);
    const qint64 before = statusBytes("VmRSS:");
    liveBefore = liveBytes();
    resetPeakMemory();
    since.start();
    ticks.start(5);

    qint64 hwmBeforeFinish = 0; // the peak until Finish, which restarts it
    QElapsedTimer reading;
    reading.start();
    const int importFrames = w.importView->presentedFrames();
    scripted.files.answers = {path};
    QTextBrowser* page = w.startPanel->browser();
    QTest::mouseClick(page->viewport(), Qt::LeftButton, Qt::NoModifier, linkPoint(page, QStringLiteral("#import")));
    out.read = testutil::waitFor([&] { return w.currentPage() == w.Import && drawnSince(w.importView, importFrames); }, ms);
    out.readMs = reading.elapsed();
    out.shown = out.read && testutil::waitFor([&] { return w.thumbnailsPending() == 0; }, ms);
    if (out.shown)
        out.orientation = grab(w.importView);

    const int adjustFrames = w.adjustView->presentedFrames();
    if (out.shown) {
        phase = &out.showing;
        QTest::mouseClick(w.nextButton, Qt::LeftButton);
        out.shown = testutil::waitFor([&] { return w.currentPage() == w.Adjust && drawnSince(w.adjustView, adjustFrames); },
                              ms);
        if (out.shown)
            out.slicing = grab(w.adjustView);
    }
    if (out.shown) {
        phase = &out.cutting;
        const int frames = w.adjustView->presentedFrames();
        QTest::mouseClick(w.sliceToolButton, Qt::LeftButton);
        out.sliced = testutil::waitFor(
            [&] {
                return w.stlDragListView->topLevelItem(0)->childCount() == 2 && drawnSince(w.adjustView, frames)
                       && w.thumbnailsPending() == 0;
            },
            ms);
        if (out.sliced)
            out.cut = grab(w.adjustView);
    }
    if (out.sliced && (!patternFolder.isEmpty() || favorites)) {
        phase = &out.finishing;
        // The peak from here, counting every map the process holds (the
        // pool's height maps are mappings of their own, which the C
        // library's figures leave out).
        const qint64 rssBefore = statusBytes("VmRSS:");
        hwmBeforeFinish = statusBytes("VmHWM:");
        resetPeakMemory();
        const int frames = w.confirmView->presentedFrames();
        QTest::mouseClick(w.nextButton, Qt::LeftButton);
        const bool last = testutil::waitFor(
            [&] { return w.currentPage() == w.ConfirmImport && drawnSince(w.confirmView, frames); }, ms);
        if (last) {
            if (!favorites) {
                QTest::mouseClick(w.patternRadioButton, Qt::LeftButton);
                QTest::mouseClick(w.catLineEdit, Qt::LeftButton);
                QTest::keyClick(w.catLineEdit, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(w.catLineEdit, patternFolder + QLatin1Char('/'));
            }
            QTest::mouseClick(w.finishButton, Qt::LeftButton);
            out.finished = testutil::waitFor([&] { return w.result() == QDialog::Accepted && !w.isVisible(); }, ms);
        }
        out.finishPeakBytes = statusBytes("VmHWM:") - rssBefore;
    }
    ticks.stop();
    tick();
    out.peakBytes = std::max(statusBytes("VmHWM:"), hwmBeforeFinish) - before;
    return out;
}

// The software renderer (Mesa's) compiles its shaders the first time each
// kind of picture is drawn in a run: some hundred milliseconds each,
// whatever the mesh. A small mesh taken through the same steps in a wizard
// of its own compiles them, so that a measurement after it sees what the
// size of the mesh costs. (The same serves to measure a mesh in a wizard of
// its own.)
inline Figures warmUp(wizardtest::Scripted& scripted, const QString& smallMesh,
                      const QString& patternFolder = QString())
{
    stl::StlImportWizard w(stl::StlImportWizard::StlMode);
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        return {};
    return readShowAndCut(w, scripted, smallMesh, 60000, patternFolder);
}

} // namespace wizardflow
