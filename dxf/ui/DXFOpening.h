#pragma once
// A drawing opened off the window's thread: read into entities, wrapped into
// a workspace model with every enabled shape selected, its list rows sorted
// and its view drawings made, then all of it handed to the window's thread,
// which only has to show it. The work touches no widget; a cancel stops it
// between steps and frees what it made on the worker itself.
#include "dxf/reader/DXFParser.h"
#include "dxf/ui/DXFImportListModel.h"
#include "dxf/ui/DXFWin.h"
#include "dxf/workspace/DXFModel.h"

#include <QString>

#include <memory>

class ProgressReporter;
class QThread;

namespace dxf {

struct DXFOpening
{
    DXFOpening() = default;
    DXFOpening(const DXFOpening&) = delete;
    DXFOpening& operator=(const DXFOpening&) = delete;
    // Frees the drawings not taken over (the model frees itself).
    ~DXFOpening();

    // Reads the drawing (on a worker) and, when the reading leaves
    // something to show, makes its workspace for the view, with the list's
    // rows in that order; everything made is handed to `target`.
    void readDrawing(const QString& fileName, DXFWin* view, Qt::SortOrder order, QThread* target,
                     ProgressReporter* progress);
    // Rows and drawings of a model made on this thread (a workspace file).
    void prepare(std::unique_ptr<DXFModel> made, DXFWin* view, Qt::SortOrder order);

    // What the reading said.
    E_DXF_IMPORT_ERROR result = E_DXF_IMPORT_ERROR_FAILED;
    QString text;
    int drawingUnits = DXF_UNKNOWN_UNITS;
    bool cancelled = false;
    // The workspace and what the window shows of it; null model when
    // there is nothing to show.
    std::unique_ptr<DXFModel> model;
    DXFImportListModel::PreparedRows rows;
    DXFWin::PreparedShapes shapes;
    DXFSelectionSummary selection;

private:
    // False when cancelled.
    bool makeWorkspace(DXFEntityList* list, DXFWin* view, Qt::SortOrder order, QThread* target,
                       ProgressReporter* progress);
    void dropWorkspace();
};

} // namespace dxf
