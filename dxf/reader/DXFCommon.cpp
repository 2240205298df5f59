#include "dxf/reader/DXFCommon.h"

#include <QCoreApplication>
#include <QtDebug>

namespace dxf {

const DXFCommon& DXFCommon::s_rInstance()
{
    static const DXFCommon instance;
    return instance;
}

DXFCommon::DXFCommon()
    : _factors{{1.0, 2.54, 25.4}, {1.0 / 2.54, 1.0, 10.0}, {1.0 / 25.4, 0.1, 1.0}},
      _names{QCoreApplication::translate("DXFCommon", "inches"), QCoreApplication::translate("DXFCommon", "cm"),
             QCoreApplication::translate("DXFCommon", "mm")}
{
}

double DXFCommon::getMeasurementUnitConversionFactor(E_DXF_MEASUREMENT_UNITS_COMBOBOX_VALUE from,
                                                     E_DXF_MEASUREMENT_UNITS_COMBOBOX_VALUE to) const
{
    if (from < 0 || from > 2 || to < 0 || to > 2) {
        qWarning("DXFCommon::getMeasurementUnitConversionFactor() Bad unit");
        return 1.0;
    }
    return _factors[from][to];
}

QString DXFCommon::getMeasurementUnitName(E_DXF_MEASUREMENT_UNITS_COMBOBOX_VALUE unit) const
{
    if (unit < 0 || unit > 2) {
        qWarning("DXFCommon::getMeasurementUnitName() Bad unit");
        return QStringLiteral("Bad Unit");
    }
    return _names[unit];
}

E_DXF_MEASUREMENT_UNITS_COMBOBOX_VALUE DXFCommon::workspaceUnits(int drawingUnits)
{
    switch (drawingUnits) {
    case 4: return 2;
    case 5:
    case 14: return 1;
    default: return 0;
    }
}

double DXFCommon::startScale(int drawingUnits)
{
    return drawingUnits == 2 ? 12.0 : drawingUnits == 14 ? 10.0 : 1.0;
}

double DXFCommon::boardResolution(E_DXF_MEASUREMENT_UNITS_COMBOBOX_VALUE units)
{
    return units == 0 ? 128.0 : 50.0;
}

double DXFCommon::cellsPerUnit(E_DXF_MEASUREMENT_UNITS_COMBOBOX_VALUE units)
{
    return boardResolution(units) * (units == 2 ? 0.1 : 1.0);
}

} // namespace dxf
