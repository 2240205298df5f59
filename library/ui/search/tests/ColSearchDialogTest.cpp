// The library search window over a small library: one per process, its
// browser hands picks to the preview, which keeps its own copy of a
// pattern and clears for anything else.
#include "library/ui/browser/tests/LibraryFixture.h"
#include "tests/common/Wait.h"
#include "library/ui/dock/PatternTools.h"
#include "library/ui/search/ColSearchDialog.h"
#include "tests/common/Screenshot.h"
#include "views/area/ViewArea.h"
#include "views/gl/GLWin.h"
#include "views/gl/GlRecorder.h"
#include "views/pattern/PatternWin.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace libui;

struct Recorded
{
    Recorded() { PatternTools::previewGl() = [] { return std::make_unique<GlRecorder>(); }; }
    ~Recorded() { PatternTools::previewGl() = nullptr; }
};

} // namespace

TEST(ColSearchDialog, OneWindowPerProcessMadeAtTheFirstLaunch)
{
    Library l;
    Host host;
    Recorded gl;
    QWidget window;
    struct : Host
    {
        QWidget* main = nullptr;
        QWidget* mainWindow() const override { return main; }
    } withWindow;
    withWindow.main = &window;
    EXPECT_EQ(ColSearchDialog::instance(), nullptr);
    ColSearchDialog* first = ColSearchDialog::launch();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->parentWidget(), &window);
    EXPECT_FALSE(first->isModal());
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowTitle(), "Search Collections");
    EXPECT_EQ(first->buttonCancel->text(), "&Close");
    EXPECT_EQ(first->buttonHelp->text(), "&Help");
    EXPECT_EQ(first->previewWin()->name(), "ColSearchDialog");
    EXPECT_EQ(first->colWidget->tabWidget->count(), 2);
    // Closing hides it; the next launch shows the same window again.
    first->buttonCancel->click();
    EXPECT_FALSE(first->isVisible());
    EXPECT_EQ(ColSearchDialog::launch(), first);
    EXPECT_TRUE(first->isVisible());
    delete first;
    EXPECT_EQ(ColSearchDialog::instance(), nullptr);
}

TEST(ColSearchDialog, APickedPatternIsPreviewedAndAnythingElseClearsIt)
{
    Library l;
    Host host;
    Recorded gl;
    ColSearchDialog d;
    d.colWidget->rescan();
    const Pattern* picked = nullptr;
    QObject::connect(d.colWidget, &ColWidget::itemSelected, [&](const Collection*, const CollectionItem* it) {
        picked = dynamic_cast<const Pattern*>(it);
        if (picked) {
            // Its own copy: the collection's goes with the collection.
            EXPECT_NE(d.shown().data, picked->data);
        }
    });
    emit d.colWidget->itemList->itemPressed(rowNamed(d.colWidget->itemList, "Eagle"), 0);
    ASSERT_NE(picked, nullptr);
    ASSERT_NE(d.shown().data, nullptr);
    EXPECT_EQ(d.shown().name, "Eagle");
    EXPECT_EQ(d.previewWin()->pattern().data, d.shown().data);

    // A surface (the texture in the installed collection) clears the preview.
    ColWidgetItem* surface = rowNamed(d.colWidget->itemList, "Unknown");
    ASSERT_NE(surface, nullptr);
    emit d.colWidget->itemList->itemPressed(surface, 0);
    EXPECT_EQ(d.shown().data, nullptr);
    EXPECT_EQ(d.previewWin()->pattern().data, nullptr);
}

// Shown with its OpenGL preview: under the virtual X server only.
TEST(ColSearchDialog, ShownSearchesByNameAndPreviewsAMatch)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !GLWin::hasOpenGL())
        GTEST_SKIP() << "needs an X server with OpenGL";
    Library l;
    Host host;
    ColSearchDialog d;
    d.resize(520, 260);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    d.colWidget->tabWidget->setCurrentWidget(d.colWidget->searchTab);
    d.colWidget->termsEdit->setText("bird owl");
    d.colWidget->searchButton->click();
    ASSERT_EQ(d.colWidget->matchList->topLevelItemCount(), 1);
    QTreeWidgetItem* owl = d.colWidget->matchList->topLevelItem(0);
    EXPECT_EQ(owl->text(0), "Owl bird");
    emit d.colWidget->matchList->itemPressed(owl, 0);
    EXPECT_EQ(d.shown().name, "Owl bird");
    // The picture once the preview has drawn the match.
    PatternWin* preview = d.previewWin();
    QCoreApplication::processEvents();
    EXPECT_TRUE(testutil::waitFor([preview] { return preview->presentedFrames() > 0 && !preview->refinePending(); }));
    EXPECT_FALSE(screenshot::save(d.grab().toImage(), "library_search_dialog").isEmpty());
}
