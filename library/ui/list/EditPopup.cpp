/*
 * Lets the user edit one cell's text in a line edit laid over the list's viewport, holding the
 * caller in a nested event loop until the edit ends. Return, Escape or a loss of focus sets
 * accepted and hides the editor; hiding clears editedRow and quits the loop, and exec() then
 * returns accepted. A set editedRow means an edit is running and turns a second exec() away.
 */
#include "library/ui/list/DragList.h"

#include <QEventLoop>
#include <QKeyEvent>

// ---------------------------------------------------------------------------
// The cell editor

EditPopup::EditPopup(DragList* list) : QLineEdit(list->viewport()), m_list(list)
{
    setObjectName(QStringLiteral("editPopup"));
    hide();
}

bool EditPopup::exec(ListItem* row, int column, const QString& initial)
{
    if (editedRow || !row)
        return false;
    QRect r = m_list->cellRect(row, column);
    if (!row->data(column, Qt::DecorationRole).isNull())
        r.setLeft(r.left() + m_list->iconSize().width());
    setGeometry(r);
    setText(initial.isEmpty() ? row->text(column) : initial);
    accepted = false;
    editedRow = row;
    show();
    setFocus();
    QEventLoop loop;
    m_loop = &loop;
    loop.exec();
    m_loop = nullptr;
    return accepted;
}

void EditPopup::accept()
{
    accepted = true;
    finish();
}

void EditPopup::reject()
{
    accepted = false;
    finish();
}

// Hiding leads to hideEvent(), which ends the loop. An editor that is already invisible, for
// instance because its window is hidden, gets no such event, so the loop is ended here.
void EditPopup::finish()
{
    if (isVisible())
        hide();
    else if (editedRow) {
        editedRow = nullptr;
        if (m_loop)
            m_loop->quit();
    }
}

void EditPopup::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    // Return ends the edit whatever the validator thinks of text set from
    // outside (surrounding blanks are trimmed by the conversion).
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void EditPopup::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    if (editedRow && isVisible())
        accept();
}

void EditPopup::hideEvent(QHideEvent* e)
{
    QLineEdit::hideEvent(e);
    if (!editedRow)
        return;
    if (hasFocus())
        m_list->setFocus();
    editedRow = nullptr;
    if (m_loop)
        m_loop->quit();
}
