#pragma once
// "Select Category": a modal dialog over the user's favourites collection
// that shows its category tree with the items of the chosen category as
// icons, lets the user make, rename and delete categories, and hands back
// the chosen category as a path of names joined by "/" from the root
// (for example "My Favorites/Favorites"). Changes are written at once and
// are not undone by Cancel.
//
// Use: CategoryBrowserDialog d(nullptr, nullptr, true); d.setCat("Leaves");
// if (d.exec() == QDialog::Accepted) path = d.getCatPath();
#include "library/collection/Collection.h"
#include "library/ui/dialogs/CategoryTree.h"

#include <QDialog>

class ListItem;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QTreeWidgetItem;

class vcategorybrowserdialog : public QDialog
{
    Q_OBJECT
public:
    explicit vcategorybrowserdialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                                    Qt::WindowFlags fl = {});
    CategoryTree* catView;
    QListWidget* itemView;
    QPushButton* newCatButton;
    QLabel* categoryLabel;
    QLineEdit* catPathBox;
    QPushButton* buttonOk;
    QPushButton* buttonCancel;
public slots:
    virtual void languageChange();
};

class CategoryBrowserDialog : public vcategorybrowserdialog
{
    Q_OBJECT
public:
    CategoryBrowserDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                          Qt::WindowFlags fl = {});
    ~CategoryBrowserDialog() override;

    // Selects the first category row of exactly that name and shows its
    // items and path; the current category becomes 0 when none has it.
    void setCat(const QString& name);
    // The name of the current category row; empty without one.
    QString getCat() const;
    // The path box's text, as shown or as edited.
    QString getCatPath() const;
    void setName(const QString& text);
    int currentCategory() const { return currentCat; }
    // The context menu, filled anew each time it opens.
    QMenu* contextMenu() const { return catMenu; }
    // Asks for a new category name (proposing `proposal`), refusing names
    // in use; the created name, or empty.
    QString addNewCategory(const QString& proposal);

public slots:
    void categoryClicked(QTreeWidgetItem* row);
    void addNewCategory();
    void catContextMenu(const QPoint& at);
    void delCategoryPrompt(int id);
    void renameCat(int id);

private:
    void popItemView(int category);
    // Shows the row and its items and path (also when it was current).
    void selectRow(ListItem* row);

    QMenu* catMenu;
    CollectionRef collection;
    int currentCat = 0;
};
