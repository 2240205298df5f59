#pragma once
// A small modal month calendar that returns a chosen date: 7 columns, a title
// row, a weekday row and six weeks starting on Sunday. Keys move the day;
// a click on a date of the month chooses it.
#include <QDate>
#include <QDialog>
#include <QFont>

class PopupCalendar : public QDialog
{
    Q_OBJECT
public:
    // Shows a calendar for the date at the global position ((0, 0) leaves
    // the placement to the toolkit) and returns the chosen date, or the
    // given one when the user cancelled.
    static QDate getDate(QWidget* parent, const QDate& date, QPoint position);

    PopupCalendar(const QDate& date, QPoint position, QWidget* parent = nullptr, const char* name = nullptr);

    QDate day() const { return m_day; }
    QSize sizeHint() const override;
    // The first date shown: the Sunday on or before the first of the month.
    static QDate firstShown(const QDate& day);

public slots:
    void reject() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void moveTo(const QDate& day);

    QFont m_font;
    QDate m_day;
    QDate m_given;
};
