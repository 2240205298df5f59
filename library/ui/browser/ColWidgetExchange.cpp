// The browser's ways in and out of the library: opening a pattern in the
// editors, import of pattern files and pictures, export as pattern files
// and OBJ meshes.
#include "library/collection/Collection.h"
#include "library/exchange/ObjExport.h"
#include "library/ui/browser/ColWidget.h"
#include "library/ui/browser/LibraryHost.h"
#include "library/ui/transfer/LibraryTransfer.h"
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

void ColWidget::noteCurrentError()
{
    if (m_current)
        noteProblem(m_current->lastError());
    showProblems();
}

void ColWidget::openInPatternEditor(int id)
{
    Pattern p;
    if (!patternOf(currentCollection(), id, &p))
        noteCurrentError();
    else if (LibraryHost* h = LibraryHost::instance())
        h->openInPatternEditor(p);
    releaseCurrent();
}

void ColWidget::openInPatternEmbossa(int id)
{
    Pattern p;
    if (!patternOf(currentCollection(), id, &p))
        noteCurrentError();
    else if (LibraryHost* h = LibraryHost::instance(); h && h->mainWindowVisible())
        h->openInPatternEmbossa(p);
    releaseCurrent();
}

void ColWidget::savePatternToObj(QTextStream& out, Pattern* pattern)
{
    if (pattern)
        library::savePatternToObj(out, *pattern);
}

void ColWidget::importItem(int category)
{
    const int u = m_current ? findUrl(m_current->url(), false) : -1;
    QString dir = getLastDir();
    if (u >= 0)
        if (const int id = library::importItem(this, m_current, category, dir))
            if (CollectionItem* item = m_current->item(id)) {
                scanItem(u, *item, itemList, false);
                itemList->reparent();
            }
    setLastDir(QFileInfo(dir + QStringLiteral("/x")));
    releaseCurrent();
}

bool ColWidget::menuItemStillListed(int id)
{
    if (!m_current || !m_menuListed || m_current->item(id, *m_menuListed))
        return true;
    noteCurrentError();
    return false;
}

void ColWidget::exportItem(int id)
{
    // Another program's item under the ID: nothing of it is written.
    if (menuItemStillListed(id)) {
        QString dir = getLastDir();
        if (m_current && library::exportItem(this, m_current, id, dir))
            setLastDir(QFileInfo(dir + QStringLiteral("/x")));
        else
            noteCurrentError(); // nothing when the user cancelled
    }
    releaseCurrent();
}

void ColWidget::exportObjItem(int id)
{
    if (menuItemStillListed(id) && m_current && !library::exportObjItem(this, m_current, id, getLastDir()))
        noteCurrentError();
    releaseCurrent();
}
