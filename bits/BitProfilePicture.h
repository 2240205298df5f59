#pragma once
// The picture of a carving bit's profile that tool and brush icons show: the
// profile's cubic (four points, x across, y up from its tip, in a 0-100
// box) drawn mirrored about the centre with the painter's pen, the tip at
// the bottom, into a picture of `side` pixels.
#include <QPolygon>

class QPainter;

void drawBitProfile(QPainter& painter, const QPolygon& profile, int side);
