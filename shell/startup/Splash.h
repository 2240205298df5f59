#pragma once
// The borderless picture window shown while the program starts and as the
// About box: a picture with centred text lines painted into it. It can hold
// itself on screen for a minimum time, closes after a maximum time or on a
// click, and deletes itself once closed through dismiss().
#include <QDialog>
#include <QPixmap>
#include <QRect>

class QPainter;

class Splash : public QDialog
{
    Q_OBJECT
public:
    // A null picture name takes the program's splash picture and its text
    // area. A picture that cannot be found gives a white 480 x 288 window
    // whose whole area takes the text.
    explicit Splash(const QString& pictureName = QString(), const QRect& textArea = QRect());
    ~Splash() override;

    // Paints a line centred in the text area and moves the area's top down.
    void addText(const QString& text);
    // Minimum and maximum display times in ms; 0 or less switches one off.
    void setTimeouts(int minimumMs, int maximumMs);

    const QPixmap& picture() const { return m_picture; }
    QRect textArea() const { return m_textArea; }
    bool holding() const { return m_hold; }

    // The splash the program shows: version, build and a message line (the
    // message may be null). Neither shown nor timed here.
    static Splash* versionSplash(const QString& message);
    // The version splash the program shows while it loads: a picture only,
    // never modal (the main window shows up behind it before its minimum
    // time has run out, and a window blocked by a modal one silently drops
    // a request to close it). Not shown here.
    static Splash* loadingSplash(const QString& message);

public slots:
    // Closes and deletes the splash, unless the minimum time still runs.
    void dismiss();
    void kill();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_picture;
    QRect m_textArea;
    QPainter* m_painter = nullptr;
    bool m_hold = false;
    bool m_dismissed = false;
};
