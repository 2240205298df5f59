/*
 * Provides a toolbar that swaps between a line and a grid, and an image view with its own fit,
 * zoom and drag handling. The toolbar reacts to topLevelChanged through newPlace(), which calls
 * column() or decolumn(); event() rebuilds the grid when an action arrives while it is shown. The
 * image view keeps two scales, the fit and the current zoom: setImage() computes the first and
 * raises the second to it, and the wheel handler moves the zoom between limits derived from the
 * fit. Resizing the view runs setImage() again with the stored image.
 */
#include "dialogs/toolbox/ToolBox.h"

#include <QActionEvent>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolButton>
#include <QWheelEvent>
#include <QWidgetAction>
#include <algorithm>

MyGridLayout::MyGridLayout(QWidget* parent) : QGridLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
}

ToolBox::ToolBox(const QString& label, QMainWindow* window, Qt::ToolBarArea area) : QToolBar(label, window)
{
    setObjectName(label);
    if (window)
        window->addToolBar(area, this);
    connect(this, &QToolBar::topLevelChanged, this, &ToolBox::newPlace);
}

ToolBox::~ToolBox() = default;

void ToolBox::newPlace(bool floating)
{
    // The current state is checked first, so a repeated signal doesn't rebuild anything.
    if (floating && !m_columned)
        column();
    else if (!floating && m_columned)
        decolumn();
}

// The toolbar's own layout keeps its buttons in a line; the grid is one
// widget holding a button for each action, and the actions themselves are
// hidden meanwhile.
void ToolBox::column()
{
    // Adding the grid's own action below sends ActionAdded back into event(); this flag keeps that
    // from starting another rebuild.
    m_rebuilding = true;
    if (m_gridAction) {
        removeAction(m_gridAction);
        // The widget action owns its default widget, so deleting it also deletes the old holder,
        // its buttons and the old grid layout.
        delete m_gridAction;
        m_gridAction = nullptr;
    }
    auto* holder = new QWidget(this);
    m_grid = new MyGridLayout(holder);
    int row = 0, col = 0;
    for (QAction* a : actions()) {
        // A separator starts a new row instead of getting a button: A, B, separator, C gives A at
        // (0,0), B at (0,1) and C at (1,0).
        if (a->isSeparator()) {
            a->setVisible(false);
            ++row;
            col = 0;
            continue;
        }
        auto* b = new QToolButton(holder);
        b->setDefaultAction(a);
        b->setObjectName(a->objectName() + QStringLiteral("_action_button"));
        m_grid->addWidget(b, row, col++);
        a->setVisible(false);
    }
    m_gridAction = new QWidgetAction(this);
    m_gridAction->setDefaultWidget(holder);
    addAction(m_gridAction);
    m_columned = true;
    m_rebuilding = false;
}

void ToolBox::decolumn()
{
    m_rebuilding = true;
    if (m_gridAction) {
        removeAction(m_gridAction);
        delete m_gridAction;
        m_gridAction = nullptr;
    }
    // The layout went with the holder widget, so the pointer must not outlive it.
    m_grid = nullptr;
    for (QAction* a : actions())
        a->setVisible(true);
    m_columned = false;
    m_rebuilding = false;
}

bool ToolBox::event(QEvent* e)
{
    // The base class handles the event first, so the new action is already part of the toolbar
    // when column() walks the list and hides it.
    const bool result = QToolBar::event(e);
    // Buttons added while floating join the grid.
    if (e->type() == QEvent::ActionAdded && m_columned && !m_rebuilding
        && static_cast<QActionEvent*>(e)->action() != m_gridAction)
        column();
    return result;
}

QPixmap ImageView::checkerboard()
{
    QPixmap tile(128, 128);
    QPainter p(&tile);
    // Sixteen squares fit along each side, an even number, so the colours keep alternating where
    // tiles meet.
    for (int y = 0; y < 128; y += 8)
        for (int x = 0; x < 128; x += 8)
            p.fillRect(x, y, 8, 8, (x / 8 + y / 8) % 2 ? QColor(180, 200, 230) : QColor(150, 180, 220));
    return tile;
}

ImageView::ImageView(QWidget* parent, const char* name) : QGraphicsView(parent), m_scene(new QGraphicsScene(this))
{
    setObjectName(QLatin1String(name ? name : "ImageView"));
    setScene(m_scene);
    m_scene->setBackgroundBrush(QBrush(checkerboard()));
    // Qt does no anchoring of its own on a scale change; the handlers set the scroll bars
    // themselves.
    setTransformationAnchor(QGraphicsView::NoAnchor);
}

ImageView::~ImageView() = default;

void ImageView::setImage(const QImage& image, QSize viewSize)
{
    // A resize before the first image arrives here with a null image, and an empty size would give
    // a zero scale to divide by.
    if (image.isNull() || viewSize.isEmpty())
        return;
    m_image = image.convertToFormat(QImage::Format_RGB32);
    const double oldFit = m_fit;
    // The smaller ratio shows the whole image: 200 x 100 in a 400 x 400 view gives min(2, 4) = 2.
    m_fit = std::min(double(viewSize.width()) / m_image.width(), double(viewSize.height()) / m_image.height());
    delete m_item;
    m_item = m_scene->addPixmap(QPixmap::fromImage(m_image));
    m_item->setZValue(255);
    // The scene is the visible area in image pixels plus a margin of 100 on each side. In the same
    // example it is 400 x 400 and the image sits at (100, 150), centred.
    m_scene->setSceneRect(0, 0, int(viewSize.width() / m_fit + 200), int(viewSize.height() / m_fit + 200));
    const double ox = (viewSize.width() / m_fit - m_image.width()) / 2;
    const double oy = (viewSize.height() / m_fit - m_image.height()) / 2;
    m_item->setPos(ox + 100, oy + 100);
    if (m_fit > m_zoom)
        m_zoom = m_fit;
    // The view's scale follows the fit, keeping any zoom on top of it.
    scale(m_fit / oldFit, m_fit / oldFit);
    horizontalScrollBar()->setValue(int(m_zoom * 100));
    verticalScrollBar()->setValue(int(m_zoom * 100));
}

void ImageView::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    setImage(m_image, viewport()->size());
}

void ImageView::mousePressEvent(QMouseEvent* event)
{
    m_last = event->globalPosition().toPoint();
    event->accept();
}

void ImageView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void ImageView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->globalPosition().toPoint();
    // The scroll value moves against the pointer so that the image follows it: dragging 30 pixels
    // right lowers the value by 30.
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + m_last.x() - at.x());
    verticalScrollBar()->setValue(verticalScrollBar()->value() + m_last.y() - at.y());
    m_last = at;
    event->accept();
}

void ImageView::wheelEvent(QWheelEvent* event)
{
    const QPoint at = event->position().toPoint();
    const int delta = event->angleDelta().y();
    if (delta < 1) {
        // Zoom stays between the fit and 64 times the fit. The small tolerance keeps rounding from
        // refusing a step that lands exactly on a limit.
        if (m_zoom / 2 >= m_fit - 1e-9) {
            scale(0.5, 0.5);
            m_zoom /= 2;
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() - at.x() / 2);
            verticalScrollBar()->setValue(verticalScrollBar()->value() - at.y() / 2);
        }
    } else if (2 * m_zoom <= 64 * m_fit + 1e-9) {
        scale(2, 2);
        m_zoom *= 2;
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + at.x());
        verticalScrollBar()->setValue(verticalScrollBar()->value() + at.y());
    }
    event->accept();
}
