#pragma once
// The library browser: one tree of every library item the user can reach
// (the installed collections and loose pattern and surface files below the
// program's "data" folder, the user's favourites, materials and other
// collections in the library folder) and a flat list of name-search
// results. It hands the item picked to its host through signals, renames
// and deletes items and categories of writable collections, makes
// categories, moves rows between categories of one collection and copies
// library items into the favourites.
//
// Collections are opened for each operation and closed after it. Rows
// remember their source by an index into the browser's address table:
//   category c of collection u: id (u, c), parent (u, parent of c)
//   item i of collection u in category k: id (-u-1, i), parent (u, k)
//   a loose pattern or surface file u: id (-u-1, 0), parent (u, 0)
// so the sign of the first component tells categories from items.
#include "library/collection/Collection.h"
#include "library/ui/list/DragList.h"
#include "relief/pattern/CollectionItem.h"

#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

class Pattern;
class QCheckBox;
class QComboBox;
class QLabel;
class QTimer;
class QMenu;
class QPushButton;
class QTabWidget;
class QTextStream;

// The browser's form.
class VColWidget : public QWidget
{
    Q_OBJECT
public:
    explicit VColWidget(QWidget* parent = nullptr, const char* name = nullptr, Qt::WindowFlags fl = {});

    QTabWidget* tabWidget;
    QWidget* favoritesTab;
    DragList* favoritesList;
    QWidget* browseTab;
    DragList* itemList;
    QCheckBox* scaleToFitCheckBox;
    QWidget* searchTab;
    QComboBox* locationCombo;
    QLineEdit* termsEdit;
    QPushButton* searchButton;
    DragList* matchList;

public slots:
    virtual void languageChange();
protected slots:
    virtual void search() = 0;
};

class ColWidgetItem : public ListItem
{
public:
    // A category row.
    ColWidgetItem(DragList* list, int urlIndex, int category, int parentCategory, const QString& name,
                  bool readOnly);
    // An item row (a loose file when the item belongs to no collection).
    ColWidgetItem(DragList* list, int urlIndex, const CollectionItem& item, bool readOnly);

    bool readOnly;
    // An item row of a collection: the row as it was listed. Every change
    // through the row acts only while the collection's row under its ID is
    // still that one.
    std::optional<Collection::RowStamp> listed;
    int urlID() const { return id.a < 0 ? ~id.a : id.a; }
    bool isCategory() const { return id.a >= 0; }
    void changeReadOnly(bool flag);
    bool operator<(const QTreeWidgetItem& other) const override;
    // The browser row a tree row is; null for another kind or none.
    static ColWidgetItem* of(QTreeWidgetItem* row) { return dynamic_cast<ColWidgetItem*>(row); }
};

// The words of a name search.
class SearchTerms
{
public:
    bool init(const QString& text);
    bool match(const QString& name) const;
    bool active = false;
    QStringList words;
};

class ColWidget : public VColWidget
{
    Q_OBJECT
public:
    explicit ColWidget(QWidget* parent = nullptr, const char* name = nullptr, Qt::WindowFlags fl = {});
    ~ColWidget() override;

    // The user's favourites and materials collections; while empty they
    // are the files in the library folder (which may change while tests
    // run, so they are worked out at each use). The library folder the
    // browser scans is the favourites' folder.
    static QString favoritesPath;
    static QString materialsPath;
    static QString favoritesFile();
    static QString materialsFile();
    // The installed library's folder: "data" below the current folder.
    static QString& dataFolder();

    void show();
    // Lists only items of that type name (null: every kind).
    void setType(const QString& type);
    const QString& type() const { return m_type; }
    static void rescanAll(const QString& type = QString());
    bool selectItem(const CollectionItem& item);
    // Lists the materials collection alone (until the next rescan).
    bool scanMaterialCollection();
    void modifyCurrent();
    bool isScanned() const { return m_scanned; }
    bool isSearching() const { return m_terms.active; }
    // What went wrong with the library's files at the last scan or click
    // (busy, damaged, read-only collections, items that do not read), one
    // message a line; empty when nothing did. Shown below the lists.
    QString problems() const;
    // How often a busy collection is tried again while the browser shows.
    static int& busyRetryMsecs();

    // Rows and their sources (also used by the import and export). The
    // item is read with the answers the user gave this browser's questions
    // (else their defaults); what its readers raised is added to *met.
    bool fetchItem(QTreeWidgetItem* row, Collection** collection, CollectionItem** item, Notices* met = nullptr);
    int findUrl(const QUrl& url, bool add);
    const QList<QUrl>& urls() const { return m_urls; }
    ListItem* findItem(DragList* list, const CollectionItem& item);
    // The actions the context menu offers for the row (none: no menu).
    // The row is fetched; its collection becomes the current one.
    void fillMenu(QMenu* menu, QTreeWidgetItem* row);
    Collection* currentCollection() const { return m_current; }

    class MyDragValidator : public DragValidator
    {
    public:
        using DragValidator::DragValidator;
        bool validate(const ListItemVector* rows, ListItem* parent, ListItem* after) override;
    };

signals:
    void itemSelected(const Collection* collection, const CollectionItem* item);
    void itemDblClicked(const Collection* collection, const CollectionItem* item);
    void itemRenamed(const Collection* collection, const CollectionItem* item);
    void itemDeleted(int id);
    void saveModifications();

public slots:
    void rescan();
    void clearSelection();
    void ItemRenamed(QTreeWidgetItem* row, int column, const QString& text);
    void addNewCategory(int parent);
    void renameCategory(int category);
    void deleteCategory(Collection* collection, int category);
    void delCategoryPrompt(int category);
    void deleteItem(int id);
    void multiDelete();
    void renameItem(int id);
    void exportItem(int id);
    void exportObjItem(int id);
    void savePatternToObj(QTextStream& out, Pattern* pattern);
    void importItem(int category);
    void setItemReadOnly(int id);
    void setItemWritable(int id);
    void contextMenu(QTreeWidgetItem* row, const QPoint& point, int column);
    void openInPatternEditor(int id);
    void openInPatternEmbossa(int id);

protected slots:
    void search() override;
    void itemClicked(QTreeWidgetItem* row);
    void itemDoubleClicked(QTreeWidgetItem* row);
    void itemDrop(const ListItemVector* rows, ListItem* target, ListItem* after);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void scanItem(int urlIndex, const CollectionItem& item, DragList* list, bool readOnly);
    bool scanCollection(const QUrl& url, const bool& stop, DragList* list);
    bool scanDirectory(const QString& folder, const bool& stop, DragList* list);
    Collection* getCollectionForCategory(QTreeWidgetItem* row);
    bool sameCollection(ListItem* a, ListItem* b) const;
    void deleteEmptyCats(DragList* list);
    void deleteCurrentItemInList();
    void deleteCategoryTree(Collection* collection, int category, QList<int>& visited);
    void releaseCurrent();
    void release(Collection* collection, CollectionItem* item);
    // fetchItem for a row the user chose: the questions its readers meet
    // (a vector pattern's unknown bit) are asked over this window, once for
    // the browser's life, before the item is used; a different answer reads
    // it again. Its readers' warnings are shown after.
    bool fetchAsking(QTreeWidgetItem* row, Collection** collection, CollectionItem** item);
    void setMaterialFlag(int id, bool readOnly);
    // Moves the row under dest in the file and in the list; false (and the
    // reason noted) when it did not move.
    bool moveRow(Collection* c, CollectionItem* it, ColWidgetItem* row, ColWidgetItem* dest, ListItem* after);
    void onRenamed(QTreeWidgetItem* row, int column);
    void noteProblem(const QString& text);
    // Notes why the last operation on the current collection failed.
    void noteCurrentError();
    // Whether the current collection still holds, under that ID, the item
    // the menu's row was listed for; if not, why is noted.
    bool menuItemStillListed(int id);
    void showProblems();
    void retryBusy();

    QString m_type;
    SearchTerms m_terms;
    bool m_stop = false;
    QList<QUrl> m_urls;
    bool m_scanned = false;
    bool m_rescanPending = false;
    bool m_filling = false;
    Collection* m_current = nullptr;
    int m_currentCat = 0;
    QTreeWidgetItem* m_menuRow = nullptr;
    std::optional<Collection::RowStamp> m_menuListed;
    MyDragValidator* m_validator;
    QLabel* m_statusLabel;
    QStringList m_problems;
    QString m_fetchError;
    Answers m_answers; // the user's answers to the readers' questions
    bool m_busySeen = false;
    QTimer* m_retryTimer;
};

// The folder of the last file dialog of the library (the home folder when
// none is stored or it is gone).
QString getLastDir();
void setLastDir(const QFileInfo& file);
