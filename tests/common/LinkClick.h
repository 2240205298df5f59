#pragma once
// Clicking a link of a rendered page as a user does: where the page's
// layout draws the link, found through the browser's own hit test.
#include <QPoint>
#include <QTest>
#include <QTextBrowser>

namespace linkclick {

// The middle of the area where the browser shows the link to `href`, in
// its viewport; (-1, -1) when the page shows no such link.
inline QPoint linkPoint(QTextBrowser* browser, const QString& href)
{
    QWidget* view = browser->viewport();
    long sx = 0, sy = 0, n = 0;
    for (int y = 0; y < view->height(); y += 2)
        for (int x = 0; x < view->width(); x += 2)
            if (browser->anchorAt(QPoint(x, y)) == href) {
                sx += x;
                sy += y;
                ++n;
            }
    if (n == 0)
        return {-1, -1};
    const QPoint middle(int(sx / n), int(sy / n));
    return browser->anchorAt(middle) == href ? middle : QPoint(-1, -1);
}

// Clicks the link; false when the page does not show it.
inline bool clickLink(QTextBrowser* browser, const QString& href)
{
    const QPoint at = linkPoint(browser, href);
    if (at.x() < 0)
        return false;
    QTest::mouseMove(browser->viewport(), at);
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, at);
    return true;
}

} // namespace linkclick
