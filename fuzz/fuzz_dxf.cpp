// links: dxf
// Drawing files, drawing entity records and workspace item records. The
// first input byte chooses, by its remainder of 3: 0, the rest is a drawing
// file read like an import (then every entity is copied, measured,
// hit-tested, saved and read back, split along a rectangle, and splines are
// turned into Bezier pieces); 1, the rest is an entity list record, and 2 a
// workspace item record: each reads, saves and reads again to the same
// bytes, and a tree of items is walked and moved.
#include "fuzz/FuzzCommon.h"

#include "dxf/entity/DXFEntity.h"
#include "dxf/reader/DXFParser.h"
#include "dxf/workspace/DXFModelItem.h"
#include "foundation/io/Fio.h"
#include "tests/common/StreamTestUtil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <memory>

using namespace dxf;

namespace {

// The bytes a save writes, or null when it fails.
template <typename F>
QByteArray written(F write)
{
    bool ok = false;
    const QByteArray bytes = testutil::written([&](Fio& f) { ok = write(f); });
    return ok ? bytes : QByteArray();
}

// Splits a copy of the entity along a rectangle as the workspace does:
// until nothing is left, at most 100 pieces.
void splitAll(const DXFEntity* e, const DoubleRect& r)
{
    std::unique_ptr<DXFEntity> copy(DXFEntity::copyEntity(e));
    if (!copy)
        return;
    for (int i = 0; i < 100; ++i) {
        std::unique_ptr<DXFEntity> piece(copy->split(r));
        if (!piece)
            break;
        piece->getBoundingBox();
    }
}

void exercise(DXFEntity* e, const DoubleRect& r)
{
    e->getBoundingBox();
    double d = 0;
    if (e->_dxfEntityType != E_DXF_ENTITY_TYPE_POLYLINE)
        e->hit(DoublePoint(r._left, r._top), &d, 1.0);
    switch (e->_dxfEntityType) {
    case E_DXF_ENTITY_TYPE_LINE:
    case E_DXF_ENTITY_TYPE_CIRCULAR_ARC:
    case E_DXF_ENTITY_TYPE_BEZIER_SPLINE: {
        splitAll(e, r);
        std::unique_ptr<DXFEntity> c(DXFEntity::copyEntity(e));
        c->rotate(DoublePoint(1, 1), 0.5);
        c->flip(2, DoublePoint::AxisX);
        c->scale(2, -0.5);
        c->getEndPoints();
        c->setEndPoint(true, DoublePoint(r._right, r._bottom));
        c->swapEndPoints();
        break;
    }
    case E_DXF_ENTITY_TYPE_ELLIPSE: {
        std::unique_ptr<DXFEntity> c(DXFEntity::copyEntity(e));
        c->rotate(DoublePoint(1, 1), 0.5);
        c->scale(2, -0.5);
        break;
    }
    case E_DXF_ENTITY_TYPE_SPLINE: {
        const QList<DXFBezierSpline*> pieces = static_cast<DXFSpline*>(e)->convertToBeziers();
        for (DXFBezierSpline* b : pieces)
            splitAll(b, r);
        qDeleteAll(pieces);
        break;
    }
    case E_DXF_ENTITY_TYPE_POLYLINE:
        for (DXFEntity* m : static_cast<DXFPolyline*>(e)->_entityList)
            exercise(m, r);
        return;
    default: break;
    }
    // Every kind but the polyline has a record that reads back the same.
    const QByteArray saved = written([&](Fio& f) { return e->save(&f); });
    fuzz::require(!saved.isNull(), "an entity saves");
    QByteArray in = saved;
    QBuffer buffer(&in);
    Fio f(&buffer, Fio::Read);
    std::unique_ptr<DXFEntity> back(DXFEntityLoader::load(&f));
    fuzz::require(bool(back), "a saved entity reads", f.errorText());
    fuzz::require(written([&](Fio& w) { return back->save(&w); }) == saved, "an entity comes back as saved");
}

void readDrawing(const QByteArray& bytes)
{
    static QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("input.dxf"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            return;
    }
    DXFParser parser;
    DXFEntityList list;
    QString text;
    const E_DXF_IMPORT_ERROR code = parser.import(path, &list, &text);
    fuzz::require(code >= 0 && code < E_DXF_IMPORT_ERROR_END, "an import ends with a known code");
    fuzz::require(parser.units() >= 0 && parser.units() <= DXF_UNKNOWN_UNITS, "units are a known code");
    // What an import keeps lies within the drawing limit (moved so that its
    // smallest x and y are 0): no number that is not finite, none that
    // would take a board's grid past its integers.
    for (const DXFEntity* e : list) {
        const DoubleRect b = e->getBoundingBox();
        for (double v : {b._left, b._top, b._right, b._bottom})
            fuzz::require(std::fabs(v) <= 2 * DXF_COORDINATE_LIMIT * (1 + 1e-9), "kept entities lie within the limit");
    }
    const DoubleRect r = list.getBoundingBox();
    DoubleRect inner = r;
    inner._left = (r._left * 2 + r._right) / 3;
    inner._right = (r._left + r._right * 2) / 3;
    inner._top = (r._top * 2 + r._bottom) / 3;
    inner._bottom = (r._top + r._bottom * 2) / 3;
    for (DXFEntity* e : list)
        exercise(e, inner);
    list.deleteEntities();
}

void readRecords(const QByteArray& bytes)
{
    QByteArray in = bytes;
    QBuffer buffer(&in);
    Fio f(&buffer, Fio::Read);
    std::unique_ptr<DXFEntityList> list(DXFEntityList::load(&f));
    if (!list)
        return;
    const QByteArray saved = written([&](Fio& w) { return list->save(&w); });
    QByteArray again = saved;
    QBuffer againBuffer(&again);
    Fio g(&againBuffer, Fio::Read);
    std::unique_ptr<DXFEntityList> back(DXFEntityList::load(&g));
    fuzz::require(bool(back), "a saved entity list reads", g.errorText());
    fuzz::require(written([&](Fio& w) { return back->save(&w); }) == saved, "an entity list comes back as saved");
    back->deleteEntities();
    list->deleteEntities();
}

void readItems(const QByteArray& bytes)
{
    testutil::Reader r(bytes);
    bool isNew = false;
    DXFModelItem* item = DXFModelItemLoader::load(&r.f, &isNew);
    if (!item)
        return;
    fuzz::require(isNew, "the first item of a stream is new");
    std::unique_ptr<DXFModelItem> owned(item);
    const QByteArray saved = written([&](Fio& w) { return item->save(&w); });
    fuzz::require(!saved.isNull(), "an item saves");
    testutil::Reader again(saved);
    std::unique_ptr<DXFModelItem> back(DXFModelItemLoader::load(&again.f));
    fuzz::require(bool(back), "a saved item reads", again.f.errorText());
    fuzz::require(written([&](Fio& w) { return back->save(&w); }) == saved, "an item comes back as saved");
    if (auto* container = qobject_cast<DXFContainer*>(item)) {
        DXFContainerRecursiveIterator it(container);
        for (DXFModelItem* i = it.toFirst(); i; i = ++it) {
            i->getBoundingBox();
            i->getTopLevelParent();
            if (auto* shape = qobject_cast<DXFShape*>(i)) {
                shape->moveBy(1, 2);
                shape->swapEndPoints();
            }
        }
        container->setSelected(true);
        container->setSelected(false);
    } else if (auto* shape = qobject_cast<DXFShape*>(item)) {
        shape->getEndPoints();
        shape->moveBy(1, 2);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    fuzz::Input input(data, size);
    const unsigned choice = input.byte();
    const QByteArray rest = fuzz::bytes(input.data(), input.size());
    if (choice % 3 == 0)
        readDrawing(rest);
    else if (choice % 3 == 1)
        readRecords(rest);
    else
        readItems(rest);
    return 0;
}
