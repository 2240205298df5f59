/*
 * Checks the page text, the placing of the buttons and the emitted signals by calling the widget's
 * methods directly, without mouse events. Sizes come from a plain parent widget or are passed to
 * updateContent.
 */
#include "stl/ui/start/StlStart.h"
#include "tests/common/Screenshot.h"

#include <QSignalSpy>
#include <QTextBrowser>
#include <gtest/gtest.h>

using stl::StlStart;

TEST(StlStart, ButtonsByMode)
{
    struct Case
    {
        int mode;
        const char* title;
        bool resume, exit;
    } cases[] = {{0, "<title>STL Import</title>", true, false},
                 {1, "<title>STL Import</title>", true, true},
                 {2, "<title>CO2 Import</title>", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Declared before start, so start is destroyed first and has left its parent before frame
        // deletes its children.
        QWidget frame;
        frame.resize(400, 300);
        StlStart start(&frame, c.mode);
        const QString html = start.updateHtml(QString());
        EXPECT_TRUE(html.contains(c.title));
        EXPECT_TRUE(html.contains("href=\"#import\"><img src=\"stlsplashimport.png\"></a>"));
        EXPECT_EQ(html.contains("#resume"), c.resume);
        EXPECT_EQ(html.contains("#exit"), c.exit);
        // updateHtml leaves the spacer's size as placeholders, which updateContent fills.
        EXPECT_TRUE(html.contains("<img src=\"dummy/blank.png\" width=\"%1\" height=\"%2\">"));
        EXPECT_EQ(start.geometry(), QRect(0, 0, 400, 300));
    }
    QWidget frame;
    StlStart start(&frame, 0);
    EXPECT_TRUE(start.updateHtml("#resume").contains("<img src=\"stlsplashresumehighlighted.png\">"));
    EXPECT_TRUE(start.updateHtml("#resume").contains("<img src=\"stlsplashimport.png\">"));
}

// The buttons' centre line at 72 % of the width, the block of buttons
// (two of 220 x 56) centred at 55 % of the height.
TEST(StlStart, SpacerPlacesTheButtons)
{
    QWidget frame;
    frame.resize(1000, 600);
    StlStart start(&frame, 0);
    // The constructor leaves the page empty, so it must be filled before its HTML is read.
    start.updateContent(QSize(1000, 600));
    const QString html = start.browser()->toHtml();
    EXPECT_TRUE(html.contains("width=\"610\" height=\"274\"")) << qPrintable(html); // 720 - 110, 330 - 56
    EXPECT_EQ(start.geometry(), QRect(0, 0, 1000, 600));
    frame.show();
    screenshot::save(frame.grab().toImage(), "StlStart");
}

TEST(StlStart, HoverRedrawsOncePerChangeAndClicksAskForFiles)
{
    QWidget frame;
    StlStart start(&frame, 1);
    start.updateContent(QSize(500, 400));
    // updateContent itself counts as a redraw, so the hovers are measured from here.
    const int before = start.redraws();
    start.onHover("#import");
    start.onHover("#import");
    EXPECT_EQ(start.redraws(), before + 1);
    start.onHover("#resume");
    start.onHover(QString());
    // Two more changes, to #resume and then to no link, after the single one for #import.
    EXPECT_EQ(start.redraws(), before + 3);

    QSignalSpy browse(&start, &StlStart::browse), exit(&start, &StlStart::exit);
    for (const char* link : {"#import", "#resume", "#exit", "#other"})
        start.jobClicked(link);
    // #import and #resume each ask for a file type, #exit emits only exit and #other nothing. A
    // wrong count ends the test here, since the next lines index the list.
    ASSERT_EQ(browse.size(), 2);
    EXPECT_EQ(browse[0][0].toString(), "stl");
    EXPECT_EQ(browse[1][0].toString(), "sws");
    EXPECT_EQ(exit.size(), 1);
}
