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

// Runs its work once, whichever comes first: the picture or the deadline.
struct Once
{
    bool pending = true;
    std::function<void()> then; // may be empty: the moment is still reported
    QMetaObject::Connection renders, frames;
    // The frames the canvas had shown when the render it waits for ended;
    // later frames show that render.
    int framesAtRender = 1 << 30;

    void run(bool settled)
    {
        if (!pending)
            return;
        pending = false;
        QObject::disconnect(renders);
        QObject::disconnect(frames);
        if (settled)
            startupprobe::mark("frame");
        std::function<void()> work = std::move(then);
        then = nullptr;
        if (work)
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

void afterFirstFrame(QMainWindow* window, std::function<void()> then, int latestMs)
{
    auto once = std::make_shared<Once>();
    once->then = std::move(then);
    BoardWin* view = window->findChild<BoardWin*>();
    if (!view || !view->document()) {
        QTimer::singleShot(0, window, [once] { once->run(true); });
        return;
    }
    if (view->document()->isRenderCurrent())
        once->framesAtRender = 0;
    once->renders = QObject::connect(view->document(), &DocumentController::renderFinished, view,
                                     [view, once] { once->framesAtRender = view->presentedFrames(); });
    // A finished frame reaches the screen when the widget's content was
    // swapped in.
    once->frames = QObject::connect(view, &QOpenGLWidget::frameSwapped, view, [view, once] {
        if (settled(view, once->framesAtRender))
            once->run(true);
    });
    QTimer::singleShot(latestMs, window, [once] { once->run(false); });
}

} // namespace StartupMilestones
