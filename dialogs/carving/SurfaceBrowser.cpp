/*
 * Lists a library's surfaces of one type, row i showing m_items[i], and emits itemSelected() when
 * the current row changes. m_quiet mutes that signal while rescan() or selectItem() moves the row
 * itself.
 */
#include "dialogs/carving/SurfaceBrowser.h"
#include "relief/surface/Surface.h"

SurfaceBrowser::SurfaceBrowser(QWidget* parent) : QListWidget(parent)
{
    setIconSize(QSize(32, 32));
    connect(this, &QListWidget::currentRowChanged, this, &SurfaceBrowser::rowChosen);
}

void SurfaceBrowser::setType(const QString& type)
{
    if (type == m_type)
        return;
    m_type = type;
    rescan();
}

void SurfaceBrowser::rescan()
{
    m_quiet = true;
    const int row = currentRow();
    clear();
    m_modifiedRow = -1;
    m_items = m_library ? m_library->items(m_type) : QList<Surface*>();
    for (Surface* s : m_items)
        addItem(new QListWidgetItem(QIcon(QPixmap::fromImage(s->itemThumb())), s->name()));
    // The row number is restored, not the item, so a different surface may now be current, and no
    // signal tells of it.
    if (row >= 0 && row < count())
        setCurrentRow(row);
    m_quiet = false;
}

bool SurfaceBrowser::selectItem(const Surface& surface)
{
    for (int i = 0; i < m_items.size(); ++i)
        if (*m_items[i] == surface) {
            m_quiet = true;
            setCurrentRow(i);
            m_quiet = false;
            m_modifiedRow = -1;
            return true;
        }
    return false;
}

void SurfaceBrowser::modifyCurrent()
{
    m_modifiedRow = currentRow();
    // The star is added to the surface's own name, not to the shown text, so repeated edits leave
    // just one.
    if (QListWidgetItem* it = currentItem())
        it->setText(m_items.value(m_modifiedRow) ? m_items[m_modifiedRow]->name() + QStringLiteral(" *")
                                                 : it->text());
}

void SurfaceBrowser::rowChosen(int row)
{
    if (m_quiet || row < 0 || row >= m_items.size())
        return;
    m_modifiedRow = -1;
    emit itemSelected(m_items[row]);
}
