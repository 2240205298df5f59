#pragma once
// The zoom-and-pan container that hosts one view widget: it keeps the zoom
// scale and the pan offsets the view reads when it sets up its projection,
// fits the view's content to the window, shows optional scroll bars, and
// intercepts the view's input, handing it on with the interaction the
// current press started. It never draws anything itself.
//
// Other windows read, save and restore the scale, the pans, the drag-zoom
// divisor and the key state directly: they are public.
#include "views/area/ViewObject.h"

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QUrl>
#include <QWidget>

class QScrollBar;

class ViewArea : public QWidget, public ViewHost
{
    Q_OBJECT

public:
    ViewArea(QWidget* parent, const char* name, Qt::WindowFlags flags = {});
    ~ViewArea() override;

    // Hosts the child (already a child widget of this container) and its
    // view interface; null clears them.
    void setChild(QWidget* child, ViewObject* view);
    QWidget* child() const { return m_child; }
    // A view going away before its container: nothing reaches it after.
    void forgetView(ViewObject* view) override;
    ViewObject* view() const { return m_view; }

    void allowHBar(bool allow);
    void allowVBar(bool allow);

    // The zoom scale; the first call on a visible container fits the
    // content and records the default scale.
    float scale() override;
    float defaultScale();
    void zoom(float factor, bool repaint) override;
    void zoom(float factor, const QPoint& centre, bool repaint);
    void pan(int dx, int dy) override;
    void scaleZoomExtents(float minFactor, float maxFactor);
    void resetView();
    // Pan limits and layout; true when the child was resized.
    bool updateArea(bool repaint);

    void updateView();
    void updateView(int x, int y, int w, int h);
    void updateView(const QRect& r);
    ObjectPoint objectCoord(int x, int y);
    QPoint screenCoord(int x, int y);
    QPixmap getPixmap();

    QSize sizeHint() const override;
    void setWindowName(const QUrl& url);
    void show();
    // The geometry and state of the frame of the document window the area
    // belongs to (the workspace window holding it, else its top-level
    // window), remembered and given back when it returns to a workspace.
    void cacheGeometry();
    int applyCachedGeometry(bool keepGeometry);
    bool hasCachedGeometry() const { return m_geometryCached; }
    void checkButtons(int qtButtonState);
    bool childOverCanvas(QEvent* e);

    // ---- values other windows read and set ----
    QPoint lastPos;                  // child pixels
    float zoomSensitivity = 300.0f;  // drag pixels per unit of scale
    float dragZoomSensitivity() const override { return zoomSensitivity; }
    ViewObject::InputMode inputMode = ViewObject::NoInput;
    ViewObject::InputMode keyInputMode = ViewObject::NoInput;
    float curScale = 0.0f; // 0: not fitted yet
    float minScale = 0.0f;
    float maxScale = 0.0f;
    float defScale = 0.0f; // 0: not recorded
    int panX = 0, minPanX = 0, maxPanX = 0;
    int panY = 0, minPanY = 0, maxPanY = 0;
    int keyState = 0;    // the modifier bits (ViewKeys)
    int buttonState = 0; // the button bits

public slots:
    void slide();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* e) override;
    virtual void childWheelEvent(QWheelEvent* e);

private:
    void childResize(QResizeEvent* e);
    void fit();
    void setMinMaxPan();
    bool layoutChild(bool repaint);
    void childMousePress(QMouseEvent* e);
    void childMouseRelease(QMouseEvent* e);
    void childMouseDblPress(QMouseEvent* e);
    void childMouseMove(QMouseEvent* e);
    void childKeyPress(QKeyEvent* e);
    void childKeyRelease(QKeyEvent* e);
    void takeMouseState(QMouseEvent* e);
    void setKeyState(int bits);
    QScrollBar* makeBar(Qt::Orientation o);

    // Guarded: a view may be deleted before its container (editors close
    // their canvas first), and the container must not reach it afterwards.
    QPointer<QWidget> m_child;
    QMetaObject::Connection m_childGone;
    ViewObject* m_view = nullptr;
    QScrollBar* m_hBar = nullptr;
    QScrollBar* m_vBar = nullptr;
    int m_hBarHeight = 0;
    int m_vBarWidth = 0;
    QSize m_laidOutSize; // the size the container last gave the view
    bool m_barGuard = false;
    bool m_hBarInUse = false;
    bool m_vBarInUse = false;
    QRect m_cachedGeometry;
    int m_cachedState = 0;
    bool m_geometryCached = false;
};
