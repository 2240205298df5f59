#pragma once
// What the STL import keeps of an unfinished import: the units, the
// scale settings, the mesh as read and the whole tree of pieces, stored as
// an STL workspace file (".sws", the record "STLw"); and the small rules of
// the import's settings (unit factors, the unit guess, save locations).
#include "stl/mesh/StlShape.h"
#include "stl/slices/StlSliceData.h"

#include <QString>
#include <QStringList>
#include <memory>

class Fio;
class ProgressReporter;

namespace stl {

// The factor that turns a length in unit `from` into unit `to` ("inches",
// "centimeters", "millimeters"; equal or unknown names give 1).
double getConversionFactor(const QString& from, const QString& to);

// The model unit that keeps the footprint of a model of x by y model units
// within six million pattern pixels at 128 per inch: inches, else
// centimetres, else millimetres.
QString guessUnits(double xExtent, double yExtent);

// A library category path typed by the user: runs of slashes and
// backslashes become one "/", and it starts with "Favorites".
QString normalizeCategoryPath(const QString& text);

// Save modes of the last page and how a save location checks out.
enum class SaveMode { None, Stl, Favorites, Pattern };
enum SaveDirState { SaveDirInvalid = 0, SaveDirWillBeMade = 1, SaveDirValid = 2 };
int validateSaveDir(SaveMode mode, const QString& text);

struct StlWorkspace
{
    QString modelName;
    double xScale = 1, yScale = 1, zScale = 1;
    int aspectRatio = 0;
    double conversionFactor = 1;
    QString outUnits = QStringLiteral("inches");
    QString inUnits;
    int nextSectionNumber = 1;
    int nextSliceNumber = 1;
    double defaultThickness = 0.75;
    StlShape original;
    // The first top-level item of the tree, or null.
    const StlSliceSource* tree = nullptr;
    // The tree as read by load.
    std::unique_ptr<StlSliceNode> loadedTree;

    // The facets of the mesh and of every piece of the tree.
    int facetTotal() const;
    // Writes the whole record; false at the first failed write or a
    // cancel (the caller then removes the file).
    bool save(Fio* f, ProgressReporter* progress) const;
    // Reads a record into this; false on a wrong magic, a newer version,
    // a failed read or a cancel (fields read before stay changed).
    bool load(Fio* f, ProgressReporter* progress);

    // The file through a temporary file renamed over path; the error text
    // when it fails (empty after a cancel).
    bool saveFile(const QString& path, ProgressReporter* progress, QString* error) const;
    bool loadFile(const QString& path, ProgressReporter* progress, QString* error);
};

} // namespace stl
