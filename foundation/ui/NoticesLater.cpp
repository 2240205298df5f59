/*
 * Queues a copy of the notices on the parent's event loop and checks the parent again before each
 * one.
 */
#include "foundation/ui/NoticesLater.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

void showNoticesLater(const Notices& notices, QWidget* parent)
{
    if (notices.isEmpty() || !parent)
        return;
    QTimer::singleShot(0, parent, [notices, over = QPointer<QWidget>(parent)] {
        for (const Notice& n : notices)
            if (over)
                showNotice(n, over);
    });
}
