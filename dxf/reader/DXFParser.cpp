/*
 * Turns a DXF file into a list of validated entities and a text that tells the user what was left
 * out or changed. The file is read whole and checked as bytes first; only when that finds no fault
 * does dxflib parse the readable form, through a stream that also reports progress, and its
 * callbacks fill the list by way of the creator. Validation then marks bad entities, the messages
 * are put together while those are still listed, and only afterwards are they removed and the rest
 * moved into place. The list, the creator and the unit code are shared by these steps, so the
 * helpers that write messages depend on a read having succeeded.
 */
#include "dxf/reader/DXFParser.h"

#include "dxf/reader/DXFByteCheck.h"
#include "dxf/reader/DXFCommon.h"
#include "foundation/io/InputFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QtDebug>

#include <dxflib/dl_dxf.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <istream>
#include <streambuf>

namespace dxf {

namespace {

// Uses the same translation context that the unit names below are marked with, so both are found
// in one place.
QString tr(const char* text) { return QCoreApplication::translate("DXFParser", text); }

// Indexed by the unit code, so the order is fixed: 0 is "Unitless", 4 "Millimeters", 14
// "Decimeters", and the last entry, 21, stands for any other code. The macro only marks the texts
// for translation; the lookup happens in getDXFMeasurementUnitsStr().
const char* const unitNames[DXF_UNKNOWN_UNITS + 1] = {
    QT_TRANSLATE_NOOP("DXFParser", "Unitless"),
    QT_TRANSLATE_NOOP("DXFParser", "Inches"),
    QT_TRANSLATE_NOOP("DXFParser", "Feet"),
    QT_TRANSLATE_NOOP("DXFParser", "Miles"),
    QT_TRANSLATE_NOOP("DXFParser", "Millimeters"),
    QT_TRANSLATE_NOOP("DXFParser", "Centimeters"),
    QT_TRANSLATE_NOOP("DXFParser", "Meters"),
    QT_TRANSLATE_NOOP("DXFParser", "Kilometers"),
    QT_TRANSLATE_NOOP("DXFParser", "Microinches"),
    QT_TRANSLATE_NOOP("DXFParser", "Mils"),
    QT_TRANSLATE_NOOP("DXFParser", "Yards"),
    QT_TRANSLATE_NOOP("DXFParser", "Angstroms"),
    QT_TRANSLATE_NOOP("DXFParser", "Nanometers"),
    QT_TRANSLATE_NOOP("DXFParser", "Microns"),
    QT_TRANSLATE_NOOP("DXFParser", "Decimeters"),
    QT_TRANSLATE_NOOP("DXFParser", "Decameters"),
    QT_TRANSLATE_NOOP("DXFParser", "Hectometers"),
    QT_TRANSLATE_NOOP("DXFParser", "Gigameters"),
    QT_TRANSLATE_NOOP("DXFParser", "Astronomical units"),
    QT_TRANSLATE_NOOP("DXFParser", "Light years"),
    QT_TRANSLATE_NOOP("DXFParser", "Parsecs"),
    QT_TRANSLATE_NOOP("DXFParser", "Unknown units"),
};

QString internalError() { return tr("The DXF file could not be imported due to an internal error.\n"); }

// The units the workspace takes as they are (or, for feet and decimetres,
// scales): every other unit's numbers are read as inches.
bool workspaceUnit(int units)
{
    // Code 6 (meters) gives false and so earns the remark of unitLine(). Codes 0 and 21 give true:
    // a drawing without a known unit is taken without a remark.
    return units == 0 || units == 1 || units == 2 || units == 4 || units == 5 || units == 14
        || units == DXF_UNKNOWN_UNITS;
}

} // namespace

// --- DXFParser -----------------------------------------------------------------

DXFParser::DXFParser()
    : _importErrorNames{QStringLiteral("E_DXF_IMPORT_ERROR_NONE"),
                        QStringLiteral("E_DXF_IMPORT_ERROR_NULL_IMPORTSTRPTR"),
                        QStringLiteral("E_DXF_IMPORT_ERROR_NULL_DXFSHAPEDATALISTPTR"),
                        QStringLiteral("E_DXF_IMPORT_ERROR_EMPTY_FILE_NAME"),
                        QStringLiteral("E_DXF_IMPORT_ERROR_DXF_FILE_NOT_EXIST"),
                        QStringLiteral("E_DXF_IMPORT_ERROR_FAILED"),
                        QStringLiteral("E_DXF_IMPORT_ERROR_NO_ENTITIES_AFTER_PARTIAL_IMPORT"),
                        QStringLiteral("E_DXF_IMPORT_ERROR_NO_ENTITIES_AFTER_VALIDATION"),
                        QStringLiteral("E_DXF_IMPORT_ERROR_PARTIAL_IMPORT_AND_ENTITIES_VALID"),
                        QStringLiteral("E_DXF_IMPORT_ERROR_PARTIAL_IMPORT_AND_INVALID_ENTITIES_FOUND"),
                        QStringLiteral("E_DXF_IMPORT_ERROR_INVALID_ENTITIES_FOUND"),
                        QStringLiteral("")}
{
}

// Defined here because a std::unique_ptr can destroy its DxfCreator only where that class is
// complete.
DXFParser::~DXFParser() = default;

// Needs _fileName, which import() sets before the bytes are checked.
QString DXFParser::byteFaultText(const DXFByteCheck& check) const
{
    switch (check.fault) {
    case DXFByteCheck::Binary:
        return tr("The DXF file '%1' is a binary DXF file, which cannot be imported. Save the drawing as a text "
                  "(ASCII) DXF file and import that.\n")
            .arg(_fileName);
    case DXFByteCheck::LongLine:
        return tr("The DXF file '%1' cannot be imported: line %2 is %3 characters long, and no line may be longer "
                  "than %4 characters.\n")
            .arg(_fileName)
            .arg(check.line)
            .arg(check.length)
            .arg(DXFByteCheck::MaxLineLength);
    case DXFByteCheck::CountTooLarge:
        return tr("The DXF file '%1' cannot be imported: the count on line %2 is larger than the file could "
                  "hold.\n")
            .arg(_fileName)
            .arg(check.line);
    case DXFByteCheck::Utf16:
        return tr("The DXF file '%1' is a UTF-16 text file, which cannot be imported. Save the drawing as a "
                  "DXF file in UTF-8 or ANSI text and import that.\n")
            .arg(_fileName);
    case DXFByteCheck::Empty:
        return tr("The DXF file '%1' is empty: it holds no drawing.\n").arg(_fileName);
    case DXFByteCheck::BadGroupCode: {
        // Latin-1 gives one character for each byte, so bytes that are not valid text can still be
        // shown, and at most 40 of them keep the message short. The loop turns control characters
        // into question marks, so that they cannot break up the message.
        QString code = QString::fromLatin1(check.text.left(40));
        for (QChar& c : code)
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                c = QLatin1Char('?');
        return tr("The DXF file '%1' cannot be imported: line %2 should hold a group code (a whole number) but "
                  "holds \"%3\".\n")
            .arg(_fileName)
            .arg(check.line)
            .arg(code);
    }
    // No fault has no text; import() asks for one only when there is a fault.
    case DXFByteCheck::None: break;
    }
    return QString();
}

namespace {

// Hands the file's bytes to dxflib in slices without copying them; between
// slices it reports how far the reading got (in thousandths) and ends the
// input when the reader is cancelled.
class ProgressBuffer : public std::streambuf
{
public:
    // The bytes are held by reference and must outlive the buffer. The total of 1000 matches the
    // thousandths that underflow() reports.
    ProgressBuffer(const QByteArray& bytes, ProgressReporter* progress) : _bytes(bytes), _progress(progress)
    {
        if (_progress)
            _progress->setTotal(1000);
    }
    bool cancelled() const { return _cancelled; }

protected:
    // The stream calls this whenever the current slice is used up, and for the very first
    // character, since no slice is set at the start.
    int_type underflow() override
    {
        const qsizetype size = _bytes.size();
        // Besides ending the input this keeps an empty array from reaching the division by size
        // below.
        if (_next >= size)
            return traits_type::eof();
        if (_progress) {
            if (_progress->wasCancelled()) {
                // To dxflib a cancelled import looks like a file that simply ends, so the flag is
                // the only sign that the reading was cut short.
                _cancelled = true;
                return traits_type::eof();
            }
            // Multiplied before dividing, as the quotient alone would be 0. For 200000 bytes the
            // second slice starts at 65536 and reports 65536000 / 200000 = 327. The count stays
            // below 1000, because _next is below size here.
            _progress->setCount(int(_next * 1000 / size));
        }
        // The cast only satisfies setg(), which takes non-const pointers; nothing writes through
        // them. Using constData() keeps a shared array from being copied.
        char* begin = const_cast<char*>(_bytes.constData()) + _next;
        // The last slice holds what remains: 200000 bytes make three slices of 65536 and one of
        // 3392.
        const qsizetype n = std::min<qsizetype>(slice, size - _next);
        setg(begin, begin, begin + n);
        _next += n;
        // Returns the first character without consuming it, as underflow() must. The conversion
        // keeps a byte of 0xFF from being taken for the end of the input.
        return traits_type::to_int_type(*begin);
    }

private:
    // 65536 bytes, which is also how far the reading can go on before a cancellation is noticed.
    static constexpr qsizetype slice = 1 << 16;
    const QByteArray& _bytes;
    ProgressReporter* _progress;
    qsizetype _next = 0;
    bool _cancelled = false;
};

} // namespace

// Expects _creator to be set; its callbacks fill the list while dxflib reads. On false the list
// may hold part of a drawing, which the caller has to discard.
bool DXFParser::readDrawing(const QByteArray& bytes, ProgressReporter* progress)
{
    ProgressBuffer buffer(bytes, progress);
    std::istream stream(&buffer);
    DL_Dxf reader;
    // dxflib reports trouble by exceptions from the standard library
    // (allocation, conversions); any of them fails the import.
    bool read = false;
    try {
        read = reader.in(stream, _creator.get());
    } catch (...) {
        read = false;
    }
    // Taken after the try block, so it is set even when the reading ended in an exception. A
    // cancelled read may still have returned true, hence the second condition of the result.
    _cancelled = buffer.cancelled();
    return read && !_cancelled;
}

// Returns a code and, through text, the message that goes with it. The list is emptied before the
// file name is looked at, so a bad name also loses what the list held before. After a success the
// creator is kept, and after a failed read it is dropped.
E_DXF_IMPORT_ERROR DXFParser::import(const QString& fileName, DXFEntityList* list, QString* text,
                                     ProgressReporter* progress)
{
    _cancelled = false;
    // Checked first, since without text there is nowhere to put a message.
    if (!text)
        return E_DXF_IMPORT_ERROR_NULL_IMPORTSTRPTR;
    *text = QString();
    if (!list) {
        *text = internalError();
        return E_DXF_IMPORT_ERROR_NULL_DXFSHAPEDATALISTPTR;
    }
    _list = list;
    _list->clear();
    if (fileName.isEmpty()) {
        *text = internalError();
        return E_DXF_IMPORT_ERROR_EMPTY_FILE_NAME;
    }
    if (!QFileInfo::exists(fileName)) {
        *text = tr("The DXF file '") + fileName + tr("' does not exist.");
        return E_DXF_IMPORT_ERROR_DXF_FILE_NOT_EXIST;
    }
    _fileName = fileName;
    // The creator writes straight into the list and _units, so both are filled as dxflib reads.
    _creator = std::make_unique<DxfCreator>(_list, &_units);
    // Only a regular file is read: a pipe would wait for a writer and a
    // device might never end.
    QByteArray bytes;
    QString reason;
    if (!readRegularFile(fileName, &bytes, &reason)) {
        *text = tr("The DXF file '%1' cannot be read: %2.\n").arg(_fileName, reason);
        _creator.reset();
        return E_DXF_IMPORT_ERROR_FAILED;
    }
    const DXFByteCheck check = DXFByteCheck::check(bytes);
    // The raw bytes are not needed beyond the check: dxflib is given check.readable instead.
    bytes = QByteArray();
    // The creator keeps a pointer to this local object, so it has to be cleared again before
    // import() returns with the creator still alive.
    _creator->setFacts(&check);
    // With a byte fault dxflib is never started, so _cancelled stays false and the fault's own
    // text is chosen below.
    const bool read = check.fault == DXFByteCheck::None && readDrawing(check.readable, progress);
    if (!read) {
        if (_cancelled)
            *text = tr("The import of the DXF file '%1' was cancelled.\n").arg(_fileName);
        else
            *text = check.fault != DXFByteCheck::None ? byteFaultText(check) : internalError();
        _list->deleteEntities();
        _creator.reset();
        return E_DXF_IMPORT_ERROR_FAILED;
    }
    // Has to come before the facts are withdrawn: a polyline still being built may point into
    // them.
    _creator->finishReading();
    _creator->setFacts(nullptr);
    _creator->setTruncated(!check.endsWithEof);
    _creator->setAfterEofLine(check.afterEofLine);
    _list->numberEntities();
    QString partialText;
    _creator->partialImport(&partialText);
    const QString unit = unitLine();
    if (_list->isEmpty()) {
        *text = summaryLine(E_DXF_IMPORT_ERROR_NO_ENTITIES_AFTER_PARTIAL_IMPORT, QString()) + partialText + unit;
        return E_DXF_IMPORT_ERROR_NO_ENTITIES_AFTER_PARTIAL_IMPORT;
    }
    QString validation;
    // Validation only marks entities here. It also marks splines with fit points only, but without
    // returning false for them, so a file whose sole trouble is such a spline counts as partial
    // and not as invalid.
    const bool invalid = !validate(&validation);
    // The splines validation refused for having fit points only were left
    // out for that.
    const QString notes = fitPointLines();
    partialText += notes;
    // Whether the import is partial is read from this text alone, so a remark that leaves nothing
    // out must not be added to partialText.
    const bool partial = !partialText.isEmpty();
    // Remarks leave nothing out: partial ellipses taken whole, entities
    // too small for a board to show, entities kept whole although the file
    // disagrees with them (a vertex count, a missing end mark), and a unit
    // read as inches.
    *text = partialText + (invalid ? validation : QString()) + wholeEllipseLines() + pointLines()
        + _creator->entityNotes() + unit;
    // Waits until the messages are built, since they name refused entities and the creator's notes
    // point to entities of the list.
    removeInvalidEntities();
    if (_list->isEmpty()) {
        text->prepend(tr("After removing invalid entities, there are no entities left to import.\n"));
        return E_DXF_IMPORT_ERROR_NO_ENTITIES_AFTER_VALIDATION;
    }
    // Done after the removal, so refused entities have no part in it, and after pointLines(),
    // which measures in the drawing's own numbers.
    _list->flipAndTranslate();
    const E_DXF_IMPORT_ERROR code = partial && invalid ? E_DXF_IMPORT_ERROR_PARTIAL_IMPORT_AND_INVALID_ENTITIES_FOUND
        : partial                                      ? E_DXF_IMPORT_ERROR_PARTIAL_IMPORT_AND_ENTITIES_VALID
        : invalid                                      ? E_DXF_IMPORT_ERROR_INVALID_ENTITIES_FOUND
                                                       : E_DXF_IMPORT_ERROR_NONE;
    // Put in front last, because its wording depends on the code.
    text->prepend(summaryLine(code, notes));
    return code;
}

// Gives the opening line for the code. If entities on frozen layers are all that was left out, the
// line says they are hidden; as soon as an unsupported kind or a fit point note joins them, the
// general wording is used.
QString DXFParser::summaryLine(E_DXF_IMPORT_ERROR code, const QString& notes) const
{
    // Entities the drawing itself hides are not unsupported: when nothing
    // else was left out the line says how they are hidden.
    const QString hidden
        = _creator->unsupportedContent() || !notes.isEmpty() ? QString() : _creator->hiddenCause();
    switch (code) {
    case E_DXF_IMPORT_ERROR_NO_ENTITIES_AFTER_PARTIAL_IMPORT:
        return hidden.isEmpty()
            ? tr("After excluding unsupported entities, there are no entities left to import.\n")
            : tr("After leaving out the entities that are %1, there are no entities left to import.\n").arg(hidden);
    case E_DXF_IMPORT_ERROR_PARTIAL_IMPORT_AND_INVALID_ENTITIES_FOUND:
        return hidden.isEmpty()
            ? tr("Unsupported and invalid entities were found in this file, and were not imported.\n")
            : tr("Invalid entities were found in this file, and were not imported; others are %1, and were left "
                 "out.\n")
                  .arg(hidden);
    case E_DXF_IMPORT_ERROR_PARTIAL_IMPORT_AND_ENTITIES_VALID:
        return hidden.isEmpty() ? tr("Some of the entities in this file are unsupported, and were not imported.\n")
                                : tr("Some of the entities in this file are %1, and were not imported.\n").arg(hidden);
    case E_DXF_IMPORT_ERROR_INVALID_ENTITIES_FOUND:
        // No hidden cause is needed here: this code means that nothing was left out beyond the
        // invalid entities.
        return tr("Invalid entities were found in this file, and were not imported.\n");
    default:
        // Nothing was left out; the text holds the remarks, if any.
        return QString();
    }
}

// Does not look at _valid, because validate() has already cleared it for these splines. It must
// run before invalid entities are removed, or it would find none.
QString DXFParser::fitPointLines() const
{
    QString text;
    for (const DXFEntity* e : *_list)
        if (_creator->hasFitPointsOnly(e))
            text += tr("%1 is given by fit points only, which cannot be imported.\n").arg(e->_name);
    return text;
}

QString DXFParser::wholeEllipseLines() const
{
    QString text;
    // Only valid ellipses are named, so this has to follow validation. A range of 0 gets no
    // remark, nor does a full turn.
    for (const DXFEntity* e : *_list)
        if (const auto* ellipse = dynamic_cast<const DXFEllipse*>(e))
            if (e->_valid && ellipse->_angles.range() > 0 && !ellipse->_angles.isFullTurn())
                text += tr("%1 is part of an ellipse only, and is imported as the whole ellipse.\n").arg(e->_name);
    return text;
}

QString DXFParser::pointLines() const
{
    // A cell of the board the workspace's unit makes, in the drawing's own
    // numbers (the workspace starts scaled for feet and decimetres).
    const int units = DXFCommon::workspaceUnits(_units);
    const double cell = 1.0 / DXFCommon::cellsPerUnit(units);
    // Dividing by the start scale turns the cell back into the drawing's numbers. If a unit had
    // 100 cells and the scale were 12, a cell would be 0.01 and the limit 0.01 / 12, about
    // 0.00083. The message shows the cell, the comparison uses the limit.
    const double size = cell / DXFCommon::startScale(_units);
    const QString cellText = QString::number(cell, 'g', 6) + QLatin1Char(' ')
        + DXFCommon::s_rInstance().getMeasurementUnitName(units);
    // An arc whose circle is not smaller than a cell is named apart, with
    // its span: it is small only because its angles lie so close together,
    // which a reader of the drawing must be able to see.
    QStringList names, slivers;
    for (const DXFEntity* e : *_list) {
        if (!e->_valid)
            continue;
        const DoubleRect box = e->getBoundingBox();
        // The longer side of the box decides, so a long horizontal line with no height is not
        // named. A side of exactly the limit is not named either.
        if (std::max(box._right - box._left, box._bottom - box._top) >= size)
            continue;
        const auto* arc = dynamic_cast<const DXFCircularArc*>(e);
        // Compares the circle's diameter. With a limit of 0.01, an arc of radius 10 spanning
        // 0.0001 radians is about 0.001 long and is listed as 0.00572958 degrees of its circle.
        if (arc && 2 * arc->_radius >= size)
            slivers << tr("%1 (%2 degrees of a circle of radius %3)")
                           .arg(e->_name, QString::number(arc->_angles.range() * 180 / M_PI, 'g', 6),
                                QString::number(arc->_radius, 'g', 6));
        else
            names << e->_name;
    }
    QString text;
    if (!names.isEmpty())
        text += tr("Entities smaller than a cell of a board (%1), which may come to a board as single points: %2.\n")
                    .arg(cellText, names.join(QLatin1String(", ")));
    if (!slivers.isEmpty())
        text += tr("Arcs whose two angles lie so close that the arc is shorter than a cell of a board (%1), which "
                   "may come to a board as single points: %2.\n")
                    .arg(cellText, slivers.join(QLatin1String(", ")));
    return text;
}

// Code 6 yields the remark with "Meters"; a unit the workspace takes yields an empty text, which
// adds nothing to the message.
QString DXFParser::unitLine() const
{
    if (workspaceUnit(_units))
        return QString();
    return tr("The drawing's unit, %1, is not one of the workspace's units: its numbers are read as inches.\n")
        .arg(getDXFMeasurementUnitsStr(_units));
}

// Returns false when at least one entity is refused for a fault, whether found here or while
// reading, and sets text either way. It changes only the entities and leaves the list's length
// alone.
bool DXFParser::validate(QString* text)
{
    bool valid = true;
    QStringList invalid;
    if (_list)
        for (DXFEntity* e : *_list) {
            // A spline given by fit points only is left out for that alone
            // (its note says so): its missing control points and knots are
            // no further fault.
            if (e->_valid && _creator && _creator->hasFitPointsOnly(e)) {
                // Skipping the rest keeps the spline out of both the result and the "Not imported"
                // names; fitPointLines() reports it instead.
                e->_valid = false;
                continue;
            }
            // An entity refused while it was read (a value that is not a
            // number, a radius below 0) is not checked further: its other
            // values say nothing.
            if (e->_valid) {
                e->validateEntityData();
                // One bad segment (a bulge too large for any board) takes
                // its whole polyline out.
                if (auto* polyline = dynamic_cast<DXFPolyline*>(e))
                    polyline->takeMemberErrors();
            }
            // Read after takeMemberErrors(), which may have just refused the polyline for one of
            // its segments.
            valid = valid && e->_valid;
            if (!e->_valid)
                invalid << e->_name;
        }
    if (valid) {
        *text = tr("There were no errors.");
        return true;
    }
    *text = tr("The following errors were found.\n") + getErrorStr()
        + (_creator ? _creator->badNumberLines() : QString())
        + tr("Not imported: %1.\n").arg(invalid.join(QLatin1String(", ")));
    return false;
}

// Depends on the flags that validate() sets, and on the refused entities still being in the list.
QString DXFParser::getErrorStr() const
{
    QString text;
    if (_list)
        for (const DXFEntity* e : *_list) {
            if (!e->_valid)
                text += e->getErrorStr();
        }
    return text;
}

void DXFParser::removeInvalidEntities()
{
    if (_list)
        _list->removeInvalidEntities();
}

// The code is an index into the names the constructor lists, so these must stay in the order of
// the enum's values. A code outside the list gets a fixed sentence instead.
QString DXFParser::getImportErrorStr(int code) const
{
    if (code < 0 || code >= _importErrorNames.size())
        return QStringLiteral("Invalid error value passed to DXFParser::getReturnValueStr().");
    return _importErrorNames.at(code);
}

QString DXFParser::getDXFMeasurementUnitsStr(E_DXF_MEASUREMENT_UNITS units)
{
    // Keeps the index within the table: -1 and 25 both become 21, "Unknown units".
    if (units < 0 || units > DXF_UNKNOWN_UNITS)
        units = DXF_UNKNOWN_UNITS;
    return QCoreApplication::translate("DXFParser", unitNames[units]);
}

void DXFParser::_dump(QTextStream* out) const
{
    *out << _fileName << "\n\n";
    // There is no creator after a failed read, so its part of the dump is then left out.
    if (_creator) {
        _creator->_dump(out);
        *out << "\n";
    }
    const qsizetype count = _list ? _list->size() : 0;
    if (_list)
        for (const DXFEntity* e : *_list) {
            e->_dump(out);
            *out << "\n";
        }
    *out << "Total number of DXFEntity objects = " << count << "\n";
    *out << "Total DXFEntity Memory Allocated = " << 24 * count << "\n\n";
}

} // namespace dxf
