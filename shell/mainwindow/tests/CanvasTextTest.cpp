// The text tool and Edit Text on a real canvas in the main window, with the
// real font helper behind the text dialog: a click with the text tool opens
// the dialog at the click and OK places the text as one step; Cancel, from
// the tool or from a double click on the text, changes nothing; the Edit
// menu's "Edit Text" runs the dialog on the text and OK is one step.
#include "bits/StandardBits.h"
#include "model/board/Board.h"
#include "model/board/CarvingNode.h"
#include "model/carving/Carving.h"
#include "model/document/DocumentController.h"
#include "shell/mainwindow/tests/WindowFixture.h"
#include "shell/window/tests/ShellTestUtil.h"
#include "text/client/Runeloomerator.h"
#include "text/ui/TextDialog.h"
#include "views/board/CanvasTools.h"
#include "views/gl/GLWin.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

using namespace shelltest;

namespace {

QList<Carving*> carvingsOf(Board* b)
{
    QList<Carving*> list;
    CarvingIterator it(b->nodes(TopFace));
    for (Carving* c = it.toFirst(); c; c = it.next())
        list.append(c);
    return list;
}


// Once the text dialog is up: runs `during` in it, then OK (when `accept`
// and `during` agreed) or Cancel, as a user would click them.
struct DialogAnswer
{
    bool ran = false;
    std::function<bool(TextDialog*)> during;
    void arm(bool accept)
    {
        ran = false;
        auto* timer = new QTimer;
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [this, timer, accept] {
            auto* d = qobject_cast<TextDialog*>(QApplication::activeModalWidget());
            // Not from inside a view's paint (its row breaks handle
            // events): the views could not draw until the answer returned.
            if (!d || !d->isVisible() || GLWin::doingRender)
                return;
            timer->stop();
            timer->deleteLater();
            ran = true;
            const bool ok = (!during || during(d)) && accept;
            QTest::mouseClick(ok ? static_cast<QWidget*>(d->buttonOk) : d->buttonCancel, Qt::LeftButton);
        });
        timer->start();
    }
    // The dialog ran and is closed (it may open once a paint has ended).
    bool done()
    {
        return waitFor([this] { return ran && !QApplication::activeModalWidget(); });
    }
};

bool previewShows(TextDialog* d)
{
    return waitFor([&] { return d->preview() && d->generator; });
}

} // namespace

TEST(CanvasWindow, TheTextToolAndEditTextRunTheTextDialogOverTheCanvas)
{
    SKIP_WITHOUT_X();
    initStandardBits();
    FontHelper helper;

    Window t;
    t.w.resize(1000, 700);
    t.w.show();
    Board* b = nullptr;
    {
        auto board = std::make_unique<Board>(100, 600, 400, 50, Inches, QStringLiteral("text"));
        b = board.get();
        t.w.createWin(std::move(board), nullptr);
    }
    BoardWin* canvas = t.w.activeWin();
    ASSERT_TRUE(canvas);
    ASSERT_TRUE(waitFor([&] { return canvas->isVisible() && canvas->width() > 100; }));
    canvas->updateGL();
    DocumentController* doc = canvas->document();
    const QPoint at = pixelOf(canvas, b, 300, 200);
    ASSERT_GE(at.x(), 0);
    const BoardPixel clicked = canvas->mapCoord(at.x(), at.y(), b, 0);

    // Cancelled: nothing placed, no step, the pointer again.
    DialogAnswer answer;
    const int steps = doc->undoStack()->checkPointCount();
    t.w.setTool(CanvasTool::Text);
    answer.arm(false);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, at);
    EXPECT_TRUE(answer.done());
    EXPECT_TRUE(carvingsOf(b).isEmpty());
    EXPECT_EQ(doc->undoStack()->checkPointCount(), steps);
    EXPECT_EQ(t.w.currentTool(), 0);

    // Typed and accepted: the preview stands at the click while typing.
    t.w.setTool(CanvasTool::Text);
    answer.during = [&](TextDialog* d) {
        EXPECT_EQ(d->centerPixel.board, b);
        EXPECT_NEAR(d->centerPixel.x, clicked.x.value(), 1e-9);
        EXPECT_NEAR(d->centerPixel.y, clicked.y.value(), 1e-9);
        EXPECT_EQ(d->textBox->toPlainText(), TextDialog::s_defaultText);
        // Out of the board's way, for the picture.
        d->move(t.w.geometry().left(), t.w.geometry().bottom() + 40);
        // The placeholder is previewed first; the outlines of the typed
        // text, narrower, follow.
        if (!previewShows(d))
            return false;
        const double placeholder = d->preview()->getBoundingBox().width();
        d->textBox->selectAll();
        QTest::keyClicks(d->textBox, QStringLiteral("Ash"));
        if (!waitFor([&] { return d->preview() && d->preview()->getBoundingBox().width() < placeholder - 1; }))
            return false;
        // It stands centred on the click.
        const QelMath::Rect2d box = d->preview()->getBoundingBox();
        EXPECT_NEAR(box.left + box.width() / 2, clicked.x.value(), 1e-6);
        EXPECT_NEAR(box.top + box.height() / 2, clicked.y.value(), 1e-6);
        canvas->scheduleDraw(); // for the pictures
        waitFor([&] { return !canvas->refinePending(); });
        shelltest::screenshot(d, QStringLiteral("text-tool-dialog"));
        QScreen* s = t.w.screen();
        s->grabWindow(0).save(QCoreApplication::applicationDirPath()
                              + QStringLiteral("/screenshots/shell-text-tool-preview-in-window.png"));
        return true;
    };
    answer.arm(true);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, at);
    ASSERT_TRUE(answer.done());
    ASSERT_EQ(carvingsOf(b).size(), 1) << t.boxes.boxes.join(QLatin1Char('\n')).toStdString();
    Carving* text = carvingsOf(b)[0];
    EXPECT_EQ(text->name(), QStringLiteral("Ash"));
    EXPECT_TRUE(text->isSelected());
    EXPECT_EQ(doc->undoName(), QStringLiteral("Add Text"));
    EXPECT_EQ(doc->undoStack()->checkPointCount(), steps + 1);
    Dim x = 0.0, y = 0.0, w = 0.0, h = 0.0;
    text->dimensions(&x, &y, &w, &h);
    EXPECT_NEAR(x.value() + w.value() / 2, clicked.x.value(), 1);
    EXPECT_NEAR(y.value() + h.value() / 2, clicked.y.value(), 1);
    EXPECT_GT(w.value(), h.value());
    doc->runPendingRender();
    canvas->scheduleDraw(); // for the picture
    waitFor([&] { return !canvas->refinePending(); });
    t.w.screen()->grabWindow(0).save(QCoreApplication::applicationDirPath()
                                     + QStringLiteral("/screenshots/shell-text-tool-placed-in-window.png"));

    // A double click on it opens the dialog on its text; Cancel changes
    // nothing.
    const QPoint mid = pixelOf(canvas, b, x.value() + w.value() / 2, y.value() + h.value() / 2);
    answer.during = [&](TextDialog* d) {
        EXPECT_EQ(d->textBox->toPlainText(), QStringLiteral("Ash"));
        return true;
    };
    answer.arm(false);
    const int placed = doc->undoStack()->checkPointCount();
    QTest::mouseDClick(canvas, Qt::LeftButton, {}, mid);
    EXPECT_TRUE(answer.done());
    EXPECT_EQ(doc->undoStack()->checkPointCount(), placed);
    EXPECT_EQ(text->pattern.data->text, QStringLiteral("Ash"));
    EXPECT_FALSE(text->isHidden());
    EXPECT_TRUE(text->isSelected());

    // The Edit menu's Edit Text: the new text is one step, undone whole.
    ASSERT_TRUE(waitFor([&] { return t.w.EditTextAction->isEnabled(); }));
    answer.during = [&](TextDialog* d) {
        if (!previewShows(d))
            return false;
        const double before = d->preview()->getBoundingBox().width();
        QTest::keyClick(d->textBox, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(d->textBox, QStringLiteral("es"));
        // OK once the helper's outlines of the new text are in.
        return waitFor([&] { return d->preview() && d->preview()->getBoundingBox().width() > before + 1; });
    };
    answer.arm(true);
    t.w.EditTextAction->trigger();
    ASSERT_TRUE(answer.done());
    EXPECT_EQ(text->pattern.data->text, QStringLiteral("Ashes"));
    EXPECT_EQ(doc->undoName(), QStringLiteral("Edit Text"));
    EXPECT_EQ(doc->undoStack()->checkPointCount(), placed + 1);
    Dim x2 = 0.0, y2 = 0.0, w2 = 0.0, h2 = 0.0;
    text->dimensions(&x2, &y2, &w2, &h2);
    EXPECT_GT(w2.value(), w.value());
    EXPECT_NEAR(x2.value() + w2.value() / 2, x.value() + w.value() / 2, 1);
    ASSERT_TRUE(doc->undo());
    EXPECT_EQ(text->pattern.data->text, QStringLiteral("Ash"));
    ASSERT_TRUE(doc->undo());
    EXPECT_TRUE(carvingsOf(b).isEmpty());
    EXPECT_TRUE(t.boxes.boxes.isEmpty()) << t.boxes.boxes.join(QLatin1Char('\n')).toStdString();
}
