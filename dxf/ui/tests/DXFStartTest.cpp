// The start page: its HTML, the redraw on hover and resize, and the
// requests its three buttons make.
#include "dxf/ui/DXFStart.h"

#include <QDir>
#include <QSignalSpy>
#include <QTextBrowser>
#include <QTextDocument>
#include <gtest/gtest.h>

using dxf::DXFStart;

TEST(DXFStartPage, HtmlHasThreeButtonsAndHighlightsTheHoveredOne)
{
    QWidget host;
    host.resize(800, 600);
    DXFStart page(&host);
    const QString plain = page.updateHtml(QString());
    EXPECT_TRUE(plain.contains(QLatin1String("<title>STL Import</title>")));
    EXPECT_TRUE(plain.contains(QLatin1String("charset=ISO-8859-1")));
    EXPECT_TRUE(plain.contains(QLatin1String("<table cellspacing=0 cellpadding=0>")));
    // The size placeholders are still open in the returned text; the caller fills them with arg(),
    // as the resize test does.
    EXPECT_TRUE(plain.contains(QLatin1String("dummy/blank.png\" width=\"%1\" height=\"%2\"")));
    // Rows in order: import, resume, sample.
    const qsizetype i = plain.indexOf(QLatin1String("#import")), r = plain.indexOf(QLatin1String("#resume")),
                    s = plain.indexOf(QLatin1String("#sample"));
    EXPECT_LT(i, r);
    EXPECT_LT(r, s);
    EXPECT_FALSE(plain.contains(QLatin1String("highlighted")));
    const QString lit = page.updateHtml(QStringLiteral("#resume"));
    EXPECT_TRUE(lit.contains(QLatin1String("dxfsplashresumehighlighted.png")));
    EXPECT_TRUE(lit.contains(QLatin1String("dxfsplashimport.png")));
    EXPECT_TRUE(lit.contains(QLatin1String("dxfsplashsample.png")));
    EXPECT_FALSE(lit.contains(QLatin1String("dxfsplashimporthighlighted.png")));
}

// The spacer pushes the buttons so that their middle lies at 72 % of the width and 55 % of the
// height. For 1000 x 700 that is 720 - w / 2 by 385 - h / 2, each product cut to a whole number
// before half the button size is taken off.
TEST(DXFStartPage, ButtonsSitAt72And55PercentAndFollowResizes)
{
    QWidget host;
    host.resize(800, 600);
    DXFStart page(&host);
    // The host must be visible before the resize below: Qt holds back a hidden widget's resize
    // event until it is shown, and the redraw count would not move.
    host.show();
    page.updateContent(QSize(800, 600));
    const int w = page.widestButton(), h = page.buttonsHeight();
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
    auto spacer = [&](int width, int height) {
        return QStringLiteral("width=\"%1\" height=\"%2\"").arg(int(width * 0.72) - w / 2).arg(int(height * 0.55) - h / 2);
    };
    EXPECT_TRUE(page.browser()->toHtml().contains(QLatin1String("blank.png")));
    // Counted after updateContent, so that only the redraw caused by the resize is measured.
    const int before = page.redraws();
    page.resize(1000, 700);
    EXPECT_EQ(page.redraws(), before + 1);
    EXPECT_EQ(page.size(), QSize(1000, 700));
    // The page text at that size carries the spacer of that size.
    EXPECT_TRUE(page.updateHtml(QString()).arg(int(1000 * 0.72) - w / 2).arg(int(700 * 0.55) - h / 2).contains(spacer(1000, 700)));
    // The spacer image is registered with the document: one transparent pixel.
    const QImage blank = page.browser()->document()->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("dummy/blank.png"))).value<QImage>();
    ASSERT_EQ(blank.size(), QSize(1, 1));
    EXPECT_EQ(qAlpha(blank.pixel(0, 0)), 0);
    // Red stays 255 although alpha is 0, which a premultiplied image format could not hold.
    EXPECT_EQ(qRed(blank.pixel(0, 0)), 255);
}

// A repeated anchor costs no redraw. Moving to another anchor costs one, and so does leaving them
// all, which arrives as an empty string: one redraw for import, then one each for sample and the
// empty string, makes three.
TEST(DXFStartPage, HoverRedrawsOncePerAnchorChange)
{
    QWidget host;
    host.resize(400, 300);
    DXFStart page(&host);
    const int before = page.redraws();
    page.onHover(QStringLiteral("#import"));
    page.onHover(QStringLiteral("#import"));
    EXPECT_EQ(page.redraws(), before + 1);
    page.onHover(QStringLiteral("#sample"));
    page.onHover(QString());
    EXPECT_EQ(page.redraws(), before + 3);
    EXPECT_TRUE(page.hovered().isEmpty());
}

TEST(DXFStartPage, ClicksAskForTheirKindOfFile)
{
    QWidget host;
    DXFStart page(&host);
    QSignalSpy browse(&page, &DXFStart::browse);
    QSignalSpy sample(&page, &DXFStart::sample);
    // The "#other" row shows that an unknown link is ignored: neither signal is sent.
    const struct
    {
        const char* link;
        const char* kind; // null: no browse
        int samples;
    } cases[] = {{"#import", "dxf", 0}, {"#resume", "dws", 0}, {"#sample", nullptr, 1}, {"#other", nullptr, 0}};
    for (const auto& c : cases) {
        // The spies keep collecting across clicks, so they are emptied to count one link at a
        // time.
        browse.clear();
        sample.clear();
        page.jobClicked(QString(), QString::fromLatin1(c.link));
        if (c.kind) {
            // An ASSERT, because the next line reads the first recorded signal and must not run on
            // an empty spy.
            ASSERT_EQ(browse.size(), 1) << c.link;
            EXPECT_EQ(browse.at(0).at(0).toString(), QLatin1String(c.kind));
        } else {
            EXPECT_EQ(browse.size(), 0) << c.link;
        }
        EXPECT_EQ(sample.size(), c.samples) << c.link;
    }
}

TEST(DXFStartPage, Screenshot)
{
    QWidget host;
    host.resize(835, 630);
    DXFStart page(&host);
    host.show();
    page.updateContent(host.size());
    page.onHover(QStringLiteral("#resume"));
    // The folder has to exist first, as saving an image does not create it.
    QDir().mkpath(QStringLiteral(QEL_SCREENSHOT_DIR));
    EXPECT_TRUE(host.grab().save(QStringLiteral(QEL_SCREENSHOT_DIR "/dxf_start_page.png")));
}
