#include "dxf/ui/DXFOpening.h"

#include "dxf/workspace/DXFUndo.h"
#include "foundation/runtime/AppHooks.h"

#include <QThread>

#include <exception>
#include <thread>

namespace dxf {

namespace {

// One step of the whole opening on the reporter's bar: counts of the step
// (out of whatever total it sets) land between two thousandths.
class StepProgress : public ProgressReporter
{
public:
    StepProgress(ProgressReporter* whole, int from, int to) : _whole(whole), _from(from), _to(to)
    {
        if (_whole) {
            _whole->setTotal(1000);
            _whole->setCount(from);
        }
    }
    void setTotal(int total) override { _total = std::max(total, 1); }
    void setCount(int count) override
    {
        if (_whole)
            _whole->setCount(_from + int((_to - _from) * std::clamp(double(count) / _total, 0.0, 1.0)));
    }
    bool wasCancelled() const override { return _whole && _whole->wasCancelled(); }

private:
    ProgressReporter* _whole;
    int _from;
    int _to;
    int _total = 1;
};

bool goesOn(E_DXF_IMPORT_ERROR result)
{
    return result == E_DXF_IMPORT_ERROR_NONE || result == E_DXF_IMPORT_ERROR_PARTIAL_IMPORT_AND_ENTITIES_VALID
        || result == E_DXF_IMPORT_ERROR_PARTIAL_IMPORT_AND_INVALID_ENTITIES_FOUND
        || result == E_DXF_IMPORT_ERROR_INVALID_ENTITIES_FOUND;
}

// The model, its history and every item of its tree go to the thread.
void moveWorkspace(DXFModel* model, QThread* target, ProgressReporter* progress)
{
    model->moveToThread(target);
    model->_undo->moveToThread(target);
    DXFFullModelIterator it(model);
    int done = 0;
    for (DXFModelItem* item = it.toFirst(); item; item = ++it) {
        item->moveToThread(target);
        if (progress && ++done % 4096 == 0)
            progress->setCount(done);
    }
}

int itemCount(const DXFModel* model)
{
    int n = 0;
    DXFFullModelIterator it(model);
    for (DXFModelItem* item = it.toFirst(); item; item = ++it)
        ++n;
    return n;
}

} // namespace

DXFOpening::~DXFOpening()
{
    shapes.clear();
}

void DXFOpening::readDrawing(const QString& fileName, DXFWin* view, Qt::SortOrder order, QThread* target,
                             ProgressReporter* progress)
{
    DXFParser parser;
    DXFEntityList list;
    {
        StepProgress reading(progress, 0, 700);
        result = parser.import(fileName, &list, &text, progress ? &reading : nullptr);
    }
    drawingUnits = parser.units();
    cancelled = parser.cancelled();
    if (!cancelled && goesOn(result))
        cancelled = !makeWorkspace(&list, view, order, target, progress);
    // What the model did not take over (or all of it when nothing is
    // shown) is freed here, on the worker.
    list.deleteEntities();
    if (cancelled)
        dropWorkspace();
}

bool DXFOpening::makeWorkspace(DXFEntityList* list, DXFWin* view, Qt::SortOrder order, QThread* target,
                               ProgressReporter* progress)
{
    {
        StepProgress wrapping(progress, 700, 800);
        wrapping.setTotal(int(list->size()));
        model = std::make_unique<DXFModel>(DXFCommon::workspaceUnits(drawingUnits), list,
                                           progress ? &wrapping : nullptr);
    }
    if (progress && progress->wasCancelled())
        return false;
    // Feet are worked in inches and decimetres in centimetres: the drawing
    // starts scaled (not an undo step); the window shows the scale.
    if (DXFCommon::startScale(drawingUnits) != 1.0)
        model->scale(DXFCommon::startScale(drawingUnits), false);
    // Everything starts selected: each enabled shape.
    model->selectAll(true);
    if (progress && progress->wasCancelled())
        return false;
    // The list's rows (which read names) and the selection's sizes (boxes)
    // are made beside the view's drawings (which connect to the items):
    // none of the three changes what another reads.
    std::exception_ptr failed;
    std::thread side([&] {
        try {
            rows = DXFImportListModel::prepareRows(model.get(), order);
            selection = model->selectionSummary();
        } catch (...) {
            failed = std::current_exception();
        }
    });
    const int items = itemCount(model.get());
    bool drawn = false;
    try {
        StepProgress drawing(progress, 850, 950);
        drawing.setTotal(items);
        drawn = DXFWin::prepareShapes(view, model.get(), progress ? &drawing : nullptr, &shapes);
    } catch (...) {
        side.join();
        throw;
    }
    side.join();
    if (failed)
        std::rethrow_exception(failed);
    if (!drawn)
        return false;
    StepProgress moving(progress, 950, 1000);
    moving.setTotal(items);
    moveWorkspace(model.get(), target, progress ? &moving : nullptr);
    return true;
}

void DXFOpening::prepare(std::unique_ptr<DXFModel> made, DXFWin* view, Qt::SortOrder order)
{
    model = std::move(made);
    rows = DXFImportListModel::prepareRows(model.get(), order);
    DXFWin::prepareShapes(view, model.get(), nullptr, &shapes);
    selection = model->selectionSummary();
}

void DXFOpening::dropWorkspace()
{
    shapes.clear();
    rows = DXFImportListModel::PreparedRows();
    model.reset();
}

} // namespace dxf
