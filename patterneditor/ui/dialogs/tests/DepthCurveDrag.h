#pragma once
// A drag with the left button in the depth curve of the pattern settings
// dialog, from one scene point to another, as the mouse makes it.
#include "patterneditor/ui/dialogs/DepthCurveView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

inline void dragInCurve(DepthCurveView* view, QPointF from, QPointF to)
{
    QWidget* port = view->viewport();
    const QPoint a = view->mapFromScene(from), b = view->mapFromScene(to);
    QTest::mousePress(port, Qt::LeftButton, {}, a);
    QMouseEvent move(QEvent::MouseMove, b, port->mapToGlobal(b), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(port, &move);
    QTest::mouseRelease(port, Qt::LeftButton, {}, b);
}
