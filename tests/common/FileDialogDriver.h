#pragma once
// Driving the toolkit's own file dialog as a user does: the files its list
// shows under the chosen filter, a click on a file's row, the Open button.
// The dialog lists a folder in the background, so each step waits for the
// rows to be there.
#include "tests/common/Wait.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QListView>
#include <QPushButton>
#include <QTest>

namespace filedialog {

// The shown file dialog, when one is up.
inline QFileDialog* shown()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QFileDialog*>(top); d && d->isVisible())
            return d;
    return nullptr;
}

inline QListView* listOf(QFileDialog* d)
{
    return d->findChild<QListView*>(QStringLiteral("listView"));
}

// The names of the files the list shows (folders left out), once the folder
// has been read (at most `ms`).
inline QStringList listedFiles(QFileDialog* d, int ms = testutil::patience)
{
    QListView* list = listOf(d);
    auto* model = d->findChild<QFileSystemModel*>();
    if (!list || !model)
        return {};
    const QModelIndex folder = list->rootIndex();
    testutil::waitFor([&] { return !model->canFetchMore(folder) && model->rowCount(folder) > 0; }, ms);
    QStringList names;
    for (int r = 0; r < list->model()->rowCount(folder); ++r) {
        const QModelIndex i = list->model()->index(r, 0, folder);
        // A file the filter leaves out is hidden or shown disabled.
        if (list->isRowHidden(r) || !(i.flags() & Qt::ItemIsEnabled))
            continue;
        if (!model->isDir(i))
            names << i.data().toString();
    }
    names.sort();
    return names;
}

// Clicks the row of the file `name` in the list as shown; false when the
// list does not show it within `ms`.
inline bool clickFile(QFileDialog* d, const QString& name, int ms = testutil::patience)
{
    QListView* list = listOf(d);
    auto* model = d->findChild<QFileSystemModel*>();
    if (!list || !model)
        return false;
    QRect at;
    const bool found = testutil::waitFor(
        [&] {
            const QModelIndex i = model->index(QFileInfo(model->rootPath() + QLatin1Char('/') + name).filePath());
            if (!i.isValid())
                return false;
            list->scrollTo(i);
            at = list->visualRect(i);
            return at.isValid() && list->viewport()->rect().intersects(at);
        },
        ms);
    if (!found)
        return false;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at.center());
    return true;
}

// Clicks the dialog's accepting button ("Open").
inline bool clickOpen(QFileDialog* d)
{
    auto* box = d->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    QPushButton* open = box ? box->button(QDialogButtonBox::Open) : nullptr;
    if (!open || !open->isEnabled())
        return false;
    QTest::mouseClick(open, Qt::LeftButton);
    return true;
}

} // namespace filedialog
