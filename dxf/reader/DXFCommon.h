#pragma once
// The working length units of the drawing workspace (inches, centimetres,
// millimetres), their names and the factors between them.
#include <QString>

namespace dxf {

// 0 inches, 1 centimetres, 2 millimetres.
typedef int E_DXF_MEASUREMENT_UNITS_COMBOBOX_VALUE;

class DXFCommon
{
public:
    static const DXFCommon& s_rInstance();

    // The factor that turns a length in one unit into the other; 1.0 with a
    // warning for a bad unit.
    double getMeasurementUnitConversionFactor(E_DXF_MEASUREMENT_UNITS_COMBOBOX_VALUE from,
                                              E_DXF_MEASUREMENT_UNITS_COMBOBOX_VALUE to) const;
    // "inches", "cm" or "mm"; "Bad Unit" with a warning for a bad unit.
    QString getMeasurementUnitName(E_DXF_MEASUREMENT_UNITS_COMBOBOX_VALUE unit) const;

    // The workspace's unit for a drawing's header unit ("$INSUNITS"):
    // millimetres and centimetres as they are, decimetres in centimetres,
    // every other unit (feet, none given) in inches.
    static E_DXF_MEASUREMENT_UNITS_COMBOBOX_VALUE workspaceUnits(int drawingUnits);
    // The scale the workspace starts with for that header unit: feet are
    // worked in inches (12) and decimetres in centimetres (10); else 1.
    static double startScale(int drawingUnits);
    // The boards made in a workspace unit: their cells per inch (inches) or
    // per centimetre (centimetres, millimetres), and their cells per unit.
    static double boardResolution(E_DXF_MEASUREMENT_UNITS_COMBOBOX_VALUE units);
    static double cellsPerUnit(E_DXF_MEASUREMENT_UNITS_COMBOBOX_VALUE units);

private:
    DXFCommon();
    double _factors[3][3];
    QString _names[3];
};

} // namespace dxf
