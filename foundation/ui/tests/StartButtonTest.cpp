#include "foundation/ui/StartButton.h"

#include <QColor>
#include <gtest/gtest.h>

TEST(StartButton, TheLabelIsSetToFitAndNeverCut)
{
    // The wizards' labels, the longest first: each label's letters (drawn
    // in red here) keep clear of the button's sides.
    StartButtonStyle style;
    style.fill = Qt::white;
    style.border = Qt::black;
    style.text = Qt::red;
    for (const char* label : {"Resume Workspace", "Resume Work Space", "Import STL File", "Import DXF File", "Exit"}) {
        SCOPED_TRACE(label);
        const QImage picture = startButtonPicture(QLatin1String(label), style).convertToFormat(QImage::Format_ARGB32);
        int left = picture.width(), right = -1;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                if (c.alpha() > 128 && c.red() > 150 && c.green() < 110 && c.blue() < 110) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        ASSERT_GE(right, 0) << "no letters drawn";
        EXPECT_GE(left, 8);
        EXPECT_LT(right, picture.width() - 8);
    }
    // A short label keeps the full size; a long one is made smaller.
    EXPECT_EQ(startButtonLabelPixels(QStringLiteral("Exit"), style), 18);
    EXPECT_LT(startButtonLabelPixels(QStringLiteral("Resume Workspace and Everything Else"), style), 18);
}
