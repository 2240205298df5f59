#pragma once
// A carving stand-in and a progress recorder for surface tests.
#include "foundation/runtime/AppHooks.h"
#include "relief/pattern/Pattern.h"
#include "relief/surface/SurfaceRegion.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace surfacetest {

// A carving whose area is a given relief.
class Region : public SurfaceRegion
{
public:
    explicit Region(const Pattern& area = Pattern()) : area(area) { }
    int regionWidth() const override { return area.data ? area.data->w : 0; }
    int regionHeight() const override { return area.data ? area.data->h : 0; }
    Pattern areaRelief() const override { return area; }
    SurfaceRegion* mirrorSource() const override { return source; }
    int mirrorType() const override { return type; }
    QelPtr<Surface> regionSurface() const override { return surface; }
    void setDirty() override { ++dirty; }

    Pattern area;
    SurfaceRegion* source = nullptr;
    int type = 0;
    QelPtr<Surface> surface;
    int dirty = 0;
};

// A w x h relief of value v inside a rectangle (x0, y0, rw, rh), 0 elsewhere.
inline Pattern box(int w, int h, int x0, int y0, int rw, int rh, uint16_t v = 100)
{
    Pattern p(QStringLiteral("area"), w, h, nullptr);
    for (int y = y0; y < y0 + rh; ++y)
        for (int x = x0; x < x0 + rw; ++x)
            p.data->heights[size_t(y) * w + x] = v;
    return p;
}

struct Record
{
    QStringList created; // names of the progress windows made
    QList<int> totals;
    int shows = 0;
    int counts = 0;
    bool cancel = false;
};

class Progress : public ProgressReporter
{
public:
    explicit Progress(Record* r) : r(r) { }
    void setTotal(int t) override
    {
        total = t;
        r->totals.append(t);
    }
    void setCount(int c) override
    {
        count = c;
        ++r->counts;
    }
    int getTotal() const override { return total; }
    int getCount() const override { return count; }
    void show() override { ++r->shows; }
    bool wasCancelled() const override { return r->cancel; }

private:
    Record* r;
    int total = 0;
    int count = 0;
};

// Installs itself for the life of the object.
class Hooks : public AppHooks
{
public:
    Hooks() { AppHooks::install(this); }
    ~Hooks() override { AppHooks::install(nullptr); }
    std::unique_ptr<ProgressReporter> createProgress(QWidget*, const char* name, bool, bool) override
    {
        record.created.append(QString::fromLatin1(name));
        return std::make_unique<Progress>(&record);
    }
    Record record;
};

} // namespace surfacetest
