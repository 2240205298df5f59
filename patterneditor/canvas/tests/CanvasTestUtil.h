#pragma once
// A canvas driven as the window will drive it: a host holding the tool
// options, a view in which widget pixels are canvas samples, and patterns
// built sample by sample.
#include "patterneditor/canvas/CanvasEdit.h"

#include <functional>
#include <vector>

namespace canvastest {

class Host : public PatternCanvasHost
{
public:
    ToolOptions options;
    int heightSet = -1;
    bool heightAll = false;
    int toolSet = -1;
    QString status;

    ToolOptions toolOptions() const override { return options; }
    void setToolHeight(int h, bool all) override
    {
        heightSet = h;
        heightAll = all;
    }
    void setTool(int t) override { toolSet = t; }
    void setStatus(const QString& s) override { status = s; }
    void setProgress(int done, int total) override
    {
        progressDone = done;
        progressTotal = total;
    }
    int progressDone = -1, progressTotal = -1;
};

inline Pattern makePattern(int w, int h, const std::function<int(int, int)>& f)
{
    Pattern p(QStringLiteral("test"));
    p.data = new Pattern::Data(w, h, nullptr, true);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.data->heights[size_t(y) * w + x] = uint16_t(f(x, y));
    return p;
}

// A canvas without layer padding whose widget pixel (x, y) is canvas
// sample (x, y), holding one layer of w x h made by f.
struct TestCanvas
{
    Host host;
    CanvasEdit canvas{&host};
    CanvasEdit::PatternObj* layer = nullptr;

    TestCanvas(int w, int h, const std::function<int(int, int)>& f)
    {
        canvas.padding = false;
        CanvasViewport v;
        v.width = v.height = 8000;
        v.panX = v.panY = -4000;
        canvas.setViewport(v);
        layer = canvas.addPattern(0, 0, makePattern(w, h, f));
    }

    std::vector<uint16_t> samples() const
    {
        return std::vector<uint16_t>(layer->samples(), layer->samples() + size_t(layer->width()) * layer->height());
    }
    int at(int x, int y) const { return layer->samples()[size_t(y) * layer->width() + x]; }
    void press(QPoint p, Qt::KeyboardModifiers m = {}) { mode = canvas.mousePress({p, Qt::LeftButton, m}); }
    void move(QPoint p, Qt::KeyboardModifiers m = {}) { canvas.mouseMove({p, Qt::LeftButton, m}, mode); }
    void release(QPoint p) { canvas.mouseRelease({p, Qt::LeftButton, {}}, mode); }
    void click(QPoint p)
    {
        press(p);
        release(p);
    }
    int mode = 0;
};

} // namespace canvastest
