/*
 * Draws a month grid and edits one date, m_day, which is both the highlighted cell and the result.
 * Painting and mouse handling each work out the grid from the window's size, so a change to the
 * layout has to be made in both. Keys and title clicks move the day through moveTo() and leave the
 * calendar open, while accepting or rejecting ends it.
 */
#include "foundation/ui/PopupCalendar.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

QDate PopupCalendar::getDate(QWidget* parent, const QDate& date, QPoint position)
{
    PopupCalendar calendar(date, position, parent);
    calendar.exec();
    return calendar.result() == QDialog::Accepted ? calendar.day() : date;
}

PopupCalendar::PopupCalendar(const QDate& date, QPoint position, QWidget* parent, const char* name)
    : QDialog(parent, Qt::Popup | Qt::Dialog), m_day(date), m_given(date)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    setModal(true);
    // Only m_day falls back to today; m_given keeps the invalid date, so cancelling still hands
    // that back.
    if (!m_day.isValid())
        m_day = QDate::currentDate();
    setWindowTitle(tr("Date Picker"));
    if (!position.isNull())
        move(position);
    m_font = font();
    if (m_font.pointSize() > 9) {
        m_font.setPointSize(m_font.pointSize() - 2);
        m_font.setWeight(QFont::Bold);
    }
    // Has to follow the font change, because sizeHint() measures m_font.
    setFixedSize(sizeHint());
    setFocusPolicy(Qt::StrongFocus);
}

QSize PopupCalendar::sizeHint() const
{
    const QFontMetrics fm(m_font);
    return QSize(int(7 * fm.horizontalAdvance(tr("Wed")) * 1.2), int(8 * fm.lineSpacing() * 1.2));
}

QDate PopupCalendar::firstShown(const QDate& day)
{
    const QDate first(day.year(), day.month(), 1);
    // dayOfWeek() runs from 1 for Monday to 7 for Sunday, so the remainder is the number of days
    // back to Sunday: 1 December 2026 is a Tuesday, and 2 days back is 29 November.
    return first.addDays(-(first.dayOfWeek() % 7));
}

void PopupCalendar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(m_font);
    const int c = width() / 7;
    const int r = height() / 8;
    p.drawText(QRect(1, 1, width() - 1, r - 1), Qt::AlignHCenter,
               QLocale().toString(m_day, QStringLiteral("<<  yyyy MMMM  >>")));
    QDate d = firstShown(m_day);
    for (int i = 0; i < 7; ++i) {
        p.drawText(QRect(i * c + 1, r, c, r - 1), Qt::AlignHCenter, QLocale().toString(d, QStringLiteral("ddd")));
        d = d.addDays(1);
    }
    // The weekday row moved d on by a week; the grid starts again from its first date.
    d = d.addDays(-7);
    for (int w = 0; w < 6; ++w) {
        const int y = r * w + 2 * r;
        for (int j = 0; j < 7; ++j) {
            p.fillRect(QRect(j * c + 1, y + 1, c - 1, r - 1), d == m_day ? palette().mid() : palette().light());
            if (d.month() == m_day.month())
                p.drawText(QRect(j * c + 2, y + 2, c, r), Qt::AlignTop, QString::number(d.day()));
            d = d.addDays(1);
        }
    }
}

void PopupCalendar::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const int w = width(), h = height();
    // A popup also receives presses made outside it, and these cancel the calendar.
    if (at.x() < 0 || at.x() > w || at.y() < 0 || at.y() > h) {
        reject();
        return;
    }
    if (at.y() < 2 * (h / 8)) {
        // addMonths() shortens the day where the month needs it: 31 March goes back to the last
        // day of February.
        moveTo(m_day.addMonths(at.x() < w / 2 ? -1 : 1));
        return;
    }
    const int column = at.x() / (w / 7);
    const int row = (at.y() - 2 * (h / 8)) / ((h - 2 * (h / 8)) / 6);
    const QDate d = firstShown(m_day).addDays(row * 7 + column);
    // Cells of the neighbouring months are painted without a number, so a click on one changes
    // nothing.
    if (d.month() == m_day.month() && d.year() == m_day.year()) {
        m_day = d;
        accept();
    }
}

void PopupCalendar::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter: accept(); break;
    case Qt::Key_Escape: reject(); break;
    case Qt::Key_Left: moveTo(m_day.addDays(-1)); break;
    case Qt::Key_Right: moveTo(m_day.addDays(1)); break;
    case Qt::Key_Up: moveTo(m_day.addDays(-7)); break;
    case Qt::Key_Down: moveTo(m_day.addDays(7)); break;
    case Qt::Key_PageUp: moveTo(m_day.addMonths(-1)); break;
    case Qt::Key_PageDown: moveTo(m_day.addMonths(1)); break;
    case Qt::Key_Home: moveTo(m_day.addYears(-1)); break;
    case Qt::Key_End: moveTo(m_day.addYears(1)); break;
    default: QDialog::keyPressEvent(event); break;
    }
}

void PopupCalendar::moveTo(const QDate& day)
{
    // An invalid date can come from stepping past what QDate can hold; the current day then stays.
    if (day == m_day || !day.isValid())
        return;
    m_day = day;
    update();
}

void PopupCalendar::reject()
{
    m_day = m_given;
    QDialog::reject();
}
