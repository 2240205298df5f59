#pragma once
// An OpenGL view whose OpenGL is a recorder: its paint cycle, camera and
// picking run without a context or a screen. The scene is a function the
// test sets; isShown answers what the test says.
#include "views/area/ViewArea.h"
#include "tests/common/Wait.h"
#include "views/gl/GLWin.h"
#include "views/gl/GlRecorder.h"

#include <QCoreApplication>
#include <functional>

class RecordingView : public GLWin
{
public:
    struct Draw
    {
        int stepX;
        int stepY;
        bool refine;
    };

    explicit RecordingView(ViewArea* area, const char* name = "view")
        : GLWin(area, name, {}, std::make_unique<GlRecorder>())
    {
        resize(200, 100);
    }

    GlRecorder& recorder() { return static_cast<GlRecorder&>(gl()); }

    std::function<bool(RecordingView&, int, int, bool, bool*)> scene;
    std::vector<Draw> draws;
    bool shown = true;
    QRect content = QRect(QPoint(-50, -25), QPoint(49, 24));

    bool drawScene(int stepX, int stepY, bool refine, bool* labels) override
    {
        draws.push_back({stepX, stepY, refine});
        return scene ? scene(*this, stepX, stepY, refine, labels) : true;
    }
    QRect objectRect(float scale, int panX, int panY) override
    {
        if (!content.isValid())
            return content;
        // The content centred in the widget, scaled about the centre.
        const QPointF c(width() / 2.0 + panX, height() / 2.0 + panY);
        return QRect(QPoint(int(c.x() + content.left() * scale), int(c.y() + content.top() * scale)),
                     QPoint(int(c.x() + content.right() * scale), int(c.y() + content.bottom() * scale)));
    }
    ObjectPoint objectCoord(int, int) override { return ObjectPoint{}; }
    QPoint screenCoord(int, int) override { return QPoint(0, 0); }
    bool isShown() const override { return shown; }

    using GLWin::betweenRows;
    using GLWin::paintGL; // the widget's paint: shows the last frame
};

// Runs the event loop until the view has no refinement pending.
inline void settle(const GLWin& view)
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    testutil::waitFor([&] { return !view.refinePending(); });
}
