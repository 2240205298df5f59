#pragma once
// Two self-contained widgets: a toolbar that arranges its buttons in a grid
// while it floats (one row per group of buttons between separators) and in
// one line while docked, and a zoomable, pannable view of one image on a
// checkerboard.
#include <QGraphicsView>
#include <QGridLayout>
#include <QImage>
#include <QToolBar>

class QGraphicsPixmapItem;
class QMainWindow;
class QWidgetAction;

class MyGridLayout : public QGridLayout
{
    Q_OBJECT
public:
    explicit MyGridLayout(QWidget* parent);
};

class ToolBox : public QToolBar
{
    Q_OBJECT
public:
    ToolBox(const QString& label, QMainWindow* window, Qt::ToolBarArea area);
    ~ToolBox() override;

    void column();
    void decolumn();
    bool isColumned() const { return m_columned; }
    // The grid while columned (null otherwise).
    MyGridLayout* grid() const { return m_grid; }

public slots:
    // Torn off: the grid; docked again: the line.
    void newPlace(bool floating);

protected:
    bool event(QEvent* e) override;

private:
    bool m_columned = false;
    MyGridLayout* m_grid = nullptr;
    QWidgetAction* m_gridAction = nullptr;
    bool m_rebuilding = false;
};

class ImageView : public QGraphicsView
{
    Q_OBJECT
public:
    explicit ImageView(QWidget* parent = nullptr, const char* name = nullptr);
    ~ImageView() override;

    // Fits the image into a view of the given size.
    void setImage(const QImage& image, QSize viewSize);
    double zoom() const { return m_zoom; }
    double fitScale() const { return m_fit; }
    // The 128 x 128 checkerboard tile of the background.
    static QPixmap checkerboard();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QImage m_image;
    QGraphicsScene* m_scene;
    QGraphicsPixmapItem* m_item = nullptr;
    double m_zoom = 0.0;
    double m_fit = 1.0;
    QPoint m_last;
};
