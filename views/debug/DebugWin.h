#pragma once
// A developer's view of intermediate geometry: a free collection of 3D
// polylines and point sets with coloured axes. Nothing in the program
// creates one; code under investigation fills its model.
#include "foundation/math/Point3d.h"
#include "foundation/math/Rect.h"
#include "views/gl/GLWin.h"

#include <QList>
#include <QThread>
#include <memory>

struct DebugVertex
{
    float x = 0;
    float y = 0;
    float z = 0;
    Point3d<double> asPoint() const { return Point3d<double>(x, y, z); }
};

struct DebugModelItem
{
    enum Mode { Points = 0, Segments = 1, Strip = 2 };
    QList<DebugVertex> vertices;
    int mode = Strip;
    float colour[4] = {1, 1, 1, 1};
    float lineWidth = 1;
    unsigned short stipple = 0xFFFF;
    int stippleFactor = 1;
    // 1 separate segments, 2 a connected strip, anything else points.
    GLenum glMode() const;
};

class DebugModel
{
public:
    // The items are the model's.
    std::vector<std::unique_ptr<DebugModelItem>> items;

    DebugModelItem* add(int mode, const QList<DebugVertex>& vertices);
    void clear() { items.clear(); }
    // Of the (x, y) of every vertex; an empty rectangle for an empty model.
    QelMath::Rect2d getBoundingBox() const;
};

// Seven distinct colours for items.
class ColorWheel
{
public:
    static int s_numColors;
    static const float (*s_colors)[4];
    static void initColors();
};

class DebugWin : public GLWin
{
    Q_OBJECT

public:
    DebugWin(ViewArea* area, const char* name, Qt::WindowFlags flags = {}, std::unique_ptr<GlApi> gl = {});
    ~DebugWin() override;

    DebugModel& model() { return *m_model; }

    bool drawScene(int stepX, int stepY, bool refine, bool* labels) override;
    void resetView() override;
    QRect objectRect(float scale, int panX, int panY) override;
    ObjectPoint objectCoord(int, int) override { return ObjectPoint{0, 0, 0, true}; }
    QPoint screenCoord(int, int) override { return QPoint(0, 0); }
    InputMode mousePress(QMouseEvent* e) override;
    InputMode mouseDblPress(QMouseEvent*) override { return NoInput; }
    bool mouseMove(QMouseEvent* e, InputMode& mode, const QPoint& last) override;

private:
    bool onOwnThread() const { return QThread::currentThread() == m_thread; }

    std::unique_ptr<DebugModel> m_model;
    QThread* m_thread;
};
