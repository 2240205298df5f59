#include "shell/startup/StartupMilestones.h"
#include "foundation/runtime/StartupProbe.h"
#include "model/document/DocumentController.h"
#include "shell/window/ShellWindow.h"
#include "views/board/BoardWin.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <memory>

namespace StartupMilestones {

namespace {

// The first exposure of the main window's own window (not the splash's).
class ExposeWatch : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && watched->isWindowType()) {
            ShellWindow* shell = ShellWindow::instance();
            QMainWindow* main = shell ? shell->window() : nullptr;
            if (main && main->windowHandle() == watched && main->windowHandle()->isExposed()) {
                startupprobe::mark("mapped");
                QCoreApplication::instance()->removeEventFilter(this);
                deleteLater();
            }
        }
        return false;
    }
};

// Runs its work once, whichever comes first: the picture or the deadline;
// the picture itself is reported whenever it comes, also after the
// deadline (a slow start is a figure of its own, not a missing one).
struct Once
{
    std::function<void()> then; // may be empty
    std::function<void()> framed;
    QMetaObject::Connection renders, frames;
    // The frames the canvas had shown when the render it waits for ended;
    // later frames show that render.
    int framesAtRender = 1 << 30;

    void work()
    {
        std::function<void()> w = std::move(then);
        then = nullptr;
        if (w)
            w();
    }
    void settled()
    {
        QObject::disconnect(renders);
        QObject::disconnect(frames);
        std::function<void()> f = std::move(framed);
        framed = nullptr;
        if (f)
            f();
        work();
    }
};

// Whether the canvas shows its document's current maps, drawn to the end
// after the render that made them finished.
bool settled(const BoardWin* view, int framesAtRender)
{
    const DocumentController* doc = view->document();
    return doc && doc->isRenderCurrent() && view->presentedFrames() > framesAtRender && !view->refinePending();
}

} // namespace

void watchMapped()
{
    if (!startupprobe::enabled())
        return;
    QCoreApplication::instance()->installEventFilter(new ExposeWatch);
}

void afterFirstFrame(QMainWindow* window, std::function<void()> then, int latestMs, std::function<void()> framed)
{
    auto once = std::make_shared<Once>();
    once->then = std::move(then);
    once->framed = framed ? std::move(framed) : [] { startupprobe::mark("frame"); };
    BoardWin* view = window->findChild<BoardWin*>();
    if (!view || !view->document()) {
        QTimer::singleShot(0, window, [once] { once->settled(); });
        return;
    }
    if (view->document()->isRenderCurrent())
        once->framesAtRender = 0;
    once->renders = QObject::connect(view->document(), &DocumentController::renderFinished, view,
                                     [view, once] { once->framesAtRender = view->presentedFrames(); });
    // A finished frame reaches the screen when the widget's content was
    // swapped in.
    once->frames = QObject::connect(view, &GLWin::frameSwapped, view, [view, once] {
        if (settled(view, once->framesAtRender))
            once->settled();
    });
    QTimer::singleShot(latestMs, window, [once] { once->work(); });
}

} // namespace StartupMilestones
