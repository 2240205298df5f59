#pragma once
// The pattern editor window as its tests drive it: a window of its own with
// private settings and answered boxes, a sample pattern, waits for the
// worker, and the modal dialogs answered once their loop runs.
#include "foundation/messages/QelMessageBox.h"
#include "patterneditor/canvas/tests/CanvasTestUtil.h"
#include "patterneditor/ui/editor/PatternEditor.h"

#include "tests/common/Screenshot.h"
#include "tests/common/Wait.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace editortest {

using canvastest::makePattern;

class Boxes : public MessageService
{
public:
    Boxes() { MessageService::install(this); }
    ~Boxes() override { MessageService::install(nullptr); }
    int show(Kind, QWidget*, const QString& caption, const QString& text, const QString&, const QString&,
             const QString&, int, int) override
    {
        seen << caption + QStringLiteral(": ") + text;
        return answer;
    }
    QStringList seen;
    int answer = 0;
};

// A window of its own for each test, with a private settings folder and a
// save question answered by `prompt`.
struct Editor
{
    Editor()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return;
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.filePath(QStringLiteral("config")));
        PatternEditor::shell() = {};
        PatternEditor::shell().promptToSave = [this](QWidget*, const QString& message, const QString&) {
            questions << message;
            return prompt;
        };
        w = PatternEditor::launch();
    }
    ~Editor()
    {
        if (!w)
            return;
        for (PatternEditor::EditPane* p : w->panes())
            p->canvas()->undoStack().setState(false, false, false);
        delete w;
        PatternEditor::shell() = {};
    }
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }

    QTemporaryDir dir;
    Boxes boxes;
    PatternEditor* w = nullptr;
    QStringList questions;
    int prompt = 2;
};

inline Pattern dome(int w = 120, int h = 90)
{
    Pattern p = makePattern(w, h, [w, h](int x, int y) {
        const double d = std::hypot(x - w / 2.0, y - h / 2.0);
        return d < h / 2.5 ? int(16000 * (1 - d / h)) : 0;
    });
    p.name = QStringLiteral("dome");
    p.data->depth = 16384; // heights on the full 16-bit scale
    return p;
}

inline void waitForFilter(PatternEditor* w)
{
    testutil::waitFor([w] { return !w->filterRunning(); });
}

// The filter dialog's preview run has finished.
inline void waitForPreview(CanvasEdit* c)
{
    testutil::waitFor([c] { return !c->filterRunning(); });
}

// Runs act on the modal dialog of type D once its event loop has started
// (looking again every few milliseconds while it has not, for at most
// `ms`); `seen` tells whether one came.
template <class D>
void whenShown(bool* seen, const std::function<void(D*)>& act, int ms = testutil::patience)
{
    *seen = false;
    const auto look = std::make_shared<std::function<void()>>();
    const QDeadlineTimer deadline(ms);
    *look = [seen, act, deadline, look] {
        if (auto* d = qobject_cast<D*>(QApplication::activeModalWidget())) {
            *seen = true;
            act(d);
            *look = nullptr; // ends the cycle of the shared function
        } else if (!deadline.hasExpired()) {
            QTimer::singleShot(5, *look);
        } else {
            *look = nullptr;
        }
    };
    QTimer::singleShot(0, *look);
}

inline std::vector<uint16_t> heights(CanvasEdit* c)
{
    const Pattern p = c->render(false);
    return std::vector<uint16_t>(p.data->heights.get(), p.data->heights.get() + p.data->sampleCount());
}

// Waits for a condition, letting events run (at most `ms`).
inline bool waitUntil(const std::function<bool()>& done, int ms = testutil::patience)
{
    return testutil::waitFor(done, ms);
}

// Opens a menu of the window's menu bar with a click and clicks the action
// in it, as the user does. A modal dialog the action opens runs inside
// this call (answer it with whenShown first).
inline void chooseMenu(QMainWindow* w, QMenu* menu, QAction* action)
{
    QMenuBar* bar = w->menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    waitUntil([menu] { return menu->isVisible(); });
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
}

// Answers the next file dialog as the user does: when filter is given,
// opens its file type box with a click and clicks the entry starting with
// it; then types the name into the name field and presses Return. The
// dialog is kept as a picture under `picture`.
inline void answerFileDialog(bool* seen, const QString& filter, const QString& name, const QString& picture)
{
    whenShown<QFileDialog>(seen, [filter, name, picture](QFileDialog* d) {
        // The dialog takes the keyboard as it does when it opens on a desktop.
        // Without a window manager the server may hand the focus over after
        // the widget counts as active: keys typed before that go where the
        // focus was, and a popup closing hands it back there.
        d->activateWindow();
        (void)QTest::qWaitForWindowActive(d, 10000);
        waitUntil([d] { return QGuiApplication::focusWindow() == d->windowHandle(); });
        if (!filter.isEmpty()) {
            auto* types = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            const int index = types ? types->findText(filter, Qt::MatchStartsWith) : -1;
            if (index >= 0) {
                QTest::mouseClick(types, Qt::LeftButton);
                QAbstractItemView* list = types->view();
                waitUntil([list] { return list->isVisible(); });
                // The list takes no click in the first moments it shows (it
                // would be the release of the click that opened it).
                QTest::qWait(QApplication::doubleClickInterval() + 50);
                const QPoint at = list->visualRect(list->model()->index(index, 0)).center();
                QTest::mouseMove(list->viewport(), at);
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
            }
        }
        auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!edit)
            return d->reject();
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, name);
        // The name completer looks the folder up on a thread of the file
        // system model: its list may pop up once the folder is read.
        if (auto* files = d->findChild<QFileSystemModel*>()) {
            const QModelIndex folder = files->index(d->directory().absolutePath());
            waitUntil([files, folder] { return !files->canFetchMore(folder); });
        }
        QCoreApplication::processEvents();
        if (!picture.isEmpty())
            screenshot::save(d->grab().toImage(), picture);
        // Return where the keyboard is: the name completer's list when it
        // popped up, which hands it on to the field. The list may pop up
        // just as the key comes and swallow it: then Return once more.
        for (int i = 0; i < 3 && d->isVisible(); ++i) {
            QWidget* keys = QApplication::activePopupWidget();
            QTest::keyClick(keys ? keys : edit, Qt::Key_Return);
            waitUntil([d] { return !d->isVisible(); });
        }
    });
}

// Drags a horizontal slider's handle with the mouse to where it shows
// `value`, through the places in between.
inline void dragSlider(QSlider* slider, int value)
{
    QStyleOptionSlider opt;
    opt.initFrom(slider);
    opt.orientation = slider->orientation();
    opt.minimum = slider->minimum();
    opt.maximum = slider->maximum();
    opt.sliderPosition = opt.sliderValue = slider->value();
    opt.subControls = QStyle::SC_All;
    QStyle* style = slider->style();
    const QRect handle = style->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, slider);
    const QRect groove = style->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, slider);
    const int span = groove.width() - handle.width();
    const int to = groove.left() + handle.width() / 2 +
                   QStyle::sliderPositionFromValue(opt.minimum, opt.maximum, value, span);
    const QPoint from = handle.center();
    QTest::mousePress(slider, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 8; ++i) {
        const QPoint at(from.x() + (to - from.x()) * i / 8, from.y());
        QMouseEvent move(QEvent::MouseMove, at, slider->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(slider, &move);
        QTest::qWait(5);
    }
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(to, from.y()));
}

// The longest the window's thread went without running its events while
// this lives: a timer on that thread ticks every 10 ms.
struct ThreadWatch
{
    ThreadWatch()
    {
        QObject::connect(&tick, &QTimer::timeout, [this] { note(); });
        clock.start();
        tick.start(10);
    }
    void note() { worst = std::max(worst, clock.restart()); }
    qint64 longestMs()
    {
        note();
        return worst;
    }
    QTimer tick;
    QElapsedTimer clock;
    qint64 worst = 0;
};

} // namespace editortest

// The tabs hold a 3D preview, an OpenGL view: the window runs under a
// (virtual) X server and the tests skip elsewhere.
#define SKIP_WITHOUT_X()                                                                  \
    do {                                                                                   \
        if (QGuiApplication::platformName() != QLatin1String("xcb"))                      \
            GTEST_SKIP() << "the editor's tabs hold OpenGL views (run under xvfb-run)";    \
    } while (0)
