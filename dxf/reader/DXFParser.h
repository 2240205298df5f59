#pragma once
// Reads a drawing file through dxflib into a validated entity list in
// screen orientation (y down, smallest x and y at 0), with one result code
// and one text for the user saying how much of the drawing was taken over.
#include "dxf/reader/DXFCreator.h"
#include "foundation/runtime/AppHooks.h"

#include <QString>

#include <memory>

class QTextStream;

namespace dxf {

enum E_DXF_IMPORT_ERROR : int {
    E_DXF_IMPORT_ERROR_NONE = 0,
    E_DXF_IMPORT_ERROR_NULL_IMPORTSTRPTR = 1,
    E_DXF_IMPORT_ERROR_NULL_DXFSHAPEDATALISTPTR = 2,
    E_DXF_IMPORT_ERROR_EMPTY_FILE_NAME = 3,
    E_DXF_IMPORT_ERROR_DXF_FILE_NOT_EXIST = 4,
    E_DXF_IMPORT_ERROR_FAILED = 5,
    E_DXF_IMPORT_ERROR_NO_ENTITIES_AFTER_PARTIAL_IMPORT = 6,
    E_DXF_IMPORT_ERROR_NO_ENTITIES_AFTER_VALIDATION = 7,
    E_DXF_IMPORT_ERROR_PARTIAL_IMPORT_AND_ENTITIES_VALID = 8,
    E_DXF_IMPORT_ERROR_PARTIAL_IMPORT_AND_INVALID_ENTITIES_FOUND = 9,
    E_DXF_IMPORT_ERROR_INVALID_ENTITIES_FOUND = 10,
    E_DXF_IMPORT_ERROR_END = 11,
};

class DXFParser
{
public:
    DXFParser();
    ~DXFParser();
    DXFParser(const DXFParser&) = delete;
    DXFParser& operator=(const DXFParser&) = delete;

    // The text tells what was left out (result codes 6 to 10), then
    // remarks that leave nothing out; with result 0 it holds only the
    // remarks, and is empty when there are none.
    // With a progress reporter, the reading reports how far it got (in
    // thousandths of the file) and stops when the reporter is cancelled:
    // the result is then E_DXF_IMPORT_ERROR_FAILED and cancelled() is true.
    // The reporter is called on the thread that runs the import.
    E_DXF_IMPORT_ERROR import(const QString& fileName, DXFEntityList* list, QString* text,
                              ProgressReporter* progress = nullptr);
    bool cancelled() const { return _cancelled; }
    bool validate(QString* text);
    QString getErrorStr() const;
    void removeInvalidEntities();
    QString getImportErrorStr(int code) const;
    static QString getDXFMeasurementUnitsStr(E_DXF_MEASUREMENT_UNITS units);
    void _dump(QTextStream* out) const;

    E_DXF_MEASUREMENT_UNITS units() const { return _units; }
    const DxfCreator* creator() const { return _creator.get(); }

private:
    // Runs dxflib over the file's bytes with the creator; false on failure.
    bool readDrawing(const QByteArray& bytes, ProgressReporter* progress);
    // The user text for bytes that dxflib is not given.
    QString byteFaultText(const DXFByteCheck& check) const;
    // Lines naming the splines left out for being given by fit points only.
    QString fitPointLines() const;
    // Lines naming the partial ellipses taken over whole (nothing is left
    // out for them).
    QString wholeEllipseLines() const;
    // Lines naming the valid entities smaller than a cell of the board
    // the workspace's unit makes (at the drawing's size): on a board they
    // may be single points. Arcs whose circles are larger, short only for
    // their angles, are named on a line of their own with their spans.
    QString pointLines() const;
    // The report's first line for the result: what was left out, and why
    // (the entities the drawing hides named as such); empty for none.
    QString summaryLine(E_DXF_IMPORT_ERROR code, const QString& notes) const;
    // A line for a unit the workspace reads as inches (nothing is left out
    // for it).
    QString unitLine() const;

    DXFEntityList* _list = nullptr;
    int _units = DXF_UNKNOWN_UNITS;
    QString _fileName;
    bool _cancelled = false;
    QStringList _importErrorNames;
    std::unique_ptr<DxfCreator> _creator;
};

} // namespace dxf
