// The browser's ways in and out of the library: opening a pattern in the
// editors, import and export. Import and the file exports are not in this
// version yet: they say so through the host and change nothing.
#include "library/collection/Collection.h"
#include "library/exchange/ObjExport.h"
#include "library/ui/browser/ColWidget.h"
#include "library/ui/browser/LibraryHost.h"
#include "relief/pattern/Pattern.h"

#include <QDir>

namespace {

QString& lastDir()
{
    static QString dir;
    return dir;
}

// A deep copy of the pattern of item `id` of the collection.
bool patternOf(Collection* c, int id, Pattern* out)
{
    auto* p = dynamic_cast<Pattern*>(c ? c->item(id) : nullptr);
    if (!p)
        return false;
    if (!p->itemLoadDetail())
        return false;
    *out = Pattern(*p, true);
    return true;
}

void unavailable(const QString& command)
{
    if (LibraryHost* h = LibraryHost::instance())
        h->unavailable(command);
}

} // namespace

QString getLastDir()
{
    if (lastDir().isEmpty() || !QDir(lastDir()).exists())
        lastDir() = QDir::homePath();
    return lastDir();
}

void setLastDir(const QFileInfo& file)
{
    lastDir() = file.absolutePath();
}

void ColWidget::openInPatternEditor(int id)
{
    Pattern p;
    if (patternOf(currentCollection(), id, &p))
        if (LibraryHost* h = LibraryHost::instance())
            h->openInPatternEditor(p);
    releaseCurrent();
}

void ColWidget::openInPatternEmbossa(int id)
{
    Pattern p;
    if (patternOf(currentCollection(), id, &p))
        if (LibraryHost* h = LibraryHost::instance(); h && h->mainWindowVisible())
            h->openInPatternEmbossa(p);
    releaseCurrent();
}

void ColWidget::savePatternToObj(QTextStream& out, Pattern* pattern)
{
    if (pattern)
        library::savePatternToObj(out, *pattern);
}

void ColWidget::importItem(int)
{
    releaseCurrent();
    unavailable(tr("Import"));
}

void ColWidget::exportItem(int)
{
    releaseCurrent();
    unavailable(tr("Export"));
}

void ColWidget::exportObjItem(int)
{
    releaseCurrent();
    unavailable(tr("Export OBJ"));
}
