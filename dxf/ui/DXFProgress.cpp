#include "dxf/ui/DXFProgress.h"

namespace dxf {

DXFProgress::DXFProgress(QWidget* parent, const QString& objectName, const QString& caption, const QString& label,
                         const QString& cancelText, int total)
    : _dialog(label, cancelText, 0, total, parent)
{
    _dialog.setObjectName(objectName);
    _dialog.setWindowModality(Qt::WindowModal);
    _dialog.setWindowTitle(caption);
    _dialog.setAutoClose(false);
    _dialog.setAutoReset(false);
}

void DXFProgress::setCount(int count)
{
    // Values beyond the total would reset the bar.
    _dialog.setValue(std::min(count, std::max(_dialog.maximum(), 0)));
}

} // namespace dxf
