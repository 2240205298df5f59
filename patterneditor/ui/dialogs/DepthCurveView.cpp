/*
 * Turns mouse drags into vertical node moves. A press picks the topmost node under the pointer,
 * each move passes the distance since the last event to moveNode(), and the release lets go. The
 * node itself decides whether the step is taken and announces it with nodeMoved().
 */
#include "patterneditor/ui/dialogs/DepthCurveView.h"

#include "patterneditor/settings/DepthCurve.h"

#include <QBrush>
#include <QGraphicsScene>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

// The ellipse is centred on the item's origin, so (x, y) is the node's middle. The scene must not
// be null, and it owns the node from here on.
NodeItem::NodeItem(double x, double y, QGraphicsScene* scene) : QGraphicsEllipseItem(-5, -5, 10, 10)
{
    setBrush(Qt::red);
    setZValue(127);
    setPos(x, y);
    scene->addItem(this);
}

void NodeItem::moveNode(double dx, double dy)
{
    const double newX = std::trunc(x() + dx);
    const double y0 = y();
    dy = depthcurve::nodeStep(y0, dy, minY, maxY);
    const double newY = std::trunc(y0 + dy);
    const QRectF area = scene() ? scene()->sceneRect() : QRectF();
    // The far sides are exclusive: in a scene 256 high, 255.9 truncates to 255 and passes, while
    // 256 is refused. Without a scene the area is empty and every move is refused.
    if (newX < 0 || newY < 0 || newX >= area.width() || newY >= area.height())
        return;
    setPos(x() + dx, y0 + dy);
    emit nodeMoved();
}

CanvasImage::CanvasImage(QGraphicsScene* scene)
{
    scene->addItem(this);
}

void CanvasImage::setImage(const QImage& image)
{
    // Must precede the new image, since boundingRect() is computed from it and the scene has to be
    // told before the bounds change.
    prepareGeometryChange();
    m_image = image;
}

QRectF CanvasImage::boundingRect() const
{
    return QRectF(0, 0, m_image.width(), m_image.height());
}

void CanvasImage::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->drawImage(QPointF(0, 0), m_image);
}

DepthCurveView::DepthCurveView(QGraphicsScene* scene, QWidget* parent) : QGraphicsView(scene, parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFrameStyle(QFrame::NoFrame);
}

void DepthCurveView::mousePressEvent(QMouseEvent* e)
{
    const QPointF p = mapToScene(e->position().toPoint());
    m_moving = nullptr;
    for (QGraphicsItem* item : scene()->items(p)) // topmost first
        if (item->type() == NodeItem::Type) {
            m_moving = static_cast<NodeItem*>(item);
            m_last = p;
            break;
        }
}

void DepthCurveView::mouseMoveEvent(QMouseEvent* e)
{
    if (!m_moving)
        return;
    const QPointF p = mapToScene(e->position().toPoint());
    m_moving->moveNode(0, m_moving->nodeActive() ? p.y() - m_last.y() : 0);
    // Advances even when the node stayed put, so steps follow the pointer's travel, not its
    // distance from the node.
    m_last = p;
}

void DepthCurveView::mouseReleaseEvent(QMouseEvent*)
{
    m_moving = nullptr;
}
