/*
 * Paints a field's validity into its palette and reads it back from there, so the background
 * colour is the only record these helpers keep.
 */
#include "dialogs/common/DialogUtil.h"
#include "foundation/runtime/AppHooks.h"

#include <QPalette>
#include <QWidget>

namespace dialogutil {

void showValidity(QWidget* field, bool valid)
{
    QPalette p = field->palette();
    p.setColor(QPalette::Base, valid ? QColor(Qt::white) : QColor(Qt::red));
    field->setPalette(p);
}

bool showsValid(const QWidget* field)
{
    // Red is the one colour that means invalid; any other background counts as valid.
    return field->palette().color(QPalette::Base) != QColor(Qt::red);
}

void openHelp(int topic)
{
    AppHooks::instance()->showHelpTopic(topic);
}

QString unitName(bool metric)
{
    return metric ? QStringLiteral("cm") : QStringLiteral("in");
}

} // namespace dialogutil
