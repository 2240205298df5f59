/*
 * Builds the warning for a font whose family is not installed or does not scale smoothly, worded
 * under the main form's translation context.
 */
#include "relief/pattern/FontCheck.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

namespace {

// Looks the text up in the MainForm context, so a literal here must match an entry there to be
// translated.
QString tr(const char* text)
{
    return QCoreApplication::translate("MainForm", text);
}

} // namespace

Notice fontNotice(const QFont& font)
{
    Notice n;
    // The font list exists only in a GUI application (it may be asked from
    // any thread).
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return n;
    const QString family = font.family();
    const QString substituted = tr("A best guess substitution was made from the available fonts.\n");
    if (!QFontDatabase::families().contains(family)) {
        n.title = tr("Font Not Found");
        n.text = tr("A font used in this project [") + family + tr("] isn't installed on this computer.\n")
            + substituted;
    } else if (!QFontDatabase::isSmoothlyScalable(family)) {
        n.title = tr("Font Not Vector");
        n.text = tr("A font used in this project [") + family + tr("] isn't a vector font.\n") + substituted;
    }
    // The title decides the kind: a usable font leaves the notice as constructed.
    if (!n.title.isEmpty())
        n.kind = MessageService::Warning;
    return n;
}
