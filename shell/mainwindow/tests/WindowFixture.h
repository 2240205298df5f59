#pragma once
// The main window as the window tests use it: a private home folder, a
// recorder answering its message boxes, and the window itself.
#include "bits/StandardBits.h"
#include "foundation/ui/WidgetMessageService.h"
#include "shell/mainwindow/MainForm.h"
#include "shell/mainwindow/ViewManager.h"
#include "shell/window/tests/ShellTestUtil.h"
#include "tests/common/Wait.h"
#include "text/client/Runeloomerator.h"
#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/carving/Carving.h"
#include "views/board/BoardWin.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPoint>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace shelltest {

struct Window
{
    // What the program loads before its window: the standard bits.
    struct Bits
    {
        Bits() { initStandardBits(); }
    } bits;
    PrivateHome home;
    BoxRecorder boxes;
    MainForm w{false};
};

// Real boxes, as the program shows them: each message box found on the
// screen is answered with its first button once it has shown a while (long
// enough for the window behind it to handle its events); its caption and
// text are kept, and a picture of it. The service before goes back after.
struct RealBoxes
{
    RealBoxes() : before(MessageService::instance())
    {
        WidgetMessageService::installDefault();
        timer.setInterval(30);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            if (++ticks < 10)
                return;
            ticks = 0;
            captions << box->windowTitle();
            texts << box->text();
            shelltest::screenshot(
                box, QStringLiteral("box-") + box->windowTitle().replace(' ', '-'));
            box->buttons().value(0)->click();
        });
        timer.start();
    }
    ~RealBoxes() { MessageService::install(before); }
    // How many boxes of that caption were answered.
    int count(const QString& caption) const { return int(captions.count(caption)); }
    MessageService* before;
    QTimer timer;
    int ticks = 0;
    QStringList captions;
    QStringList texts;
};

// The shipped sample projects' folder.
inline QString samplesDir()
{
    return QStringLiteral(QEL_SHARE_DIR) + QStringLiteral("/samples");
}

// A copy of a project in the test's home folder, writable by its owner.
inline QString copyInto(const PrivateHome& home, const QString& source)
{
    const QString target = home.path(QFileInfo(source).fileName());
    QFile::remove(target);
    QFile::copy(source, target);
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return target;
}

// Whether a document window of the window shows the project at `path`.
inline bool opened(MainForm& w, const QString& path)
{
    for (QWidget* sub : w.windows().list())
        if (BoardWin* canvas = ViewManager::canvasOf(w.windows().views().getViewArea(sub));
            canvas && canvas->fileName() == path)
            return true;
    return false;
}

// The window shown at a size the tests share, once its active canvas showed
// a finished frame; null when there is none.
inline BoardWin* shownCanvas(Window& t)
{
    t.w.resize(1200, 850);
    t.w.show();
    if (!QTest::qWaitForWindowExposed(&t.w))
        return nullptr;
    BoardWin* canvas = t.w.activeWin();
    if (canvas)
        waitFor([&] { return canvas->presentedFrames() > 0 && !canvas->refinePending(); });
    return canvas;
}

// The project opened in the window and shown; null when it did not open.
inline BoardWin* openShown(Window& t, const QString& path)
{
    return t.w.fileOpen(path, true) ? shownCanvas(t) : nullptr;
}

// The canvas's finished frame.
inline QImage frameOf(BoardWin* canvas)
{
    canvas->scheduleDraw(); // pending from here until drawn (or dropped when hidden)
    waitFor([&] { return canvas->presentedFrames() > 0 && !canvas->refinePending(); });
    return canvas->grabFramebuffer();
}

// How far the board's face is from grey: the mean of red minus blue over
// the canvas's middle, where the board lies (wood is yellow to brown).
inline double warmth(const QImage& frame)
{
    double sum = 0;
    int n = 0;
    for (int y = frame.height() * 2 / 5; y < frame.height() * 3 / 5; y += 3)
        for (int x = frame.width() * 2 / 5; x < frame.width() * 3 / 5; x += 3) {
            const QColor c = frame.pixelColor(x, y);
            sum += c.red() - c.blue();
            ++n;
        }
    return n ? sum / n : 0;
}

// The window shown at a size the tests share, without a document.
inline bool shownEmpty(Window& t)
{
    t.w.resize(1100, 800);
    t.w.show();
    return QTest::qWaitForWindowExposed(&t.w);
}

// The carvings of a board's top face, in tree order.
inline QList<Carving*> topFaceCarvings(Board* b)
{
    QList<Carving*> list;
    CarvingIterator it(b->nodes(TopFace));
    for (Carving* c = it.toFirst(); c; c = it.next())
        list << c;
    return list;
}

// The top face's carving of that name; null when there is none.
inline Carving* topFaceCarving(Board* b, const QString& name)
{
    for (Carving* c : topFaceCarvings(b))
        if (c->name() == name)
            return c;
    return nullptr;
}

// A new board in a document window of its own, shown.
inline BoardWin* showNew(Window& t, std::unique_ptr<Board> board)
{
    t.w.createWin(std::move(board), nullptr);
    return shownCanvas(t);
}

// The widget pixel the canvas maps nearest to board point (x, y) of the
// top face, looking at every `step`-th pixel; (-1, -1) when none maps.
inline QPoint pixelOf(BoardWin* canvas, Board* b, double x, double y, int step = 1)
{
    QPoint at(-1, -1);
    double best = 1e9;
    for (int py = 0; py < canvas->height(); py += step)
        for (int px = 0; px < canvas->width(); px += step) {
            const BoardPixel p = canvas->mapCoord(px, py, b, 0);
            const double d = std::hypot(p.x.value() - x, p.y.value() - y);
            if (p.board == b && d < best) {
                best = d;
                at = QPoint(px, py);
            }
        }
    return at;
}

// The font helper the text dialog asks for outlines, the one built with the
// tests, with an exchange folder of its own, for the length of a test.
class FontHelper
{
public:
    FontHelper()
    {
        Runeloomerator::kill();
        Runeloomerator::Config config;
        config.program = QStringLiteral(RUNELOOM_PATH);
        config.folder = m_exchange.path();
        Runeloomerator::setConfig(config);
    }
    ~FontHelper()
    {
        Runeloomerator::kill();
        Runeloomerator::setConfig({});
    }

private:
    QTemporaryDir m_exchange;
};

// Runs `answer` on the first shown window `find` finds while `act` runs
// (a modal dialog runs its own event loop); whether one showed. A dialog
// the answer left open is rejected, so that a failed answer never leaves
// the test waiting on it; a modal dialog nobody answers (one `find` does
// not know) fails the test and is rejected once the test's patience is
// spent, instead of holding the run until CTest's limit.
inline bool whileShown(const std::function<QWidget*()>& find, const std::function<void(QWidget*)>& answer,
                       const std::function<void()>& act)
{
    bool seen = false;
    QTimer poll;
    poll.setInterval(40);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* shown = find();
        if (!shown || !shown->isVisible())
            return;
        poll.stop();
        seen = true;
        QPointer<QWidget> window(shown);
        answer(shown);
        if (auto* d = qobject_cast<QDialog*>(window.data()); d && d->isVisible())
            d->reject();
    });
    QTimer stuck;
    stuck.setSingleShot(true);
    stuck.setInterval(testutil::patience);
    QObject::connect(&stuck, &QTimer::timeout, [&] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d) {
            stuck.start();
            return;
        }
        ADD_FAILURE() << "a modal window nobody answered: " << d->metaObject()->className() << " \""
                      << d->windowTitle().toStdString() << "\"";
        d->reject();
    });
    poll.start();
    stuck.start();
    act();
    poll.stop();
    stuck.stop();
    return seen;
}

// The active modal window when it is a T.
template <typename T>
std::function<QWidget*()> modalOf()
{
    return [] { return qobject_cast<T*>(QApplication::activeModalWidget()); };
}

} // namespace shelltest

// Board canvases are OpenGL widgets: tests holding document windows run on
// a (virtual) X server and skip elsewhere.
#define SKIP_WITHOUT_X()                                                                        \
    do {                                                                                         \
        if (QGuiApplication::platformName() != QLatin1String("xcb"))                            \
            GTEST_SKIP() << "document windows hold OpenGL views (run under xvfb-run)";           \
    } while (0)
