#pragma once
// A picture scaled to fit the widget with a crop rectangle over it. The
// user drags its corners (keeping the rectangle's width-to-height ratio),
// its edges or the whole rectangle; the rectangle can be held to a range
// of ratios. The crop is reported in the picture's own pixels.
#include <QImage>
#include <QPen>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QWidget>

class ImageEdit : public QWidget
{
    Q_OBJECT

public:
    enum ControlPoint {
        TopLeft = 0,
        TopRight = 1,
        BottomLeft = 2,
        BottomRight = 3,
        Inside = 4,
        LeftEdge = 5,
        RightEdge = 6,
        TopEdge = 7,
        BottomEdge = 8,
        NoPoint = 9,
    };

    // The smallest selection, in display pixels, that a drag leaves.
    static constexpr int MinSide = 30;

    explicit ImageEdit(QWidget* parent = nullptr, const char* name = nullptr);

    // Shows a picture scaled to fit inside size, the whole of it selected,
    // then cut to the ratio limits (both 0: none). True when the whole
    // picture already met them.
    bool setImage(const QImage& image, QSize size, double minRatio, double maxRatio);
    // The selection in the picture's pixels.
    QRect selectedArea() const;
    // Sets the selection's size (picture pixels) from its top-left corner.
    void updateSelection(double width, double height);
    void setPixmap(const QPixmap& pixmap) { m_pixmap = pixmap; }

    double calculateAspect(const QPoint& a, const QPoint& b) const;
    ControlPoint whichControlPoint(QMouseEvent* e) const;
    ControlPoint controlPointAt(const QPoint& p) const;
    void changeCursor(ControlPoint point);

    // The selection in display pixels (the far corner exclusive), the
    // picture as shown, and the picture as given.
    QRect selection() const { return QRect(m_x1, m_y1, m_x2 - m_x1, m_y2 - m_y1); }
    const QImage& displayImage() const { return m_display; }
    const QImage& sourceImage() const { return m_source; }
    ControlPoint activePoint() const { return m_active; }

signals:
    void areaChanged(const QRect& area);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    bool ratioAllowed(double k) const;
    // One step of a drag to the (clamped) point p; true when the selection
    // changed.
    bool dragTo(const QPoint& p);

    QPixmap m_pixmap;
    QImage m_display;
    QImage m_source;
    int m_x1 = 0, m_y1 = 0, m_x2 = 0, m_y2 = 0;
    QPoint m_reference;
    double m_ratio = 1.0;
    QPen m_pen;
    ControlPoint m_active = NoPoint;
    bool m_dragging = false;
    double m_sx = 0, m_sy = 0;
    double m_minRatio = 0, m_maxRatio = 0;
};
