#pragma once
// The interface a view widget offers the zoom-and-pan container that hosts
// it (ViewArea): the size of its content at a zoom, the mapping between
// its pixels and its objects, redraws, and the input the container hands
// on together with the interaction the current press started; and the
// little the view asks of its container (ViewHost).
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <cstdint>

class QEvent;
class QKeyEvent;
class QMouseEvent;
class QWheelEvent;
class ViewArea;
class ViewObject;

// What a view asks of the container that hosts it (ViewArea): to forget
// the view when it goes first, and the zoom and pan of its default drags.
class ViewHost
{
public:
    virtual void forgetView(ViewObject* view) = 0;
    virtual float scale() = 0;
    // Drag pixels per unit of scale of a zoom drag.
    virtual float dragZoomSensitivity() const = 0;
    virtual void zoom(float factor, bool repaint) = 0;
    virtual void pan(int dx, int dy) = 0;

protected:
    ~ViewHost() = default;
};

// The object under a view pixel: the part (the board face for board views,
// 0 for single-object views), x and y in object units (truncated), and
// whether anything is there (all fields 0 when not).
struct ObjectPoint
{
    std::int32_t part = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool valid = false;

    bool operator==(const ObjectPoint& o) const = default;
};

// The modifier and button bits the views keep (and hand to
// keyButtonUpdate), whatever the toolkit's own values are.
namespace ViewKeys {
constexpr int LeftButton = 0x01;
constexpr int RightButton = 0x02;
constexpr int MidButton = 0x04;
constexpr int ButtonMask = 0x07;
constexpr int ShiftButton = 0x100;
constexpr int ControlButton = 0x200;
constexpr int AltButton = 0x400;
constexpr int MetaButton = 0x800;
constexpr int KeyMask = 0x0f00;
// The buttons held and the modifiers of an input event, as those bits.
int state(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
int button(Qt::MouseButton button);
} // namespace ViewKeys

class ViewObject
{
public:
    // The interaction the current press started; 0 to 6 are shared by
    // every view, a view's own drag states start at 7.
    enum InputMode : std::int32_t {
        NoInput = 0,    // the press was not taken
        Taken = 1,      // taken by the view; moves do nothing here
        MoveInput = 2,  // moving objects
        ZoomDrag = 3,   // left button with Shift
        PanDrag = 4,    // right button with Shift
        RotatePress = 5, // pressed, the trackball is grabbed at the first move
        RotateDrag = 6, // dragging the trackball
    };

    explicit ViewObject(ViewHost* owner = nullptr) : m_owner(owner) {}
    // Tells the container, which may live on, that its view is gone.
    virtual ~ViewObject();

    virtual QRect objectRect(float scale, int panX, int panY) = 0;
    virtual ObjectPoint objectCoord(int x, int y) = 0;
    virtual QPoint screenCoord(int x, int y) = 0;
    virtual void updateView() = 0;
    virtual void updateView(int x, int y, int w, int h) = 0;
    virtual void resetView() {}
    virtual InputMode keyPress(QKeyEvent*) { return NoInput; }
    virtual bool keyRelease(QKeyEvent*, InputMode keyMode) { return false; }
    virtual void keyButtonUpdate(int keyState) {}
    // Left button with Shift (and without Control): zoom drag; right button
    // with Shift: pan drag; anything else is not taken.
    virtual InputMode mousePress(QMouseEvent* e);
    virtual InputMode mouseDblPress(QMouseEvent* e) { return mousePress(e); }
    // Zoom drag: each pixel downward adds 1/sensitivity to the scale; pan
    // drag moves the pan; mode 1 is handled without doing anything.
    virtual bool mouseMove(QMouseEvent* e, InputMode& mode, const QPoint& last);
    virtual bool mouseRelease(QMouseEvent*, InputMode mode) { return true; }
    // True when the view zoomed itself; false lets the container zoom.
    virtual bool mouseWheel(QWheelEvent*) { return false; }
    virtual bool overCanvas(QEvent*) { return false; }
    virtual QPixmap getPixmap() { return QPixmap(); }

    ViewHost* owner() const { return m_owner; }

protected:
    ViewHost* m_owner;

private:
    friend class ViewArea; // clears m_owner when it goes first
};
