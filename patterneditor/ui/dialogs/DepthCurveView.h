#pragma once
// The drawing of the depth curve: a scene holding the histogram picture,
// the grid, the labels and two nodes, and the view that drags a node up or
// down with the mouse.
#include <QGraphicsEllipseItem>
#include <QGraphicsView>
#include <QImage>
#include <QObject>

// A 10 x 10 red node that only moves within [minY, maxY].
class NodeItem : public QObject, public QGraphicsEllipseItem
{
    Q_OBJECT

public:
    enum { Type = 100000 };
    NodeItem(double x, double y, QGraphicsScene* scene);
    int type() const override { return Type; }

    // Moves the node by (dx, dy) in whole pixels: a move that would leave
    // [minY, maxY] keeps the node's height, and a move off the scene does
    // nothing. Emits nodeMoved() whenever the node was moved (even by 0).
    void moveNode(double dx, double dy);
    // An inactive node never follows a drag.
    void setNodeActive(bool on) { m_active = on; }
    bool nodeActive() const { return m_active; }
    double maxY = 512, minY = 0;

signals:
    void nodeMoved();

private:
    bool m_active = true;
};

// A picture at the item's position.
class CanvasImage : public QGraphicsItem
{
public:
    enum { Type = 100004 };
    explicit CanvasImage(QGraphicsScene* scene);
    int type() const override { return Type; }
    void setImage(const QImage& image);
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

private:
    QImage m_image;
};

class DepthCurveView : public QGraphicsView
{
    Q_OBJECT

public:
    DepthCurveView(QGraphicsScene* scene, QWidget* parent);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    NodeItem* m_moving = nullptr;
    QPointF m_last;
};
