#pragma once
// Compares a picture with a stored one within a tolerance: the pictures the
// tools and the views write are checked this way, so that a change of a
// value or two (rounding, a driver) passes and a changed picture does not.
#include <QImage>
#include <QString>

struct PictureDifference
{
    bool sameSize = false;
    qint64 cells = 0;     // cells compared
    qint64 differing = 0; // cells with a value further off than the tolerance
    int largest = 0;      // the largest difference of any value
    int x = -1, y = -1;   // where it is (-1 when nothing differs)
};

// 16-bit grey pictures compare their values; any other picture compares
// the red, green, blue and alpha values of each pixel.
PictureDifference comparePictures(const QImage& expected, const QImage& actual, int tolerance);

// Whether the difference is small enough: at most `share` of the cells (a
// fraction) off by more than the tolerance.
bool withinTolerance(const PictureDifference& d, double share);

// One line for a test log.
QString describe(const PictureDifference& d, int tolerance);
