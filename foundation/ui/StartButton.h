#pragma once
// The buttons of the import wizards' start pages: a rounded box with a
// bold label, set as large as fits and never cut.
#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

struct StartButtonStyle
{
    QSize size{220, 56};
    QColor fill;
    QColor border;
    QColor text;
    int largestPixels = 18;
};

QImage startButtonPicture(const QString& label, const StartButtonStyle& style);

// The pixel size at which the label fits the button's inside (at most the
// style's largest).
int startButtonLabelPixels(const QString& label, const StartButtonStyle& style);
