#pragma once
// An action that stands on a toolbar for a group of related actions: its
// button shows the current item's icon, text and tool tip; the arrow beside
// it opens a pull-down of all items (or, in tabbed form, icon grids on tabs).
// Choosing an item makes it current and triggers it; pressing the button
// triggers the current item again.
#include <QAction>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QStringList>
#include <vector>

class QActionGroup;
class QMenu;
class QTabWidget;
class QToolBar;

class ComboAction : public QAction
{
    Q_OBJECT
public:
    enum EmitCondition { EmitNever = 0, EmitOnChange = 1, EmitAlways = 2 };
    enum ArrowPlace { ArrowBottom = 0, ArrowMiddle = 1 };

    struct MenuItems
    {
        QList<QAction*> items;  // not owned
        std::vector<int> tabs;  // tab index per item, tabbed form only
    };

    explicit ComboAction(QObject* parent, const char* name = nullptr, bool toggle = false, bool tabbed = false);
    ~ComboAction() override;

    // Plain form: appends (index -1) or inserts the item; false when the
    // index lies outside the list.
    bool insert(QAction* item, int index = -1);
    // Tabbed form: an index that is negative or past the end appends.
    bool insert(QAction* item, int index, int tab);
    void insertTab(const QString& name, QActionGroup* group);
    QStringList getTabNames() const { return m_tabNames; }
    void updateTabs();

    // Rebuilds the plain pull-down with every item, or the visible ones only.
    void makeMenu(bool all);
    // Rebuilds the tabbed pull-down.
    void makeMenu(int);
    void refresh();

    bool setCurrent(int index, EmitCondition condition);
    bool activate(int index);

    const QList<QAction*>& items() const { return m_items.items; }
    int currentIndex() const { return m_current; }
    QAction* currentItem() const { return m_items.items.value(m_current, nullptr); }
    QMenu* pullDown() const { return m_menu; }
    bool isTabbed() const { return m_tabbed; }

    // Called with the widget a container made for the action: a tool
    // button gets the pull-down beside it.
    void addedTo(QWidget* actionWidget, QWidget* container);
    // Adds an action to a toolbar, letting a drop-down fit out its button.
    static void addToToolBar(QToolBar* bar, QAction* action);

    static QPixmap drawPulldownArrow(const QPixmap& pixmap, const QColor& color, ArrowPlace place);
    void makeIcon(const QIcon& icon, QIcon::Mode mode, int side);
    QIcon spareIcon() const { return m_spare; }

    QString groupName;
    bool detachedToggle = false;

signals:
    void selected(QAction* item);
    void activated(QAction* item);

public slots:
    bool setCurrent(int index) { return setCurrent(index, EmitAlways); }
    bool setCurrent(QAction* item);
    bool activate(QAction* item);
    void imToggled(int value) { imToggled(value != 0); }
    void imToggled(bool on);

private slots:
    void itemActivated();
    void itemToggled(bool on);
    void imActivated();

private:
    void connectItem(QAction* item);

    MenuItems m_items;
    QTabWidget* m_tabWidget = nullptr;
    QStringList m_tabNames;
    QList<QActionGroup*> m_tabGroups;
    int m_current = -1;
    QIcon m_spare;
    QMenu* m_menu;
    bool m_tabbed;
};
