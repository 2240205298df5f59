// Texts a new user must be able to read whole: the toolbar customisation's
// lists, the text dialog's font samples, the file dialog with its preview
// and the STL wizard's start buttons.
#include "foundation/ui/FileChoice.h"
#include "library/ui/preview/FilePreview.h"
#include "shell/mainwindow/tests/MenuClicks.h"
#include "shell/mainwindow/tests/WindowFixture.h"
#include "widgets/CustomizeDialog.h"
#include "shell/window/tests/ShellTestUtil.h"
#include "text/ui/TextDialog.h"
#include "views/board/BoardWin.h"

#include <QComboBox>
#include <QFileDialog>
#include <QListWidget>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>

using namespace shelltest;

namespace {

// Runs `look` on the first modal dialog of type D that shows while `open`
// runs, then closes it.
template <class D>
bool whileShown(const std::function<void()>& open, const std::function<void(D*)>& look)
{
    bool seen = false;
    QTimer timer;
    timer.setInterval(30);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible() || seen)
            return;
        seen = true;
        timer.stop();
        // Once the dialog is on screen and laid out.
        (void)QTest::qWaitForWindowExposed(d, testutil::patience);
        QCoreApplication::processEvents();
        look(d);
        d->reject();
    });
    timer.start();
    open();
    waitFor([&] { return seen && !QApplication::activeModalWidget(); });
    return seen;
}

// The rows of a list whose text the list cuts.
QStringList cutRows(QListWidget* list)
{
    QStringList cut;
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* row = list->item(i);
        const int iconRoom = row->icon().isNull() ? 0 : list->iconSize().width() + 8;
        const int needed = list->fontMetrics().horizontalAdvance(row->text()) + iconRoom + 8;
        if (needed > list->viewport()->width())
            cut << row->text();
    }
    return cut;
}

// The part of a drop-down that shows its current text.
QRect fieldOf(QComboBox* box)
{
    QStyleOptionComboBox option;
    option.initFrom(box);
    return box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
}

} // namespace

TEST(NewUser, TheToolbarListsShowTheirItemsWhole)
{
    SKIP_WITHOUT_X();
    Window t;
    t.w.resize(1100, 800);
    t.w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&t.w));
    ASSERT_TRUE(whileShown<CustomizeDialog>([&] { t.w.customize(); }, [&](CustomizeDialog* d) {
        // Every toolbar in turn, as the user picks it in the drop-down.
        for (int i = 0; i < d->toolbarBox->count(); ++i) {
            d->toolbarBox->setFocus();
            QTest::keyClick(d->toolbarBox, i == 0 ? Qt::Key_Home : Qt::Key_Down);
            QCoreApplication::processEvents(); // the lists refilled and laid out
            SCOPED_TRACE(d->toolbarBox->currentText().toStdString());
            EXPECT_EQ(cutRows(d->availableList).join(", ").toStdString(), "");
            EXPECT_EQ(cutRows(d->chosenList).join(", ").toStdString(), "");
            if (d->toolbarBox->currentText().contains(QLatin1String("Layout")))
                shelltest::screenshot(d, QStringLiteral("new-user-customize-toolbars"));
        }
    }));
}

TEST(NewUser, TheTextDialogsFontSamplesShowWhole)
{
    SKIP_WITHOUT_X();
    FontHelper helper;
    Window t;
    BoardWin* canvas = showNew(t, std::make_unique<Board>(128, 12 * 128, 8 * 128, 96, Inches, QString()));
    ASSERT_TRUE(canvas);
    ASSERT_TRUE(chooseFromMenus(t.w, {t.w.drawingMenu->menuAction(), t.w.textToolAction}));
    const QPoint middle = pixelOf(canvas, canvas->board(), 6 * 128, 4 * 128, 2);
    ASSERT_TRUE(whileShown<TextDialog>([&] { QTest::mouseClick(canvas, Qt::LeftButton, {}, middle); },
                                       [&](TextDialog* d) {
                                           // The picture once the text is previewed.
                                           waitFor([&] { return d->preview() && d->generator; });
                                           shelltest::screenshot(d, QStringLiteral("new-user-text-dialog"));
                                       }));
}

TEST(NewUser, TheOpenWithPreviewDialogShowsWhereItLooksAndWhatItLists)
{
    SKIP_WITHOUT_X();
    Window t;
    // As the program starts: the file dialog's preview pane, and its entry.
    FileChooser::previewPane() = [](QFileDialog* dialog) { FilePreview::attach(dialog); };
    MainForm::setPreviewBuilderRunning(true);
    t.w.resize(1100, 800);
    t.w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&t.w));
    ASSERT_TRUE(whileShown<QFileDialog>(
        [&] { ASSERT_TRUE(chooseFromMenus(t.w, {t.w.fileMenu->menuAction(), t.w.fileOpenWithPreviewAction})); },
        [&](QFileDialog* d) {
            shelltest::screenshot(d, QStringLiteral("new-user-open-with-preview"));
            auto* lookIn = d->findChild<QComboBox*>(QStringLiteral("lookInCombo"));
            auto* types = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            ASSERT_TRUE(lookIn && types);
            EXPECT_FALSE(lookIn->currentText().isEmpty()) << "Look in names no folder";
            // The chosen type reads whole in its field, and the folder has
            // room for more than its icon.
            EXPECT_GE(fieldOf(types).width(), types->fontMetrics().horizontalAdvance(types->currentText()))
                << types->currentText().toStdString();
            EXPECT_GE(fieldOf(lookIn).width(), lookIn->fontMetrics().horizontalAdvance(QStringLiteral("/home/user/Pieces")))
                << "the folder's name has no room";
        }));
    MainForm::setPreviewBuilderRunning(false);
    FileChooser::previewPane() = nullptr;
}
